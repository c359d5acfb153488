// The viewport in a real window, for the window test (viewport_window_test.sh):
//
//   viewport_window_check show DIR
//     opens a 1280 × 720 window titled "Viewport window check" whose central region shows the
//     viewport panel with the 40 × 20 × 10 mm box computed by the simulated remote, and after the
//     third frame writes into DIR the cached solid image (solid.pam) and what the comparison
//     needs (frame.txt); then keeps the window open until it is asked to close.
//   viewport_window_check compare DIR SHOT.ppm
//     compares a screenshot of that window (binary PPM) with what the frame wrote: every
//     viewport pixel outside the triad and badge corners whose cached pixel is opaque equals the
//     texel's colour, a column clear of the scene runs from the top colour to the bottom colour,
//     the accessibility text ends as the simulated result's does and the fit is no longer
//     pending. Prints each fault; exit status 0 when there is none, 1 otherwise, 2 on bad use.
//   The show window also writes its camera and hover text every frame (state.txt); from copies
//   of it and of screenshots:
//   viewport_window_check drag-check BEFORE AFTER      a 10-pixel middle drag to the right
//   viewport_window_check wheel-check BEFORE AFTER X Y one wheel step up at (X, Y)
//   viewport_window_check diff-check A.ppm B.ppm       the screenshots differ in the viewport only
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/gl_texture_sink.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/solid_image.hpp"
#include "workbench/viewport/testing/check_window.hpp"
#include "workbench/viewport/testing/full_window.hpp"
#include "workbench/viewport/testing/golden.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"
#include "workbench/viewport/viewport_panel.hpp"

namespace {

using namespace hv;
using namespace hv::viewport;

constexpr ui::Rect kViewport{232, 100, 1280, 692};
constexpr const char* kTitle = "Viewport window check";

std::string hex(Colour c) { return fmt::format("{:02x}{:02x}{:02x}", c.r, c.g, c.b); }

class ShowApp final : public desktop::WindowApp {
 public:
  explicit ShowApp(std::filesystem::path dir) : dir_(std::move(dir)) {
    ui::apply_style();
    input_ = internal::plain_box_input();
    input_.route = route::SimulatedRemote{};
  }

  void logic_pass(desktop::WindowPass& pass) override { pass.request_repaint_after(0.05); }

  void frame_pass(desktop::WindowPass& pass) override {
    registry_.clear();
    internal::begin_full_window("##check");
    ImDrawListPainter painter(*ImGui::GetWindowDrawList());
    ViewportContext ctx{painter,
                        textures_,
                        registry_,
                        focused_,
                        ImGui::GetIO().DisplayFramebufferScale.x,
                        pass.pointer_events};
    (void)viewport_panel(ctx, kViewport, state_, input_, colours_);
    ImGui::End();
    if (++frames_ == 3) write_frame();
    if (frames_ >= 3) write_state();
  }

 private:
  void write_frame() {
    const RasterImage& image = *state_.raster_cache->image;
    const std::string pam =
        golden::encode_pam({image.width, image.height,
                            std::vector<std::uint8_t>(image.rgba.begin(), image.rgba.end())});
    std::ofstream(dir_ / "solid.pam", std::ios::binary) << pam;
    const ScreenPoint origin = solid_image_origin(kViewport, image.pixels_per_point);
    const auto control = registry_.find(kViewportControlName);
    std::ofstream info(dir_ / "frame.tmp");
    info << "origin " << origin.x << ' ' << origin.y << '\n'
         << "rect " << kViewport.x0 << ' ' << kViewport.y0 << ' ' << kViewport.x1 << ' '
         << kViewport.y1 << '\n'
         << "top " << hex(colours_.viewport_top) << '\n'
         << "bottom " << hex(colours_.viewport_bottom) << '\n'
         << "fit_pending " << (state_.fit_pending ? 1 : 0) << '\n'
         << "hover " << (control ? control->hover_text : std::string()) << '\n';
    info.close();
    std::filesystem::rename(dir_ / "frame.tmp", dir_ / "frame.txt");
  }

  // The camera and the hover text of this frame, replaced whole each frame.
  void write_state() {
    const Camera& c = state_.camera;
    const auto control = registry_.find(kViewportControlName);
    std::ofstream out(dir_ / "state.tmp");
    out << fmt::format("camera {:.17g} {:.17g} {:.17g} {:.17g} {:.17g} {:.17g}\n", c.yaw_deg,
                       c.pitch_deg, c.centre_mm.x, c.centre_mm.y, c.centre_mm.z, c.scale)
        << "hover " << (control ? control->hover_text : std::string()) << '\n';
    out.close();
    std::filesystem::rename(dir_ / "state.tmp", dir_ / "state.txt");
  }

  std::filesystem::path dir_;
  desktop::GlTextureSink textures_;
  ui::AccessibilityRegistry registry_;
  bool focused_ = false;
  ViewportState state_;
  ViewportInput input_;
  ThemeColours colours_ = make_theme_colours(ui::make_palette(false));
  int frames_ = 0;
};

using golden::read_ppm;

int compare(const std::filesystem::path& dir, const std::filesystem::path& shot_path) {
  internal::FaultPrinter fault;
  const auto shot = read_ppm(shot_path);
  const auto pam_bytes = golden::read_bytes(dir / "solid.pam");
  if (!shot || !pam_bytes) {
    std::fprintf(stderr, "FAIL the screenshot or the solid image cannot be read\n");
    return 1;
  }
  const auto image = golden::decode_pam(*pam_bytes);
  if (!image) {
    std::fprintf(stderr, "FAIL solid.pam: %s\n", image.error().c_str());
    return 1;
  }
  auto info = internal::read_info(dir / "frame.txt");
  float ox = 0;
  float oy = 0;
  std::sscanf(info["origin"].c_str(), "%f %f", &ox, &oy);
  ui::Rect r;
  std::sscanf(info["rect"].c_str(), "%f %f %f %f", &r.x0, &r.y0, &r.x1, &r.y1);
  const auto screen = [&](int x, int y) { return internal::shot_pixel(*shot, x, y); };

  // The corners the triad with its view name and the badge cover.
  const ui::Rect triad{r.x0, r.y1 - 90, r.x0 + 90, r.y1};
  const ui::Rect badge{r.x1 - 320, r.y1 - 40, r.x1, r.y1};
  const auto inside = [](const ui::Rect& a, int x, int y) {
    return x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
  };
  std::uint64_t opaque = 0;
  for (std::uint64_t y = 0; y < image->height; ++y) {
    for (std::uint64_t x = 0; x < image->width; ++x) {
      const std::uint8_t* texel = image->rgba.data() + 4 * (y * image->width + x);
      if (texel[3] != 255) continue;
      const int sx = static_cast<int>(ox) + static_cast<int>(x);
      const int sy = static_cast<int>(oy) + static_cast<int>(y);
      if (!inside(r, sx, sy) || inside(triad, sx, sy) || inside(badge, sx, sy)) continue;
      if (sx >= shot->width || sy >= shot->height) continue;
      ++opaque;
      const auto pixel = screen(sx, sy);
      if (pixel[0] != texel[0] || pixel[1] != texel[1] || pixel[2] != texel[2]) {
        fault(fmt::format("pixel ({}, {}) is {:02x}{:02x}{:02x}, its texel {:02x}{:02x}{:02x}", sx,
                          sy, pixel[0], pixel[1], pixel[2], texel[0], texel[1], texel[2]));
      }
    }
  }
  if (opaque < 10000) fault(fmt::format("only {} opaque texels were compared", opaque));

  // A column left of the scene: from the top colour down to the bottom colour.
  const auto parse_hex = [](const std::string& text) {
    const unsigned v = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 16));
    return std::array<int, 3>{static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 255),
                              static_cast<int>(v & 255)};
  };
  const auto top = parse_hex(info["top"]);
  const auto bottom = parse_hex(info["bottom"]);
  const int column = static_cast<int>(r.x0) + 12;
  const int first = static_cast<int>(r.y0);
  const int last = static_cast<int>(r.y1) - 1;
  for (int c = 0; c < 3; ++c) {
    const int at_top = screen(column, first)[static_cast<std::size_t>(c)];
    const int at_bottom = screen(column, last)[static_cast<std::size_t>(c)];
    if (std::abs(at_top - top[static_cast<std::size_t>(c)]) > 2 ||
        std::abs(at_bottom - bottom[static_cast<std::size_t>(c)]) > 2) {
      fault(fmt::format("column {} channel {} runs from {} to {}, not from {} to {}", column, c,
                        at_top, at_bottom, top[static_cast<std::size_t>(c)],
                        bottom[static_cast<std::size_t>(c)]));
    }
    const int step =
        top[static_cast<std::size_t>(c)] <= bottom[static_cast<std::size_t>(c)] ? 1 : -1;
    for (int y = first + 1; y <= last; ++y) {
      const int before = screen(column, y - 1)[static_cast<std::size_t>(c)];
      const int now = screen(column, y)[static_cast<std::size_t>(c)];
      if ((now - before) * step < 0) {
        fault(fmt::format("column {} channel {} turns back at y {}", column, c, y));
        break;
      }
    }
  }

  const std::string ending =
      " Shown: Simulated result · simulated remote worker. Isometric view. Arrows rotate, "
      "Ctrl+arrows pan, Z and Shift+Z zoom, F fits, Space chooses a view, S opens the shortcut "
      "bar.";
  if (!info["hover"].ends_with(ending)) fault("the hover text is \"" + info["hover"] + "\"");
  if (info["fit_pending"] != "0") fault("the fit is still pending after the first frame");
  return fault.exit_code();
}

using internal::read_info;

std::optional<Camera> read_camera(const std::map<std::string, std::string>& info) {
  const auto it = info.find("camera");
  if (it == info.end()) return std::nullopt;
  Camera c;
  if (std::sscanf(it->second.c_str(), "%lf %lf %lf %lf %lf %lf", &c.yaw_deg, &c.pitch_deg,
                  &c.centre_mm.x, &c.centre_mm.y, &c.centre_mm.z, &c.scale) != 6) {
    return std::nullopt;
  }
  return c;
}

constexpr ScreenPoint kOrigin{(kViewport.x0 + kViewport.x1) / 2, (kViewport.y0 + kViewport.y1) / 2};

// After a middle drag of 10 pixels to the right: the yaw turned by -4 degrees, the view is
// Custom and the hover text says so.
int drag_check(const std::filesystem::path& before_path, const std::filesystem::path& after_path) {
  const auto before_info = read_info(before_path);
  const auto after_info = read_info(after_path);
  const auto before = read_camera(before_info);
  const auto after = read_camera(after_info);
  if (!before || !after) {
    std::fprintf(stderr, "FAIL the camera states cannot be read\n");
    return 1;
  }
  internal::FaultPrinter fault;
  Camera expected = *before;
  orbit_camera(expected, -4, 0);
  if (std::abs(after->yaw_deg - expected.yaw_deg) > 1e-6 || after->pitch_deg != before->pitch_deg) {
    fault(fmt::format("yaw {:.6f} pitch {:.6f} after the drag; expected yaw {:.6f} pitch {:.6f}",
                      after->yaw_deg, after->pitch_deg, expected.yaw_deg, before->pitch_deg));
  }
  const std::string ending =
      " Custom view. Arrows rotate, Ctrl+arrows pan, Z and Shift+Z zoom, F fits, Space chooses a "
      "view, S opens the shortcut bar.";
  const std::string hover = after_info.contains("hover") ? after_info.at("hover") : "";
  if (!hover.ends_with(ending)) fault("the hover text is \"" + hover + "\"");
  return fault.exit_code();
}

// After one wheel step up at (x, y): the scale grew by exp(0.15) and the model point that was
// under the pointer is within half a pixel of it.
int wheel_check(const std::filesystem::path& before_path, const std::filesystem::path& after_path,
                float x, float y) {
  const auto before = read_camera(read_info(before_path));
  const auto after = read_camera(read_info(after_path));
  if (!before || !after) {
    std::fprintf(stderr, "FAIL the camera states cannot be read\n");
    return 1;
  }
  internal::FaultPrinter fault;
  const double ratio = after->scale / before->scale;
  if (std::abs(ratio - std::exp(0.15)) > 1e-9) fault(fmt::format("the scale grew by {:.12f}", ratio));
  const auto under = unproject_to_front_plane(*before, {x, y}, kOrigin);
  if (!under) {
    std::fprintf(stderr, "FAIL no Front Plane point under the pointer\n");
    return 1;
  }
  const ScreenPoint now = project_front_plane_point(*after, kOrigin, *under);
  if (std::hypot(now.x - x, now.y - y) > 0.5f) {
    fault(fmt::format("the point under the pointer moved to ({:.3f}, {:.3f})", now.x, now.y));
  }
  return fault.exit_code();
}

// Two screenshots differ inside the viewport and nowhere else.
int diff_check(const std::filesystem::path& a_path, const std::filesystem::path& b_path) {
  const auto a = read_ppm(a_path);
  const auto b = read_ppm(b_path);
  if (!a || !b || a->width != b->width || a->height != b->height) {
    std::fprintf(stderr, "FAIL the screenshots cannot be read or differ in size\n");
    return 1;
  }
  std::uint64_t inside = 0;
  std::uint64_t outside = 0;
  for (int y = 0; y < a->height; ++y) {
    for (int x = 0; x < a->width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a->width) +
                              static_cast<std::size_t>(x)) *
                             3;
      if (std::equal(a->rgb.begin() + static_cast<std::ptrdiff_t>(at),
                     a->rgb.begin() + static_cast<std::ptrdiff_t>(at + 3),
                     b->rgb.begin() + static_cast<std::ptrdiff_t>(at))) {
        continue;
      }
      const bool in =
          x >= kViewport.x0 && x < kViewport.x1 && y >= kViewport.y0 && y < kViewport.y1;
      ++(in ? inside : outside);
    }
  }
  internal::FaultPrinter fault;
  if (inside == 0) fault("nothing changed inside the viewport");
  if (outside != 0) fault(fmt::format("{} pixels changed outside the viewport", outside));
  return fault.exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "show") {
    return hv::viewport::internal::show_check_window<ShowApp>(kTitle, "viewport-window-check",
                                                              args[1]);
  }
  if (args.size() == 3 && args[0] == "compare") return compare(args[1], args[2]);
  if (args.size() == 3 && args[0] == "drag-check") return drag_check(args[1], args[2]);
  if (args.size() == 5 && args[0] == "wheel-check") {
    return wheel_check(args[1], args[2], std::stof(args[3]), std::stof(args[4]));
  }
  if (args.size() == 3 && args[0] == "diff-check") return diff_check(args[1], args[2]);
  std::fprintf(stderr, "usage: viewport_window_check show DIR | compare DIR SHOT.ppm\n");
  return 2;
}
