#include "workbench/shell/status_line.hpp"

#include <fmt/format.h>

#include <utility>

#include "client/route_texts.hpp"

namespace hv::shell {

void StatusLine::show(std::optional<std::string> text) {
  text_ = std::move(text);
  queued_.reset();
}

void StatusLine::show_queued(std::string text, const session::Session& s) {
  show(std::move(text));
  if (const auto& pending = s.pending_job()) {
    queued_ = pending->job.stamp;
    queued_route_ = client::compute_route_label(pending->compute_route);
  }
}

void StatusLine::take_session_notice(session::Session& s) {
  if (auto taken = s.take_status_notice()) {
    show(std::move(*taken));
    return;
  }
  if (!queued_) return;
  const auto& pending = s.pending_job();
  if (pending && pending->job.stamp == *queued_) return;
  const auto& shown = s.displayed();
  if (shown && shown->stamp == *queued_) {
    show(fmt::format("Revision {} computed on {}.", shown->part_revision, queued_route_));
  } else {
    // Retired, refused or failed: the session's own sentences (the notice, the event log) say
    // why; the line no longer claims the job waits.
    show(std::nullopt);
  }
}

}  // namespace hv::shell
