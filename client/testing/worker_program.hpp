// Tests only: runs a program the way the workbench runs the worker (a cleared environment,
// standard error discarded, a time limit), and the worker program built beside the tests
// (HV_WORKER) with the given arguments and standard input.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace hv::client::testing {

// The program's standard output; a failure to run it, a run past the time limit or an exit code
// other than 0 fails the calling test.
inline std::string run_test_program(std::string program, std::vector<std::string> arguments,
                                    std::string input = {},
                                    std::chrono::seconds limit = std::chrono::seconds(60)) {
  platform::ChildCommand command;
  command.program = std::move(program);
  command.arguments = std::move(arguments);
  command.environment = platform::cleared_environment();
  command.input = platform::StreamMode::pipe;
  command.output = platform::StreamMode::pipe;
  platform::RunOptions options;
  options.input = std::move(input);
  options.output_cap = std::size_t{9} << 20;
  options.deadline = std::chrono::steady_clock::now() + limit;
  auto run = platform::run_child(command, options);
  if (!run) {
    ADD_FAILURE() << command.program << " did not run: fault "
                  << static_cast<int>(run.error().fault) << ", errno " << run.error().error;
    return {};
  }
  EXPECT_EQ(run->status.text(), "exit code: 0") << command.program;
  return std::move(run->output);
}

inline std::string run_worker_program(std::vector<std::string> arguments, std::string input = {}) {
  return run_test_program(HV_WORKER, std::move(arguments), std::move(input));
}

}  // namespace hv::client::testing
