#include "client/worker_error.hpp"

#include <gtest/gtest.h>

namespace hv::client {
namespace {

TEST(WorkerError, DisplayTexts) {
  struct Case {
    WorkerError error;
    const char* text;
  };
  const Case cases[] = {
      {{WorkerErrorKind::invalid_settings}, "invalid worker settings or timeout"},
      {{WorkerErrorKind::launch, 2}, "could not launch the worker (entity not found)"},
      {{WorkerErrorKind::exited, 0, 3}, "worker stopped with exit code: 3"},
      {{WorkerErrorKind::exited, 0, 0xC0000005u}, "worker stopped with exit code: 0xc0000005"},
      {{WorkerErrorKind::protocol, 0, 0, compute::Failure::wrong_worker},
       "worker protocol error (WrongWorker)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(worker_error_display(c.error), c.text);
  }
}

}  // namespace
}  // namespace hv::client
