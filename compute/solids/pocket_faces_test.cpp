/*
 * Checks pocket sections built from small fixture stocks: face order, vertex counts, heights and
 * the walls grouped by id, then the refusals. build plans a stock and stitches it with the budget
 * computed from the plan, walls_of sums up the walls of one id, and pocket_error reduces a result
 * to a comparable error. Two of the refusal tests start from a valid section or plan and alter it
 * before building again.
 */
#include "compute/solids/pocket_faces.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compute/solids/testing/corner_testing.hpp"
#include "compute/solids/testing/pocket_testing.hpp"

namespace hv::solids {
namespace {

using internal::counterbore_cut;
using internal::cut;
using internal::kPocketThickness;
using internal::square_stock;
using profiles::internal::circle;

constexpr std::int64_t T = kPocketThickness;

std::expected<PocketSection, PocketSectionError> build(const Stock& stock) {
  const auto plan = pocket_profile(stock);
  HV_CHECK(plan.has_value(), "a test stock plans");
  return build_pocket_section(*plan, {}, pocket_vertex_budget(*plan), plan->volume);
}

// Empty for a success. Code 255 stands for a corner or round mesh error, so it cannot be mistaken
// for the 14 or 18 that the tests expect.
std::optional<PocketError> pocket_error(const std::expected<PocketSection, PocketSectionError>& r) {
  if (r) return std::nullopt;
  const auto* e = std::get_if<PocketError>(&r.error());
  if (e == nullptr) return PocketError{255, {}};
  return *e;
}

// The walls of one id: how many, and the heights they all share (or -1 when they differ).
struct WallGroup {
  std::size_t count = 0;
  std::int64_t lower = -1;
  std::int64_t upper = -1;
  friend bool operator==(const WallGroup&, const WallGroup&) = default;
};

// Returns {0, -1, -1} when no wall has the id. Once two walls disagree the heights turn to -1, and
// later walls with heights of 0 or more keep them there.
WallGroup walls_of(const PocketSection& section, std::string_view id) {
  WallGroup g;
  for (const PocketWall& w : section.walls) {
    if (w.face.id != id) continue;
    EXPECT_EQ(w.face.kind, PocketFaceKind::wall);
    if (g.count == 0) {
      g.lower = w.face.lower_z;
      g.upper = w.face.upper_z;
    } else if (g.lower != w.face.lower_z || g.upper != w.face.upper_z) {
      g.lower = g.upper = -1;
    }
    ++g.count;
  }
  return g;
}

TEST(PocketFaces, OneFloorFixture) {
  const auto section = build(internal::one_floor_stock());
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(section->schema, "xy-pocket-nm-v1");
  struct Row {
    PocketFaceKind kind;
    std::string id;
    std::size_t vertices;
    std::size_t holes;
    std::int64_t z;
    Facing facing;
  };
  // The top has 4 corners and the 32 points of the pocket circle, the bottom only the corners, the
  // floor only the circle: 72 in all, twice the budget of 36.
  const Row rows[] = {
      {PocketFaceKind::top, "", 36, 1, T, Facing::up},
      {PocketFaceKind::bottom, "", 4, 0, 0, Facing::down},
      {PocketFaceKind::floor, "k", 32, 0, 4000000, Facing::up},
  };
  ASSERT_EQ(section->faces.size(), 3u);
  std::size_t base = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const FaceSection& f = section->faces[i];
    EXPECT_EQ(f.face, (PocketFace{rows[i].kind, rows[i].id, 0, 0}));
    EXPECT_EQ(f.section.vertices.size(), rows[i].vertices);
    EXPECT_EQ(f.section.holes, rows[i].holes);
    EXPECT_EQ(f.z, rows[i].z);
    EXPECT_EQ(f.facing, rows[i].facing);
    for (std::size_t j = 0; j < f.section.vertices.size(); ++j) {
      const profiles::Point2 v = f.section.vertices[j];
      ASSERT_EQ(section->vertices[base + j], (profiles::Point3{v.x, v.y, f.z}));
    }
    base += f.section.vertices.size();
  }
  EXPECT_EQ(section->vertices.size(), 72u);
  ASSERT_EQ(section->walls.size(), 36u);
  // One wall per straight side over the full height; the circle's 32 walls stop at the floor.
  for (const char* id : {"o0", "o1", "o2", "o3"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(walls_of(*section, id), (WallGroup{1, 0, T}));
  }
  EXPECT_EQ(walls_of(*section, "c"), (WallGroup{32, 4000000, T}));
  // The floor's ring is the top face's hole, point for point.
  const auto& top = section->faces[0].section;
  const auto& floor = section->faces[2].section;
  // The outline's 4 vertices come first, so the hole starts at index 4. Both lists are sorted
  // because the two rings run in opposite directions.
  std::vector<profiles::Point2> hole(top.vertices.begin() + 4, top.vertices.end());
  std::vector<profiles::Point2> ring = floor.vertices;
  std::ranges::sort(hole);
  std::ranges::sort(ring);
  EXPECT_EQ(hole, ring);
}

// 28 lands exactly on the 4096 limit, and the 8192 vertices are twice that; 29 makes 4097, which
// comes back in the first data slot of code 14.
TEST(PocketFaces, BudgetLimit) {
  const auto accepted = build(internal::budget_stock(28));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->faces[0].section.vertices.size(), 4096u);
  EXPECT_EQ(accepted->vertices.size(), 8192u);
  EXPECT_EQ(accepted->walls.size(), 4096u);
  EXPECT_EQ(pocket_error(build(internal::budget_stock(29))), (PocketError{14, {4097, 0, 0, 0}}));
}

TEST(PocketFaces, CounterboreShoulders) {
  struct Row {
    Entry entry;
    std::int64_t z;
    Facing facing;
    WallGroup bore;
    WallGroup pilot;
  };
  // Entering from the top, the bore's 64 walls span the upper 1 mm and the pilot's 32 the rest
  // below; from the bottom the heights swap ends and the shoulder looks down.
  const Row rows[] = {
      {Entry::top, T - 1000000, Facing::up, {64, T - 1000000, T}, {32, 0, T - 1000000}},
      {Entry::bottom, 1000000, Facing::down, {64, 0, 1000000}, {32, 1000000, T}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.entry));
    const auto section = build(square_stock({counterbore_cut("x", row.entry)}));
    ASSERT_TRUE(section.has_value());
    ASSERT_EQ(section->faces.size(), 3u);
    const FaceSection& shoulder = section->faces[2];
    EXPECT_EQ(shoulder.face, (PocketFace{PocketFaceKind::floor, "x", 0, 0}));
    EXPECT_EQ(shoulder.z, row.z);
    EXPECT_EQ(shoulder.facing, row.facing);
    EXPECT_EQ(shoulder.section.holes, 1u);
    ASSERT_EQ(shoulder.section.wall_ids.size(), 96u);
    // The outer ring is the counterbore circle, the hole the pilot.
    for (std::size_t j = 0; j < 96; ++j) {
      ASSERT_EQ(shoulder.section.wall_ids[j], j < 64 ? "x-bore" : "x-pilot") << j;
    }
    EXPECT_EQ(walls_of(*section, "x-bore"), row.bore);
    EXPECT_EQ(walls_of(*section, "x-pilot"), row.pilot);
    // The entry face holds the counterbore circle, the other face the pilot.
    const std::size_t entry = row.entry == Entry::top ? 0 : 1;
    EXPECT_EQ(section->faces[entry].section.vertices.size(), 4u + 64u);
    EXPECT_EQ(section->faces[1 - entry].section.vertices.size(), 4u + 32u);
  }
}

TEST(PocketFaces, FacesThatDoNotCloseAreRefused) {
  const auto built = build(internal::one_floor_stock());
  ASSERT_TRUE(built.has_value());
  struct Row {
    const char* name;
    void (*change)(std::vector<FaceSection>&, std::uint64_t&);
  };
  // Where the rows fail: the moved point and the missing floor leave edges open, the id and height
  // rows break a pair, and the bottom facing up repeats edges already waiting. A budget of 35
  // stops at the vertex limit, 72 over 70; 37 finds only 36 walls.
  const Row rows[] = {
      {"a floor point moved by 1 nm",
       [](std::vector<FaceSection>& f, std::uint64_t&) { f[2].section.vertices[5].x += 1; }},
      {"a floor wall id changed",
       [](std::vector<FaceSection>& f, std::uint64_t&) { f[2].section.wall_ids[3] = "d"; }},
      {"the floor at the top's height",
       [](std::vector<FaceSection>& f, std::uint64_t&) { f[2].z = T; }},
      {"the floor missing", [](std::vector<FaceSection>& f, std::uint64_t&) { f.pop_back(); }},
      {"the floor twice",
       [](std::vector<FaceSection>& f, std::uint64_t& n) {
         // 32 more on the budget lets 104 vertices pass the limit of 136, so the refusal comes
         // from the second floor's edges, whose partners are already used up.
         f.push_back(f[2]);
         n += 32;
       }},
      {"a budget one short", [](std::vector<FaceSection>&, std::uint64_t& n) { n -= 1; }},
      {"a budget one over", [](std::vector<FaceSection>&, std::uint64_t& n) { n += 1; }},
      {"the bottom facing up",
       [](std::vector<FaceSection>& f, std::uint64_t&) { f[1].facing = Facing::up; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<FaceSection> faces = built->faces;
    std::uint64_t budget = 36;
    row.change(faces, budget);
    const auto mesh = build_pocket_mesh(std::move(faces), budget, built->volume, kPocketSchema);
    ASSERT_FALSE(mesh.has_value());
    EXPECT_EQ(mesh.error(), (PocketError{18, {}}));
  }
  // The untouched faces must still close, which shows that the rows fail by their changes and not
  // by the setup.
  const auto again = build_pocket_mesh(built->faces, 36, built->volume, kPocketSchema);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *built);
}

TEST(PocketFaces, CounterboreWithoutACircularPilotIsRefused) {
  const Stock planned = square_stock({counterbore_cut("x", Entry::top)});
  const auto plan = pocket_profile(planned);
  ASSERT_TRUE(plan.has_value());
  Stock changed = planned;
  // The plan was made for the round pilot; only the stock it will point to gets a rectangular one.
  // The refusal comes while the shoulder is being prepared, before any stitching.
  changed.cuts[0].boundary =
      profiles::internal::boundary(internal::rectangle(4000000, 4000000, 6000000, 6000000, "p"));
  PocketPlan other = *plan;
  other.stock = &changed;
  EXPECT_EQ(pocket_error(build_pocket_section(other, {}, 100, plan->volume)),
            (PocketError{18, {}}));
}

TEST(PocketFaces, FilletsRoundTheTopAndBottomOnly) {
  Stock stock = internal::one_floor_stock();
  stock.outer = internal::square_profile().outer;
  const auto plan = pocket_profile(stock);
  ASSERT_TRUE(plan.has_value());
  const std::vector<CornerFillet> fillets = {internal::fillet("b", "r", "f", internal::kMm)};
  // The quarter arc of radius 1 mm adds 32 / 4 points to the outline.
  const auto section = build_pocket_section(*plan, fillets, 36 + 8, plan->volume);
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(section->schema, "xy-stock-nm-v1");
  EXPECT_EQ(section->faces[0].section.vertices.size(), 36u + 8u);
  EXPECT_EQ(section->faces[1].section.vertices.size(), 4u + 8u);
  EXPECT_EQ(section->faces[2].section.vertices.size(), 32u);
  EXPECT_EQ(walls_of(*section, "f"), (WallGroup{8, 0, T}));
  // A fillet that cannot be applied must keep its own error type and not turn into a pocket error.
  const std::vector<CornerFillet> unknown = {internal::fillet("b", "x", "f", internal::kMm)};
  const auto refused = build_pocket_section(*plan, unknown, 44, plan->volume);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(std::holds_alternative<CornerError>(refused.error()));
}

}  // namespace
}  // namespace hv::solids
