// The assembly preview in a real window, for the window test (assembly_window_test.sh):
//
//   assembly_window_check DIR
//     writes a three-part layout (a block, a plate and a pin) into DIR, starts the loader on it
//     and shows the view in a 1000 × 700 window titled "Assembly window check". After each new
//     picture it writes DIR/frame<N>.txt (N = 1, 2, ...): the "Assembly viewport" rectangle, the
//     selection, the background colour and, for the block, a pixel inside it with the colour the
//     picture has there. Runs until it is asked to close.
#include <fmt/format.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/gl_texture_sink.hpp"
#include "platform/desktop/window.hpp"
#include "project/placement/layout.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/assembly_view.hpp"
#include "workbench/viewport/testing/full_window.hpp"
#include "workbench/viewport/testing/three_parts.hpp"

namespace {

using namespace hv;
using namespace hv::viewport;

// The record is a first one: no parent, author "author", with a fixed id in its create action. The
// same model therefore gives the same digest on each run.
records::Revision fixture_revision() {
  records::Model model = viewport::testing::three_part_model();
  records::Record record{std::nullopt, "author",
                         records::Action::Create{"0123456789abcdef0123456789abcdef"},
                         std::move(model)};
  // The digest has to be taken before the return, which moves the record away; hashing afterwards
  // would read an emptied record.
  const std::string id = records::record_digest(records::DigestKind::revision, record);
  return {id, std::move(record)};
}

// Forwards to the window's textures and keeps the last image, which the checks read.
class KeepingSink final : public platform::TextureSink {
 public:
  platform::TextureId create_texture(std::string_view name, const platform::TextureImage& image,
                                     const platform::TextureSampling& sampling) override {
    // Creating and replacing both pass through keep(), so `images` counts every picture handed to
    // the window, whichever call brought it.
    keep(image);
    return gl_.create_texture(name, image, sampling);
  }
  void replace_texture_image(platform::TextureId texture, const platform::TextureImage& image,
                             const platform::TextureSampling& sampling) override {
    keep(image);
    gl_.replace_texture_image(texture, image, sampling);
  }
  std::uint64_t width = 0;
  std::vector<std::uint8_t> rgba;
  int images = 0;

 private:
  // Copies the bytes, so they can still be read when the caller's image is gone. Width and bytes
  // are always from the same picture, which write_frame() needs to find a pixel.
  void keep(const platform::TextureImage& image) {
    width = image.width;
    rgba.assign(image.rgba.begin(), image.rgba.end());
    ++images;
  }
  desktop::GlTextureSink gl_;
};

// Starts the loader once, then draws the view on each frame pass and writes a report when a
// finished picture has arrived. An empty view_ means that the loader did not start or the view has
// ended; the window stays open but draws nothing and reports nothing more.
class CheckApp final : public desktop::WindowApp {
 public:
  explicit CheckApp(std::filesystem::path dir) : dir_(std::move(dir)) {
    ui::apply_style();
    const records::Revision revision = fixture_revision();
    const std::string path = (dir_ / "layout.json").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader is given its path.
    std::ofstream(path) << placement::layout_to_compact_text(
        viewport::testing::three_part_layout(revision.record.model));
    repaint_ = std::make_shared<desktop::RepaintNotifier>([] { desktop::push_repaint_event(); });
    auto loader = start_assembly_loader(revision, path, {repaint_, live_});
    if (!loader) {
      std::fprintf(stderr, "%s\n", loader.error().c_str());
      return;
    }
    view_ = new_assembly_view(std::move(*loader));
  }

  void logic_pass(desktop::WindowPass& /*pass*/) override {}

  void frame_pass(desktop::WindowPass& /*pass*/) override {
    // Emptied on each pass, so that write_frame() finds the rectangle registered by this pass and
    // not one from an earlier layout.
    registry_.clear();
    internal::begin_full_window("##check");
    if (view_) {
      ImDrawListPainter painter(*ImGui::GetWindowDrawList());
      AssemblyViewContext ctx{painter, registry_, 1.0f};
      // Polling comes before showing, and a text from either ends the view. After a text from the
      // poll the view is not shown again.
      std::optional<std::string> text = poll_assembly_loader(*view_, textures_);
      if (!text) text = show_assembly_view(*view_, ctx, colours_);
      if (text) {
        std::fprintf(stderr, "the view ended: %s\n", text->c_str());
        view_.reset();
      }
    }
    // Stands outside the branch because ImGui needs an End() for each Begin(), also when there is
    // no view.
    ImGui::End();
    // A report needs a picture not yet reported, no work in flight and a displayed key equal to
    // the wanted one, so passing stages are left out. If `images` goes from 3 to 5 before things
    // settle, one file is written for both.
    if (view_ && view_->displayed && textures_.images != written_ && !view_->in_flight &&
        view_->displayed->key == view_->key) {
      write_frame();
    }
  }

  void exit_hook() override {
    // The order matters: the view is dropped first, then repaint events are switched off, and only
    // then are the live loaders waited for, ten seconds at most.
    view_.reset();
    repaint_->switch_off();
    live_->wait_for_none(std::chrono::seconds(10));
  }

 private:
  void write_frame() {
    written_ = textures_.images;
    const auto area = registry_.find(kAssemblyControlName);
    const DisplayedAssemblyFrame& f = *view_->displayed;
    // The middle of the block's pixels.
    std::uint64_t n = 0;
    std::uint64_t sx = 0;
    std::uint64_t sy = 0;
    for (std::uint64_t y = 0; y < f.height; ++y) {
      for (std::uint64_t x = 0; x < f.width; ++x) {
        // Pick value 1 marks the block's pixels. The averages of their x and y, rounded down, give
        // the reported point: x values 10, 11 and 13 sum to 34 and give 11.
        if (f.pick[y * f.width + x] == 1) {
          ++n;
          sx += x;
          sy += y;
        }
      }
    }
    // With no block pixel in the picture the point falls back to (0, 0), and the block line then
    // repeats the background colour.
    const std::uint64_t bx = n == 0 ? 0 : sx / n;
    const std::uint64_t by = n == 0 ? 0 : sy / n;
    // Four bytes per pixel, row after row: in a picture 1000 wide, pixel (3, 2) starts at byte 4 *
    // 2003 = 8012. The point comes from the displayed frame's pick data, so the kept picture must
    // be that same frame.
    const std::uint8_t* px = textures_.rgba.data() + 4 * (by * textures_.width + bx);
    // The top left pixel stands for the background.
    const std::uint8_t* bg = textures_.rgba.data();
    // Written under a temporary name, closed and then renamed, so a script waiting for
    // frame<N>.txt does not meet a half-written file.
    std::ofstream out(dir_ / "frame.tmp");
    // A control missing from the registry gives a rectangle of four zeros, and no selection gives
    // -1.
    out << "area " << (area ? area->rect.x0 : 0) << ' ' << (area ? area->rect.y0 : 0) << ' '
        << (area ? area->rect.x1 : 0) << ' ' << (area ? area->rect.y1 : 0) << '\n'
        << "selection " << (f.key.selection ? static_cast<long>(*f.key.selection) : -1) << '\n'
        << "background " << fmt::format("{:02x}{:02x}{:02x}", bg[0], bg[1], bg[2]) << '\n'
        << "block " << bx << ' ' << by << ' '
        << fmt::format("{:02x}{:02x}{:02x}", px[0], px[1], px[2]) << '\n';
    out.close();
    std::filesystem::rename(dir_ / "frame.tmp", dir_ / fmt::format("frame{}.txt", ++frames_));
  }

  std::filesystem::path dir_;
  std::shared_ptr<desktop::RepaintNotifier> repaint_;
  std::shared_ptr<LiveLoaders> live_ = std::make_shared<LiveLoaders>();
  std::optional<AssemblyViewState> view_;
  KeepingSink textures_;
  ui::AccessibilityRegistry registry_;
  ThemeColours colours_ = make_theme_colours(ui::make_palette(false));
  int written_ = 0;
  int frames_ = 0;
};

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when the window could not be run, 0 after it was
// closed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assembly_window_check DIR\n");
    return 2;
  }
  hv::desktop::WindowSettings settings;
  settings.title = "Assembly window check";
  settings.class_name = "assembly-window-check";
  settings.app_name = settings.title;
  settings.width = 1000;
  settings.height = 700;
  settings.min_width = 400;
  settings.min_height = 300;
  const std::filesystem::path dir = argv[1];
  auto run = hv::desktop::run_window(settings, [&dir] { return std::make_unique<CheckApp>(dir); });
  if (!run) {
    std::fprintf(stderr, "%s\n", run.error().c_str());
    return 1;
  }
  return 0;
}
