/*
 * Feeds finished runs to decode_worker_reply and checks the decision, as text, and whether the
 * slot still holds the job. Each row names a job to submit to a fresh slot, may retire it, and
 * then builds the worker's result from that job. The mesh row passes its reply through the writer
 * and the reader first, so the slot judges what a reader really delivers. A last case outside the
 * table compares a whole decoded value instead of its text.
 */
#include "client/worker_reply.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/reply_reader.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "platform/check.hpp"

namespace hv::client {
namespace {

using jobs::OperationKind;
using profiles::JobError;

// The request id follows the revision, so 7 gives "R-7". The check stands before the dereference,
// which needs a value.
jobs::Job job_of(std::uint64_t revision, jobs::Operation operation) {
  auto job = jobs::build_job("part-7", revision, "R-" + std::to_string(revision),
                             {"local", "exact-cpu", jobs::Backend::cpu}, std::move(operation));
  HV_CHECK(job.has_value(), "the test job builds");
  return std::move(*job);
}

jobs::Job extrude_job(std::uint64_t revision = 7) {
  return job_of(revision,
                jobs::make_operation<OperationKind::extrude>(jobs::Operation::Extrude{40, 20, 5}));
}

// The sides are fixed and the volume is free: 4000.0 agrees with 40 * 20 * 5, and any other value
// makes an output that contradicts its sides.
jobs::Output prism(double volume) {
  return jobs::make_output<OperationKind::extrude>(jobs::Output::Prism{{40.0, 20.0, 5.0}, volume});
}

// The outcome as one text: "accepted", "not pending" or "failed: " and the error's message.
std::string text_of(const DecodedReply& decoded) {
  if (std::holds_alternative<DecodedAccepted>(decoded)) return "accepted";
  if (std::holds_alternative<DecodedNotPending>(decoded)) return "not pending";
  // Only the failed alternative is left here; std::get would throw for another one.
  return "failed: " + worker_error_display(std::get<DecodedFailed>(decoded).error);
}

TEST(ReplyRecords, DecodingAFinishedJob) {
  const jobs::Job job = extrude_job();
  // Carries the stamp of `job`, so it fits only rows that submit `job`; with another pending job
  // it would decode as a mismatch.
  const jobs::Reply right{job.stamp, jobs::Outcome{prism(4000.0)}};
  const solids::Plate plate{10, 20, 3, solids::Hole{5, false}};
  const jobs::Job mesh_job = job_of(7, jobs::make_operation<OperationKind::plate_mesh>(plate));
  auto mesh = solids::run_plate_mesh(plate);
  ASSERT_TRUE(mesh.has_value());
  // Only this coordinate departs from the computed mesh, which otherwise belongs to the submitted
  // plate.
  mesh->vertices_pm[0].x = -1;
  struct Row {
    std::string name;
    jobs::Job pending;     // submitted to the slot first
    bool retired;          // then finished before the reply comes
    std::function<WorkerResult(const jobs::Job&)> result;
    std::string expected;
    bool still_pending;  // whether the slot still holds the job afterwards
  };
  // The inner function keeps its own copy of the error, because it runs after this call has
  // returned and a reference to the parameter would dangle.
  const auto run_error = [](WorkerError error) {
    return [error](const jobs::Job& j) { return WorkerResult{error, j.stamp}; };
  };
  // The submitted stamp is taken from the job and not from the reply, so a row can alter the
  // reply's stamp and cause a mismatch.
  const auto replied = [](std::function<jobs::Reply(const jobs::Job&)> reply) {
    return [reply](const jobs::Job& j) { return WorkerResult{reply(j), j.stamp}; };
  };
  const std::vector<Row> rows = {
      {"a run error for the pending job", job, false,
       run_error(WorkerError{WorkerErrorKind::deadline}), "failed: worker deadline exceeded",
       false},
      {"a run error for a retired job", job, true,
       run_error(WorkerError{WorkerErrorKind::deadline}), "not pending", false},
      {"a stamp that differs only in its version", job, false, replied([&](const jobs::Job& j) {
         jobs::Reply r{j.stamp, jobs::Outcome{prism(4000.0)}};
         r.stamp.version = 2;
         return r;
       }),
       "failed: reply does not match the submitted job", false},
      {"the worker answers stale", job, false, replied([](const jobs::Job& j) {
         // Here the stamp matches and the worker itself reports stale, so the job is retired and
         // the failure shown, unlike a stale refusal by the slot, which means not pending.
         return jobs::Reply{j.stamp, jobs::Outcome{JobError::stale}};
       }),
       "failed: worker protocol error (Stale)", false},
      {"the output for the pending job", job, false,
       replied([&](const jobs::Job&) { return right; }), "accepted", false},
      {"the output for a retired job", job, true, replied([&](const jobs::Job&) { return right; }),
       "not pending", false},
      {"a prism one ulp off in volume", job, false, replied([](const jobs::Job& j) {
         // The volume exceeds 4000 by a single step of a double, 2^-41, so this row fails if the
         // comparison allows any tolerance that wide.
         return jobs::Reply{j.stamp, jobs::Outcome{prism(std::nextafter(4000.0, 5000.0))}};
       }),
       "failed: worker protocol error (InvalidOutput)", false},
      {"a mesh with a vertex at -1, as the reader takes it in", mesh_job, false,
       replied([&](const jobs::Job& j) {
         const jobs::Reply sent{j.stamp,
                                jobs::Outcome{jobs::make_output<OperationKind::plate_mesh>(*mesh)}};
         // The round trip shows that the reader passes -1 through unchanged. The InvalidOutput
         // expected below therefore comes from the slot's acceptance, not from reading.
         auto read = read_reply(jobs::write_reply(sent));
         HV_CHECK(read.has_value() && *read == sent, "the mesh reads as it was written");
         return std::move(*read);
       }),
       "failed: worker protocol error (InvalidOutput)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The slot is opened for the same document name that job_of gives its jobs.
    jobs::JobSlot slot("part-7");
    ASSERT_EQ(slot.submit(row.pending), std::nullopt);
    if (row.retired) {
      // Empties the slot first, so that decoding finds no pending job to fail or accept.
      ASSERT_TRUE(slot.finish(row.pending.stamp));
    }
    const DecodedReply decoded = decode_worker_reply(row.result(row.pending), slot);
    EXPECT_EQ(text_of(decoded), row.expected);
    // Each row expects an empty slot: a failure retires the job through finish, an accepted or
    // refused output releases it in accept, and a retired job was gone before.
    EXPECT_EQ(slot.pending().has_value(), row.still_pending);
    // Only an accepted row holds an output; std::get on another alternative would throw.
    if (row.expected == "accepted") {
      EXPECT_EQ(std::get<DecodedAccepted>(decoded).output, prism(4000.0));
    }
  }
  // The stale answer carries its kind, not the reader's.
  jobs::JobSlot slot("part-7");
  ASSERT_EQ(slot.submit(job), std::nullopt);
  // Compares the alternative and every field of the error, including those that the display text
  // leaves out.
  EXPECT_EQ(
      decode_worker_reply(
          WorkerResult{jobs::Reply{job.stamp, jobs::Outcome{JobError::stale}}, job.stamp}, slot),
      DecodedReply(DecodedFailed{protocol_error(JobError::stale)}));
}

}  // namespace
}  // namespace hv::client
