/*
 * Holds two routes to the same set of empty capability answers: one that refuses everything, and a
 * local worker route that has not probed yet. The planning test gives each design to the planner
 * directly and then to the route, so the expected error or kind comes from the planner and not
 * from a constant here. The settings table covers which program, worker id and time limit a local
 * client accepts when it starts.
 */
#include "client/unavailable_route.hpp"

#include <gtest/gtest.h>

#include "client/worker_route.hpp"

namespace hv::client {
namespace {

// The ten capability queries answer false and 0, the two schema texts none.
void expect_serves_nothing(const ComputeWorker& w) {
  EXPECT_EQ(w.curve_prism_status(), 0);
  for (const bool flag :
       {w.serves_revolve(), w.serves_profile_v2(), w.serves_profile_many(), w.serves_profile_round(),
        w.serves_profile(), w.serves_pocket(), w.serves_stock(), w.serves_sketch(),
        w.serves_plate_mesh()}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_FALSE(w.fillet_schema().has_value());
  EXPECT_FALSE(w.plate_schema().has_value());
}

TEST(UnavailableRoute, RefusesWithItsErrorAndServesNothing) {
  // The error carries a second value besides its kind, so the comparisons below are made on more
  // than a bare kind.
  const WorkerError held{WorkerErrorKind::launch, 2};
  UnavailableLocalWorker route(held);
  const auto probe = route.start_probe();
  ASSERT_FALSE(probe.has_value());
  EXPECT_EQ(probe.error(), held);
  // An empty job is enough, since the route refuses without looking at it.
  const auto submitted = route.submit(jobs::Job{});
  ASSERT_FALSE(submitted.has_value());
  EXPECT_EQ(submitted.error(), held);
  // The refusals above came back as return values only; neither leaves an event to poll.
  EXPECT_FALSE(route.poll().has_value());
  EXPECT_FALSE(route.retire(jobs::Stamp{}));
  EXPECT_FALSE(route.running_for().has_value());
  expect_serves_nothing(route);
}

// A 40 mm by 20 mm plate, 5 mm thick, with the given holes: each a circle of 4 mm.
jobs::StockDesign plate(std::vector<profiles::Point2> holes) {
  // Lengths are whole nanometres, so 40 * kMm is 40'000'000.
  constexpr std::int64_t kMm = 1'000'000;
  profiles::Polygon outline;
  // Counter-clockwise from the origin, without repeating the first corner; there is one edge id
  // per vertex.
  outline.vertices_nm = {{0, 0}, {40 * kMm, 0}, {40 * kMm, 20 * kMm}, {0, 20 * kMm}};
  outline.edge_ids = {"o0", "o1", "o2", "o3"};
  jobs::StockDesign design;
  design.outer = profiles::ProfileBoundary{profiles::Contour{std::move(outline)}};
  design.thickness_nm = 5 * kMm;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    // The index keeps the ids distinct: the first hole is cut k0 with circle c0, the second k1
    // with c1.
    design.cuts.push_back(solids::Cut{"k" + std::to_string(i),
                                      profiles::ProfileBoundary{profiles::Contour{profiles::Circle{
                                          "c" + std::to_string(i), holes[i], 4 * kMm}}},
                                      solids::Limit{solids::Limit::Through{}}});
  }
  return design;
}

TEST(UnavailableRoute, PlanningPassesThePlannersErrorAndServesNoKind) {
  constexpr std::int64_t kMm = 1'000'000;
  UnavailableRoute route(WorkerError{WorkerErrorKind::invalid_settings});
  {
    SCOPED_TRACE("a design the planner refuses");
    jobs::StockDesign thin = plate({});
    // The zero thickness alone makes the planner refuse; the outline is the one the accepted
    // designs below use.
    thin.thickness_nm = 0;
    const auto direct = jobs::plan_design_operation(thin);
    ASSERT_FALSE(direct.has_value());
    const auto planned = route.plan_operation(thin);
    ASSERT_FALSE(planned.has_value());
    EXPECT_EQ(planned.error().kind, direct.error().kind);
    // Without this, a planner error that was itself "unserved" would match, and the test could not
    // tell it from the route's own refusal.
    EXPECT_NE(planned.error().kind, jobs::PlanErrorKind::unserved);
  }
  struct Row {
    const char* name;
    jobs::StockDesign design;
  };
  const Row rows[] = {
      {"a plain plate", plate({})},
      {"a plate with a hole", plate({{10 * kMm, 10 * kMm}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto direct = jobs::plan_design_operation(row.design);
    ASSERT_TRUE(direct.has_value());
    const auto planned = route.plan_operation(row.design);
    ASSERT_FALSE(planned.has_value());
    EXPECT_EQ(planned.error().kind, jobs::PlanErrorKind::unserved);
    // The refusal names the kind that was planned; get_if gives null if the payload holds
    // something else.
    const auto* kind = std::get_if<jobs::PlanKind>(&planned.error().payload);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(*kind, direct->kind);
  }
  // A route that serves the planned kind gets the planner's operation.
  const auto served = plan_if_served(plate({}), [](jobs::PlanKind) { return true; });
  ASSERT_TRUE(served.has_value());
  // The planner's result is dereferenced unchecked because the first row above already asserted
  // that it accepts this plate.
  EXPECT_EQ(*served, jobs::plan_design_operation(plate({}))->operation);
}

TEST(LocalWorkerClient, SettingsTable) {
  struct Case {
    const char* name;
    std::string program;
    std::string id;
    std::chrono::nanoseconds limit;
    bool accepted;
  };
  // A path with nothing at it is accepted, while an existing file that cannot be executed is
  // refused. The limit must be above zero: 1 ns passes, 0 does not.
  const Case cases[] = {
      {"a missing absolute path", "/nonexistent/halvermoss-worker", "local", std::chrono::seconds(10), true},
      {"an executable", "/bin/sh", "local", std::chrono::nanoseconds(1), true},
      {"a relative path", "bin/halvermoss-worker", "local", std::chrono::seconds(10), false},
      {"a file that is not executable", "/etc/passwd", "local", std::chrono::seconds(10), false},
      {"a folder", "/etc", "local", std::chrono::seconds(10), false},
      {"an empty worker id", "/bin/sh", "", std::chrono::seconds(10), false},
      {"a worker id with a blank", "/bin/sh", "a b", std::chrono::seconds(10), false},
      {"a worker id of 129 bytes", "/bin/sh", std::string(129, 'w'), std::chrono::seconds(10), false},
      {"a local worker id that begins with a hyphen", "/bin/sh", "-x", std::chrono::seconds(10), true},
      {"a zero time limit", "/bin/sh", "local", std::chrono::nanoseconds(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto client = start_local_worker_client(c.program, c.id, c.limit);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rest; error() is then read
    // only when there is no client.
    EXPECT_EQ(client.has_value(), c.accepted);
    if (!client) {
      EXPECT_EQ(client.error(), WorkerError{WorkerErrorKind::invalid_settings});
    }
  }
}

TEST(LocalWorkerClient, AnswersEveryCapabilityQueryFalseBeforeAProbe) {
  // The shell serves only as a program that passes the settings check; no probe is started here.
  auto client = start_local_worker_route("/bin/sh", "local", std::chrono::seconds(10));
  ASSERT_TRUE(client.has_value());
  expect_serves_nothing(**client);
  EXPECT_FALSE((*client)->running_for().has_value());
}

}  // namespace
}  // namespace hv::client
