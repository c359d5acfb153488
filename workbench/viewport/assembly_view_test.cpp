/*
 * Checks the preview's helpers against tables of cases, and its message and request flow against a
 * scripted loader. fake_loader builds both channels and leaves their far ends with the test, which
 * reads the requests the view sent and plays the loader's messages back. ViewHarness adds a
 * headless window whose frames poll first and draw second. The channels hold one item, so the
 * tests poll after sending a message before they send another. The last test covers the rule that
 * ties a loaded view to the project's revision id.
 */
#include "workbench/viewport/assembly_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "workbench/ui/palette.hpp"
#include "workbench/viewport/testing/assembly_fixtures.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"

namespace hv::viewport {
namespace {

constexpr std::int64_t kMm = 1'000'000;

// A loader the test plays: it takes the requests and sends the messages.
struct FakeLoader {
  platform::Receiver<AssemblyViewKey> requests;
  platform::Sender<AssemblyLoaderMessage> messages;
  AssemblyLoaderHandle handle;
};

// Crosses the two channels: the handle gets the request sender and, inside the shared box, the
// message receiver, while the test keeps the opposite ends. Destroying a kept end is how a test
// plays a loader that has gone.
FakeLoader fake_loader() {
  auto requests = platform::make_bounded_channel<AssemblyViewKey>(1);
  auto messages = platform::make_bounded_channel<AssemblyLoaderMessage>(1);
  auto box = std::make_shared<AssemblyMessageBox>();
  box->receiver = std::move(messages.receiver);
  return {std::move(requests.receiver), std::move(messages.sender),
          AssemblyLoaderHandle{std::move(requests.sender), "rev", std::move(box)}};
}

// A cap shrinks both sides by one factor. 2000 × 1000 at 2 asks for 4000 × 2000, and 1600 / 4000 =
// 0.4 gives 1600 × 800; the tall row is bound by its height, where 1050 / 3000 = 0.35 turns 100 ×
// 3000 into 35 × 1050.
TEST(AssemblyViewKeys, ImageSizes) {
  struct Row {
    const char* name;
    float w;
    float h;
    float ppp;
    PixelSize size;
  };
  const Row rows[] = {
      {"2000 × 1000 at 2", 2000, 1000, 2, {1600, 800}},
      {"800 × 500 at 2", 800, 500, 2, {1600, 1000}},
      {"800 × 500 at 3: two pixels a point at most", 800, 500, 3, {1600, 1000}},
      {"800 × 500 at 0.5: one at least", 800, 500, 0.5f, {800, 500}},
      {"under a point", 0.4f, 0.2f, 1, {1, 1}},
      {"tall", 100, 3000, 1, {35, 1050}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(assembly_image_size(row.w, row.h, row.ppp), row.size);
  }
}

// A point of movement turns 0.38°, with yaw running against dx. 179 + 3.8 = 182.8 wraps to -177.2,
// while 85 + 38 = 123 is held at 90.
TEST(AssemblyViewKeys, OrbitWrapsYawAndStopsPitch) {
  struct Row {
    const char* name;
    double yaw;
    double pitch;
    double dx;
    double dy;
    double expected_yaw;
    double expected_pitch;
  };
  const Row rows[] = {
      {"small turn", 28, 22, 10, 10, 28 - 3.8, 22 + 3.8},
      {"past 180", 179, 0, -10, 0, -177.2, 0},
      {"past -180", -179, 0, 10, 0, 177.2, 0},
      {"pitch stops at 90", 0, 85, 0, 100, 0, 90},
      {"pitch stops at -90", 0, -85, 0, -100, 0, -90},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AssemblyViewKey k;
    k.yaw_deg = row.yaw;
    k.pitch_deg = row.pitch;
    orbit_assembly_key(k, row.dx, row.dy);
    EXPECT_NEAR(k.yaw_deg, row.expected_yaw, 1e-9);
    EXPECT_NEAR(k.pitch_deg, row.expected_pitch, 1e-9);
  }
}

TEST(AssemblyViewKeys, WheelKeepsThePointUnderThePointer) {
  // Left, top, right and bottom edges: 800 × 600 points around the centre (500, 350).
  const ui::Rect area{100, 50, 900, 650};
  struct Row {
    const char* name;
    ScreenPoint pointer;
  };
  const Row rows[] = {{"at the centre", {500, 350}}, {"near an edge", {880, 80}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AssemblyViewKey k;
    k.pan_x = 0.1;
    k.pan_y = -0.2;
    k.zoom = 2;
    const double fx = (row.pointer.x - 500) / 800.0;
    const double fy = (row.pointer.y - 350) / 600.0;
    // Pan is a fraction of the area, as are fx and fy, so (pan + f) / zoom names the spot under
    // the pointer. Near the edge fx = 380 / 800 = 0.475, and (0.1 + 0.475) / 2 = 0.2875 must hold
    // before and after the zoom.
    const double before_x = (k.pan_x + fx) / k.zoom;
    const double before_y = (k.pan_y + fy) / k.zoom;
    wheel_zoom_assembly_key(k, 120, row.pointer, area);
    EXPECT_NEAR(k.zoom, 2 * std::exp(0.6), 1e-12);
    EXPECT_NEAR((k.pan_x + fx) / k.zoom, before_x, 1e-12);
    EXPECT_NEAR((k.pan_y + fy) / k.zoom, before_y, 1e-12);
    // On the centre line no pointer offset enters, so the pan simply scales with the zoom.
    if (fx == 0) {
      EXPECT_NEAR(k.pan_x, 0.1 * std::exp(0.6), 1e-12);
    }
  }
  AssemblyViewKey k;
  k.zoom = 199;
  wheel_zoom_assembly_key(k, 10000, {500, 350}, area);
  EXPECT_EQ(k.zoom, 200);
}

TEST(AssemblyViewKeys, PickAndStatus) {
  // Pixels are stored row by row; 0 is background and n means placement n - 1. (0.75, 0.1) falls
  // in column 1 of row 0, which holds 1 and so gives placement 0.
  DisplayedAssemblyFrame f{{}, 2, 2, {0, 1, 2, 0}};
  EXPECT_EQ(pick_assembly_part(f, 0.75, 0.1), std::optional<std::size_t>(0));
  EXPECT_EQ(pick_assembly_part(f, 0.2, 0.9), std::optional<std::size_t>(1));
  EXPECT_EQ(pick_assembly_part(f, 0.2, 0.2), std::nullopt);
  // u = 1 lies past the last column. Taken as column 2 of row 0 it would read the first pixel of
  // the next row and report placement 1.
  EXPECT_EQ(pick_assembly_part(f, 1.0, 0.2), std::nullopt);
  EXPECT_EQ(pick_assembly_part(f, -0.1, 0.2), std::nullopt);

  AssemblyViewState s;
  // The state holds a pointer to this same object, so later edits through the local pointer reach
  // the status text.
  auto summary = std::make_shared<AssemblySummary>();
  summary->colours = {kBlockColour};
  summary->part_definitions = 1;
  s.summary = summary;
  EXPECT_EQ(assembly_status_text(s), "1 placement · 1 part definition");
  summary->colours = {kPinColour, kPinColour};
  EXPECT_EQ(assembly_status_text(s), "2 placements · 1 part definition");
  // The texts have an order: isolation hides the counts, and a request in flight hides both.
  s.key.isolate = true;
  EXPECT_EQ(assembly_status_text(s), "Isolated part");
  s.in_flight = true;
  EXPECT_EQ(assembly_status_text(s), "Rendering locally…");
}

TEST(AssemblyViewPoll, Messages) {
  FakeLoader fake = fake_loader();
  AssemblyViewState s = new_assembly_view(std::move(fake.handle));
  EXPECT_EQ(s.key.yaw_deg, 28);
  EXPECT_EQ(s.key.pitch_deg, 22);
  platform::RecordingTextureSink textures;
  // An empty channel whose sender is alive is the idle case, not an error.
  EXPECT_EQ(poll_assembly_loader(s, textures), std::nullopt);

  const auto blocks = internal::placed_blocks({{"B", {0, 0, 0}, {kMm, kMm, kMm}}});
  ASSERT_TRUE(fake.messages.send(loader::Loaded{std::make_shared<AssemblySummary>(blocks.summary)}));
  EXPECT_EQ(poll_assembly_loader(s, textures), std::nullopt);
  ASSERT_NE(s.summary, nullptr);

  // A copy with its own size, which shows that a frame is recorded under the key it was drawn for
  // and not under the state's current one.
  AssemblyViewKey key = s.key;
  key.width = 4;
  key.height = 3;
  auto drawn = draw_assembly_view(blocks.summary, blocks.frame, key, [] { return true; });
  ASSERT_TRUE(drawn.has_value());
  // Both fields are set beforehand so that the arriving frame has something to clear.
  s.in_flight = true;
  s.failure = std::pair{key, std::string("old")};
  ASSERT_TRUE(fake.messages.send(loader::Frame{*drawn}));
  EXPECT_EQ(poll_assembly_loader(s, textures), std::nullopt);
  EXPECT_FALSE(s.in_flight);
  EXPECT_FALSE(s.failure.has_value());
  ASSERT_TRUE(s.displayed.has_value());
  EXPECT_EQ(s.displayed->key, key);
  EXPECT_EQ(s.displayed->pick, drawn->pick);
  // One event in total: the Loaded message leaves the texture alone and the frame uploads once.
  ASSERT_EQ(textures.events().size(), 1u);
  EXPECT_EQ(textures.events()[0].name, "project assembly");
  EXPECT_EQ(textures.events()[0].sampling, (platform::TextureSampling{true, true, false}));

  // A failed render discards the displayed frame and its pick data but returns no text, so the
  // view survives. A failed load, further down, does return its text.
  s.in_flight = true;
  ASSERT_TRUE(fake.messages.send(loader::RenderFailed{key, "Unresolved geometry."}));
  EXPECT_EQ(poll_assembly_loader(s, textures), std::nullopt);
  EXPECT_FALSE(s.in_flight);
  EXPECT_FALSE(s.displayed.has_value());
  ASSERT_TRUE(s.failure.has_value());
  EXPECT_EQ(s.failure->second, "Unresolved geometry.");

  ASSERT_TRUE(fake.messages.send(loader::LoadFailed{"Cannot read layout. x"}));
  EXPECT_EQ(poll_assembly_loader(s, textures), "Cannot read layout. x");
  { auto gone = std::move(fake.messages); }
  EXPECT_EQ(poll_assembly_loader(s, textures), "The assembly loader stopped.");
}

// The view in a headless window, the area filling it.
class ViewHarness {
 public:
  // The summary is set directly, so the tests start with a loaded layout and need no Loaded
  // message. fake_ keeps the loader's ends after its handle has moved into the view.
  ViewHarness() {
    fake_ = fake_loader();
    state_ = new_assembly_view(std::move(fake_.handle));
    state_.summary = std::make_shared<AssemblySummary>(blocks_.summary);
  }

  // Because the poll comes first, an answer sent between two frames is already taken in when the
  // view decides whether to request again. A text from the poll ends the frame before drawing.
  std::optional<std::string> frame(const ThemeColours& colours) {
    std::optional<std::string> result;
    headless_.run([&] {
      registry_.clear();
      RecordingPainter painter({0, 0, 400, 300});
      AssemblyViewContext ctx{painter, registry_, 1.0f};
      if (auto polled = poll_assembly_loader(state_, textures_)) {
        result = polled;
        return;
      }
      result = show_assembly_view(state_, ctx, colours);
    });
    return result;
  }
  // The request the view sent, if any.
  std::optional<AssemblyViewKey> request() {
    // Taking the request out does not clear in_flight; that waits until an answer has been polled.
    auto polled = fake_.requests.try_receive();
    return polled.value;
  }
  // Answers a request with its drawing.
  void answer(const AssemblyViewKey& key) {
    // Draws the key for real, so that clicks meet genuine pick data. A failed ASSERT returns from
    // this function alone, and the calling test goes on.
    auto drawn = draw_assembly_view(blocks_.summary, blocks_.frame, key, [] { return true; });
    ASSERT_TRUE(drawn.has_value());
    ASSERT_TRUE(fake_.messages.send(loader::Frame{std::move(*drawn)}));
  }
  // Hover, press and release get a frame each, since ImGui reads its input once per frame. These
  // frames also poll and may send a request, so the channel can hold one when the click ends.
  void click(float x, float y, const ThemeColours& colours) {
    headless_.window().set_pointer(x, y);
    frame(colours);
    headless_.window().set_mouse_button(0, true);
    frame(colours);
    headless_.window().set_mouse_button(0, false);
    frame(colours);
  }

  internal::PlacedBlocks blocks_ =
      internal::placed_blocks({{"B", {0, 0, 0}, {10 * kMm, 10 * kMm, 10 * kMm}}});
  internal::HeadlessFrame headless_{400, 300};
  FakeLoader fake_;
  AssemblyViewState state_;
  ui::AccessibilityRegistry registry_;
  platform::RecordingTextureSink textures_;
};

TEST(AssemblyViewArea, RequestsPicksAndFailures) {
  const ThemeColours light = make_theme_colours(ui::make_palette(false));
  const ThemeColours dark = make_theme_colours(ui::make_palette(true));
  ViewHarness h;
  ASSERT_EQ(h.frame(light), std::nullopt);
  const auto first = h.request();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->width, 400u);
  EXPECT_EQ(first->height, 300u);
  EXPECT_TRUE(h.state_.in_flight);
  EXPECT_TRUE(h.registry_.find(kAssemblyControlName).has_value());
  // Nothing more while one is in flight.
  h.frame(light);
  EXPECT_FALSE(h.request().has_value());
  h.answer(*first);
  h.frame(light);
  EXPECT_FALSE(h.state_.in_flight);
  EXPECT_FALSE(h.request().has_value()) << "the picture is up to date";

  // A click during an orbit (the key changed, no answer yet) picks nothing.
  h.state_.key.yaw_deg += 5;
  h.click(200, 150, light);
  EXPECT_FALSE(h.state_.key.selection.has_value());
  const auto orbit = h.request();
  ASSERT_TRUE(orbit.has_value());
  h.answer(*orbit);
  h.frame(light);
  // The same click on the new picture selects the block; then the background clears it.
  h.click(200, 150, light);
  EXPECT_EQ(h.state_.key.selection, std::optional<std::size_t>(0));
  // The selection is part of the key, so picking a part calls for a new picture.
  const auto selected = h.request();
  ASSERT_TRUE(selected.has_value());
  h.answer(*selected);
  h.frame(light);
  h.click(5, 5, light);
  EXPECT_FALSE(h.state_.key.selection.has_value());
  const auto cleared = h.request();
  ASSERT_TRUE(cleared.has_value());
  h.answer(*cleared);
  h.frame(light);
  EXPECT_FALSE(h.request().has_value());

  // A theme switch sends exactly one new request.
  h.frame(dark);
  const auto themed = h.request();
  ASSERT_TRUE(themed.has_value());
  EXPECT_TRUE(themed->dark);
  h.frame(dark);
  EXPECT_FALSE(h.request().has_value());

  // A failed key is not asked again until the key changes.
  ASSERT_TRUE(h.fake_.messages.send(loader::RenderFailed{*themed, "Unresolved geometry."}));
  // The first frame takes the failure, which frees the slot; the second shows that a free slot
  // alone brings no retry.
  h.frame(dark);
  h.frame(dark);
  EXPECT_FALSE(h.request().has_value());
  h.state_.key.zoom = 2;
  h.frame(dark);
  EXPECT_TRUE(h.request().has_value());

  // A closed request channel ends the view.
  h.answer(h.state_.key);
  h.frame(dark);
  // A new key gives the next frame something to request, and by then the receiver has been
  // destroyed at the end of the small block.
  h.state_.key.zoom = 3;
  { auto gone = std::move(h.fake_.requests); }
  EXPECT_EQ(h.frame(dark), "Assembly renderer is unavailable.");
}

}  // namespace
}  // namespace hv::viewport

namespace hv::viewport {
namespace {

TEST(SharedPanels, ResetAssemblyViewOnRevision) {
  const std::string a(64, 'a');
  // Differs from a in the last of 64 characters, so comparing just a prefix would miss it. The
  // 63-character row covers the other case, an id that is itself a prefix.
  const std::string a_but_last = std::string(63, 'a') + "b";
  struct Row {
    const char* name;
    bool three_d;
    std::optional<std::string> loaded;  // the revision the view was loaded for
    std::optional<std::string> notice;
    std::optional<std::string> given;
    bool want_three_d;
    std::optional<std::string> want_loaded;
    std::optional<std::string> want_notice;
  };
  const std::string failed = "The layout file cannot be read.";
  const Row rows[] = {
      {"no id: off, dropped, cleared", true, a, failed, std::nullopt, false, std::nullopt,
       std::nullopt},
      {"no id and nothing loaded: off and cleared", true, std::nullopt, failed, std::nullopt, false,
       std::nullopt, std::nullopt},
      {"an id, nothing loaded: a shown notice stays", true, std::nullopt, failed, a, true,
       std::nullopt, failed},
      {"an id, nothing loaded, no notice: none appears", false, std::nullopt, std::nullopt, a,
       false, std::nullopt, std::nullopt},
      {"the same id keeps the view", true, a, std::nullopt, a, true, a, std::nullopt},
      {"another id drops the view and asks again", true, a, std::nullopt, a_but_last, true,
       std::nullopt, std::string(kRevisionChangedNotice)},
      {"another id replaces a notice, the switch unchanged", false, a_but_last, failed, a, false,
       std::nullopt, std::string(kRevisionChangedNotice)},
      {"a shorter id is another id", true, a, std::nullopt, std::string(63, 'a'), true,
       std::nullopt, std::string(kRevisionChangedNotice)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AssemblyPreviewState state;
    state.three_d = row.three_d;
    state.notice = row.notice;
    FakeLoader loader = fake_loader();
    if (row.loaded) {
      loader.handle.revision = *row.loaded;
      state.view = new_assembly_view(std::move(loader.handle));
    }
    std::optional<std::string_view> given;
    if (row.given) given = *row.given;
    reset_assembly_view_on_revision(state, given);
    EXPECT_EQ(state.three_d, row.want_three_d);
    const auto loaded = state.loaded_revision();
    EXPECT_EQ(loaded ? std::optional<std::string>(std::string(*loaded)) : std::nullopt,
              row.want_loaded);
    EXPECT_EQ(state.notice, row.want_notice);
    // A dropped view has let go of its loader: the loader sees its request channel closed.
    if (row.loaded) {
      // The receiver stayed here when the handle moved into the view, so it can tell a living
      // sender (empty) from one destroyed with the view (closed).
      EXPECT_EQ(loader.requests.try_receive().state,
                row.want_loaded ? platform::ChannelPoll::empty : platform::ChannelPoll::closed);
    }
    // A second frame with the same id changes nothing more.
    if (row.given) {
      // After a drop nothing is loaded, so the second call must leave the notice standing.
      const AssemblyPreviewState before_three_d{state.three_d, std::nullopt, state.notice};
      reset_assembly_view_on_revision(state, given);
      EXPECT_EQ(state.three_d, before_three_d.three_d);
      EXPECT_EQ(state.notice, before_three_d.notice);
    }
  }
}

}  // namespace
}  // namespace hv::viewport
