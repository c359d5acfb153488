// What the smoke runs and the reference demo use of the workbench: the application object seen
// from below. The shell implements it over its application object and hands it down once per
// logic pass; tests implement it over a small fake.
//
// Nothing here fails; an operation that does not apply in the current state does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/session/session.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"

namespace hv::collaboration {
class CollabUi;
struct ProjectScreenState;
}  // namespace hv::collaboration

namespace hv::smoke {

class PartsSmokeHost;

// The commands the runs press, by their ids in the command table.
namespace commands {
inline constexpr std::uint8_t sketch = 0, extruded_boss = 11, edit_feature = 13, ok = 14,
                              undo = 25, rebuild = 27, new_part = 28, rebuild_remote = 37;
inline constexpr std::uint8_t line = 2, circle = 3, select = 4, smart_dimension = 6,
                              horizontal = 7, vertical = 8, fix = 9, exit_sketch = 10,
                              edit_sketch = 12, redo = 26, open_part = 29, save = 30,
                              close_part = 32, quit = 33, connect_remote = 36,
                              project = 42;
}  // namespace commands

// What the typed-path window was opened for.
enum class PathPurpose : std::uint8_t { open, save };
// The action the Save changes? question waits for.
enum class UnsavedPromptAction : std::uint8_t { new_part, close, quit, open_other };

class SmokeHost {
 public:
  virtual ~SmokeHost() = default;

  [[nodiscard]] virtual session::Session& session() = 0;
  // The monotonic clock (the driver's time limit counts real time from its first pass).
  [[nodiscard]] virtual std::chrono::steady_clock::time_point monotonic_now() = 0;

  // The user's commands, as the dispatcher runs them (a refused one changes nothing).
  virtual void run_command(std::uint8_t id) = 0;
  // Places the sketch editor's typed rectangle, as the Rectangle tool's entry does.
  virtual void commit_rectangle_entry() = 0;
  // After a part replacement: closes the open command unapplied.
  virtual void close_command_on_new_part() = 0;
  // Connect, as the Connect window's button does.
  virtual void confirm_connect_remote() = 0;
  // The Connect window is open.
  [[nodiscard]] virtual bool connect_window_open() = 0;

  // The open command: a sketch editor, Boss-Extrude1's editor (its typed depth), or neither.
  [[nodiscard]] virtual bool command_open() = 0;
  [[nodiscard]] virtual sketch::SketchEditor* open_sketch() = 0;
  [[nodiscard]] virtual std::string* open_depth_text() = 0;

  // The part file flow.
  [[nodiscard]] virtual bool unsaved_changes() = 0;
  [[nodiscard]] virtual bool file_operation_in_flight() = 0;
  // The typed-path window (Open, Save As) or one of the file prompts (Save changes? among them).
  [[nodiscard]] virtual bool file_dialog_open() = 0;
  // The typed-path window while it is open: for opening a file or for saving (either save mode).
  [[nodiscard]] virtual std::optional<PathPurpose> path_window() = 0;
  // Replaces the typed-path window's text and presses its OK.
  virtual void submit_path(std::string text) = 0;
  // The Save changes? question is open.
  [[nodiscard]] virtual bool unsaved_prompt_open() = 0;
  // Carries the question's waiting action out without saving (as Discard does), then closes the
  // open command as after every replacement of the part.
  virtual void discard_unsaved_prompt() = 0;
  // Why the dispatcher would refuse the command now, or none.
  [[nodiscard]] virtual std::optional<std::string> command_unavailable_reason(std::uint8_t id) = 0;
  // The action the Save changes? question waits for while it shows; its Cancel.
  [[nodiscard]] virtual std::optional<UnsavedPromptAction> unsaved_prompt_action() = 0;
  virtual void cancel_unsaved_prompt() = 0;
  // The workbench's status notice, empty without one.
  [[nodiscard]] virtual std::string status_text() = 0;

  // The viewport: its camera and the rectangle of its area on the screen.
  [[nodiscard]] virtual viewport::Camera camera() = 0;
  [[nodiscard]] virtual ui::Rect viewport_rect() = 0;
  // The Front view fitted to the box from `min_mm` to `max_mm` on the Front Plane.
  virtual void fit_view(viewport::Vec2 min_mm, viewport::Vec2 max_mm) = 0;
  // The viewport drew the draft status box on its last painted frame.
  [[nodiscard]] virtual bool draft_status_painted() = 0;
  // Smart Dimension's value entry of a distance relation, opened at a screen point, and its
  // Apply.
  virtual void open_dimension_entry(sketch::EntityId relation, viewport::ScreenPoint at) = 0;
  virtual void apply_dimension_entry() = 0;

  // The smoke run asked for at start: its time limit (none without a smoke run), the frames
  // painted so far, the latch of the window's occlusion (set when the window reports itself
  // occluded now, never cleared), the local worker's label ("<program> (deadline <n> ms)"), and
  // the one publication of the report (a later one is dropped).
  [[nodiscard]] virtual std::optional<std::chrono::seconds> smoke_time_limit() = 0;
  // The smoke run asked for is the reference demo (--smoke), not one of the scripted runs.
  [[nodiscard]] virtual bool reference_demo_asked() = 0;
  [[nodiscard]] virtual std::uint64_t painted_frames() = 0;
  virtual void latch_occlusion() = 0;
  [[nodiscard]] virtual std::string local_worker_label() = 0;
  virtual void publish_report(bool passed, std::vector<std::string> lines) = 0;

  // The collaboration client, the Project panel's state and whether the panel is shown (a host
  // without them gives none and false).
  [[nodiscard]] virtual collaboration::CollabUi* collab() { return nullptr; }
  [[nodiscard]] virtual collaboration::ProjectScreenState* project_screen() { return nullptr; }
  [[nodiscard]] virtual bool project_panel_shown() { return false; }

  // What the parts run drives (parts_smoke.hpp); a host without a parts library gives none.
  [[nodiscard]] virtual PartsSmokeHost* parts_host() { return nullptr; }
};

}  // namespace hv::smoke
