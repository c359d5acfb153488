/*
 * Draws the status band with Dear ImGui and records its controls in the app's registry.
 * status_state reduces the session to one message with a colour and a follow-up, and status_widths
 * shares out the room; status_bar then draws from left to right the dot, the message, its action,
 * the local worker, the remote worker and the status line. Position comes from the order of the
 * calls, joined by SameLine. The helpers for rectangles and hover texts refer to the item
 * submitted last, so they must directly follow the item they describe.
 */
#include "workbench/shell/status_bar.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <variant>

#include "workbench/session/remote/remote_target.hpp"
#include "workbench/shell/command_bars.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/internal/last_item.hpp"
#include "workbench/shell/remote_windows.hpp"
#include "workbench/shell/shell_texts.hpp"
#include "workbench/ui/style.hpp"

namespace hv::shell {
namespace {

// Shared height of the text boxes; both regions also use it to centre their row.
constexpr float kBoxHeight = 20;
constexpr std::size_t kShortHost = 20;

// A missing time counts as zero, so the caller's text reads "0.0 s".
double seconds_of(const std::optional<std::chrono::nanoseconds>& running) {
  if (!running) return 0.0;
  return std::chrono::duration<double>(*running).count();
}

using internal::last_item_hover_text;
ui::Rect item_rect() { return internal::last_item_rect(); }
void hover_text(std::string_view text) { last_item_hover_text(text); }

// Leaves the cursor on the same line behind the bar, so a caller draws its next item without
// another SameLine.
void separator() {
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
}

// One text in a box `width` × 20, cut to one line with an ellipsis, recorded with its hover.
void status_text_with_tooltip(WorkbenchApp& app, std::string_view text, float width, ui::Rgba colour,
                              std::string_view hover) {
  // Read before the Dummy, which moves the cursor on; the text is drawn back at this place.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Takes the full width whatever the text's length, so the controls to the right do not shift
  // when the text changes. It is also the item that the recorded rectangle and the hover refer to.
  ImGui::Dummy(ImVec2(width, kBoxHeight));
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  // Centres the text: one 14 high starts (20 - 14) / 2 = 3 below the top of the box.
  const float y = at.y + (kBoxHeight - size.y) / 2;
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(colour)));
  // Draws straight into the window's draw list and submits no item, so the Dummy stays the last
  // one. The colour comes from the ImGuiCol_Text pushed above.
  ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), ImVec2(at.x, y),
                            ImVec2(at.x + width, y + size.y), at.x + width, at.x + width,
                            text.data(), text.data() + text.size(), &size);
  ImGui::PopStyleColor();
  app.registry().record_control({std::string(text), ui::ControlKind::label, item_rect(), true,
                                 false, std::string(hover)});
  // A given hover text wins. Without one, a text wider than its box shows itself in full on hover,
  // and one that fits passes on an empty hover.
  hover_text(hover.empty() && size.x > width ? text : hover);
}

std::string target_text(const jobs::Target& target) {
  return fmt::format("{} · {} · {} f64", target.worker, target.evaluator,
                     jobs::backend_display_name(target.backend));
}

std::string endpoint_text(const remote::RemoteEndpoint& endpoint) {
  if (const auto* ssh = std::get_if<remote::SshSettings>(&endpoint)) {
    return fmt::format("{}@{}:{}", ssh->account, ssh->host, ssh->port);
  }
  return "Simulated remote (demo option, no network)";
}

// Called when a remote is configured. One place in the row serves two commands: connecting while
// there is no connection, rebuilding once there is one. `wide` adds the details button and keeps
// the long form of the setting.
void remote_part(WorkbenchApp& app, desktop::WindowPass& pass, bool wide) {
  const session::Session& s = app.session();
  const bool simulated = s.remote().simulated();
  const ui::Rgba remote = app.palette()[ui::PaletteEntry::remote];
  const std::optional<ui::Rgba> colour = simulated ? std::optional(remote) : std::nullopt;
  const std::string hover =
      fmt::format("{} · {}", endpoint_text(s.remote().endpoint),
                  remote::remote_connection_text(s.remote().connection, s.remote().endpoint));
  separator();
  // Used in the unconnected branch alone; the label for a connected worker comes from
  // rebuild_on_label, or from the fixed text when that gives none.
  const std::string prefix = simulated ? "Simulated: " : "";
  const bool connected = std::holds_alternative<remote::Connected>(s.remote().connection);
  if (connected) {
    const std::string label = rebuild_on_label(app).value_or("Rebuild on remote worker");
    (void)labelled_command_button(app, pass, cmd::rebuild_remote, label, hover, colour);
  } else {
    const bool connecting = std::holds_alternative<remote::Connecting>(s.remote().connection);
    const std::string label = prefix + (connecting ? "Connecting\u2026" : "Connect remote\u2026");
    (void)labelled_command_button(app, pass, cmd::connect_remote, label, hover, colour);
  }
  if (wide && connected) {
    ImGui::SameLine();
    (void)labelled_command_button(app, pass, cmd::remote_job_details, "Details\u2026",
                                  "The destination and every field of the job the remote command "
                                  "sends",
                                  colour);
  }
  ImGui::SameLine();
  std::string setting = session::remote_compute_setting_text(s.remote_setting());
  constexpr std::string_view kLong = "Remote compute:";
  // Shortens the label in a narrow bar: "Remote compute: x" becomes "Remote: x", the space after
  // the colon being kept by substr. A text with another beginning is left as it is.
  if (!wide && setting.starts_with(kLong)) setting = "Remote:" + setting.substr(kLong.size());
  (void)labelled_command_button(app, pass, cmd::remote_setting, setting,
                                "This account's remote compute setting; click to change it");
}

}  // namespace

// The order of the checks is the order of importance: a notice hides a running job, and a job
// hides the state of the probe. While a notice stands, its own actions therefore take the place of
// the cancel button.
StatusState status_state(const WorkbenchApp& app) {
  const session::Session& s = app.session();
  if (s.notice()) {
    return {s.notice()->summary, ui::PaletteEntry::attention, s.notice()->detail,
            StateFollow::notice_actions};
  }
  if (s.pending_job()) {
    const double running = seconds_of(s.pending_job_running_for());
    if (s.pending_job()->route == session::JobRoute::local) {
      return {fmt::format("Computing revision {} on Local · {:.1f} s",
                          s.pending_job()->part_revision, running),
              ui::PaletteEntry::busy, std::nullopt, StateFollow::cancel_job};
    }
    // A job may still be pending when no remote is configured; the general wording then avoids
    // asking for the label of an endpoint.
    std::string destination = s.remote().configured()
                                  ? remote::remote_target_label(s.remote().endpoint, kShortHost)
                                  : std::string("the remote worker");
    return {fmt::format("Revision {} queued for {} · {:.1f} s", s.pending_job()->part_revision,
                        destination, running),
            ui::PaletteEntry::busy, std::nullopt, StateFollow::cancel_job};
  }
  if (std::holds_alternative<session::ProbeReady>(s.probe_state())) {
    // Keeps cancel_job as its follow-up although no job is pending, so the cancel command's button
    // is drawn in this state as well.
    return {"Ready", ui::PaletteEntry::ready, std::nullopt, StateFollow::cancel_job};
  }
  if (std::holds_alternative<session::ProbeProbing>(s.probe_state())) {
    return {fmt::format("Probing local worker · {:.1f} s", seconds_of(s.probe_running_for())),
            ui::PaletteEntry::busy, std::nullopt, StateFollow::cancel_job};
  }
  // Reached by every probe state other than ready and probing; the hover carries the particular
  // state, and the follow-up offers a new probe.
  return {"Local worker unavailable", ui::PaletteEntry::attention,
          "Local worker: " + session::probe_state_text(s.probe_state()), StateFollow::reprobe};
}

// At 900 and above both texts get room, less of it when the remote controls share the row: 900
// with a remote gives 180 and 190. At 899 with a remote the details are dropped and the state gets
// 160. status_bar compares with the same 900 for the remote part, so the two limits must change
// together.
StatusWidths status_widths(float width, bool remote_configured) {
  if (width >= 900) return remote_configured ? StatusWidths{180, 190} : StatusWidths{236, 250};
  return remote_configured ? StatusWidths{160, std::nullopt} : StatusWidths{160, 178};
}

void status_bar(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& area) {
  const ui::Palette& palette = app.palette();
  const session::Session& s = app.session();
  const bool remote = s.remote().configured();
  const float width = area.width();
  const StatusWidths widths = status_widths(width, remote);
  // Popped at the end of the function; a return added in between would leave the style stack
  // unbalanced.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10, 4));
  // Centres the row, so an area 32 high starts it at 6. An area lower than the boxes would give a
  // negative offset, which max turns into 0.
  ImGui::SetCursorPos(ImVec2(10, std::max(0.0f, (area.height() - kBoxHeight) / 2)));
  // 1. The dot and the state text.
  const StatusState state = status_state(app);
  const ImVec2 dot = ImGui::GetCursorScreenPos();
  // Reserves 8 points for the dot, since the draw list takes up no layout space; the circle has
  // radius 4 and its centre in the middle of this box.
  ImGui::Dummy(ImVec2(8, kBoxHeight));
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(dot.x + 4, dot.y + kBoxHeight / 2), 4,
                                              ui::to_imgui(palette[state.colour]));
  ImGui::SameLine();
  status_text_with_tooltip(app, state.text, widths.state, palette[ui::PaletteEntry::text],
                           state.hover.value_or(""));
  // 2. What follows it.
  ImGui::SameLine();
  switch (state.follow) {
    case StateFollow::notice_actions: {
      // The notice exists here: status_state picks notice_actions just when there is one, and
      // nothing but drawing has happened since.
      const auto actions = s.notice()->actions;
      for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        attention_action_button(app, actions[i]);
      }
      break;
    }
    case StateFollow::reprobe:
      attention_action_button(app, session::AttentionAction::re_probe);
      break;
    case StateFollow::cancel_job:
      (void)command_button(app, pass, cmd::cancel_job, false, palette[ui::PaletteEntry::accent]);
      break;
  }
  // 3. The local worker's details.
  if (widths.details) {
    // Runs when status_widths granted a width. A ready worker shows its evaluator, with the full
    // target on hover; other states show the probe's text in the attention colour, with the
    // configured worker on hover.
    separator();
    if (const auto* ready = std::get_if<session::ProbeReady>(&s.probe_state())) {
      status_text_with_tooltip(app, fmt::format("Local worker · CPU f64 · {}", ready->target.evaluator),
                               *widths.details, palette[ui::PaletteEntry::text],
                               target_text(ready->target));
    } else {
      const std::string probe = session::probe_state_text(s.probe_state());
      status_text_with_tooltip(
          app, "Local worker: " + probe, *widths.details, palette[ui::PaletteEntry::attention],
          fmt::format("Local worker: {}. {}", probe,
                      local_worker_label(app.start_options().local_worker)));
    }
  }
  // 4. The remote worker.
  if (remote) remote_part(app, pass, width >= 900);
  // 5. The status message, when there is room for it.
  const std::optional<std::string>& notice = app.status_line.text();
  if (notice && !notice->empty()) {
    ImGui::SameLine();
    // Room up to the right edge, less a margin of 10. Both values are screen coordinates: an edge
    // at 1200 and a cursor at 1000 leave 190. At 80 or less the message is left out for this
    // frame.
    const float left = area.x1 - ImGui::GetCursorScreenPos().x - 10;
    if (left > 80) {
      ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
      ImGui::SameLine();
      // Measured again because the bar and its spacing have moved the cursor since `left` was
      // taken.
      const float room = area.x1 - ImGui::GetCursorScreenPos().x - 10;
      status_text_with_tooltip(app, *notice, std::max(0.0f, room),
                               palette[ui::PaletteEntry::muted_text], {});
    }
  }
  ImGui::PopStyleVar();
}

void units_and_diagnostics(WorkbenchApp& app, desktop::WindowPass& pass) {
  const ui::Palette& palette = app.palette();
  // Measures the current ImGui window instead of a passed area, so the caller must have begun the
  // region's window.
  ImGui::SetCursorPos(ImVec2(0, std::max(0.0f, (ImGui::GetWindowHeight() - kBoxHeight) / 2)));
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(palette[ui::PaletteEntry::text])));
  ImGui::TextUnformatted("Units · mm");
  ImGui::PopStyleColor();
  app.registry().record_control({"Units · mm", ui::ControlKind::label, item_rect(), true, false, {}});
  separator();
  // Read once, so that the push and the pop of the button colour agree and the registry records
  // the state that was drawn.
  const bool open = app.panels.diagnostics_drawer;
  if (open) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
  const bool clicked = ImGui::Button("Diagnostics");
  if (open) ImGui::PopStyleColor();
  const std::string hover = fmt::format(
      "Show or hide the event log, the local and remote workers and the reference demo ({}+Shift+D)",
      pass.macos ? "Cmd" : "Ctrl");
  app.registry().record_control({"Diagnostics", ui::ControlKind::button, item_rect(), true, open, hover});
  // Uses the button's item ID, so no other item may be submitted between the button and this line.
  app.registry().record_widget_rect(ImGui::GetItemID(), item_rect());
  hover_text(hover);
  // Run last, after the button has been recorded with the state it was drawn in; a change to the
  // drawer shows when it is next drawn.
  if (clicked) (void)run_command(app, pass, cmd::diagnostics);
}

}  // namespace hv::shell
