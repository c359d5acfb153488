/*
 * Turns jobs, operations and replies into compact JSON and reads them back, along with outputs and
 * failures, and maps backends to and from their names. The readers start from one set of protocol
 * settings and return a JsonError instead of a value when the text is refused.
 */
#include "compute/jobs/job.hpp"

namespace hv::jobs {

namespace {

// Shared by the readers below, so a change here affects all of them; a setting for one reader
// belongs in that reader, on its own copy.
platform::JsonReader::Settings protocol_settings() {
  platform::JsonReader::Settings settings;
  settings.null_is_unit_value = true;
  return settings;
}

}  // namespace

std::string_view backend_display_name(Backend backend) noexcept {
  // Indexed by the enumerator's value, so the order must follow Backend, and a value past the last
  // entry would read outside the array.
  static constexpr std::string_view kNames[] = {"CPU", "AMD", "NVIDIA", "Metal", "MLX"};
  return kNames[static_cast<std::size_t>(backend)];
}

std::optional<Backend> backend_from_name(std::string_view name) noexcept {
  static constexpr std::string_view kNames[] = {"cpu", "amd", "nvidia", "metal", "mlx"};
  // The position found becomes the enumerator: "metal" is at 3 and gives Backend(3). The match is
  // exact, so "CPU" yields nullopt.
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (kNames[i] == name) return static_cast<Backend>(i);
  }
  return std::nullopt;
}

std::string write_job(const Job& job) { return platform::write_json_compact(job); }

std::string write_operation(const Operation& operation) {
  return platform::write_json_compact(operation);
}

std::string write_reply(const Reply& reply) { return platform::write_json_compact(reply); }

std::expected<Job, platform::JsonError> read_job(std::span<const std::uint8_t> bytes) {
  // Views the bytes as characters without copying them.
  return read_job(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<Job, platform::JsonError> read_job(std::string_view text) {
  return platform::read_json<Job>(text, protocol_settings());
}

std::expected<Reply, platform::JsonError> read_reply(std::string_view text) {
  return platform::read_json<Reply>(text, protocol_settings());
}

std::expected<Reply, platform::JsonError> read_reply_held(std::string_view text) {
  auto settings = protocol_settings();
  settings.one_pass_when_tag_first = false;
  return platform::read_json<Reply>(text, settings);
}

std::expected<Output, platform::JsonError> read_output(std::string_view text) {
  return platform::read_json<Output>(text, protocol_settings());
}

std::expected<profiles::JobError, platform::JsonError> read_failure(std::string_view text) {
  return platform::read_json<profiles::JobError>(text, protocol_settings());
}

std::expected<Operation, platform::JsonError> read_operation(std::string_view text) {
  auto settings = protocol_settings();
  settings.unplaced_held_refusals = true;
  return platform::read_json<Operation>(text, settings);
}

}  // namespace hv::jobs
