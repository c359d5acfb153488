#include "workbench/shell/status_line.hpp"

#include <utility>

namespace hv::shell {

void StatusLine::show(std::optional<std::string> text) { text_ = std::move(text); }

void StatusLine::take_session_notice(session::Session& s) {
  if (auto taken = s.take_status_notice()) show(std::move(*taken));
}

}  // namespace hv::shell
