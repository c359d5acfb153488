#include "workbench/smoke/turned_smoke.hpp"

#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "compute/profiles/point.hpp"
#include "workbench/session/exports/export_write.hpp"
#include "workbench/session/exports/part_export.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/smoke/internal/sketch_runs.hpp"
#include "workbench/ui/units.hpp"

namespace hv::smoke {
namespace {

using internal::Go;
using internal::Passed;
using internal::StepEnd;

constexpr std::int64_t kMm = 1'000'000;

// The half-section's corners in mm, (radius, position along the axis), counter-clockwise seen
// from the front: out along the first end face, up the steps and the groove, back in along the
// last end face. Points P2 to P13, the line from each to the next L14 to L25 (the last one, on
// the axis, closes the section); the centerline is CL1.
constexpr std::array<std::array<std::int64_t, 2>, 12> kCorners = {{
    {0, 0}, {10, 0}, {10, 30}, {8, 30}, {8, 49}, {7, 49},
    {7, 51}, {8, 51}, {8, 70}, {6, 70}, {6, 90}, {0, 90},
}};
constexpr sketch::EntityId kFirstPoint = 2;
constexpr sketch::EntityId kFirstLine = kFirstPoint + kCorners.size();
// The Ø12 step's ends (6, 70) and (6, 90), held one above the other, and the diameter dimension
// from the origin to the upper one.
constexpr sketch::EntityId kStepLow = kFirstPoint + 9;
constexpr sketch::EntityId kStepHigh = kFirstPoint + 10;
constexpr sketch::EntityId kStepVertical = kFirstLine + kCorners.size();
constexpr sketch::EntityId kStepDiameter = kStepVertical + 1;

// The volume a rebuild must show: π/12 × coefficient nm³, and its exact text.
struct Expected {
  profiles::UInt128 coefficient;
  const char* pi_text;
};
constexpr profiles::UInt128 kE18 = 1'000'000'000'000'000'000ULL;
constexpr Expected kShaft{75'000 * kE18, "6250π mm³"};   // 12 × 6250 mm³
constexpr Expected kEdited{72'360 * kE18, "6030π mm³"};  // less 12 × (36 − 25) × 20 mm³

std::string coefficient_text(profiles::UInt128 v) {
  if (v == 0) return "0";
  std::string digits;
  for (; v != 0; v /= 10) digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
  return digits;
}

// "<label>: volume 19,634.954085 mm³ (6250π mm³ = π/12 × 75000000000000000000000 nm³) at revision
// <r>", after the rebuild of the current revision agrees with `expected`.
StepEnd check(SmokeHost& host, TurnedSmokeRun& run, std::string_view label,
              const Expected& expected) {
  const session::Session& s = host.session();
  const auto& shown = s.displayed();
  if (!shown || shown->part_revision != s.part().revision || shown->stamp.document != s.part().id) {
    return fmt::format("{}: no result for revision {}{}", label, s.part().revision,
                       s.notice() ? fmt::format(" ({})", s.notice()->detail) : std::string());
  }
  if (!shown->turned || !shown->profile_result || !shown->profile_result->extrusion) {
    return fmt::format("{}: the result is no turned solid with its mesh", label);
  }
  const session::TurnedFigures& turned = *shown->turned;
  if (turned.coefficient != expected.coefficient || turned.volume_pi != expected.pi_text) {
    return fmt::format("{}: exact volume {} (π/12 × {} nm³), expected {} (π/12 × {} nm³)", label,
                       turned.volume_pi, coefficient_text(turned.coefficient), expected.pi_text,
                       coefficient_text(expected.coefficient));
  }
  // The shown figure is the exact one to its last digit; the double agrees to its precision.
  const std::string mm3 = sketch::turned_volume_text(expected.coefficient);
  const double approx = static_cast<double>(expected.coefficient) / 12e18 * 3.14159265358979323846;
  if (turned.volume != mm3 || std::abs(shown->volume_mm3 - approx) > 1e-9 * approx) {
    return fmt::format("{}: volume {} ({} mm³) disagrees with {}", label, turned.volume,
                       shown->volume_mm3, mm3);
  }
  push_text_line(run.lines, fmt::format("{}: volume {} ({} = π/12 × {} nm³) at revision {}", label,
                                        turned.volume, expected.pi_text,
                                        coefficient_text(turned.coefficient), shown->part_revision));
  return Go{};
}

std::string refused(std::string_view what, const sketch::PartEditError& error) {
  return fmt::format("{} was refused: {}", what, sketch::part_edit_error_text(error));
}

// The open sketch with the section's points and lines, and the Ø12 step's two ends held one
// above the other with its diameter dimension.
sketch::PartSketch shaft_sketch(sketch::PartSketch sketch) {
  for (std::size_t i = 0; i < kCorners.size(); ++i) {
    sketch.entities.push_back(
        {kFirstPoint + i, sketch::Point{{kCorners[i][0] * kMm, kCorners[i][1] * kMm}}});
  }
  for (std::size_t i = 0; i < kCorners.size(); ++i) {
    sketch.entities.push_back(
        {kFirstLine + i, sketch::Line{kFirstPoint + i, kFirstPoint + (i + 1) % kCorners.size()}});
  }
  sketch.relations.push_back({kStepVertical, sketch::Vertical{sketch::PointRef::point(kStepLow),
                                                              sketch::PointRef::point(kStepHigh)}});
  sketch.relations.push_back(
      {kStepDiameter, sketch::Distance{sketch::Axis::x, sketch::PointRef::origin(),
                                       sketch::PointRef::point(kStepHigh), 6 * kMm}});
  sketch.last_id = kStepDiameter;
  return sketch;
}

StepEnd draw_and_revolve(SmokeHost& host) {
  session::Session& s = host.session();
  const auto axis = s.edit(sketch::part_edit::AddCenterline{{0, -10 * kMm}, {0, 100 * kMm}});
  if (!axis) return refused("the centerline", axis.error());
  const auto drawn =
      s.edit(sketch::part_edit::ReplaceSketch{shaft_sketch(s.part().content.sketch)});
  if (!drawn) return refused("the shaft's half-section", drawn.error());
  const auto revolved = s.edit(sketch::part_edit::Revolve{});
  if (!revolved) return refused("Revolve1", revolved.error());
  if (!s.pending_job()) return std::string("the revolved shaft sent no job");
  return Go{};
}

// The groove's floor moved across the axis: refused with its sentence, the part unchanged.
StepEnd cross_the_axis(SmokeHost& host, TurnedSmokeRun& run) {
  session::Session& s = host.session();
  run.first_input = s.displayed()->stamp.input_sha256;
  const sketch::Content before = s.part().content;
  sketch::PartSketch crossed = before.sketch;
  for (sketch::Entity& e : crossed.entities) {
    if (e.id == kFirstPoint + 5) std::get<sketch::Point>(e.shape).at.x = -7 * kMm;
  }
  const auto moved = s.edit(sketch::part_edit::ReplaceSketch{std::move(crossed)});
  if (moved) return std::string("a corner moved across the axis was not refused");
  if (s.part().content != before || s.pending_job()) {
    return std::string("the refused edit changed the part");
  }
  push_text_line(run.lines, fmt::format("a corner moved across the axis was refused: {}",
                                        sketch::part_edit_error_text(moved.error())));
  return Go{};
}

StepEnd edit_diameter(SmokeHost& host) {
  session::Session& s = host.session();
  const auto edited = s.edit(sketch::part_edit::SetDiameter{kStepDiameter, 10 * kMm});
  if (!edited) return refused("the diameter edit", edited.error());
  if (!s.pending_job()) return std::string("the diameter edit sent no job");
  return Go{};
}

StepEnd check_undo(SmokeHost& host, TurnedSmokeRun& run) {
  StepEnd end = check(host, run, "undo", kShaft);
  if (!std::holds_alternative<Go>(end)) return end;
  if (host.session().displayed()->stamp.input_sha256 != run.first_input) {
    return std::string("undo: the job's input differs from the first rebuild's");
  }
  return Go{};
}

std::string in_folder(const TurnedSmokeRun& run, std::string_view name) {
  return internal::joined_path(run.folder, name);
}

StepEnd check_saved(SmokeHost& host, TurnedSmokeRun& run) {
  return internal::check_saved_then_reopen(host, in_folder(run, "shaft.hvpart"), run.lines,
                                           run.saved);
}

StepEnd check_reopened(SmokeHost& host, TurnedSmokeRun& run) {
  return internal::check_reopened_part(
      host, run.saved, [&] { return check(host, run, "reopened", kShaft); }, run.first_input,
      "the first rebuild's");
}

// The reopened shaft written as STEP and STL beside its part file, as the Export command
// writes them.
StepEnd export_files(SmokeHost& host, TurnedSmokeRun& run) {
  const auto source = exports::export_source(host.session(), "shaft");
  if (!source) return fmt::format("the export could not start: {}", source.error());
  for (const exports::ExportFormat format : {exports::ExportFormat::step, exports::ExportFormat::stl}) {
    const std::string path =
        in_folder(run, fmt::format("shaft{}", exports::format_extension(format)));
    auto bytes = exports::export_bytes(format, *source);
    if (!bytes) return fmt::format("{} export: {}", exports::format_name(format), bytes.error());
    auto target = exports::choose_export_target(path);
    if (!target) return fmt::format("{} export: {}", exports::format_name(format), target.error());
    auto written = exports::write_export(*target, bytes->bytes, true);
    if (!written) return fmt::format("{} export: {}", exports::format_name(format), written.error());
    const std::string what = format == exports::ExportFormat::step
                                 ? fmt::format("input sha256 {}", bytes->input_sha256)
                                 : exports::mesh_deviation_text(bytes->deviation_nm.value_or(0));
    push_text_line(run.lines, fmt::format("exported {}: {} bytes, {}", written->path,
                                          written->bytes, what));
  }
  return Passed{};
}

}  // namespace

std::optional<SmokeOutcome> TurnedSmokeRun::step(SmokeHost& host) {
  StepEnd end = Go{};
  switch (next_step) {
    case 0: end = internal::wait_for_local_worker(host.session()); break;
    case 1: end = draw_and_revolve(host); break;
    case 2:
      end = check(host, *this,
                  "Revolve1, shaft Ø20 × 30, Ø16 × 40 with a 2 mm groove to Ø14, Ø12 × 20", kShaft);
      break;
    case 3: end = cross_the_axis(host, *this); break;
    case 4: end = edit_diameter(host); break;
    case 5: end = check(host, *this, "Ø12 × 20 set to Ø10", kEdited); break;
    case 6: host.run_command(commands::undo); break;
    case 7: end = check_undo(host, *this); break;
    case 8: end = internal::save_through_path_window(host, in_folder(*this, "shaft.hvpart")); break;
    case 9: end = check_saved(host, *this); break;
    case 10: end = check_reopened(host, *this); break;
    case 11: end = export_files(host, *this); break;
    default: return std::nullopt;
  }
  return internal::end_step(lines, next_step, std::move(end));
}

}  // namespace hv::smoke
