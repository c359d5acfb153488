/*
 * Checks the row text and order for an extrude job and a profile job, the rank of each fixed key,
 * and the session's preview, last-job and shown-result queries. The row tests build a job directly
 * and compare literal values. The session tests drive a simulated remote by moving its clock, and
 * compare counts taken before and after the preview to show that it leaves them alone.
 */
#include "workbench/session/job_details.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "workbench/session/session.hpp"
#include "workbench/session/testing/remote_testing.hpp"
#include "workbench/session/testing/session_access.hpp"

namespace hv::session {
namespace {

using client::ComputeAccess;
using testing::SimulatedRebuild;

// These are the labels of ranks 0 to 8 in order, the start of the label list in both row tests.
const std::vector<std::string> kStampLabels = {
    "Part ID (persistent)", "Request ID",      "Job revision (in the job)",
    "Pinned worker ID",     "Pinned backend",  "Pinned evaluator",
    "Input digest (SHA-256)", "Protocol version", "Operation"};

// The document, revision, request and target are fixed so the tests can compare them as plain
// text. A job that does not build stops here, before its value is moved out.
jobs::Job job_of(jobs::Operation operation) {
  auto job =
      jobs::build_job("D-7", 7, "R-s1-0007", jobs::Target{"w-1", "eval-1", jobs::Backend::cpu},
                      std::move(operation));
  HV_CHECK(job.has_value(), "the test job builds");
  return std::move(*job);
}

std::vector<std::string> labels_of(const std::vector<StampRow>& rows) {
  std::vector<std::string> out;
  for (const StampRow& row : rows) out.push_back(row.label);
  return out;
}

// The pointer refers into the given vector, so the rows must outlive it. It is null when no row
// has the key, which the caller asserts on first.
const StampRow* row_named(const std::vector<StampRow>& rows, std::string_view key) {
  for (const StampRow& row : rows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

TEST(RemoteJobDetails, TheRowsOfAnExtrudeJob) {
  const jobs::Job job = job_of(
      jobs::make_operation<jobs::OperationKind::extrude>(jobs::Operation::Extrude{40, 20, 10.25}));
  const std::vector<StampRow> rows = job_stamp_rows(job);
  // The dimensions are given as 40, 20 and 10.25 but come back as depth, height and width, because
  // rows of rank 9 are sorted by their keys.
  std::vector<std::string> expected = kStampLabels;
  for (const char* label : {"Depth", "Height", "Width"}) expected.push_back(label);
  EXPECT_EQ(labels_of(rows), expected);
  // Nine fixed rows and three dimensions make 12. This has to be an ASSERT, since the checks below
  // index up to rows[11].
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], (StampRow{false, 0, "stamp.document", "Part ID (persistent)", "D-7"}));
  EXPECT_EQ(rows[1].value, "R-s1-0007");
  EXPECT_EQ(rows[2].value, "7");
  EXPECT_EQ(rows[3].value, "w-1");
  // The job holds the backend as cpu; the capitals come from make_row, which changes the value of
  // this one key.
  EXPECT_EQ(rows[4], (StampRow{false, 0, "stamp.target.backend", "Pinned backend", "CPU"}));
  EXPECT_EQ(rows[5].value, "eval-1");
  EXPECT_EQ(rows[6].value, job.stamp.input_sha256);
  // A SHA-256 digest is 32 bytes, which is 64 hexadecimal digits.
  EXPECT_EQ(rows[6].value.size(), 64u);
  EXPECT_EQ(rows[8], (StampRow{false, 0, "operation.kind", "Operation", "extrude"}));
  EXPECT_EQ(rows[9], (StampRow{false, 0, "operation.depth_mm", "Depth", "10.25 mm"}));
  EXPECT_EQ(rows[10].value, "20 mm");
  EXPECT_EQ(rows[11].value, "40 mm");
}

TEST(RemoteJobDetails, TheRowsOfAProfileJob) {
  profiles::Profile profile;
  // A 40 by 20 mm rectangle, 10 mm deep, with one 4 mm hole centred at (10, 10) mm, all written in
  // nanometres.
  profile.outer =
      profiles::Polygon{{{0, 0}, {40'000'000, 0}, {40'000'000, 20'000'000}, {0, 20'000'000}},
                        {"L1", "L2", "L3", "L4"}};
  profile.holes = {profiles::Circle{"C5", {10'000'000, 10'000'000}, 4'000'000}};
  profile.depth_nm = 10'000'000;
  const std::vector<StampRow> rows =
      job_stamp_rows(job_of(jobs::make_operation<jobs::OperationKind::profile>(profile)));
  // Stops the test before begin() + 9 could step past the end of a shorter list.
  ASSERT_GE(rows.size(), 9u);
  const std::vector<std::string> labels = labels_of(rows);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 9), kStampLabels);
  // The operation's fields follow by their keys' bytes.
  std::vector<std::string> keys;
  for (std::size_t i = 9; i < rows.size(); ++i) keys.push_back(rows[i].key);
  // The one hole is an object inside an array, so it is split into keys under "holes.0". The
  // centre, the edge IDs and the vertices are arrays of other values and keep one row each.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "operation.depth_nm", "operation.holes.0.center_nm", "operation.holes.0.diameter_nm",
                      "operation.holes.0.id", "operation.holes.0.shape", "operation.outer.edge_ids",
                      "operation.outer.shape", "operation.outer.vertices_nm"}));
  struct Row {
    const char* key;
    StampRow row;
  };
  // Numbers under "_nm" keep their digits and their suffix, since the unit conversion applies to
  // "_mm" alone. The item count is that of the outer array: four vertices give 4, although each
  // holds two coordinates.
  const Row expected[] = {
      {"operation.depth_nm", {false, 0, "operation.depth_nm", "Depth nm", "10000000"}},
      {"operation.holes.0.diameter_nm",
       {false, 0, "operation.holes.0.diameter_nm", "Holes 0 diameter nm", "4000000"}},
      {"operation.holes.0.center_nm",
       {true, 2, "operation.holes.0.center_nm", "Holes 0 center nm", "[10000000,10000000]"}},
      {"operation.outer.vertices_nm",
       {true, 4, "operation.outer.vertices_nm", "Outer vertices nm",
        "[[0,0],[40000000,0],[40000000,20000000],[0,20000000]]"}},
      {"operation.outer.shape", {false, 0, "operation.outer.shape", "Outer shape", "polygon"}},
  };
  for (const Row& row : expected) {
    SCOPED_TRACE(row.key);
    const StampRow* found = row_named(rows, row.key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, row.row);
  }
}

TEST(RemoteJobDetails, KeyRanksAndLabels) {
  struct Row {
    const char* key;
    std::uint8_t rank;
  };
  // The last two entries show that a key must match in full: "stamp" is just the beginning of
  // several fixed keys and still ranks 9.
  const Row ranks[] = {{"stamp.document", 0}, {"stamp.request", 1}, {"stamp.revision", 2},
                       {"stamp.target.worker", 3}, {"stamp.target.backend", 4},
                       {"stamp.target.evaluator", 5}, {"stamp.input_sha256", 6},
                       {"stamp.version", 7}, {"operation.kind", 8}, {"operation.depth_mm", 9},
                       {"stamp", 9}, {"", 9}};
  for (const Row& row : ranks) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(stamp_key_rank(row.key), row.rank);
  }
}

TEST(RemoteJobDetails, ThePreviewSendsNothing) {
  SimulatedRebuild t(false);
  // Without a connection there is no target to pin a job to, so there is no preview.
  EXPECT_EQ(t.s.preview_remote_job_rows(), std::nullopt);
  ASSERT_FALSE(t.s.connect_remote().has_value());
  t.tick(1300);
  // The counts are taken after connecting, so the comparison below covers the preview alone.
  const std::uint64_t requests = t.requests();
  const std::size_t entries = t.r.size();
  const std::uint64_t contacts = t.s.remote_contact_count();
  const auto preview = t.s.preview_remote_job_rows();
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(labels_of(preview->rows),
            (std::vector<std::string>{"Part ID (persistent)", "Request ID",
                                      "Job revision (in the job)", "Pinned worker ID",
                                      "Pinned backend", "Pinned evaluator",
                                      "Input digest (SHA-256)", "Protocol version", "Operation",
                                      "Depth", "Height", "Width"}));
  EXPECT_EQ(preview->rows[1].value, "a new request ID, assigned when the job is queued");
  // The job counter is still 0, so the preview shows 0 + 1. The part's own revision, 3, is a
  // separate number and is checked below.
  EXPECT_EQ(preview->rows[2].value, "1 or higher, assigned when the job is queued");
  EXPECT_EQ(preview->rows[3].value, "simulated-remote");
  EXPECT_EQ(preview->rows[9].value, "10 mm");
  EXPECT_TRUE(std::holds_alternative<remote::Simulated>(preview->endpoint));
  EXPECT_EQ(preview->part_revision, 3u);
  EXPECT_EQ(preview->access, ComputeAccess::undecided);
  EXPECT_EQ(preview->delivery, std::nullopt);
  EXPECT_EQ(t.requests(), requests);
  EXPECT_EQ(t.r.size(), entries);
  EXPECT_EQ(t.s.remote_contact_count(), contacts);
  EXPECT_EQ(t.s.job_counter(), 0u);

  // With the setting still being read, the rows are built as before and just the access field is
  // empty.
  testing::writable(t.s).remote_setting = SettingReading{};
  EXPECT_EQ(t.s.preview_remote_job_rows()->access, std::nullopt);
  // Without the extrusion the part yields no operation to send, so the whole preview disappears.
  testing::writable(t.s).part.content.extrusion.reset();
  EXPECT_EQ(t.s.preview_remote_job_rows(), std::nullopt);
}

TEST(RemoteJobDetails, TheLastJobAndTheShownResult) {
  SimulatedRebuild t;
  EXPECT_EQ(t.s.last_remote_job_rows(), std::nullopt);
  t.account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
  t.queue_allowed_job();
  EXPECT_TRUE(t.s.last_remote_job_current());
  auto last = t.s.last_remote_job_rows();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->rows[1].value, "R-s1-0001");
  EXPECT_EQ(last->rows[2].value, "1");
  EXPECT_TRUE(std::holds_alternative<remote::Simulated>(last->endpoint));
  EXPECT_EQ(last->part_revision, 3u);
  EXPECT_EQ(last->access, ComputeAccess::allow_remote);
  EXPECT_EQ(last->delivery, RemoteDelivery::not_answered);
  // The job is queued but nothing has been accepted yet, so there is no shown result to describe.
  EXPECT_EQ(t.s.result_job_rows(), std::nullopt);

  // Moving the clock on by the simulated job's duration lets its reply arrive and be accepted.
  t.tick(t.clock + remote::kSimulatedJobMs);
  ASSERT_TRUE(t.s.displayed().has_value());
  EXPECT_FALSE(t.s.last_remote_job_current());
  auto shown = t.s.result_job_rows();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->rows[1].value, "R-s1-0001");
  // The record kept with the result already says answered, because the reply handler updates the
  // delivery before it accepts the output.
  EXPECT_EQ(shown->delivery, RemoteDelivery::answered);

  // A newer remote job: the shown result's details wait for its own result.
  t.queue_allowed_job();
  EXPECT_EQ(t.s.result_job_rows(), std::nullopt);
  EXPECT_EQ(t.s.last_remote_job_rows()->rows[1].value, "R-s1-0002");
  t.tick(t.clock + remote::kSimulatedJobMs);
  // Once the second reply is accepted, the shown result and the last job name the same request
  // again.
  ASSERT_TRUE(t.s.result_job_rows().has_value());
  EXPECT_EQ(t.s.result_job_rows()->rows[1].value, "R-s1-0002");

  // An edit: the last job no longer belongs to the part's revision.
  testing::writable(t.s).part.revision = 4;
  EXPECT_FALSE(t.s.last_remote_job_current());
}

}  // namespace
}  // namespace hv::session
