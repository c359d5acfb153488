// Jobs through building, their text, reading, validation, the pending-job slot and the output
// check, as the workbench and the worker pass them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/job_output_testing.hpp"
#include "compute/jobs/testing/job_testing.hpp"

namespace hv::jobs {
namespace {

using K = OperationKind;

// Reads one job per line. A line that does not read fails the test and is left out while the
// remaining lines still run; a file that cannot be opened gives an empty list, which CorpusJobs
// refuses before its loop.
std::vector<Job> corpus_jobs() {
  std::ifstream file(HV_TEST_DATA "/jobs.jsonl");
  std::vector<Job> jobs;
  std::string line;
  while (std::getline(file, line)) {
    auto job = read_job(line);
    EXPECT_TRUE(job.has_value()) << line;
    if (job) jobs.push_back(std::move(*job));
  }
  return jobs;
}

// Chooses which corpus jobs CorpusJobs takes: curve_prism, plate, fillet and plate_mesh fall to
// the default and are passed over there.
bool served(K kind) {
  switch (kind) {
    case K::pocket:
    case K::stock:
    case K::revolve:
    case K::profile:
    case K::profile_v2:
    case K::profile_many:
    case K::profile_round:
    case K::sketch:
    case K::extrude:
    case K::preview:
      return true;
    default:
      return false;
  }
}

// Builds the job, writes it, reads it back and validates it; then, where the output check is
// served, answers it with its right output through the slot.
void round_trip(const Stamp& like, const Operation& operation) {
  // build_job takes neither a version nor a digest, so those two fields of `like` have no effect
  // on the job built.
  const auto job = build_job(like.document, like.revision, like.request, like.target, operation);
  ASSERT_TRUE(job.has_value()) << static_cast<int>(job.error());
  const std::string text = write_job(*job);
  const auto read = read_job(text);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, *job);
  EXPECT_EQ(validate_job(*read), std::nullopt);

  const auto output = internal::right_output(read->operation);
  if (!output) return;
  EXPECT_EQ(check_output(read->operation, *output), std::nullopt);
  // The slot is fresh and its last revision is 0, so a revision of at least 1 gets past the
  // revision check.
  JobSlot slot(read->stamp.document);
  ASSERT_EQ(slot.submit(*read), std::nullopt);
  const auto reply = read_reply(write_reply(Reply{read->stamp, Outcome{*output}}));
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const auto accepted = slot.accept(*reply);
  // The output is right in both branches; what differs is its source. From a backend other than
  // cpu, accept lets through prism and preview outputs and refuses the rest before check_output
  // sees them.
  if (read->stamp.target.backend == Backend::cpu ||
      (read->operation.kind() == K::extrude || read->operation.kind() == K::preview)) {
    ASSERT_TRUE(accepted.has_value()) << static_cast<int>(accepted.error());
    EXPECT_EQ(*accepted, *output);
  } else {
    EXPECT_EQ(accepted.error(), profiles::JobError::invalid_output);
  }
}

TEST(JobEndToEnd, CorpusJobs) {
  const std::vector<Job> jobs = corpus_jobs();
  ASSERT_FALSE(jobs.empty());
  for (const Job& job : jobs) {
    if (!served(job.operation.kind())) continue;
    SCOPED_TRACE(write_job(job));
    const auto failure = check_bounds(job.operation);
    if (failure) {
      // A corpus job outside its bounds is refused by building with the same kind.
      EXPECT_EQ(build_job(job.stamp.document, job.stamp.revision, job.stamp.request,
                          job.stamp.target, job.operation)
                    .error(),
                *failure);
      continue;
    }
    round_trip(job.stamp, job.operation);
  }
}

TEST(JobEndToEnd, ValidJobsOfEveryServedKind) {
  const Stamp like{.version = 1,
                   .document = "part-42",
                   .revision = 3,
                   .request = "R-e2e",
                   .target = internal::cpu_target(),
                   .input_sha256 = ""};
  for (const Operation& operation : internal::job_operations()) {
    SCOPED_TRACE(write_operation(operation).substr(0, 40));
    round_trip(like, operation);
    // Only the backend changes, so an exact operation now takes the branch of round_trip where its
    // right output is refused.
    Stamp amd = like;
    amd.target.backend = Backend::amd;
    round_trip(amd, operation);
  }
}

TEST(JobEndToEnd, OneDigitChangesTheDigest) {
  const auto job = build_job("part-1", 1, "R-1", internal::cpu_target(),
                             make_operation<K::profile>(internal::job_profile()));
  ASSERT_TRUE(job.has_value());
  std::string text = write_job(*job);
  const std::string centre = "\"center_nm\":[500000,500000]";
  const std::size_t at = text.find(centre);
  ASSERT_NE(at, std::string::npos) << text;
  // The last character of `centre` is the bracket, so size - 2 is the final digit: [500000,500000]
  // becomes [500000,500001]. The stamp is untouched and still holds the digest of the old centre.
  text[at + centre.size() - 2] = '1';
  const auto read = read_job(text);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // The moved centre is still within bounds, so a bounds failure cannot hide the digest failure
  // expected next.
  EXPECT_EQ(check_bounds(read->operation), std::nullopt);
  EXPECT_EQ(validate_job(*read), profiles::JobError::digest);
}

}  // namespace
}  // namespace hv::jobs
