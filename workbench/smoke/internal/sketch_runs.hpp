// Pieces the smoke runs share: waiting for the local worker, the tool names of their messages,
// saving, reading back and reopening a part file, the debug forms of sketches and part files in
// failure messages, and the probe's values in debug form.
//
// Nothing here fails: an unreadable part file is none.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/smoke/smoke_host.hpp"
#include "workbench/smoke/smoke_ops.hpp"

namespace hv::smoke::internal {

// How one step of a run ends: on to the next step, the same step again on a later pass, the run
// passed, or the run failed with the message.
struct Go {};
struct Stay {};
struct Passed {};
using StepEnd = std::variant<Go, Stay, Passed, std::string>;

// The step number grows unless the step stays; a pass or a failure ("FAILED: <message>"
// appended) becomes the outcome.
[[nodiscard]] std::optional<SmokeOutcome> end_step(std::vector<std::string>& lines,
                                                   std::uint64_t& step, StepEnd end);

// Step 0 of a run: on once the local worker's probe answered Ready, the same step while it has
// not answered, "local worker: <error>" when it failed.
[[nodiscard]] StepEnd wait_for_local_worker(const session::Session& session);

// Exit Sketch, Extruded Boss/Base, the depth typed and OK, which starts the rebuild; "Extruded
// Boss/Base did not open" without its editor.
[[nodiscard]] StepEnd extrude_sketch(SmokeHost& host, std::string_view depth);

// type_sketch_fields on the open sketch.
[[nodiscard]] std::optional<std::string> type_into(
    SmokeHost& host, const std::vector<std::pair<EntryField, std::string>>& entries);

// "Select", "Line", "Rectangle", "Circle", "SmartDimension", "Horizontal", "Vertical", "Fix".
[[nodiscard]] std::string_view tool_word(sketch::SketchTool tool);

// Runs the tool's command; "<tool> did not open" unless the sketch editor is then open with that
// tool active.
[[nodiscard]] std::optional<std::string> choose_tool(SmokeHost& host, std::uint8_t command,
                                                     sketch::SketchTool tool);

// The folder joined with the file name.
[[nodiscard]] std::string joined_path(std::string_view folder, std::string_view name);

// The part file at the path, read as a regular file of at most 512 KiB and parsed strictly;
// none when it cannot be read or parsed.
[[nodiscard]] std::optional<part_files::VersionedPartFile> read_saved_part(const std::string& path);

// Save, or Open Part…, answered in the typed-path window with the path; "Save did not ask for a
// path" or "Open did not ask for a path" when the window did not open in that mode.
[[nodiscard]] StepEnd save_through_path_window(SmokeHost& host, const std::string& path);
[[nodiscard]] StepEnd open_through_path_window(SmokeHost& host, const std::string& path);

// The part file saved at the path, read back: it must be of the version (1 to 3) and hold the
// open part's sketch, and the part must have no unsaved changes; else "the saved file is wrong:
// <the parsed file in debug form>".
[[nodiscard]] std::expected<part_files::VersionedPartFile, std::string> read_back_saved_part(
    SmokeHost& host, const std::string& path, std::size_t version);

// The whole part saved at the path, read back: it must hold the open part's content, and the
// part must have no unsaved changes; else "the saved file is wrong: <the parsed file in debug
// form>". Then "saved <path> as version <n> (<summary>)" is added to the lines, the content kept
// in `saved`, the part closed (its unsaved prompt discarded) and the path opened again through
// the typed-path window.
[[nodiscard]] StepEnd check_saved_then_reopen(SmokeHost& host, const std::string& path,
                                              std::vector<std::string>& lines,
                                              sketch::Content& saved);

// The part opened again: its content must be `saved` ("reopened: the part differs from the one
// saved"), `check_volume` must pass, and the rebuild's input digest must be `input`
// ("reopened: the job's input differs from <whose>"). On with the next step when all agree.
[[nodiscard]] StepEnd check_reopened_part(SmokeHost& host, const sketch::Content& saved,
                                          const std::function<StepEnd()>& check_volume,
                                          std::string_view input, std::string_view whose);

// `Position { x: …, y: … }` and `PointRef { kind: Point, id: 1, corner: Sw }`.
[[nodiscard]] std::string position_debug(const sketch::Position& at);
[[nodiscard]] std::string point_ref_debug(const sketch::PointRef& ref);
// `PartSketch { entities: [...], relations: [...], last_id: n }`.
[[nodiscard]] std::string sketch_debug(const sketch::PartSketch& sketch);
// The parsed file in the presence marker, or the absence marker.
[[nodiscard]] std::string part_file_debug(const std::optional<part_files::VersionedPartFile>& file);
// `ProfileProbe { polygon_twice_nm2: …, input_sha256: "…", volume_mm3: …, diameter_squared_nm2: … }`.
[[nodiscard]] std::string probe_debug(const ProfileProbe& probe);

// The sketch's first Point entity exactly at the position, or none.
[[nodiscard]] std::optional<sketch::EntityId> point_at(const sketch::PartSketch& sketch,
                                                       std::int64_t x_nm, std::int64_t y_nm);

// Switches the editor to Select (dropping a half-made shape) when another tool is active, and
// refreshes the typed-entry fields.
void switch_to_select(sketch::SketchEditor& editor);

}  // namespace hv::smoke::internal
