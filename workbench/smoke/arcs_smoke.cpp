/*
 * Drives the link part through a fixed script of draw, rebuild, edit, undo, save and reopen,
 * comparing the displayed result with figures worked out by hand. `ArcsSmokeRun::step` picks one
 * action by `next_step`, and that action's `StepEnd` tells `end_step` how to go on. Actions that
 * start a rebuild and the checks of its result are separate steps, because the rebuild runs as a
 * job. The run object carries the first job's input digest and the saved sketch forward, so the
 * later checks depend on the earlier steps having passed.
 */
#include "workbench/smoke/arcs_smoke.hpp"

#include <cmath>

#include <fmt/format.h>

#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/smoke/internal/sketch_runs.hpp"
#include "workbench/ui/units.hpp"

namespace hv::smoke {
namespace {

using internal::Go;
using internal::Passed;
using internal::StepEnd;

// Nanometres in a millimetre: sketch lengths are given in nanometres, while the expected figures
// are in mm² and mm³.
constexpr std::uint64_t kMm = 1'000'000;
constexpr std::uint64_t kDepthMm = 5;
// D24: the Radius relation of the link's left end.
constexpr sketch::EntityId kRadius = 24;

// The figures a rebuild must show: the section a + b·π mm² at the run's depth.
struct Expected {
  // Whole numbers, so that area and volume can be compared exactly as text, without rounding.
  std::int64_t rational_mm2;
  std::int64_t pi_mm2;
};
// The straight middle is 40 × 20 and the slot's straight part 6 × 10. The two half discs of R10
// give 100π, less 16π for the bore of radius 4 and 9π for the slot's round ends of radius 3.
constexpr Expected kLink{740, 75};         // 40 × 20 − 6 × 10; 100 − 16 − 9
// Both ends count as R12 here, although the edit names a single radius relation: 960 − 60 = 900
// and 144 − 16 − 9 = 119.
constexpr Expected kWideEnds{900, 119};    // 40 × 24 − 6 × 10; 144 − 16 − 9

// Compared character by character with the session's own text, so spacing, order and unit must
// match it.
std::string exact_text(std::int64_t a, std::int64_t b, const char* unit) {
  return fmt::format("{} + {}π {}", a, b, unit);
}

// "<label>: area 975.619449 mm² (740 + 75π mm²), volume 4,878.097245 mm³ (3700 + 375π
// mm³) at revision <r>", after the rebuild of the current revision agrees with `expected`.
StepEnd check(SmokeHost& host, ArcsSmokeRun& run, std::string_view label, const Expected& expected) {
  const session::Session& s = host.session();
  const auto& shown = s.displayed();
  // Does not wait: a result of an older revision or of another document counts as none, so the
  // step must run after the rebuild is done.
  if (!shown || shown->part_revision != s.part().revision || shown->stamp.document != s.part().id) {
    return fmt::format("{}: no result for revision {}{}", label, s.part().revision,
                       s.notice() ? fmt::format(" ({})", s.notice()->detail) : std::string());
  }
  // Both parts are dereferenced below, so a result lacking either ends the check here.
  if (!shown->profile_result || !shown->exact) {
    return fmt::format("{}: the result carries no exact figures", label);
  }
  const session::ExactFigures& exact = *shown->exact;
  const std::string area = exact_text(expected.rational_mm2, expected.pi_mm2, "mm²");
  // An extrusion's volume is area times depth, taken term by term: 740 × 5 = 3700 and 75 × 5 =
  // 375.
  const std::string volume =
      exact_text(expected.rational_mm2 * static_cast<std::int64_t>(kDepthMm),
                 expected.pi_mm2 * static_cast<std::int64_t>(kDepthMm), "mm³");
  if (exact.area != area || exact.volume != volume) {
    return fmt::format("{}: exact figures {} and {}, expected {} and {}", label, exact.area,
                       exact.volume, area, volume);
  }
  // The floating-point figures are tested on their own, within one part in a million: for 975.619
  // mm² that allows about 0.001 mm².
  const double area_mm2 = static_cast<double>(expected.rational_mm2) +
                          static_cast<double>(expected.pi_mm2) * 3.14159265358979323846;
  if (std::abs(shown->profile_result->area_mm2 - area_mm2) > 1e-6 * area_mm2 ||
      std::abs(shown->volume_mm3 - area_mm2 * kDepthMm) > 1e-6 * area_mm2 * kDepthMm) {
    return fmt::format("{}: area {} and volume {} disagree with {}", label,
                       shown->profile_result->area_mm2, shown->volume_mm3, area);
  }
  push_text_line(run.lines,
                 fmt::format("{}: area {} mm² ({}), volume {} mm³ ({}) at revision {}", label,
                             ui::format_number_grouped(shown->profile_result->area_mm2, 6), area,
                             ui::format_number_grouped(shown->volume_mm3, 6), volume,
                             shown->part_revision));
  return Go{};
}

// Replaces the curves first, then gives the depth; either edit may be refused, and the refusal's
// text ends the step.
StepEnd draw_link(SmokeHost& host) {
  session::Session& s = host.session();
  const auto drawn = s.edit(sketch::part_edit::EditCurves{
      sketch::curve_edit::Replace{sketch::reference_link_sketch()}});
  if (!drawn) return "the link was refused: " + sketch::part_edit_error_text(drawn.error());
  const auto extruded = s.edit(sketch::part_edit::SetDepth{{kDepthMm * kMm}});
  if (!extruded) return "the extrusion was refused: " + sketch::part_edit_error_text(extruded.error());
  // Accepted edits alone are not enough: without a pending job there would be no new result for
  // the next step to check.
  if (!s.pending_job()) return std::string("the extruded link sent no job");
  return Go{};
}

StepEnd edit_radius(SmokeHost& host, ArcsSmokeRun& run) {
  session::Session& s = host.session();
  // Must be read before the edit, while the first rebuild is still displayed. Dereferencing
  // without a test relies on the preceding check having found a result.
  run.first_input = s.displayed()->stamp.input_sha256;
  const auto edited =
      s.edit(sketch::part_edit::EditCurves{sketch::curve_edit::SetRadius{kRadius, 12 * kMm}});
  if (!edited) return "the radius edit was refused: " + sketch::part_edit_error_text(edited.error());
  if (!s.pending_job()) return std::string("the radius edit sent no job");
  return Go{};
}

// Equal figures could still come from a different job, so the input digest must match the first
// rebuild's as well.
StepEnd check_undo(SmokeHost& host, ArcsSmokeRun& run) {
  StepEnd end = check(host, run, "undo", kLink);
  if (!std::holds_alternative<Go>(end)) return end;
  if (host.session().displayed()->stamp.input_sha256 != run.first_input) {
    return std::string("undo: the job's input differs from the first rebuild's");
  }
  return Go{};
}

std::string link_path(const ArcsSmokeRun& run) { return internal::joined_path(run.folder, "link.hvpart"); }

// The order matters: the file is read back and the sketch remembered while the part is still open,
// and only then is the part closed and opened again from the same path.
StepEnd check_saved(SmokeHost& host, ArcsSmokeRun& run) {
  const auto file = internal::read_back_saved_part(host, link_path(run), 4);
  if (!file) return file.error();
  push_text_line(run.lines, fmt::format("saved {} as version 4 ({})", link_path(run),
                                        part_files::part_file_summary(*file)));
  run.saved_sketch = host.session().part().content.sketch;
  host.run_command(commands::close_part);
  // Closing may ask about unsaved changes; the prompt is answered so that it does not stand in the
  // way of reopening.
  if (host.unsaved_prompt_open()) host.discard_unsaved_prompt();
  return internal::open_through_path_window(host, link_path(run));
}

StepEnd check_reopened(SmokeHost& host, ArcsSmokeRun& run) {
  // The sketch itself is compared before the rebuilt figures, so a loss in the file is reported as
  // such and not as a wrong area.
  if (host.session().part().content.sketch != run.saved_sketch) {
    return std::string("reopened: the sketch differs from the one saved");
  }
  StepEnd end = check(host, run, "reopened", kLink);
  if (!std::holds_alternative<Go>(end)) return end;
  if (host.session().displayed()->stamp.input_sha256 != run.first_input) {
    return std::string("reopened: the job's input differs from the first rebuild's");
  }
  // `Passed` instead of `Go`: this is the script's last step.
  return Passed{};
}

}  // namespace

std::optional<SmokeOutcome> ArcsSmokeRun::step(SmokeHost& host) {
  StepEnd end = Go{};
  switch (next_step) {
    case 0: end = internal::wait_for_local_worker(host.session()); break;
    case 1: end = draw_link(host); break;
    case 2: end = check(host, *this, "link R10/R10, bore Ø8, slot 6 mm, extruded 5 mm", kLink); break;
    case 3: end = edit_radius(host, *this); break;
    case 4: end = check(host, *this, "radius D24 set to 12 mm", kWideEnds); break;
    // The command returns nothing to test, so `end` stays `Go` and the following step judges the
    // undo by its rebuild.
    case 5: host.run_command(commands::undo); break;
    case 6: end = check_undo(host, *this); break;
    case 7: end = internal::save_through_path_window(host, link_path(*this)); break;
    case 8: end = check_saved(host, *this); break;
    case 9: end = check_reopened(host, *this); break;
    // Past the last step there is nothing to do and no outcome to report.
    default: return std::nullopt;
  }
  return internal::end_step(lines, next_step, std::move(end));
}

}  // namespace hv::smoke
