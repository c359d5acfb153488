// The accessibility registry: every labelled control and region of one frame.
//
// The frame pass clears the registry at its start; each region and each labelled control
// records itself as it is drawn. Smoke runs and tests find controls through it by label. The
// registry also keeps each focusable widget's rectangle by its ImGui id, and the rectangles of
// the previous frame, where the focus ring looks for the focused widget.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/ui/rect.hpp"

namespace hv::ui {

enum class ControlKind : std::uint8_t {
  region,
  button,
  text_field,
  tab,
  check_box,
  menu_item,
  label,
  selectable,  // a list entry that can be selected (its `selected` tells)
};

struct ControlRecord {
  std::string label;
  ControlKind kind = ControlKind::label;
  Rect rect;
  bool enabled = true;
  bool selected = false;
  std::string hover_text;  // empty when the control has none
};

class AccessibilityRegistry {
 public:
  // Forgets the controls of the previous frame; its widget rectangles become the last frame's.
  void clear() {
    controls_.clear();
    last_rects_ = std::move(rects_);
    rects_.clear();
  }

  // Records one control of this frame, in drawing order.
  void record_control(ControlRecord record) { controls_.push_back(std::move(record)); }
  // Gives the control recorded last its hover text; nothing when none was recorded.
  void set_last_hover_text(std::string text) {
    if (!controls_.empty()) controls_.back().hover_text = std::move(text);
  }

  // Records a widget's rectangle under its ImGui id.
  void record_widget_rect(std::uint32_t id, Rect rect) { rects_[id] = rect; }

  // The widget's rectangle in the previous frame, or none.
  [[nodiscard]] std::optional<Rect> last_frame_rect(std::uint32_t id) const {
    const auto it = last_rects_.find(id);
    if (it == last_rects_.end()) return std::nullopt;
    return it->second;
  }

  [[nodiscard]] const std::vector<ControlRecord>& controls() const { return controls_; }

  // The first control with this label, or none.
  [[nodiscard]] std::optional<ControlRecord> find(std::string_view label) const;

 private:
  std::vector<ControlRecord> controls_;
  std::map<std::uint32_t, Rect> rects_;
  std::map<std::uint32_t, Rect> last_rects_;
};

}  // namespace hv::ui
