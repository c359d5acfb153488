// Test helpers of the worker run: a folder of its own per test holding a copy of the stand-in
// worker (client/testing/worker_child), and jobs to send it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "client/worker_run.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "platform/hex.hpp"
#include "platform/random.hpp"

namespace hv::client::internal {

namespace fs = std::filesystem;

struct TestFolder {
  fs::path path;
  TestFolder() {
    std::array<std::uint8_t, 8> bytes{};
    (void)platform::system_random().fill(bytes);
    path = fs::temp_directory_path() / ("hv-worker-run-" + platform::lower_hex(bytes));
    fs::create_directories(path);
  }
  ~TestFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // A copy of the stand-in worker in this folder; its records land beside it.
  [[nodiscard]] std::string child(std::string_view name = "worker") const {
    const fs::path to = path / name;
    fs::copy_file(HV_TEST_WORKER_CHILD, to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  [[nodiscard]] std::string read(std::string_view name) const {
    std::ifstream in(path / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits up to 10 s for the file to exist.
  [[nodiscard]] bool wait_for(std::string_view name) const {
    for (int i = 0; i < 5000; ++i) {
      if (fs::exists(path / name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

// A stamped extrude job for worker w1, or for another target.
inline jobs::Job extrude_job(
    std::string worker = "w1",
    std::string evaluator = "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu") {
  auto job = jobs::build_job(
      "doc", 7, "r1", jobs::Target{std::move(worker), std::move(evaluator), jobs::Backend::cpu},
      jobs::make_operation<jobs::OperationKind::extrude>(jobs::Operation::Extrude{40, 20, 5}));
  return *job;
}

// Waits up to `limit` for the response on a request's reply channel; none when the channel
// closed empty or the time ran out.
inline std::optional<RunResponse> receive_within(platform::Receiver<RunResponse>& receiver,
                                                 std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto polled = receiver.try_receive();
    if (polled.state == platform::ChannelPoll::value) return std::move(polled.value);
    if (polled.state == platform::ChannelPoll::closed) return std::nullopt;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The job result of a response (a failed test when it is a probe's).
inline WorkerResult job_result(RunResponse response) {
  auto* result = std::get_if<WorkerResult>(&response);
  if (result == nullptr) {
    ADD_FAILURE() << "a probe's response for a job";
    return WorkerResult{WorkerError{WorkerErrorKind::supervisor_gone}, {}};
  }
  return std::move(*result);
}

// The error text of a job result, or "reply" when it holds a reply.
inline std::string outcome_text(const WorkerResult& result) {
  if (const auto* e = std::get_if<WorkerError>(&result.outcome)) return worker_error_display(*e);
  return "reply";
}

}  // namespace hv::client::internal
