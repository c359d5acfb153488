// The scroll and pinch events of one frame as plain facts, read by the viewport and written by
// the desktop adapter from the window system's events (platform/desktop/sdl_input.hpp). Holds
// no OS types. Nothing here fails.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace hv::platform {

// The unit of a scroll's delta: wheel lines, pages, or points of a trackpad or precise wheel.
enum class ScrollUnit : std::uint8_t { line = 0, page = 1, point = 2 };

// What produced a scroll: a mouse wheel, a trackpad's fingers, or the inertia after them.
enum class ScrollSource : std::uint8_t { mouse = 0, trackpad = 1, momentum = 2 };

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool command = false;  // the platform's command key; Ctrl here
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

// One scroll: dx grows to the right, dy upward (away from the user).
struct ScrollEvent {
  ScrollUnit unit = ScrollUnit::line;
  ScrollSource source = ScrollSource::mouse;
  float dx = 0;
  float dy = 0;
  KeyModifiers modifiers;
  friend bool operator==(const ScrollEvent&, const ScrollEvent&) = default;
};

// A pinch: the scale factor the fingers made since the last event.
struct PinchEvent {
  float factor = 1;
  friend bool operator==(const PinchEvent&, const PinchEvent&) = default;
};

using PointerEvent = std::variant<ScrollEvent, PinchEvent>;

}  // namespace hv::platform
