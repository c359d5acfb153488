// The workbench's side of a job's texts: the job it writes and the reply it reads back.
//
// The job text comes from the worker's own record writer (compute/job.hpp), so it is byte for
// byte what the worker's `example` command prints for the same job, less the line feed. The
// reply is read strictly, with the worker's own stamp readers: the whole output is one `Reply`
// (an object or the array [stamp, outcome]) followed by white space only; every key is matched
// byte for byte and an unknown, repeated or missing key, a null, a number outside its field's
// range or of the wrong form, an unknown name or kind, an array of the wrong length, invalid
// UTF-8 or a nesting deeper than 127 refuses the whole reply.
//
// Errors: `read_reply` gives the worker error InvalidMessage for every refusal and drops the
// reader's message; `read_output` and `read_failure` give the reader's refusal itself (its
// message and position), which no caller shows.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "client/worker_error.hpp"
#include "compute/job.hpp"
#include "platform/json_reader.hpp"

namespace hv::client {

// Appends the job's compact text (no white space, no final line feed) to `buffer`.
void write_job(const compute::Job& job, std::string& buffer);

// The reply in the complete output of a job run (already bounded by the caller), or
// InvalidMessage.
[[nodiscard]] std::expected<compute::Reply, WorkerError> read_reply(std::string_view output);

// One whole text holding an `Output` (tagged by "kind", anywhere among its keys, or the array
// [kind, fields...]) or a `Failure` name ("stale" or {"stale":null}), with the reply's rules.
[[nodiscard]] std::expected<compute::Output, platform::JsonError> read_output(
    std::string_view text);
[[nodiscard]] std::expected<compute::Failure, platform::JsonError> read_failure(
    std::string_view text);

}  // namespace hv::client
