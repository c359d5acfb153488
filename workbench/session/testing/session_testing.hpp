// Tests only: a session over the real local route of a given worker program (the built worker
// HV_WORKER, or a shell-script fault worker around it), ticked with a clock the test passes,
// and the part contents the tests rebuild.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "client/worker_route.hpp"
#include "platform/check.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::session::testing {

inline constexpr std::uint64_t kMm = 1'000'000;

inline std::unique_ptr<client::ComputeWorker> local_route_of(const std::string& program) {
  auto route = client::start_local_worker_route(program, "local", std::chrono::seconds(30));
  HV_CHECK(route.has_value(), "the test's local route starts");
  return std::move(*route);
}

// A session with the tag "s1" over the given route, no remote target and a session-only store.
inline Session session_over(std::unique_ptr<client::ComputeWorker> route) {
  auto store = client::AccountStore::session_only();
  auto started = Session::start(
      IdSource("s1"), std::move(route),
      remote::build_remote_target(remote::NoRemote{}, store, std::chrono::seconds(30)), store);
  HV_CHECK(started.has_value(), "the test session starts");
  return std::move(*started);
}

inline Session session_of(const std::string& program) {
  return session_over(local_route_of(program));
}

// Ticks until nothing is outstanding (at most 30 seconds), the clock advancing 1 ms a tick
// from `clock`; gives the last clock passed.
inline std::uint64_t settle(Session& s, std::uint64_t clock = 1) {
  for (int i = 0; i < 30'000; ++i) {
    s.update(clock);
    if (!s.has_work_in_flight()) {
      s.update(clock);
      return clock;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++clock;
  }
  ADD_FAILURE() << "the session did not settle";
  return clock;
}

// The 40 × 20 mm rectangle with its corner at (x, y) mm, extruded 10 mm.
inline sketch::Content rectangle_part(std::int64_t x_mm = 0, std::int64_t y_mm = 0) {
  sketch::Content content = sketch::simple_rectangle_content({40 * kMm}, {20 * kMm}, {10 * kMm});
  std::get<sketch::Rectangle>(content.sketch.entities.at(0).shape).corner = {
      static_cast<std::int64_t>(x_mm * static_cast<std::int64_t>(kMm)),
      static_cast<std::int64_t>(y_mm * static_cast<std::int64_t>(kMm))};
  return content;
}

// A shell script in a scratch folder; `body` follows "#!/bin/sh". HV_WORKER names the real one.
struct FaultWorker {
  platform::testing::ScratchFolder folder{"hv-fault-worker-"};
  std::string program = folder.at("worker");

  explicit FaultWorker(const std::string& body) {
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(program, std::filesystem::perms(0755));
  }
};

// Probes with the real worker; runs with `run` (shell text) instead.
inline std::string probe_real_then(const std::string& run) {
  return std::string("if [ \"$2\" = capabilities ]; then exec '") + HV_WORKER + "' \"$@\"; fi\n" +
         run;
}

}  // namespace hv::session::testing
