// The workbench's side of a job's texts: the job it writes and the reply it reads back.
//
// The job text comes from the worker's own record writer (compute/jobs/job.hpp), so it is byte for
// byte what the worker's `example` command prints for the same job, less the line feed. The
// reply is read strictly, with the worker's own stamp readers: the whole output is one `Reply`
// (an object or the array [stamp, outcome]) followed by white space only; every key is matched
// byte for byte and an unknown, repeated or missing key, a null, a number outside its field's
// range or of the wrong form, an unknown name or kind, an array of the wrong length, invalid
// UTF-8 or a nesting deeper than 127 refuses the whole reply.
//
// Errors: `read_reply` gives the worker error InvalidMessage for every refusal and drops the
// reader's message. The readers of the values inside, with their refusals (message and
// position, never shown), are jobs::read_output and jobs::read_failure.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "client/worker_error.hpp"
#include "compute/jobs/job.hpp"

namespace hv::client {

// Appends the job's compact text (no white space, no final line feed) to `buffer`.
void write_job(const jobs::Job& job, std::string& buffer);

// The reply in the complete output of a job run (already bounded by the caller), or
// InvalidMessage.
[[nodiscard]] std::expected<jobs::Reply, WorkerError> read_reply(std::string_view output);

}  // namespace hv::client
