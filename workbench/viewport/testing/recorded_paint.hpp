// The recorded calls of one painted frame over the central region of a 1280 × 720 window, for
// the painter's and the overlay's golden frames. Nothing here fails.
#pragma once

#include <string>

#include "platform/texture_sink.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/viewport/paint.hpp"

namespace hv::viewport::internal {

inline constexpr ui::Rect kRecordedViewport{232, 100, 1280, 692};

// One frame of `input` with `state` (its area set to the region, no fit pending), light theme.
inline std::string recorded_paint_frame(const ViewportInput& input, ViewportState state) {
  state.rect = kRecordedViewport;
  state.fit_pending = false;
  RecordingPainter painter({0, 0, 1280, 720});
  platform::RecordingTextureSink textures;
  ui::AccessibilityRegistry registry;
  bool focused = false;
  ViewportContext ctx{painter, textures, registry, focused, 1.0f};
  paint_viewport(ctx, kRecordedViewport, state, input, make_theme_colours(ui::make_palette(false)));
  return painter.text_form();
}

}  // namespace hv::viewport::internal
