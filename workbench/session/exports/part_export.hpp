// Exporting the open part: what a STEP, STL or DXF file of it holds, when an export can run and
// the sentences of its refusals.
//
// `export_source` takes the part from the session only while its shown result is of the part's
// present revision; `export_bytes` is a pure function of what it took. The operation written is
// the one the last rebuild job carried: a rebuild builds its job from the part's content at the
// revision the result belongs to, and the result's input digest must still be that operation's.
//
// STEP goes through the job's STEP writer (AP214) with its input digest in the header and the
// part's name as the product's; a turned part (`revolve`) through the turned writer, its axis
// along the Front Plane's vertical (y), the section in the Front Plane; a plain `extrude` has no STEP form there (StepError 14) and is
// written as the equal `profile`: the rectangle as the four-vertex polygon from the origin, no
// holes, the same depth (its header digest is that profile's). STL is the binary file of the
// rebuilt result in millimetres: the extrusion's triangles (a curve prism's over its section's
// half-nanometre vertices, a turned part's as the viewport shows them), or the 12 triangles of
// the box of an `extrude`, whose answer carries no mesh; its header names the mesh's chord error
// (for a turned part the sagitta of the revolve's segments on its largest diameter, and 1 nm). DXF is the profile on the XY plane in
// millimetres (client/plate_export.hpp): a `profile`'s, a version 2 profile's (slots as two lines
// and two arcs), a curve prism section's (true arcs), and a planned plate's seen from the top
// (a rounded profile, a pocketed plate and a rounded one: the outline and every cut, each
// rounded corner as its quarter arc, then each counterbore's circle); other operations are
// refused.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "compute/jobs/job.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/step/step_rings.hpp"
#include "workbench/session/session.hpp"

namespace hv::exports {

enum class ExportFormat : std::uint8_t { step = 0, stl = 1, dxf = 2 };

// "STEP", "STL", "DXF".
[[nodiscard]] std::string_view format_name(ExportFormat format);
// ".step", ".stl", ".dxf".
[[nodiscard]] std::string_view format_extension(ExportFormat format);
// The format whose extension ends the path (letter case ignored; ".stp" is STEP too), or none.
[[nodiscard]] std::optional<ExportFormat> format_of_path(std::string_view path);
// The path with the format's extension added unless it already ends with one of the format's.
[[nodiscard]] std::string with_format_extension(std::string_view path, ExportFormat format);

// The sentences of an export that cannot run now.
inline constexpr std::string_view kNoSolidYet =
    "Nothing to export: there is no solid yet. Draw a closed profile, extrude it and rebuild.";
inline constexpr std::string_view kSolidOutOfDate =
    "The solid shown is out of date: rebuild first, then export.";
inline constexpr std::string_view kRebuildRunning =
    "A rebuild is running: wait for it to finish, then export.";

// What decides whether an export can run, as the session shows it.
struct ExportState {
  bool result_current = false;   // the shown result is of the part's present revision
  bool rebuild_running = false;  // a job of the part is pending
  bool has_result = false;       // some result of this part is shown
  friend bool operator==(const ExportState&, const ExportState&) = default;
};

[[nodiscard]] ExportState export_state(const session::Session& session);

// None when an export can run; else kRebuildRunning, kNoSolidYet or kSolidOutOfDate, first
// that holds in this order.
[[nodiscard]] std::optional<std::string_view> export_unavailable_reason(const ExportState& state);
[[nodiscard]] std::optional<std::string_view> export_unavailable_reason(
    const session::Session& session);

// What an export writes from.
struct ExportSource {
  std::string name;  // the part's name, the STEP product's
  jobs::Operation operation;
  // The worker's extrusion of a `profile`; null for an `extrude`.
  std::shared_ptr<const profiles::Extrusion> extrusion;
  double volume_mm3 = 0;  // the exact volume of the rebuilt solid
};

// The part and its current result; the unavailable sentence otherwise, or a sentence that the
// result no longer belongs to the part's operation.
[[nodiscard]] std::expected<ExportSource, std::string> export_source(
    const session::Session& session, std::string name);

// The `profile` equal to a plain extrude: the rectangle from the origin counter-clockwise, its
// edges R1.bottom, R1.right, R1.top and R1.left, no holes, the same depth; sizes rounded to
// whole nanometres.
[[nodiscard]] profiles::Profile extrude_as_profile(const jobs::Operation::Extrude& extrude);

// A written file's bytes and what the status line and properties panel say about it.
struct ExportBytes {
  std::string bytes;
  std::string input_sha256;  // STEP: the digest in the header
  // STL: the mesh's largest distance from the exact solid (0 for planar faces only).
  std::optional<std::uint32_t> deviation_nm;
  std::optional<std::string> warning;  // a sentence: STEP's near pair of walls
};

[[nodiscard]] std::expected<ExportBytes, std::string> export_bytes(ExportFormat format,
                                                                   const ExportSource& source);

// "the mesh lies within N nm of the exact solid" or "the mesh is exact (planar faces only)".
[[nodiscard]] std::string mesh_deviation_text(std::uint32_t deviation_nm);

// The sentence of a STEP writer refusal, one for each code 0 to 31, with the error's id or
// detail when it has one.
[[nodiscard]] std::string step_error_text(const step::StepError& error);

// The sentence of a turned writer refusal of the section (codes 15, 16, 22 and 31; the others as
// step_error_text), naming the edge the error points at: its own id, or for a section check
// that names a corner, the edge that starts there.
[[nodiscard]] std::string turned_step_error_text(const step::StepError& error,
                                                 const solids::Section& section);

}  // namespace hv::exports
