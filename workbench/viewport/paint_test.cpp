/*
 * Paints single frames through a recording painter and checks the text lines it logs, together
 * with what the frame left in the viewport state. A test sets up the camera, the state and an
 * input, calls paint(), then searches the recorded lines by colour, text or prefix and parses
 * positions back out of them. The state lives on between the frames of one test, so the rows of a
 * table run on what the row before left, while each test starts with a fresh fixture. Expected
 * values are worked out from the viewport rectangle and the theme colours, so most checks depend
 * on the recorder's line format.
 */
#include "workbench/viewport/paint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "workbench/viewport/testing/headless_frame.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"

namespace hv::viewport {
namespace {

using internal::editor_with;
using internal::plain_analytic_box_input;
using internal::plain_box_input;

// The recorded lines hold two decimals; a value formed from a few of them is off by up to 0.01.
#define EXPECT_NEAR_2DP(a, b) EXPECT_NEAR((a), (b), 0.011)

// Lower-case #rrggbbaa as the recorder writes it. The alpha is part of it, so a match on a colour
// also checks its opacity.
std::string hex(Colour c) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a); }

// Both quotes belong to the match: looking for "X" with them can't hit a longer text that merely
// ends in X.
std::string quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

// A text line's top-left corner and measured size.
struct TextLine {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
};

// Gives nothing when the line doesn't start with a text position or has no measured size. The size
// is searched for separately because colour, font size and wrap width may stand between the two.
std::optional<TextLine> parse_text_line(const std::string& line) {
  TextLine t;
  if (std::sscanf(line.c_str(), "text (%f,%f)", &t.x, &t.y) != 2) return std::nullopt;
  const auto at = line.find("measured=(");
  if (at == std::string::npos) return std::nullopt;
  if (std::sscanf(line.c_str() + at, "measured=(%f,%f)", &t.w, &t.h) != 2) return std::nullopt;
  return t;
}

// Reads "<kind> (x0,y0)-(x1,y1)" from the start of the line. A line of another form fails the test
// here, and the corners not read keep their defaults.
ui::Rect parse_box(const std::string& line, const char* kind) {
  ui::Rect r;
  const std::string format = std::string(kind) + " (%f,%f)-(%f,%f)";
  EXPECT_EQ(std::sscanf(line.c_str(), format.c_str(), &r.x0, &r.y0, &r.x1, &r.y1), 4) << line;
  return r;
}

class PaintTest : public ::testing::Test {
 protected:
  // One painted frame; the recorded lines.
  const std::vector<std::string>& paint(const ViewportInput& input) {
    // Drops the former frame's lines, so that searches and counts see one frame only. The returned
    // reference shows the recorder's own lines and changes with the next paint().
    painter_.clear();
    // At one pixel per point, image sizes in pixels can be compared directly with rectangles in
    // points.
    ViewportContext ctx{painter_, textures_, registry_, focused_, 1.0f};
    paint_viewport(ctx, rect_, state_, input, colours_);
    return painter_.lines();
  }

  [[nodiscard]] std::vector<std::string> lines_with(std::string_view part) const {
    std::vector<std::string> out;
    for (const std::string& line : painter_.lines()) {
      if (line.find(part) != std::string::npos) out.push_back(line);
    }
    return out;
  }
  // The filled polygons other than the box dimensions' arrowheads.
  [[nodiscard]] std::vector<std::string> scene_polygons() const {
    std::vector<std::string> out;
    for (const std::string& line : lines_with("polygon ")) {
      // Arrowheads are told apart by the dimension colour alone; a scene polygon filled in that
      // same colour would be left out too.
      if (!line.starts_with("polygon " + hex(colours_.dimension))) out.push_back(line);
    }
    return out;
  }
  // The first text line whose whole text equals `text`; a text that only contains it doesn't
  // count.
  [[nodiscard]] std::optional<std::string> text_line(std::string_view text) const {
    for (const std::string& line : painter_.lines()) {
      if (line.starts_with("text ") && line.ends_with(quoted(text))) return line;
    }
    return std::nullopt;
  }
  // The centre of the label box around a text drawn by draw_label_box.
  [[nodiscard]] ScreenPoint label_centre(std::string_view text) const {
    const auto line = text_line(text);
    EXPECT_TRUE(line.has_value()) << text;
    if (!line) return {};
    const auto t = parse_text_line(*line);
    EXPECT_TRUE(t.has_value());
    // Undoes the padding of draw_label_box: the text sits at (4, 2) in a box larger by (8, 4). A
    // text at (104, 102) measuring 30 × 12 lies in a box from (100, 100) of 38 × 16, so the centre
    // is (119, 108).
    return {t->x - 4 + (t->w + 8) / 2, t->y - 2 + (t->h + 4) / 2};
  }

  // Declared first, so it is built before the other members and destroyed after them.
  internal::HeadlessFrame headless_;  // the fonts
  // 1048 × 592 points with its centre at (756, 396), the point the tests project around.
  ui::Rect rect_{232, 100, 1280, 692};
  RecordingPainter painter_{{0, 0, 1280, 720}};
  platform::RecordingTextureSink textures_;
  ui::AccessibilityRegistry registry_;
  bool focused_ = false;
  // Kept over the paint() calls of a test: camera, raster cache and view orientation carry over
  // unless a row sets them.
  ViewportState state_;
  ThemeColours colours_ = make_theme_colours(ui::make_palette(false));
};

TEST_F(PaintTest, SolidAlphaAndStaleText) {
  struct Row {
    const char* name;
    ResultState result;
    bool editing;
    std::uint8_t alpha;
    bool stale_text;
  };
  // A result that isn't current takes alpha 110 whether or not a sketch is edited; editing dims
  // only a current one, to 150.
  const Row rows[] = {
      {"current", ResultState::current, false, 255, false},
      {"current while editing", ResultState::current, true, 150, false},
      {"pending", ResultState::pending, false, 110, true},
      {"stale", ResultState::stale, false, 110, true},
      {"stale while editing", ResultState::stale, true, 110, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportInput in = plain_box_input(3);
    // The result stays at revision 3 even in the current rows, so the revision in the stale text
    // must come from the result and not from the part.
    in.part_revision = 4;
    in.result_state = row.result;
    if (row.editing) in.editor = editor_with(sketch::SketchTool::select);
    paint(in);
    ASSERT_TRUE(state_.raster_cache.has_value());
    EXPECT_EQ(state_.raster_cache->key.alpha, row.alpha);
    EXPECT_EQ(state_.shown, (Shown{ShownKind::solid_image, row.result == ResultState::current, 3}));
    ASSERT_EQ(lines_with("image texture=").size(), 1u);
    const std::string stale = "Stale: showing the revision 3 result";
    EXPECT_EQ(text_line(stale).has_value(), row.stale_text);
    if (row.stale_text) {
      const ScreenPoint c = label_centre(stale);
      EXPECT_NEAR_2DP(c.x, (rect_.x0 + rect_.x1) / 2);
      // Centred across the viewport, 72 points below its top edge: (756, 172) here.
      EXPECT_NEAR_2DP(c.y, rect_.y0 + 72);
      EXPECT_TRUE(text_line(stale)->find(hex(colours_.attention)) != std::string::npos);
    }
  }
}

TEST_F(PaintTest, SolidImageSitsOnWholePixels) {
  // A corner between pixels: 232.4 has to go down to 232 and 100.6 up to 101, which tells rounding
  // from cutting off.
  rect_ = {232.4f, 100.6f, 1280, 692};
  paint(plain_box_input());
  const auto images = lines_with("image texture=");
  ASSERT_EQ(images.size(), 1u);
  // Searching from position 6 skips "image " and finds the space after the texture value, so the
  // rest begins at the rectangle. The empty kind leaves a format with a leading space, which
  // sscanf also matches against no space at all.
  const ui::Rect r = parse_box(images[0].substr(images[0].find(' ', 6) + 1), "");
  EXPECT_EQ(r.x0, 232.0f);
  EXPECT_EQ(r.y0, 101.0f);
  const auto& image = *state_.raster_cache->image;
  // The rectangle has the image's own pixel size, so the image is drawn without scaling.
  EXPECT_NEAR_2DP(r.x1 - r.x0, static_cast<float>(image.width));
  EXPECT_NEAR_2DP(r.y1 - r.y0, static_cast<float>(image.height));
}

TEST_F(PaintTest, GridStep) {
  struct Row {
    const char* name;
    double scale;
    std::size_t lines;  // extent 70: 10 mm gives 2 × 15 lines, 50 mm 2 × 3
    const char* scale_text;
  };
  const Row rows[] = {{"scale 0.8", 0.8, 30, "Grid 10 mm"},
                      {"scale 0.79", 0.79, 6, "Grid 50 mm"},
                      {"scale 5", 5, 30, "Grid 10 mm"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state_.fit_pending = false;
    state_.camera = {0, 0, {0, 0, 0}, row.scale};
    ViewportInput in = plain_box_input();
    in.editor = editor_with(sketch::SketchTool::select);
    paint(in);
    // Width and colour together pick out the grid lines among the other open polylines of the
    // frame.
    EXPECT_EQ(lines_with("polyline closed=0 width=1.00 " + hex(colours_.grid)).size(), row.lines);
    // The scale in the bottom right corner, inside the viewport.
    const auto scale = text_line(row.scale_text);
    ASSERT_TRUE(scale.has_value());
    const auto parsed = parse_text_line(*scale);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_GT(parsed->x, (rect_.x0 + rect_.x1) / 2);
    EXPECT_GT(parsed->y, (rect_.y0 + rect_.y1) / 2);
    EXPECT_LT(parsed->y, rect_.y1 - 20);
  }
  // Not editing: no grid and no scale.
  paint(plain_box_input());
  EXPECT_TRUE(lines_with("polyline closed=0 width=1.00 " + hex(colours_.grid)).empty());
  EXPECT_FALSE(text_line("Grid 10 mm").has_value());
}

// From whichever side the box is seen, its three visible faces take three tones far enough
// apart to tell them apart, in both themes.
TEST_F(PaintTest, TheBoxsVisibleFacesHaveDistinctTones) {
  for (const bool dark : {false, true}) {
    colours_ = make_theme_colours(ui::make_palette(dark));
    // The yaws and pitches look at the box from its eight corners, where three faces are visible
    // each time; with both themes that makes 16 frames.
    for (const double yaw : {45.0, 135.0, -45.0, -135.0}) {
      for (const double pitch : {30.0, -30.0}) {
        SCOPED_TRACE(::testing::Message() << (dark ? "dark" : "light") << ", yaw " << yaw
                                          << ", pitch " << pitch);
        state_.fit_pending = false;
        state_.camera = {yaw, pitch, {20, 10, 5}, 5};
        paint(internal::plain_analytic_box_input());
        std::vector<std::array<int, 3>> tones;
        for (const std::string& line : scene_polygons()) {
          unsigned r = 0, g = 0, b = 0, a = 0;
          // Only opaque polygons count as faces; "%2x" reads the colour two hex digits at a time.
          if (std::sscanf(line.c_str(), "polygon #%2x%2x%2x%2x", &r, &g, &b, &a) != 4 || a != 255) {
            continue;
          }
          tones.push_back({static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)});
        }
        ASSERT_EQ(tones.size(), 3u);
        for (std::size_t i = 0; i < tones.size(); ++i) {
          for (std::size_t j = i + 1; j < tones.size(); ++j) {
            int apart = 0;
            for (std::size_t c = 0; c < 3; ++c) {
              // The distance of two tones is their largest difference in one channel: (200, 180,
              // 160) and (192, 178, 159) are 8 apart and just pass. A sum over the channels would
              // let smaller steps through.
              apart = std::max(apart, std::abs(tones[i][c] - tones[j][c]));
            }
            EXPECT_GE(apart, 8) << "faces " << i << " and " << j;
          }
        }
      }
    }
  }
}

TEST_F(PaintTest, EmptySketchPlanesAndGrid) {
  // Yaw and pitch 0 look straight at the Front Plane, and at scale 2 its half size of 50 mm covers
  // 100 points on each side of the centre.
  state_.camera = {0, 0, {0, 0, 0}, 2};
  ViewportInput in;
  in.editor = editor_with(sketch::SketchTool::line);
  paint(in);
  const ScreenPoint o{(rect_.x0 + rect_.x1) / 2, (rect_.y0 + rect_.y1) / 2};
  const auto p = [&](double x, double y) { return project_to_screen(state_.camera, {x, y, 0}, o); };
  // The Front Plane of half size 50: its fill from (-50, -50) on.
  const auto fills = lines_with("polygon ");
  // The input has no rectangle, so there is neither a solid nor a dimension arrowhead and the
  // plane's fill is the only polygon.
  ASSERT_EQ(fills.size(), 1u);
  const ScreenPoint c0 = p(-50, -50);
  EXPECT_NE(fills[0].find(fmt::format("({:.2f},{:.2f})", c0.x, c0.y)), std::string::npos) << fills[0];
  EXPECT_TRUE(text_line("Front Plane").has_value());
  // The grid of extent 70 in 10 mm steps: its first line runs at x = -70 from y = -70 to 70.
  const auto grid = lines_with(hex(colours_.grid));
  // 15 lines in each direction, from -70 to 70 in steps of 10. The lines of constant x are
  // recorded first.
  ASSERT_EQ(grid.size(), 30u);
  const ScreenPoint a = p(-70, -70);
  const ScreenPoint b = p(-70, 70);
  EXPECT_EQ(grid[0], fmt::format("polyline closed=0 width=1.00 {} ({:.2f},{:.2f}) ({:.2f},{:.2f})",
                                 hex(colours_.grid), a.x, a.y, b.x, b.y));
}

TEST_F(PaintTest, ReferencePlanes) {
  struct Row {
    const char* name;
    ViewOrientation view;
    bool editing;
    ViewportPick selection;
    std::vector<std::string> names;  // the plane names drawn
  };
  // A plane is drawn when it is selected, and the Front Plane also while editing, but neither when
  // seen edge-on. The two Right rows without editing differ in the view alone.
  const Row rows[] = {
      {"editing, isometric", ViewOrientation::isometric, true, {}, {"Front Plane"}},
      {"editing, Top view: the Front Plane is edge-on", ViewOrientation::top, true, {}, {}},
      {"not editing, nothing selected", ViewOrientation::isometric, false, {}, {}},
      {"not editing, Front selected", ViewOrientation::isometric, false, ViewportPick::of_plane(0),
       {"Front Plane"}},
      {"Top selected", ViewOrientation::isometric, false, ViewportPick::of_plane(1), {"Top Plane"}},
      {"Right selected while editing", ViewOrientation::isometric, true, ViewportPick::of_plane(2),
       {"Front Plane", "Right Plane"}},
      {"Right selected in the Right view", ViewOrientation::right, false,
       ViewportPick::of_plane(2), {"Right Plane"}},
      {"Right selected in the Front view: edge-on", ViewOrientation::front, false,
       ViewportPick::of_plane(2), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto angles = standard_view_angles(row.view);
    state_.camera.yaw_deg = angles->yaw_deg;
    state_.camera.pitch_deg = angles->pitch_deg;
    ViewportInput in = plain_analytic_box_input();
    // Without a result no box faces are painted, so the polygons counted below are plane fills.
    in.result_state = ResultState::none;
    in.selection = row.selection;
    if (row.editing) in.editor = editor_with(sketch::SketchTool::select);
    paint(in);
    std::vector<std::string> names;
    for (const char* name : {"Front Plane", "Top Plane", "Right Plane"}) {
      if (const auto line = text_line(name)) {
        names.push_back(name);
        const bool selected = row.selection.kind == PickKind::plane &&
                              std::string_view(name) ==
                                  (row.selection.plane == 0   ? "Front Plane"
                                   : row.selection.plane == 1 ? "Top Plane"
                                                              : "Right Plane");
        // The selection colour goes to the selected plane only: with the Right Plane selected
        // while editing, the Front Plane keeps its own colour.
        const Colour colour = selected ? colours_.selection : colours_.front_plane;
        EXPECT_NE(line->find(hex(colour)), std::string::npos) << *line;
      }
    }
    EXPECT_EQ(names, row.names);
    // One fill for each name, so a plane seen edge-on must lose its fill as well as its name.
    EXPECT_EQ(scene_polygons().size(), row.names.size());
  }
}

TEST_F(PaintTest, OverlayModeHidesRevisionTextsAndTheDraftBox) {
  const std::string draft = "Draft, not computed (open outline): L2 ends nowhere. Nothing is sent "
                            "until an edit makes it valid.";
  struct Row {
    const char* name;
    bool editing;
    std::optional<double> preview;
    bool texts;
  };
  // Editing and previewing each hide the revision text and the draft box. The input is otherwise
  // the same in the three rows, so the difference comes from the mode.
  const Row rows[] = {
      {"no overlay", false, std::nullopt, true},
      {"editing", true, std::nullopt, false},
      {"previewing", false, 12.5, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportInput in = plain_box_input(3);
    in.part_revision = 4;
    in.result_state = ResultState::pending;
    in.draft_status = draft;
    if (row.editing) in.editor = editor_with(sketch::SketchTool::select);
    in.preview_depth_mm = row.preview;
    paint(in);
    EXPECT_EQ(text_line("Revision 4 computing").has_value(), row.texts);
    EXPECT_EQ(text_line(draft).has_value(), row.texts);
    EXPECT_EQ(state_.painter_boxes.draft_status.has_value(), row.texts);
    // The 12 dashed lines are the edges of one box: that of the uncomputed revision without an
    // overlay, that of the preview while previewing. Editing draws neither.
    EXPECT_EQ(lines_with("dashed ").size(), row.texts || row.preview ? 12u : 0u);
    // The stale label shows in every mode.
    EXPECT_TRUE(text_line("Stale: showing the revision 3 result").has_value());
  }
  // The same part with a stale result instead of a pending one: nothing is being computed, so the
  // text changes.
  ViewportInput in = plain_box_input(3);
  in.part_revision = 4;
  in.result_state = ResultState::stale;
  paint(in);
  EXPECT_TRUE(text_line("Revision 4 has no result").has_value());
}

TEST_F(PaintTest, GeneralSketchRevisionTexts) {
  struct Row {
    const char* name;
    ResultState state;
    const char* text;
  };
  // A sketch that isn't a plain rectangle has no box to stand in for the solid, and the text says
  // so in both states.
  const Row rows[] = {
      {"pending", ResultState::pending, "Revision 4 computing: sketch only"},
      {"stale", ResultState::stale, "Revision 4 not computed: sketch only, no solid"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    paint(internal::circle_sketch_input(row.state));
    ASSERT_TRUE(text_line(row.text).has_value());
    // At (min x, max y) of the bounds, 18 points up.
    const ScreenPoint at = project_to_screen(
        state_.camera, {-5, 20, 0}, {(rect_.x0 + rect_.x1) / 2, (rect_.y0 + rect_.y1) / 2});
    // The label is centred on the projected corner, so half of it reaches left of the sketch's
    // bounds.
    const ScreenPoint c = label_centre(row.text);
    EXPECT_NEAR_2DP(c.x, at.x);
    EXPECT_NEAR_2DP(c.y, at.y - 18);
  }
}

TEST_F(PaintTest, AnalyticBox) {
  struct Row {
    const char* name;
    ResultState state;
    ViewportPick selection;
    bool editing;
    std::uint8_t alpha;
    std::string outline;  // width and colour of the faces' outlines
    bool stale_text;
  };
  // Two rules meet here. The alpha follows the result and editing (255, 120 while editing, 70 when
  // not current), whatever is selected. The outline follows the selection first, so a selected
  // stale box keeps the 2 point selection outline; while editing the selection has no effect on
  // it.
  const Row rows[] = {
      {"current", ResultState::current, {}, false, 255,
       "width=1.20 " + hex(colours_.solid_edge), false},
      {"current while editing", ResultState::current, {}, true, 120,
       "width=1.20 " + hex(colours_.solid_edge), false},
      {"stale", ResultState::stale, {}, false, 70, "width=1.00 " + hex(colours_.info_text), true},
      {"selected", ResultState::current, ViewportPick::of_feature(), false, 255,
       "width=2.00 " + hex(colours_.selection), false},
      {"selected and stale", ResultState::pending, ViewportPick::of_feature(), false, 70,
       "width=2.00 " + hex(colours_.selection), true},
      {"selected while editing", ResultState::current, ViewportPick::of_feature(), true, 120,
       "width=1.20 " + hex(colours_.solid_edge), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewportInput in = plain_analytic_box_input(2);
    in.part_revision = 5;
    in.result_state = row.state;
    in.selection = row.selection;
    if (row.editing) in.editor = editor_with(sketch::SketchTool::select);
    paint(in);
    EXPECT_EQ(state_.shown, (Shown{ShownKind::box, row.state == ResultState::current, 2}));
    // The isometric view faces +x, +y and +z.
    const Colour face = colours_.solid_face;
    std::vector<std::string> faces;
    // Light factors of the faces +x, +y and +z, in the order the faces must be painted.
    for (const double light : {0.78, 0.98, 0.86}) {
      const auto shade = [&](std::uint8_t v) {
        // Rounds to the nearest step: a channel of 200 becomes 156, 196 and 172 on the three
        // faces. The alpha isn't shaded.
        return static_cast<std::uint8_t>(std::lround(v * light));
      };
      faces.push_back("polygon " + hex({shade(face.r), shade(face.g), shade(face.b), row.alpha}));
    }
    auto polygons = scene_polygons();
    // While editing the Front Plane's fill comes first.
    ASSERT_EQ(polygons.size(), row.editing ? 4u : 3u);
    // With the plane's fill removed, the indices line up with the expected faces again.
    if (row.editing) polygons.erase(polygons.begin());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(polygons[i].starts_with(faces[i])) << polygons[i];
    EXPECT_EQ(lines_with("polyline closed=1 " + row.outline).size(), 3u);
    EXPECT_EQ(text_line("Stale: revision 2 result").has_value(), row.stale_text);
    // The analytic box is drawn as polygons, so painting it must leave no solid image in the
    // cache.
    EXPECT_FALSE(state_.raster_cache.has_value());
  }
}

TEST_F(PaintTest, ProvenanceBadge) {
  struct Row {
    const char* name;
    std::function<ViewportInput()> input;
    std::optional<std::string> text;
    Colour text_colour;
    Colour fill;
  };
  // The text depends on the kind of solid and on the route. A simulated route replaces the whole
  // text, leaves out the kind and is the only one here with a fill of its own.
  const Row rows[] = {
      {"native mesh", [] { return plain_box_input(); },
       "Extruded profile · native worker · faceted display mesh: curved walls are approximated",
       colours_.info_text, colours_.label_fill},
      {"native box", [] { return plain_analytic_box_input(); },
       "Analytic prism · native worker · not a general solid kernel", colours_.info_text,
       colours_.label_fill},
      {"remote box",
       [] {
         ViewportInput in = plain_analytic_box_input();
         in.route = route::RemoteWorker{"w2"};
         return in;
       },
       "Analytic prism · remote worker w2", colours_.remote_badge_text, colours_.label_fill},
      {"simulated mesh",
       [] {
         ViewportInput in = plain_box_input();
         in.route = route::SimulatedRemote{};
         return in;
       },
       "Simulated result · simulated remote worker", colours_.simulated_badge_text,
       colours_.simulated_badge_fill},
      {"no route",
       [] {
         ViewportInput in = plain_box_input();
         in.route.reset();
         return in;
       },
       std::nullopt, {}, {}},
      {"nothing shown",
       [] {
         ViewportInput in = plain_box_input();
         in.result_state = ResultState::none;
         return in;
       },
       std::nullopt, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    paint(row.input());
    // Each badge text in the table contains " worker", so finding none means no badge was painted.
    const auto worker_texts = lines_with(" worker");
    if (!row.text) {
      EXPECT_TRUE(worker_texts.empty());
      continue;
    }
    const auto line = text_line(*row.text);
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find("size=11.00 " + hex(row.text_colour)), std::string::npos) << *line;
    const auto boxes = lines_with("box ");
    ASSERT_FALSE(boxes.empty());
    // Other labels may have drawn boxes before it; the badge's is the last box of these frames, as
    // no draft box follows.
    const std::string& box_line = boxes.back();
    EXPECT_NE(box_line.find("radius=3.00 " + hex(row.fill)), std::string::npos) << box_line;
    const ui::Rect box = parse_box(box_line, "box");
    // The badge is anchored at its bottom right corner, 8 points inside the viewport, at (1272,
    // 684); a longer text grows to the left.
    EXPECT_NEAR_2DP(box.x1, rect_.x1 - 8);
    EXPECT_NEAR_2DP(box.y1, rect_.y1 - 8);
    const auto t = parse_text_line(*line);
    // The padding is 5 points at each side, unlike the 4 of draw_label_box, hence the width of the
    // text + 10.
    EXPECT_NEAR_2DP(t->x, box.x0 + 5);
    EXPECT_NEAR_2DP(t->y, box.y0 + 2);
    EXPECT_NEAR_2DP(box.x1 - box.x0, t->w + 10);
  }
}

TEST_F(PaintTest, TriadLettersAndViewName) {
  struct Row {
    const char* name;
    ViewOrientation view;
    std::vector<std::string> letters;
    const char* view_name;
  };
  // An axis pointing at the viewer has no direction on the screen, so its letter is left out.
  const Row rows[] = {
      {"isometric", ViewOrientation::isometric, {"X", "Y", "Z"}, "Isometric"},
      {"front: z points at the viewer", ViewOrientation::front, {"X", "Y"}, "Front"},
      {"top: y points at the viewer", ViewOrientation::top, {"X", "Z"}, "Top"},
      {"right: x points at the viewer", ViewOrientation::right, {"Y", "Z"}, "Right"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto angles = standard_view_angles(row.view);
    state_.camera.yaw_deg = angles->yaw_deg;
    state_.camera.pitch_deg = angles->pitch_deg;
    // The name is taken from this field and the letters from the camera angles, so a row has to
    // set both.
    state_.orientation = row.view;
    paint(internal::empty_part_input());
    std::vector<std::string> letters;
    std::vector<TextLine> letter_boxes;
    for (const char* letter : {"X", "Y", "Z"}) {
      if (const auto line = text_line(letter)) {
        letters.push_back(letter);
        letter_boxes.push_back(*parse_text_line(*line));
      }
    }
    EXPECT_EQ(letters, row.letters);
    const auto name = text_line(row.view_name);
    ASSERT_TRUE(name.has_value());
    EXPECT_NE(name->find(hex(colours_.info_text)), std::string::npos);
    const auto t = parse_text_line(*name);
    // Under the triad, centred unless a letter points down onto it (the Top view's Z): then
    // right of that letter. It never overlaps a letter.
    EXPECT_NEAR_2DP(t->y + t->h / 2, rect_.y1 - 42 + 30);
    // The triad's centre line is 36 points from the left edge, at x = 268 here; the name's middle
    // lies at y = 680.
    if (row.view == ViewOrientation::top) {
      EXPECT_GT(t->x + t->w / 2, rect_.x0 + 36);
    } else {
      EXPECT_NEAR_2DP(t->x + t->w / 2, rect_.x0 + 36);
    }
    for (const TextLine& l : letter_boxes) {
      // Two rectangles are apart when one ends before the other begins in x or in y; touching
      // edges count as apart.
      const bool apart =
          l.x + l.w <= t->x || l.x >= t->x + t->w || l.y + l.h <= t->y || l.y >= t->y + t->h;
      EXPECT_TRUE(apart) << "a letter at (" << l.x << ", " << l.y << ") overlaps " << *name;
    }
  }
  // The camera still has the angles of the Right view, so the changed name can only come from the
  // orientation field.
  state_.orientation = ViewOrientation::custom;
  paint(internal::empty_part_input());
  EXPECT_TRUE(text_line("Custom view").has_value());
}

TEST_F(PaintTest, DraftBoxWidthIsClamped) {
  const std::string draft(400, 'x');
  struct Row {
    const char* name;
    float width;
    float wrap;
  };
  // The rows fit a wrap width of the viewport width - 56, held between 104 and 604: 500 gives 444,
  // 100 would give 44 and gets 104, 2000 would give 1944 and gets 604.
  const Row rows[] = {
      {"narrow", 100, 104}, {"middle", 500, 444}, {"wide", 2000, 604}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rect_ = {0, 0, row.width, 600};
    ViewportInput in;
    // Long enough to need wrapping even at the widest limit, with single words longer than the
    // narrow one.
    in.draft_status = std::string("Draft ") + std::string(120, 'w') + " " + draft;
    paint(in);
    const auto line = text_line(*in.draft_status);
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find(fmt::format("size=12.00 {} wrap={:.2f}", hex(colours_.attention), row.wrap)),
              std::string::npos)
        << *line;
    const auto t = parse_text_line(*line);
    ASSERT_TRUE(state_.painter_boxes.draft_status.has_value());
    const ui::Rect box = *state_.painter_boxes.draft_status;
    // The box follows the measured text and not the wrap width, with 8 points of padding at the
    // sides and 5 above and below.
    EXPECT_NEAR_2DP(box.width(), t->w + 16);
    EXPECT_NEAR_2DP(box.height(), t->h + 10);
    EXPECT_NEAR_2DP(box.y0, 92);
    EXPECT_NEAR_2DP((box.x0 + box.x1) / 2, row.width / 2);
    EXPECT_NEAR_2DP(t->x, box.x0 + 8);
  }
  // Without a draft status the stored box is cleared.
  paint(internal::empty_part_input());
  // The panel picks with this rectangle on the next frame; one left over would catch clicks where
  // no box is shown.
  EXPECT_FALSE(state_.painter_boxes.draft_status.has_value());
}

TEST_F(PaintTest, LabelBoxStaysInsideTheClip) {
  struct Row {
    const char* name;
    ScreenPoint centre;
    float x0;  // of the box; -1: centred
    float y0;
  };
  // The label box is kept inside the painter's current clip, so the test pushes a smaller one and
  // calls the helper without painting a frame.
  painter_.push_clip({100, 100, 500, 400});
  // Measured at the 11.5 points the helper draws with; another size would shift the expected
  // corners.
  const TextSize size = measure_sans_text("Label", 11.5f);
  const float w = size.x + 8;
  const float h = size.y + 4;
  // With a margin of 4 the box must lie within 104 to 496 across and 104 to 396 down. A centre at
  // (520, 410) therefore puts its right and bottom edges on 496 and 396.
  const Row rows[] = {
      {"inside", {300, 250}, 300 - w / 2, 250 - h / 2},
      {"beyond the left and top", {90, 90}, 104, 104},
      {"beyond the right and bottom", {520, 410}, 496 - w, 396 - h},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ui::Rect box = draw_label_box(painter_, row.centre, "Label", colours_.dimension,
                                        colours_.label_fill);
    EXPECT_NEAR_2DP(box.x0, row.x0);
    EXPECT_NEAR_2DP(box.y0, row.y0);
    EXPECT_NEAR_2DP(box.width(), w);
    EXPECT_NEAR_2DP(box.height(), h);
  }
}

TEST_F(PaintTest, FrameSetUpAndBackground) {
  // Leftovers of an earlier frame. Painting an empty part must clear them, or the panel would pick
  // labels that are no longer on the screen.
  state_.box_label_boxes.push_back({BoxDimension::width, {1, 2, 3, 4}});
  state_.relation_label_boxes.push_back({7, {1, 2, 3, 4}});
  state_.shown = {ShownKind::box, true, 9};
  const auto& lines = paint(internal::empty_part_input());
  EXPECT_TRUE(state_.box_label_boxes.empty());
  EXPECT_TRUE(state_.relation_label_boxes.empty());
  EXPECT_EQ(state_.shown.kind, ShownKind::nothing);
  // Stops the test before the lines are indexed: clip, background and the closing pop are the
  // least a frame records.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "push_clip (232.00,100.00)-(1280.00,692.00)");
  const std::string top = hex(colours_.viewport_top);
  const std::string bottom = hex(colours_.viewport_bottom);
  // Four corners in the order top left, top right, bottom left, bottom right. The upper two share
  // one colour and the lower two the other, so the gradient runs straight down; the triangles 0 1
  // 2 and 1 3 2 share the diagonal 1-2.
  EXPECT_EQ(lines[1], fmt::format("mesh (232.00,100.00){0} (1280.00,100.00){0} (232.00,692.00){1} "
                                  "(1280.00,692.00){1} indices 0 1 2 1 3 2",
                                  top, bottom));
  // The clip pushed first is popped last, so the painter is handed back with the clip it came
  // with.
  EXPECT_EQ(lines.back(), "pop_clip");
}

}  // namespace
}  // namespace hv::viewport
