/*
 * Carries out the steps scripted runs share: typing into or clicking on an open sketch, then
 * reading back the session's displayed result. Reading a result passes two gates in order:
 * result_current establishes that a result is displayed and belongs to the open part, and only
 * then does profile_measure look for its measure. Nothing is kept here between calls; the editor,
 * the session and the report lines belong to the caller.
 */
#include "workbench/smoke/smoke_ops.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "curves/bigint.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "project/records/debug_form.hpp"
#include "workbench/session/remote/endpoint_texts.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/ui/units.hpp"
#include "workbench/viewport/picking.hpp"

namespace hv::smoke {
namespace {

constexpr std::string_view kConfiguredEndpoint = "the configured endpoint";

// Every non-overlapping occurrence of `what`, from left to right.
std::string replace_all(std::string text, std::string_view what) {
  // An empty search text is found at every position without moving `from`, so the loop below would
  // never end. The guard also lets redact_endpoint pass settings that are not filled in.
  if (what.empty()) return text;
  std::string out;
  std::size_t from = 0;
  // The search runs over the source text and resumes after each match, so the inserted phrase is
  // not scanned again within a call. Searching "aaa" for "aa" replaces once and leaves the last
  // "a".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out += kConfiguredEndpoint;
    from = at + what.size();
  }
  // Copies what follows the last match, which is the whole text when nothing matched.
  out.append(text, from, std::string::npos);
  return out;
}

// These names end up in failure lines through attention_debug, so renaming one changes report
// text. The return after the switch covers a value outside the enumerators.
std::string_view action_name(session::AttentionAction action) {
  switch (action) {
    case session::AttentionAction::rebuild: return "Rebuild";
    case session::AttentionAction::re_probe: return "ReProbe";
    case session::AttentionAction::connect: return "Connect";
    case session::AttentionAction::dismiss: return "Dismiss";
    case session::AttentionAction::change_setting: return "ChangeSetting";
  }
  return "Dismiss";
}

// Null when nothing is displayed or the result carries no profile extrusion. It does not ask
// whether the result is current, so callers test result_current first. The pointer refers into the
// extrusion and must be used before the displayed result is replaced.
const profiles::Measure* profile_measure(const session::Session& session) {
  const auto& shown = session.displayed();
  if (!shown || !shown->profile_result || !shown->profile_result->extrusion) return nullptr;
  return &shown->profile_result->extrusion->measure;
}

}  // namespace

void push_text_line(std::vector<std::string>& lines, std::string line) {
  lines.push_back(std::move(line));
}

SmokeOutcome fail_smoke_run(std::vector<std::string>& lines, std::string_view message) {
  push_text_line(lines, fmt::format("FAILED: {}", message));
  return SmokeOutcome{false, lines};
}

std::string redact_endpoint(const session::Session& session, std::string text) {
  const auto* ssh = std::get_if<remote::SshSettings>(&session.remote().endpoint);
  if (ssh == nullptr) return text;
  for (const std::string& what :
       {remote::endpoint_label(session.remote().endpoint), ssh->remote_worker_path,
        ssh->identity_file, ssh->known_hosts_file, ssh->host, ssh->account}) {
    text = replace_all(std::move(text), what);
  }
  return text;
}

std::string detail_suffix(const std::optional<std::string>& detail, const session::Session& session) {
  if (!detail) return {};
  return fmt::format(": {}", redact_endpoint(session, *detail));
}

std::optional<std::string> type_sketch_fields(
    sketch::SketchEditor* editor, const std::vector<std::pair<EntryField, std::string>>& entries) {
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // entries.back() below needs at least one entry.
  HV_CHECK(!entries.empty(), "a typed entry names at least one field");
  // All texts are in place before the single commit, so it sees the complete entry. Fields that
  // are not named keep the text they had.
  for (const auto& [field, text] : entries) editor->fields.at(static_cast<std::size_t>(field)).text = text;
  (void)sketch::commit_typed_entry(*editor, static_cast<std::size_t>(entries.back().first));
  // A notice takes precedence over field errors; without one, the first field in the editor's
  // numbering that has an error answers.
  if (editor->notice) return editor->notice;
  for (const sketch::FieldText& field : editor->fields) {
    if (field.error) return field.error;
  }
  return std::nullopt;
}

std::optional<std::string> click_front_plane(sketch::SketchEditor* editor,
                                             const viewport::Camera& camera,
                                             ui::Rect viewport_rect, double x_mm, double y_mm) {
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  // The share of the viewing direction that is perpendicular to the Front Plane: 1 in the Front
  // view, about 0.81 at yaw 30 and pitch -20, and about 0 at yaw 90 or pitch 90. The absolute
  // value below admits views from behind too.
  const double w = std::cos(camera.yaw_deg * kRadians) * std::cos(camera.pitch_deg * kRadians);
  if (std::abs(w) < 0.08) return std::string(kFrontPlaneEdgeOn);
  viewport::ViewportState state;
  state.camera = camera;
  state.rect = viewport_rect;
  // The projection and the picking state must use the same camera and rectangle, or the point
  // would not come back to the model position it started from.
  const viewport::ScreenPoint origin = viewport::area_origin(viewport_rect);
  const viewport::ScreenPoint screen =
      viewport::project_front_plane_point(camera, origin, {x_mm, y_mm});
  if (editor == nullptr) return std::string(kNoSketchOpen);
  // The point goes from model to screen and back through snapping, so the tool receives a snap
  // target, not the raw coordinates.
  const std::optional<sketch::SnapTarget> target =
      viewport::snap_at(state, editor->sketch, screen, false, std::nullopt);
  if (!target) return std::string(kFrontPlaneEdgeOn);
  (void)sketch::apply_drawing_click(*editor, *target);
  return std::nullopt;
}

std::expected<sketch::SketchEditor*, std::string> open_sketch_or_refusal(SmokeHost& host) {
  sketch::SketchEditor* editor = host.open_sketch();
  if (editor == nullptr) return std::unexpected(std::string(kNoSketchOpen));
  return editor;
}

std::optional<sketch::PartSketch> open_sketch_snapshot(const sketch::SketchEditor* editor) {
  if (editor == nullptr) return std::nullopt;
  return editor->sketch;
}

bool result_current(const session::Session& session) {
  const auto& shown = session.displayed();
  // The displayed result is tested before it is dereferenced. Both id and revision must match: a
  // result from revision 4 is stale once the part is at 5, and another part may carry the same
  // revision number.
  return session.has_extrusion() && session.has_sketch() && shown &&
         shown->stamp.document == session.part().id &&
         shown->part_revision == session.part().revision;
}

std::variant<ProfileProbe, std::string> profile_result_probe(const session::Session& session) {
  if (!result_current(session)) {
    // Only the notice's summary is given here, while check_profile_measure prints the whole
    // notice. Without a notice the text ends in "(None)".
    std::optional<std::string> text;
    if (session.notice()) text = records::debug_text(session.notice()->summary);
    return fmt::format("no current result ({})", records::debug_optional(text));
  }
  const profiles::Measure* measure = profile_measure(session);
  if (measure == nullptr) return std::string(kNotAProfileResult);
  // The values follow the member order of ProfileProbe. Its first and last members have the same
  // type, so swapping them would still compile.
  return ProfileProbe{measure->polygon_twice_nm2.value, session.displayed()->stamp.input_sha256,
                      session.displayed()->volume_mm3, measure->diameter_squared_nm2.value};
}

std::string attention_debug(const std::optional<session::Attention>& notice) {
  if (!notice) return records::debug_optional(std::nullopt);
  std::vector<std::string> actions;
  for (const session::AttentionAction action : notice->actions) {
    actions.emplace_back(action_name(action));
  }
  return records::debug_optional(records::DebugRecord("Attention")
                                     .field("document", records::debug_text(notice->document))
                                     .field("summary", records::debug_text(notice->summary))
                                     .field("detail", records::debug_text(notice->detail))
                                     .field("actions", records::debug_list(actions))
                                     .field("revision", std::to_string(notice->revision))
                                     .text());
}

std::string measure_debug(const profiles::Measure& measure) {
  // The squared figures go through decimal_text because std::to_string has no 128-bit overload;
  // the depth does not need it.
  return records::DebugRecord("Measure")
      .field("polygon_twice_nm2", curves::decimal_text(measure.polygon_twice_nm2.value))
      .field("diameter_squared_nm2", curves::decimal_text(measure.diameter_squared_nm2.value))
      .field("depth_nm", std::to_string(measure.depth_nm))
      .text();
}

std::optional<std::string> check_profile_measure(const session::Session& session,
                                                 std::vector<std::string>& lines,
                                                 const ExpectedMeasure& expected,
                                                 std::string_view label) {
  if (!result_current(session)) {
    return fmt::format("{}: no current result ({})", label, attention_debug(session.notice()));
  }
  const profiles::Measure* measure = profile_measure(session);
  if (measure == nullptr) return std::string(kNotAProfileResult);
  const double area = session.displayed()->profile_result->area_mm2;
  const double volume = session.displayed()->volume_mm3;
  const double expected_volume = expected.area_mm2 * static_cast<double>(expected.depth_mm);
  // The integer figures must match exactly; only the floating-point ones get a tolerance. For an
  // area of 800 that is 8e-13, about seven steps of a double at that size. An expected figure of
  // zero leaves no tolerance. A depth of 10 mm is compared as 10,000,000 nm.
  const bool matches =
      measure->polygon_twice_nm2.value == expected.polygon_twice_nm2 &&
      measure->diameter_squared_nm2.value == expected.diameter_squared_nm2 &&
      std::abs(area - expected.area_mm2) <= expected.area_mm2 * 1e-15 &&
      measure->depth_nm == static_cast<std::int64_t>(expected.depth_mm * 1'000'000) &&
      std::abs(volume - expected_volume) <= expected_volume * 1e-15;
  if (matches) {
    push_text_line(
        lines, fmt::format("{}: polygon_twice_nm2 {}, diameter_squared_nm2 {}, area {} mm², "
                           "volume {} mm³ at revision {} ({})",
                           label, curves::decimal_text(measure->polygon_twice_nm2.value),
                           curves::decimal_text(measure->diameter_squared_nm2.value),
                           ui::format_number_grouped(area, 6), ui::format_number_grouped(volume, 6),
                           session.part().revision, session.displayed()->stamp.target.evaluator));
    return std::nullopt;
  }
  // `lines` stays untouched on failure. The figures are printed in debug form because the six
  // decimals of the success line would show 800.0000000000016 as plain 800 and hide the mismatch.
  return fmt::format(
      "{}: measure {}, area {} and volume {}; expected twice {}, diameters {}, area {}, volume {}",
      label, measure_debug(*measure), records::debug_float(area), records::debug_float(volume),
      curves::decimal_text(expected.polygon_twice_nm2),
      curves::decimal_text(expected.diameter_squared_nm2), records::debug_float(expected.area_mm2),
      records::debug_float(expected_volume));
}

std::string smoke_part_path(std::string_view folder) {
  return platform::join_path(folder, "dimensioned-bracket.hvpart");
}

}  // namespace hv::smoke
