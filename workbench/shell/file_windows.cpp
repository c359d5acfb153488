/*
 * Draws the file flow's modal windows and the keyboard help with Dear ImGui, one frame at a time.
 * The application's state picks at most one file window a frame; its function lays out the texts
 * and buttons, gathers the presses in locals, ends the pop-up and only then acts on the answer.
 * The pop-up of an answered window is closed when a later frame finds another window, or none, to
 * show. Focus for a new window is asked for over a limited number of frames, counted in FileUi.
 * The help gives way to the file window that FileUi names as shown.
 */
#include "workbench/shell/file_windows.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <utility>
#include <variant>
#include <vector>

#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/export_flow.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

// The user can neither move nor resize these windows; AlwaysAutoResize fits the height to the
// content while begin_modal pins the width.
constexpr ImGuiWindowFlags kModalFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize;
constexpr const char* kHelpId = "##keyboard-help";
// The least width of the key column; draw_keyboard_help widens it when a key text needs more.
constexpr float kHelpKeysWidth = 170;
constexpr float kHelpRowHeight = 18;
constexpr float kHelpKeysGap = 12;
// The path field's label inside the id scope of its text-field number.
constexpr const char* kFieldLabel = "##field";
// Frames in which a window that appeared moves the keyboard focus to its default control.
constexpr int kFocusTries = 5;

// The id scope of a text field of the kind: its widget id is kFieldLabel's inside it.
ImGuiID text_field_scope(TextField kind) {
  const int number = static_cast<int>(kind);
  // The number's bytes are hashed from a fixed seed and not from the window's id stack, so the
  // scope is the same in whatever window the field is drawn.
  return ImHashData(&number, sizeof number, ImHashStr("text-field"));
}

// The ids must differ from one another, because begin_modal opens a pop-up and close_popup finds
// it by this text. The string for none only completes the function: draw_file_windows neither
// draws nor closes that kind.
const char* modal_id(ModalKind kind) {
  switch (kind) {
    case ModalKind::prompt: return "##save-changes";
    case ModalKind::path: return "##path-window";
    case ModalKind::alert: return "##file-alert";
    case ModalKind::discard_sketch: return "##discard-sketch";
    case ModalKind::replace_export: return "##replace-export";
    case ModalKind::none: break;
  }
  return "##none";
}

// Reads the item submitted last, so it must be called before another item is submitted.
ui::Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// Closes the pop-up `id` (and any above it) when it is open.
void close_popup(const char* id) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // GetID hashes with the current window's id stack, as OpenPopup does in begin_modal, so both
  // calls must come from the same window and id scope. Between begin_modal and end_modal this
  // would give another id and close nothing.
  const ImGuiID popup = ImGui::GetID(id);
  for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
    if (g.OpenPopupStack[level].PopupId == popup) {
      // Closing to a level keeps the pop-ups below it: with the id at index 1 of a stack of 3, one
      // stays open and two go. The second argument returns the focus to the window underneath.
      ImGui::ClosePopupToLevel(level, true);
      return;
    }
  }
}

// What the user did to a modal window in this frame besides its buttons.
struct ModalFrame {
  bool drawn = false;
  bool closed = false;  // Escape, or a click outside the window (not in its first frame)
};

// Opens the pop-up when needed and begins it, centred in the area, `maximum` wide at most.
ModalFrame begin_modal(const char* id, float maximum, const ui::Rect& area,
                       ImGuiWindowFlags extra = 0) {
  // A pop-up that is open is left alone, so callers can run this every frame; one that was closed
  // while the state still asks for it is opened again.
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  const float width = ui::modal_width(area.x1 - area.x0, maximum);
  // The position is the middle of the area and the pivot of 0.5 puts the window's own middle
  // there: an area from x 200 to 1000 centres it at 600. It is set every frame, so the window
  // follows an area that changes size.
  ImGui::SetNextWindowPos(ImVec2((area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // Equal lower and upper widths pin the width, while the height may run from 0 without limit.
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  ModalFrame frame;
  // Nothing was begun in this case, so the caller must return without end_modal, whose EndPopup
  // would have no match.
  if (!ImGui::BeginPopupModal(id, nullptr, kModalFlags | extra)) return frame;
  frame.drawn = true;
  // Key repeat is off, so an Escape held down counts once and does not go on to close the window
  // that comes next.
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  // The click that opened the window may still be seen in its first frame and would close it at
  // once, hence the appearing test. Child windows count as inside, and an active item does not
  // make the window read as not hovered.
  const bool outside =
      ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsWindowAppearing() &&
      !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  frame.closed = escape || outside;
  return frame;
}

// Records the window under its heading, then ends it.
void end_modal(WorkbenchApp& app, std::string_view heading) {
  // Both are read before EndPopup, after which the current window is the parent again.
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  app.registry().record_control({std::string(heading), ui::ControlKind::region,
                                 {pos.x, pos.y, pos.x + size.x, pos.y + size.y}, true, false, {}});
  ImGui::EndPopup();
}

// Moves the keyboard focus to the widget, with the highlight that marks it; the window's
// default control is given the focus until it has it.
void take_default_focus(FileUi& files, ImGuiID id) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Both conditions are needed: a button can hold the focus with its highlight off, and the user
  // would not see which one Enter presses. The first call sets the focus and leaves just_appeared
  // true; the next frame's call finds the focus in place and clears it.
  if (g.NavId == id && !g.NavDisableHighlight) {
    files.just_appeared = false;
    return;
  }
  ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = true;
}

// Enter or the keypad's Enter while the button has the keyboard focus: the toolkit presses a
// focused button with Space only.
bool entered_on(ImGuiID id) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  // A window that moves its focus itself (the file browser) handles its own Enter.
  if ((window->Flags & ImGuiWindowFlags_NoNavInputs) != 0) return false;
  // The window must hold the navigation as well, so that an Enter meant for another window presses
  // nothing here.
  if (g.NavId != id || g.NavWindow != window) return false;
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// A button of a file window's row, recorded with its rectangle; `default_control` gives it the
// focus while the window has just appeared. Enter presses the focused button.
bool row_button(WorkbenchApp& app, std::vector<ImGuiID>& row, const char* label, bool same_line,
                bool default_control) {
  if (same_line) ImGui::SameLine();
  bool pressed = ImGui::Button(label);
  const ImGuiID id = ImGui::GetItemID();
  pressed = pressed || entered_on(id);
  // The ids are kept in drawing order: tab_between steps through them and draw_path_window indexes
  // them by the browser's focus number.
  row.push_back(id);
  const ui::Rect rect = item_rect();
  app.registry().record_control({label, ui::ControlKind::button, rect, true, false, {}});
  app.registry().record_widget_rect(id, rect);
  // Give a row one default at most. Two would take the focus from each other every frame, and
  // just_appeared would last until the tries ran out.
  if (default_control && app.file_ui.just_appeared) take_default_focus(app.file_ui, id);
  return pressed;
}

// A wrapped text of a window in the colour, recorded under its words.
void text_line(WorkbenchApp& app, std::string_view text, ui::Rgba colour) {
  ui::colour_text(text, colour);
  app.registry().record_control({std::string(text), ui::ControlKind::label, item_rect(), true, false, {}});
}
void body_text(WorkbenchApp& app, std::string_view text) {
  text_line(app, text, app.palette()[ui::PaletteEntry::text]);
}
void note_text(WorkbenchApp& app, std::string_view text) {
  text_line(app, text, app.palette()[ui::PaletteEntry::muted_text]);
}

// Tab and Shift+Tab move the keyboard focus along a window's row of buttons (the toolkit's own
// tabbing visits text fields only).
void tab_between(const std::vector<ImGuiID>& buttons) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Key repeat is on, so a held Tab keeps walking along the row; Ctrl+Tab is not handled here.
  if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), true) || g.IO.KeyCtrl) return;
  // When none of the row's buttons has the focus, the loop finds no match and Tab changes nothing.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] != g.NavId) continue;
    const std::size_t n = buttons.size();
    // Adding n before taking 1 away keeps the unsigned index from wrapping below zero. In a row of
    // three, Shift+Tab on index 0 gives (0 + 3 - 1) % 3 = 2, and Tab on index 2 gives 3 % 3 = 0.
    const std::size_t next = g.IO.KeyShift ? (i + n - 1) % n : (i + 1) % n;
    ImGui::SetFocusID(buttons[next], ImGui::GetCurrentWindow());
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    return;
  }
}

void answer_prompt(WorkbenchApp& app, PromptAnswer answer) {
  // The answer is logged before it is acted on, so its line comes ahead of whatever the flow logs
  // as a result.
  if (auto& log = app.quit_log()) {
    log->log(fmt::format("{}{}", kPromptAnsweredPrefix, prompt_answer_text(answer)));
  }
  const FileOutcome outcome = answer_unsaved_prompt(app, answer);
  // A save that still lacks a target asks for one here. The mode differs from a plain Save As so
  // that the action waiting behind the question can follow the save.
  if (answer == PromptAnswer::save && outcome == FileOutcome::needs_path) {
    open_path_window(app, PathWindowMode::save_as_then_continue);
  }
}

void draw_prompt(WorkbenchApp& app, const ui::Palette& palette) {
  const char* id = modal_id(ModalKind::prompt);
  const ModalFrame frame = begin_modal(id, kPromptWidth, app.last_content_rect());
  if (!frame.drawn) return;
  ui::section_heading("Save changes?", palette);
  body_text(app, unsaved_question_text(app));
  note_text(app, "Discard loses the unsaved changes. Cancel keeps everything as it is.");
  std::optional<PromptAnswer> answer;
  std::vector<ImGuiID> row;
  if (row_button(app, row, "Save", false, true)) answer = PromptAnswer::save;
  if (row_button(app, row, "Discard", true, false)) answer = PromptAnswer::discard;
  if (row_button(app, row, "Cancel", true, false)) answer = PromptAnswer::cancel;
  tab_between(row);
  // Tested after the buttons, so Escape or a click outside overrides even a Discard pressed in the
  // same frame.
  if (frame.closed) answer = PromptAnswer::cancel;
  end_modal(app, "Save changes?");
  if (answer) answer_prompt(app, *answer);
}

// The text is both the heading on screen and the name under which end_modal records the window, so
// a change here changes both. The returns after the switches cover a value outside the
// enumerations.
const char* path_window_heading(const PathWindow& window) {
  switch (window.mode) {
    case PathWindowMode::export_file:
      switch (window.export_format) {
        case exports::ExportFormat::step: return "Export STEP";
        case exports::ExportFormat::stl: return "Export STL";
        case exports::ExportFormat::dxf: return "Export DXF";
      }
      return "Export";
    case PathWindowMode::open: return "Open Part";
    case PathWindowMode::save_as:
    case PathWindowMode::save_as_then_continue: return "Save As";
    case PathWindowMode::open_project: return "Open Project";
    case PathWindowMode::new_project: return "New Project";
    case PathWindowMode::layout_file: return "Layout File";
    case PathWindowMode::exchange_path:
      switch (window.exchange_field) {
        case collaboration::ExchangeField::location: return "Exchange Folder";
        case collaboration::ExchangeField::identity_file: return "Identity File";
        case collaboration::ExchangeField::known_hosts_file: return "Known-Hosts File";
        case collaboration::ExchangeField::new_folder: return "New Project Folder";
      }
      return "Exchange Folder";
  }
  return "Open Part";
}

// The hints promise behaviour, such as an added .step or a refusal to overwrite, that nothing here
// enforces; they must be kept in step with the flow that takes the path.
const char* path_window_hint(const PathWindow& window) {
  switch (window.mode) {
    case PathWindowMode::export_file:
      switch (window.export_format) {
        case exports::ExportFormat::step:
          return "A name in the folder shown, or an absolute path; .step is added when missing. "
                 "An existing file is replaced only after you confirm.";
        case exports::ExportFormat::stl:
          return "A name in the folder shown, or an absolute path; .stl is added when missing. "
                 "An existing file is replaced only after you confirm.";
        case exports::ExportFormat::dxf:
          return "A name in the folder shown, or an absolute path; .dxf is added when missing. "
                 "An existing file is replaced only after you confirm.";
      }
      return "";
    case PathWindowMode::open:
      return "The absolute path of a part file, for example /Users/me/parts/bracket.hvpart.";
    case PathWindowMode::save_as:
    case PathWindowMode::save_as_then_continue:
      return "A new absolute path. An existing file is never overwritten.";
    case PathWindowMode::open_project:
      return "The project folder: open it in the list, or type its name or absolute path.";
    case PathWindowMode::new_project:
      return "A new folder for the project: type its name. The Project panel then creates the "
             "project from a model file.";
    case PathWindowMode::layout_file:
      return "The assembly's layout file: open it in the list, or type its name or absolute path.";
    case PathWindowMode::exchange_path:
      switch (window.exchange_field) {
        case collaboration::ExchangeField::location:
          return "The exchange's folder: an existing exchange, or type a new folder's name to "
                 "make one.";
        case collaboration::ExchangeField::identity_file:
          return "The private key file that ssh signs in with.";
        case collaboration::ExchangeField::known_hosts_file:
          return "The known-hosts file that holds the host's key.";
        case collaboration::ExchangeField::new_folder:
          return "A new folder for the project: type its name.";
      }
      return "";
  }
  return "";
}

// Choose is for the modes whose path is handed to a panel or a field for later use, so the button
// does not claim that something was opened or saved.
const char* path_window_action(PathWindowMode mode) {
  switch (mode) {
    case PathWindowMode::open:
    case PathWindowMode::open_project: return "Open";
    case PathWindowMode::save_as:
    case PathWindowMode::save_as_then_continue: return "Save";
    case PathWindowMode::new_project:
    case PathWindowMode::layout_file:
    case PathWindowMode::exchange_path: return "Choose";
    case PathWindowMode::export_file: return "Export";
  }
  return "Open";
}

// Goes by the browser's folder kind, not the window's mode. The name box shows this text only
// while it is empty.
const char* field_hint(const ui::FileBrowser& browser) {
  switch (browser.kind) {
    case ui::FolderKind::parts: return "/absolute/path/part.hvpart";
    case ui::FolderKind::projects: return "/absolute/path/project";
    case ui::FolderKind::exports: return "/absolute/path/part.step";
  }
  return "";
}

// The file browser window: the list, the name box and the buttons. The window takes no
// keyboard navigation of the toolkit's own: the browser's keys move the focus (ui/file_browser).
void draw_path_window(WorkbenchApp& app, const ui::Palette& palette) {
  const char* id = modal_id(ModalKind::path);
  const ModalFrame frame =
      begin_modal(id, kPathWindowWidth, app.last_content_rect(), ImGuiWindowFlags_NoNavInputs);
  if (!frame.drawn) return;
  // Needs app.path_window to be set, as it is whenever draw_file_windows picks this window. Both
  // references point into it.
  PathWindow& window = *app.path_window;
  ui::FileBrowser& browser = window.browser;
  const char* heading = path_window_heading(window);
  const bool parts = browser.kind != ui::FolderKind::projects;
  ui::section_heading(heading, palette);
  note_text(app, path_window_hint(window));
  // Said only when the part already has a file: a first save has no original to leave unchanged.
  if (window.mode == PathWindowMode::save_as && app.file_ui.file) {
    body_text(app, "The copy gets a new part ID, the original file is not changed, and you go on "
                   "editing the copy.");
  }
  // Must equal the number of row_button calls below. Counted in browser.focus, 2 is the action
  // button and 3 is Cancel.
  constexpr int kButtons = 2;
  // Has to be the id that the field gets below from text_field_scope and kFieldLabel. Whether it
  // is active is read before any key is handled, so it tells where this frame's keys were typed.
  const ImGuiID field_id = text_field_widget_id(TextField::path);
  const bool field_was_active = ImGui::GetActiveID() == field_id;
  if (field_was_active) browser.focus = ui::kFocusName;
  // The browser's keys, except Enter in the name box (the field submits) and on a button.
  std::optional<ui::BrowserOutcome> outcome;
  bool press_focused = false;
  for (const ui::BrowserKey key : ui::browser_keys_of_frame()) {
    if (key == ui::BrowserKey::enter && browser.focus == ui::kFocusName) continue;
    if (key == ui::BrowserKey::enter && browser.focus >= 2) {
      press_focused = true;
      continue;
    }
    ui::BrowserOutcome step = ui::browser_key(browser, window.text, key, kButtons);
    // A step that only browses on never replaces an earlier result, but a later result does:
    // browsing, a choice and browsing again in one frame leave the choice.
    if (!std::holds_alternative<ui::BrowsingOn>(step) || !outcome) outcome = std::move(step);
  }
  // NoNavInputs keeps the toolkit from pressing a focused button with Space, and entered_on
  // declines such windows, so both keys become press_focused here.
  if (browser.focus >= 2 && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space), false)) {
    press_focused = true;
  }
  // The name box must give up the keyboard before it is drawn below. Still active, it would go on
  // taking the typed text, and the check after it would set browser.focus back to the name box.
  if (browser.focus_moved && browser.focus != ui::kFocusName && field_was_active) {
    ImGui::ClearActiveID();
  }
  // What the drawn list reports replaces a result of the keys from the same frame.
  if (auto drawn = ui::draw_file_browser(browser, window.text, 200, palette, app.registry());
      !std::holds_alternative<ui::BrowsingOn>(drawn)) {
    outcome = std::move(drawn);
  }
  // The move becomes a focus request, which can last over several frames until the field is
  // active.
  if (browser.focus == ui::kFocusName && browser.focus_moved) {
    window.focus_request = true;
    browser.focus_moved = false;
  }
  // The field carries the interface's text-field id of the path kind, so that the frame pass
  // sees a text field with the focus.
  ImGui::PushOverrideID(text_field_scope(TextField::path));
  // Acts on the next item submitted, so no other item may come between this call and the name box.
  if (window.focus_request) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(500);
  // Tab belongs to the browser's keys here, so the toolkit's own tabbing has to skip the field.
  ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
  // Enter ends the editing and submits.
  const bool entered = ImGui::InputTextWithHint(
      kFieldLabel, field_hint(browser), &window.text,
      ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::PopItemFlag();
  const ImGuiID field = ImGui::GetItemID();
  if (ImGui::IsItemActive()) browser.focus = ui::kFocusName;
  // The toolkit's input state is the field's own only once the field is active, so the cursor is
  // placed now and not when the focus is asked for.
  if (window.focus_request && ImGui::IsItemActive()) {
    // What is typed goes after the folder the field starts with, not over it; an export's
    // proposed name is selected whole, so that a typed name replaces it.
    ImGuiInputTextState& state = ImGui::GetCurrentContext()->InputTextState;
    if (window.mode == PathWindowMode::export_file) {
      state.SelectAll();
    } else {
      state.Stb.cursor = state.CurLenW;
      state.ClearSelection();
    }
    window.focus_request = false;
  }
  ImGui::PopID();
  const ui::Rect field_rect = item_rect();
  app.registry().record_control(
      {parts ? "File path" : "Folder path", ui::ControlKind::text_field, field_rect, true, false, {}});
  app.registry().record_widget_rect(field, field_rect);
  if (window.error) text_line(app, *window.error, palette[ui::PaletteEntry::attention]);
  std::vector<ImGuiID> row;
  // row_button stands first in both conditions because it also draws the button. Placed second, it
  // would be skipped on an Enter in the field or an Escape, and the row would be a button short in
  // that frame.
  bool submit = row_button(app, row, path_window_action(window.mode), false, false) || entered;
  bool cancel = row_button(app, row, "Cancel", true, false) || frame.closed;
  // Focus 2 maps to row index 0, the action button, and 3 to index 1, Cancel; the upper test keeps
  // a larger number from reading past the row.
  if (browser.focus >= 2 && browser.focus - 2 < static_cast<int>(row.size())) {
    ui::hold_keyboard_focus(row[static_cast<std::size_t>(browser.focus - 2)], browser.focus_moved);
    browser.focus_moved = false;
    if (press_focused) (browser.focus == 2 ? submit : cancel) = true;
  }
  end_modal(app, heading);
  // Closing wins over a submit in the same frame.
  if (cancel) {
    // The pop-up has been ended and window and browser are not used from here on, since these
    // calls may change what they refer to. A browser outcome from the same frame as a cancel or
    // submit is dropped.
    cancel_path_window(app);
  } else if (submit) {
    submit_path_prompt(app);
  } else if (outcome) {
    take_browser_outcome(app, std::move(*outcome));
  }
}

void draw_alert(WorkbenchApp& app, const ui::Palette& palette) {
  const char* id = modal_id(ModalKind::alert);
  const ModalFrame frame = begin_modal(id, kAlertWidth, app.last_content_rect());
  if (!frame.drawn) return;
  ui::section_heading("File", palette);
  body_text(app, app.alert->message);
  const bool offer = app.alert->offer_save_as;
  std::vector<ImGuiID> row;
  // Without the offer this button is not drawn and OK starts the row, which is why OK takes offer
  // as its same_line argument.
  const bool save_as = offer && row_button(app, row, "Save As\u2026", false, false);
  const bool ok = row_button(app, row, "OK", offer, true);
  tab_between(row);
  end_modal(app, "File");
  // Cleared before the path window opens: draw_file_windows puts that window ahead of an alert, so
  // one left set would show again after it closed.
  if (save_as || ok || frame.closed) app.alert.reset();
  if (save_as) open_path_window(app, PathWindowMode::save_as);
}

// "Replace the file?": Cancel is the default, so that Enter alone never writes over a file.
void draw_replace_question(WorkbenchApp& app, const ui::Palette& palette) {
  const char* id = modal_id(ModalKind::replace_export);
  const ModalFrame frame = begin_modal(id, kReplaceWidth, app.last_content_rect());
  if (!frame.drawn) return;
  // The reference points into the optional, so it is read only before the answer is given.
  const ReplaceQuestion& question = *app.export_ui.replace_question;
  ui::section_heading(kReplaceQuestion, palette);
  body_text(app, exports::replace_question_text(question.target.path));
  note_text(app, "It is replaced only if it has not changed since you chose it. Cancel leaves it "
                 "as it is.");
  std::vector<ImGuiID> row;
  const bool replace = row_button(app, row, "Replace", false, false);
  const bool cancel = row_button(app, row, "Cancel", true, true);
  tab_between(row);
  end_modal(app, kReplaceQuestion);
  // Cancel is tested first, so Escape or a click outside wins over a Replace pressed in the same
  // frame.
  if (cancel || frame.closed) {
    answer_replace_question(app, false);
  } else if (replace) {
    answer_replace_question(app, true);
  }
}

void draw_discard_sketch(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Palette& palette) {
  const char* id = modal_id(ModalKind::discard_sketch);
  const ModalFrame frame = begin_modal(id, kDiscardSketchWidth, app.last_content_rect());
  if (!frame.drawn) return;
  // The Escape that asked is still pressed in the question's first frame.
  const bool closed = frame.closed && !ImGui::IsWindowAppearing();
  ui::section_heading(kDiscardSketchQuestion, palette);
  note_text(app, "Discard closes the sketch without its edits; Undo brings them back.");
  std::vector<ImGuiID> row;
  const bool discard = row_button(app, row, "Discard", false, false);
  const bool keep = row_button(app, row, "Keep editing", true, true);
  tab_between(row);
  end_modal(app, kDiscardSketchQuestion);
  // Discard is tested first here and wins over a close in the same frame. Keeping the sketch
  // withdraws the question and returns the focus to the viewport, where the sketch's keys work.
  if (discard) {
    discard_sketch_edits(app, pass);
  } else if (keep || closed) {
    app.discard_sketch_question = false;
    focus_widget(app, pass, ui::kViewportWidgetId);
  }
}

}  // namespace

std::string unsaved_question_text(const WorkbenchApp& app) {
  const FileUi& files = app.file_ui;
  // Empty when no question is pending. For a part p1 at revision 3 with the file /t/a.hvpart,
  // about to be closed, the result is: Part p1 (revision 3) differs from /t/a.hvpart. Save the
  // changes before closing?
  if (!files.pending_prompt) return {};
  const session::Session& s = app.session();
  const std::string first = files.file
                                ? fmt::format("Part {} (revision {}) differs from {}.", s.part().id,
                                              s.part().revision, files.file->path)
                                : fmt::format("Part {} (revision {}) has never been saved.",
                                              s.part().id, s.part().revision);
  return fmt::format("{} Save the changes before {}?", first,
                     pending_phrase(files.pending_prompt->kind));
}

std::vector<KeyboardHelpRow> keyboard_help_rows(bool macos) {
  const std::string_view cmd = macos ? "Cmd" : "Ctrl";
  // Puts the modifier's name in place of each pair of braces: on macOS "{}+N / {}+O" becomes
  // "Cmd+N / Cmd+O".
  const auto k = [cmd](std::string_view pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      // substr stops at the pattern's end, so the last character yields a piece of one character
      // that cannot match. After a match the extra step skips the closing brace.
      if (pattern.substr(i, 2) == "{}") {
        out += cmd;
        ++i;
      } else {
        out += pattern[i];
      }
    }
    return out;
  };
  const std::string redo = macos ? "Cmd+Shift+Z" : "Ctrl+Shift+Z or Ctrl+Y";
  // These rows are text only; a shortcut that changes where it is handled has to be changed here
  // as well.
  return {
      {k("{}+K"), "Search commands by name, from anywhere"},
      {"Esc", "Cancel the open command or pop-up; focus returns to the viewport"},
      {"Enter", "OK in a properties field, or in the viewport"},
      {k("{}+Z / ") + redo, "Undo / redo (in a text field: the field's own undo)"},
      {k("{}+N / {}+O / {}+W"), "New Part / Open Part / Close Part (asks first if unsaved)"},
      {k("{}+S / {}+Shift+S"), "Save / Save As (in the file browser)"},
      {k("{}+Q"), "Quit (asks first if unsaved)"},
      {k("{}+B"), "Rebuild the current revision"},
      {k("{}+."), "Cancel the running compute job"},
      {k("{}+1 / 4 / 5 / 7"), "Front / Right / Top / Isometric view"},
      {k("{}+8"), "Normal To the selected plane"},
      {k("{}+Shift+D"), "Show or hide Diagnostics"},
      {"F, S, Space", "Viewport focused: Zoom to Fit, shortcut bar, view chooser"},
      {"Z / Shift+Z", "Viewport focused: zoom out / in"},
      {"L, R, C, A, T", "Sketch open, viewport focused: Line, Rectangle, Circle, Centerpoint Arc, Tangent Arc"},
      {"X, B", "Sketch open, viewport focused: Centerline (the axis to turn about), Chamfer"},
      {"Arrows", "Viewport focused: rotate 15\u00b0 (Shift: 90\u00b0)"},
      {k("{}+arrows"), "Viewport focused: pan"},
      {"Double-click, Enter", "Feature tree row: Edit Feature in the properties panel"},
      {"Tab", "Move between controls; the viewport is in the Tab order"},
      {"F1", "Show or hide this help"},
      {k("{}+K, exchange"), "Publish, Open from Exchange, Bring In and Check Exchange (also found "
                            "by share, push, clone, fetch, pull, sync)"},
  };
}

void draw_file_windows(WorkbenchApp& app, desktop::WindowPass& pass) {
  FileUi& files = app.file_ui;
  ModalKind kind = ModalKind::none;
  // The order is the priority. With a path window and an alert both set, the path window shows and
  // the alert stays set until its turn. A new kind needs a place here, in modal_id and in the
  // switch below.
  if (files.pending_prompt) {
    kind = ModalKind::prompt;
  } else if (app.path_window) {
    kind = ModalKind::path;
  } else if (app.export_ui.replace_question) {
    kind = ModalKind::replace_export;
  } else if (app.alert) {
    kind = ModalKind::alert;
  } else if (app.discard_sketch_question) {
    kind = ModalKind::discard_sketch;
  }
  // The drawing functions clear state but leave their pop-up open, and it is closed here: OK
  // resets the alert in one frame, and the next finds another kind and closes it. The old kind
  // names the pop-up, so shown is replaced only afterwards.
  if (kind != files.shown) {
    if (files.shown != ModalKind::none) close_popup(modal_id(files.shown));
    files.shown = kind;
    files.just_appeared = kind != ModalKind::none;
    files.focus_tries_left = kFocusTries;
  }
  const ui::Palette& palette = app.palette();
  switch (kind) {
    case ModalKind::prompt: draw_prompt(app, palette); break;
    case ModalKind::path: draw_path_window(app, palette); break;
    case ModalKind::alert: draw_alert(app, palette); break;
    case ModalKind::discard_sketch: draw_discard_sketch(app, pass, palette); break;
    case ModalKind::replace_export: draw_replace_question(app, palette); break;
    case ModalKind::none: break;
  }
  // The focus moves in the next frame; a window that never takes it stops asking.
  const bool path_focus = app.path_window && app.path_window->focus_request;
  // Each try asks for a repaint, so the next frame need not wait for input. A default button that
  // takes the focus at once uses one try, from 5 to 4, and the second frame confirms it. The path
  // window has no default button, so there just_appeared ends only when the tries run out.
  if (files.just_appeared || path_focus) {
    if (files.focus_tries_left > 0) {
      --files.focus_tries_left;
      pass.request_repaint();
    } else {
      files.just_appeared = false;
      if (path_focus) app.path_window->focus_request = false;
    }
  }
}

void draw_keyboard_help(WorkbenchApp& app, desktop::WindowPass& pass) {
  // Also covers a flag cleared elsewhere while the help is open; close_popup does nothing when it
  // is not.
  if (!app.panels.keyboard_help) {
    close_popup(kHelpId);
    return;
  }
  // A file or remote window goes first; the help waits until it is answered.
  if (app.file_ui.shown != ModalKind::none || app.remote_window_last) return;
  const ModalFrame frame = begin_modal(kHelpId, kKeyboardHelpWidth, app.last_content_rect());
  // The flag still asks for the help, so the repaint gives it another try in the next frame.
  if (!frame.drawn) {
    pass.request_repaint();
    return;
  }
  const ui::Palette& palette = app.palette();
  ui::section_heading("Keyboard and pointer", palette);
  const ImU32 accent = ui::to_imgui(palette[ui::PaletteEntry::accent]);
  const std::vector<KeyboardHelpRow> rows = keyboard_help_rows(pass.macos);
  // The key column is as wide as its widest cell and a gap, so that no key text runs into its
  // description; the descriptions wrap between words at the window's edge.
  float keys_width = kHelpKeysWidth;
  for (const KeyboardHelpRow& row : rows) {
    // A key text 190 wide gives a column of 190 + 12 = 202, while one of 150 gives 162 and leaves
    // the least width of 170.
    keys_width = std::max(keys_width, ImGui::CalcTextSize(row.keys.c_str()).x + kHelpKeysGap);
  }
  for (const KeyboardHelpRow& row : rows) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Dummy reserves the key cell, because AddText only paints at a position and does not move the
    // layout. SameLine with no spacing then starts the description exactly where the column ends.
    ImGui::Dummy(ImVec2(keys_width, kHelpRowHeight));
    ImGui::GetWindowDrawList()->AddText(at, accent, row.keys.data(), row.keys.data() + row.keys.size());
    ImGui::SameLine(0, 0);
    const std::string description = ui::break_at_spaces(row.description, *ImGui::GetFont(),
                                                        ImGui::GetContentRegionAvail().x);
    ImGui::TextUnformatted(description.data(), description.data() + description.size());
    app.registry().record_control({row.keys, ui::ControlKind::label,
                                   {at.x, at.y, at.x + keys_width, at.y + kHelpRowHeight}, true,
                                   false, std::string(row.description)});
  }
  ui::hint_text(
      "Mouse: middle-drag rotates, Ctrl+middle-drag pans, Shift+middle-drag or the wheel zooms. "
      "Trackpad: two-finger drag rotates, Shift+two-finger drag pans, pinch zooms. Alt+drag "
      "rotates and Alt+Shift+drag pans without a middle button.",
      palette);
  // Drawn without row_button, so it neither asks for the default focus nor touches just_appeared,
  // which belongs to the file windows.
  const bool close = ImGui::Button("Close");
  app.registry().record_control({"Close", ui::ControlKind::button, item_rect(), true, false, {}});
  app.registry().record_widget_rect(ImGui::GetItemID(), item_rect());
  end_modal(app, "Keyboard and pointer");
  // The help closes its pop-up in the same frame. That must follow end_modal, so that the id is
  // hashed in the scope in which begin_modal opened it.
  if (close || frame.closed) {
    app.panels.keyboard_help = false;
    close_popup(kHelpId);
  }
}

}  // namespace hv::shell
