/*
 * Builds the sentences that describe the viewport in one frame, and the short provenance of its
 * result. `viewport_texts` picks the mode, takes the status from `status_text`, adds what is shown
 * and the view name, and joins them into the accessibility text. The helpers read only the input
 * they are given and keep no state, so equal input gives equal text. Punctuation is split between
 * the parts and the final format string, so the two have to be changed together.
 */
#include "workbench/viewport/viewport_texts.hpp"

#include <fmt/format.h>

#include "client/route_texts.hpp"
#include "platform/overloaded.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/units.hpp"

namespace hv::viewport {
namespace {

// Nanometres to millimetres: 40'000'000 reads "40".
std::string mm(std::uint64_t nm) { return ui::format_mm_plain(static_cast<double>(nm) / 1e6); }

// Yields a clause for the middle of the box status. Each lambda names its return type because
// `std::visit` needs the same type from every alternative, and a bare literal would not give a
// string.
std::string computed_by(const std::optional<ResultRoute>& route) {
  if (!route) return "not computed";
  return std::visit(platform::Overloaded{
                        [](const route::NativeWorker&) -> std::string {
                          return "computed by the native worker";
                        },
                        [](const route::RemoteWorker& r) -> std::string {
                          return fmt::format("computed by the remote worker {}", r.worker_id);
                        },
                        [](const route::SimulatedRemote&) -> std::string {
                          return "simulated remote result";
                        },
                    },
                    *route);
}

// Without a mesh, a pending result reads "not computed yet", while current and stale ones read
// "sketch only". With a mesh, pending and stale read alike, since the solid on display is the
// older one in both.
std::string solid_text(const ViewportInput& input) {
  const bool mesh = input.displayed_mesh != nullptr;
  switch (input.result_state) {
    case ResultState::none: return "no solid";
    case ResultState::current:
      return mesh ? fmt::format("solid of revision {}, current", input.displayed_revision)
                  : "not computed: sketch only";
    case ResultState::pending:
      return mesh ? fmt::format("stale solid of revision {}", input.displayed_revision)
                  : "not computed yet";
    case ResultState::stale:
      return mesh ? fmt::format("stale solid of revision {}", input.displayed_revision)
                  : "not computed: sketch only";
  }
  // Reached only for a value that no case names.
  return {};
}

// The order of the tests decides. A rectangle with a depth that is not the plain box, outside
// editing, passes both rectangle branches and is described as a sketch with its solid.
std::string status_text(const ViewportInput& input) {
  const bool editing = input.editor.has_value();
  if (input.rectangle && input.depth_mm && !editing && input.plain_box) {
    return fmt::format("Box {} × {} × {} mm, {}, result {}", mm(input.rectangle->width_nm),
                       mm(input.rectangle->height_nm), ui::format_mm_plain(*input.depth_mm),
                       computed_by(input.route), result_state_name(input.result_state));
  }
  // While a sketch is edited the depth is left out, even when it is known.
  if (input.rectangle && (!input.depth_mm || editing)) {
    return fmt::format("Rectangle {} × {} mm on the Front Plane", mm(input.rectangle->width_nm),
                       mm(input.rectangle->height_nm));
  }
  if (input.sketch.entities.empty()) return "Empty part";
  return fmt::format("Sketch on the Front Plane: {}; {}", sketch::sketch_summary_text(input.sketch),
                     solid_text(input));
}

}  // namespace

std::string route_provenance(const ResultRoute& route, bool mesh) {
  const client::ComputeRoute compute_route = std::visit(
      platform::Overloaded{
          [](const route::NativeWorker&) -> client::ComputeRoute {
            return client::ComputeRoute::Local{};
          },
          [](const route::RemoteWorker& r) -> client::ComputeRoute {
            return client::ComputeRoute::Remote{r.worker_id};
          },
          [](const route::SimulatedRemote&) -> client::ComputeRoute {
            return client::ComputeRoute::Simulated{};
          },
      },
      route);
  return client::short_provenance(compute_route, mesh);
}

ViewportTexts viewport_texts(const ViewportInput& input, ViewOrientation orientation) {
  ViewportTexts t;
  // Editing wins over a preview when both are set.
  if (input.editor) {
    t.mode = fmt::format("Editing a sketch on the Front Plane, {} tool", tool_name(input.editor->tool));
  } else if (input.preview_depth_mm) {
    t.mode = "Previewing Extruded Boss/Base, not computed";
  } else {
    t.mode = "Part";
  }
  t.status = status_text(input);
  const bool mesh = input.displayed_mesh != nullptr;
  // A provenance needs both something on display and a known route; a mesh with an unknown route
  // adds nothing.
  if ((mesh || input.analytic_box) && input.route) {
    const std::string provenance = route_provenance(*input.route, mesh);
    // The leading space belongs to this part because the format below puts it directly after the
    // full stop of the status. When it is empty, no double space appears.
    if (!provenance.empty()) t.shown = fmt::format(" Shown: {}.", provenance);
  }
  // Appends to the provenance or stands alone: an empty `shown` and "Draft." give " Draft.".
  if (!input.editor && input.draft_status) t.shown = fmt::format("{} {}", t.shown, *input.draft_status);
  // The word "view" is added by the format below, so the name here must come without it.
  t.view = orientation == ViewOrientation::custom ? "Custom" : std::string(view_name(orientation));
  t.accessibility = fmt::format(
      "3D viewport. {}. {}.{} {} view. Arrows rotate, Ctrl+arrows pan, Z and Shift+Z zoom, F fits, "
      "Space chooses a view, S opens the shortcut bar.",
      t.mode, t.status, t.shown, t.view);
  return t;
}

}  // namespace hv::viewport
