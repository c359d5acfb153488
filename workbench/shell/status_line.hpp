// The status line's sentence and its one owner. The commands, the file flow's notices, the
// sketch panels and the session each decide their own sentences; all of them hand them to the
// status line, which shows the last one given until the next (or nothing). Nothing here fails.
#pragma once

#include <optional>
#include <string>

#include "workbench/session/session.hpp"

namespace hv::shell {

class StatusLine {
 public:
  // The one write: shows `text` from now on in place of the last sentence; none shows nothing.
  void show(std::optional<std::string> text);
  // Shows a sentence that says the part's pending job is queued; once that job is no longer
  // pending, `take_session_notice` replaces it with what became of the job, so that "queued"
  // never outlives it.
  void show_queued(std::string text, const session::Session& s);
  // Shows the sentence the session gave since the last call, if it gave one; the line keeps
  // what it shows otherwise (a queued job's sentence gives way as above).
  void take_session_notice(session::Session& s);

  // What the line shows, none before the first sentence and after `show(std::nullopt)`.
  [[nodiscard]] const std::optional<std::string>& text() const { return text_; }

 private:
  std::optional<std::string> text_;
  // The job the shown "queued" sentence is about, and where it was sent.
  std::optional<jobs::Stamp> queued_;
  std::string queued_route_;
};

}  // namespace hv::shell
