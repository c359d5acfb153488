/*
 * Runs the window's side of the preview: it takes loader messages, turns mouse gestures into a
 * view key, shows the latest picture and asks for a new one when it is out of date. state.key is
 * the view wanted and displayed->key the view on screen; comparing the two decides on requests,
 * picking and failure texts. show_assembly_view sets in_flight and poll_assembly_loader clears it,
 * so polling must go on between frames or no further view is requested.
 */
#include "workbench/viewport/assembly_view.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "platform/overloaded.hpp"
#include "workbench/viewport/internal/convert.hpp"

namespace hv::viewport {
namespace {

constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 200;

// The negated test sends NaN to 1 as well. The cap comes before the cast, because converting a
// double that does not fit the integer is undefined.
std::uint64_t at_least_one(double v) {
  const double r = internal::round_half_away(v);
  if (!(r >= 1)) return 1;
  return static_cast<std::uint64_t>(std::min(r, 1e9));
}

}  // namespace

AssemblyViewState new_assembly_view(AssemblyLoaderHandle loader) {
  AssemblyViewState s;
  s.key.yaw_deg = 28;
  s.key.pitch_deg = 22;
  s.loader = std::move(loader);
  return s;
}

// Takes at most one message per call. A returned text means that the loader is finished, by a
// failed load or a closed channel; a view that failed to draw is kept in the state instead.
std::optional<std::string> poll_assembly_loader(AssemblyViewState& state,
                                                platform::TextureSink& textures) {
  auto polled = take_loader_message(state.loader);
  if (polled.state == platform::ChannelPoll::empty) return std::nullopt;
  if (polled.state == platform::ChannelPoll::closed) return "The assembly loader stopped.";
  return std::visit(
      platform::Overloaded{
          [&](loader::LoadFailed& m) -> std::optional<std::string> { return std::move(m.text); },
          [&](loader::Loaded& m) -> std::optional<std::string> {
            state.summary = std::move(m.summary);
            return std::nullopt;
          },
          [&](loader::Frame& m) -> std::optional<std::string> {
            state.in_flight = false;
            state.failure.reset();
            AssemblyFrame& f = m.frame;
            const platform::TextureImage image{f.width, f.height, f.rgba};
            const platform::TextureSampling sampling{true, true, false};
            // The texture is made once and refilled afterwards, so one texture serves all later
            // frames.
            if (state.texture) {
              textures.replace_texture_image(*state.texture, image, sampling);
            } else {
              state.texture = textures.create_texture(kAssemblyTextureName, image, sampling);
            }
            // The key comes from the frame, not from state.key, which the user may have moved on
            // since the request. The pick buffer is moved last, after the image has been used.
            state.displayed = DisplayedAssemblyFrame{f.key, f.width, f.height, std::move(f.pick)};
            return std::nullopt;
          },
          [&](loader::RenderFailed& m) -> std::optional<std::string> {
            state.in_flight = false;
            // With no picture displayed and the failed key remembered, show_assembly_view prints
            // the text and returns before its request step. The same failing view is thus not
            // requested again each frame, while any change of the key gets a new try.
            state.displayed.reset();
            state.failure = std::pair{m.key, std::move(m.text)};
            return std::nullopt;
          },
      },
      *polled.value);
}

PixelSize assembly_image_size(float width_pt, float height_pt, float pixels_per_point) {
  const double w = std::max(1.0, static_cast<double>(width_pt));
  const double h = std::max(1.0, static_cast<double>(height_pt));
  double ppp = static_cast<double>(pixels_per_point);
  if (!(ppp >= 1)) ppp = 1;
  ppp = std::min(ppp, 2.0);
  // One factor for both sides keeps the proportions while the image stays within 1600 by 1050. An
  // area of 2000 by 1000 points at a density of 2 gives min(2, 0.8, 1.05) = 0.8, so 1600 by 800
  // pixels.
  const double f = std::min({ppp, 1600 / w, 1050 / h});
  return {at_least_one(w * f), at_least_one(h * f)};
}

void orbit_assembly_key(AssemblyViewKey& key, double dx, double dy) {
  // Wraps the yaw into -180 up to but not including 180. From 179 with dx = -10 the sum is 362.8,
  // fmod leaves 2.8 and the yaw becomes -177.2. fmod keeps the sign of its input, hence the added
  // 360 for negative values.
  double yaw = std::fmod(key.yaw_deg - 0.38 * dx + 180, 360.0);
  if (yaw < 0) yaw += 360;
  key.yaw_deg = yaw - 180;
  key.pitch_deg = std::clamp(key.pitch_deg + 0.38 * dy, -90.0, 90.0);
}

void pan_assembly_key(AssemblyViewKey& key, double dx, double dy, ui::Rect area) {
  // Pan is a fraction of the area, so 80 of 800 points is 0.1 at any image size.
  key.pan_x -= dx / std::max(1.0f, area.width());
  key.pan_y -= dy / std::max(1.0f, area.height());
}

void wheel_zoom_assembly_key(AssemblyViewKey& key, double scroll, ScreenPoint pointer,
                             ui::Rect area) {
  if (scroll == 0) return;
  const double zoom = std::clamp(key.zoom * std::exp(0.005 * scroll), kMinZoom, kMaxZoom);
  // Taken from the clamped zoom, so at either limit k is 1 and the pan stays put instead of
  // drifting.
  const double k = zoom / key.zoom;
  const auto fraction = [](float at, float lo, float hi) {
    const double centre = (static_cast<double>(lo) + static_cast<double>(hi)) / 2;
    return (static_cast<double>(at) - centre) /
           std::max(1.0, static_cast<double>(hi) - static_cast<double>(lo));
  };
  const double fx = fraction(pointer.x, area.x0, area.x1);
  const double fy = fraction(pointer.y, area.y0, area.y1);
  // Keeps the point under the pointer in place by holding (pan + f) / zoom constant, with f
  // measured from the centre. With zoom 1, pan 0, fx = 0.25 and k = 2, the pan becomes 0.25, and
  // (0.25 + 0.25) / 2 is again 0.25.
  key.pan_x = k * (key.pan_x + fx) - fx;
  key.pan_y = k * (key.pan_y + fy) - fy;
  key.zoom = zoom;
}

std::optional<std::size_t> pick_assembly_part(const DisplayedAssemblyFrame& frame, double u,
                                              double v) {
  // Written as a negation so that NaN is turned away too; u and v below 1 keep the pixel inside
  // the picture.
  if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) return std::nullopt;
  const auto x = static_cast<std::uint64_t>(u * static_cast<double>(frame.width));
  const auto y = static_cast<std::uint64_t>(v * static_cast<double>(frame.height));
  const std::uint64_t at = y * frame.width + x;
  if (at >= frame.pick.size()) return std::nullopt;
  const std::int32_t p = frame.pick[at];
  if (p <= 0) return std::nullopt;
  // Ids in the buffer start at 1, as 0 is background; an id of 3 gives part 2.
  return static_cast<std::size_t>(p - 1);
}

std::string assembly_status_text(const AssemblyViewState& state) {
  if (state.in_flight) return "Rendering locally…";
  if (state.key.isolate) return "Isolated part";
  const std::size_t placements = state.summary ? state.summary->colours.size() : 0;
  const std::size_t definitions = state.summary ? state.summary->part_definitions : 0;
  return fmt::format("{} placement{} · {} part definition{}", placements,
                     placements == 1 ? "" : "s", definitions, definitions == 1 ? "" : "s");
}

std::optional<std::string> show_assembly_view(AssemblyViewState& state, AssemblyViewContext& ctx,
                                              const ThemeColours& colours) {
  // 1. Loading.
  if (!state.summary) {
    ImGui::TextUnformatted("Reading layout and building local meshes…");
    return std::nullopt;
  }
  // 2. The area.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // At least one point each way, since ImGui asserts on an invisible button of zero size and the
  // pick below divides by it.
  const ImVec2 size{std::max(1.0f, avail.x), std::max(1.0f, avail.y)};
  ImGui::InvisibleButton("##assembly-viewport", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  const ui::Rect area{at.x, at.y, at.x + size.x, at.y + size.y};
  ctx.registry.record_control({kAssemblyControlName, ui::ControlKind::region, area, true, false, {}});
  // Both calls ask about the last item, so they must follow the button before another item is
  // added.
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const ImGuiIO& io = ImGui::GetIO();

  // 3. The image size and theme.
  const PixelSize pixels = assembly_image_size(size.x, size.y, ctx.pixels_per_point);
  // Size and theme belong to the key, so a resize or theme change makes the picture out of date by
  // itself and leads to a request in step 8.
  state.key.width = pixels.width;
  state.key.height = pixels.height;
  state.key.dark = colours.dark;

  // 4. Gestures.
  if (active && (ImGui::IsMouseDragging(ImGuiMouseButton_Left) ||
                 ImGui::IsMouseDragging(ImGuiMouseButton_Middle))) {
    orbit_assembly_key(state.key, io.MouseDelta.x, io.MouseDelta.y);
  } else if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Right)) {
    pan_assembly_key(state.key, io.MouseDelta.x, io.MouseDelta.y, area);
  }
  const bool pointer_known = ImGui::IsMousePosValid();
  const ScreenPoint pointer{io.MousePos.x, io.MousePos.y};
  if (hovered && io.MouseWheel != 0 && pointer_known) {
    wheel_zoom_assembly_key(state.key, io.MouseWheel, pointer, area);
  }
  // Resets zoom and pan but leaves the angles as they are.
  if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    state.key.zoom = 1;
    state.key.pan_x = 0;
    state.key.pan_y = 0;
  }

  // 5. The picture; an older one stays while the next is drawn.
  ctx.painter.rounded_box(area, 4, colours.viewport_top);
  // A picture from the other isolate mode is held back, as it shows a different set of parts;
  // otherwise an old one is stretched to the area.
  if (state.displayed && state.texture && state.displayed->key.isolate == state.key.isolate) {
    ctx.painter.image(*state.texture, area, {255, 255, 255, 255}, area);
  }

  // 6. A click picks from an up-to-date picture.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // A release counts as a click if the pointer stayed within the drag threshold since the press,
  // so the end of an orbit does not select. Keyboard activation counts too and picks at the mouse
  // position.
  const bool clicked =
      (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
       io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold) ||
      g.NavActivateId == ImGui::GetItemID();
  // The ids fit the picture they came with, so an out-of-date one would select the wrong part. A
  // click on the background clears the selection.
  if (clicked && pointer_known && state.displayed && state.displayed->key == state.key) {
    state.key.selection = pick_assembly_part(*state.displayed, (pointer.x - area.x0) / size.x,
                                             (pointer.y - area.y0) / size.y);
  }

  // 7. A failure of this very view.
  if (state.failure && state.failure->first == state.key) {
    const TextSize t = ctx.painter.measure_text(state.failure->second, 13);
    ctx.painter.text({(area.x0 + area.x1 - t.x) / 2, (area.y0 + area.y1 - t.y) / 2},
                     state.failure->second, 13, colours.error_text);
    return std::nullopt;
  }

  // 8. One request in flight.
  if (!(state.displayed && state.displayed->key == state.key) && !state.in_flight) {
    if (!state.loader.requests.send(state.key)) return "Assembly renderer is unavailable.";
    state.in_flight = true;
  }

  // 9. The status.
  const std::string status = assembly_status_text(state);
  const TextSize t = ctx.painter.measure_text(status, 13);
  ctx.painter.text({area.x0 + 12, area.y1 - 10 - t.y}, status, 13, colours.body_text);
  return std::nullopt;
}

void reset_assembly_view_on_revision(AssemblyPreviewState& state,
                                     std::optional<std::string_view> revision_id) {
  if (!revision_id) {
    state.three_d = false;
    state.drop_view();
    state.notice.reset();
    return;
  }
  const auto loaded = state.loaded_revision();
  // With no layout loaded, or one loaded for this same revision, the view and any notice stay as
  // they are.
  if (!loaded || *loaded == *revision_id) return;
  state.drop_view();
  state.notice = kRevisionChangedNotice;
}

}  // namespace hv::viewport
