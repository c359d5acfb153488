// Tests only: runs the worker program built beside the tests (HV_WORKER) with the given
// arguments and standard input, as the workbench runs it: a cleared environment, standard error
// discarded.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace hv::client::testing {

// The program's standard output; a failure to run it, or an exit code other than 0, fails the
// calling test.
inline std::string run_worker_program(std::vector<std::string> arguments, std::string input = {}) {
  platform::ChildCommand command;
  command.program = HV_WORKER;
  command.arguments = std::move(arguments);
  command.environment = platform::cleared_environment();
  command.input = platform::StreamMode::pipe;
  command.output = platform::StreamMode::pipe;
  platform::RunOptions options;
  options.input = std::move(input);
  options.output_cap = std::size_t{9} << 20;
  options.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto run = platform::run_child(command, options);
  if (!run) {
    ADD_FAILURE() << "the worker program did not run: fault " << static_cast<int>(run.error().fault)
                  << ", errno " << run.error().error;
    return {};
  }
  EXPECT_EQ(run->status.text(), "exit code: 0");
  return std::move(run->output);
}

}  // namespace hv::client::testing
