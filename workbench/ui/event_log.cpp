/*
 * Keeps a bounded log of events and turns its entries into drawn rows. A push numbers the entry
 * and trims the front of the deque; drawing asks event_log_row for three styled runs, then sends
 * them one after another through wrapped_run, which moves a shared x and y so that the runs read
 * as one text. A kind's label and colour come from one table indexed by the enum's value. Drawing
 * needs a current ImGui window, while pushing and building a row do not.
 */
#include "workbench/ui/event_log.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

struct KindInfo {
  std::string_view label;
  int entry;
};

// The order must follow EventKind, because info() indexes with the enum's value: rejected is 3 and
// gets the fourth row. A new kind needs its row at the matching position.
constexpr KindInfo kKinds[] = {
    {"EDIT", 17},     {"QUEUED", 18},       {"ACCEPTED", 19},    {"REJECTED", 21},
    {"IGNORED", 20},  {"CANCELLED", 20},    {"DISCONNECTED", 21}, {"RECONNECTED", 18},
    {"INFO", 17},     {"DEMO", 23},
};

const KindInfo& info(EventKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

ImFont* row_font(RowFont f) {
  return f == RowFont::monospace_11 ? mono_font(11.0f) : sans_font(12.0f);
}

// Draws `text` in `font` from the current cursor (which may stand after earlier runs on the
// line), wrapping at `right`; continuation lines start at `left`. Leaves the cursor after the
// text on its last line.
void wrapped_run(std::string_view text, ImFont* font, ImU32 colour, float left, float right,
                 float& x, float& y, float line_height) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    const float room = std::max(right - x, 1.0f);
    // Scale 1.0 measures at the font's own size, the size the text is drawn at below.
    const char* cut = font->CalcWordWrapPositionA(1.0f, p, end, room);
    // Nothing fits after earlier runs: break the line first.
    if (cut == p && x > left) {
      x = left;
      y += line_height;
      continue;
    }
    // Not even a fresh line has room here, so one byte is forced through; p must advance or the
    // loop would not end.
    if (cut == p) cut = p + 1;
    list->AddText(font, font->FontSize, ImVec2(x, y), colour, p, cut);
    const float w = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, p, cut).x;
    p = cut;
    if (p < end) {
      // A wrapped line: the rest starts at the row's left edge, without its leading spaces.
      while (p < end && (*p == ' ' || *p == '\n')) ++p;
      x = left;
      y += line_height;
    } else {
      x += w;
    }
  }
}

}  // namespace

std::string_view event_kind_label(EventKind kind) { return info(kind).label; }
int event_kind_palette_entry(EventKind kind) { return info(kind).entry; }

void EventLog::push_activity(std::uint64_t at_ms, EventKind kind, std::optional<std::string> detail,
                             std::string message) {
  // Counting comes first, so the first entry gets seq 1. The count goes on growing when old
  // entries are dropped, which keeps seq values unique.
  ++count_;
  entries_.push_back({std::move(message), std::move(detail), count_, at_ms, kind});
  while (entries_.size() > kEventLogCapacity) entries_.pop_front();
}

bool has_ignored_entry_for(const std::deque<EventLogEntry>& entries, std::string_view request_id) {
  return std::any_of(entries.begin(), entries.end(), [&](const EventLogEntry& e) {
    return e.kind == EventKind::ignored && e.detail && *e.detail == request_id;
  });
}

std::array<RowRun, 3> event_log_row(const EventLogEntry& entry) {
  // From integers, never through a float, so that large clocks stay exact.
  const std::string seconds = fmt::format("{}.{:03}", entry.at_ms / 1000, entry.at_ms % 1000);
  // The width of seven pads but does not cut: 5 ms gives "0.005" behind two spaces, while
  // 12345678901 ms gives "12345678.901" and makes the run longer.
  return {RowRun{fmt::format("+{:>7} s ", seconds), RowFont::monospace_11, 17},
          RowRun{fmt::format("{:<12} ", event_kind_label(entry.kind)), RowFont::monospace_11,
                 event_kind_palette_entry(entry.kind)},
          RowRun{entry.message, RowFont::proportional_12, 16}};
}

void draw_event_log_rows(const EventLog& log, const Palette& palette,
                         AccessibilityRegistry* registry) {
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = left + std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  for (const auto& entry : log.entries()) {
    const auto runs = event_log_row(entry);
    float line_height = 0;
    // The tallest of the three fonts sets the line height, so a wrapped line has room for
    // whichever run it holds.
    for (const auto& run : runs) line_height = std::max(line_height, row_font(run.font)->FontSize);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    float x = start.x;
    float y = start.y;
    for (const auto& run : runs) {
      wrapped_run(run.text, row_font(run.font), to_imgui(palette[run.palette_entry]), left, right, x,
                  y, line_height);
    }
    // Text added to the draw list does not move ImGui's layout cursor. The dummy item claims the
    // row's area, so the next entry starts below it; y is the top of the last line, hence the
    // added line height.
    ImGui::Dummy(ImVec2(right - left, y + line_height - start.y));
    if (registry != nullptr) {
      registry->record_control({runs[0].text + runs[1].text + runs[2].text, ControlKind::label,
                                {left, start.y, right, y + line_height}, true, false, {}});
    }
  }
}

}  // namespace hv::ui
