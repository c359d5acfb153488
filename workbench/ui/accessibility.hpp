// The accessibility registry: every labelled control and region of one frame.
//
// The frame pass clears the registry at its start; each region and each labelled control
// records itself as it is drawn. Smoke runs and tests find controls through it by label.
#pragma once

#include <cstdint>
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
  // Forgets the controls of the previous frame.
  void clear() { controls_.clear(); }

  // Records one control of this frame, in drawing order.
  void record_control(ControlRecord record) { controls_.push_back(std::move(record)); }

  [[nodiscard]] const std::vector<ControlRecord>& controls() const { return controls_; }

  // The first control with this label, or none.
  [[nodiscard]] std::optional<ControlRecord> find(std::string_view label) const;

 private:
  std::vector<ControlRecord> controls_;
};

}  // namespace hv::ui
