/*
 * Draws the assembly preview in two parts that share the ProjectScreenState: the area with the
 * layout row, view and notice, and the panel controls that change the view's key. A layout path
 * goes to the loader, which gives a view; the view is polled each frame it is drawn and counts as
 * loaded once it has a summary. Refusals and load or drawing failures end up as the preview's
 * notice, except those of saving, which stay in the open editor. Buttons can drop the view in the
 * middle of a frame, so the functions return early or test the view again before using it.
 */
#include "workbench/collaboration/assembly_preview.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/unicode.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/list_widgets.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/short_id.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/assembly_draw.hpp"
#include "workbench/viewport/painter.hpp"
#include "workbench/viewport/theme_colours.hpp"

namespace hv::collaboration {
namespace {

using ui::PaletteEntry;

constexpr float kLayoutButtonRoom = 122;
constexpr float kMinLayoutField = 60;
constexpr float kSpaceBeforeReload = 6;
constexpr float kDetailsHeight = 120;
constexpr float kButtonPadding = 16;

void record(ui::AccessibilityRegistry& registry, std::string_view label, ui::ControlKind kind) {
  internal::record_item(registry, std::string(label), kind);
}

void text_line(ui::AccessibilityRegistry& registry, std::string_view text, ui::Rgba colour,
               bool wrap = false) {
  internal::colour_label(registry, text, colour, wrap);
}

// The one caption fills all three text arguments; a button whose texts differ calls
// ui::labelled_button itself.
bool button(ui::AccessibilityRegistry& registry, std::string_view caption, bool enabled = true) {
  return ui::labelled_button(caption, caption, caption, enabled, "", registry);
}

void no_pan(viewport::AssemblyViewKey& key) {
  key.pan_x = 0;
  key.pan_y = 0;
}

// The last revision is the head. The pointer leads into collab.view, so take it anew each frame
// and do not keep it across a change of the revisions.
const records::Revision* head_of(const CollabUi& collab) {
  if (!collab.view || collab.view->revisions.empty()) return nullptr;
  return &collab.view->revisions.back();
}

// Starts the loader on the layout path; a refusal becomes the notice.
void load_layout(AssemblyPreviewContext& ctx, const records::Revision& head,
                 const std::string& path) {
  viewport::AssemblyPreviewState& preview = ctx.screen.preview;
  preview.notice.reset();
  auto loader = viewport::start_assembly_loader(head, path, ctx.loader);
  if (!loader) {
    // A refused start leaves preview.view as it was, so a caller replacing a layout drops the old
    // view first.
    preview.notice = std::move(loader.error());
    return;
  }
  preview.view = viewport::new_assembly_view(std::move(*loader));
}

// Returns whether the button was pressed. Callers must then stop drawing their row, because
// edit_layout may have dropped the view that the rest of the row reads.
bool edit_layout_button(AssemblyPreviewContext& ctx) {
  const bool clicked = button(ctx.registry, kEditLayoutText, head_of(ctx.collab) != nullptr);
  if (clicked) (void)edit_layout(ctx.screen, ctx.collab);
  return clicked;
}

// The editor in place of the path row and the view; a saved layout is loaded at once.
void layout_editor_rows(AssemblyPreviewContext& ctx) {
  LayoutEditorState& editor = *ctx.screen.layout_editor;
  const LayoutEditorAction action = draw_layout_editor(editor, ctx.palette, ctx.registry);
  if (action == LayoutEditorAction::cancel) {
    ctx.screen.layout_editor.reset();
    return;
  }
  if (action != LayoutEditorAction::save) return;
  const records::Revision* head = head_of(ctx.collab);
  if (head == nullptr) {
    // Both refusals leave the editor open, so the user's edits survive and the save can be tried
    // again.
    editor.refusal = "The project has no saved revision to lay out.";
    return;
  }
  auto saved = save_layout_editor(editor, head->record.model);
  if (!saved) {
    editor.refusal = std::move(saved.error());
    return;
  }
  // The path is copied out first: `editor` refers into the optional, and the reset below destroys
  // it.
  const std::string path = editor.path;
  ctx.screen.layout_editor.reset();
  ctx.screen.layout_path = path;
  // Without this, a refused load would leave the scene of the earlier layout on show under the new
  // path.
  ctx.screen.preview.drop_view();
  load_layout(ctx, *head, path);
}

// With no view: the path field, "Choose…" and "Load layout".
void layout_field_row(AssemblyPreviewContext& ctx) {
  viewport::AssemblyPreviewState& preview = ctx.screen.preview;
  float room = kLayoutButtonRoom + ui::label_width(kEditLayoutText) + kButtonPadding;
  if (ctx.choose_layout_file) room += ui::label_width(kChooseLayoutText) + kButtonPadding;
  // The field takes the width the buttons leave, and in a narrow window it stays at 60 even if the
  // buttons then run past the edge.
  const float width = std::max(kMinLayoutField, ImGui::GetContentRegionAvail().x - room);
  // An edit makes the old refusal out of date, so it goes at the first change.
  if (ui::path_field(ctx.screen.layout_path, kLayoutPathHint, width)) preview.notice.reset();
  // Asked while the path field is still the last item, before the buttons are drawn.
  const bool entered = ui::submitted_with_enter();
  record(ctx.registry, kLayoutPathName, ui::ControlKind::text_field);
  ImGui::SameLine();
  if (ctx.choose_layout_file) {
    if (ui::labelled_button(kChooseLayoutText, "choose-layout", kChooseLayoutName, true,
                            "Choose the layout file in the file browser", ctx.registry)) {
      ctx.choose_layout_file();
    }
    ImGui::SameLine();
  }
  const std::string path = ui::trimmed_path(ctx.screen.layout_path);
  const bool clicked = button(ctx.registry, "Load layout", !path.empty());
  ImGui::SameLine();
  if (edit_layout_button(ctx)) return;
  const records::Revision* head = head_of(ctx.collab);
  // Enter does not go through the disabled button, so the empty path has to be ruled out again
  // here. A path of three spaces trims to empty and starts nothing.
  if (!(clicked || entered) || path.empty() || head == nullptr) return;
  load_layout(ctx, *head, path);
}

// With a view: "Change layout" and the layout line.
void layout_view_row(AssemblyPreviewContext& ctx) {
  viewport::AssemblyPreviewState& preview = ctx.screen.preview;
  if (button(ctx.registry, "Change layout")) {
    preview.drop_view();
    // The label further down dereferences preview.view, which has just been dropped.
    return;
  }
  ImGui::SameLine();
  if (edit_layout_button(ctx)) return;
  ImGui::SameLine();
  internal::cut_label(ctx.registry,
                      layout_line_text(ui::trimmed_path(ctx.screen.layout_path), *preview.view),
                      ctx.palette[PaletteEntry::text], ctx.screen.layout_path);
}

void picked_instance_details(AssemblyPreviewContext& ctx, const viewport::AssemblySummary& summary,
                             std::size_t pick) {
  // A pick is a position in summary.order, whose entry is in turn an index into
  // summary.occurrences. With order {2, 0, 1}, pick 0 shows occurrence 2. Both steps are
  // bounds-checked, and a pick that does not fit draws nothing.
  if (pick >= summary.order.size() || summary.order[pick] >= summary.occurrences.size()) return;
  const placement::ExpandedOccurrence& o = summary.occurrences[summary.order[pick]];
  ImGui::BeginChild("picked-instance", {0, kDetailsHeight}, false);
  const ui::Rgba text = ctx.palette[PaletteEntry::text];
  const ui::Rgba muted = ctx.palette[PaletteEntry::muted_text];
  text_line(ctx.registry, o.id, text);
  text_line(ctx.registry, "Occurrence path", muted);
  text_line(ctx.registry, viewport::placement_path_text(summary, pick), text, true);
  text_line(ctx.registry, "World origin (mm)", muted);
  text_line(ctx.registry, world_origin_text(o.transform.translation_nm), text);
  ImGui::EndChild();
}

}  // namespace

void set_view_direction(viewport::AssemblyViewKey& key, ViewDirection direction) {
  struct Angles {
    double yaw;
    double pitch;
  };
  // The start value is already the iso pair, which is why the iso case below only breaks.
  Angles angles{45, kIsoPitch};
  switch (direction) {
    case ViewDirection::iso: break;
    case ViewDirection::front: angles = {0, 0}; break;
    case ViewDirection::top: angles = {0, 90}; break;
    case ViewDirection::right: angles = {90, 0}; break;
  }
  key.yaw_deg = angles.yaw;
  key.pitch_deg = angles.pitch;
  key.zoom = 1;
  no_pan(key);
}

void zoom_view(viewport::AssemblyViewKey& key, double factor) {
  const double old = key.zoom;
  key.zoom = std::clamp(old * factor, kMinZoom, kMaxZoom);
  // The ratio is taken after clamping, so the pan scales by the zoom that really happened. From
  // zoom 180, a factor of 1.25 asks for 225 and gets 200; the ratio is 1.111 and a pan of 0.09
  // becomes 0.1. At the limit the ratio is 1 and the pan stays put. The zoom must not be zero on
  // entry, as it is the divisor.
  const double ratio = key.zoom / old;
  key.pan_x *= ratio;
  key.pan_y *= ratio;
}

void fit_view(viewport::AssemblyViewKey& key) {
  key.zoom = 1;
  no_pan(key);
}

void toggle_isolate(viewport::AssemblyViewKey& key) {
  key.isolate = !key.isolate;
  fit_view(key);
}

void clear_pick(viewport::AssemblyViewKey& key) {
  key.selection.reset();
  // Without isolating, the visible parts do not change, so the user's zoom and pan are kept.
  if (!key.isolate) return;
  key.isolate = false;
  fit_view(key);
}

std::string world_origin_text(const std::array<std::int64_t, 3>& nm) {
  // A millimetre is 1e6 nm, so three decimals round to whole micrometres: 1499 nm prints as 0.001.
  const auto mm = [](std::int64_t v) { return fmt::format("{:.3f}", static_cast<double>(v) / 1e6); };
  return fmt::format("{}, {}, {}", mm(nm[0]), mm(nm[1]), mm(nm[2]));
}

std::string layout_line_text(std::string_view layout_path, const viewport::AssemblyViewState& view) {
  const std::string name = platform::with_replacement_characters(
      std::filesystem::path(layout_path).filename().string());
  // The view exists from the moment the loader starts, but its summary comes later; until then
  // there is no scene to name a revision for.
  const std::string loaded = view.summary ? ui::short_id(view.loader.revision) : "Loading\u2026";
  return fmt::format("Layout \u00b7 {} \u00b7 {}", name, loaded);
}

// The result says whether there was a head revision, not whether the editor opened: a refusal also
// returns true, with its text in the notice.
bool edit_layout(ProjectScreenState& screen, const CollabUi& collab) {
  const records::Revision* head = head_of(collab);
  if (head == nullptr) return false;
  screen.set_role(ProjectRole::owner);
  screen.set_tab(ProjectTab::tree);
  screen.selected.reset();
  // The screen is switched over before the steps that can refuse, so that the preview area is on
  // to show their notice.
  screen.preview.three_d = true;
  screen.preview.notice.reset();
  auto path = layout_editor_path(screen.layout_path, collab.project);
  if (!path) {
    screen.preview.notice = std::move(path.error());
    return true;
  }
  auto editor = open_layout_editor(head->record.model, std::move(*path));
  if (!editor) {
    screen.preview.notice = std::move(editor.error());
    return true;
  }
  // Dropped only once the editor has opened; after a refusal the loaded view is still there.
  screen.preview.drop_view();
  screen.layout_editor = std::move(*editor);
  return true;
}

void assembly_preview_area(AssemblyPreviewContext& ctx, const ui::Rect& region) {
  viewport::AssemblyPreviewState& preview = ctx.screen.preview;
  const ui::Palette& p = ctx.palette;
  // The title row.
  ui::section_heading(kAssemblyTitle, p);
  record(ctx.registry, kAssemblyTitle, ui::ControlKind::label);
  ImGui::SameLine();
  text_line(ctx.registry, kAssemblyCaption, p[PaletteEntry::muted_text]);

  // An open editor replaces both the path row and the view, so the view is neither polled nor
  // drawn meanwhile.
  if (ctx.screen.layout_editor) {
    layout_editor_rows(ctx);
    if (preview.notice) text_line(ctx.registry, *preview.notice, p[PaletteEntry::attention], true);
    return;
  }

  // The layout path row.
  if (preview.view) {
    layout_view_row(ctx);
  } else {
    layout_field_row(ctx);
  }

  // The view, above the notice.
  if (preview.view) {
    // The rows above may have just dropped or created the view, hence the second test. A returned
    // text means that the load has ended without a usable view.
    std::optional<std::string> ended = viewport::poll_assembly_loader(*preview.view, ctx.textures);
    if (!ended) {
      const float reserve = preview.notice ? 3 * ImGui::GetTextLineHeightWithSpacing() : 0;
      // The floor of 1 matters because ImGui reads a child height of 0 or less as an offset from
      // the remaining space, not as a size.
      const float height = std::max(1.0f, region.y1 - ImGui::GetCursorScreenPos().y - reserve);
      ImGui::BeginChild("assembly-view", {0, height}, false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
      viewport::ImDrawListPainter painter(*ImGui::GetWindowDrawList());
      viewport::AssemblyViewContext view_ctx{painter, ctx.registry, ctx.pixels_per_point};
      ended = viewport::show_assembly_view(*preview.view, view_ctx,
                                           viewport::make_theme_colours(p));
      ImGui::EndChild();
    }
    // Polling and drawing can both end the view. It is dropped here, after EndChild, so the ImGui
    // calls stay paired and nothing still draws from it.
    if (ended) {
      preview.drop_view();
      preview.notice = std::move(ended);
    }
  }
  // Drawn last, so a failure from this same frame is already visible in it.
  if (preview.notice) text_line(ctx.registry, *preview.notice, p[PaletteEntry::attention], true);
}

void assembly_preview_controls(AssemblyPreviewContext& ctx) {
  viewport::AssemblyPreviewState& preview = ctx.screen.preview;
  CollabUi& collab = ctx.collab;
  const ui::Palette& p = ctx.palette;
  const records::Revision* head = head_of(collab);
  if (head == nullptr) return;

  // 1. to 3. The head and "Reload project".
  ImGui::Separator();
  internal::cut_label(ctx.registry, head->record.model.root, p[PaletteEntry::text]);
  text_line(ctx.registry, fmt::format("Saved revision {}", ui::short_id(head->id)),
            p[PaletteEntry::muted_text]);
  ImGui::Dummy({0, kSpaceBeforeReload});
  if (button(ctx.registry, "Reload project")) {
    preview.drop_view();
    preview.three_d = false;
    (void)collab.request_load();
    // The view is gone, so the rest of the controls have nothing to act on this frame.
    return;
  }

  // 5. Nothing loaded yet.
  if (!preview.view || !preview.view->summary) {
    text_line(ctx.registry, kLoadLayoutText, p[PaletteEntry::muted_text], true);
    return;
  }

  // 4. The loaded scene.
  viewport::AssemblyViewState& view = *preview.view;
  viewport::AssemblyViewKey& key = view.key;
  text_line(ctx.registry, fmt::format("{} triangles", view.summary->placed_triangles),
            p[PaletteEntry::text]);
  ImGui::Separator();
  constexpr std::pair<const char*, ViewDirection> kDirections[] = {
      {"Iso", ViewDirection::iso},
      {"Front", ViewDirection::front},
      {"Top", ViewDirection::top},
      {"Right", ViewDirection::right}};
  // The table's order is the order on screen; each button but the first joins the line of the one
  // before.
  for (std::size_t i = 0; i < std::size(kDirections); ++i) {
    if (i > 0) ImGui::SameLine();
    if (button(ctx.registry, kDirections[i].first)) set_view_direction(key, kDirections[i].second);
  }
  // 0.8 and 1.25 are reciprocals, so one press of each returns to the same zoom unless a limit cut
  // one of them short.
  if (button(ctx.registry, "\u2212")) zoom_view(key, 0.8);
  ImGui::SameLine();
  if (button(ctx.registry, "+")) zoom_view(key, 1.25);
  ImGui::SameLine();
  if (button(ctx.registry, "Fit")) fit_view(key);
  ImGui::Separator();
  if (!key.selection) {
    text_line(ctx.registry, kPickHintText, p[PaletteEntry::muted_text], true);
    return;
  }
  const std::size_t pick = *key.selection;
  // The caption names what a press will do, so it follows the flag as it stands before the press.
  if (button(ctx.registry, key.isolate ? "Show all" : "Isolate")) toggle_isolate(key);
  ImGui::SameLine();
  if (button(ctx.registry, "Clear pick")) {
    clear_pick(key);
    // Leaves before the details, which would otherwise show the pick just cleared for one more
    // frame.
    return;
  }
  picked_instance_details(ctx, *view.summary, pick);
}

}  // namespace hv::collaboration
