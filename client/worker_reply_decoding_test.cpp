// Decoding a finished job run against the document's pending-job slot.
#include "client/worker_reply.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "compute/jobs/job_validation.hpp"

namespace hv::client {
namespace {

using profiles::JobError;

// A failed build is recorded by the expectation, and value_or then returns an empty job instead of
// reading a value that is not there.
jobs::Job extrude_job() {
  auto job = jobs::build_job("part-1", 7, "R-1", {"w1", "hv-test-cpu", jobs::Backend::cpu},
                             jobs::Operation::Extrude{40, 20, 5});
  EXPECT_TRUE(job.has_value());
  return job.value_or(jobs::Job{});
}

// The volume is given apart from the sides so that a row can make it wrong; 40 * 20 * 5 = 4000 is
// the matching one.
jobs::Output prism(double volume) { return jobs::Output{jobs::Output::Prism{{40, 20, 5}, volume}}; }

TEST(ReplyDecoding, ResultsAgainstThePendingJob) {
  const jobs::Job job = extrude_job();
  const jobs::Stamp& stamp = job.stamp;
  // Puts the same stamp on the reply and on the submission, so the stamp comparison passes and the
  // outcome alone decides.
  const auto reply = [&](jobs::Outcome outcome) {
    return WorkerResult{jobs::Reply{stamp, std::move(outcome)}, stamp};
  };
  // One changed field is enough for a mismatch, because decoding compares the whole stamp.
  jobs::Stamp other_version = stamp;
  other_version.version = 2;
  const WorkerError deadline{WorkerErrorKind::deadline};
  struct Row {
    const char* name;
    bool retired;  // the job was finished before its result came
    WorkerResult result;
    DecodedReply expected;
  };
  // A stale failure sent by the worker is shown as a failure, whereas an output for a retired job
  // is refused by the slot itself as stale and decodes to not pending. The last volume is the next
  // double above 4000, about 4.5e-13 more, and is still refused.
  const std::vector<Row> rows = {
      {"run error", false, WorkerResult{deadline, stamp}, DecodedFailed{deadline}},
      {"run error, retired", true, WorkerResult{deadline, stamp}, DecodedNotPending{}},
      {"stamp differs in version", false,
       WorkerResult{jobs::Reply{other_version, prism(4000)}, stamp},
       DecodedFailed{WorkerError{WorkerErrorKind::mismatch}}},
      {"stamp differs in version, retired", true,
       WorkerResult{jobs::Reply{other_version, prism(4000)}, stamp}, DecodedNotPending{}},
      {"failure stale", false, reply(JobError::stale),
       DecodedFailed{protocol_error(JobError::stale)}},
      {"output", false, reply(prism(4000)), DecodedAccepted{prism(4000)}},
      {"output, retired", true, reply(prism(4000)), DecodedNotPending{}},
      {"volume one ulp off", false, reply(prism(std::nextafter(4000.0, 5000.0))),
       DecodedFailed{protocol_error(JobError::invalid_output)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh slot for each row keeps one row's job from affecting the next. An empty optional
    // from submit means the slot took the job.
    jobs::JobSlot slot("part-1");
    ASSERT_EQ(slot.submit(job), std::nullopt);
    if (row.retired) {
      // finish returns true only if the job was pending, so this also proves that the slot held it
      // before the result is decoded.
      ASSERT_TRUE(slot.finish(stamp));
    }
    EXPECT_EQ(decode_worker_reply(row.result, slot), row.expected);
    // Whatever the answer, it releases the job it answers.
    EXPECT_FALSE(slot.pending().has_value());
  }
}

}  // namespace
}  // namespace hv::client
