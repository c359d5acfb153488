// The Diagnostics drawer's "Workers and demo" controls and the event log's header: the reference
// demo's command and progress, the local worker's probe state, the remote worker's target,
// connection and Connect/Disconnect buttons, and for the simulated remote its switches (slow,
// late replies, duplicate replies) and its link; then the compute status rows.
//
// The drawer is a view of the session and the demo state. What it changes: the simulated
// remote's switches (one `Session::set_simulated_remote_options` call with all three when any
// changed in a frame) and its link (dropped or restored through the session, which logs it).
// Nothing here fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/window.hpp"
#include "workbench/session/session.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/smoke/reference_demo.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::shell {

inline constexpr std::string_view kNoRemoteWorker =
    "Remote worker: none configured (start with the --remote-\u2026 options) \u00b7 ";
inline constexpr std::string_view kSimulatedRemoteLine =
    "Simulated remote (demo option, no network)";
inline constexpr std::string_view kRemoteRestored =
    "Simulated remote worker reachable again. Nothing was resent or connected; use Connect.";
// The connection label's box: the row's remaining width less this, never below the minimum.
inline constexpr float kConnectionLabelReserve = 180.0f;
inline constexpr float kConnectionLabelMinWidth = 40.0f;

// The demo row's label: "Step {} of 5" (accent) while running, "Passed (5 of 5)" (ready),
// "Failed: {message}" (attention).
struct DemoProgress {
  std::string text;
  ui::PaletteEntry colour = ui::PaletteEntry::accent;
  friend bool operator==(const DemoProgress&, const DemoProgress&) = default;
};
[[nodiscard]] DemoProgress demo_progress(const smoke::ReferenceDemo& demo);

// "{} entries, newest last, with request identity".
[[nodiscard]] std::string event_log_header_text(std::size_t entries);

// The connection label's box width for the width left in the row.
[[nodiscard]] float connection_label_width(float available);

// The connection label: "{target label, hosts cut to 20} · {connection}", or the connection
// alone for the simulated remote; empty without a remote.
[[nodiscard]] std::string remote_connection_label_text(const remote::RemoteTarget& remote);
// Its hover text, the remote line: "Simulated remote (demo option, no network): {connection} ·
// {setting}", or "Remote worker: {account}@{host}:{port} · {worker path} · {connection} ·
// {setting}"; empty without a remote.
[[nodiscard]] std::string remote_line(const session::Session& session);

// The rows, each drawn at the cursor of the current window.
void demo_progress_row(WorkbenchApp& app, desktop::WindowPass& pass);
void local_worker_row(WorkbenchApp& app, desktop::WindowPass& pass);
void remote_worker_row(WorkbenchApp& app, desktop::WindowPass& pass);
void remote_connection_label(const WorkbenchApp& app, float width,
                             ui::AccessibilityRegistry& registry);
// The switches are the frame's copy; the caller hands them over when they changed.
void simulated_speed_controls(const ui::Palette& palette, session::SimulatedSwitches& switches,
                              ui::AccessibilityRegistry& registry);
void simulated_reply_switches(session::SimulatedSwitches& switches,
                              ui::AccessibilityRegistry& registry);
void simulated_link_controls(WorkbenchApp& app);

// The "drawer-controls" region's content, given the region.
void workers_and_demo_drawer(WorkbenchApp& app, desktop::WindowPass& pass, const ui::Rect& region);

// The top of the event log area: the heading "Event log" and the entry count line (muted, one
// line).
void event_log_header(const ui::Palette& palette, const WorkbenchApp& app,
                      ui::AccessibilityRegistry& registry);

}  // namespace hv::shell
