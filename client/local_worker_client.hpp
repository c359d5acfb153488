// Starting the client of the local worker program.
//
// start_local_worker_client checks the settings and returns the client, or
// WorkerErrorKind::invalid_settings for a program path that is not absolute or names something
// other than an executable regular file, an invalid worker id, or a zero time limit.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "client/compute_worker.hpp"

namespace hv::client {

// The name of the local client's job thread.
inline constexpr std::string_view kLocalJobThreadName = "halvermoss-local";

[[nodiscard]] std::expected<std::unique_ptr<ComputeWorker>, WorkerError> start_local_worker_client(
    const std::string& program, std::string_view worker_id, std::chrono::nanoseconds time_limit);

}  // namespace hv::client
