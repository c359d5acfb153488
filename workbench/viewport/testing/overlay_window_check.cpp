// The sketch overlay's rubber band in a real window, for the window test
// (overlay_window_test.sh):
//
//   overlay_window_check show DIR
//     opens a 1280 × 720 window titled "Overlay window check" whose central region shows the
//     viewport panel editing a sketch with the Circle tool and its centre placed at the origin,
//     in the Front view at 10 points per mm; writes DIR/frame.txt (the pointer target 5 mm right
//     of the centre and the colours) after the third frame and DIR/hover.txt once the panel has
//     a hover point after DIR/moved exists; keeps the window open until it is asked to close.
//   overlay_window_check compare DIR SHOT.ppm
//     checks a screenshot of that window: the dashed circle's `selection` pixels run through the
//     pointer and the "Ø 10 mm" label box's `label_fill` lies 14 points below it. Prints each
//     fault; exit status 0 when there is none, 1 otherwise, 2 on bad use.
#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/gl_texture_sink.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/testing/check_window.hpp"
#include "workbench/viewport/testing/full_window.hpp"
#include "workbench/viewport/testing/golden.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"
#include "workbench/viewport/viewport_panel.hpp"

namespace {

using namespace hv;
using namespace hv::viewport;

constexpr ui::Rect kViewport{232, 100, 1280, 692};
constexpr const char* kTitle = "Overlay window check";
constexpr double kScale = 10;  // points per mm

std::string hex(Colour c) { return fmt::format("{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a); }

class ShowApp final : public desktop::WindowApp {
 public:
  explicit ShowApp(std::filesystem::path dir) : dir_(std::move(dir)) {
    ui::apply_style();
    input_.sketch.entities = {{1, sketch::Point{{-20'000'000, -10'000'000}}}};
    input_.sketch.last_id = 1;
    input_.editor = internal::editor_with(sketch::SketchTool::circle);
    input_.editor->pending = sketch::pending::CircleCentre{{0, 0}};
    state_.camera = Camera{0, 0, Vec3{0, 0, 0}, kScale};
    state_.orientation = ViewOrientation::front;
    state_.fit_pending = false;
  }

  void logic_pass(desktop::WindowPass& pass) override { pass.request_repaint_after(0.05); }

  void frame_pass(desktop::WindowPass& /*pass*/) override {
    registry_.clear();
    internal::begin_full_window("##check");
    ImDrawListPainter painter(*ImGui::GetWindowDrawList());
    ViewportContext ctx{painter, textures_, registry_, focused_,
                        ImGui::GetIO().DisplayFramebufferScale.x};
    (void)viewport_panel(ctx, kViewport, state_, input_, colours_);
    ImGui::End();
    if (++frames_ == 3) write_frame();
    // The hover point once the test has moved the pointer (it then creates DIR/moved).
    if (frames_ > 3 && state_.hover && !hover_written_ && std::filesystem::exists(dir_ / "moved")) {
      write_hover();
    }
  }

 private:
  void write_frame() {
    const float cx = (kViewport.x0 + kViewport.x1) / 2;
    const float cy = (kViewport.y0 + kViewport.y1) / 2;
    std::ofstream info(dir_ / "frame.tmp");
    info << "pointer " << cx + 5 * kScale << ' ' << cy << '\n'
         << "selection " << hex(colours_.selection) << '\n'
         << "label_fill " << hex(colours_.label_fill) << '\n';
    info.close();
    std::filesystem::rename(dir_ / "frame.tmp", dir_ / "frame.txt");
  }
  void write_hover() {
    // Written a few frames after the hover point appears, so that the screen shows it.
    if (++hover_frames_ < 4) return;
    hover_written_ = true;
    std::ofstream info(dir_ / "hover.tmp");
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    info << "hover " << state_.hover->x_nm << ' ' << state_.hover->y_nm << '\n'
         << "mouse " << mouse.x << ' ' << mouse.y << '\n'
         << "camera " << state_.camera.centre_mm.x << ' ' << state_.camera.centre_mm.y << ' '
         << state_.camera.scale << '\n';
    info.close();
    std::filesystem::rename(dir_ / "hover.tmp", dir_ / "hover.txt");
  }

  std::filesystem::path dir_;
  desktop::GlTextureSink textures_;
  ui::AccessibilityRegistry registry_;
  bool focused_ = false;
  ViewportState state_;
  ViewportInput input_;
  ThemeColours colours_ = make_theme_colours(ui::make_palette(false));
  int frames_ = 0;
  int hover_frames_ = 0;
  bool hover_written_ = false;
};

using golden::read_ppm;

std::array<int, 4> parse_hex(const std::string& text) {
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
  return {static_cast<int>((v >> 24) & 255), static_cast<int>((v >> 16) & 255),
          static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}

int compare(const std::filesystem::path& dir, const std::filesystem::path& shot_path) {
  internal::FaultPrinter fault;
  const auto shot = read_ppm(shot_path);
  if (!shot) {
    std::fprintf(stderr, "FAIL the screenshot cannot be read\n");
    return 1;
  }
  auto info = internal::read_info(dir / "frame.txt");
  for (auto& [key, value] : internal::read_info(dir / "hover.txt")) info[key] = std::move(value);
  float px = 0;
  float py = 0;
  std::sscanf(info["pointer"].c_str(), "%f %f", &px, &py);
  if (info["hover"] != "5000000 0") fault("the hover point is \"" + info["hover"] + "\"");
  const auto selection = parse_hex(info["selection"]);
  const auto fill = parse_hex(info["label_fill"]);
  const auto pixel = [&](int x, int y) { return internal::shot_pixel(*shot, x, y); };
  const auto near = [](std::array<int, 3> a, std::array<int, 3> b, int tolerance) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(a[c] - b[c]) > tolerance) return false;
    }
    return true;
  };
  const int x = static_cast<int>(px);
  const int y = static_cast<int>(py);
  // The circle's first dash runs up from the pointer (angle 0 upwards on the screen), past the
  // hover dot of radius 2: look for its colour 3 to 6 points above the pointer, within 2 px of
  // the circle's column.
  bool dash = false;
  for (int dy = 3; dy <= 6 && !dash; ++dy) {
    for (int dx = -2; dx <= 2 && !dash; ++dx) {
      dash = near(pixel(x + dx, y - dy), {selection[0], selection[1], selection[2]}, 40);
    }
  }
  if (!dash) fault(fmt::format("no selection-coloured dash near ({}, {})", x, y - 4));
  // The label box's top padding row, 14 points below the pointer less half the box: its fill
  // over the background, measured well right of the circle on the same row.
  const int row = y + 7;
  const auto background = pixel(x + 80, row);
  const double a = fill[3] / 255.0;
  std::array<int, 3> expected;
  for (std::size_t c = 0; c < 3; ++c) {
    expected[c] = static_cast<int>(fill[c] * a + background[c] * (1 - a) + 0.5);
  }
  int filled = 0;
  for (int dx = -8; dx <= 8; ++dx) {
    if (near(pixel(x + dx, row), expected, 4)) ++filled;
  }
  if (filled < 12) {
    const auto seen = pixel(x, row);
    fault(fmt::format(
        "the label box row {} shows {:02x}{:02x}{:02x}, not the fill {:02x}{:02x}{:02x} "
        "({} of 17 pixels)",
        row, seen[0], seen[1], seen[2], expected[0], expected[1], expected[2], filled));
  }
  return fault.exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "show") {
    return hv::viewport::internal::show_check_window<ShowApp>(kTitle, "overlay-window-check",
                                                              args[1]);
  }
  if (args.size() == 3 && args[0] == "compare") return compare(args[1], args[2]);
  std::fprintf(stderr, "usage: overlay_window_check show DIR | compare DIR SHOT.ppm\n");
  return 2;
}
