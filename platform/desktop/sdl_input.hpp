// The desktop's input adapter: turns the window system's wheel events into the pointer facts of
// platform/pointer_input.hpp. The window loop collects them for the frame pass.
//
// X11 reports wheels only: every wheel event becomes a mouse scroll in lines, with the precise
// deltas. Nothing here fails; events of other kinds give none.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/pointer_input.hpp"

namespace hv::desktop {

// The modifiers of an SDL modifier state; the command modifier is Ctrl.
[[nodiscard]] platform::KeyModifiers key_modifiers(Uint16 mod_state);

// The scroll of an SDL_MOUSEWHEEL event, with its direction turned back when the system flipped
// it; none for any other event.
[[nodiscard]] std::optional<platform::PointerEvent> pointer_event_from_sdl(const SDL_Event& event,
                                                                            Uint16 mod_state);

}  // namespace hv::desktop
