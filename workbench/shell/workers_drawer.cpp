/*
 * Draws the rows of a drawer in ImGui's immediate mode and records its labels, buttons and
 * switches in the accessibility registry under their text. `workers_and_demo_drawer` sets the
 * order: the demo and local worker rows, then a line or row for the remote, then the simulated
 * remote's controls, and last the compute status rows. Text functions turn state into strings, and
 * the row functions draw them. The small drawing helpers read ImGui's last item, so each has to
 * follow its widget directly. Switches are edited in a copy that goes to the session after the
 * controls are drawn, while link buttons call the session at once.
 */
#include "workbench/shell/workers_drawer.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <variant>

#include "workbench/session/remote/remote_target.hpp"
#include "workbench/shell/command_bars.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/internal/last_item.hpp"
#include "workbench/shell/remote_windows.hpp"
#include "workbench/shell/shell_texts.hpp"
#include "workbench/sketch/panels/part_panels.hpp"
#include "workbench/sketch/panels/shared_pieces.hpp"
#include "workbench/ui/list_widgets.hpp"
#include "workbench/ui/style.hpp"

namespace hv::shell {
namespace {

using internal::last_item_hover_text;
using internal::last_item_rect;

// The host length of the drawer's target labels.
constexpr std::size_t kShortHost = 20;

// Unpacks a palette colour into the four floats taken by the `ImVec4` form of `PushStyleColor`.
ImVec4 colour_of(ui::Rgba colour) { return ImGui::ColorConvertU32ToFloat4(ui::to_imgui(colour)); }

// A label of a row of buttons, on their text line, cut with "…" to `width`; with `box` it takes
// the whole width whatever its text's length. Recorded under its whole text; its hover text is
// `hover`, or the whole text when it was cut.
void row_label(std::string_view text, ui::Rgba colour, float width, bool box,
               std::string_view hover, ui::AccessibilityRegistry& registry) {
  // The cut is measured with the body font, but the text is drawn with the current one, so the two
  // have to match for the cut text to fit.
  ImFont* font = ui::text_style_font(ui::TextStyle::body);
  // A row with no space left gives a zero or negative width; the floor of 1 keeps the cut's limit
  // positive.
  const std::string shown = ui::elide_to_width(text, std::max(1.0f, width), font, font->FontSize);
  ImGui::AlignTextToFramePadding();
  // The group makes the text and its padding one item, so the rectangle and hover text below cover
  // the whole box.
  ImGui::BeginGroup();
  ImGui::PushStyleColor(ImGuiCol_Text, colour_of(colour));
  ImGui::TextUnformatted(shown.c_str());
  ImGui::PopStyleColor();
  // Read before the `Dummy`, which would replace the text as the last item.
  const float used = ImGui::GetItemRectSize().x;
  // Pads a short text to the box: with a width of 220 and a text 90 wide, the `Dummy` takes the
  // other 130. The spacing of 0 keeps the sum exact.
  if (box && used < width) {
    ImGui::SameLine(0, 0);
    ImGui::Dummy(ImVec2(width - used, ImGui::GetTextLineHeight()));
  }
  ImGui::EndGroup();
  // The caller's hover text wins even when the label was cut, so a caller that passes one has to
  // include whatever the cut may hide.
  const std::string hover_text =
      !hover.empty() ? std::string(hover) : shown != text ? std::string(text) : std::string();
  last_item_hover_text(hover_text);
  registry.record_control(
      {std::string(text), ui::ControlKind::label, last_item_rect(), true, false, hover_text});
}

// A label that takes the rest of the row.
void rest_of_row_label(std::string_view text, ui::Rgba colour, std::string_view hover,
                       ui::AccessibilityRegistry& registry) {
  // The width is read at the cursor, so on a shared row `SameLine` has to come first.
  row_label(text, colour, ImGui::GetContentRegionAvail().x, false, hover, registry);
}

// A plain button, disabled unless `enabled`, with the hover text of its state. True when
// pressed while enabled.
bool drawer_button(std::string_view label, bool enabled, std::string_view hover,
                   ui::AccessibilityRegistry& registry) {
  // `ImGui::Button` needs a null-terminated string, which a `string_view` does not promise. The
  // text is also the button's ImGui ID, so two buttons in one ID scope need different labels.
  const std::string text(label);
  // Both calls get the same flag, so the begin and end stay paired.
  ui::begin_disabled(!enabled);
  const bool pressed = ImGui::Button(text.c_str());
  ui::end_disabled(!enabled);
  const ui::Rect rect = last_item_rect();
  last_item_hover_text(hover);
  registry.record_control({text, ui::ControlKind::button, rect, enabled, false, std::string(hover)});
  registry.record_widget_rect(ImGui::GetItemID(), rect);
  // Requiring `enabled` here as well keeps a disabled button from running its action, whatever
  // ImGui returned.
  return pressed && enabled;
}

// Records the widget submitted just before the call, as an enabled control. An item drawn in
// between would be recorded in its place.
void recorded_item(std::string_view label, ui::ControlKind kind, bool selected,
                   std::string_view hover, ui::AccessibilityRegistry& registry) {
  const ui::Rect rect = last_item_rect();
  last_item_hover_text(hover);
  registry.record_control({std::string(label), kind, rect, true, selected, std::string(hover)});
  registry.record_widget_rect(ImGui::GetItemID(), rect);
}

// One choice of a value: chosen when pressed.
void choice(const char* label, bool value, bool& current, std::string_view hover,
            ui::AccessibilityRegistry& registry) {
  // The comparison in the next line runs after this assignment, so a press is recorded as selected
  // in the same frame.
  if (ImGui::RadioButton(label, current == value)) current = value;
  recorded_item(label, ui::ControlKind::selectable, current == value, hover, registry);
}

// ImGui writes the new value through the pointer, so the return value is not needed; the drawer
// finds changes by comparing the switches.
void check_box(const char* label, bool& value, std::string_view hover,
               ui::AccessibilityRegistry& registry) {
  (void)ImGui::Checkbox(label, &value);
  recorded_item(label, ui::ControlKind::check_box, value, hover, registry);
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new outcome.
// `failed` breaks out to the last return, which also gives the function a result on every path.
// The step counts only while running: a demo passed at step 2 still shows "Passed (5 of 5)".
DemoProgress demo_progress(const smoke::ReferenceDemo& demo) {
  switch (demo.outcome) {
    case smoke::DemoOutcome::running:
      return {fmt::format("Step {} of {}", demo.step, smoke::kDemoSteps), ui::PaletteEntry::accent};
    case smoke::DemoOutcome::passed:
      return {fmt::format("Passed ({} of {})", smoke::kDemoSteps, smoke::kDemoSteps),
              ui::PaletteEntry::ready};
    case smoke::DemoOutcome::failed: break;
  }
  return {fmt::format("Failed: {}", demo.failure), ui::PaletteEntry::attention};
}

std::string event_log_header_text(std::size_t entries) {
  return fmt::format("{} entries, newest last, with request identity", entries);
}

// The reserve leaves room for the two buttons after the label: 400 gives 400 - 180 = 220. With 100
// left the difference is -80, so the minimum of 40 is used and the row may run past its space.
float connection_label_width(float available) {
  return std::max(available - kConnectionLabelReserve, kConnectionLabelMinWidth);
}

// The simulated remote returns before a target label is built, since the row's title already names
// it.
std::string remote_connection_label_text(const remote::RemoteTarget& remote) {
  if (!remote.configured()) return {};
  const std::string connection = remote::remote_connection_text(remote.connection, remote.endpoint);
  if (remote.simulated()) return connection;
  return fmt::format("{} \u00b7 {}", remote::remote_target_label(remote.endpoint, kShortHost),
                     connection);
}

// The simulated case is tested first, because `get_if` gives null for any endpoint that is not SSH
// and the result would then be empty. An SSH line starts like "Remote worker: me@host:22",
// followed by the worker path, the connection and the setting.
std::string remote_line(const session::Session& session) {
  const remote::RemoteTarget& remote = session.remote();
  const std::string connection = remote::remote_connection_text(remote.connection, remote.endpoint);
  const std::string setting = session::remote_compute_setting_text(session.remote_setting());
  if (remote.simulated()) {
    return fmt::format("{}: {} \u00b7 {}", kSimulatedRemoteLine, connection, setting);
  }
  const auto* ssh = std::get_if<remote::SshSettings>(&remote.endpoint);
  if (ssh == nullptr) return {};
  return fmt::format("Remote worker: {}@{}:{} \u00b7 {} \u00b7 {} \u00b7 {}", ssh->account,
                     ssh->host, ssh->port, ssh->remote_worker_path, connection, setting);
}

void demo_progress_row(WorkbenchApp& app, desktop::WindowPass& pass) {
  const ui::Palette& palette = app.palette();
  (void)command_button(app, pass, cmd::reference_demo, false, palette[ui::PaletteEntry::accent]);
  const std::optional<smoke::ReferenceDemo>& demo = app.smoke_driver().demo();
  // Without a demo the function ends before `SameLine`, so the next row starts on a line of its
  // own.
  if (!demo) return;
  const DemoProgress progress = demo_progress(*demo);
  ImGui::SameLine();
  rest_of_row_label(progress.text, palette[progress.colour], {}, app.registry());
}

void local_worker_row(WorkbenchApp& app, desktop::WindowPass& pass) {
  const ui::Palette& palette = app.palette();
  (void)command_button(app, pass, cmd::reprobe, false, palette[ui::PaletteEntry::accent]);
  ImGui::SameLine();
  const std::string label =
      fmt::format("Local worker: {}", session::probe_state_text(app.session().probe_state()));
  // Starts with the whole label, because this text replaces the one `row_label` would show for a
  // cut label.
  const std::string hover = fmt::format("{}. Configured: {}", label,
                                        local_worker_label(app.start_options().local_worker));
  rest_of_row_label(label, palette[ui::PaletteEntry::muted_text], hover, app.registry());
}

// Drawn as a box, so the buttons to its right stay in place when the connection text changes
// length.
void remote_connection_label(const WorkbenchApp& app, float width,
                             ui::AccessibilityRegistry& registry) {
  row_label(remote_connection_label_text(app.session().remote()),
            app.palette()[ui::PaletteEntry::muted_text], width, true, remote_line(app.session()),
            registry);
}

// Expects a configured remote, which the drawer checks first. Without one it would still draw the
// "Remote worker" title, with an empty label and both buttons.
void remote_worker_row(WorkbenchApp& app, desktop::WindowPass& pass) {
  const ui::Palette& palette = app.palette();
  const bool simulated = app.session().remote().simulated();
  const ui::Rgba remote_colour = palette[ui::PaletteEntry::remote];
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text,
                        colour_of(simulated ? remote_colour : palette[ui::PaletteEntry::text]));
  const char* title = simulated ? "Simulated remote" : "Remote worker";
  ImGui::TextUnformatted(title);
  ImGui::PopStyleColor();
  // Recorded straight after the text; popping a colour submits no item, so the last item is still
  // the title.
  app.registry().record_control({title, ui::ControlKind::label, last_item_rect(), true, false, {}});
  ImGui::SameLine();
  // Measured after `SameLine`, so the width is what remains to the right of the title.
  remote_connection_label(app, connection_label_width(ImGui::GetContentRegionAvail().x),
                          app.registry());
  // Goes into the longer command text, while the buttons keep the same short labels for both kinds
  // of remote.
  const std::string_view suffix = simulated ? " (Simulated)" : "";
  const std::optional<ui::Rgba> colour =
      simulated ? std::optional<ui::Rgba>(remote_colour) : std::nullopt;
  ImGui::SameLine();
  (void)labelled_command_button(app, pass, cmd::connect_remote, "Connect\u2026",
                                fmt::format("Connect to remote worker\u2026{}", suffix), colour);
  ImGui::SameLine();
  (void)labelled_command_button(app, pass, cmd::disconnect_remote, "Disconnect",
                                fmt::format("Disconnect remote worker{}", suffix), colour);
}

// Both radio buttons share `switches.slow`, one standing for false and the other for true, so
// exactly one matches the value. The "Simulation" label is not padded, which leaves space for them
// on its line.
void simulated_speed_controls(const ui::Palette& palette, session::SimulatedSwitches& switches,
                              ui::AccessibilityRegistry& registry) {
  rest_of_row_label("Simulation", palette[ui::PaletteEntry::remote],
                    "These controls apply to the simulated remote (demo option) only. No network.",
                    registry);
  ImGui::SameLine();
  choice("Normal speed", false, switches.slow, {}, registry);
  ImGui::SameLine();
  choice("Slow remote", true, switches.slow, "Simulated remote jobs take 8 s instead of 1.5 s",
         registry);
}

void simulated_reply_switches(session::SimulatedSwitches& switches,
                              ui::AccessibilityRegistry& registry) {
  check_box("Retired jobs reply late", switches.late,
            "The simulated remote ignores cancels; replies for retired jobs arrive 2.5 s late, "
            "after newer results",
            registry);
  ImGui::SameLine();
  check_box("Duplicate every reply", switches.duplicate,
            "The simulated remote delivers every reply twice, 0.4 s apart", registry);
}

void simulated_link_controls(WorkbenchApp& app) {
  session::Session& s = app.session();
  const remote::SimulatedRemote* simulated = s.remote().simulated_remote();
  const bool up = simulated == nullptr || simulated->link_up();
  // `up` is read once for both buttons, so just one of them is enabled in a pass, and a press
  // changes their states from the next pass on. Without a simulated remote the link counts as up.
  if (drawer_button("Drop worker connection", up,
                    up ? "Disconnect the simulated remote, for example in the middle of a job"
                       : "The simulated remote is already disconnected",
                    app.registry())) {
    (void)s.simulate_remote_disconnect();
  }
  ImGui::SameLine();
  // Restoring sends nothing and connects nothing; the session logs it when the link was down.
  if (drawer_button("Restore worker", !up,
                    !up ? "Make the simulated remote available again without sending anything"
                        : "The simulated remote is connected",
                    app.registry())) {
    (void)s.simulate_remote_reconnect();
  }
}

void workers_and_demo_drawer(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& region) {
  const ui::Palette& palette = app.palette();
  ui::AccessibilityRegistry& registry = app.registry();
  demo_progress_row(app, pass);
  local_worker_row(app, pass);
  session::Session& s = app.session();
  if (!s.remote().configured()) {
    rest_of_row_label(fmt::format("{}{}", kNoRemoteWorker,
                                  session::remote_compute_setting_text(s.remote_setting())),
                      palette[ui::PaletteEntry::muted_text], {}, registry);
  } else {
    remote_worker_row(app, pass);
  }
  if (s.remote().simulated()) {
    // `was` is a copy, kept to compare against after both control functions have edited
    // `switches`. A frame without a change makes no call to the session.
    const session::SimulatedSwitches was = s.simulated_remote_options();
    session::SimulatedSwitches switches = was;
    simulated_speed_controls(palette, switches, registry);
    simulated_reply_switches(switches, registry);
    if (switches != was) s.set_simulated_remote_options(switches);
    simulated_link_controls(app);
  }
  panels::compute_status_rows(s, region, palette[ui::PaletteEntry::muted_text],
                              palette[ui::PaletteEntry::remote], registry);
}

// The count is read from the log at each draw, so the line follows new entries without stored
// state.
void event_log_header(const ui::Palette& palette, const WorkbenchApp& app,
                      ui::AccessibilityRegistry& registry) {
  panels::recorded_heading("Event log", palette, registry);
  (void)panels::one_line_text(event_log_header_text(app.session().event_log().entries().size()),
                              palette[ui::PaletteEntry::muted_text], registry, false);
}

}  // namespace hv::shell
