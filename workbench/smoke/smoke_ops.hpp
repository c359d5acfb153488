// The operations every smoke run shares: the part file's path, report lines and the failed
// outcome, hiding the configured remote endpoint in report text, typing into the open sketch's
// entry fields, clicking a model point on the Front Plane, and probing and checking the
// displayed profile result.
//
// Refusals are texts the run decides about: "no sketch is open", "the Front Plane is edge-on",
// "not a profile result", "no current result (<notice>)" and the check's own lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compute/profiles/measure.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/smoke/smoke_host.hpp"

namespace hv::smoke {

inline constexpr std::string_view kNoSketchOpen = "no sketch is open";
inline constexpr std::string_view kFrontPlaneEdgeOn = "the Front Plane is edge-on";
inline constexpr std::string_view kNotAProfileResult = "not a profile result";

// What a finished run hands the driver.
struct SmokeOutcome {
  bool passed = false;
  std::vector<std::string> lines;
  friend bool operator==(const SmokeOutcome&, const SmokeOutcome&) = default;
};

void push_text_line(std::vector<std::string>& lines, std::string line);
// Appends "FAILED: <message>" and gives the failed outcome with a copy of all lines.
[[nodiscard]] SmokeOutcome fail_smoke_run(std::vector<std::string>& lines, std::string_view message);

// The text with the session's SSH endpoint hidden: its label, its remote worker path, its
// identity-file and known-hosts paths, its host and its account, in this order, each replaced
// by "the configured endpoint" wherever it occurs (an empty one is left alone). Unchanged with
// no remote target or the simulated remote.
[[nodiscard]] std::string redact_endpoint(const session::Session& session, std::string text);
// "" without a detail, else ": <detail redacted>".
[[nodiscard]] std::string detail_suffix(const std::optional<std::string>& detail,
                                        const session::Session& session);

// The typed-entry fields, numbered as the editor numbers them.
enum class EntryField : std::uint8_t { x = 0, y = 1, width = 2, height = 3, diameter = 4 };

// Replaces the named fields' texts in order and commits the active tool's typed entry at the
// field typed last. Gives the editor's notice when one shows after the commit, else the error of
// the field where the commit stopped, else none; "no sketch is open" without an editor.
[[nodiscard]] std::optional<std::string> type_sketch_fields(
    sketch::SketchEditor* editor, const std::vector<std::pair<EntryField, std::string>>& entries);

// Clicks the Front Plane model point (x, y) mm through the active tool: "the Front Plane is
// edge-on" when the view shows it within about 4.6° of edge-on (before looking for a sketch),
// "no sketch is open" without an editor; else none (the tool's own answer is dropped).
[[nodiscard]] std::optional<std::string> click_front_plane(sketch::SketchEditor* editor,
                                                           const viewport::Camera& camera,
                                                           ui::Rect viewport_rect, double x_mm,
                                                           double y_mm);

// The open sketch editor, or "no sketch is open".
[[nodiscard]] std::expected<sketch::SketchEditor*, std::string> open_sketch_or_refusal(SmokeHost& host);

// A copy of the open sketch, or none.
[[nodiscard]] std::optional<sketch::PartSketch> open_sketch_snapshot(const sketch::SketchEditor* editor);

// The displayed result belongs to the open part at its revision, which has Boss-Extrude1 and a
// sketch entity.
[[nodiscard]] bool result_current(const session::Session& session);

struct ProfileProbe {
  profiles::Int128 polygon_twice_nm2 = 0;
  std::string input_sha256;
  double volume_mm3 = 0;
  profiles::Int128 diameter_squared_nm2 = 0;
};

// The displayed profile result, or "no current result (<the notice's text in debug form>)" or
// "not a profile result".
[[nodiscard]] std::variant<ProfileProbe, std::string> profile_result_probe(
    const session::Session& session);

struct ExpectedMeasure {
  profiles::Int128 polygon_twice_nm2 = 0;
  profiles::Int128 diameter_squared_nm2 = 0;
  double area_mm2 = 0;
  std::uint64_t depth_mm = 0;
};

// Checks the displayed profile result against the expected figures (area and volume within
// 1e-15 relative); on a match appends "<label>: polygon_twice_nm2 …, diameter_squared_nm2 …, area
// … mm², volume … mm³ at revision … (<evaluator>)" to `lines` and gives none, else the failure.
[[nodiscard]] std::optional<std::string> check_profile_measure(const session::Session& session,
                                                               std::vector<std::string>& lines,
                                                               const ExpectedMeasure& expected,
                                                               std::string_view label);

// The debug forms the failure lines use.
[[nodiscard]] std::string attention_debug(const std::optional<session::Attention>& notice);
[[nodiscard]] std::string measure_debug(const profiles::Measure& measure);

// The smoke runs' part file in the folder: "dimensioned-bracket.hvpart".
[[nodiscard]] std::string smoke_part_path(std::string_view folder);

}  // namespace hv::smoke
