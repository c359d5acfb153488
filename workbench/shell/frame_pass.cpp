/*
 * Runs one frame of the workbench shell: it settles who holds the keyboard, turns key presses into
 * a list of action ids, runs them, then draws the regions, pop-ups and separate windows. Input
 * goes ahead of drawing, so a command run by a key already shapes the same frame's layout.
 * Viewport results travel the other way: drawing collects them, and they are applied once the main
 * window has ended. The steps share state through WorkbenchApp, chiefly open_command, pop_up,
 * focus_request and viewport_focused, and look the sketch editor up afresh because a step may
 * replace it.
 */
#include "workbench/shell/frame_pass.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <variant>

#include "platform/overloaded.hpp"
#include "workbench/collaboration/assembly_preview.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/shell/command_bars.hpp"
#include "workbench/shell/command_menus.hpp"
#include "workbench/shell/status_bar.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/file_windows.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/layout.hpp"
#include "workbench/shell/part_panels_hook.hpp"
#include "workbench/shell/remote_windows.hpp"
#include "workbench/collaboration/review_area.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/solver_bridge.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/sketch/turned_tools.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/units.hpp"
#include "workbench/ui/window_layout.hpp"
#include "workbench/viewport/painter.hpp"
#include "workbench/viewport/theme_colours.hpp"
#include "workbench/viewport/viewport_panel.hpp"

namespace hv::shell {
namespace {

// is_text_field tries kinds 0 to 12; a field whose kind is 13 or higher would not count as one
// until this number grows.
constexpr int kTextFieldKinds = 13;
constexpr int kFocusTries = 5;
// How long a frame waits for the local worker's reply to a job its pass started: half a frame
// at 60 Hz. A depth edit's reply comes in about 2 ms.
constexpr double kLocalReplyWait = 0.008;

// Null unless the open command is the sketch editor. The pointer leads into the open_command
// variant, so it dies as soon as another command is stored there; fetch it again after anything
// that may open or close a command.
sketch::SketchEditor* sketch_editor_of(WorkbenchApp& app) {
  return std::get_if<sketch::SketchEditor>(&app.open_command);
}
const sketch::SketchEditor* sketch_editor_of(const WorkbenchApp& app) {
  return std::get_if<sketch::SketchEditor>(&app.open_command);
}

// Compares the widget with the id computed for each kind in turn, so only fields that have a kind
// of their own are found.
bool is_text_field(std::uint32_t widget) {
  for (int kind = 0; kind < kTextFieldKinds; ++kind) {
    if (text_field_widget_id(kind) == widget) return true;
  }
  return false;
}

// Every pending state except Idle counts, so Enter first drops a half-made input and only accepts
// the sketch on a later press.
bool holds_start_point(const sketch::SketchEditor& editor) {
  return !std::holds_alternative<sketch::pending::Idle>(editor.pending);
}

// The right and bottom edges are excluded: with x0 = 0 and x1 = 100, x = 0 is inside and x = 100
// is not, so two rectangles that share an edge never both claim a point.
bool inside(const ui::Rect& r, ScreenPoint p) {
  return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

// The keys of one frame: a press matches once; a matched key is consumed.
class Keys {
 public:
  // The modifiers asked for must be down, but extra ones do not prevent a match: Ctrl+Shift+Z also
  // satisfies a request for Ctrl+Z or plain Z. Callers must therefore ask for the combination with
  // the most modifiers first, and consuming the key then keeps the looser ones from matching.
  bool take(int index, bool ctrl, bool shift) {
    // A negative index stands for a key with no mapping, which can never match.
    if (index < 0 || consumed(index)) return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (ctrl && !io.KeyCtrl) return false;
    if (shift && !io.KeyShift) return false;
    // False turns off key repeat, so holding a key down gives one action and not a stream of them.
    if (!ImGui::IsKeyPressed(index, false)) return false;
    consumed_.push_back(index);
    return true;
  }
  bool take_char(char c, bool ctrl = false, bool shift = false) {
    return take(desktop::char_key_index(c), ctrl, shift);
  }
  bool take_named(ImGuiKey key, bool ctrl = false, bool shift = false) {
    return take(ImGui::GetKeyIndex(key), ctrl, shift);
  }

 private:
  [[nodiscard]] bool consumed(int index) const {
    return std::find(consumed_.begin(), consumed_.end(), index) != consumed_.end();
  }
  // Lives as long as one Keys object, which shortcut_actions builds anew on each call, so nothing
  // has to be cleared between frames.
  std::vector<int> consumed_;
};

ScreenPoint centre_of(const ui::Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// The pointer when it stands inside the viewport, else the viewport's centre.
ScreenPoint viewport_anchor(const WorkbenchApp& app, std::optional<ScreenPoint> pointer) {
  // The rectangle is the one stored at the last pass that showed the viewport, because key actions
  // run before the new layout is computed.
  if (pointer && inside(app.view.rect, *pointer)) return *pointer;
  return centre_of(app.view.rect);
}

// Planes 1 and 2 are top and right, and any other number falls to the front plane. An entity
// becomes the general value other; which entity it was is kept separately in app.selected_entity.
Selection selection_of(const viewport::ViewportPick& pick) {
  switch (pick.kind) {
    case viewport::PickKind::plane:
      if (pick.plane == 1) return Selection::top_plane;
      if (pick.plane == 2) return Selection::right_plane;
      return Selection::front_plane;
    case viewport::PickKind::sketch: return Selection::sketch1;
    case viewport::PickKind::feature: return Selection::boss_extrude1;
    case viewport::PickKind::entity: return Selection::other;
    default: return Selection::none;
  }
}

// Reverse of selection_of for planes, sketch and feature. The trip is not complete: an entity pick
// becomes other, and other comes back as no pick.
viewport::ViewportPick pick_of(Selection selection) {
  switch (selection) {
    case Selection::front_plane: return viewport::ViewportPick::of_plane(0);
    case Selection::top_plane: return viewport::ViewportPick::of_plane(1);
    case Selection::right_plane: return viewport::ViewportPick::of_plane(2);
    case Selection::sketch1: return viewport::ViewportPick::of_sketch();
    case Selection::boss_extrude1: return viewport::ViewportPick::of_feature();
    case Selection::other:
    case Selection::feature:
    case Selection::none: break;
  }
  return viewport::ViewportPick::none();
}

// Opens a rectangle's width or height entry at the click; nothing when the entity is no longer
// a rectangle.
void open_edge_entry(WorkbenchApp& app, desktop::WindowPass& pass,
                     const viewport::EdgeRequest& request) {
  // The editor, the entity and its shape are each checked again, since the actions applied earlier
  // in the same outcome may have changed the sketch after the click was recorded.
  sketch::SketchEditor* editor = sketch_editor_of(app);
  if (editor == nullptr) return;
  const sketch::Entity* entity = sketch::find_entity(editor->sketch, request.rectangle);
  if (entity == nullptr) return;
  const auto* rectangle = std::get_if<sketch::Rectangle>(&entity->shape);
  if (rectangle == nullptr) return;
  const ui::Length length =
      request.edge == sketch::RectangleSide::width ? rectangle->width : rectangle->height;
  // The exact form of the length is used, so the entry starts from the stored nanometre value
  // rather than a rounded one.
  std::string text = ui::format_nm_exact(static_cast<std::int64_t>(length.nm));
  editor->dimension_box = sketch::DimensionBox{
      sketch::FieldText{text, std::nullopt},
      sketch::dimension_target::RectangleSide{request.edge, request.rectangle},
      request.pointer.x, request.pointer.y};
  // The box above took a copy of the text, which leaves the string free to be moved here as the
  // last use. Both hold the same text, and that equality is what lets follow_focus_request select
  // it all.
  focus_text_field(app, pass, text_field_widget_id(TextField::value_pop_up), std::move(text));
}

// Applies one recorded action to the open sketch. Without a sketch editor the action is dropped,
// which also covers an earlier action of the same frame having closed it.
void apply_viewport_action(WorkbenchApp& app, desktop::WindowPass& pass,
                           const viewport::ViewportAction& action) {
  sketch::SketchEditor* editor = sketch_editor_of(app);
  if (editor == nullptr) return;
  std::visit(
      platform::Overloaded{
          [&](const viewport::action::DragEnd& a) {
            (void)sketch::drop_dragged_point(*editor, a.dragged, a.target);
          },
          [&](const viewport::action::ToolPoint& a) {
            (void)sketch::apply_drawing_click(*editor, a.target);
          },
          [&](const viewport::action::SelectEntity& a) {
            // The dimension box belongs to the previous selection, so it is closed before the
            // entry fields are refreshed for the new one.
            sketch::select_sketch_entity(*editor, a.entity);
            editor->dimension_box.reset();
            sketch::sync_entry_fields(*editor);
          },
          [&](const viewport::action::RelationPoint& a) {
            // Only a starting value: both branches below overwrite it.
            sketch::RelationPick pick = sketch::PointRef{};
            if (const auto* ref = std::get_if<sketch::PointRef>(&a.point)) {
              pick = *ref;
            } else {
              // std::get throws std::bad_variant_access for any other alternative, so a further
              // kind of point needs a branch of its own before this one.
              pick = sketch::PickedLine{std::get<viewport::action::LineEnds>(a.point).line};
            }
            (void)sketch::pick_relation_point(*editor, pick);
          },
          [&](const viewport::action::PlaceDistance& a) {
            // The new distance's value box takes the keyboard, as a clicked edge's does.
            if (sketch::place_dimension(*editor, sketch::Position{a.x_nm, a.y_nm}, a.pointer.x,
                                        a.pointer.y)) {
              // Relies on place_dimension returning true only when it has filled dimension_box,
              // which is read here without a check.
              focus_text_field(app, pass, text_field_widget_id(TextField::value_pop_up),
                               editor->dimension_box->field.text);
            }
          },
          [&](const viewport::action::SelectRelation& a) {
            // A selected relation excludes picked points, a selected entity and an open value box,
            // so all three are cleared first. The entry fields are synced against that empty
            // state, and the relation is selected last.
            editor->picked_points.clear();
            editor->selection.reset();
            editor->dimension_box.reset();
            sketch::sync_entry_fields(*editor);
            sketch::select_relation(*editor, a.relation);
          },
          [&](const viewport::action::OpenDimensionEntry& a) {
            open_dimension_entry(app, pass, a.relation, a.pointer);
          },
      },
      action);
}

}  // namespace

// Works out the keyboard holder from ImGui's state as the previous pass left it, and corrects
// app.viewport_focused on the way. It must run before shortcut_actions, which uses the result to
// decide which keys belong to the viewport or to a text field.
FrameFocus frame_focus(WorkbenchApp& app) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // An active item alone is not enough, since a held button is active too; the text input state
  // must belong to that same item.
  const bool typing = g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
  // A keyboard navigation target counts only while its highlight is visible, so an id left behind
  // by a mouse click does not take the focus from the viewport.
  const bool navigated_away = g.NavId != 0 && !g.NavDisableHighlight && g.NavId != ui::kViewportWidgetId;
  if (typing || navigated_away) app.viewport_focused = false;
  FrameFocus focus;
  const auto widget = ui::focused_widget(app.viewport_focused);
  focus.viewport = widget == ui::kViewportWidgetId;
  if (widget && is_text_field(*widget)) {
    focus.text_field = true;
  } else if (app.panels.project_panel && app.open_command_kind() == OpenCommand::none) {
    // The project panel can hold text inputs that is_text_field does not know, so while it is open
    // with no command, ImGui's own wish for text input decides.
    focus.text_field = ImGui::GetIO().WantTextInput;
  }
  return focus;
}

// Only collects action ids and changes nothing in the app; run_key_actions carries them out in
// this order. Combinations are tested from most to fewest modifiers, and the plain viewport
// letters come last, because Keys ignores extra modifiers.
std::vector<std::uint8_t> shortcut_actions(const WorkbenchApp& app, const FrameFocus& focus) {
  Keys keys;
  std::vector<std::uint8_t> out;
  const auto add = [&out](std::uint8_t action) { out.push_back(action); };
  const bool typing = focus.text_field;
  if (keys.take_char('k', true)) add(key_action::command_search);
  if (keys.take_char('d', true, true)) add(cmd::diagnostics);
  // While a text field has the focus, undo and redo stay with the field. Shift is tested first:
  // otherwise Ctrl+Shift+Z would be taken as Ctrl+Z and undo instead of redo.
  if (!typing && keys.take_char('z', true, true)) add(cmd::redo);
  if (!typing && keys.take_char('y', true)) add(cmd::redo);
  if (!typing && keys.take_char('z', true)) add(cmd::undo);
  if (keys.take_char('b', true)) add(cmd::rebuild);
  if (keys.take_char('.', true)) add(cmd::cancel_job);
  if (keys.take_char('n', true)) add(cmd::new_part);
  // Must stay ahead of plain Ctrl+S, which would otherwise match the same press and save without
  // asking for a new name.
  if (keys.take_char('s', true, true)) add(cmd::save_as);
  if (keys.take_char('s', true)) add(cmd::save);
  if (keys.take_char('o', true)) add(cmd::open_part);
  if (keys.take_char('w', true)) add(cmd::close_part);
  if (keys.take_char('q', true)) add(cmd::quit);
  if (keys.take_char('1', true)) add(cmd::front);
  if (keys.take_char('4', true)) add(cmd::right);
  if (keys.take_char('5', true)) add(cmd::top);
  if (keys.take_char('7', true)) add(cmd::isometric);
  if (keys.take_char('8', true)) add(cmd::normal_to);
  if (keys.take(desktop::f1_key_index(), false, false)) add(cmd::help);
  // Escape is read, not consumed: a text field reverts its edit on the same press.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) add(key_action::escape);

  // Single letters act only when the viewport has the focus and neither a pop-up nor the help is
  // open; elsewhere they are ordinary typing.
  const bool viewport_keys = focus.viewport && !app.pop_up && !app.panels.keyboard_help;
  if (!viewport_keys) return out;
  const sketch::SketchEditor* editor = sketch_editor_of(app);
  if (keys.take_char('f')) add(cmd::zoom_to_fit);
  // Ctrl+S was consumed above, so saving does not also open the shortcut bar. The same holds for
  // Ctrl+B and the chamfer key below.
  if (keys.take_char('s')) add(key_action::shortcut_bar);
  if (keys.take_named(ImGuiKey_Space)) add(cmd::view_orientation);
  // Shift+Z is asked for before Z; in the other order zooming in could never be reached.
  if (keys.take_char('z', false, true)) add(cmd::zoom_in);
  if (keys.take_char('z')) add(cmd::zoom_out);
  if (keys.take_named(ImGuiKey_Enter) || keys.take_named(ImGuiKey_KeyPadEnter)) {
    // Enter has two meanings by state: with an input half made it only drops the start point, and
    // otherwise it accepts the open command. With no command open it adds nothing.
    if (editor != nullptr && holds_start_point(*editor)) {
      add(key_action::drop_start_point);
    } else if (app.open_command_kind() != OpenCommand::none) {
      add(cmd::ok);
    }
  }
  // These letters need the sketch editor; without it they are not consumed and have no effect.
  if (editor != nullptr) {
    if (keys.take_char('l')) add(cmd::line);
    if (keys.take_char('r')) add(cmd::rectangle);
    if (keys.take_char('c')) add(cmd::circle);
    if (keys.take_char('a')) add(cmd::centerpoint_arc);
    if (keys.take_char('t')) add(cmd::tangent_arc);
    if (keys.take_char('x')) add(cmd::centerline);
    if (keys.take_char('b')) add(cmd::chamfer);
    if (keys.take_named(ImGuiKey_Delete) || keys.take_named(ImGuiKey_Backspace)) add(cmd::delete_);
  }
  return out;
}

// Each press undoes one layer, from the innermost out: pop-up, value box, drag, picks, half-made
// input, selection, and at last the command itself. With a value box open over a selected entity,
// for example, the first press closes the box, the second clears the selection and the third
// leaves the sketch.
void escape_key(WorkbenchApp& app, desktop::WindowPass& pass) {
  // While one of these questions or windows is open, Escape changes nothing here and leaves the
  // focus where it is.
  if (app.panels.keyboard_help || app.session().remote_question_open() || app.remote_window ||
      app.discard_sketch_question || app.library_settings_window) {
    return;
  }
  // The lambda lets each layer return as soon as it has handled the press, while the focus step
  // after it still runs in every case.
  [&] {
    if (app.pop_up) {
      app.pop_up.reset();
      return;
    }
    if (sketch::SketchEditor* editor = sketch_editor_of(app)) {
      if (editor->dimension_box) {
        editor->dimension_box.reset();
        return;
      }
      // Abandons the drag by resetting the gesture to its default, so no DragEnd is left to come
      // from it.
      if (app.view.gesture.kind != viewport::GestureKind::none) {
        app.view.gesture = {};
        return;
      }
      if (!editor->picked_points.empty() || editor->pending_dimension) {
        editor->picked_points.clear();
        editor->pending_dimension.reset();
        return;
      }
      // A true result means there was something to cancel, and that used up this press.
      if (sketch::cancel_pending_input(*editor)) return;
      if (editor->selection || editor->selected_relation) {
        sketch::select_sketch_entity(*editor, std::nullopt);
        sketch::select_relation(*editor, std::nullopt);
        return;
      }
    }
    // With no command open, a press closes the project panel, else the parts library, else clears
    // the selection; just one of the three happens.
    if (app.open_command_kind() == OpenCommand::none) {
      if (app.panels.project_panel) {
        app.panels.project_panel = false;
      } else if (app.panels.parts_library) {
        app.panels.parts_library = false;
      } else {
        app.selection = Selection::none;
      }
      return;
    }
    // The sketch editor has its own way out, which can raise the discard question; the other
    // commands are simply cancelled.
    if (sketch_editor_of(app) != nullptr) {
      escape_sketch_editor(app, pass);
    } else {
      cancel_open_command(app, pass);
    }
  }();
  // The question takes the keyboard focus itself.
  if (!app.discard_sketch_question) focus_widget(app, pass, ui::kViewportWidgetId);
}

// The list was gathered before any action ran, so an earlier action may have changed the app; each
// case reads the state it needs at its own turn.
void run_key_actions(WorkbenchApp& app, desktop::WindowPass& pass,
                     const std::vector<std::uint8_t>& actions, std::optional<ScreenPoint> pointer) {
  for (const std::uint8_t action : actions) {
    switch (action) {
      case cmd::view_orientation:
        open_view_orientation_menu(app, pass, viewport_anchor(app, pointer));
        break;
      case key_action::command_search: open_command_search(app, pass); break;
      case key_action::shortcut_bar:
        app.pop_up = ShortcutBarPopUp{viewport_anchor(app, pointer)};
        pass.request_repaint();
        break;
      case key_action::escape: escape_key(app, pass); break;
      case key_action::drop_start_point:
        // The editor is looked up again because an Escape or a command earlier in the list may
        // have closed it.
        if (sketch::SketchEditor* editor = sketch_editor_of(app)) sketch::cancel_pending_input(*editor);
        break;
      // Command ids and key actions share one number range, so every id without a case above is
      // passed on as a command. A new key action needs its own case here.
      default: (void)run_command(app, pass, action); break;
    }
  }
}

// Pulls the corner back from the right and bottom edges, then applies the left and top margins,
// which win when the area is too small. In an area from 0 to 1000 wide, a pop-up of width 210
// anchored at x = 900 moves to 1000 - 236 = 764.
ScreenPoint pop_up_corner(ScreenPoint anchor, float width, float height, ui::Rect area) {
  float x = std::min(anchor.x, area.x1 - (width + 26));
  float y = std::min(anchor.y, area.y1 - (height + 4));
  x = std::max(x, area.x0 + 4);
  y = std::max(y, area.y0 + 4);
  return {x, y};
}

// Places the box 12 right of and below the click so that it does not cover the point, and keeps 8
// free at the edges. A click at x = 100 gives 112 where there is room; the left and top limits are
// applied last and so take precedence.
ScreenPoint value_entry_corner(ScreenPoint anchor, ui::Rect centre) {
  float x = std::min(anchor.x + 12, centre.x1 - 8 - kValueEntryWidth);
  float y = std::min(anchor.y + 12, centre.y1 - 8 - kValueEntryHeight);
  x = std::max(x, centre.x0 + 8);
  y = std::max(y, centre.y0 + 8);
  return {x, y};
}

// Returns a string of its own, which stays valid after the box it describes is closed.
std::string value_entry_title(const sketch::SketchEditor& editor, const sketch::DimensionBox& box) {
  return std::visit(
      platform::Overloaded{
          [](const sketch::dimension_target::RectangleSide& t) {
            return fmt::format("Smart Dimension: {}",
                               t.side == sketch::RectangleSide::width ? "Width" : "Height");
          },
          [&](const sketch::dimension_target::ExistingDistance& t) {
            const sketch::SketchRelation* relation = sketch::find_relation(editor.sketch, t.relation);
            // The relation may be gone from the sketch while its box is still open; then the
            // number alone is shown, as in D3.
            if (relation == nullptr) return fmt::format("D{}", t.relation);
            return fmt::format("D{} · {} · {}", t.relation, sketch::relation_kind_name(*relation),
                               sketch::relation_operands_text(*relation));
          },
          [](const sketch::dimension_target::NewDistance& t) {
            return fmt::format("New {} distance · {} to {}", t.axis == sketch::Axis::x ? "X" : "Y",
                               sketch::point_ref_name(t.from), sketch::point_ref_name(t.to));
          },
      },
      box.target);
}

std::string_view value_entry_help(const sketch::SketchEditor& editor,
                                  const sketch::DimensionBox& box) {
  // Tested ahead of the kind of target, so whatever measures a diameter gets the diameter text.
  if (sketch::measures_diameter(editor.sketch, box.target)) {
    return "\u00d8 the diameter: twice the distance from the centerline. Solved locally.";
  }
  if (std::holds_alternative<sketch::dimension_target::RectangleSide>(box.target)) {
    return "The rectangle's own width or height (it keeps its shape).";
  }
  return "A positive length; its direction is kept. Solved locally.";
}

// Gives the title and size before anything is drawn, because the corner is clamped with that size.
// The heights are computed from row counts and have to follow any change in a menu's entries.
PopUpLook pop_up_look(const WorkbenchApp& app, const PopUp& pop_up) {
  return std::visit(
      platform::Overloaded{
          [&](const ShortcutBarPopUp&) {
            // Four entries give 30 * 4 + 70 = 190 in height, and the three shown during a depth
            // entry give 160.
            const int entries = app.open_command_kind() == OpenCommand::depth_entry ? 3 : 4;
            return PopUpLook{"Shortcut bar (S)", 210, 30.0f * static_cast<float>(entries) + 70};
          },
          [](const ViewOrientationPopUp&) {
            return PopUpLook{"View Orientation (Space)", 210, 190};
          },
          [&](const FileMenuPopUp&) {
            // Eleven commands, then Recent and its rows (one line when there are none).
            const auto recent = std::max<std::size_t>(app.file_choices.recent().entries.size(), 1);
            // An empty recent list still takes one row, so the height is 400 + 30 = 430; five
            // entries make it 550.
            return PopUpLook{"File", 300, 400 + 30.0f * static_cast<float>(recent)};
          },
          [](const CommandSearchPopUp&) { return PopUpLook{"Search commands", 460, 320}; },
          [](const MoreCommandsPopUp& p) {
            const float rows = static_cast<float>(p.ids.size());
            return PopUpLook{std::string(kMoreCommandsTitle), 210, 30.0f * rows + 70};
          },
      },
      pop_up);
}

// Tells how the solid on screen relates to the part: none without both a sketch and an extrusion
// or revolve, current when document and revision both match, otherwise pending or stale depending
// on whether a job is running.
viewport::ResultState viewport_result_state(const WorkbenchApp& app) {
  const session::Session& s = app.session();
  const bool base = s.has_extrusion() || s.part().content.revolve.has_value();
  if (!base || !s.has_sketch()) return viewport::ResultState::none;
  // The revision alone would not do: after another part is opened, its number could equal that of
  // the result still held from the earlier document.
  if (s.displayed() && s.displayed()->stamp.document == s.part().id &&
      s.displayed()->part_revision == s.part().revision) {
    return viewport::ResultState::current;
  }
  return s.pending_job() ? viewport::ResultState::pending : viewport::ResultState::stale;
}

// Gathers a read-only picture of the app for the viewport, which never sees the app itself. What
// it sends back is handled by apply_viewport_outcome.
viewport::ViewportInput build_viewport_input(const WorkbenchApp& app) {
  const session::Session& s = app.session();
  viewport::ViewportInput in;
  const auto& content = s.part().content;
  if (const auto rectangle = sketch::as_simple_rectangle(content)) {
    in.rectangle = viewport::RectangleSize{rectangle->width.nm, rectangle->height.nm};
    in.plain_box = true;
  }
  // Nanometres to millimetres: a depth of 25,000,000 nm becomes 25.0.
  if (content.extrusion) in.depth_mm = static_cast<double>(content.extrusion->depth_nm) / 1e6;
  if (const sketch::SketchEditor* editor = sketch_editor_of(app)) {
    // While a sketch is being edited the working copy is drawn, not the part's stored sketch, so
    // unsaved changes show at once.
    in.sketch = editor->sketch;
    viewport::SketchEditorView view;
    view.tool = editor->tool;
    view.distance_pending = editor->pending_dimension.has_value();
    if (editor->selection) view.selected_entity = editor->selection->id;
    view.selected_relation = editor->selected_relation;
    view.pending = editor->pending;
    view.chain = editor->chain;
    view.picked_points = editor->picked_points;
    view.pending_dimension = editor->pending_dimension;
    in.editor = std::move(view);
  } else {
    in.sketch = content.sketch;
  }
  // The Boss-Extrude1 panel keeps the preview depth at the last depth that read.
  if (const auto* feature = std::get_if<FeatureEditor>(&app.open_command);
      feature != nullptr && !feature->revolve) {
    // Only the extrusion entry has a preview depth; a revolve uses the same editor type and is
    // left out by the test above.
    in.preview_depth_mm = feature->depth_mm;
  }
  // A result of another document is not drawn. One of an older revision of this document still is,
  // and result_state marks it as pending or stale.
  const bool same_document = s.displayed() && s.displayed()->stamp.document == s.part().id;
  if (same_document) {
    const auto& shown = *s.displayed();
    if (shown.profile_result) {
      // A result with a profile brings its own mesh; one without is drawn as a box from its three
      // sizes.
      in.displayed_mesh = shown.profile_result->extrusion;
    } else {
      in.analytic_box = viewport::AnalyticBox{shown.size_mm[0], shown.size_mm[1], shown.size_mm[2],
                                              shown.part_revision};
    }
    in.displayed_revision = shown.part_revision;
    if (shown.route == session::JobRoute::remote) {
      in.route = viewport::route::RemoteWorker{""};
    } else {
      in.route = viewport::route::NativeWorker{};
    }
  }
  in.part_revision = s.part().revision;
  in.draft_status = s.draft_status_text();
  in.selection = pick_of(app.selection);
  in.result_state = viewport_result_state(app);
  // Being turned matters only with a mesh to show, so the box form of a result never sets it.
  if (same_document && s.displayed()->turned && in.displayed_mesh) {
    in.turned = true;
    // The faces of the present revision's solid are found by its section; the editor's working
    // copy may already differ, so only the part's own sketch is read.
    if (in.result_state == viewport::ResultState::current && !sketch_editor_of(app)) {
      // The section may fail the check, in which case the list stays empty and the solid is still
      // drawn as turned.
      if (const auto section = sketch::check_turned_section(content.sketch)) {
        for (const solids::Vertex& v : section->section.vertices) {
          in.turned_section.push_back({v.diameter_nm, v.z_nm, v.edge_id});
        }
      }
    }
  }
  return in;
}

// Order matters: sketch actions first, then the selection, then a double click's command, so that
// the command starts with the new selection in place.
void apply_viewport_outcome(WorkbenchApp& app, desktop::WindowPass& pass,
                            const viewport::ViewportOutcome& outcome) {
  for (const auto& action : outcome.actions) apply_viewport_action(app, pass, action);
  // Unchanged has to be filtered out here, because selection_of would turn it into none and clear
  // the selection on every idle frame.
  if (outcome.selection_change.kind != viewport::PickKind::unchanged) {
    app.selection = selection_of(outcome.selection_change);
    if (outcome.selection_change.kind == viewport::PickKind::entity) {
      app.selected_entity = outcome.selection_change.entity;
    }
  }
  if (outcome.double_click_pick.kind == viewport::PickKind::sketch) {
    (void)run_command(app, pass, cmd::edit_sketch);
  } else if (outcome.double_click_pick.kind == viewport::PickKind::feature) {
    (void)run_command(app, pass, cmd::edit_feature);
  }
  // Comes after the actions because selecting an entity closes the dimension box; opened earlier,
  // the new entry could be closed again in the same frame.
  if (outcome.edge_request) open_edge_entry(app, pass, *outcome.edge_request);
}

// Carries a focus request across frames. ImGui acts on an activation only in a later frame, so the
// request stays until the focus is seen to have arrived or the tries run out; with tries_left at
// 3, the third unsuccessful pass drops it.
void follow_focus_request(WorkbenchApp& app, desktop::WindowPass& pass) {
  if (!app.focus_request) return;
  FocusRequest& request = *app.focus_request;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (request.widget == ui::kViewportWidgetId) {
    // The viewport holds the keyboard through the shell's flag, once its region is drawn.
    if (app.registry().find("Viewport")) {
      // The registry is emptied at the start of each pass, so finding the viewport in it means it
      // was drawn in this one.
      app.viewport_focused = true;
      // A text input left active would be seen as typing by frame_focus in the next pass, which
      // would take the focus from the viewport again.
      if (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId) ImGui::ClearActiveID();
      app.focus_request.reset();
      return;
    }
  } else {
    const bool focused = g.ActiveId == request.widget && g.InputTextState.ID == request.widget;
    if (focused) {
      // Everything is selected only while the field still holds the requested text, so the next
      // key replaces the old value but never something the user has already typed.
      if (request.text && g.InputTextState.TextA.Size > 0 &&
          std::string_view(g.InputTextState.TextA.Data) == *request.text) {
        g.InputTextState.SelectAll();
      }
      // This destroys the object that request refers to, so nothing may read it afterwards.
      app.focus_request.reset();
      return;
    }
  }
  if (request.widget != ui::kViewportWidgetId) {
    ImGui::ActivateItem(request.widget);
    // As a text field's activation for typing: a plain activation takes a text field only while
    // the keyboard was the last input, so a field opened by a click would not take it.
    g.NavNextActivateFlags |= ImGuiActivateFlags_PreferInput;
  }
  // Without another frame the activation would not take effect, nor would the next try run, until
  // some other input arrived.
  pass.request_repaint();
  // The last try was this one.
  if (--request.tries_left <= 0) app.focus_request.reset();
}

namespace {

constexpr ImGuiWindowFlags kFloatingFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;

// A floating area above everything else at the corner; records it under its title.
void begin_floating(const char* id, ScreenPoint corner, float width, float height) {
  ImGui::SetNextWindowPos(ImVec2(corner.x, corner.y));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin(id, nullptr, kFloatingFlags);
  // Done on each frame, so among these areas the one begun last lies on top: a pop-up covers the
  // value entry.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

}  // namespace

// Draws one complete frame. The numbered steps depend on their order: keys before layout, drawing
// before its outcome is applied, and the focus request after everything it might refer to has been
// drawn.
void WorkbenchApp::frame_pass(desktop::WindowPass& pass) {
  // 1. Count.
  ++painted_frames_;
  if (start_.smoke) start_.smoke->set_painted_frames(painted_frames_);
  // The registry describes just the current frame; records from the last one would let lookups
  // find controls that are no longer drawn.
  registry_.clear();
  // The old palette still holds the mode of the last pass, so this comparison has to come before
  // the palette is rebuilt below.
  if (!theme_applied_ || pass.dark_mode != palette_.dark) {
    ui::apply_theme(pass.dark_mode);
    theme_applied_ = true;
  }
  palette_ = ui::make_palette(pass.dark_mode);

  // 2. Focus, 3. keyboard, 4. actions.
  const FrameFocus focus = frame_focus(*this);
  const auto actions = shortcut_actions(*this, focus);
  const ImGuiIO& io = ImGui::GetIO();
  std::optional<ScreenPoint> pointer;
  // Stays empty when ImGui has no valid mouse position; menus opened by key then use the
  // viewport's centre.
  if (ImGui::IsMousePosValid()) pointer = ScreenPoint{io.MousePos.x, io.MousePos.y};
  run_key_actions(*this, pass, actions, pointer);

  // 5. Regions and layout.
  const ImGuiViewport* main = ImGui::GetMainViewport();
  content_rect_ = {main->WorkPos.x, main->WorkPos.y, main->WorkPos.x + main->WorkSize.x,
                   main->WorkPos.y + main->WorkSize.y};
  // Read after the key actions and then kept for the whole layout, so all regions agree even if a
  // control drawn in this pass opens or closes a command.
  const OpenCommand open = open_command_kind();
  const ui::LayoutFlags flags{panels.diagnostics_drawer, panels.parts_library,
                              open != OpenCommand::none};
  const auto layout = ui::window_layout(content_rect_, flags);
  // The project panel takes the centre only when no command is open; opening a command brings the
  // viewport back although the panel's flag stays set.
  const bool viewport_shown = !(panels.project_panel && open == OpenCommand::none);
  // The panel's selected item is what the review area reviews.
  if (!viewport_shown) collaboration::update_review_selection(project_screen, *collab_);
  // Filled by the viewport callback during drawing, and left empty when that callback does not
  // run.
  std::optional<viewport::ViewportOutcome> outcome;
  LayoutState state{panels, open, false, {}, &session_->event_log()};
  if (const auto* entry = std::get_if<FeatureEditor>(&open_command)) {
    state.revolve_entry = entry->revolve;
  }
  place_part_panels(*this, pass, state);
  // These callbacks hold references to this function's locals, so the state must not outlive the
  // pass. They run later, when draw_window_layout reaches their region.
  state.title_bar = [&](const ui::Rect& r) { title_bar(*this, pass, r); };
  state.command_tabs = [&](const ui::Rect& r) { command_tabs(*this, r); };
  state.command_bar = [&](const ui::Rect& r) { command_bar(*this, pass, r); };
  state.view_tools = [&](const ui::Rect& r) { view_tools(*this, pass, r); };
  state.status_bar = [&](const ui::Rect& r) { status_bar(*this, pass, r); };
  state.units = [&](const ui::Rect&) { units_and_diagnostics(*this, pass); };
  state.viewport = [&](const ui::Rect& rect) {
    const viewport::ViewportInput input = build_viewport_input(*this);
    viewport::ImDrawListPainter painter(*ImGui::GetWindowDrawList());
    viewport::ViewportContext ctx{painter, *textures_, registry_, viewport_focused,
                                  io.DisplayFramebufferScale.x, pass.pointer_events};
    // The outcome is only stored here. Applying it at once would change the sketch and the open
    // command while the other regions are still being drawn from them.
    outcome = viewport::viewport_panel(ctx, rect, view, input,
                                       viewport::make_theme_colours(palette_));
  };
  // Several callbacks below use this context by reference, as they do the preview and project
  // contexts, so all three must stay in scope until the layout has been drawn.
  library::LibraryPanelContext library_ctx{*library_,
                                           library_panels,
                                           registry_,
                                           palette_,
                                           panels.diagnostics_drawer,
                                           text_field_widget_id(TextField::library_search),
                                           focus_request && focus_request->widget ==
                                               text_field_widget_id(TextField::library_search),
                                           [&](std::uint8_t id) { return run_command(*this, pass, id); },
                                           [&] { pass.request_repaint(); },
                                           [&] { (void)run_command(*this, pass, cmd::library_settings); }};
  state.library = [&](const ui::Rect& rect) { library::library_panel(library_ctx, rect); };
  collaboration::AssemblyPreviewContext preview_ctx{
      project_screen, *collab_, registry_, palette_, {repaint_, assembly_loaders_},
      *textures_, io.DisplayFramebufferScale.x,
      [this] { open_path_window(*this, PathWindowMode::layout_file); }};
  collaboration::ProjectPanelContext project_ctx{
      project_screen, *collab_, registry_, palette_, panels.project_panel,
      [&](std::uint8_t id) { return run_command(*this, pass, id); },
      [&] { pass.request_repaint(); },
      [&] { collaboration::assembly_preview_controls(preview_ctx); },
      [this](collaboration::ExchangeField field) { open_exchange_browser(*this, field); }};
  state.project = [&](const ui::Rect& rect) {
    collaboration::project_panel(project_ctx, rect);
    // The review area, drawn next, reviews what the panel selected in this frame.
    collaboration::update_review_selection(project_screen, *collab_);
  };
  state.library_details = [&] { library::part_details_panel(library_ctx); };
  // The centre: the assembly preview while the panel keeps the 3D view on, else the review area.
  state.project_screen = [&](const ui::Rect& rect) {
    // Read when the centre is drawn, so it reflects the panel's setting at that moment.
    if (project_screen.preview.three_d) {
      collaboration::assembly_preview_area(preview_ctx, rect);
      return;
    }
    collaboration::project_review_screen(
        {*collab_, project_screen, registry_, palette_, std::chrono::steady_clock::now()}, rect);
  };
  // One borderless window under everything holds the regions.
  ImGui::SetNextWindowPos(main->WorkPos);
  ImGui::SetNextWindowSize(main->WorkSize);
  // The three overrides let the regions reach the window's very edge. Begin reads them, so they
  // are popped straight after it and the contents get the normal style; the pop count must match
  // the pushes.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("##workbench", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  draw_window_layout(state, layout, palette_, registry_);
  ImGui::End();
  // Kept for later passes, where viewport_anchor uses it before a layout exists. While the
  // viewport is hidden the last rectangle stays.
  if (viewport_shown) view.rect = layout.centre;
  if (outcome) apply_viewport_outcome(*this, pass, *outcome);

  // The value-entry pop-up over the viewport.
  if (const sketch::SketchEditor* editor = sketch_editor_of(*this);
      editor != nullptr && editor->dimension_box && viewport_shown) {
    const auto& box = *editor->dimension_box;
    const ScreenPoint corner = value_entry_corner({box.at_x, box.at_y}, layout.centre);
    // Made before the pop-up runs and kept as a copy, because box refers into dimension_box, which
    // a discard resets while the title is still needed for the record at the end.
    const std::string title = value_entry_title(*editor, box);
    const std::string help(value_entry_help(*editor, box));
    begin_floating("##value-entry", corner, kValueEntryWidth, kValueEntryHeight);
    // The same editor, fetched without const because the pop-up writes the typed text into its
    // box.
    sketch::SketchEditor* open_editor = sketch_editor_of(*this);
    const ValuePopUpOutcome entry = dimension_value_popup(
        kValueEntryWidth, title, help, *open_editor->dimension_box, registry_, palette_);
    ImGui::End();
    // Acted on after the window has ended, since both branches may remove the box it was drawing.
    // Applying comes first if both flags are set.
    if (entry.apply) {
      apply_dimension_entry(*this, pass);
    } else if (entry.discard) {
      open_editor->dimension_box.reset();
      focus_widget(*this, pass, ui::kViewportWidgetId);
    }
    registry_.record_control({title, ui::ControlKind::label,
                              {corner.x, corner.y, corner.x + kValueEntryWidth,
                               corner.y + kValueEntryHeight},
                              true, false, {}});
  }

  // 6. Pop-up.
  if (pop_up) {
    const PopUpLook look = pop_up_look(*this, *pop_up);
    // The corner of the content is only a starting value; each kind of pop-up sets its own anchor
    // below.
    ScreenPoint anchor{content_rect_.x0, content_rect_.y0};
    std::visit(platform::Overloaded{
                   [&](const ShortcutBarPopUp& p) { anchor = p.anchor; },
                   [&](const ViewOrientationPopUp& p) { anchor = p.anchor; },
                   [&](const FileMenuPopUp& p) { anchor = p.anchor; },
                   [&](const MoreCommandsPopUp& p) { anchor = p.anchor; },
                   [&](const CommandSearchPopUp&) {
                     // Centres the search: with content from 0 to 1400 and a width of 460, x is
                     // (1400 - 460) / 2 = 470.
                     anchor = {(content_rect_.x0 + content_rect_.x1 - look.width) / 2,
                               content_rect_.y0 + 60};
                   },
               },
               *pop_up);
    const ScreenPoint corner = pop_up_corner(anchor, look.width, look.height, content_rect_);
    const ui::Rect rect{corner.x, corner.y, corner.x + look.width, corner.y + look.height};
    registry_.record_control({look.title, ui::ControlKind::label, rect, true, false, {}});
    begin_floating("##pop-up", corner, look.width, look.height);
    // The chosen command is remembered and run after the window has ended, because it may replace
    // the pop-up whose query the panel is editing.
    std::optional<CommandId> searched;
    if (auto* search = std::get_if<CommandSearchPopUp>(&*pop_up)) {
      searched = command_search_panel(look.width, search->query, *this, palette_);
    } else if (const auto menu = command_menu_of(*this, *pop_up)) {
      command_menu(*this, pass, *menu, pass.macos ? "Cmd" : "Ctrl", palette_);
    }
    ImGui::End();
    if (searched) {
      // Closed before the command runs, so that a command which opens a pop-up of its own does not
      // have it closed again.
      pop_up.reset();
      (void)run_command(*this, pass, *searched);
    }
    // A click outside closes the pop-up, and a missing pointer counts as outside. The flag spares
    // the click that opened it, which lies outside the new area and would otherwise close it in
    // the same frame.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !pop_up_opened_by_click &&
        !(pointer && inside(rect, *pointer))) {
      pop_up.reset();
    }
  }
  // Cleared on every pass, with or without a pop-up, so the exception holds for a single frame
  // only.
  pop_up_opened_by_click = false;

  // 7. File windows, then the Parts Library settings.
  draw_file_windows(*this, pass);
  draw_library_settings(*this, pass);

  // 8. Remote windows.
  remote_windows_frame(*this, pass);

  // 9. Keyboard help.
  draw_keyboard_help(*this, pass);

  // 10. Focus request.
  follow_focus_request(*this, pass);

  // 11. Focus ring.
  ui::draw_focus_ring(registry_, palette_, ui::focused_widget(viewport_focused));

  // 12. Repaint.
  if (work_under_way()) pass.request_repaint_after(0.030);
  if (ui::toolkit_fading()) pass.request_repaint_after(0.016);
  constexpr int kSettlingRepaints = 8;
  // Allows at most eight settling repaints in a row, and the count starts again once the toolkit
  // is at rest. Without the limit, a toolkit that never settled would keep the loop painting
  // without end.
  if (!ui::toolkit_settling()) {
    settling_repaints = 0;
  } else if (settling_repaints < kSettlingRepaints) {
    ++settling_repaints;
    pass.request_repaint();
  }

  // 13. A job handed to the local worker in this pass usually answers within a few
  // milliseconds: the loop waits that long for its reply, so that the rebuilt solid is drawn in
  // this frame's place rather than a frame later.
  const std::optional<session::PendingJob>& job = session_->pending_job();
  // The counter shows that a job was started since the value was noted, and the job must still be
  // waiting. Remote jobs are left out, so a slow reply never holds up the loop here.
  if (session_->job_counter() != jobs_before_pass_ && job &&
      job->route == session::JobRoute::local) {
    pass.expect_result_within(kLocalReplyWait);
  }
}

}  // namespace hv::shell
