#include "workbench/session/quit_probe_log.hpp"

namespace hv::session {

void QuitProbeLog::step(std::string_view /*text*/) {}

void QuitProbeLog::write_at_once(std::string_view /*text*/) {}

std::expected<QuitProbeLog, std::string> start_quit_probe_log(std::string path) {
  return QuitProbeLog(std::move(path));
}

}  // namespace hv::session
