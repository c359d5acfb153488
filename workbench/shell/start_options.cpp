/*
 * Puts the start record's settings into words and derives the parts smoke run's time limit from
 * its client.
 */
#include "workbench/shell/start_options.hpp"

namespace hv::shell {

std::string parts_client_text(const PartsClient& client) {
  if (std::holds_alternative<PartsClientNotConfigured>(client)) return "NotConfigured";
  if (std::holds_alternative<PartsClientCustom>(client)) return "Custom";
  // The other two alternatives have returned above, so the process settings are present here.
  const auto& p = std::get<PartsClientProcess>(client);
  return "Process(" + p.python + " -I " + p.script + ")";
}

std::chrono::seconds parts_smoke_time_limit(const PartsClient& client) {
  const auto* given = std::get_if<PartsClientProcess>(&client);
  // Default limits give 15 + 30 + 120 + 15 + 30 = 210 s.
  const PartsClientProcess limits = given != nullptr ? *given : PartsClientProcess{};
  return limits.open_limit + limits.search_limit + limits.pull_limit + limits.open_limit +
         std::chrono::seconds(30);
}

std::string path_or_none_text(const std::optional<std::string>& path) {
  return path ? *path : "(none)";
}

}  // namespace hv::shell
