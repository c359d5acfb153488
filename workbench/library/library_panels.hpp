// The Parts Library panel and the Part details panel: what the window shows of `PartsLibrary`
// and the buttons that start its requests. Both draw into the current ImGui child area (the
// layout's "library" and "library-details" regions) once per frame and apply the user's actions
// at once; every named control is recorded in the accessibility registry under its name, with
// its hover text. The paging rule of the list is a function of its own. Nothing here fails:
// requests that cannot start are behind disabled buttons whose hover text says why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "workbench/library/parts_library.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::library {

// Which list the library panel shows.
enum class LibraryView : std::uint8_t { catalog_list, project_pin_list };

// The panels' state kept from frame to frame by the window.
struct LibraryPanelState {
  LibraryView library_view = LibraryView::catalog_list;
  std::uint64_t library_page = 0;
  float notice_scroll = 0;  // the licence notice's offset, reset when the selection changes
};

// One line of the list, built afresh every frame.
struct LibraryRow {
  PartKey key;
  std::string name;
  std::string text;
  std::string label;
  friend bool operator==(const LibraryRow&, const LibraryRow&) = default;
};

// The list's paging for an available height: the rows per page, the page count (at least 1)
// and whether the pager is shown.
struct LibraryPaging {
  std::uint64_t rows_per_page = 1;
  std::uint64_t page_count = 1;
  bool pager = false;
  friend bool operator==(const LibraryPaging&, const LibraryPaging&) = default;
};
[[nodiscard]] LibraryPaging library_paging(float available_height, std::size_t rows);

// The rows of the current view with the summary line above them.
struct LibraryList {
  std::string summary;
  std::vector<LibraryRow> rows;
};
[[nodiscard]] LibraryList library_list(const PartsLibrary& library, LibraryView view);

// "Page 4 of 4: 28–30 of 30" for a page counted from 0.
[[nodiscard]] std::string page_label(std::uint64_t page, std::uint64_t rows_per_page,
                                     std::uint64_t page_count, std::size_t rows);

// What the panels draw with and whom they tell.
struct LibraryPanelContext {
  PartsLibrary& library;
  LibraryPanelState& state;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& palette;
  bool drawer_open = false;          // the Workers and demo drawer is open
  std::uint32_t search_field_id = 0;  // the ImGui id the search field takes
  bool focus_search = false;          // the window moves the keyboard focus to the search field
  ui::RunCommand run_command;         // runs a command by its number (Close runs 41)
  std::function<void()> repaint;      // asks the window for another frame
  // Opens the library's settings window; without one the header has no "Settings…" button.
  std::function<void()> open_settings;
};

// The Parts Library panel inside `panel` (the region's rectangle on the screen).
void library_panel(LibraryPanelContext& ctx, const ui::Rect& panel);

// The Part details panel in the current area.
void part_details_panel(LibraryPanelContext& ctx);

// The change of the licence notice's offset that this frame's keys ask for while the box has
// the keyboard focus: Down +30, Up −30, Page Down/Up ± max(box height − 45, 15); Home to the top
// and End to the bottom (End over Home, Home over the rest).
struct NoticeKeys {
  bool down = false;
  bool up = false;
  bool page_down = false;
  bool page_up = false;
  bool home = false;
  bool end = false;
};
[[nodiscard]] float notice_scroll_change(const NoticeKeys& keys, float box_height,
                                         float notice_scroll);

}  // namespace hv::library
