/*
 * Runs the scripted check of sketch dimensions one step at a time against a live host: a bracket
 * is typed, dimensioned, widened, undone, turned into an invalid draft, saved, reopened and
 * repaired, and then a second bracket is dimensioned while its outline is still open. step() picks
 * the function for next_step and hands its result to end_step, where a string is a failure, Go
 * continues and Passed finishes. Most functions first check what the previous one caused and then
 * cause the next change, so their order cannot be altered freely. Values needed later, such as the
 * first input digest, relation ids and job counters, are kept in the DimensionsSmokeRun. Exact
 * integer measures identify the profile, and the job counter shows whether a rebuild was sent.
 */
#include "workbench/smoke/dimensions_smoke.hpp"

#include <cmath>
#include <span>

#include <fmt/format.h>

#include "project/records/debug_form.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/smoke/internal/sketch_runs.hpp"
#include "workbench/smoke/reference_shapes.hpp"
#include "workbench/ui/units.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/picking.hpp"

namespace hv::smoke {
namespace {

using internal::Go;
using internal::Passed;
using internal::StepEnd;
using sketch::Axis;
using sketch::PointRef;
using sketch::SketchTool;
using Field = EntryField;

// Twice the outline's area in nm², which keeps it a whole number. 1 mm² is 10^12 nm², so 2,748 mm²
// doubled gives 5,496 × 10^12.
constexpr profiles::Int128 kFreeTwice = 5'496'000'000'000'000;
// Sum of the squared bore diameters, negative because bores remove area: 12² + 10² = 244 mm².
constexpr profiles::Int128 kFreeSquared = -244'000'000'000'000;
// The same sum after the 10 mm bore becomes 9 mm: 144 + 81 = 225 mm².
constexpr profiles::Int128 kRepairedSquared = -225'000'000'000'000;
// Twice 3,188 mm². Widening by 20 mm adds 440 mm² to 2,748 mm², which is a strip 22 mm high.
constexpr profiles::Int128 kClosedTwice = 6'376'000'000'000'000;
// (2,748 − 225π/4) mm² × 8 mm, where 225π/4 is the 56.25π of the report line.
constexpr double kRepairedVolume = 20'570.283305884594;
// 3,188 mm² × 8 mm. With no bores there is no π in it, so a double holds it exactly and it can be
// compared with ==.
constexpr double kClosedVolume = 25'504;

const PointRef kP1 = PointRef::point(1);
const PointRef kP2 = PointRef::point(2);

std::string volume_text(double volume) { return ui::format_number_grouped(volume, 9); }
std::string short_digest(const std::string& digest) { return digest.substr(0, 12); }

std::string optional_text_debug(const std::optional<std::string>& text) {
  if (!text) return records::debug_optional(std::nullopt);
  return records::debug_optional(records::debug_text(*text));
}

// A missing list prints the same as an empty one, so a failure message does not tell the two
// apart.
std::string names_debug(const std::optional<std::vector<std::string>>& names) {
  std::vector<std::string> quoted;
  if (names) {
    for (const std::string& name : *names) quoted.push_back(records::debug_text(name));
  }
  return records::debug_list(quoted);
}

// Used only in failure messages, to show which target the box was opened for and what it holds.
std::string box_debug(const std::optional<sketch::DimensionBox>& box) {
  if (!box) return records::debug_optional(std::nullopt);
  std::string target;
  if (const auto* side = std::get_if<sketch::dimension_target::RectangleSide>(&box->target)) {
    target = records::DebugRecord("RectangleSide")
                 .field("side", side->side == sketch::RectangleSide::width ? "Width" : "Height")
                 .field("rectangle", std::to_string(side->rectangle))
                 .text();
  } else if (const auto* existing =
                 std::get_if<sketch::dimension_target::ExistingDistance>(&box->target)) {
    target = records::DebugRecord("ExistingDistance")
                 .field("relation", std::to_string(existing->relation))
                 .text();
  } else {
    // Whatever is neither of the two targets above is taken to be a NewDistance; std::get throws
    // if a further kind is ever added to the variant.
    const auto& fresh = std::get<sketch::dimension_target::NewDistance>(box->target);
    target = records::DebugRecord("NewDistance")
                 .field("axis", fresh.axis == Axis::x ? "X" : "Y")
                 .field("from", internal::point_ref_debug(fresh.from))
                 .field("to", internal::point_ref_debug(fresh.to))
                 .text();
  }
  const std::string field = records::DebugRecord("FieldText")
                                .field("text", records::debug_text(box->field.text))
                                .field("error", optional_text_debug(box->field.error))
                                .text();
  return records::debug_optional(records::DebugRecord("DimensionBox")
                                     .field("field", field)
                                     .field("target", target)
                                     .field("at_x", records::debug_float(box->at_x))
                                     .field("at_y", records::debug_float(box->at_y))
                                     .text());
}

std::string position_option_debug(const std::optional<sketch::Position>& at) {
  if (!at) return records::debug_optional(std::nullopt);
  return records::debug_optional(internal::position_debug(*at));
}

// The front view, fitted to the bracket and its dimensions.
void reset_view(SmokeHost& host) { host.fit_view({-55, -45}, {70, 45}); }

// Serves as the place to open a dimension's box when the script has no drawn label to point at.
viewport::ScreenPoint viewport_centre(SmokeHost& host) {
  const ui::Rect r = host.viewport_rect();
  return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

// The profile probe, or its refusal as the step's failure.
std::variant<ProfileProbe, std::string> probe(SmokeHost& host) {
  // Callers test for the string first and only then use std::get<ProfileProbe>, which would throw
  // on a refusal.
  return profile_result_probe(host.session());
}

// A polygon's signed area changes sign with the direction its outline is drawn in, so the checks
// compare its size only. Diameter sums are compared with their sign.
profiles::Int128 magnitude(profiles::Int128 v) { return v < 0 ? -v : v; }

// Types the corners as the next points of the Line tool's chain.
std::optional<std::string> type_corners(SmokeHost& host, bool close) {
  // A copy, so the closing corner can be appended without touching the reference shape. Repeating
  // the first corner draws the line back to P1; without it the six corners give five lines and an
  // open outline.
  std::vector<std::pair<std::int64_t, std::int64_t>> corners = dimensioned_bracket_shape().sketch.corners;
  if (close) corners.push_back(corners.front());
  for (const auto& [x, y] : corners) {
    // Stops at the first refusal and leaves the corners typed so far in the sketch.
    if (auto refused = internal::type_into(
            host, {{Field::x, std::to_string(x)}, {Field::y, std::to_string(y)}})) {
      return refused;
    }
  }
  return std::nullopt;
}

// Smart Dimension's picks of P1 and P2, then the press below them at (0, -42) mm.
std::optional<std::string> place_width(SmokeHost& host, sketch::SketchEditor& editor,
                                       std::string_view refusal) {
  (void)sketch::pick_relation_point(editor, kP1);
  (void)sketch::pick_relation_point(editor, kP2);
  // The same place is given twice in different units: the camera takes millimetres, while the
  // sketch position below is in nanometres, so −42 mm becomes −42,000,000.
  const viewport::ScreenPoint at = viewport::project_to_screen(
      host.camera(), viewport::Vec3{0, -42, 0}, viewport::area_origin(host.viewport_rect()));
  if (!sketch::place_dimension(editor, sketch::Position{0, -42'000'000}, at.x, at.y)) {
    return fmt::format("{}: {}", refusal, optional_text_debug(editor.notice));
  }
  return std::nullopt;
}

// Types the value into the open value box and applies it.
void apply_box(SmokeHost& host, sketch::SketchEditor& editor, std::string text) {
  // Needs an open box: the optional is dereferenced unchecked, so each caller tests dimension_box
  // first.
  editor.dimension_box->field.text = std::move(text);
  host.apply_dimension_entry();
}

struct NamedRelation {
  std::uint8_t command;
  const char* names;
};

// The relations typed by point names into "Add a relation by typing point names", each run by
// its command.
std::optional<std::string> add_named_relations(SmokeHost& host, std::span<const NamedRelation> relations) {
  for (const NamedRelation& relation : relations) {
    // The editor is fetched anew for each relation and again after the command, so no pointer is
    // carried across run_command, and a sketch that has closed ends the run with a message.
    sketch::SketchEditor* editor = host.open_sketch();
    if (editor == nullptr) return std::string(kNoSketchOpen);
    editor->add_relation_open = true;
    // Must be filled before the command runs, because the command takes its points from this
    // field. The old error is cleared too, so one found afterwards belongs to this relation.
    editor->point_names = sketch::FieldText{relation.names, std::nullopt};
    host.run_command(relation.command);
    editor = host.open_sketch();
    if (editor == nullptr) return std::string(kNoSketchOpen);
    // The field is emptied when the relation was added.
    if (!editor->point_names.text.empty()) {
      // Prefers the field's own error, then the editor's notice, and otherwise leaves the reason
      // empty.
      return fmt::format("{}: {}", relation.names,
                         editor->point_names.error.value_or(editor->notice.value_or("")));
    }
  }
  return std::nullopt;
}

// The direction matters: remaining_relations recognises the bore's inset by C14's centre being
// `to`.
struct MeasuredDistance {
  Axis axis;
  PointRef from;
  PointRef to;
};

// Distances that keep the current geometry.
std::optional<std::string> add_distances(sketch::SketchEditor& editor,
                                         std::span<const MeasuredDistance> distances) {
  for (const MeasuredDistance& d : distances) {
    // Relations added before a refusal stay in the sketch; the run ends there, so nothing is
    // rolled back.
    if (!sketch::apply_relation_command(editor, d.axis, d.from, d.to, 0, 0)) {
      return fmt::format("{} {}: {}", sketch::point_ref_name(d.from), sketch::point_ref_name(d.to),
                         editor.notice.value_or(""));
    }
  }
  return std::nullopt;
}

// Fix P1 ties down two axes and the other six relations one each. Together with eight distances,
// the width included, that is 2 + 6 + 8 = 16, all the free axes of the bracket.
constexpr NamedRelation kFreeBracketRelations[] = {
    {commands::fix, "P1"},        {commands::horizontal, "P4 P6"}, {commands::horizontal, "P8 P10"},
    {commands::horizontal, "P1 P2"}, {commands::vertical, "P2 P4"},   {commands::vertical, "P6 P8"},
    {commands::vertical, "P10 P1"},
};
// The same seven relations in another order. Order counts here: open_chain compares the whole
// sketch with a reference and then addresses the width by its id, 20, which depends on what was
// added before it.
constexpr NamedRelation kOpenChainRelations[] = {
    {commands::fix, "P1"},        {commands::horizontal, "P1 P2"}, {commands::horizontal, "P4 P6"},
    {commands::horizontal, "P8 P10"}, {commands::vertical, "P2 P4"},   {commands::vertical, "P6 P8"},
    {commands::vertical, "P10 P1"},
};

// Types the closed outline and both bores, and extrudes them only once the sketch equals the
// reference. Later steps rely on the point and circle numbers this typing order produces.
StepEnd type_free_bracket(SmokeHost& host) {
  if (auto refused = internal::choose_tool(host, commands::line, SketchTool::line)) return std::move(*refused);
  if (auto refused = type_corners(host, true)) return std::move(*refused);
  if (auto refused = internal::choose_tool(host, commands::circle, SketchTool::circle)) return std::move(*refused);
  for (const auto& [x, y, d] : {std::tuple{"-27", "17", "12"}, {"27", "-19", "10"}}) {
    if (auto refused =
            internal::type_into(host, {{Field::x, x}, {Field::y, y}, {Field::diameter, d}})) {
      return std::move(*refused);
    }
  }
  // Compared before extruding, so a typing fault is reported as a sketch difference and not as a
  // wrong volume later on.
  const std::optional<sketch::PartSketch> typed = open_sketch_snapshot(host.open_sketch());
  if (!typed) return std::string("no draft");
  const auto expected = reference_sketch(dimensioned_bracket_shape());
  if (!expected) return sketch::sketch_error_text(expected.error());
  if (*typed != *expected) return fmt::format("the typed bracket differs: {}", internal::sketch_debug(*typed));
  return internal::extrude_sketch(host, "8");
}

// Checks the solid of the undimensioned bracket, keeps its digest and volume as the baseline for
// later steps, then adds the first dimension.
StepEnd first_dimension(SmokeHost& host, DimensionsSmokeRun& run) {
  auto probed = probe(host);
  if (auto* refused = std::get_if<std::string>(&probed)) return std::move(*refused);
  const ProfileProbe& free = std::get<ProfileProbe>(probed);
  // These two integers fix the profile's area exactly, so the volume can be recorded as the
  // baseline without its own check.
  if (magnitude(free.polygon_twice_nm2) != kFreeTwice || free.diameter_squared_nm2 != kFreeSquared) {
    return fmt::format("the free bracket measures {}, {}", curves::decimal_text(free.polygon_twice_nm2),
                       curves::decimal_text(free.diameter_squared_nm2));
  }
  // Steps 4, 5 and 7 compare with this digest to prove that relations which move nothing, and the
  // undo, lead to the same job input.
  run.free_input = free.input_sha256;
  run.free_volume = free.volume_mm3;
  push_text_line(run.lines, fmt::format("free bracket 80 × 60 mm, 8 mm deep: {} mm³, input {}",
                                        volume_text(free.volume_mm3), short_digest(free.input_sha256)));
  host.run_command(commands::edit_sketch);
  reset_view(host);
  host.run_command(commands::smart_dimension);
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // Read before the dimension is placed, as the starting count for the drop from 16 to 15.
  const std::size_t free_before = editor->relation_status.free.size();
  if (auto refused = place_width(host, *editor, "the dimension was not placed")) return std::move(*refused);
  const auto* fresh = editor->dimension_box
                          ? std::get_if<sketch::dimension_target::NewDistance>(&editor->dimension_box->target)
                          : nullptr;
  // Two points can be measured along either axis; pressing below them must give a new X distance
  // from P1 to P2 and not a vertical one.
  if (fresh == nullptr || fresh->axis != Axis::x || fresh->from != kP1 || fresh->to != kP2) {
    return fmt::format("the value box is wrong: {}", box_debug(editor->dimension_box));
  }
  apply_box(host, *editor, "80");
  editor = host.open_sketch();
  std::optional<sketch::EntityId> newest;
  if (editor != nullptr && !editor->sketch.relations.empty()) newest = editor->sketch.relations.back().id;
  const std::size_t free_after = editor == nullptr ? 0 : editor->relation_status.free.size();
  // Six corners and two bore centres have two axes each, which makes 16; one distance removes one.
  // A sketch that closed meanwhile leaves newest empty and fails here as well.
  if (!newest || free_before != 16 || free_after != 15) {
    return fmt::format("free axes {} → {}, width {}", free_before, free_after,
                       newest ? fmt::format("Some({})", *newest) : std::string("None"));
  }
  // widen opens this relation's box by its id.
  run.width_dimension = newest;
  push_text_line(run.lines, fmt::format("first dimension on the free sketch by Smart Dimension: D{} = "
                                        "80 mm, free axes {} → {}",
                                        *newest, free_before, free_after));
  host.run_command(commands::exit_sketch);
  return Go{};
}

StepEnd remaining_relations(SmokeHost& host, DimensionsSmokeRun& run) {
  auto probed = probe(host);
  if (auto* refused = std::get_if<std::string>(&probed)) return std::move(*refused);
  const ProfileProbe& now = std::get<ProfileProbe>(probed);
  // The typed 80 mm equals the drawn width, so no geometry moved and digest and volume must match
  // exactly, without a tolerance.
  if (now.input_sha256 != run.free_input || now.volume_mm3 != run.free_volume) {
    return std::string("the first dimension changed the job input");
  }
  push_text_line(run.lines, "rebuilt locally; the job input is unchanged");
  host.run_command(commands::edit_sketch);
  if (auto refused = add_named_relations(host, kFreeBracketRelations)) return std::move(*refused);
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  const PointRef c13 = PointRef::center(13);
  const PointRef c14 = PointRef::center(14);
  // P6, P10, P4 and bore 13 are tied to P1 or P10, while bore 14 is tied to P2. That choice
  // decides what moves when the width changes in widen.
  const MeasuredDistance distances[] = {
      {Axis::x, kP1, PointRef::point(6)}, {Axis::y, kP1, PointRef::point(10)},
      {Axis::y, kP1, PointRef::point(4)}, {Axis::x, kP1, c13},
      {Axis::y, PointRef::point(10), c13}, {Axis::x, kP2, c14},
      {Axis::y, kP2, c14},
  };
  if (auto refused = add_distances(*editor, distances)) return std::move(*refused);
  // Cleared first, so that make_draft cannot use an id from before if no relation matches. The
  // match is the X distance from P2 to C14's centre, 13 mm in the drawn bracket.
  run.inset_relation.reset();
  for (const sketch::SketchRelation& relation : editor->sketch.relations) {
    const auto* distance = std::get_if<sketch::Distance>(&relation.kind);
    if (distance != nullptr && distance->axis == Axis::x && distance->to == c14)
      run.inset_relation = relation.id;
  }
  const std::size_t relations = editor->sketch.relations.size();
  const std::size_t free = editor->relation_status.free.size();
  // No free axes means fully defined; the count also catches a relation that was added twice or
  // not at all.
  if (relations != 16 || free != 0) return fmt::format("{} relations, {} free axes", relations, free);
  push_text_line(run.lines,
                 "the reference's 16 relations (Fix by name, Horizontal and Vertical commands, 8 "
                 "distances): fully defined");
  host.run_command(commands::exit_sketch);
  return Go{};
}

StepEnd widen(SmokeHost& host, DimensionsSmokeRun& run) {
  auto probed = probe(host);
  if (auto* refused = std::get_if<std::string>(&probed)) return std::move(*refused);
  // The sixteen relations describe the bracket as drawn, so leaving the sketch must still give the
  // first digest.
  if (std::get<ProfileProbe>(probed).input_sha256 != run.free_input) {
    return std::string("relations that move nothing changed the job input");
  }
  host.run_command(commands::edit_sketch);
  if (!run.width_dimension) return std::string("no width");
  host.open_dimension_entry(*run.width_dimension, viewport_centre(host));
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // The box has to open with the current value, which shows that the existing distance is being
  // edited.
  if (!editor->dimension_box || editor->dimension_box->field.text != "80") {
    return fmt::format("the width's box: {}", box_debug(editor->dimension_box));
  }
  apply_box(host, *editor, "100");
  editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // An applied value closes the box. One still open means a refusal, and its error says why.
  if (editor->dimension_box) {
    return editor->dimension_box->field.error.value_or(editor->notice.value_or("the width was not applied"));
  }
  // P1 is fixed, so P2 moves by 20 mm. P4 follows because it is vertical to P2, and bore 14
  // because it is measured from P2. P6 and bore 13 hang on P1 and stay.
  const std::vector<std::string> expected = {"P2", "P4", "C14.center"};
  if (editor->moved_points != expected) return fmt::format("moved {}", names_debug(editor->moved_points));
  host.run_command(commands::exit_sketch);
  return Go{};
}

StepEnd check_widened(SmokeHost& host, DimensionsSmokeRun& run) {
  auto probed = probe(host);
  if (auto* refused = std::get_if<std::string>(&probed)) return std::move(*refused);
  const double volume = std::get<ProfileProbe>(probed).volume_mm3;
  const session::Session& s = host.session();
  const auto c13 = sketch::point_position(s.part().content.sketch, PointRef::center(13));
  const auto c14 = sketch::point_position(s.part().content.sketch, PointRef::center(14));
  // The added volume is 20 × 22 × 8 = 3,520 mm³. Both bores are in both volumes and cancel out,
  // and the small tolerance covers rounding of their π terms. Bore 14 goes from x = 27 to 47 mm.
  const bool right = std::abs(volume - run.free_volume - 3'520) <= 1e-9 &&
                     c13 == sketch::Position{-27'000'000, 17'000'000} &&
                     c14 == sketch::Position{47'000'000, -19'000'000};
  if (!right) {
    return fmt::format("width 100: volume {}, bores {} {}", records::debug_float(volume),
                       position_option_debug(c13), position_option_debug(c14));
  }
  push_text_line(run.lines, fmt::format("width 80 → 100 mm: {} mm³ (+3,520 exactly); left bore stays "
                                        "at (-27, 17), right bore moves to (47, -19); moved P2, P4, "
                                        "C14.center",
                                        volume_text(volume)));
  // Taken before the undo, so make_draft can tell a solid rebuilt by the undo from one that was
  // already displayed.
  run.undo_jobs = s.job_counter();
  host.run_command(commands::undo);
  return Go{};
}

StepEnd make_draft(SmokeHost& host, DimensionsSmokeRun& run) {
  const session::Session& s = host.session();
  if (!s.displayed()) return std::string("no result");
  auto probed = probe(host);
  if (auto* refused = std::get_if<std::string>(&probed)) return std::move(*refused);
  const ProfileProbe& undone = std::get<ProfileProbe>(probed);
  // Equal digest and volume alone would not show that a new job ran; the displayed result's stamp
  // must also be later than the counter kept before the undo.
  if (undone.input_sha256 != run.free_input || undone.volume_mm3 != run.free_volume ||
      s.displayed()->stamp.revision <= run.undo_jobs) {
    return fmt::format("undo: digest or volume differ ({})",
                       records::debug_float(undone.volume_mm3));
  }
  push_text_line(run.lines,
                 fmt::format("undo: revision {}, job revision {}, input {} again, {} mm³",
                             s.part().revision, s.displayed()->stamp.revision,
                             short_digest(undone.input_sha256), volume_text(undone.volume_mm3)));
  host.run_command(commands::edit_sketch);
  if (!run.inset_relation) return std::string("no inset");
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // The Ø10 bore's inset from the right edge goes from 13 to 5 mm: tangent to the edge.
  if (!sketch::set_distance_value(*editor, *run.inset_relation, sketch::Length{5'000'000})) {
    return optional_text_debug(editor->notice);
  }
  // Read before leaving the sketch, so a job sent by leaving it would show as a changed counter in
  // check_draft.
  run.draft_jobs = s.job_counter();
  host.run_command(commands::exit_sketch);
  return Go{};
}

// True when a part that has both sketch and extrusion shows no solid, another part's solid or one
// from a different revision. While a job is pending the solid does not count as stale, since a
// result is still expected.
bool solid_stale(const session::Session& s) {
  return s.has_extrusion() && s.has_sketch() && !s.pending_job() &&
         (!s.displayed() || s.displayed()->stamp.document != s.part().id ||
          s.displayed()->part_revision != s.part().revision);
}

StepEnd check_draft(SmokeHost& host, DimensionsSmokeRun& run) {
  const session::Session& s = host.session();
  const std::optional<std::string> draft = s.draft_status_text();
  if (!draft) return std::string("the tangent bore is not a draft");
  const bool stale = solid_stale(s);
  const bool banner = host.draft_status_painted();
  const std::optional<std::string> rebuild = host.command_unavailable_reason(commands::rebuild);
  // Four signs must agree: the old solid is marked stale, the banner is painted, no job was sent,
  // and Rebuild is unavailable for the very reason the draft status gives.
  if (!stale || !banner || s.job_counter() != run.draft_jobs || rebuild != draft) {
    return fmt::format("draft: jobs {} (was {}), stale {}, banner {}, rebuild {}", s.job_counter(),
                       run.draft_jobs, stale, banner, optional_text_debug(rebuild));
  }
  push_text_line(run.lines, fmt::format("inset 13 → 5 mm: a draft, no job (job revision still {}), "
                                        "solid stale, banner and Rebuild say: {}",
                                        s.job_counter(), *draft));
  return internal::save_through_path_window(host, run.file_path());
}

StepEnd check_saved_draft(SmokeHost& host, DimensionsSmokeRun& run) {
  // The saved file is read back, so the revision kept for the reopening check comes from the disk
  // and not from the session.
  const auto file = internal::read_back_saved_part(host, run.file_path(), 3);
  if (!file) return file.error();
  const session::Session& s = host.session();
  run.saved_revision = part_files::part_file_revision(*file);
  push_text_line(run.lines, fmt::format("saved as version 3 at revision {} ({})",
                                        run.saved_revision, part_files::part_file_summary(*file)));
  host.run_command(commands::close_part);
  // Read between closing and opening, so that only a job sent by the opening can change it.
  run.jobs_before_reopen = s.job_counter();
  return internal::open_through_path_window(host, run.file_path());
}

StepEnd repair(SmokeHost& host, DimensionsSmokeRun& run) {
  const session::Session& s = host.session();
  const bool draft = s.draft_status_text().has_value();
  // Reopening must restore the draft as it was: the saved revision, still a draft, and no job sent
  // for it.
  if (s.part().revision != run.saved_revision || !draft ||
      s.job_counter() != run.jobs_before_reopen) {
    return fmt::format("reopened at revision {}, draft {}, job revision {} (was {})",
                       s.part().revision, draft, s.job_counter(), run.jobs_before_reopen);
  }
  push_text_line(run.lines,
                 fmt::format("reopened: the same draft at revision {}, no job", s.part().revision));
  host.run_command(commands::edit_sketch);
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  internal::switch_to_select(*editor);
  // The fields are synchronised after the selection, so that the diameter typed next belongs to
  // circle 14. At 9 mm its radius is 4.5 mm, which leaves 0.5 mm to the edge with the 5 mm inset
  // unchanged.
  sketch::select_sketch_entity(*editor, sketch::EntitySelection{sketch::EntityKind::circle, 14});
  sketch::sync_entry_fields(*editor);
  if (auto refused = internal::type_into(host, {{Field::diameter, "9"}}))
    return std::move(*refused);
  host.run_command(commands::exit_sketch);
  return Go{};
}

StepEnd check_repaired(SmokeHost& host, DimensionsSmokeRun& run) {
  auto probed = probe(host);
  if (auto* refused = std::get_if<std::string>(&probed)) return std::move(*refused);
  const ProfileProbe& repaired = std::get<ProfileProbe>(probed);
  // The outline is unchanged and only the diameter sum differs. The bore's new place does not
  // matter, since moving a bore inside the outline keeps the area.
  if (magnitude(repaired.polygon_twice_nm2) != kFreeTwice ||
      repaired.diameter_squared_nm2 != kRepairedSquared) {
    return fmt::format("repaired measure {}", internal::probe_debug(repaired));
  }
  // The tolerance is 10^-15 of the expected volume, about five steps of a double at this size,
  // because the π term is rounded.
  if (std::abs(repaired.volume_mm3 - kRepairedVolume) > 2.0570283305884594e-11) {
    return fmt::format("repaired volume {}", records::debug_float(repaired.volume_mm3));
  }
  push_text_line(run.lines, fmt::format("repaired: the bore at 9 mm rebuilt locally, {} mm³ (2,748 − "
                                        "56.25π mm² × 8 mm)",
                                        volume_text(repaired.volume_mm3)));
  host.run_command(commands::close_part);
  // The repair was made after saving, so closing may ask about unsaved changes. Discarding them
  // leaves the empty part that open_chain expects.
  if (host.unsaved_prompt_open()) host.discard_unsaved_prompt();
  return Go{};
}

StepEnd open_chain(SmokeHost& host, DimensionsSmokeRun& run) {
  const session::Session& s = host.session();
  if (s.has_sketch() || s.has_extrusion()) return std::string("Close did not give an empty part");
  host.run_command(commands::sketch);
  reset_view(host);
  if (auto refused = internal::choose_tool(host, commands::line, SketchTool::line)) return std::move(*refused);
  if (auto refused = type_corners(host, false)) return std::move(*refused);
  // Choosing Select leaves the Line tool, so the chain stays open before relations are added.
  if (auto refused = internal::choose_tool(host, commands::select, SketchTool::select)) {
    return host.open_sketch() == nullptr ? std::string(kNoSketchOpen) : std::move(*refused);
  }
  if (auto refused = add_named_relations(host, kOpenChainRelations)) return std::move(*refused);
  host.run_command(commands::smart_dimension);
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  if (auto refused = place_width(host, *editor, "the open width was not placed")) return std::move(*refused);
  if (!editor->dimension_box) return std::string("no value box on the open chain");
  apply_box(host, *editor, "80");
  editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // Only outline distances, as there are no bores. Six points have 12 axes: Fix takes two, the six
  // other named relations six, and the width and these three distances four.
  const MeasuredDistance distances[] = {
      {Axis::x, kP1, PointRef::point(6)},
      {Axis::y, kP1, PointRef::point(10)},
      {Axis::y, kP1, PointRef::point(4)},
  };
  if (auto refused = add_distances(*editor, distances)) return std::move(*refused);
  const std::optional<sketch::PartSketch> typed = open_sketch_snapshot(editor);
  if (!typed) return std::string("no draft");
  const auto expected = sketch::dimensioned_bracket_sketch();
  if (!expected) return sketch::sketch_error_text(expected.error());
  if (*typed != *expected) {
    return fmt::format("the typed open bracket differs: {}", internal::sketch_debug(*typed));
  }
  // An empty loop list means that no closed outline was found. Together with no free axes, this
  // shows that a sketch can be fully defined without being closed.
  if (!sketch::order_loops_outer_first(*typed).empty() || !editor->relation_status.free.empty()) {
    return std::string("the open bracket is not open and fully defined");
  }
  push_text_line(run.lines,
                 "OW-053: a new part, the bracket's outline typed open (no closing line, no bores), "
                 "its 12 outline relations by name and Smart Dimension: fully defined while open");
  // The width is addressed by its fixed id here; the check for "80" below catches a numbering that
  // has shifted.
  host.open_dimension_entry(20, viewport_centre(host));
  editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  if (!editor->dimension_box || editor->dimension_box->field.text != "80") {
    return fmt::format("the open width's box: {}", box_debug(editor->dimension_box));
  }
  apply_box(host, *editor, "100");
  editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // The same two corners as in widen, without the bore centre. The box must also have closed,
  // which shows that the value was taken.
  const std::vector<std::string> moved = {"P2", "P4"};
  if (editor->moved_points != moved || editor->dimension_box) {
    return fmt::format("open width 100: moved {}, {}", names_debug(editor->moved_points),
                       optional_text_debug(editor->notice));
  }
  // Read before leaving the sketch. close_chain expects no change from it, and check_closed
  // expects exactly one more.
  run.open_chain_jobs = s.job_counter();
  host.run_command(commands::exit_sketch);
  return Go{};
}

StepEnd close_chain(SmokeHost& host, DimensionsSmokeRun& run) {
  const session::Session& s = host.session();
  std::optional<std::string> notice;
  if (s.notice()) notice = s.notice()->summary;
  // An open outline cannot be extruded, so applying it must neither have sent a job nor left one
  // pending.
  if (s.job_counter() != run.open_chain_jobs || s.pending_job()) {
    return fmt::format("open chain applied: job revision {} (was {}), {}", s.job_counter(),
                       run.open_chain_jobs, optional_text_debug(notice));
  }
  push_text_line(
      run.lines,
      fmt::format("open width 80 → 100 mm: P2 and P4 moved; applied as revision "
                  "{}, no job sent (job revision still {}){}",
                  s.part().revision, s.job_counter(), notice ? ": " + *notice : std::string()));
  host.run_command(commands::edit_sketch);
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // Joins the existing points 10 and 1, so no new point is created and the relations on both ends
  // keep the line in place.
  const auto closed = sketch::apply_sketch_command(
      *editor, sketch::commands::AddLine{sketch::ExistingPoint{10}, sketch::ExistingPoint{1}});
  if (!closed) return sketch::sketch_error_text(closed.error());
  return internal::extrude_sketch(host, "8");
}

StepEnd check_closed(SmokeHost& host, DimensionsSmokeRun& run) {
  auto probed = probe(host);
  if (auto* refused = std::get_if<std::string>(&probed)) return std::move(*refused);
  const ProfileProbe& closed = std::get<ProfileProbe>(probed);
  const std::uint64_t jobs = host.session().job_counter();
  // One job for the whole closing step: a counter two higher would mean a needless rebuild. The
  // diameter sum is zero because this part has no bores.
  if (magnitude(closed.polygon_twice_nm2) != kClosedTwice || closed.diameter_squared_nm2 != 0 ||
      closed.volume_mm3 != kClosedVolume || jobs != run.open_chain_jobs + 1) {
    return fmt::format("closed measure {}, job revision {} (was {})", internal::probe_debug(closed), jobs,
                       run.open_chain_jobs);
  }
  push_text_line(run.lines, fmt::format("closed: one local rebuild, the L at 100 mm, {} mm³ (3,188 mm² "
                                        "× 8 mm)",
                                        volume_text(closed.volume_mm3)));
  return Passed{};
}

}  // namespace

std::string DimensionsSmokeRun::file_path() const {
  return internal::joined_path(folder, "dimensioned-bracket.hvpart");
}

// Each call runs one step. After the last one, or for any number outside the list, it returns no
// outcome. Inserting a step means renumbering the cases after it, as they follow next_step.
std::optional<SmokeOutcome> DimensionsSmokeRun::step(SmokeHost& host) {
  StepEnd end = Go{};
  switch (next_step) {
    case 0: end = internal::wait_for_local_worker(host.session()); break;
    // Opens the sketch with the view already fitted, and leaves `end` at Go because nothing is
    // checked here.
    case 1:
      host.run_command(commands::sketch);
      reset_view(host);
      break;
    case 2: end = type_free_bracket(host); break;
    case 3: end = first_dimension(host, *this); break;
    case 4: end = remaining_relations(host, *this); break;
    case 5: end = widen(host, *this); break;
    case 6: end = check_widened(host, *this); break;
    case 7: end = make_draft(host, *this); break;
    case 8: end = check_draft(host, *this); break;
    case 9: end = check_saved_draft(host, *this); break;
    case 10: end = repair(host, *this); break;
    case 11: end = check_repaired(host, *this); break;
    case 12: end = open_chain(host, *this); break;
    case 13: end = close_chain(host, *this); break;
    case 14: end = check_closed(host, *this); break;
    default: return std::nullopt;
  }
  return internal::end_step(lines, next_step, std::move(end));
}

}  // namespace hv::smoke
