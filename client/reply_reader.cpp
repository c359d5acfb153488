/*
 * Forwards to the jobs writer and reader, appending the job text and turning any read refusal into
 * one worker error.
 */
#include "client/reply_reader.hpp"

namespace hv::client {

void write_job(const jobs::Job& job, std::string& buffer) { buffer += jobs::write_job(job); }

std::expected<jobs::Reply, WorkerError> read_reply(std::string_view output) {
  auto reply = jobs::read_reply(output);
  if (!reply) return std::unexpected(WorkerError{WorkerErrorKind::invalid_message});
  return std::move(*reply);
}

}  // namespace hv::client
