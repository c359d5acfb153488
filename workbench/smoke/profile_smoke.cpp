/*
 * Plays a fixed script against the workbench, one numbered step for each call of
 * ProfileSmokeRun::step. A step runs commands or checks the result of earlier ones, and gives back
 * a StepEnd: Go to continue, Passed at the very end, or a text that fails the run.
 * internal::end_step turns that into the next step number or the final outcome. What later steps
 * need from earlier ones, the saved revision and the job counter, is kept in the run object
 * together with the report lines.
 */
#include "workbench/smoke/profile_smoke.hpp"

#include <fmt/format.h>

#include "workbench/session/part_files/part_file.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/smoke/internal/sketch_runs.hpp"
#include "workbench/smoke/reference_shapes.hpp"

namespace hv::smoke {
namespace {

using internal::Go;
using internal::Passed;
using internal::StepEnd;
using sketch::SketchTool;
using Field = EntryField;

// Areas in mm². The outline encloses 60 × 10 + 20 × 30 = 1200, and the holes of 6 and 8 mm take
// away π/4 × (36 + 64) = 78.54, which leaves 1121.46.
constexpr double kBracketArea = 1'121.460183660255;
// Raising the corner from y 90 to 95 adds a triangle 20 mm wide and 5 mm high, so 50 mm² more.
constexpr double kMovedBracketArea = 1'171.460183660255;
// π/4 × (40² − 20²), the ring between the two circles.
constexpr double kAnnulusArea = 942.4777960769379;
// Twice the outline's area in nm², without the holes: 1200 mm² is 1.2e15 nm², doubled 2.4e15.
// Doubling keeps a polygon with whole coordinates in whole numbers, so it can be compared exactly.
constexpr profiles::Int128 kBracketTwice = 2'400'000'000'000'000;
constexpr profiles::Int128 kMovedBracketTwice = 2'500'000'000'000'000;

StepEnd check(SmokeHost& host, std::vector<std::string>& lines, std::string_view label,
              profiles::Int128 twice, double area_mm2, std::uint64_t depth_mm,
              const ReferenceShape& shape) {
  // The circle part of the measure comes from the shape, the polygon part from the caller. That is
  // why the bracket's shape also serves after the corner moved: its holes stay the same.
  auto failed = check_profile_measure(
      host.session(), lines, ExpectedMeasure{twice, shape.diameter_squared_nm2, area_mm2, depth_mm},
      label);
  if (failed) return std::move(*failed);
  return Go{};
}

// Clicks the Front Plane points in order; the first refusal stops.
std::optional<std::string> click_points(SmokeHost& host,
                                        std::initializer_list<std::pair<double, double>> points) {
  for (const auto& [x, y] : points) {
    if (auto refused = click_front_plane(host.open_sketch(), host.camera(), host.viewport_rect(), x, y)) {
      return refused;
    }
  }
  return std::nullopt;
}


// Draws the outline with both kinds of input, three clicked points, then three typed ones, and
// closes it by clicking the first point again. The two holes follow, one clicked and one typed.
StepEnd draw_bracket(SmokeHost& host, std::vector<std::string>& lines) {
  if (auto refused = internal::choose_tool(host, commands::line, SketchTool::line)) return std::move(*refused);
  if (auto refused = click_points(host, {{100, 50}, {160, 50}, {160, 60}})) return std::move(*refused);
  for (const auto& [x, y] : {std::pair{"120", "60"}, {"120", "90"}, {"100", "90"}}) {
    if (auto refused = internal::type_into(host, {{Field::x, x}, {Field::y, y}}))
      return std::move(*refused);
  }
  if (auto refused = click_points(host, {{100, 50}})) return std::move(*refused);
  if (auto refused = internal::choose_tool(host, commands::circle, SketchTool::circle)) return std::move(*refused);
  // Centre first, then a point on the rim 3 mm away, which gives the 6 mm hole.
  if (auto refused = click_points(host, {{140, 55}, {143, 55}})) return std::move(*refused);
  if (auto refused = internal::type_into(
          host, {{Field::x, "110"}, {Field::y, "75"}, {Field::diameter, "8"}})) {
    return std::move(*refused);
  }
  const std::optional<sketch::PartSketch> drawn = open_sketch_snapshot(host.open_sketch());
  if (!drawn) return std::string("no draft");
  const auto expected = reference_sketch(bracket_shape());
  if (!expected) return sketch::sketch_error_text(expected.error());
  // Compares the entire sketch, IDs and relations included, so a stray relation or another drawing
  // order fails too. Six points, six lines and two circles make the 14 entities.
  if (*drawn != *expected) {
    return fmt::format("the drawn bracket differs: {}", internal::sketch_debug(*drawn));
  }
  push_text_line(lines, fmt::format("bracket drawn by pointer and typed values: {} entities, IDs P1 "
                                    "to C{}, closed by clicking its first point",
                                    drawn->entities.size(), drawn->last_id));
  return internal::extrude_sketch(host, "10");
}

StepEnd move_corner(SmokeHost& host) {
  host.run_command(commands::edit_sketch);
  // Null when the command did not open the sketch, so it is checked before the editor is used.
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string("Edit Sketch did not open");
  internal::switch_to_select(*editor);
  // Sketch coordinates are in nanometres: 100'000'000 is 100 mm.
  const auto corner = internal::point_at(editor->sketch, 100'000'000, 90'000'000);
  if (!corner) return std::string("no corner at (100, 90)");
  sketch::select_sketch_entity(*editor,
                               sketch::EntitySelection{sketch::EntityKind::point, *corner});
  // Has to come after the selection and before the typing, so that the entry fields belong to the
  // chosen corner.
  sketch::sync_entry_fields(*editor);
  if (auto refused = internal::type_into(host, {{Field::x, "100"}, {Field::y, "95"}}))
    return std::move(*refused);
  host.run_command(commands::exit_sketch);
  return Go{};
}

StepEnd check_saved(SmokeHost& host, ProfileSmokeRun& run) {
  const auto file = internal::read_back_saved_part(host, run.file_path(), 2);
  if (!file) return file.error();
  // Kept for check_reopened, which expects the reopened part at this very revision.
  run.saved_revision = part_files::part_file_revision(*file);
  push_text_line(run.lines,
                 fmt::format("saved {} as version 2 at revision {} ({})", run.file_path(),
                             run.saved_revision, part_files::part_file_summary(*file)));
  // Closed here but judged in the next step: reopen() fails if a prompt is open or the sketch or
  // extrusion is still there.
  host.run_command(commands::close_part);
  return Go{};
}

StepEnd reopen(SmokeHost& host, ProfileSmokeRun& run) {
  const session::Session& s = host.session();
  if (host.unsaved_prompt_open() || s.has_sketch() || s.has_extrusion()) {
    return std::string("Close did not close the clean part");
  }
  // Taken before the file is opened. check_reopened calls a result fresh only if its job revision
  // is above this: with a counter of 6, a result from job 7 counts and one from job 6 does not.
  run.jobs_before_reopen = s.job_counter();
  return internal::open_through_path_window(host, run.file_path());
}

StepEnd check_reopened(SmokeHost& host, ProfileSmokeRun& run) {
  const session::Session& s = host.session();
  const bool undo = !s.part().undo.empty();
  const bool fresh = s.displayed() && s.displayed()->stamp.revision > run.jobs_before_reopen;
  // A reopened part must have the saved revision, no undo history, and a result rebuilt since the
  // opening.
  if (s.part().revision != run.saved_revision || undo || !fresh) {
    return fmt::format("reopened at revision {} (undo {}, fresh {}), expected {}",
                       s.part().revision, undo, fresh, run.saved_revision);
  }
  return check(host, run.lines, "reopened as version 2, fresh local rebuild", kMovedBracketTwice,
               kMovedBracketArea, 10, bracket_shape());
}

StepEnd type_annulus(SmokeHost& host) {
  host.run_command(commands::close_part);
  host.run_command(commands::sketch);
  if (auto refused = internal::choose_tool(host, commands::circle, SketchTool::circle)) return std::move(*refused);
  // Both circles share the centre (30, 30); the larger is typed first, which the comparison of IDs
  // with the reference depends on.
  for (const char* diameter : {"40", "20"}) {
    if (auto refused = internal::type_into(
            host, {{Field::x, "30"}, {Field::y, "30"}, {Field::diameter, diameter}})) {
      return std::move(*refused);
    }
  }
  const std::optional<sketch::PartSketch> typed = open_sketch_snapshot(host.open_sketch());
  if (!typed) return std::string("no draft");
  const auto expected = reference_sketch(annulus_shape());
  if (!expected) return sketch::sketch_error_text(expected.error());
  const bool same = typed->last_id == expected->last_id &&
                    typed->entities.size() == expected->entities.size() &&
                    sketch::entities_equal(typed->entities, expected->entities) &&
                    typed->relations == expected->relations;
  if (!same) return fmt::format("the typed annulus differs: {}", internal::sketch_debug(*typed));
  return internal::extrude_sketch(host, "5");
}

}  // namespace

std::string ProfileSmokeRun::file_path() const { return internal::joined_path(folder, "bracket.hvpart"); }

std::optional<SmokeOutcome> ProfileSmokeRun::step(SmokeHost& host) {
  const ReferenceShape& bracket = bracket_shape();
  // Steps that only run commands leave this as it is and so go on to the next step.
  StepEnd end = Go{};
  switch (next_step) {
    case 0: end = internal::wait_for_local_worker(host.session()); break;
    case 1:
      host.run_command(commands::sketch);
      // Frames the bracket, x 100 to 160 and y 50 to 90, with 5 mm to spare on each side, so that
      // the points clicked in step 2 lie inside the view.
      host.fit_view({95, 45}, {165, 95});
      break;
    case 2: end = draw_bracket(host, lines); break;
    case 3: end = check(host, lines, "bracket extruded 10 mm", kBracketTwice, kBracketArea, 10, bracket); break;
    case 4: end = move_corner(host); break;
    case 5:
      end = check(host, lines, "corner (100, 90) moved to (100, 95)", kMovedBracketTwice,
                  kMovedBracketArea, 10, bracket);
      break;
    case 6: host.run_command(commands::undo); break;
    case 7: end = check(host, lines, "undo", kBracketTwice, kBracketArea, 10, bracket); break;
    case 8: host.run_command(commands::redo); break;
    case 9: end = check(host, lines, "redo", kMovedBracketTwice, kMovedBracketArea, 10, bracket); break;
    case 10: end = internal::save_through_path_window(host, file_path()); break;
    case 11: end = check_saved(host, *this); break;
    case 12: end = reopen(host, *this); break;
    case 13: end = check_reopened(host, *this); break;
    case 14: end = type_annulus(host); break;
    case 15: {
      end = check(host, lines, "annulus 40/20 mm extruded 5 mm", 0, kAnnulusArea, 5, annulus_shape());
      // A good last check yields Go, which would ask for one more step, so it becomes Passed. A
      // failure stays as it is.
      if (std::holds_alternative<Go>(end)) end = Passed{};
      break;
    }
    default: return std::nullopt;
  }
  return internal::end_step(lines, next_step, std::move(end));
}

}  // namespace hv::smoke
