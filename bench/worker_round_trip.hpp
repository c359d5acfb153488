// The bare worker round trip that the edit benchmarks time beside the workbench: start the built
// worker, write the job, read and parse its reply line.
#pragma once

#include <string>
#include <variant>

#include "compute/jobs/job.hpp"
#include "platform/process.hpp"

namespace hv::bench {

// The reply of one run of the worker, parsed; false when it gave no output.
inline bool worker_round_trip(const std::string& job) {
  platform::ChildCommand command;
  command.program = HV_WORKER_PROGRAM;
  command.arguments = {"local", "run"};
  command.environment = platform::cleared_environment();
  command.input = platform::StreamMode::pipe;
  command.output = platform::StreamMode::pipe;
  platform::RunOptions options;
  options.input = job;
  options.output_cap = 64 << 20;
  auto result = platform::run_child(command, options);
  if (!result || !result->status.success()) return false;
  const auto reply = jobs::read_reply(result->output);
  return reply && std::holds_alternative<jobs::Output>(reply->outcome);
}

}  // namespace hv::bench
