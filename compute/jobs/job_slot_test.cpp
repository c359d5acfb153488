/*
 * Drives a JobSlot through the life of a job: submitted, pending, then retired by finish or taken
 * out by accept. job_of builds stamped jobs through build_job, and ok pairs a stamp with the
 * output right_output gives for an operation, so a refusal comes from the one thing a step alters.
 * The first test is a single sequence on one slot: the pending job and the last revision carry
 * over, so its steps cannot be reordered freely. The second shows that a matching stamp is not
 * enough and that the output itself must fit the job.
 */
#include "compute/jobs/job_slot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/job_output_testing.hpp"
#include "compute/jobs/testing/job_testing.hpp"
#include "platform/check.hpp"

namespace hv::jobs {
namespace {

using internal::cpu_target;
using K = OperationKind;

// The request is made from the revision, as in "R-7", so two calls with the same document,
// revision and backend give stamps that differ only in the digest of their operations.
Job job_of(std::string document, std::uint64_t revision, Operation operation,
           Backend backend = Backend::cpu) {
  Target target = cpu_target();
  target.backend = backend;
  auto job = build_job(std::move(document), revision, "R-" + std::to_string(revision),
                       std::move(target), std::move(operation));
  HV_CHECK(job.has_value(), "the test job builds");
  return std::move(*job);
}

Operation extrude_op() { return make_operation<K::extrude>(internal::job_extrude()); }

// Stamp and operation are passed apart so that a test can pair one job's stamp with the output of
// another operation.
Reply ok(const Stamp& stamp, const Operation& operation) {
  auto output = internal::right_output(operation);
  HV_CHECK(output.has_value(), "the test operation evaluates");
  return {stamp, Outcome{std::move(*output)}};
}

TEST(PendingJobSlot, Sequence) {
  JobSlot slot("part-7");
  EXPECT_EQ(slot.document(), "part-7");
  EXPECT_EQ(slot.last_revision(), 0u);
  EXPECT_FALSE(slot.pending().has_value());

  const Job seven = job_of("part-7", 7, extrude_op());
  EXPECT_EQ(slot.submit(seven), std::nullopt);
  EXPECT_EQ(slot.pending(), seven);
  EXPECT_EQ(slot.last_revision(), 7u);

  EXPECT_EQ(slot.submit(job_of("part-7", 5, extrude_op())), profiles::JobError::stale);
  EXPECT_EQ(slot.submit(seven), profiles::JobError::stale);
  EXPECT_EQ(slot.submit(job_of("part-8", 9, extrude_op())), profiles::JobError::stale);
  Job invalid = job_of("part-7", 9, extrude_op());
  // The first digit is swapped for a different one whatever it was. Revision 9 and the document
  // would both pass, so the refusal comes from validate_job, and last_revision stays at 7.
  invalid.stamp.input_sha256[0] = invalid.stamp.input_sha256[0] == '0' ? '1' : '0';
  EXPECT_EQ(slot.submit(invalid), profiles::JobError::digest);
  EXPECT_EQ(slot.pending(), seven);
  EXPECT_EQ(slot.last_revision(), 7u);

  // A reply whose stamp differs only in its digest is not this job's.
  Reply other = ok(seven.stamp, seven.operation);
  other.stamp.input_sha256 =
      job_of("part-7", 7, make_operation<K::extrude>(Operation::Extrude{40, 20, 6}))
          .stamp.input_sha256;
  EXPECT_EQ(slot.accept(other).error(), profiles::JobError::stale);
  EXPECT_EQ(slot.pending(), seven);

  const Reply failed{seven.stamp, Outcome{profiles::JobError::compute}};
  EXPECT_EQ(slot.accept(failed).error(), profiles::JobError::compute);
  EXPECT_FALSE(slot.pending().has_value());
  EXPECT_EQ(slot.accept(failed).error(), profiles::JobError::stale);
  // The slot is empty now but still remembers revision 7, so the same job cannot be sent again.
  EXPECT_EQ(slot.submit(seven), profiles::JobError::stale);

  // The exact outputs come only from the cpu backend; prism and preview from any.
  const Job profile_amd =
      job_of("part-7", 8, make_operation<K::profile>(internal::job_profile()), Backend::amd);
  EXPECT_EQ(slot.submit(profile_amd), std::nullopt);
  EXPECT_EQ(slot.accept(ok(profile_amd.stamp, profile_amd.operation)).error(),
            profiles::JobError::invalid_output);
  EXPECT_FALSE(slot.pending().has_value());

  const Job extrude_amd = job_of("part-7", 9, extrude_op(), Backend::amd);
  EXPECT_EQ(slot.submit(extrude_amd), std::nullopt);
  const auto accepted = slot.accept(ok(extrude_amd.stamp, extrude_amd.operation));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(*accepted, *internal::right_output(extrude_amd.operation));
  EXPECT_FALSE(slot.pending().has_value());

  // A newer job replaces a pending one; finish needs the pending job's stamp exactly.
  const Job ten = job_of("part-7", 10, extrude_op());
  const Job eleven = job_of("part-7", 11, make_operation<K::preview>(internal::job_preview()));
  EXPECT_EQ(slot.submit(ten), std::nullopt);
  EXPECT_EQ(slot.submit(eleven), std::nullopt);
  EXPECT_EQ(slot.pending(), eleven);
  EXPECT_FALSE(slot.finish(ten.stamp));
  Stamp changed = eleven.stamp;
  changed.target.backend = Backend::amd;
  EXPECT_FALSE(slot.finish(changed));
  EXPECT_EQ(slot.pending(), eleven);
  EXPECT_TRUE(slot.finish(eleven.stamp));
  EXPECT_FALSE(slot.pending().has_value());
  EXPECT_FALSE(slot.finish(eleven.stamp));
  EXPECT_EQ(slot.accept(ok(eleven.stamp, eleven.operation)).error(), profiles::JobError::stale);
  EXPECT_EQ(slot.last_revision(), 11u);
}

TEST(PendingJobSlot, AcceptChecksTheOutput) {
  JobSlot slot("part-1");
  const Job job = job_of("part-1", 1, extrude_op());
  ASSERT_EQ(slot.submit(job), std::nullopt);
  Reply reply = ok(job.stamp, job.operation);
  // Only size_mm is overwritten; the stamp still matches and a prism may come from any backend, so
  // the reply gets as far as check_output.
  std::get<Output::Prism>(std::get<Output>(reply.outcome)).size_mm = {20, 40, 5};
  EXPECT_EQ(slot.accept(reply).error(), profiles::JobError::invalid_output);
  EXPECT_FALSE(slot.pending().has_value());

  // A reply of another kind is refused the same way.
  const Job preview = job_of("part-1", 2, make_operation<K::preview>(internal::job_preview()));
  ASSERT_EQ(slot.submit(preview), std::nullopt);
  // A prism output passes the source check, so the mismatch with the preview job is found by
  // check_output.
  EXPECT_EQ(slot.accept(ok(preview.stamp, job.operation)).error(),
            profiles::JobError::invalid_output);
}

}  // namespace
}  // namespace hv::jobs
