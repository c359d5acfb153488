/*
 * Runs cap_section on hand-made and generated sections and holds the results to failure kinds,
 * accepted triangle lists, check_cap_triangles and the canonical form of the list. Sections mostly
 * start as lists of rings, outer ring first, which `rings` turns into numbered vertices and edges;
 * several refused ones are spoiled after that step. The generated sections draw from one seeded
 * engine passed by reference through the helpers, so the order of the draws shapes each of them.
 */
#include "worker/cap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "compute/profiles/cap_check.hpp"

namespace hv::worker {
namespace {

using profiles::JobError;
using profiles::Point2;
using profiles::RingEdge;
using profiles::Triangle;
using Ring = std::vector<Point2>;

// A section that owns its vertices and edges: the rings in order, each closed.
struct Section {
  std::vector<Point2> vertices;
  std::vector<RingEdge> edges;
  // Declared apart from the rings, so a test can make the count disagree with them.
  std::size_t holes = 0;
  [[nodiscard]] profiles::CapInput input() const { return {vertices, edges, holes}; }
};

// Numbers the vertices through all rings in order. For {kTen, kHole} the outer ring takes 0 to 3
// and the hole 4 to 7, whose last edge is {7, 4}.
Section rings(const std::vector<Ring>& list) {
  Section s;
  for (const Ring& ring : list) {
    const auto first = static_cast<std::uint16_t>(s.vertices.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
      s.vertices.push_back(ring[i]);
      // The vertex is already pushed, so size() is the index of the one after it; the last vertex
      // of a ring goes back to `first` instead.
      const auto next = i + 1 == ring.size() ? first : s.vertices.size();
      s.edges.push_back({static_cast<std::uint16_t>(s.vertices.size() - 1),
                         static_cast<std::uint16_t>(next)});
    }
  }
  s.holes = list.empty() ? 0 : list.size() - 1;
  return s;
}

// Turns the ring the other way but keeps its first vertex, so vertex 0 stays at the same corner
// and only the side to the left of the edge from 0 to 1 changes.
Ring reversed(Ring ring) {
  std::reverse(ring.begin() + 1, ring.end());
  return ring;
}

const Ring kUnit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Ring kTen{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Ring kHole{{4, 4}, {4, 6}, {6, 6}, {6, 4}};  // clockwise

// Twice the signed area of a triangle.
profiles::Int128 twice_area(const Section& s, const Triangle& t) {
  const Point2 a = s.vertices[t[0]];
  const Point2 b = s.vertices[t[1]];
  const Point2 c = s.vertices[t[2]];
  // The first factor is widened before the multiplication: differences reach 2·10^12 and a product
  // 4·10^24, far beyond 64 bits. Counter-clockwise is positive: (0,0), (1,0), (1,1) gives 1·1 -
  // 0·1 = 1.
  return profiles::Int128{b.x - a.x} * (c.y - a.y) - profiles::Int128{b.y - a.y} * (c.x - a.x);
}

// Every triangle starts at its smallest index and turns counter-clockwise; the list is sorted
// and holds no triangle twice.
void expect_canonical(const Section& s, const std::vector<Triangle>& cap) {
  for (const Triangle& t : cap) {
    EXPECT_LT(t[0], t[1]);
    EXPECT_LT(t[0], t[2]);
    EXPECT_GT(twice_area(s, t), 0);
  }
  EXPECT_TRUE(std::is_sorted(cap.begin(), cap.end()));
  // Equal triangles are neighbours only in a sorted list, so this check leans on the one before
  // it.
  EXPECT_EQ(std::adjacent_find(cap.begin(), cap.end()), cap.end());
}

TEST(CapSection, Sections) {
  // The closing edge becomes a copy of the first: three constraint edges stand against four listed
  // edges, and the count refuses the section. The self-loop below ends in the same mismatch,
  // because `build` skips it.
  Section repeated = rings({kUnit});
  repeated.edges[3] = {0, 1};
  Section loop = rings({kUnit});
  loop.edges[3] = {3, 3};
  Section two_holes_declared = rings({kTen, kHole});
  two_holes_declared.holes = 2;  // 8 vertices hold at most one hole ring
  Section too_many_holes = rings({kTen});
  // 513 holes and an outer ring of three vertices each need 1542 vertices, so the vertex count
  // fits the declared holes. The filler points coincide, which would be `invalid_solid` later;
  // `invalid_output` shows that the limits are checked first.
  too_many_holes.vertices.resize(3 * 513 + 3, {0, 0});
  too_many_holes.edges.resize(too_many_holes.vertices.size(), {0, 1});
  too_many_holes.holes = 513;
  // Points on a parabola are distinct and no three lie on a line, and 32767² is about 1.07·10^9,
  // well inside the coordinate range. That leaves the number of vertices as the reason for the
  // refusal.
  Section too_many_vertices;
  for (std::uint32_t i = 0; i < 32768; ++i) {
    too_many_vertices.vertices.push_back({i, static_cast<std::int64_t>(i) * i});
    too_many_vertices.edges.push_back({static_cast<std::uint16_t>(i),
                                       static_cast<std::uint16_t>((i + 1) % 32768)});
  }
  Section edge_out_of_range = rings({kUnit});
  edge_out_of_range.edges[3] = {3, 4};
  constexpr std::int64_t kMax = 1000000000000;
  struct Row {
    const char* name;
    Section section;
    std::variant<std::vector<std::vector<Triangle>>, JobError> want;  // the accepted caps
  };
  // The `invalid_solid` rows fail at different steps: coinciding points merge (4 vertices left of
  // 5), collinear ones stay flat, and crossing rings make the constraint insertion throw. The
  // vertex at (5, 0) splits the edge from 0 to 1, giving 8 constraint edges for 7 listed, and the
  // clockwise square has the infinite face to the left of its first edge.
  const std::vector<Row> rows = {
      {"the unit square (cocircular: either diagonal)",
       rings({kUnit}),
       std::vector<std::vector<Triangle>>{{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}}},
      {"a triangle", rings({{{0, 0}, {4, 0}, {0, 3}}}),
       std::vector<std::vector<Triangle>>{{{0, 1, 2}}}},
      {"the corners at ±10^12", rings({{{-kMax, -kMax}, {kMax, -kMax}, {kMax, kMax}, {-kMax, kMax}}}),
       std::vector<std::vector<Triangle>>{{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}}},
      {"the unit square clockwise", rings({reversed(kUnit)}), JobError::invalid_solid},
      {"two coinciding vertices", rings({{{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}}}),
       JobError::invalid_solid},
      {"a hole vertex on an outer corner", rings({kTen, {{0, 0}, {2, 4}, {4, 2}}}),
       JobError::invalid_solid},
      {"a hole ring crossing the outer ring", rings({kTen, {{8, 4}, {8, 6}, {12, 6}, {12, 4}}}),
       JobError::invalid_solid},
      {"two crossing holes", rings({kTen, {{2, 2}, {2, 5}, {5, 5}, {5, 2}}, {{4, 4}, {4, 7}, {7, 7}, {7, 4}}}),
       JobError::invalid_solid},
      {"a vertex on another ring's edge", rings({kTen, {{5, 0}, {4, 3}, {6, 3}}}),
       JobError::invalid_solid},
      {"a repeated edge", repeated, JobError::invalid_solid},
      {"an edge from a vertex to itself", loop, JobError::invalid_solid},
      {"three collinear vertices", rings({{{0, 0}, {1, 0}, {2, 0}}}), JobError::invalid_solid},
      {"2 vertices", rings({{{0, 0}, {1, 0}}}), JobError::invalid_output},
      {"32768 vertices", too_many_vertices, JobError::invalid_output},
      {"513 holes", too_many_holes, JobError::invalid_output},
      {"more holes than the vertices allow", two_holes_declared, JobError::invalid_output},
      {"an edge past the last vertex", edge_out_of_range, JobError::invalid_output},
      {"a coordinate of 10^12 + 1",
       rings({{{-kMax, -kMax}, {kMax + 1, -kMax}, {kMax, kMax}, {-kMax, kMax}}}),
       JobError::invalid_output},
      {"a coordinate of -10^12 - 1",
       rings({{{-kMax, -kMax - 1}, {kMax, -kMax}, {kMax, kMax}, {-kMax, kMax}}}),
       JobError::invalid_output},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto cap = cap_section(row.section.input());
    if (const auto* failure = std::get_if<JobError>(&row.want)) {
      ASSERT_FALSE(cap.has_value());
      EXPECT_EQ(cap.error(), *failure);
      continue;
    }
    ASSERT_TRUE(cap.has_value()) << static_cast<int>(cap.error());
    const auto& accepted = std::get<0>(row.want);
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), *cap), accepted.end());
    EXPECT_EQ(profiles::check_cap_triangles(row.section.input(), *cap), std::nullopt);
  }
}

TEST(CapSection, SquareWithSquareHole) {
  const Section s = rings({kTen, kHole});
  const auto cap = cap_section(s.input());
  ASSERT_TRUE(cap.has_value());
  // V vertices and H holes give V + 2H - 2 triangles: 8 + 2 - 2 = 8.
  EXPECT_EQ(cap->size(), 8u);
  expect_canonical(s, *cap);
  EXPECT_EQ(profiles::check_cap_triangles(s.input(), *cap), std::nullopt);
  // No triangle uses only hole vertices: the one region inside the hole square is two of them.
  for (const Triangle& t : *cap) {
    EXPECT_FALSE(t[0] >= 4 && t[1] >= 4 && t[2] >= 4) << t[0] << " " << t[1] << " " << t[2];
  }
}

TEST(CapSection, CounterClockwiseHoleCapsButFailsTheCheck) {
  // cap_section takes its side from the edge between vertices 0 and 1 alone; the fill stops at the
  // other constraints whichever way they run. A hole ring in the wrong direction therefore still
  // caps, and it is check_cap_triangles that refuses it.
  const Section s = rings({kTen, reversed(kHole)});
  const auto cap = cap_section(s.input());
  ASSERT_TRUE(cap.has_value());
  expect_canonical(s, *cap);
  EXPECT_EQ(profiles::check_cap_triangles(s.input(), *cap), JobError::invalid_output);
}

// A hole ring about `c`, clockwise: a star of `points` tips, a square, or a circle of `count`
// vertices.
Ring hole_ring(std::mt19937_64& rng, Point2 c, std::int64_t r) {
  Ring ring;
  const auto kind = rng() % 3;
  const auto at = [&](double angle, double radius) {
    return Point2{c.x + std::llround(radius * std::cos(angle)),
                  c.y + std::llround(radius * std::sin(angle))};
  };
  if (kind == 1) return {{c.x - r / 2, c.y - r / 2}, {c.x - r / 2, c.y + r / 2},
                         {c.x + r / 2, c.y + r / 2}, {c.x + r / 2, c.y - r / 2}};
  // A star has 3 to 10 tips, so 6 to 20 vertices with tips and notches in turn; a circle has 3 to
  // 32.
  const std::size_t count = kind == 0 ? 2 * (3 + rng() % 8) : 3 + rng() % 30;
  for (std::size_t i = 0; i < count; ++i) {
    // The negative angle makes the ring clockwise, as a hole must be to pass check_cap_triangles.
    const double angle = -2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
    // Notches at 0.4 of the radius lie inside the line between neighbouring tips even with three
    // tips, where that line comes as near as 0.5, so every star is concave.
    const double radius = kind == 0 && i % 2 == 1 ? 0.4 * static_cast<double>(r)
                                                  : static_cast<double>(r);
    ring.push_back(at(angle, radius));
  }
  return ring;
}

// An outer polygon (a circle of 3 to 64 vertices at irregular angles) about a centre that can
// reach ±10^12, with up to 64 holes on a grid inside it.
Section random_section(std::mt19937_64& rng) {
  // From 10^6 up to 10^11.99, just under 10^12, so `reach` stays positive and the centre plus or
  // minus the radius stays within the coordinate limit.
  const auto radius = static_cast<std::int64_t>(std::pow(10.0, 6 + static_cast<double>(rng() % 600) / 100));
  const std::int64_t reach = 1000000000000 - radius;
  const Point2 centre{static_cast<std::int64_t>(rng() % (2 * reach + 1)) - reach,
                      static_cast<std::int64_t>(rng() % (2 * reach + 1)) - reach};
  const std::size_t outer = 3 + rng() % 62;
  std::vector<double> angles;
  for (std::size_t i = 0; i < outer; ++i) {
    // Each angle stays in the first 0.8 of its own slot, so the angles increase and the ring is
    // counter-clockwise. Neighbours are 0.2 to 1.8 slots apart; at 64 vertices and radius 10^6 the
    // smallest gap still spans over 19000 units, so rounding cannot merge them.
    angles.push_back(2 * std::numbers::pi *
                     (static_cast<double>(i) + 0.8 * std::uniform_real_distribution<>(0, 1)(rng)) /
                     static_cast<double>(outer));
  }
  std::vector<Ring> list(1);
  for (const double a : angles) {
    list[0].push_back({centre.x + std::llround(static_cast<double>(radius) * std::cos(a)),
                       centre.y + std::llround(static_cast<double>(radius) * std::sin(a))});
  }
  // Holes only inside the polygon's inscribed circle, which is at least half the radius for
  // the triangle and larger beyond it.
  const std::size_t holes = outer < 8 ? 0 : rng() % 65;
  const auto grid = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(holes))));
  // The widest gap is 1.8 slots, and its chord passes the centre at the cosine of half that angle.
  // With 8 vertices that is cos(40.5°), about 0.76 of the radius, and 0.7 of it is kept. With 3
  // vertices the cosine is negative, but then there are no holes and `cell` goes unused.
  const double inner = static_cast<double>(radius) * std::cos(2 * std::numbers::pi * 0.9 / static_cast<double>(outer)) * 0.7;
  // The grid fills the square inscribed in the circle of radius `inner`. Without holes `grid` is
  // 0, and the maximum with 1 avoids a division by zero.
  const auto cell = static_cast<std::int64_t>(2 * inner / std::sqrt(2.0) / static_cast<double>(std::max<std::int64_t>(grid, 1)));
  for (std::size_t i = 0; i < holes; ++i) {
    const auto gx = static_cast<std::int64_t>(i) % grid;
    const auto gy = static_cast<std::int64_t>(i) / grid;
    const Point2 c{centre.x - cell * grid / 2 + cell * gx + cell / 2,
                   centre.y - cell * grid / 2 + cell * gy + cell / 2};
    // A hole reaches 0.3 of a cell from the cell's centre, which leaves about 0.4 of a cell
    // between neighbours, so holes never touch.
    list.push_back(hole_ring(rng, c, cell * 3 / 10));
  }
  return rings(list);
}

TEST(CapSection, GeneratedSectionsCapSoundly) {
  std::mt19937_64 rng(29);
  for (int round = 0; round < 150; ++round) {
    const Section s = random_section(rng);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << s.vertices.size()
                                    << " vertices, " << s.holes << " holes");
    const auto cap = cap_section(s.input());
    ASSERT_TRUE(cap.has_value()) << static_cast<int>(cap.error());
    EXPECT_EQ(cap->size(), s.vertices.size() + 2 * s.holes - 2);
    EXPECT_EQ(profiles::check_cap_triangles(s.input(), *cap), std::nullopt);
    expect_canonical(s, *cap);
    // Capped again, the same bytes.
    EXPECT_EQ(cap_section(s.input()), cap);
  }
}

}  // namespace
}  // namespace hv::worker
