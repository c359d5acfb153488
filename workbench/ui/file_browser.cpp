/*
 * Runs a browser that shows one folder at a time and answers each action with a chosen path, a
 * refusal or further browsing. Every change of folder goes through browse_to, which replaces the
 * folder, its entries and the selection together. Clicks in draw_file_browser and keys given to
 * browser_key meet in select_entry and activate_selected, and submit_name turns the name into an
 * outcome that depends on the browser's purpose. The name is the caller's string, passed by
 * reference, and selecting a file overwrites it.
 */
#include "workbench/ui/file_browser.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/paths.hpp"
#include "platform/staged_publish.hpp"
#include "platform/unicode.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::ui {
namespace {

constexpr float kSizeColumn = 0.58f;  // of the list's width
constexpr float kDateColumn = 0.74f;
// Page keys move by this many rows, whatever the height of the list.
constexpr int kPageRows = 10;

// Folds ASCII letters only; the bytes of other UTF-8 characters stay as they are.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without regard to ASCII case first. Both directions are needed, since two false results
// mean that the folded names are equal: for "a.txt" and "A.txt" the byte order then decides and
// puts "A.txt" first. This keeps the order definite for names that differ in case alone.
bool name_before(const std::string& a, const std::string& b) {
  const auto folded = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return fold(x) < fold(y); });
  const auto folded_back = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) { return fold(x) < fold(y); });
  if (folded != folded_back) return folded;
  return a < b;
}

// Turns "/a//" into "/a" but leaves a lone "/", which is the root.
std::string without_final_slash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Refers to the item submitted last, so it must be called before another item is drawn.
Rect last_item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

}  // namespace

std::string_view folder_kind_name(FolderKind kind) {
  switch (kind) {
    case FolderKind::parts: return "parts";
    case FolderKind::projects: return "projects";
    case FolderKind::exports: return "exports";
  }
  return "parts";
}

std::string_view FileBrowser::extension() const {
  switch (kind) {
    case FolderKind::parts: return kPartExtension;
    case FolderKind::projects: return {};
    case FolderKind::exports:
      // The first export extension is the one submit_name appends; has_extension accepts the
      // others too. An empty result means that there is no filter.
      return export_extensions.empty() ? std::string_view() : std::string_view(export_extensions[0]);
  }
  return {};
}

// Exports match their listed extensions in either case, so "A.STL" passes for ".stl". The other
// kinds need the exact case.
bool FileBrowser::has_extension(std::string_view name) const {
  if (kind != FolderKind::exports) {
    const std::string_view ext = extension();
    return ext.empty() || name.ends_with(ext);
  }
  if (export_extensions.empty()) return true;
  return std::any_of(export_extensions.begin(), export_extensions.end(),
                     [name](const std::string& ext) {
                       // Without this test the subtraction below would wrap round for a name
                       // shorter than the extension.
                       if (name.size() < ext.size()) return false;
                       const std::string_view end = name.substr(name.size() - ext.size());
                       return std::equal(end.begin(), end.end(), ext.begin(), ext.end(),
                                         [](char a, char b) { return fold(a) == fold(b); });
                     });
}

std::expected<std::vector<BrowserEntry>, platform::FileError> list_browser_entries(
    const std::string& folder, bool folders_only, std::string_view extension) {
  auto names = platform::list_folder(folder);
  if (!names) return std::unexpected(names.error());
  std::vector<BrowserEntry> out;
  for (const std::string& name : *names) {
    // This hides dot files and also covers "." and "..".
    if (name.starts_with('.')) continue;
    const auto info = platform::inspect_path(platform::join_path(folder, name), true);
    // An entry that cannot be inspected is left out, and the rest of the folder is still listed.
    if (!info) continue;
    const bool is_folder = info->kind == platform::EntryKind::folder;
    if (!is_folder) {
      if (info->kind != platform::EntryKind::regular || folders_only) continue;
      if (!extension.empty() && !name.ends_with(extension)) continue;
    }
    out.push_back({name, is_folder, is_folder ? 0 : info->size, info->modified_ns});
  }
  std::sort(out.begin(), out.end(), [](const BrowserEntry& a, const BrowserEntry& b) {
    // Folders come first; names are compared only between two folders or two files.
    if (a.folder != b.folder) return a.folder;
    return name_before(a.name, b.name);
  });
  return out;
}

std::string entry_size_text(std::uint64_t bytes) {
  if (bytes < 1000) return fmt::format("{} B", bytes);
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // From 999.95 on, one decimal would round to 1000.0, so the next unit takes over: 999949 bytes
  // show as "999.9 KB" and 999950 bytes as "1.0 MB". The bound on unit keeps still larger sizes in
  // TB.
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, units[unit]);
}

std::string entry_date_text(std::int64_t modified_ns) {
  const std::time_t seconds = static_cast<std::time_t>(modified_ns / 1'000'000'000);
  std::tm local{};
  // A time that cannot be converted gives an empty text. Below, tm counts years from 1900 and
  // months from 0.
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min);
}

FileBrowser make_file_browser(FolderKind kind, BrowserPurpose purpose, std::string folder) {
  FileBrowser browser;
  browser.kind = kind;
  browser.purpose = purpose;
  // The kind and the purpose must be set by now, because browse_to filters the listing by them.
  browse_to(browser, std::move(folder));
  return browser;
}

FileBrowser make_export_browser(std::vector<std::string> extensions, std::string folder) {
  FileBrowser browser;
  browser.kind = FolderKind::exports;
  browser.purpose = BrowserPurpose::export_file;
  // Must come before browse_to, which already filters the first listing by these extensions.
  browser.export_extensions = std::move(extensions);
  browse_to(browser, std::move(folder));
  return browser;
}

void browse_to(FileBrowser& browser, std::string folder) {
  browser.folder = without_final_slash(std::move(folder));
  // The selection is an index into the old entries and means nothing for the new ones.
  browser.selected.reset();
  browser.listing_error.reset();
  // Exports can have several extensions, but the listing takes only one. They are therefore listed
  // unfiltered, and the files that has_extension turns down are erased afterwards; folders stay,
  // so that they can be entered.
  const bool exports = browser.kind == FolderKind::exports;
  auto entries = list_browser_entries(browser.folder,
                                      browser.purpose == BrowserPurpose::choose_folder,
                                      exports ? std::string_view() : browser.extension());
  if (entries && exports) {
    std::erase_if(*entries, [&browser](const BrowserEntry& e) {
      return !e.folder && !browser.has_extension(e.name);
    });
  }
  if (entries) {
    browser.entries = std::move(*entries);
  } else {
    // The folder stays changed when its listing fails: the error takes the place of the entries,
    // and go_to_parent still leads out.
    browser.entries.clear();
    browser.listing_error = platform::path_error_text(browser.folder, entries.error());
  }
}

void go_to_parent(FileBrowser& browser) {
  const auto parent = platform::parent_folder_of(browser.folder);
  if (!parent) return;
  // The name must be read before browse_to replaces the folder. Leaving "/a/b" looks for "b" among
  // the entries of "/a"; a dot folder is not listed there, so leaving one selects nothing.
  const std::string left = platform::file_name_of(browser.folder).value_or("");
  browse_to(browser, *parent);
  // The folder just left stays selected, so that Enter goes back into it.
  for (std::size_t i = 0; i < browser.entries.size(); ++i) {
    if (browser.entries[i].folder && browser.entries[i].name == left) {
      browser.selected = i;
      browser.scroll_to_selection = true;
    }
  }
}

void select_entry(FileBrowser& browser, std::size_t index, std::string& name) {
  if (index >= browser.entries.size()) return;
  browser.selected = index;
  browser.scroll_to_selection = true;
  // A folder leaves the name alone, so a typed file name survives moving across folders.
  if (!browser.entries[index].folder) name = browser.entries[index].name;
}

// Moves within the list without wrapping: with 5 entries and index 3 selected, a delta of 10 stops
// at 4. With no selection, a move down starts at the first entry and a move up at the last,
// whatever the size of delta.
void move_selection(FileBrowser& browser, int delta, std::string& name) {
  const auto count = static_cast<std::int64_t>(browser.entries.size());
  if (count == 0 || delta == 0) return;
  std::int64_t at = 0;
  if (browser.selected) {
    at = std::clamp<std::int64_t>(static_cast<std::int64_t>(*browser.selected) + delta, 0, count - 1);
  } else {
    at = delta > 0 ? 0 : count - 1;
  }
  select_entry(browser, static_cast<std::size_t>(at), name);
}

BrowserOutcome activate_selected(FileBrowser& browser, std::string& name) {
  if (!browser.selected || *browser.selected >= browser.entries.size()) return BrowsingOn{};
  // This is a copy because browse_to replaces the entries while the name is still in use.
  const BrowserEntry entry = browser.entries[*browser.selected];
  if (entry.folder) {
    browse_to(browser, platform::join_path(browser.folder, entry.name));
    return BrowsingOn{};
  }
  name = entry.name;
  // An activated file obeys the same rules as a typed name, so in a browser for saving, an
  // existing file is refused.
  return submit_name(browser, name);
}

// Resolves the trimmed text to a path, then lets the purpose decide. An absolute path is taken as
// it stands, ".." goes up, a bare name is joined to the shown folder, and a relative path with a
// slash is refused. The name is cleared when the text led to another folder, since it has then
// been used up.
BrowserOutcome submit_name(FileBrowser& browser, std::string& name) {
  const std::string typed(platform::trim_white_space(name));
  const bool want_folder = browser.purpose == BrowserPurpose::choose_folder;
  if (typed.empty()) {
    // With nothing typed, the folder on show is itself the choice.
    if (want_folder) return BrowserChosen{browser.folder};
    return BrowserRefused{std::string(kTypeAbsolutePath)};
  }
  std::string path;
  if (platform::is_absolute_path(typed)) {
    path = typed;
  } else if (typed.find('/') != std::string::npos) {
    return BrowserRefused{std::string(kTypeAbsolutePath)};
  } else if (typed == "..") {
    go_to_parent(browser);
    name.clear();
    return BrowsingOn{};
  } else {
    path = platform::join_path(browser.folder, typed);
  }
  const auto info = platform::inspect_path(path, true);
  const bool is_folder = info && info->kind == platform::EntryKind::folder;
  // This must come before the next step, which would enter an existing folder instead of choosing
  // it. The path is returned whether or not something exists there.
  if (want_folder) return BrowserChosen{without_final_slash(std::move(path))};
  if (is_folder) {
    browse_to(browser, std::move(path));
    name.clear();
    return BrowsingOn{};
  }
  const std::string_view extension = browser.extension();
  const bool has_extension = browser.has_extension(path);
  if (browser.purpose == BrowserPurpose::export_file) {
    // A path that ends in a slash has no file name to extend.
    if (!has_extension && !path.ends_with('/')) path += extension;
    return BrowserChosen{std::move(path)};
  }
  if (browser.purpose == BrowserPurpose::save_file) {
    if (!has_extension && !path.ends_with('/')) path += extension;
    // The test follows the added extension, so typing a bare "bracket" is refused when the file
    // with the extension already exists.
    if (platform::inspect_path(path)) {
      return BrowserRefused{platform::create_file_error_text(
          {platform::CreateFileErrorKind::already_exists, path, {}})};
    }
    return BrowserChosen{std::move(path)};
  }
  // When opening, the extension is added only if the typed path finds nothing and the longer one
  // exists. Otherwise the path is returned as typed, so the caller may receive one that does not
  // exist.
  if (!info && !has_extension && platform::path_exists(path + std::string(extension))) {
    path += extension;
  }
  return BrowserChosen{std::move(path)};
}

BrowserOutcome browser_key(FileBrowser& browser, std::string& name, BrowserKey key, int buttons) {
  // The list and the name field are two stops, and each button adds one; a negative count is taken
  // as none.
  const int stops = 2 + std::max(buttons, 0);
  const bool in_list = browser.focus == kFocusList;
  const bool in_name = browser.focus == kFocusName;
  switch (key) {
    case BrowserKey::tab:
    case BrowserKey::back_tab:
      // Adding stops - 1 steps back without going below zero: with 3 stops, going back from 0
      // gives (0 + 2) % 3 = 2.
      browser.focus = (browser.focus + (key == BrowserKey::tab ? 1 : stops - 1)) % stops;
      browser.focus_moved = true;
      return BrowsingOn{};
    case BrowserKey::up:
    case BrowserKey::down:
    case BrowserKey::page_up:
    case BrowserKey::page_down: {
      // These keys move the selection from the name field too, so an entry can be picked while
      // typing. On a button they do nothing.
      if (!in_list && !in_name) return BrowsingOn{};
      const int step = key == BrowserKey::up || key == BrowserKey::down ? 1 : kPageRows;
      const bool back = key == BrowserKey::up || key == BrowserKey::page_up;
      move_selection(browser, back ? -step : step, name);
      return BrowsingOn{};
    }
    case BrowserKey::enter:
      if (in_list) {
        if (browser.selected) return activate_selected(browser, name);
        return BrowsingOn{};
      }
      if (in_name) return submit_name(browser, name);
      return BrowsingOn{};
    case BrowserKey::backspace:
      // In the name field Backspace edits the text, so it leaves the folder only from the list.
      if (in_list) go_to_parent(browser);
      return BrowsingOn{};
  }
  return BrowsingOn{};
}

std::vector<BrowserKey> browser_keys_of_frame() {
  const ImGuiIO& io = ImGui::GetIO();
  // Keys pressed within one frame come out in the order of the tests below, not in the order of
  // typing.
  std::vector<BrowserKey> keys;
  const auto pressed = [](ImGuiKey key, bool repeat) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat);
  };
  if (pressed(ImGuiKey_UpArrow, true)) keys.push_back(BrowserKey::up);
  if (pressed(ImGuiKey_DownArrow, true)) keys.push_back(BrowserKey::down);
  if (pressed(ImGuiKey_PageUp, true)) keys.push_back(BrowserKey::page_up);
  if (pressed(ImGuiKey_PageDown, true)) keys.push_back(BrowserKey::page_down);
  // Enter does not repeat, or holding it would walk through folder after folder.
  if (pressed(ImGuiKey_Enter, false) || pressed(ImGuiKey_KeyPadEnter, false)) {
    keys.push_back(BrowserKey::enter);
  }
  if (pressed(ImGuiKey_Backspace, true)) keys.push_back(BrowserKey::backspace);
  if (pressed(ImGuiKey_Tab, true) && !io.KeyCtrl) {
    keys.push_back(io.KeyShift ? BrowserKey::back_tab : BrowserKey::tab);
  }
  return keys;
}

// Hashes the text alone, without ImGui's ID stack, so the id is the same whichever window asks for
// it.
std::uint32_t browser_list_id() { return ImHashStr("file-browser-list"); }

// Needs the window that contains the item to be current, because SetFocusID is given that window.
// It can run in each frame: while the highlight rests on the item, the first step changes nothing.
void hold_keyboard_focus(std::uint32_t id, bool moved) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // The toolkit's own navigation is off in the browser's window and lets go of the highlight.
  if (g.NavId != id || g.NavDisableHighlight) {
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    g.NavDisableHighlight = false;
  }
  // Right after a move of the focus, hovering is suppressed, so that a resting mouse pointer does
  // not highlight something else.
  if (moved) g.NavDisableMouseHover = true;
}

BrowserOutcome draw_file_browser(FileBrowser& browser, std::string& name, float height,
                                 const Palette& palette, AccessibilityRegistry& registry) {
  BrowserOutcome outcome = BrowsingOn{};
  // The folder line: the parent button and the shown folder.
  const bool at_root = !platform::parent_folder_of(browser.folder).has_value();
  ImGui::BeginDisabled(at_root);
  const bool up = ImGui::Button("Up");
  ImGui::EndDisabled();
  registry.record_control({kBrowserUpName, ControlKind::button, last_item_rect(), !at_root, false,
                           "Show the parent folder (Backspace in the list)"});
  registry.record_widget_rect(ImGui::GetItemID(), last_item_rect());
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  colour_text(browser.folder, palette[PaletteEntry::text]);
  registry.record_control({browser.folder, ControlKind::label, last_item_rect(), true, false, {}});

  // The list: a child region that the keyboard focus can rest on.
  const ImGuiID list_id = browser_list_id();
  ImGui::PushID("file-browser");
  ImGui::BeginChild(list_id, ImVec2(0, height), true,
                    ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  if (browser.listing_error) {
    colour_text(*browser.listing_error, palette[PaletteEntry::attention]);
    registry.record_control({*browser.listing_error, ControlKind::label, last_item_rect(), true,
                             false, {}});
  } else if (browser.entries.empty()) {
    hint_text(browser.purpose == BrowserPurpose::choose_folder ? "No folders here."
                                                               : "Nothing to show in this folder.",
              palette);
  }
  // Clicks are only noted in the loop. Acting on them there could replace browser.entries while
  // the loop still refers to one of them.
  std::optional<std::size_t> clicked;
  bool double_clicked = false;
  for (std::size_t i = 0; i < browser.entries.size(); ++i) {
    const BrowserEntry& entry = browser.entries[i];
    const bool selected = browser.selected == i;
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 row = ImGui::GetCursorScreenPos();
    if (ImGui::Selectable("##row", selected, ImGuiSelectableFlags_AllowDoubleClick)) {
      clicked = i;
      double_clicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    }
    const Rect rect = last_item_rect();
    // The flag is used up once, so the list follows a new selection and then leaves the user's own
    // scrolling alone.
    if (selected && browser.scroll_to_selection) {
      ImGui::SetScrollHereY();
      browser.scroll_to_selection = false;
    }
    registry.record_control({entry.name, ControlKind::selectable, rect, true, selected,
                             entry.folder ? "Folder" : entry_size_text(entry.size)});
    const float text_y = row.y;
    // The selectable has moved the cursor below the row; going back to its top draws the three
    // columns over it.
    ImGui::SetCursorScreenPos(ImVec2(row.x, text_y));
    const std::string shown = entry.folder ? entry.name + "/" : entry.name;
    colour_text(shown, palette[PaletteEntry::text]);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width * kSizeColumn, text_y));
    colour_text(entry.folder ? std::string("Folder") : entry_size_text(entry.size),
                palette[PaletteEntry::muted_text]);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width * kDateColumn, text_y));
    colour_text(entry_date_text(entry.modified_ns), palette[PaletteEntry::muted_text]);
    // Placing the next row by the selectable's rectangle keeps the spacing independent of the
    // texts drawn over it.
    ImGui::SetCursorScreenPos(ImVec2(row.x, rect.y1 + ImGui::GetStyle().ItemSpacing.y));
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::PopID();
  // After EndChild the whole child is the last item, so this is the rectangle of the list and not
  // of a row.
  const Rect list_rect = last_item_rect();
  registry.record_control({kBrowserListName, ControlKind::region, list_rect, true, false, {}});
  registry.record_widget_rect(list_id, list_rect);
  if (browser.focus == kFocusList) {
    hold_keyboard_focus(list_id, browser.focus_moved);
    browser.focus_moved = false;
  }

  // Changes wait until drawing is done, so the registry matches what this frame shows; a new
  // folder appears in the next frame.
  if (up) go_to_parent(browser);
  if (clicked) {
    // A click brings the focus along, so that the arrow keys and Backspace then act on the list.
    if (browser.focus != kFocusList) {
      browser.focus = kFocusList;
      browser.focus_moved = true;
    }
    select_entry(browser, *clicked, name);
    if (double_clicked) outcome = activate_selected(browser, name);
  }
  return outcome;
}

}  // namespace hv::ui
