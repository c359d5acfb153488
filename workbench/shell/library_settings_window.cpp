/*
 * Draws the Parts Library settings as a modal window and carries out its actions.
 * app.library_settings_window is the one state: while it is set the popup is kept open, and
 * resetting it closes the popup. Inside, either the form or a file browser for one of the two
 * paths is drawn, depending on whether `browsing` is set. The drawing functions gather the presses
 * of a frame first and act on them last, because an action may destroy the state that the widgets
 * were drawn from. A save passes from the form to a checked record, then to the store, and then
 * marks the library for a rebuild that happens elsewhere.
 */
#include "workbench/shell/library_settings_window.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <utility>
#include <variant>
#include <vector>

#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/unicode.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

// ImGui shows nothing of a label after ## but derives the id from it. Opening, querying and
// beginning the popup must all use this same string.
constexpr const char* kPopupId = "##library-settings";
// The window is placed anew in each frame, so moving it by hand is off. Its height follows the
// content, which changes between form and browser.
constexpr ImGuiWindowFlags kModalFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize;
// Leaves room for the Choose button beside a path field; the site field has no button and is drawn
// 120 wider.
constexpr float kFieldWidth = 440;
constexpr float kBrowserHeight = 200;

// The rectangle of the item submitted last, so it must be read before another item is drawn.
ui::Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// Draws the text and records it under its own wording, so a sentence can be looked up in the
// registry by what it says.
void text_in(WorkbenchApp& app, std::string_view text, ui::PaletteEntry colour) {
  ui::colour_text(text, app.palette()[colour]);
  app.registry().record_control({std::string(text), ui::ControlKind::label, item_rect(), true, false, {}});
}

// `label` is what ImGui shows and takes the id from, `name` is what the registry records:
// "Cancel##browser" reads Cancel on screen and is recorded as "Cancel choosing".
bool button(WorkbenchApp& app, const char* label, const char* name, bool same_line) {
  if (same_line) ImGui::SameLine();
  const bool pressed = ImGui::Button(label);
  const ui::Rect rect = item_rect();
  app.registry().record_control({name, ui::ControlKind::button, rect, true, false, {}});
  app.registry().record_widget_rect(ImGui::GetItemID(), rect);
  return pressed;
}

// A labelled text field; true when Enter ended its editing.
bool field(WorkbenchApp& app, const char* name, const char* id, const char* hint, std::string& text,
           float width, bool focus) {
  text_in(app, name, ui::PaletteEntry::text);
  // Applies to the next widget, so it has to come before the input itself.
  if (focus) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(width);
  // With this flag the result reports Enter, not every edit; the text itself is changed through
  // the pointer.
  const bool entered =
      ImGui::InputTextWithHint(id, hint, &text, ImGuiInputTextFlags_EnterReturnsTrue);
  const ui::Rect rect = item_rect();
  app.registry().record_control({name, ui::ControlKind::text_field, rect, true, false, {}});
  app.registry().record_widget_rect(ImGui::GetItemID(), rect);
  return entered;
}

// Gives a reference, so the same helper serves for reading the typed path and for writing the
// chosen one.
std::string& path_field(LibrarySettingsForm& form, SettingsPath path) {
  return path == SettingsPath::client ? form.client : form.python;
}

// The sentence naming where the settings are kept.
std::string kept_text(const WorkbenchApp& app) {
  if (!app.library_settings.path()) {
    return "Kept for this run only: this account keeps no settings on disk.";
  }
  return fmt::format("Saved with the compute-access choice ({}) and used at every start.",
                     app.account_store().label);
}

// Needs window.browsing to be set. `closed` is Escape or a click outside, and here it ends the
// browsing while the form stays.
void draw_browsing(WorkbenchApp& app, LibrarySettingsWindow& window, bool closed) {
  SettingsBrowsing& b = *window.browsing;
  ui::section_heading(b.path == SettingsPath::client ? kChooseClientName : kChoosePythonName,
                      app.palette());
  text_in(app, "Open the file's folder in the list and choose the file, or type its name or absolute path.",
          ui::PaletteEntry::muted_text);
  // Stays empty in a frame without input, and then an earlier error is left standing.
  std::optional<ui::BrowserOutcome> outcome;
  constexpr int kButtons = 2;
  const bool typing = ImGui::GetIO().WantTextInput;
  for (const ui::BrowserKey key : ui::browser_keys_of_frame()) {
    // Enter in the name box is the field's own.
    if (key == ui::BrowserKey::enter && typing) continue;
    ui::BrowserOutcome step = ui::browser_key(b.browser, b.name, key, kButtons);
    // A step that settles something is not replaced by a later one that merely browses on: after a
    // chosen file, a further arrow key in the same frame changes nothing.
    if (!std::holds_alternative<ui::BrowsingOn>(step) || !outcome) outcome = std::move(step);
  }
  if (auto drawn = ui::draw_file_browser(b.browser, b.name, kBrowserHeight, app.palette(),
                                         app.registry());
      !std::holds_alternative<ui::BrowsingOn>(drawn)) {
    // What the drawn list reports goes before the keys of the same frame.
    outcome = std::move(drawn);
  }
  const bool focus_name = b.browser.focus == ui::kFocusName && b.browser.focus_moved;
  // Cleared once used; otherwise the name box would take the focus back in every frame.
  if (focus_name) b.browser.focus_moved = false;
  const bool entered =
      field(app, "File name", "##settings-browser-name", "/absolute/path/of/the/file", b.name,
            kFieldWidth + 60, focus_name);
  // A click into the box moves ImGui's focus alone, so the browser's own idea of it is brought in
  // line here.
  if (ImGui::IsItemActive()) b.browser.focus = ui::kFocusName;
  if (b.error) text_in(app, *b.error, ui::PaletteEntry::attention);
  const bool choose = button(app, "Choose", "Choose the file", false) || entered;
  const bool cancel = button(app, "Cancel##browser", "Cancel choosing", true) || closed;
  // At most one action for a frame: cancelling first, then the typed name, then the list. Each may
  // destroy `b`, so nothing may use it after this.
  if (cancel) {
    window.browsing.reset();
  } else if (choose) {
    take_settings_browser_outcome(app, ui::submit_name(b.browser, b.name));
  } else if (outcome) {
    take_settings_browser_outcome(app, std::move(*outcome));
  }
}

void draw_form(WorkbenchApp& app, LibrarySettingsWindow& window, bool closed) {
  ui::section_heading(kLibrarySettingsHeading, app.palette());
  text_in(app, kept_text(app), ui::PaletteEntry::muted_text);
  for (const std::string& note : option_override_notes(app.start_options().parts)) {
    text_in(app, note, ui::PaletteEntry::attention);
  }
  LibrarySettingsForm& form = window.form;
  // Read and cleared at once, so the site field takes the focus in the first frame and not again.
  const bool focus = window.just_opened;
  window.just_opened = false;
  bool save = field(app, kSiteFieldName, "##settings-site", "https://parts.example.com/",
                    form.site, kFieldWidth + 120, focus);
  // Worked out anew from the typed text in each frame, so the sentence follows the typing without
  // a save.
  const SiteSentence sentence = site_sentence(form.site);
  text_in(app, sentence.text,
          sentence.accepted ? ui::PaletteEntry::muted_text : ui::PaletteEntry::attention);
  // The field stands left of the || on purpose: with `save` first, Enter in the site field would
  // skip the drawing of this one for a frame.
  save = field(app, kClientFieldName, "##settings-client", "/absolute/path/parts_client.py",
               form.client, kFieldWidth, false) ||
         save;
  // Just noted here and acted on below, after the rest of the form has been drawn.
  const bool choose_client = button(app, "Choose\u2026##client", kChooseClientName, true);
  save = field(app, kPythonFieldName, "##settings-python", "/usr/bin/python3", form.python,
               kFieldWidth, false) ||
         save;
  const bool choose_python = button(app, "Choose\u2026##python", kChoosePythonName, true);
  text_in(app,
          "The client runs with this Python for every library request. Give both paths, or "
          "leave both empty for no client.",
          ui::PaletteEntry::muted_text);
  if (window.error) text_in(app, *window.error, ui::PaletteEntry::attention);
  save = button(app, "Save", kSaveSettingsName, false) || save;
  const bool cancel = button(app, "Cancel", "Cancel settings", true) || closed;
  // Cancel wins over everything else pressed in the frame. Cancelling and a good save both destroy
  // the window that `form` and `window` refer to, so this must stay last.
  if (cancel) {
    app.library_settings_window.reset();
  } else if (choose_client) {
    browse_for_settings_path(app, SettingsPath::client);
  } else if (choose_python) {
    browse_for_settings_path(app, SettingsPath::python);
  } else if (save) {
    (void)save_library_settings(app);
  }
}

}  // namespace

// Fills the form from the saved record, not from the settings in use, so a value given by an
// option for this run does not slip into the record on the next save. A window that is already
// open is replaced and its typed text is lost.
void open_library_settings(WorkbenchApp& app) {
  LibrarySettingsWindow window;
  window.form = form_of(app.library_settings.record());
  app.library_settings_window = std::move(window);
}

// Returns true when the record was stored. On a refused form or a failed write the window stays
// open with its text and the sentence, and no rebuild is marked.
bool save_library_settings(WorkbenchApp& app) {
  if (!app.library_settings_window) return false;
  LibrarySettingsWindow& window = *app.library_settings_window;
  auto record = record_of_form(window.form);
  if (!record) {
    window.error = record.error();
    return false;
  }
  if (auto failed = app.library_settings.save(std::move(*record))) {
    window.error = std::move(*failed);
    return false;
  }
  // Ends the life of `window`; nothing below may use it.
  app.library_settings_window.reset();
  // A mark and not a rebuild, since the library may have a request running; the app rebuilds it
  // once it is idle.
  app.library_rebuild_due = true;
  app.status_line.show(std::string("Parts Library settings saved; the next library request uses them."));
  return true;
}

// Starts the browser near what was typed. "/opt/parts/parts_client.py" opens /opt/parts with
// parts_client.py in the name box, if that folder exists; a typed folder opens itself with an
// empty name.
void browse_for_settings_path(WorkbenchApp& app, SettingsPath path) {
  if (!app.library_settings_window) return;
  LibrarySettingsWindow& window = *app.library_settings_window;
  const std::string typed(platform::trim_white_space(path_field(window.form, path)));
  // Kept for an empty or relative path, and for one whose parent does not exist.
  std::string folder = "/";
  std::string name;
  if (platform::is_absolute_path(typed)) {
    if (platform::is_existing_folder(typed)) {
      folder = typed;
    } else if (auto parent = platform::parent_folder_of(typed);
               parent && platform::is_existing_folder(*parent)) {
      folder = *parent;
      name = platform::file_name_of(typed).value_or("");
    }
  }
  // Any file may be chosen: the projects kind lists files of every name.
  window.browsing = SettingsBrowsing{
      path, ui::make_file_browser(ui::FolderKind::projects, ui::BrowserPurpose::open_file, folder),
      std::move(name), std::nullopt};
}

// Ends the browsing only when the choice is an ordinary file. The path then goes into the form,
// and reaches the record when the user saves.
void take_settings_browser_outcome(WorkbenchApp& app, ui::BrowserOutcome outcome) {
  if (!app.library_settings_window || !app.library_settings_window->browsing) return;
  LibrarySettingsWindow& window = *app.library_settings_window;
  SettingsBrowsing& b = *window.browsing;
  if (const auto* refused = std::get_if<ui::BrowserRefused>(&outcome)) {
    b.error = refused->text;
    return;
  }
  const auto* chosen = std::get_if<ui::BrowserChosen>(&outcome);
  // Neither refused nor chosen means that browsing goes on, so an old error no longer applies.
  if (chosen == nullptr) {
    b.error.reset();
    return;
  }
  const auto info = platform::inspect_path(chosen->path, true);
  // Covers a folder as well as a path that cannot be inspected, such as a typed name with no file
  // behind it.
  if (!info || info->kind != platform::EntryKind::regular) {
    b.error = fmt::format("{} is not a file: choose the file itself.", chosen->path);
    return;
  }
  // Must come before the reset, which destroys `b` and the b.path read here.
  path_field(window.form, b.path) = chosen->path;
  window.browsing.reset();
}

void draw_library_settings(WorkbenchApp& app, desktop::WindowPass& /*pass*/) {
  if (!app.library_settings_window) {
    // The state is gone but ImGui still has the popup open. CloseCurrentPopup works only inside
    // the popup, so its level is looked up in ImGui's own stack and closed from outside.
    if (ImGui::IsPopupOpen(kPopupId)) {
      // Closed by a command while it showed.
      ImGuiContext& g = *ImGui::GetCurrentContext();
      const ImGuiID popup = ImGui::GetID(kPopupId);
      for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
        if (g.OpenPopupStack[level].PopupId == popup) {
          ImGui::ClosePopupToLevel(level, true);
          break;
        }
      }
    }
    return;
  }
  // Opened when the state is there and the popup is not; opening it in every frame would restart
  // it each time.
  if (!ImGui::IsPopupOpen(kPopupId)) ImGui::OpenPopup(kPopupId);
  const ui::Rect area = app.last_content_rect();
  const float width = ui::modal_width(area.x1 - area.x0, kLibrarySettingsWidth);
  // The pivot of one half puts the window's middle, not its corner, on the middle of the content
  // area.
  ImGui::SetNextWindowPos(ImVec2((area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // Equal least and greatest width fix the width, while the height stays free.
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  // Read once, before drawing: a press may switch between form and browser, and flags and content
  // must agree within the frame. ImGui's own key navigation is off while browsing, because the
  // browser handles those keys itself.
  const bool browsing = app.library_settings_window->browsing.has_value();
  if (!ImGui::BeginPopupModal(kPopupId, nullptr,
                              kModalFlags | (browsing ? ImGuiWindowFlags_NoNavInputs : 0))) {
    return;
  }
  // No key repeat, so holding Escape leaves the browser without going on to close the form as
  // well.
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  // The frame in which the window appears is left out, so the click that opened it does not close
  // it. A click in a child window, such as a scrolling list, counts as inside.
  const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsWindowAppearing() &&
                       !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                               ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  LibrarySettingsWindow& window = *app.library_settings_window;
  // Escape in the browser goes back to the form; in the form it is Cancel.
  if (browsing) {
    draw_browsing(app, window, escape || outside);
  } else {
    draw_form(app, window, escape || outside);
  }
  app.registry().record_control({kLibrarySettingsHeading, ui::ControlKind::region,
                                 {pos.x, pos.y, pos.x + size.x, pos.y + size.y}, true, false, {}});
  // A cancel or a save in this frame has removed the state. The popup is closed here, while it is
  // still the current one, and `window` must not be used any more.
  if (!app.library_settings_window) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace hv::shell
