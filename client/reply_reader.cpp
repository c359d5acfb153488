#include "client/reply_reader.hpp"

namespace hv::client {

void write_job(const compute::Job& job, std::string& buffer) { buffer += compute::write_job(job); }

std::expected<compute::Reply, WorkerError> read_reply(std::string_view output) {
  auto reply = compute::read_reply(output);
  if (!reply) return std::unexpected(WorkerError{WorkerErrorKind::invalid_message});
  return std::move(*reply);
}

}  // namespace hv::client
