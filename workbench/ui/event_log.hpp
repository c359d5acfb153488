// The event log: what happened to the part, its jobs and the workers, newest last, of which the
// newest 500 entries are kept; and the row each entry is shown as.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::ui {

enum class EventKind : std::uint8_t {
  edit = 0,
  queued = 1,
  accepted = 2,
  rejected = 3,
  ignored = 4,
  cancelled = 5,
  disconnected = 6,
  reconnected = 7,
  info = 8,
  demo = 9,
};

// "EDIT", "QUEUED", ... "DEMO".
[[nodiscard]] std::string_view event_kind_label(EventKind kind);
// The palette entry a kind is shown in.
[[nodiscard]] int event_kind_palette_entry(EventKind kind);

struct EventLogEntry {
  std::string message;
  std::optional<std::string> detail;  // the request ID of the job the event concerns
  std::uint64_t seq = 0;              // the log's count right after this entry was pushed
  std::uint64_t at_ms = 0;            // the session clock at the push
  EventKind kind = EventKind::info;
};

inline constexpr std::size_t kEventLogCapacity = 500;

class EventLog {
 public:
  // Appends one entry and drops the oldest beyond the newest 500.
  void push_activity(std::uint64_t at_ms, EventKind kind, std::optional<std::string> detail,
                     std::string message);

  [[nodiscard]] const std::deque<EventLogEntry>& entries() const { return entries_; }
  [[nodiscard]] std::uint64_t count() const { return count_; }

 private:
  std::deque<EventLogEntry> entries_;
  std::uint64_t count_ = 0;
};

// True when some entry is IGNORED with a detail equal byte for byte to the request ID.
[[nodiscard]] bool has_ignored_entry_for(const std::deque<EventLogEntry>& entries,
                                         std::string_view request_id);

enum class RowFont : std::uint8_t { monospace_11, proportional_12 };

struct RowRun {
  std::string text;
  RowFont font;
  int palette_entry;
};

// The three runs of an entry's row: "+" and the time in seconds with three decimals,
// right-aligned in seven characters, then " s " (monospace 11, entry 17); the kind's label
// left-aligned in twelve characters and a space (monospace 11, the kind's entry); the message
// (proportional 12, entry 16).
[[nodiscard]] std::array<RowRun, 3> event_log_row(const EventLogEntry& entry);

// Draws the entries, oldest first, one row each, at the current cursor: the three runs read as
// one text that wraps at the available width, a continuation line starting at the row's left
// edge. Uses the fonts of style.hpp. With a registry, each row is recorded there as a label: its
// three runs' text and its rectangle.
void draw_event_log_rows(const EventLog& log, const Palette& palette,
                         AccessibilityRegistry* registry = nullptr);

}  // namespace hv::ui
