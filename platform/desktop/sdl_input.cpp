/*
 * Translates SDL's modifier bits and wheel events into the platform's own input types, keeping no
 * state between calls.
 */
#include "platform/desktop/sdl_input.hpp"

namespace hv::desktop {

platform::KeyModifiers key_modifiers(Uint16 mod_state) {
  platform::KeyModifiers m;
  // SDL's KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover the left and the right key.
  m.shift = (mod_state & KMOD_SHIFT) != 0;
  m.ctrl = (mod_state & KMOD_CTRL) != 0;
  m.alt = (mod_state & KMOD_ALT) != 0;
  m.command = m.ctrl;
  return m;
}

std::optional<platform::PointerEvent> pointer_event_from_sdl(const SDL_Event& event,
                                                              Uint16 mod_state) {
  if (event.type != SDL_MOUSEWHEEL) return std::nullopt;
  const SDL_MouseWheelEvent& w = event.wheel;
  // A flipped event carries negated deltas: preciseY of -1 comes out as dy = 1.
  const float sign = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  platform::ScrollEvent s;
  s.unit = platform::ScrollUnit::line;
  s.source = platform::ScrollSource::mouse;
  s.dx = sign * w.preciseX;
  s.dy = sign * w.preciseY;
  s.modifiers = key_modifiers(mod_state);
  return s;
}

}  // namespace hv::desktop
