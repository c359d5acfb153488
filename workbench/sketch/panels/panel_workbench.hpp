// What the part panels see of the workbench: the part session, the selected tree item, the open
// command's own state, the control registry and the theme, and the ways back up to the shell
// (running a command through its dispatcher, its command button, the remote job details window).
// The shell builds one every frame and hands it down; the panels keep nothing between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "workbench/session/session.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::panels {

// The workbench's command numbers (the shell's command table) that the panels run.
using CommandId = std::uint8_t;
namespace command {
inline constexpr CommandId sketch = 0, edit_sketch = 12, edit_feature = 13, ok = 14, cancel = 15,
                           remote_job_details = 40, suppress_feature = 64, delete_feature = 65,
                           roll_back = 66, roll_forward = 67;
}  // namespace command

// The tree item selected in the workbench.
namespace tree_item {
struct Plane {
  int index = 0;  // 0 Front Plane, 1 Top Plane, 2 Right Plane
  friend bool operator==(const Plane&, const Plane&) = default;
};
struct Sketch1 {
  friend bool operator==(const Sketch1&, const Sketch1&) = default;
};
struct BossExtrude1 {
  friend bool operator==(const BossExtrude1&, const BossExtrude1&) = default;
};
struct SketchEntity {
  sketch::EntityId id = 0;
  friend bool operator==(const SketchEntity&, const SketchEntity&) = default;
};
// A feature after Boss-Extrude1, by name.
struct Feature {
  std::string name;
  friend bool operator==(const Feature&, const Feature&) = default;
};
}  // namespace tree_item
using TreeItem = std::optional<std::variant<tree_item::Plane, tree_item::Sketch1,
                                            tree_item::BossExtrude1, tree_item::SketchEntity,
                                            tree_item::Feature>>;

// The feature a refused rebuild names, and the sentence of the refusal.
struct FeatureRefusal {
  std::string name;
  std::string text;
  friend bool operator==(const FeatureRefusal&, const FeatureRefusal&) = default;
};

struct FeatureCommandState;  // feature_panels.hpp

// The base feature's command while it is open: Boss-Extrude1 with the depth being typed, or
// Revolve1 (`revolve`, the Revolved Boss/Base command, which has no value to type); the refusal
// OK stored, the depth the preview shows and whether the command edits the existing feature.
struct ExtrudeCommandState {
  std::string depth_text;
  std::optional<std::string> refusal;
  double depth_mm = 0;  // the preview depth: the depth it opened with, then the last one read
  bool existed = false;
  bool revolve = false;
};

enum class OpenPanelCommand : std::uint8_t { none, sketch, extrude, feature };

struct PanelWorkbench {
  const session::Session& session;
  TreeItem& selected;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& theme;
  sketch::SketchEditor* sketch_editor = nullptr;  // while the sketch command is open
  ExtrudeCommandState* extrude = nullptr;         // while the extrude command is open
  FeatureCommandState* feature = nullptr;         // while a feature command is open
  // The feature the last rebuild's refusal names, if any.
  std::optional<FeatureRefusal> feature_refusal = std::nullopt;
  // What the last STL export said of its mesh, while the part is at the revision it was of.
  std::optional<std::string> export_note = std::nullopt;
  // Runs a command through the dispatcher (nothing when it is unavailable).
  std::function<void(CommandId)> run_command = [](CommandId) {};
  // Draws the shell's button for a command (disabled with its refusal); a click runs it.
  std::function<void(CommandId)> command_button = [](CommandId) {};
  // Opens the remote job details window as the command Remote job details… does.
  std::function<void()> open_remote_job_details = [] {};
  // Shows a sentence on the shell's status line; the shell's keyboard focus moves and its
  // request for another frame.
  std::function<void(std::string)> show_status = [](std::string) {};
  std::function<void(std::uint32_t)> focus_widget = [](std::uint32_t) {};
  std::function<void()> request_frame = [] {};
  // Replaces Sketch1 through the part's one edit entry (a circle placed from a feature panel);
  // the refusal's sentence, or none when it was accepted.
  std::function<std::optional<std::string>(sketch::PartSketch)> replace_sketch =
      [](sketch::PartSketch) -> std::optional<std::string> { return "not available"; };

  [[nodiscard]] OpenPanelCommand open_command() const {
    if (sketch_editor != nullptr) return OpenPanelCommand::sketch;
    if (extrude != nullptr) return OpenPanelCommand::extrude;
    if (feature != nullptr) return OpenPanelCommand::feature;
    return OpenPanelCommand::none;
  }
};

}  // namespace hv::panels
