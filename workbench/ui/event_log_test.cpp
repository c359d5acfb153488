/*
 * Checks the event log from its data up to its pixels: the numbering and trimming of entries, the
 * search for an ignored request, the exact runs of a row, and the wrapping of rows as drawn. All
 * but the last work on plain values. The wrapping test renders one pass in a headless window
 * through draw_in_child and measures the cursor and the vertices that the rows left behind.
 */
#include "workbench/ui/event_log.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

TEST(EventLog, SequenceAndTheNewest500) {
  EventLog log;
  log.push_activity(0, EventKind::info, std::nullopt, "New part D-1-001 at revision 0.");
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries().front().seq, 1u);
  EXPECT_EQ(log.count(), 1u);
  // The entry pushed before the loop took seq 1, so starting at 2 makes i equal to the seq of the
  // entry it pushes. Of 600 entries the first 100 must go, which leaves "edit 101" at the front.
  for (int i = 2; i <= 600; ++i) {
    log.push_activity(static_cast<std::uint64_t>(i), EventKind::edit, std::nullopt,
                      "edit " + std::to_string(i));
    ASSERT_LE(log.entries().size(), kEventLogCapacity);
  }
  EXPECT_EQ(log.count(), 600u);
  ASSERT_EQ(log.entries().size(), 500u);
  EXPECT_EQ(log.entries().front().seq, 101u);
  EXPECT_EQ(log.entries().front().message, "edit 101");
  EXPECT_EQ(log.entries().back().seq, 600u);
  // Neighbours must differ by exactly one, so a gap or a swap in the middle fails as well.
  for (std::size_t i = 1; i < log.entries().size(); ++i) {
    EXPECT_EQ(log.entries()[i].seq, log.entries()[i - 1].seq + 1);
  }
}

// Each false case breaks one condition of the match: a detail one character too long or too short,
// no detail, or the right detail under another kind.
TEST(EventLog, HasIgnoredEntryForTable) {
  const std::string id = "R-1766800000-42-0001";
  struct Case {
    const char* name;
    EventKind kind;
    std::optional<std::string> detail;
    bool expected;
  };
  const Case cases[] = {
      {"ignored with the exact detail", EventKind::ignored, id, true},
      {"ignored with a detail that starts with the ID", EventKind::ignored, id + "7", false},
      {"ignored without a detail", EventKind::ignored, std::nullopt, false},
      {"rejected with the exact detail", EventKind::rejected, id, false},
      {"ignored with a shorter detail", EventKind::ignored, id.substr(0, id.size() - 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog log;
    // An unrelated entry comes first, so the search has to look past the front of the log.
    log.push_activity(5, EventKind::info, std::nullopt, "first");
    log.push_activity(9, c.kind, c.detail, "the reply is not the active request");
    EXPECT_EQ(has_ignored_entry_for(log.entries(), id), c.expected);
  }
}

TEST(EventLogRow, RunsTable) {
  struct Case {
    std::uint64_t at_ms;
    EventKind kind;
    std::string time;
    std::string label;
    int entry;
  };
  // 999 and 1000 lie on either side of the first full second. The largest 64-bit value would lose
  // its last digits in a double, so it shows that the time is split with integers. "DISCONNECTED"
  // fills the twelve characters exactly and is followed by the single space alone.
  const Case cases[] = {
      {0, EventKind::info, "+  0.000 s ", "INFO         ", 17},
      {1234567, EventKind::disconnected, "+1234.567 s ", "DISCONNECTED ", 21},
      {12345678901, EventKind::demo, "+12345678.901 s ", "DEMO         ", 23},
      {999, EventKind::edit, "+  0.999 s ", "EDIT         ", 17},
      {1000, EventKind::queued, "+  1.000 s ", "QUEUED       ", 18},
      {18446744073709551615u, EventKind::accepted, "+18446744073709551.615 s ", "ACCEPTED     ", 19},
      {5, EventKind::rejected, "+  0.005 s ", "REJECTED     ", 21},
      {5, EventKind::ignored, "+  0.005 s ", "IGNORED      ", 20},
      {5, EventKind::cancelled, "+  0.005 s ", "CANCELLED    ", 20},
      {5, EventKind::reconnected, "+  0.005 s ", "RECONNECTED  ", 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time + c.label);
    const auto runs = event_log_row({"the message", std::nullopt, 1, c.at_ms, c.kind});
    EXPECT_EQ(runs[0].text, c.time);
    EXPECT_EQ(runs[0].font, RowFont::monospace_11);
    EXPECT_EQ(runs[0].palette_entry, 17);
    EXPECT_EQ(runs[1].text, c.label);
    EXPECT_EQ(runs[1].font, RowFont::monospace_11);
    EXPECT_EQ(runs[1].palette_entry, c.entry);
    EXPECT_EQ(runs[2].text, "the message");
    EXPECT_EQ(runs[2].font, RowFont::proportional_12);
    EXPECT_EQ(runs[2].palette_entry, 16);
  }
}

// Draws the rows into a child of the given width; returns the height the rows took and the
// largest x any vertex reached, relative to the child's left edge.
struct Drawn {
  float height = 0;
  float max_x = 0;
};

Drawn draw_in_child(const EventLog& log, float width) {
  Drawn d;
  struct App : desktop::WindowApp {
    const EventLog* log;
    float width;
    Drawn* out;
    void logic_pass(desktop::WindowPass&) override {}
    void frame_pass(desktop::WindowPass&) override {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({1280, 720});
      ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::BeginChild("log", {width, 600}, false);
      const float left = ImGui::GetCursorScreenPos().x;
      ImDrawList* list = ImGui::GetWindowDrawList();
      // Vertices already in the list before the rows are drawn must not count towards max_x.
      const int first = list->VtxBuffer.Size;
      draw_event_log_rows(*log, make_palette(false));
      // The cursor stands below the last row and any item spacing after it, so the height includes
      // that gap.
      out->height = ImGui::GetCursorScreenPos().y - ImGui::GetWindowPos().y;
      for (int i = first; i < list->VtxBuffer.Size; ++i) {
        out->max_x = std::max(out->max_x, list->VtxBuffer[i].pos.x - left);
      }
      ImGui::EndChild();
      ImGui::End();
    }
  } app;
  // The app only borrows the log and d, which both stay alive until this function returns.
  app.log = &log;
  app.width = width;
  app.out = &d;
  desktop::HeadlessWindow window;
  apply_style();
  window.run_pass(app);
  return d;
}

TEST(EventLogRow, LongMessagesWrapInsideTheLogArea) {
  EventLog one_line;
  one_line.push_activity(0, EventKind::info, std::nullopt, "Short.");
  EventLog long_line;
  std::string message;
  while (message.size() < 200) message += "wrapped words ";
  // The repeated text has 14 characters, so the loop stops at 15 * 14 = 210 and this cuts it to
  // exactly 200.
  message.resize(200);
  long_line.push_activity(1234567, EventKind::rejected, std::string("R-1-0001"), message);
  const auto short_row = draw_in_child(one_line, 400);
  const auto long_row = draw_in_child(long_line, 400);
  // More than 2.5 times the height of a one-line row means at least three lines. The two bounds on
  // max_x show that the lines stay inside the 400 wide child and yet use most of its width.
  EXPECT_GT(long_row.height, 2.5f * short_row.height);
  EXPECT_LE(long_row.max_x, 400.0f);
  EXPECT_GT(long_row.max_x, 300.0f);
}

}  // namespace
}  // namespace hv::ui
