#include "client/reply_reader.hpp"

#include "platform/json_record.hpp"

namespace hv::client {
namespace {

// The reply's own reading settings (compute::read_reply): refusals name a null "unit value".
platform::JsonReader::Settings reply_settings() {
  platform::JsonReader::Settings settings;
  settings.null_is_unit_value = true;
  return settings;
}

}  // namespace

void write_job(const compute::Job& job, std::string& buffer) { buffer += compute::write_job(job); }

std::expected<compute::Reply, WorkerError> read_reply(std::string_view output) {
  auto reply = compute::read_reply(output);
  if (!reply) return std::unexpected(WorkerError{WorkerErrorKind::invalid_message});
  return std::move(*reply);
}

std::expected<compute::Output, platform::JsonError> read_output(std::string_view text) {
  return platform::read_json<compute::Output>(text, reply_settings());
}

std::expected<compute::Failure, platform::JsonError> read_failure(std::string_view text) {
  return platform::read_json<compute::Failure>(text, reply_settings());
}

}  // namespace hv::client
