/*
 * Hands finished job outputs straight to a session and checks what it then displays, logs and
 * keeps as the shown remote job. Small helpers build a stamp, a pending job for it and a profile
 * output; a test adjusts these, passes them to accept_job_result and reads the session's state
 * back. No worker runs, so every figure expected here follows from values set in the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "client/unavailable_route.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/session/testing/session_testing.hpp"

namespace hv::session {
namespace {

using namespace hv::session::testing;
using jobs::OperationKind;
using ui::EventKind;

// A session whose local route never answers: results are handed to it directly.
Session quiet_session() {
  return session_over(std::make_unique<client::UnavailableRoute>(
      client::WorkerError{client::WorkerErrorKind::supervisor_gone}));
}

// The expected log lines quote these values: job revision 7 is separate from the part revision
// given to pending_for, and the 20-character digest appears cut to its first 12 characters.
jobs::Stamp a_stamp() {
  return jobs::Stamp{1,
                     "D-x",
                     7,
                     "R-s1-0007",
                     {"local", "hv-test-cpu", jobs::Backend::cpu},
                     "0123456789abcdef0123"};
}

// Describes a local job; the remote test overwrites both route and compute_route to turn it into a
// remote one.
PendingJob pending_for(const jobs::Stamp& stamp, std::uint64_t part_revision) {
  return PendingJob{jobs::Job{stamp, {}}, client::ComputeRoute::Local{},
                    part_revision,        5,
                    JobRoute::local,      std::nullopt};
}

jobs::Output profile_output(std::vector<profiles::Point3> vertices) {
  profiles::Extrusion e;
  // This is twice the area in square nanometres: half of it is 8e14 nm², or 800 mm², and with the
  // depth of 10 mm the volume is 8,000 mm³. The vertices do not enter these figures.
  e.measure.polygon_twice_nm2.value = profiles::Int128{1'600'000'000'000'000};
  e.measure.depth_nm = 10'000'000;
  e.vertices_nm = std::move(vertices);
  return jobs::make_output<OperationKind::profile>(std::move(e));
}

TEST(AcceptedResult, ExtrudedProfileMeasuresAndLine) {
  Session s = quiet_session();
  // Sets the session's time before the result arrives; accepted_at_ms is expected to be this 42.
  s.update(42);
  // A standing failure notice for revision 3, the revision of the result below, so that the later
  // check shows that accepting the result clears it.
  testing::writable(s).notice =
      Attention{"D-x", "Revision 3 failed", "", {AttentionAction::rebuild}, 3};
  const jobs::Stamp stamp = a_stamp();
  // Two opposite corners are enough for the extents, 40, 20 and 10 mm. Height falls from the first
  // vertex to the second, so last minus first would give a wrong sign.
  s.accept_job_result(JobRoute::local, stamp, pending_for(stamp, 3),
                      profile_output({{0, 0, 10'000'000}, {40'000'000, 20'000'000, 0}}));
  ASSERT_TRUE(s.displayed().has_value());
  const DisplayedResult& d = *s.displayed();
  EXPECT_EQ(d.stamp, stamp);
  EXPECT_EQ(d.compute_route, client::ComputeRoute{client::ComputeRoute::Local{}});
  EXPECT_EQ(d.part_revision, 3u);
  EXPECT_EQ(d.accepted_at_ms, 42u);
  EXPECT_EQ(d.route, JobRoute::local);
  EXPECT_EQ(d.size_mm, (std::array<double, 3>{40, 20, 10}));
  EXPECT_EQ(d.volume_mm3, 8000);
  ASSERT_TRUE(d.profile_result.has_value());
  EXPECT_EQ(d.profile_result->area_mm2, 800);
  EXPECT_EQ(d.profile_result->extrusion->vertices_nm.size(), 2u);
  EXPECT_EQ(s.notice(), std::nullopt);
  const ui::EventLogEntry& line = s.event_log().entries().back();
  EXPECT_EQ(line.kind, EventKind::accepted);
  EXPECT_EQ(line.detail, "R-s1-0007");
  EXPECT_EQ(line.message,
            "R-s1-0007 · document D-x · revision 3 · job revision 7 · digest 0123456789ab · ran on "
            "Local native worker · evaluator hv-test-cpu · area 800 mm², 8,000 mm³ (Extruded "
            "profile · native worker · CPU · exact area and volume, faceted display mesh).");
}

TEST(AcceptedResult, CircleAreaUsesPi) {
  Session s = quiet_session();
  jobs::Output output = profile_output({});
  auto& e = std::get<static_cast<std::size_t>(OperationKind::profile)>(output);
  // With no polygon part, the area is pi/4 times the squared diameter: 4e12 nm² gives pi mm². The
  // depth is 1 mm, so the volume has the same number, and the log rounds both to 3.142.
  e.measure.polygon_twice_nm2.value = 0;
  e.measure.diameter_squared_nm2.value = profiles::Int128{4'000'000'000'000};  // Ø 2 mm
  e.measure.depth_nm = 1'000'000;
  s.accept_job_result(JobRoute::local, a_stamp(), pending_for(a_stamp(), 3), std::move(output));
  EXPECT_DOUBLE_EQ(s.displayed()->profile_result->area_mm2, 3.141592653589793);
  EXPECT_TRUE(s.event_log().entries().back().message.ends_with(
      "area 3.142 mm², 3.142 mm³ (Extruded profile · native worker · CPU · exact area and volume, "
      "faceted display mesh)."))
      << s.event_log().entries().back().message;
}

TEST(AcceptedResult, ExtentsAreExactAtTheLimitsOf64Bits) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  struct Row {
    const char* name;
    std::vector<profiles::Point3> vertices;
    std::array<double, 3> size;
  };
  // The widest extent, hi - lo, is 2^64 - 1 nm. It overflows a signed 64-bit subtraction but fits
  // an unsigned one; dividing by 1e6 turns nanometres into millimetres.
  const double full = static_cast<double>(std::numeric_limits<std::uint64_t>::max()) / 1e6;
  const Row rows[] = {
      {"x over the whole range", {{lo, 5, 0}, {hi, 5, 0}}, {full, 0, 0}},
      {"every axis over the whole range", {{lo, hi, lo}, {0, 0, 0}, {hi, lo, hi}}, {full, full, full}},
      {"one vertex", {{lo, hi, 7}}, {0, 0, 0}},
      {"no vertex", {}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new session for each row, so a size left from an earlier row cannot pass for this one's.
    Session s = quiet_session();
    s.accept_job_result(JobRoute::local, a_stamp(), pending_for(a_stamp(), 3),
                        profile_output(row.vertices));
    ASSERT_TRUE(s.displayed().has_value());
    EXPECT_EQ(s.displayed()->size_mm, row.size);
  }
}

// The sides multiply to 3,000 mm³ but the reported volume is 3,000.25, so a session that
// recomputed the volume instead of taking it over would fail.
TEST(AcceptedResult, APrismIsShownAsReported) {
  Session s = quiet_session();
  s.accept_job_result(
      JobRoute::local, a_stamp(), pending_for(a_stamp(), 2),
      jobs::make_output<OperationKind::extrude>(jobs::Output::Prism{{1.5, 2, 1000}, 3000.25}));
  ASSERT_TRUE(s.displayed().has_value());
  EXPECT_EQ(s.displayed()->size_mm, (std::array<double, 3>{1.5, 2, 1000}));
  EXPECT_EQ(s.displayed()->volume_mm3, 3000.25);
  EXPECT_FALSE(s.displayed()->profile_result.has_value());
  EXPECT_EQ(s.event_log().entries().back().message,
            "R-s1-0007 · document D-x · revision 2 · job revision 7 · digest 0123456789ab · ran on "
            "Local native worker · evaluator hv-test-cpu · 3,000.25 mm³ (Analytic prism · native "
            "worker · CPU f64 · not a general solid kernel).");
}

TEST(AcceptedResult, OnlyARemoteResultTakesTheRemoteJobRecord) {
  Session s = quiet_session();
  const jobs::Stamp stamp = a_stamp();
  // This record carries the same stamp as the local result that follows, so only the route can
  // keep it from being shown. The two part revisions, 3 here and 1 in the shown record, tell which
  // one is in place.
  testing::writable(s).last_remote_job =
      RemoteJobRecord{jobs::Job{stamp, {}}, {}, 3, std::nullopt, RemoteDelivery::answered};
  testing::writable(s).shown_remote_job =
      RemoteJobRecord{{}, {}, 1, std::nullopt, RemoteDelivery::answered};
  s.accept_job_result(JobRoute::local, stamp, pending_for(stamp, 3), profile_output({}));
  ASSERT_TRUE(s.shown_remote_job().has_value());
  EXPECT_EQ(s.shown_remote_job()->part_revision, 1u);

  PendingJob remote = pending_for(stamp, 3);
  remote.route = JobRoute::remote;
  remote.compute_route = client::ComputeRoute::Remote{"a@h:22"};
  // The same stamp now arrives by the remote route, and the record with part revision 3 takes the
  // place of the shown one.
  s.accept_job_result(JobRoute::remote, stamp, remote, profile_output({}));
  ASSERT_TRUE(s.shown_remote_job().has_value());
  EXPECT_EQ(s.shown_remote_job()->part_revision, 3u);
  EXPECT_TRUE(s.event_log().entries().back().message.ends_with(
      "(Extruded profile · remote worker a@h:22 · CPU · exact area and volume, faceted display "
      "mesh)."));

  // No remote record set up in this test has this request name, so the shown record must be
  // cleared; keeping the previous one would pair this result with another job. The pending job
  // still holds the old stamp, so the stamp passed in is what differs.
  jobs::Stamp other = stamp;
  other.request = "R-s1-0008";
  s.accept_job_result(JobRoute::remote, other, remote, profile_output({}));
  EXPECT_EQ(s.shown_remote_job(), std::nullopt);
}

}  // namespace
}  // namespace hv::session
