#include "client/unavailable_route.hpp"

#include <gtest/gtest.h>

#include "client/local_worker_client.hpp"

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
  const WorkerError held{WorkerErrorKind::launch, 2};
  UnavailableLocalWorker route(held);
  const auto probe = route.start_probe();
  ASSERT_FALSE(probe.has_value());
  EXPECT_EQ(probe.error(), held);
  const auto submitted = route.submit(compute::Job{});
  ASSERT_FALSE(submitted.has_value());
  EXPECT_EQ(submitted.error(), held);
  EXPECT_FALSE(route.poll().has_value());
  EXPECT_FALSE(route.retire(compute::Stamp{}));
  EXPECT_FALSE(route.running_for().has_value());
  expect_serves_nothing(route);
}

TEST(UnavailableRoute, PlanningPassesThePlannersRefusalElseTheFamilyIsNotServed) {
  UnavailableRoute route(WorkerError{WorkerErrorKind::invalid_settings});
  const auto refused = route.plan_operation({std::unexpected(std::string("no closed profile")), 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (PlanRefusal{"no closed profile", 0}));
  const auto planned = route.plan_operation({compute::Operation{}, 3});
  ASSERT_FALSE(planned.has_value());
  EXPECT_EQ(planned.error(), (PlanRefusal{std::nullopt, 3}));
}

TEST(LocalWorkerClient, SettingsTable) {
  struct Case {
    const char* name;
    std::string program;
    std::string id;
    std::chrono::nanoseconds limit;
    bool accepted;
  };
  const Case cases[] = {
      {"a missing absolute path", "/nonexistent/halvermoss-worker", "local", std::chrono::seconds(10), true},
      {"an executable", "/bin/sh", "local", std::chrono::nanoseconds(1), true},
      {"a relative path", "bin/halvermoss-worker", "local", std::chrono::seconds(10), false},
      {"a file that is not executable", "/etc/passwd", "local", std::chrono::seconds(10), false},
      {"a folder", "/etc", "local", std::chrono::seconds(10), false},
      {"an empty worker id", "/bin/sh", "", std::chrono::seconds(10), false},
      {"a zero time limit", "/bin/sh", "local", std::chrono::nanoseconds(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto client = start_local_worker_client(c.program, c.id, c.limit);
    EXPECT_EQ(client.has_value(), c.accepted);
    if (!client) {
      EXPECT_EQ(client.error(), WorkerError{WorkerErrorKind::invalid_settings});
    }
  }
}

TEST(LocalWorkerClient, AnswersEveryCapabilityQueryFalseBeforeAProbe) {
  auto client = start_local_worker_client("/bin/sh", "local", std::chrono::seconds(10));
  ASSERT_TRUE(client.has_value());
  expect_serves_nothing(**client);
  EXPECT_FALSE((*client)->running_for().has_value());
}

}  // namespace
}  // namespace hv::client
