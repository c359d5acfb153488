/*
 * Tests the preview's camera arithmetic on plain keys, then drives the whole Project screen
 * through a headless window. PreviewFrames holds the screen state, a collaboration state with one
 * fixture revision and the far ends of its channels, so a test can read the requests sent. Tests
 * click and type by accessibility label, or change the state directly and run a pass, then check
 * the state and the labels of the last frame. The layout file is a real one in a scratch folder,
 * so waiting for the loader takes repeated passes.
 */
#include "workbench/collaboration/assembly_preview.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "platform/texture_sink.hpp"
#include "project/placement/layout.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/collaboration/project_view_switch.hpp"
#include "workbench/collaboration/testing/frame_script.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/testing/three_parts.hpp"

namespace hv::collaboration {
namespace {

using namespace std::chrono_literals;
using internal::ScratchFolder;
using viewport::AssemblyViewKey;

TEST(AssemblyPreviewControls, CameraTable) {
  {
    SCOPED_TRACE("+ thirty times");
    AssemblyViewKey key;
    key.pan_x = 0.01;
    zoom_view(key, 1.25);
    EXPECT_DOUBLE_EQ(key.pan_x, 0.0125);
    // Starting from zoom 1, 1.25 to the 23rd is about 169 and to the 24th about 212, so the limit
    // cuts in at the 24th press and the remaining presses must change nothing.
    for (int i = 1; i < 30; ++i) zoom_view(key, 1.25);
    // Exact comparison works because clamping yields the limit itself, not a rounded product.
    EXPECT_EQ(key.zoom, 200);
    const double pan = key.pan_x;
    zoom_view(key, 1.25);
    EXPECT_EQ(key.zoom, 200);
    EXPECT_EQ(key.pan_x, pan);  // at the limit the pan stays
  }
  {
    SCOPED_TRACE("\u2212 twenty times");
    AssemblyViewKey key;
    key.pan_y = -0.5;
    zoom_view(key, 0.8);
    EXPECT_DOUBLE_EQ(key.pan_y, -0.4);
    // The lower limit is reached at the 14th press: 0.8 to the 13th is about 0.055, to the 14th
    // about 0.044.
    for (int i = 1; i < 20; ++i) zoom_view(key, 0.8);
    EXPECT_EQ(key.zoom, 0.05);
    // The ratios of all the steps multiply to the final zoom over the first, 0.05 / 1, so the pan
    // ends at -0.025 however many presses were clamped.
    EXPECT_DOUBLE_EQ(key.pan_y, -0.5 * 0.05);
  }
  {
    SCOPED_TRACE("Fit");
    AssemblyViewKey key;
    key.yaw_deg = 12;
    key.pitch_deg = -7;
    key.zoom = 3;
    key.pan_x = 0.2;
    key.pan_y = 0.1;
    fit_view(key);
    EXPECT_EQ(key.zoom, 1);
    EXPECT_EQ(key.pan_x, 0);
    EXPECT_EQ(key.pan_y, 0);
    EXPECT_EQ(key.yaw_deg, 12);
    EXPECT_EQ(key.pitch_deg, -7);
  }
  struct Direction {
    ViewDirection direction;
    double yaw;
    double pitch;
  };
  for (const Direction& d : {Direction{ViewDirection::iso, 45, 35.264389682754654},
                             Direction{ViewDirection::front, 0, 0},
                             Direction{ViewDirection::top, 0, 90},
                             Direction{ViewDirection::right, 90, 0}}) {
    // Folds both angles into one number that differs for each row: top traces as 90, right as
    // 90000.
    SCOPED_TRACE(d.yaw * 1000 + d.pitch);
    AssemblyViewKey key;
    key.zoom = 4;
    key.pan_x = 0.3;
    set_view_direction(key, d.direction);
    EXPECT_EQ(key.yaw_deg, d.yaw);
    EXPECT_EQ(key.pitch_deg, d.pitch);
    EXPECT_EQ(key.zoom, 1);
    EXPECT_EQ(key.pan_x, 0);
  }
  {
    SCOPED_TRACE("Clear pick");
    AssemblyViewKey isolating;
    isolating.selection = 2;
    isolating.isolate = true;
    isolating.zoom = 5;
    isolating.pan_x = 0.2;
    clear_pick(isolating);
    EXPECT_EQ(isolating.selection, std::nullopt);
    EXPECT_FALSE(isolating.isolate);
    EXPECT_EQ(isolating.zoom, 1);
    EXPECT_EQ(isolating.pan_x, 0);
    // The counterpart: with isolate off, clearing the pick must leave the camera alone.
    AssemblyViewKey plain;
    plain.selection = 2;
    plain.zoom = 5;
    plain.pan_x = 0.2;
    clear_pick(plain);
    EXPECT_EQ(plain.selection, std::nullopt);
    EXPECT_EQ(plain.zoom, 5);
    EXPECT_EQ(plain.pan_x, 0.2);
  }
  {
    SCOPED_TRACE("Isolate");
    AssemblyViewKey key;
    key.selection = 1;
    key.zoom = 2;
    toggle_isolate(key);
    EXPECT_TRUE(key.isolate);
    EXPECT_EQ(key.zoom, 1);
    toggle_isolate(key);
    EXPECT_FALSE(key.isolate);
  }
  EXPECT_EQ(world_origin_text({1500000, -2000000, 0}), "1.500, -2.000, 0.000");
}

// The three-part assembly as the revision the scripted service holds.
records::Revision fixture_revision() {
  records::Model model = viewport::testing::three_part_model();
  records::Record record{std::nullopt, "owner", records::Action::Create{"A"}, std::move(model)};
  // The id is the digest of the record, so it has to be computed before the record is moved into
  // the result.
  const std::string id = records::record_digest(records::DigestKind::revision, record);
  return {id, std::move(record)};
}

// The Project screen with the preview: the panel at the left (its preview controls the
// inspection controls) and the preview area in the centre while the 3D view is on, as the frame
// pass draws them, over a scripted collaboration state holding the fixture project.
struct PreviewFrames : desktop::WindowApp {
  desktop::HeadlessWindow window{1280, 720};
  // Both channels are declared ahead of `collab`, which is built from one end of each; members are
  // initialised in the order of declaration. The fixture keeps the request receiver to see what
  // the screen sends.
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  CollabUi collab{"owner", "/w/project",
                  CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver))};
  ProjectScreenState screen;
  ui::AccessibilityRegistry registry;
  ui::Palette palette = ui::make_palette(false);
  platform::RecordingTextureSink textures;
  // The notifier does nothing, since the tests run the passes themselves.
  std::shared_ptr<desktop::RepaintNotifier> repaint =
      std::make_shared<desktop::RepaintNotifier>([] {});
  std::shared_ptr<viewport::LiveLoaders> live = std::make_shared<viewport::LiveLoaders>();
  ui::Rect panel{0, 100, 232, 692};
  ui::Rect centre{232, 100, 1280, 692};

  PreviewFrames() {
    ui::apply_style();
    // The project is put in place directly, without a Load request, so the request channel is not
    // used for the setup.
    collab.view = ProjectView{{fixture_revision()}, {}};
  }
  // Drops the view, switches the notifier off and then waits up to ten seconds for live loaders,
  // all while the members they may use still exist.
  ~PreviewFrames() override {
    screen.preview.drop_view();
    repaint->switch_off();
    live->wait_for_none(10s);
  }
  void logic_pass(desktop::WindowPass&) override { collab.poll(); }
  void frame_pass(desktop::WindowPass&) override {
    // The registry holds one frame's controls at a time, so a state changed by hand shows up in
    // find() only after another pass.
    registry.clear();
    AssemblyPreviewContext preview{screen, collab, registry, palette, {repaint, live}, textures, 1};
    // The panel's callback captures `preview` by reference, which holds because both live until
    // the end of this pass.
    ProjectPanelContext ctx{screen, collab, registry, palette, true, {}, {},
                            [&] { assembly_preview_controls(preview); }, {}};
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    // ImGui takes the window padding at Begin, so it is popped at once and does not reach the
    // child regions, which set their own.
    ImGui::PopStyleVar();
    region("project", panel, [&] { project_panel(ctx, panel); });
    // Tested after the panel is drawn, so a panel button that switches the preview takes effect in
    // the same frame.
    if (screen.preview.three_d) {
      region("project-screen", centre, [&] { assembly_preview_area(preview, centre); });
    }
    ImGui::End();
  }
  static void region(const char* id, const ui::Rect& r, const std::function<void()>& draw) {
    ImGui::SetCursorScreenPos({r.x0, r.y0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10, 8});
    ImGui::BeginChild(id, {r.width(), r.height()}, true, ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleVar();
    draw();
    ImGui::EndChild();
  }
  // Declared after the window and the registry, which it is handed together with this object.
  internal::FrameScript script{window, *this, registry};
  void pass() { script.pass(); }
  void click(std::string_view label) { script.click(label); }
  void type_and_enter(std::string_view field, const std::string& text) {
    script.type_and_enter(field, text);
  }
  // Passes until a label starting with `start` shows, for at most 20 s.
  [[nodiscard]] std::string wait_for(std::string_view start) {
    // A deadline instead of an endless loop: on a timeout the result is empty, and the caller's
    // comparison fails with a readable message.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      pass();
      for (const auto& c : registry.controls()) {
        // The whole label is returned as a copy, since the next pass clears the registry.
        if (c.label.starts_with(start)) return c.label;
      }
      // The pause gives the loader time to get on between frames.
      std::this_thread::sleep_for(2ms);
    }
    return {};
  }
};

TEST(AssemblyPreviewControls, LayoutRowAndControls) {
  ScratchFolder t;
  const std::string layout = t.at("layout.json");
  {
    const records::Revision revision = fixture_revision();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything loads it.
    std::ofstream(layout) << placement::layout_to_compact_text(
        viewport::testing::three_part_layout(revision.record.model));
  }
  PreviewFrames f;
  f.click(kShowPreviewCaption);
  ASSERT_TRUE(f.screen.preview.three_d);
  EXPECT_TRUE(f.registry.find(kAssemblyCaption).has_value());
  EXPECT_TRUE(f.registry.find(kLoadLayoutText).has_value());
  EXPECT_TRUE(f.registry.find("A").has_value());  // the head model's root
  const std::string head = f.collab.view->revisions.back().id;
  EXPECT_TRUE(f.registry.find("Saved revision " + head.substr(0, 12)).has_value());

  // A path of spaces: "Load layout" stays disabled and Enter starts nothing.
  f.type_and_enter(kLayoutPathName, "   ");
  // Disabled still means drawn: the button stays in the registry, so it can be looked up here.
  EXPECT_FALSE(f.registry.find("Load layout")->enabled);
  EXPECT_FALSE(f.screen.preview.view.has_value());

  // A loader that cannot start leaves its text as the notice; an edit removes it.
  f.screen.layout_path = "layout.json";
  // The path is relative, which the loader refuses at the start, before there is a view.
  f.click("Load layout");
  EXPECT_FALSE(f.screen.preview.view.has_value());
  EXPECT_EQ(f.screen.preview.notice, "Enter an absolute path to a layout JSON file.");
  EXPECT_TRUE(f.registry.find("Enter an absolute path to a layout JSON file.").has_value());

  // A matching layout: loading, then the scene's revision, triangles and the view buttons.
  f.screen.layout_path.clear();
  // The leading space checks that the path is trimmed before it is loaded.
  f.type_and_enter(kLayoutPathName, " " + layout);
  EXPECT_EQ(f.screen.preview.notice, std::nullopt);
  ASSERT_TRUE(f.screen.preview.view.has_value());
  // The loader may or may not have finished by now, so the expected answer is taken from the
  // summary instead of assuming that loading is still under way.
  EXPECT_EQ(f.registry.find(fmt::format("Layout \u00b7 layout.json \u00b7 Loading\u2026"))
                .has_value(),
            !f.screen.preview.view->summary);
  EXPECT_EQ(f.wait_for("Layout \u00b7 layout.json \u00b7 " + head.substr(0, 12)),
            "Layout \u00b7 layout.json \u00b7 " + head.substr(0, 12));
  EXPECT_TRUE(f.wait_for("Iso") == "Iso");
  for (const char* button : {"Front", "Top", "Right", "\u2212", "+", "Fit"}) {
    EXPECT_TRUE(f.registry.find(button).has_value()) << button;
  }
  EXPECT_TRUE(f.registry.find(kPickHintText).has_value());
  EXPECT_EQ(f.registry.find(fmt::format("{} triangles",
                                        f.screen.preview.view->summary->placed_triangles))
                .has_value(),
            true);
  f.click("Top");
  EXPECT_EQ(f.screen.preview.view->key.pitch_deg, 90);
  f.click("+");
  EXPECT_EQ(f.screen.preview.view->key.zoom, 1.25);

  // A pick (as a click in the view makes one): the instance's details and the pick buttons.
  const viewport::AssemblySummary& summary = *f.screen.preview.view->summary;
  // One past the end stands for "not found", so the ASSERT_LT below stops the test if no
  // occurrence has the id "L".
  std::size_t plate = summary.order.size();
  for (std::size_t i = 0; i < summary.order.size(); ++i) {
    if (summary.occurrences[summary.order[i]].id == "L") plate = i;
  }
  ASSERT_LT(plate, summary.order.size());
  // The selection takes the position in summary.order, not the index of the occurrence.
  f.screen.preview.view->key.selection = plate;
  // The key was set by hand, so a pass is needed before the panel shows the details.
  f.pass();
  EXPECT_FALSE(f.registry.find(kPickHintText).has_value());
  // The origin line stands for a translation of 40,000,000 nm along the first axis.
  for (const char* line : {"L", "Occurrence path", "A / l", "World origin (mm)",
                           "40.000, 0.000, 0.000"}) {
    EXPECT_TRUE(f.registry.find(line).has_value()) << line;
  }
  f.click("Isolate");
  EXPECT_TRUE(f.screen.preview.view->key.isolate);
  // The zoom was 1.25 after the "+" above, so this shows that isolating resets it.
  EXPECT_EQ(f.screen.preview.view->key.zoom, 1);
  f.click("Clear pick");
  EXPECT_EQ(f.screen.preview.view->key.selection, std::nullopt);
  EXPECT_FALSE(f.screen.preview.view->key.isolate);
  EXPECT_TRUE(f.registry.find(kPickHintText).has_value());

  // "Change layout" brings the field back.
  f.click("Change layout");
  EXPECT_FALSE(f.screen.preview.view.has_value());
  EXPECT_TRUE(f.registry.find(kLayoutPathName).has_value());

  // A new head revision drops a loaded view with the notice.
  f.click("Load layout");
  ASSERT_TRUE(f.screen.preview.view.has_value());
  // Another id on the head makes the loaded view belong to an older revision, which the next pass
  // must notice.
  f.collab.view->revisions.back().id = std::string(64, 'e');
  f.pass();
  EXPECT_FALSE(f.screen.preview.view.has_value());
  EXPECT_EQ(f.screen.preview.notice, "The project revision changed. Load the layout again.");
  // Only the view goes; the preview itself stays on, so the notice can be read.
  EXPECT_TRUE(f.screen.preview.three_d);

  // "Reload project" switches the preview off and sends Load.
  f.click("Reload project");
  EXPECT_FALSE(f.screen.preview.three_d);
  // try_receive takes the oldest request, so finding Load here also shows that nothing earlier in
  // the test sent one.
  EXPECT_EQ(f.requests.receiver.try_receive().value, CollabRequest(requests::Load{}));
}

TEST(AssemblyPreviewControls, AnyRequestClosesThePreview) {
  PreviewFrames f;
  f.click(kShowPreviewCaption);
  ASSERT_TRUE(f.screen.preview.three_d);
  // The request has to be accepted first, or the check below would prove nothing.
  ASSERT_TRUE(f.collab.open_work_file("/w/work.json"));
  f.pass();
  EXPECT_FALSE(f.screen.preview.three_d);
  // With the preview off the centre region is not drawn, so its caption is missing from the new
  // frame's registry.
  EXPECT_FALSE(f.registry.find(kAssemblyCaption).has_value());
}

}  // namespace
}  // namespace hv::collaboration
