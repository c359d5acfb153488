/*
 * Draws the parts library's list panel and details panel with Dear ImGui from the current
 * PartsLibrary state. library_panel builds its rows with library_list, cuts them into pages with
 * library_paging and selects the part whose row is clicked; part_details_panel then shows that
 * selection from its catalog record or its scanned pin. Buttons start and cancel requests through
 * the library. The page and the notice scroll live in ctx.state between frames. The drawing
 * helpers record a control from the rectangle of the last ImGui item, so recording has to follow
 * drawing directly.
 */
#include "workbench/library/library_panels.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>

#include "workbench/library/parts_site.hpp"
#include "workbench/ui/list_widgets.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::library {
namespace {

using ui::PaletteEntry;

constexpr float kRowStep = 44;  // a row of 40 and 4 of space
// Limit on the scroll position handed to ImGui. The End key asks for twice this much, and
// notice_box then reads back the position that was really reached.
constexpr float kNoticeCap = 1000000;
constexpr float kArrowStep = 30;
constexpr float kNoticeMinHeight = 42;
constexpr float kNoticeInset = 6;
constexpr float kWheelStep = 30;  // one wheel step, as an arrow key
constexpr const char* kSettingsCaption = "Settings\u2026";

constexpr std::string_view kNoSiteReason =
    "No parts site is configured (Settings\u2026 or --parts-site), so the library makes no network "
    "requests.";
constexpr std::string_view kNoProjectReason =
    "No project folder is open (Open Project\u2026 or --project).";
constexpr std::string_view kNotImplemented =
    "STEP import is not implemented in this prototype, so nothing can be inserted yet.";
constexpr std::string_view kVerifiedText =
    "Verified download: the bytes match the reviewed SHA-256 and are stored in this project. "
    "Nothing was inserted into the part; STEP import is not implemented.";

// Screen rectangle of the item submitted last. Another item drawn in between would change the
// answer.
ui::Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// Records the item just drawn, so call it before submitting anything else. The hover text is
// recorded whether or not the tooltip is showing.
void record(ui::AccessibilityRegistry& registry, std::string_view name, ui::ControlKind kind,
            bool enabled = true, std::string_view hover = {}, bool selected = false) {
  registry.record_control(
      {std::string(name), kind, item_rect(), enabled, selected, std::string(hover)});
}

// Works on the last item too. Disabled items are included so that a greyed-out button can still
// explain why it is off. The text goes through "%s" because a percent sign in it would otherwise
// be read as a format.
void show_hover(std::string_view hover) {
  if (hover.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  const std::string text(hover);
  ImGui::SetTooltip("%s", text.c_str());
}

// A one-line text in a colour, recorded under its text.
void line(ui::AccessibilityRegistry& registry, std::string_view text, ui::Rgba colour,
          std::string_view hover = {}) {
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  record(registry, text, ui::ControlKind::label, true, hover);
  show_hover(hover);
}

// The same, wrapped at the area's edge: between words, and inside a word (an address, a digest)
// only when it is wider than the area by itself.
void wrapped(ui::AccessibilityRegistry& registry, std::string_view text, ui::Rgba colour) {
  // The breaks are worked out with the current font and the width left, so a caller that wants
  // another font has to push it before calling.
  const std::string lines =
      ui::break_at_spaces(text, *ImGui::GetFont(), ImGui::GetContentRegionAvail().x);
  // Zero wraps at the right edge of the content area, which splits a word that is too wide to fit
  // on a line of its own.
  ImGui::PushTextWrapPos(0);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour));
  ImGui::TextUnformatted(lines.data(), lines.data() + lines.size());
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
  // The original text is recorded, without the breaks added for the present width.
  record(registry, text, ui::ControlKind::label, true, {});
}

// A button, disabled unless `enabled`, with its hover text; true when pressed.
bool button(ui::AccessibilityRegistry& registry, std::string_view text, bool enabled,
            std::string_view hover, std::string_view name = {}) {
  const std::string label(text);
  ui::begin_disabled(!enabled);
  const bool pressed = ImGui::Button(label.c_str());
  ui::end_disabled(!enabled);
  record(registry, name.empty() ? text : name, ui::ControlKind::button, enabled, hover);
  show_hover(hover);
  // True implies enabled, so callers can start their action without testing the condition again.
  return pressed && enabled;
}

// The time in seconds with one decimal: 2,340 ms gives "2.3". The zero fallback matters because
// the rows print the time after handling their Cancel button, when the library may have no running
// time left to report.
std::string seconds_text(const PartsLibrary& library) {
  const auto running = library.running_time().value_or(std::chrono::steady_clock::duration{});
  return fmt::format("{:.1f}", std::chrono::duration<double>(running).count());
}

struct RequestLook {
  std::string_view status;
  std::string_view cancel;
};
RequestLook request_look(InFlightKind kind) {
  switch (kind) {
    case InFlightKind::refresh: return {"Refreshing", "Cancel refresh"};
    case InFlightKind::pull: return {"Downloading", "Cancel download"};
    case InFlightKind::scan_pins: return {"Checking pins", "Cancel check"};
  }
  // A value that no case names gets the refresh wording.
  return {"Refreshing", "Cancel refresh"};
}

void request_row(LibraryPanelContext& ctx) {
  PartsLibrary& lib = ctx.library;
  const ui::Palette& p = ctx.palette;
  if (!lib.in_flight) {
    // The reason also acts as the switch: with no reason the button is enabled, otherwise the
    // hover text explains the refusal. A missing site is named before a busy library, because
    // waiting would not help there.
    const auto unavailable = lib.refresh_unavailable_reason();
    std::string hover;
    if (!unavailable) {
      hover = fmt::format("Fetch catalog.json from {} (goes online)", lib.site_origin().value_or(""));
    } else if (!lib.site) {
      hover = kNoSiteReason;
    } else {
      hover = lib.busy_reason().value_or(*unavailable);
    }
    if (button(ctx.registry, "Refresh catalog", !unavailable, hover)) (void)lib.start_refresh();
    // A cancelled request can still be winding down when in_flight is already empty, so this is
    // shown beside the refresh button.
    if (lib.stopping) {
      ImGui::SameLine();
      line(ctx.registry, "Stopping the cancelled request", p[PaletteEntry::library_attention]);
    }
    return;
  }
  const RequestInFlight running = *lib.in_flight;
  const RequestLook look = request_look(running.kind);
  // When the part being downloaded is also the selected one, action_row offers the Cancel button,
  // and this row leaves its own out to avoid two of them. With the drawer open the button stays
  // here.
  const bool details_cancel = running.kind == InFlightKind::pull && lib.selected &&
                              *lib.selected == running.key && !ctx.drawer_open;
  if (!details_cancel) {
    if (button(ctx.registry, look.cancel, true, "")) (void)lib.cancel();
    ImGui::SameLine();
  }
  line(ctx.registry, fmt::format("{} \u00b7 {} s", look.status, seconds_text(lib)),
       p[PaletteEntry::library_attention]);
}

std::string catalog_line(const PartsLibrary& lib) {
  if (!lib.catalog) return "Catalog not loaded. Refresh to fetch it.";
  // A stale catalog is still listed and counted; the wording alone tells the user that it predates
  // a failed refresh.
  if (lib.catalog_stale) {
    return fmt::format("Catalog: {} revision(s), from before the last failed refresh.",
                       lib.catalog->size());
  }
  return fmt::format("Catalog: {} revision(s) in memory.", lib.catalog->size());
}

// Null means that there is no list at all (the scan failed or has not produced one), which differs
// from an empty list of pins. The pointer leads into `scan` and lasts only until that state is
// replaced.
const std::vector<PinStatus>* scan_pins(const PinScanState& scan) {
  if (const auto* c = std::get_if<PinScanState::ScanComplete>(&scan)) return &c->pins;
  if (const auto* i = std::get_if<PinScanState::ScanIncomplete>(&scan)) return &i->pins;
  return nullptr;
}

// The search field: kind 5 of the window's text fields, under the id the window gives.
void search_field(LibraryPanelContext& ctx) {
  // A tiny negative width stretches the field to the right edge.
  ImGui::SetNextItemWidth(-FLT_MIN);
  // An empty label hashes to the id on top of the stack, so the field takes exactly that id.
  ImGui::PushOverrideID(ctx.search_field_id);
  // The focus call applies to the next item, so it has to stay directly before the input. Skipping
  // it while the field is active keeps a request that lasts several frames from restarting the
  // edit.
  if (ctx.focus_search && ImGui::GetActiveID() != ctx.search_field_id) {
    ImGui::SetKeyboardFocusHere();
  }
  const bool changed = ImGui::InputTextWithHint("", "ID or name", &ctx.library.search_text);
  ImGui::PopID();
  record(ctx.registry, "Search parts", ui::ControlKind::text_field);
  // Another search text gives another list, in which the old page number means nothing.
  if (changed) ctx.state.library_page = 0;
}

void view_switch(LibraryPanelContext& ctx) {
  const struct {
    const char* text;
    LibraryView view;
  } values[] = {{"Catalog", LibraryView::catalog_list},
                {"This project", LibraryView::project_pin_list}};
  bool first = true;
  for (const auto& v : values) {
    if (!first) ImGui::SameLine();
    first = false;
    const bool chosen = ctx.state.library_view == v.view;
    const ImVec2 size = ImGui::CalcTextSize(v.text);
    // The explicit size keeps each entry as wide as its text; a Selectable would otherwise take
    // the whole line and leave no room for the second. Clicking the current view does nothing, so
    // it does not throw the user back to the first page.
    if (ImGui::Selectable(v.text, chosen, 0, size) && !chosen) {
      ctx.state.library_view = v.view;
      ctx.state.library_page = 0;
    }
    record(ctx.registry, v.text, ui::ControlKind::tab, true, {}, chosen);
  }
}

std::string downloads_notice(const std::vector<std::pair<PartKey, DownloadMark>>& downloads) {
  std::vector<PartKey> keys;
  for (const auto& d : downloads) keys.push_back(d.first);
  // Sorting keeps the wording steady, whatever order the marks come in.
  std::sort(keys.begin(), keys.end());
  std::string list;
  for (const auto& k : keys) {
    if (!list.empty()) list += ", ";
    list += fmt::format("{} revision {}", k.id, k.revision);
  }
  return fmt::format("{} part(s) not verified since their download: check pins offline. ({})",
                     keys.size(), list);
}

void notice_text(LibraryPanelContext& ctx, std::string_view text) {
  ui::long_text_notice(text, ctx.palette);
  record(ctx.registry, text, ui::ControlKind::label);
}

void project_section(LibraryPanelContext& ctx) {
  PartsLibrary& lib = ctx.library;
  const ui::Rgba secondary = ctx.palette[PaletteEntry::library_secondary_text];
  if (!lib.project) {
    line(ctx.registry, "No project folder: downloads are off.", secondary);
  } else {
    // The path is also the hover text, because `line` does not wrap and a long path can run out of
    // view.
    line(ctx.registry, fmt::format("Project: {}", *lib.project), secondary, *lib.project);
  }
  // Same pattern as the refresh button: no reason means the check may start, and a missing project
  // is explained before a busy library.
  const auto unavailable = lib.pin_check_unavailable_reason();
  std::string hover;
  if (!unavailable) {
    hover = "Verify every pin in this project with the parts client's offline check";
  } else if (!lib.project) {
    hover = kNoProjectReason;
  } else {
    hover = lib.busy_reason().value_or(*unavailable);
  }
  if (button(ctx.registry, "Check pins offline", !unavailable, hover)) (void)lib.start_pin_scan();
}

}  // namespace

// Works out how many rows fit and how many pages that makes. The first try holds back 68 units of
// height; if the rows do not fit, a pager is needed and the count is redone with 124 held back. At
// a height of 500 that is 9 rows without a pager and 8 with one, so 9 rows stay on one page while
// 10 rows make two pages of at most 8.
LibraryPaging library_paging(float available_height, std::size_t rows) {
  const auto per_page = [available_height](float reserved) {
    const float room = std::max(available_height - reserved, 40.0f);
    // The last row needs no space after it, hence the added 4: a room of 432 gives 436 / 44, so 9
    // rows. The minimum room of 40 gives exactly one row, so the result is never zero and can be
    // divided by.
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor((room + 4) / kRowStep)));
  };
  LibraryPaging paging;
  paging.rows_per_page = per_page(68);
  if (rows > paging.rows_per_page) {
    paging.pager = true;
    paging.rows_per_page = per_page(124);
  }
  // Division rounded up: 10 rows at 8 per page give 17 / 8 = 2. An empty list gives 0, which the
  // next line raises to 1 so that page_count - 1 is always a valid page index.
  const std::uint64_t pages = (rows + paging.rows_per_page - 1) / paging.rows_per_page;
  paging.page_count = std::max<std::uint64_t>(pages, 1);
  paging.pager = paging.page_count > 1;
  return paging;
}

// `page` counts from zero while the text counts from one: page 1 with 8 rows per page, 2 pages and
// 10 rows reads "Page 2 of 2: 9–10 of 10". The page must hold at least one row, which
// library_panel ensures by clamping it and by showing the pager only for several pages.
std::string page_label(std::uint64_t page, std::uint64_t rows_per_page, std::uint64_t page_count,
                       std::size_t rows) {
  const std::uint64_t first = page * rows_per_page;
  const std::uint64_t last = std::min<std::uint64_t>(rows, first + rows_per_page);
  return fmt::format("Page {} of {}: {}\u2013{} of {}", page + 1, page_count, first + 1, last,
                     rows);
}

// Builds the rows and the summary line for either view without drawing anything. When there is
// nothing to list from, it returns early with no rows and a summary that says why.
LibraryList library_list(const PartsLibrary& lib, LibraryView view) {
  LibraryList out;
  if (view == LibraryView::catalog_list) {
    if (!lib.catalog) {
      out.summary = lib.site ? "Refresh catalog to list parts." : "No catalog: no site configured.";
      return out;
    }
    for (const PartRecord* r : lib.matching_records()) {
      PartKey key = record_key(*r);
      const std::string_view state = pin_state_label(lib.pin_status(key));
      // The first string is the line shown under the name, so it leaves the name out; the second
      // is a label that stands alone. A part "Bolt" of revision 2 under MIT gives "rev 2 · MIT ·
      // ..." and "Bolt, revision 2, MIT, ...", both ending in the pin state.
      out.rows.push_back({key, r->name, fmt::format("rev {} \u00b7 {} \u00b7 {}", r->revision, r->license, state),
                          fmt::format("{}, revision {}, {}, {}", r->name, r->revision, r->license, state)});
    }
    out.summary = fmt::format("{} of {} shown", out.rows.size(), lib.catalog->size());
    return out;
  }
  const std::vector<PinStatus>* pins = scan_pins(lib.pin_scan);
  if (pins == nullptr) {
    out.summary = std::holds_alternative<PinScanState::ScanFailed>(lib.pin_scan)
                      ? "The pin check failed."
                      : "Pins not checked yet.";
    return out;
  }
  // Split once here instead of for each pin in the loop.
  const auto terms = search_terms(lib.search_text);
  for (const PinStatus& pin : *pins) {
    if (!pin_matches_search(pin, terms)) continue;
    const auto* verified = std::get_if<PinCheck::Verified>(&pin.state);
    // Only a verified pin carries a record with a name; the others are listed under their ID.
    const std::string name = verified != nullptr ? verified->record.name : pin.key.id;
    const std::string label = lib.pin_label_with_catalog_note(pin.key);
    out.rows.push_back({pin.key, name, fmt::format("rev {} \u00b7 {}", pin.key.revision, label),
                        fmt::format("{}, revision {}, {}", name, pin.key.revision, label)});
  }
  // A list came back from scan_pins, so the scan is either complete or incomplete, and the second
  // text can only mean the latter.
  out.summary = std::holds_alternative<PinScanState::ScanComplete>(lib.pin_scan)
                    ? fmt::format("{} pin(s) in this project, checked offline", out.rows.size())
                    : fmt::format("{} pin(s) checked; the check was incomplete", out.rows.size());
  return out;
}

// Draws the sections from top to bottom. The order matters beyond looks: input is handled before
// the list is built, and the rows get whatever height the sections above have left.
void library_panel(LibraryPanelContext& ctx, const ui::Rect& panel) {
  PartsLibrary& lib = ctx.library;
  const ui::Palette& p = ctx.palette;
  const ui::Rgba secondary = p[PaletteEntry::library_secondary_text];

  // 1. Heading and Close.
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(p[PaletteEntry::library_heading]));
  ImGui::PushFont(ui::text_style_font(ui::TextStyle::heading));
  ImGui::TextUnformatted("Parts Library");
  ImGui::PopFont();
  ImGui::PopStyleColor();
  record(ctx.registry, "Parts Library", ui::ControlKind::label);
  {
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto button_width = [&](const char* caption) {
      return ImGui::CalcTextSize(caption).x + style.FramePadding.x * 2;
    };
    // The buttons sit at the right edge, so their total width is needed before the first is drawn.
    // With a right edge at 400, a Close of 50, a Settings of 80 and a spacing of 8, they start at
    // 400 - 138 = 262. The Settings button is counted under the same condition that draws it
    // below; the two tests must agree.
    float width = button_width("Close");
    if (ctx.open_settings) width += button_width(kSettingsCaption) + style.ItemSpacing.x;
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - width));
    if (ctx.open_settings) {
      if (ui::labelled_button(kSettingsCaption, "library settings", kSettingsCaption, true,
                              "The parts site and the parts client", ctx.registry)) {
        ctx.open_settings();
      }
      ImGui::SameLine();
    }
    ui::library_panel_header_close(ctx.run_command, ctx.registry);
  }

  // 2. Site.
  if (lib.site) {
    wrapped(ctx.registry, fmt::format("Online actions use {}", lib.site_origin().value_or("")),
            secondary);
  } else {
    wrapped(ctx.registry, "No site configured: nothing goes online.",
            p[PaletteEntry::library_attention]);
  }

  // 3. Requests, 4. the catalogue.
  request_row(ctx);
  wrapped(ctx.registry, catalog_line(lib), secondary);

  // 5. Search, 6. the view switch.
  search_field(ctx);
  wrapped(ctx.registry, "Search runs on this computer; nothing is sent.", secondary);
  view_switch(ctx);

  // 7. Summary, 8. and 9. the notices.
  const LibraryList list = library_list(lib, ctx.state.library_view);
  wrapped(ctx.registry, list.summary, secondary);
  const bool scanning = lib.in_flight && lib.in_flight->kind == InFlightKind::scan_pins;
  // Held back during a running check, whose outcome can replace the note.
  if (const auto note = lib.pin_scan_note(); note && lib.project && !scanning) {
    notice_text(ctx, *note);
  }
  // This notice asks the user to check the pins, so it waits until no request is running or
  // stopping.
  if (const auto unverified = lib.unverified_downloads();
      !unverified.empty() && !lib.in_flight && !lib.stopping) {
    notice_text(ctx, downloads_notice(unverified));
  }

  // 10. The rows of the page.
  const float available = panel.y1 - ImGui::GetCursorScreenPos().y;
  const LibraryPaging paging = library_paging(available, list.rows.size());
  auto& page = ctx.state.library_page;
  // The stored page can outlive its list: a refresh, a new scan or a resized panel can leave fewer
  // pages. Page 4 of a list that now has two pages becomes page 1. `page` is a reference, so the
  // corrected value is kept for the next frame.
  page = std::min(page, paging.page_count - 1);
  const std::uint64_t first = page * paging.rows_per_page;
  const std::uint64_t end = std::min<std::uint64_t>(list.rows.size(), first + paging.rows_per_page);
  for (std::uint64_t i = first; i < end; ++i) {
    const LibraryRow& row = list.rows[i];
    const bool selected = lib.selected && *lib.selected == row.key;
    const auto used = ui::library_row(row.name, row.text, row.label, selected, p, ctx.registry);
    // Clicking the row that is already selected leaves the notice where the user scrolled it; a
    // new part starts at the top of its notice.
    if (used.clicked && !selected) {
      lib.select(row.key);
      ctx.state.notice_scroll = 0;
      if (ctx.repaint) ctx.repaint();
    }
  }

  // 11. The pager.
  if (paging.pager) {
    ImGui::Dummy({0, 2});
    (void)ui::page_buttons(ctx.registry, page, paging.page_count);
    ImGui::SameLine();
    line(ctx.registry, page_label(page, paging.rows_per_page, paging.page_count, list.rows.size()),
         secondary);
  }

  // 12. and 13. The project.
  project_section(ctx);
}

// Returns a change to add to the scroll position, not a position. End wins over Home, and Home
// over the rest; opposite keys pressed together cancel out. Home returns the negated position, so
// the sum is 0, and End overshoots on purpose and relies on notice_box to bring the result back
// into range.
float notice_scroll_change(const NoticeKeys& keys, float box_height, float notice_scroll) {
  if (keys.end) return 2 * kNoticeCap;
  if (keys.home) return -notice_scroll;
  // A page is a little less than the box, so some lines stay in view: a box of 200 moves by 155.
  // The lower limit of 15 keeps the keys working in the smallest box, where 42 - 45 would be
  // negative.
  const float page = std::max(box_height - 45, 15.0f);
  float change = 0;
  if (keys.down) change += kArrowStep;
  if (keys.up) change -= kArrowStep;
  if (keys.page_down) change += page;
  if (keys.page_up) change -= page;
  return change;
}

namespace {

// What is known about the selected part. `catalog` and `pin` are looked up independently and
// either may be null; `details` is the record whose texts are shown, and it is null for a pin that
// has neither a catalog record nor a verified one. The pointers lead into the library's own data
// and are meant for one frame.
struct DetailsRecord {
  const PartRecord* catalog = nullptr;
  const PinStatus* pin = nullptr;
  const PartRecord* details = nullptr;
};

void label_and_value(ui::AccessibilityRegistry& registry, const ui::Palette& p,
                     std::string_view label, std::string_view value, bool mono = false) {
  line(registry, label, p[PaletteEntry::library_secondary_text]);
  ImGui::SameLine();
  // Pushed before `wrapped`, which measures its line breaks with the current font.
  if (mono) ImGui::PushFont(ui::text_style_font(ui::TextStyle::monospace));
  wrapped(registry, value, p[PaletteEntry::library_text]);
  if (mono) ImGui::PopFont();
}

void left_column(LibraryPanelContext& ctx, const PartKey& key, const DetailsRecord& d,
                 ImVec2 size) {
  PartsLibrary& lib = ctx.library;
  const ui::Palette& p = ctx.palette;
  // The return value is not tested, because EndChild has to be called even when the area is not
  // visible.
  ImGui::BeginChild("part-details-text", size, false, 0);
  ImGui::Dummy({std::max(0.0f, size.x - 8), 0});
  // Without a record there is no name, so the ID takes its place.
  line(ctx.registry, d.details != nullptr ? std::string_view(d.details->name) : key.id,
       p[PaletteEntry::library_text]);
  const PinState state = lib.pin_status(key);
  const ColouredText availability =
      pin_availability_text(state, lib.download_cancelled(key), d.catalog != nullptr,
                            lib.catalog.has_value());
  wrapped(ctx.registry, availability.text, p[availability.colour]);
  line(ctx.registry, "ID", p[PaletteEntry::library_secondary_text]);
  ImGui::SameLine();
  line(ctx.registry, key.id, p[PaletteEntry::library_text]);
  ImGui::SameLine();
  line(ctx.registry, "Revision", p[PaletteEntry::library_secondary_text]);
  ImGui::SameLine();
  line(ctx.registry, key.revision, p[PaletteEntry::library_text]);
  if (d.details != nullptr) {
    label_and_value(ctx.registry, p, "License", d.details->license);
    label_and_value(ctx.registry, p, "Source (provenance only, not opened)", d.details->source);
    label_and_value(ctx.registry, p, "SHA-256", d.details->sha256, true);
  }
  // Shows the pinned digest next to the one the catalog lists now, both shortened. The question
  // mark stands in when no catalog record was found.
  if (const auto* changed = std::get_if<PinState::CatalogChanged>(&state)) {
    const std::string now = d.catalog != nullptr ? short_sha256(d.catalog->sha256) : "?";
    wrapped(ctx.registry,
            fmt::format("Pinned SHA-256 {} \u00b7 catalog now lists {}",
                        short_sha256(changed->pinned.sha256), now),
            p[PaletteEntry::library_error]);
  }
  ImGui::EndChild();
}

// The notice box: one focusable item holding the scroll area.
void notice_box(LibraryPanelContext& ctx, const DetailsRecord& d, float width, float height) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max{min.x + width, min.y + height};
  // The same label in the same window gives the ID of the button below, which is how the focus
  // test recognises the box.
  const ImGuiID id = window->GetID("license-notice-box");
  // The scroll area inside takes no mouse input: clicks land on the box, which takes the focus,
  // and the wheel over the box scrolls the notice here.
  ImGui::InvisibleButton("license-notice-box", {width, height});
  const bool focused = g.NavId == id && g.NavWindow == window;
  const bool hovered = ImGui::IsItemHovered();
  ctx.registry.record_control(
      {std::string(ui::kLicenseNoticeName), ui::ControlKind::label, item_rect(), true, false, ""});
  ctx.registry.record_widget_rect(id, item_rect());
  ImGui::GetWindowDrawList()->AddRectFilled(
      min, max, ui::to_imgui(ctx.palette[PaletteEntry::library_hover_fill]), 3);

  float& scroll = ctx.state.notice_scroll;
  if (focused) {
    // Up and Down scroll the notice instead of moving the focus.
    if (g.NavMoveScoringItems && (g.NavMoveDir == ImGuiDir_Up || g.NavMoveDir == ImGuiDir_Down)) {
      ImGui::NavMoveRequestCancel();
    }
    const auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key)); };
    const NoticeKeys keys{pressed(ImGuiKey_DownArrow), pressed(ImGuiKey_UpArrow),
                          pressed(ImGuiKey_PageDown),  pressed(ImGuiKey_PageUp),
                          pressed(ImGuiKey_Home),      pressed(ImGuiKey_End)};
    const float change = notice_scroll_change(keys, height, scroll);
    if (change != 0) {
      // Only the lower bound is applied here; the upper one depends on the text's height, which
      // ImGui knows once the child window has begun.
      scroll = std::max(scroll + change, 0.0f);
      if (ctx.repaint) ctx.repaint();
    }
  }
  // Needs the pointer over the box but not the focus. A positive wheel value means up, hence the
  // subtraction: at 100, one step down gives 130, and at 20, one step up stops at 0.
  if (const float wheel = ImGui::GetIO().MouseWheel; hovered && wheel != 0) {
    scroll = std::max(scroll - wheel * kWheelStep, 0.0f);
    if (ctx.repaint) ctx.repaint();
  }

  const ImVec2 inner{std::max(0.0f, width - 2 * kNoticeInset),
                     std::max(0.0f, height - 2 * kNoticeInset)};
  // The scroll area is drawn on top of the button. Going back to this position at the end lets the
  // layout continue below the box, as if the scroll area took no space of its own.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({min.x + kNoticeInset, min.y + kNoticeInset});
  // A negative value leaves the horizontal scroll alone. This applies to the next window begun, so
  // no other window may come in between.
  ImGui::SetNextWindowScroll({-1.0f, std::min(scroll, kNoticeCap)});
  ImGui::BeginChild("license-notice-scroll", inner, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMouseInputs |
                        ImGuiWindowFlags_NoNav);
  ImGui::Dummy({std::max(0.0f, inner.x - 10), 0});
  const std::string_view notice =
      d.details != nullptr ? std::string_view(d.details->notice)
                           : std::string_view("No notice: this pin failed verification.");
  wrapped(ctx.registry, notice, ctx.palette[PaletteEntry::library_text]);
  // Stores the position ImGui settled on. After End it replaces the oversized request with the
  // real bottom; without it, the next Up would subtract 30 from a huge number and seem to do
  // nothing.
  scroll = std::clamp(ImGui::GetScrollY(), 0.0f, std::max(ImGui::GetScrollMaxY(), 0.0f));
  ImGui::EndChild();
  ImGui::SetCursorScreenPos(after);
}

void action_row(LibraryPanelContext& ctx, const PartKey& key, const DetailsRecord& d) {
  PartsLibrary& lib = ctx.library;
  const ui::Palette& p = ctx.palette;
  // Only the part being downloaded gets the Cancel button here; during the download of another
  // part, this row goes through the branches below.
  if (lib.in_flight && lib.in_flight->kind == InFlightKind::pull && lib.in_flight->key == key) {
    if (button(ctx.registry, "Cancel download", true, "")) (void)lib.cancel();
    ImGui::SameLine();
    line(ctx.registry, fmt::format("Downloading \u00b7 {} s", seconds_text(lib)),
         p[PaletteEntry::library_attention]);
  } else if (d.catalog != nullptr) {
    // A copy, so that start_pull is not handed a reference into the catalog the library holds.
    const PartRecord record = *d.catalog;
    // An empty refusal enables the button; otherwise its text becomes the hover text. The enabled
    // hover spells out the site, license and digest before anything goes online.
    const auto refusal = lib.download_refusal(record);
    const std::string hover =
        refusal ? *refusal
                : fmt::format("Pull exactly this revision from {} with license {} and SHA-256 {} "
                              "(goes online)",
                              lib.site_origin().value_or(""), record.license,
                              short_sha256(record.sha256));
    if (button(ctx.registry, fmt::format("Download revision {}", record.revision), !refusal,
               hover)) {
      (void)lib.start_pull(record);
    }
  } else {
    line(ctx.registry, "Not in the current catalog: nothing to download.",
         p[PaletteEntry::library_secondary_text]);
  }
  ImGui::SameLine();
  (void)button(ctx.registry, "Insert into assembly", false, kNotImplemented);
}

void elided(LibraryPanelContext& ctx, std::string_view text, ui::Rgba colour) {
  const ui::TextLayout layout = ui::elided_text_job(text, colour, ImGui::GetContentRegionAvail().x);
  // The group turns the drawn text into one item, which gives `record` a rectangle for all of it.
  // The registry receives the full text even when the display is shortened.
  ImGui::BeginGroup();
  ui::draw_text_layout(layout);
  ImGui::EndGroup();
  record(ctx.registry, text, ui::ControlKind::label);
}

}  // namespace

void part_details_panel(LibraryPanelContext& ctx) {
  PartsLibrary& lib = ctx.library;
  const ui::Palette& p = ctx.palette;
  if (lib.notice) {
    elided(ctx, *lib.notice, p[lib.notice_ok ? PaletteEntry::library_success : PaletteEntry::library_error]);
  } else {
    elided(ctx, "Refresh catalog goes online; everything else here works offline.",
           p[PaletteEntry::library_secondary_text]);
  }
  ImGui::Dummy({0, 2});

  DetailsRecord d;
  if (lib.selected) {
    d.catalog = lib.find_catalog_record(*lib.selected);
    d.pin = lib.scanned_pin(*lib.selected);
  }
  // A selected key can be unknown to both the catalog and the last scan; it is then treated like
  // no selection, so the code below has at least one of the two records.
  if (!lib.selected || (d.catalog == nullptr && d.pin == nullptr)) {
    wrapped(ctx.registry,
            "Select a part to see its license, source, revision and local availability.",
            p[PaletteEntry::library_secondary_text]);
    return;
  }
  // The catalog record comes first; the record of a verified pin fills in when the catalog does
  // not list the part, which lets details show without a catalog.
  d.details = d.catalog;
  if (d.details == nullptr && d.pin != nullptr) {
    if (const auto* v = std::get_if<PinCheck::Verified>(&d.pin->state)) d.details = &v->record;
  }
  // A copy, so the rest of the panel keeps one key even if an action changes the selection.
  const PartKey key = *lib.selected;

  const ImVec2 top = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Two equal columns with a gap of 16 and a line of width 1 in its middle. At a width of 616 the
  // left column is 300 wide, the line runs from 308 to 309, and the right column starts at 316
  // with the remaining 300.
  const float left_width = std::floor((avail.x - 16) / 2);
  const float height = std::max(avail.y, 1.0f);
  left_column(ctx, key, d, {std::max(left_width, 1.0f), height});
  ImGui::GetWindowDrawList()->AddRectFilled(
      {top.x + left_width + 8, top.y}, {top.x + left_width + 9, top.y + height},
      ui::to_imgui(p[PaletteEntry::library_separator]));

  // The left column moved the cursor below itself, so it is set back to the top for the right one.
  ImGui::SetCursorScreenPos({top.x + left_width + 16, top.y});
  const float right_width = std::max(avail.x - left_width - 16, 1.0f);
  ImGui::BeginChild("part-details-actions", {right_width, height}, false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  line(ctx.registry, "License notice (Tab to it; arrows and Page Up/Down scroll)",
       p[PaletteEntry::library_secondary_text]);
  const float y = ImGui::GetCursorScreenPos().y;
  // The box takes the height left after holding back 87 for what follows it: in a panel of 400
  // with 20 used by the caption, that is 293. A short panel still gets the minimum.
  const float box_height = std::max(top.y + height - y - 87, kNoticeMinHeight);
  notice_box(ctx, d, right_width, box_height);
  ImGui::Dummy({0, 4});
  action_row(ctx, key, d);
  const PinState state = lib.pin_status(key);
  // A pin whose catalog entry has since changed still counts as verified here; left_column shows
  // the difference between the digests.
  const bool verified = std::holds_alternative<PinState::Verified>(state) ||
                        std::holds_alternative<PinState::CatalogChanged>(state);
  elided(ctx, verified ? kVerifiedText : kNotImplemented, p[PaletteEntry::library_secondary_text]);
  ImGui::EndChild();
}

}  // namespace hv::library
