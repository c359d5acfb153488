/*
 * Supplies the moves that smoke runs share: sending commands to the host, reading part files back
 * and comparing them with the live session, and printing sketches and part files for failure
 * messages. Moves that make up a step return a StepEnd, which end_step turns into a step count
 * and, at the end of a run, an outcome. A round trip spans several steps: the save goes through
 * the path window, check_saved_then_reopen keeps a copy of the content and opens the path again,
 * and check_reopened_part compares the session with that copy. Debug texts are built from the
 * inside out, a nested record's text becoming a field of the outer one.
 */
#include "workbench/smoke/internal/sketch_runs.hpp"

#include <vector>

#include <fmt/format.h>

#include "client/worker_error.hpp"
#include "curves/bigint.hpp"
#include "platform/file.hpp"
#include "project/records/debug_form.hpp"

namespace hv::smoke::internal {
namespace {

using records::DebugRecord;

std::string_view axis_word(sketch::Axis axis) { return axis == sketch::Axis::x ? "X" : "Y"; }

std::string length_debug(const sketch::Length& length) {
  return DebugRecord("Length").field("nm", std::to_string(length.nm)).text();
}

// Tests the alternatives one by one and takes Circle as what is left. The std::get throws on
// anything else, so a new shape needs its own branch above it. A rectangle's sides print as nested
// Length records, while a circle's diameter and a line's start and end print as bare numbers.
std::string shape_debug(const sketch::EntityShape& shape) {
  if (const auto* p = std::get_if<sketch::Point>(&shape)) {
    return DebugRecord("Point").field("at", position_debug(p->at)).text();
  }
  if (const auto* l = std::get_if<sketch::Line>(&shape)) {
    return DebugRecord("Line")
        .field("start", std::to_string(l->start))
        .field("end", std::to_string(l->end))
        .text();
  }
  if (const auto* r = std::get_if<sketch::Rectangle>(&shape)) {
    return DebugRecord("Rectangle")
        .field("corner", position_debug(r->corner))
        .field("width", length_debug(r->width))
        .field("height", length_debug(r->height))
        .text();
  }
  const auto& c = std::get<sketch::Circle>(shape);
  return DebugRecord("Circle")
      .field("center", position_debug(c.center))
      .field("diameter", std::to_string(c.diameter))
      .text();
}

// Distance is the remaining case here, so a new relation kind must be tested before the final
// std::get, or printing it would throw.
std::string relation_kind_debug(const sketch::RelationKind& kind) {
  if (const auto* f = std::get_if<sketch::Fixed>(&kind)) {
    return DebugRecord("Fixed")
        .field("point", point_ref_debug(f->point))
        .field("axis", axis_word(f->axis))
        .text();
  }
  if (const auto* h = std::get_if<sketch::Horizontal>(&kind)) {
    return DebugRecord("Horizontal")
        .field("a", point_ref_debug(h->a))
        .field("b", point_ref_debug(h->b))
        .text();
  }
  if (const auto* v = std::get_if<sketch::Vertical>(&kind)) {
    return DebugRecord("Vertical")
        .field("a", point_ref_debug(v->a))
        .field("b", point_ref_debug(v->b))
        .text();
  }
  const auto& d = std::get<sketch::Distance>(kind);
  return DebugRecord("Distance")
      .field("axis", axis_word(d.axis))
      .field("from", point_ref_debug(d.from))
      .field("to", point_ref_debug(d.to))
      .field("offset_nm", std::to_string(d.offset_nm))
      .text();
}

std::string content_debug(const sketch::Content& content) {
  // The extrusion becomes text first because debug_optional wraps a finished string. Content
  // without an extrusion leaves this empty and prints the absence marker.
  std::optional<std::string> extrusion;
  if (content.extrusion) {
    extrusion = DebugRecord("PartExtrusion")
                    .field("depth_nm", std::to_string(content.extrusion->depth_nm))
                    .text();
  }
  return DebugRecord("Content")
      .field("sketch", sketch_debug(content.sketch))
      .field("extrusion", records::debug_optional(extrusion))
      .text();
}

// Prints two nested records: the outer one takes the caller's name, the inner one is called
// PartFileV23 whatever the version. A version 5 file prints as PartFileV5 whose file field holds a
// PartFileV23 record, so one function serves versions 2 to 6.
std::string v23_debug(std::string_view name, const part_files::PartFileV23& file) {
  const std::string inner = DebugRecord("PartFileV23")
                                .field("id", records::debug_text(file.id))
                                .field("revision", std::to_string(file.revision))
                                .field("content", content_debug(file.content))
                                .text();
  return DebugRecord(name).field("file", inner).text();
}

}  // namespace

std::optional<SmokeOutcome> end_step(std::vector<std::string>& lines, std::uint64_t& step,
                                     StepEnd end) {
  // Stay is tested before the increment, so a waiting step leaves the counter alone, while a pass
  // or a failure still counts its step. Go and Stay both return nothing, and only the counter
  // tells them apart: from step 3, Go leads to 4 and Stay keeps 3.
  if (std::holds_alternative<Stay>(end)) return std::nullopt;
  ++step;
  if (std::holds_alternative<Passed>(end)) return SmokeOutcome{true, lines};
  if (const auto* failure = std::get_if<std::string>(&end)) return fail_smoke_run(lines, *failure);
  return std::nullopt;
}

StepEnd wait_for_local_worker(const session::Session& session) {
  if (std::holds_alternative<session::ProbeReady>(session.probe_state())) return Go{};
  if (const auto* unavailable = std::get_if<session::ProbeUnavailable>(&session.probe_state())) {
    return fmt::format("local worker: {}", client::worker_error_display(unavailable->error));
  }
  return Stay{};
}

// The order of the commands matters: the sketch is left before the boss is started, and the depth
// is written between the boss command and OK, so that OK finds it in place.
StepEnd extrude_sketch(SmokeHost& host, std::string_view depth) {
  host.run_command(commands::exit_sketch);
  host.run_command(commands::extruded_boss);
  // The host hands out a pointer to its text, and assigning through it takes the place of typing.
  // Null counts as an editor that is not open, and the step then ends before OK is sent.
  std::string* depth_text = host.open_depth_text();
  if (depth_text == nullptr) return std::string("Extruded Boss/Base did not open");
  *depth_text = depth;
  host.run_command(commands::ok);
  return Go{};
}

std::optional<std::string> type_into(SmokeHost& host,
                                     const std::vector<std::pair<EntryField, std::string>>& entries) {
  return type_sketch_fields(host.open_sketch(), entries);
}

// The words end up in choose_tool's messages. The switch has no default, so a compiler that warns
// about unhandled enumerators can point out a new tool; a value that matches no case reaches the
// last return and reads as Select.
std::string_view tool_word(sketch::SketchTool tool) {
  switch (tool) {
    case sketch::SketchTool::select: return "Select";
    case sketch::SketchTool::line: return "Line";
    case sketch::SketchTool::rectangle: return "Rectangle";
    case sketch::SketchTool::circle: return "Circle";
    case sketch::SketchTool::smart_dimension: return "SmartDimension";
    case sketch::SketchTool::horizontal: return "Horizontal";
    case sketch::SketchTool::vertical: return "Vertical";
    case sketch::SketchTool::fix: return "Fix";
    case sketch::SketchTool::centerpoint_arc: return "CenterpointArc";
    case sketch::SketchTool::three_point_arc: return "ThreePointArc";
    case sketch::SketchTool::tangent_arc: return "TangentArc";
    case sketch::SketchTool::sketch_fillet: return "SketchFillet";
    case sketch::SketchTool::straight_slot: return "StraightSlot";
    case sketch::SketchTool::centerline: return "Centerline";
    case sketch::SketchTool::chamfer: return "Chamfer";
  }
  return "Select";
}

std::optional<std::string> choose_tool(SmokeHost& host, std::uint8_t command, sketch::SketchTool tool) {
  host.run_command(command);
  // The command's effect is judged by the editor's state afterwards. The null test has to come
  // first, because the tool is read through the pointer.
  const sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr || editor->tool != tool) return fmt::format("{} did not open", tool_word(tool));
  return std::nullopt;
}

std::string joined_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // Adds a slash only where the folder does not already end in one: "parts" and "parts/" both give
  // "parts/a" for the name "a". An empty folder gives "/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// A failed read and a failed parse give the same empty result, so callers cannot tell a missing
// file from a malformed one; their messages print the absence marker for both.
std::optional<part_files::VersionedPartFile> read_saved_part(const std::string& path) {
  const auto bytes = platform::read_regular_file(path, part_files::kMaxPartFileV23Bytes);
  if (!bytes) return std::nullopt;
  auto parsed = part_files::parse_part_file(std::string_view(*bytes));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

StepEnd save_through_path_window(SmokeHost& host, const std::string& path) {
  host.run_command(commands::save);
  // The path is submitted only once the window is known to be asking for a save, so it cannot
  // answer an open request by mistake. Go means that the path was handed over; whether the file
  // was written is for the read-back checks to find out.
  if (host.path_window() != PathPurpose::save) return std::string("Save did not ask for a path");
  host.submit_path(path);
  return Go{};
}

StepEnd open_through_path_window(SmokeHost& host, const std::string& path) {
  host.run_command(commands::open_part);
  if (host.path_window() != PathPurpose::open) return std::string("Open did not ask for a path");
  host.submit_path(path);
  return Go{};
}

std::expected<part_files::VersionedPartFile, std::string> read_back_saved_part(
    SmokeHost& host, const std::string& path, std::size_t version) {
  auto file = read_saved_part(path);
  // The variant index counts from 0 and versions from 1, so the alternatives must stay in version
  // order: a version 2 file has index 1, and 1 + 1 matches 2. Only the sketch is compared, so a
  // differing extrusion does not fail here, unlike in check_saved_then_reopen. The test of file
  // comes first and guards the dereferences after it.
  const bool right =
      file && file->index() + 1 == version &&
      part_files::part_from_file(*file).sketch == host.session().part().content.sketch &&
      !host.unsaved_changes();
  if (!right) return std::unexpected(fmt::format("the saved file is wrong: {}", part_file_debug(file)));
  return std::move(*file);
}

StepEnd check_saved_then_reopen(SmokeHost& host, const std::string& path,
                                std::vector<std::string>& lines, sketch::Content& saved) {
  const auto file = read_saved_part(path);
  // Any version is accepted here as long as the content agrees; the version found only goes into
  // the log line.
  if (!file || part_files::part_from_file(*file) != host.session().part().content ||
      host.unsaved_changes()) {
    return fmt::format("the saved file is wrong: {}", part_file_debug(file));
  }
  push_text_line(lines, fmt::format("saved {} as version {} ({})", path, file->index() + 1,
                                    part_files::part_file_summary(*file)));
  // The copy must be taken before the part is closed, since the session gives up this content on
  // closing and check_reopened_part needs it for its comparison.
  saved = host.session().part().content;
  host.run_command(commands::close_part);
  // Closing a part without unsaved changes may ask nothing, so the prompt is answered only when it
  // is open.
  if (host.unsaved_prompt_open()) host.discard_unsaved_prompt();
  return open_through_path_window(host, path);
}

StepEnd check_reopened_part(SmokeHost& host, const sketch::Content& saved,
                            const std::function<StepEnd()>& check_volume, std::string_view input,
                            std::string_view whose) {
  // Content is compared before the volume, so a part that was loaded wrongly is reported as such
  // and not as a volume error.
  if (host.session().part().content != saved) {
    return std::string("reopened: the part differs from the one saved");
  }
  // An end other than Go is passed on unchanged. If check_volume answers Stay, a later pass runs
  // this whole function again, content comparison included.
  StepEnd end = check_volume();
  if (!std::holds_alternative<Go>(end)) return end;
  // Reading the stamp relies on a displayed result, so check_volume must answer Go only when there
  // is one.
  if (host.session().displayed()->stamp.input_sha256 != input) {
    return fmt::format("reopened: the job's input differs from {}", whose);
  }
  return Go{};
}

std::string position_debug(const sketch::Position& at) {
  return DebugRecord("Position")
      .field("x", std::to_string(at.x))
      .field("y", std::to_string(at.y))
      .text();
}

std::string point_ref_debug(const sketch::PointRef& ref) {
  // Both tables are indexed by the enumerators' numeric values, so their order must follow the
  // enums, and a new enumerator needs a new entry. Kind 1 prints as Point and corner 0 as Sw. The
  // corner is printed for every kind, not just for Corner.
  static constexpr std::string_view kKinds[] = {"Origin", "Point", "Center", "Corner"};
  static constexpr std::string_view kCorners[] = {"Sw", "Se", "Ne", "Nw"};
  return DebugRecord("PointRef")
      .field("kind", kKinds[static_cast<std::size_t>(ref.kind)])
      .field("id", std::to_string(ref.id))
      .field("corner", kCorners[static_cast<std::size_t>(ref.corner)])
      .text();
}

// Entities and relations print in stored order, so two sketches with the same items in a different
// order give different texts.
std::string sketch_debug(const sketch::PartSketch& sketch) {
  std::vector<std::string> entities;
  for (const sketch::Entity& entity : sketch.entities) {
    entities.push_back(DebugRecord("Entity")
                           .field("id", std::to_string(entity.id))
                           .field("shape", shape_debug(entity.shape))
                           .text());
  }
  std::vector<std::string> relations;
  for (const sketch::SketchRelation& relation : sketch.relations) {
    relations.push_back(DebugRecord("SketchRelation")
                            .field("id", std::to_string(relation.id))
                            .field("kind", relation_kind_debug(relation.kind))
                            .text());
  }
  return DebugRecord("PartSketch")
      .field("entities", records::debug_list(entities))
      .field("relations", records::debug_list(relations))
      .field("last_id", std::to_string(sketch.last_id))
      .text();
}

std::string part_file_debug(const std::optional<part_files::VersionedPartFile>& file) {
  if (!file) return records::debug_optional(std::nullopt);
  // Version 1 holds three plain lengths and no sketch, so it has its own record instead of going
  // through v23_debug.
  if (const auto* v1 = std::get_if<part_files::PartFile>(&*file)) {
    return records::debug_optional(DebugRecord("PartFile")
                                       .field("id", records::debug_text(v1->id))
                                       .field("revision", std::to_string(v1->revision))
                                       .field("width", length_debug(v1->width))
                                       .field("height", length_debug(v1->height))
                                       .field("depth", length_debug(v1->depth))
                                       .text());
  }
  if (const auto* v2 = std::get_if<part_files::PartFileV2>(&*file)) {
    return records::debug_optional(v23_debug("PartFileV2", v2->file));
  }
  if (const auto* v3 = std::get_if<part_files::PartFileV3>(&*file)) {
    return records::debug_optional(v23_debug("PartFileV3", v3->file));
  }
  if (const auto* v5 = std::get_if<part_files::PartFileV5>(&*file)) {
    return records::debug_optional(v23_debug("PartFileV5", v5->file));
  }
  if (const auto* v6 = std::get_if<part_files::PartFileV6>(&*file)) {
    return records::debug_optional(v23_debug("PartFileV6", v6->file));
  }
  // Version 4 is what remains after the tests above. A new version needs its own branch before
  // this line, because std::get throws when the file holds another alternative.
  return records::debug_optional(
      v23_debug("PartFileV4", std::get<part_files::PartFileV4>(*file).file));
}

std::string probe_debug(const ProfileProbe& probe) {
  return DebugRecord("ProfileProbe")
      .field("polygon_twice_nm2", curves::decimal_text(probe.polygon_twice_nm2))
      .field("input_sha256", records::debug_text(probe.input_sha256))
      .field("volume_mm3", records::debug_float(probe.volume_mm3))
      .field("diameter_squared_nm2", curves::decimal_text(probe.diameter_squared_nm2))
      .text();
}

std::optional<sketch::EntityId> point_at(const sketch::PartSketch& sketch, std::int64_t x_nm,
                                         std::int64_t y_nm) {
  return sketch::point_entity_at(sketch.entities, sketch::Position{x_nm, y_nm});
}

void switch_to_select(sketch::SketchEditor& editor) {
  // Pending input is cancelled while the old tool is still active, and only then is the tool
  // changed. With Select already active, both calls are skipped and nothing pending is dropped.
  if (editor.tool != sketch::SketchTool::select) {
    (void)sketch::cancel_pending_input(editor);
    sketch::set_sketch_tool(editor, sketch::SketchTool::select);
  }
  // Stands outside the condition so that the entry fields are refreshed even when the tool did not
  // change.
  sketch::sync_entry_fields(editor);
}

}  // namespace hv::smoke::internal
