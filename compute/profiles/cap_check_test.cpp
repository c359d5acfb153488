/*
 * Tests which cap triangulations and extrusion replies the checks accept or refuse. ring_edges
 * turns ring sizes into directed edges, which form a CapInput together with a vertex list and a
 * hole count. Hand-written tables pin small cases and limits, while random profiles are built into
 * sections, capped through CGAL and then changed one step at a time. plainly_valid_cap restates
 * the rules with sets, so that verdicts on random changes have a second implementation to agree
 * with. The last tests take whole extrusions that pass and alter one part of a copy.
 */
#include "compute/profiles/cap_check.hpp"

#include <CGAL/Delaunay_triangulation_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compute/profiles/predicates.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/profiles/testing/profile_testing.hpp"

namespace hv::profiles {
namespace {

using internal::circle;
using internal::polygon;
using internal::rectangle;

// Numbers the vertices consecutively through all rings and closes each ring on its own first
// vertex. Sizes {4, 4} give 0→1, 1→2, 2→3, 3→0, then 4→5, 5→6, 6→7, 7→4, so the caller's vertex
// list must hold the rings one after another in the same order. The casts keep the indices intact
// while the sizes sum to at most 65536.
std::vector<RingEdge> ring_edges(std::vector<std::size_t> sizes) {
  std::vector<RingEdge> edges;
  std::size_t first = 0;
  for (const std::size_t m : sizes) {
    for (std::size_t i = 0; i < m; ++i) {
      edges.push_back({static_cast<std::uint16_t>(first + i),
                       static_cast<std::uint16_t>(i + 1 < m ? first + i + 1 : first)});
    }
    first += m;
  }
  return edges;
}

const std::vector<Point2> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// A 30 × 30 square with a clockwise 10 × 10 hole in its middle.
const std::vector<Point2> kFramed = {{0, 0},   {30, 0},  {30, 30}, {0, 30},
                                     {10, 10}, {10, 20}, {20, 20}, {20, 10}};

// Several refused rows satisfy the count and the area, so that another rule has to catch them. In
// the collinear row the doubled areas 0 + 100 + 100 equal the outline's 200 and the three
// triangles are the right number for five vertices; it is the zero turn of (0,1,2) that makes the
// cap invalid. Fanning from vertex 1 uses the same point without a flat triangle.
TEST(CapCheck, SmallCaps) {
  struct Case {
    const char* name;
    std::vector<Point2> vertices;
    std::vector<std::size_t> rings;
    std::vector<Triangle> cap;
    bool valid;
  };
  // The square needs two triangles with a doubled area of 200. Taking (0,1,2) twice, or (0,1,2)
  // with (0,1,3), still gives 100 + 100, so only the repeated edge 0→1 shows the overlap. In the
  // refused frame (4,6,5) stands in place of (3,4,5): both have the doubled area 100, but section
  // edge 4→5 is then missing and its reverse appears.
  const std::vector<Case> cases = {
      {"triangle", {{0, 0}, {10, 0}, {0, 10}}, {3}, {{0, 1, 2}}, true},
      {"triangle turned", {{0, 0}, {10, 0}, {0, 10}}, {3}, {{0, 2, 1}}, false},
      {"triangle from another corner", {{0, 0}, {10, 0}, {0, 10}}, {3}, {{1, 2, 0}}, true},
      {"square (0,1,2),(0,2,3)", kSquare, {4}, {{0, 1, 2}, {0, 2, 3}}, true},
      {"square (0,1,3),(1,2,3)", kSquare, {4}, {{0, 1, 3}, {1, 2, 3}}, true},
      {"square (0,1,2),(2,3,0)", kSquare, {4}, {{0, 1, 2}, {2, 3, 0}}, true},
      {"square in the other order", kSquare, {4}, {{2, 3, 0}, {0, 1, 2}}, true},
      {"square (0,1,2) twice", kSquare, {4}, {{0, 1, 2}, {0, 1, 2}}, false},
      {"square, one triangle", kSquare, {4}, {{0, 1, 2}}, false},
      {"square, three triangles", kSquare, {4}, {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}}, false},
      {"square, overlapping triangles", kSquare, {4}, {{0, 1, 2}, {0, 1, 3}}, false},
      {"square, index past the end", kSquare, {4}, {{0, 1, 2}, {0, 2, 4}}, false},
      {"square, index 65535", kSquare, {4}, {{0, 1, 2}, {0, 2, 65535}}, false},
      {"collinear triangle",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       {5},
       {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}},
       false},
      {"collinear point fanned",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       {5},
       {{1, 2, 3}, {1, 3, 4}, {1, 4, 0}},
       true},
      {"frame",
       kFramed,
       {4, 4},
       {{0, 1, 7}, {0, 7, 4}, {1, 2, 6}, {1, 6, 7}, {2, 3, 5}, {2, 5, 6}, {3, 0, 4}, {3, 4, 5}},
       true},
      {"frame, a quad across the hole in place of two corners",
       kFramed,
       {4, 4},
       {{0, 1, 7}, {0, 7, 4}, {1, 2, 6}, {1, 6, 7}, {2, 3, 5}, {2, 5, 6}, {3, 0, 4}, {4, 6, 5}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RingEdge> edges = ring_edges(c.rings);
    // One ring is the outline and the rest are holes, so the two rings of the frame give a hole
    // count of 1.
    const CapInput input{c.vertices, edges, c.rings.size() - 1};
    const auto verdict = check_cap_triangles(input, c.cap);
    if (c.valid) {
      EXPECT_EQ(verdict, std::nullopt);
    } else {
      EXPECT_EQ(verdict, JobError::invalid_output);
    }
  }
}

// The Delaunay triangulation of all eight points of the frame covers the hole too: it has the
// expected ten triangles, all counter-clockwise, but the wrong area and edges.
TEST(CapCheck, CapAcrossAHole) {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::uint16_t, Kernel>;
  using Tds = CGAL::Triangulation_data_structure_2<Vb>;
  CGAL::Delaunay_triangulation_2<Kernel, Tds> dt;
  for (std::size_t i = 0; i < kFramed.size(); ++i) {
    auto h = dt.insert(
        Kernel::Point_2(static_cast<double>(kFramed[i].x), static_cast<double>(kFramed[i].y)));
    // The triangulation keeps its vertices in its own structure, so each one carries its position
    // in kFramed; the faces below are turned back into cap indices through it.
    h->info() = static_cast<std::uint16_t>(i);
  }
  std::vector<Triangle> cap;
  for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
    cap.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
  }
  // Eight points with four of them on the convex hull give 2·8 − 2 − 4 = 10 triangles. The count
  // rule in plainly_valid_cap gives 8 + 2·1 − 2 = 8 for the frame, the difference being the two
  // triangles that fill the hole.
  ASSERT_EQ(cap.size(), 10u);
  const std::vector<RingEdge> edges = ring_edges({4, 4});
  EXPECT_EQ(check_cap_triangles(CapInput{kFramed, edges, 1}, cap), JobError::invalid_output);
}

TEST(CapCheck, CapInputLimits) {
  struct Case {
    const char* name;
    std::vector<Point2> vertices;
    std::vector<RingEdge> edges;
    std::size_t holes;
    std::optional<std::size_t> triangles;
  };
  // All points lie on the x axis. The accepted rows built from it show that check_cap_input does
  // not ask for a ring that encloses area; that is left to the check of the triangles.
  const auto ring = [](std::size_t n) {
    std::vector<Point2> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = {static_cast<std::int64_t>(i), 0};
    return v;
  };
  // The coordinate limit is inclusive: ±10^12 passes on both axes, and a value one larger in size
  // is refused.
  const std::int64_t tera = 1000000000000;
  std::vector<RingEdge> bad_index = ring_edges({4});
  bad_index[2].to = 4;
  // An accepted row expects V + 2·H − 2 triangles, for example 1539 + 2·512 − 2 = 2561. Each ring
  // needs three vertices, so one hole passes with 6 vertices and fails with 5. The rows for 512
  // and 513 holes have exactly 3·513 = 1539 and 3·514 = 1542 vertices, so the second is refused
  // for its hole count and not for a lack of vertices.
  const std::vector<Case> cases = {
      {"V 2", ring(2), ring_edges({2}), 0, std::nullopt},
      {"V 3", ring(3), ring_edges({3}), 0, 1},
      {"V 32767", ring(32767), ring_edges({32767}), 0, 32765},
      {"V 32768", ring(32768), ring_edges({32768}), 0, std::nullopt},
      {"H 512", ring(1539), ring_edges({1539}), 512, 1539 + 1024 - 2},
      {"H 513", ring(1542), ring_edges({1542}), 513, std::nullopt},
      {"V 5 with H 1", ring(5), ring_edges({5}), 1, std::nullopt},
      {"V 6 with H 1", ring(6), ring_edges({3, 3}), 1, 6},
      {"one edge short", ring(4), ring_edges({3}), 0, std::nullopt},
      {"x 10^12 + 1", {{0, 0}, {tera + 1, 0}, {0, 1}}, ring_edges({3}), 0, std::nullopt},
      {"y -10^12 - 1", {{0, 0}, {1, 0}, {0, -tera - 1}}, ring_edges({3}), 0, std::nullopt},
      {"-10^12", {{-tera, -tera}, {tera, -tera}, {0, tera}}, ring_edges({3}), 0, 1},
      {"edge index V", ring(4), bad_index, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = check_cap_input(CapInput{c.vertices, c.edges, c.holes});
    if (c.triangles) {
      EXPECT_EQ(t, *c.triangles);
    } else {
      EXPECT_EQ(t, std::unexpected(JobError::invalid_output));
    }
  }
}

// Every built section caps with an independent triangulation, and each single change of a valid
// cap is refused.
TEST(CapCheck, ConstrainedDelaunayCapsPassAndEveryChangeFails) {
  std::mt19937_64 rng(113);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    internal::RandomProfileShape shape;
    // The hole count runs from 0 to 32, the same number that is passed to
    // build_profile_v2_extrusion below, and starts again at 0 in round 33.
    shape.holes = static_cast<std::size_t>(round % 33);
    shape.circle_outline = round % 4 == 1;
    const ProfileV2 profile = internal::random_profile(rng, shape);
    const auto section = build_profile_v2_extrusion(ProfileView::of(profile), 32, 4096);
    ASSERT_TRUE(section.has_value()) << static_cast<int>(section.error().kind);
    const CapInput input = section->cap_input();
    ASSERT_TRUE(check_cap_input(input).has_value());
    const auto cap = internal::cgal_cap_section(input);
    ASSERT_TRUE(cap.has_value());
    // The unchanged cap has to pass first; otherwise a refusal further down would say nothing
    // about the change that was made.
    ASSERT_EQ(check_cap_triangles(input, *cap), std::nullopt);

    // Draws from the closed range 0 to n − 1, so n must be at least 1: for 0 the upper end would
    // wrap around.
    const auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int change = 0; change < 12; ++change) {
      std::vector<Triangle> bad = *cap;
      const std::size_t i = pick(bad.size());
      // Twelve changes go through each of the five kinds at least twice, each on a fresh copy of
      // the cap. Dropping or appending a triangle alters the count; the other three kinds keep it
      // and must be caught by orientation, area or edges.
      switch (change % 5) {
        case 0:  // one triangle turned over
          std::swap(bad[i][1], bad[i][2]);
          break;
        case 1: {  // one index moved to another vertex
          const std::size_t corner = pick(3);
          // A move always breaks a valid cap. If corner a of (a, b, c) moves, the edges a → b and
          // c → a disappear; each was either a section edge, which is now missing, or an inner
          // edge, whose reverse in the neighbour is left without a partner.
          std::uint16_t to = bad[i][corner];
          while (to == bad[i][corner]) to = static_cast<std::uint16_t>(pick(input.vertices.size()));
          bad[i][corner] = to;
          break;
        }
        case 2:  // one triangle dropped
          bad.erase(bad.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        case 3:  // one triangle repeated
          bad.push_back(bad[i]);
          break;
        default: {  // one triangle repeated in place of another
          // The search for a different triangle ends only if the cap has at least two.
          std::size_t j = i;
          while (j == i) j = pick(bad.size());
          bad[j] = bad[i];
          break;
        }
      }
      SCOPED_TRACE(change);
      EXPECT_EQ(check_cap_triangles(input, bad), JobError::invalid_output);
    }
  }
}

// The rules of a valid cap, written out plainly with ordered sets.
bool plainly_valid_cap(const CapInput& input, const std::vector<Triangle>& cap) {
  const std::size_t v = input.vertices.size();
  // Covers a region of V vertices and H holes when every vertex is a corner. A square gives 4 + 0
  // − 2 = 2.
  if (cap.size() != v + 2 * input.holes - 2) return false;
  std::set<std::pair<std::size_t, std::size_t>> edges;
  std::set<std::pair<std::size_t, std::size_t>> ring;
  // Coordinates may be as large as 10^12, so a single product can reach 10^24, far beyond 64 bits.
  Int128 total = 0;
  Int128 area = 0;
  for (const Triangle& t : cap) {
    // The indices are tested before cross_at, which is given the vertices they select.
    if (t[0] >= v || t[1] >= v || t[2] >= v) return false;
    const Int128 turn = cross_at(input.vertices[t[0]], input.vertices[t[1]], input.vertices[t[2]]);
    // A turn of 0 is a flat triangle and a negative one is clockwise. With both refused here, the
    // total adds positive areas only, so an overlap cannot be cancelled by a turned triangle.
    if (turn <= 0) return false;
    total += turn;
    for (int k = 0; k < 3; ++k) {
      // Edges are directed. Two counter-clockwise triangles that share an edge run along it in
      // opposite directions, so the same direction twice means that both lie on the same side and
      // overlap.
      if (!edges.insert({t[k], t[(k + 1) % 3]}).second) return false;
    }
  }
  for (const RingEdge& e : input.edges) {
    const Point2 p = input.vertices[e.from];
    const Point2 q = input.vertices[e.to];
    // The signed terms sum to twice the enclosed area: counter-clockwise outlines count as
    // positive and clockwise holes as negative. The frame gives 1800 − 200 = 1600, which its
    // triangles must match exactly.
    area += Int128{p.x} * q.y - Int128{q.x} * p.y;
    if (!ring.insert({e.from, e.to}).second) return false;
  }
  if (area != total) return false;
  for (const auto& e : ring) {
    // Each section edge must belong to a triangle in its own direction, which puts the triangle on
    // the filled side of the boundary.
    if (!edges.contains(e)) return false;
  }
  for (const auto& [a, b] : edges) {
    if (ring.contains({a, b})) continue;
    // An edge that is not a section edge is an inner one and needs a neighbour running the other
    // way. If its reverse is a section edge, the triangle lies on the empty side of the boundary,
    // and the cap is refused even though the two directions pair up.
    if (!edges.contains({b, a}) || ring.contains({b, a})) return false;
  }
  return true;
}

// Caps changed about one edge: an inner edge flipped inside its quadrilateral (a valid cap when
// the quadrilateral is convex), or replaced by one triangle of the flip and the other triangle
// turned over; a section edge's triangle turned over. Each verdict is that of the plain rules.
TEST(CapCheck, EdgeRulesAgreeWithThePlainRules) {
  std::mt19937_64 rng(4111);
  int valid_changes = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    internal::RandomProfileShape shape;
    shape.holes = static_cast<std::size_t>(round % 9);
    const ProfileV2 profile = internal::random_profile(rng, shape);
    const auto section = build_profile_v2_extrusion(ProfileView::of(profile), 32, 4096);
    ASSERT_TRUE(section.has_value());
    const CapInput input = section->cap_input();
    const auto cap = internal::cgal_cap_section(input);
    ASSERT_TRUE(cap.has_value());
    ASSERT_TRUE(plainly_valid_cap(input, *cap));
    const auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int change = 0; change < 40; ++change) {
      std::vector<Triangle> changed = *cap;
      // Picks triangle (a, b, c) and one of its edges a → b as the edge to change. The corners are
      // copied out, so the later writes to the triangle do not affect them.
      const std::size_t i = pick(changed.size());
      const std::size_t k = pick(3);
      const std::uint16_t a = changed[i][k];
      const std::uint16_t b = changed[i][(k + 1) % 3];
      const std::uint16_t c = changed[i][(k + 2) % 3];
      // The triangle on the other side of edge a → b, if any.
      const auto other = std::ranges::find_if(changed, [&](const Triangle& t) {
        for (int m = 0; m < 3; ++m) {
          if (t[m] == b && t[(m + 1) % 3] == a) return true;
        }
        return false;
      });
      if (other == changed.end()) {
        // Edge a → b is a section edge: its triangle turned about it onto the other side.
        changed[i] = {b, a, c};
      } else {
        // The neighbour contains both a and b, so exactly one corner is left, and the loop always
        // replaces the initial 0.
        std::uint16_t d = 0;
        for (int m = 0; m < 3; ++m) {
          if ((*other)[m] != a && (*other)[m] != b) d = (*other)[m];
        }
        // Both triangles lie in the quadrilateral a, d, b, c. Even changes replace its diagonal
        // a–b by c–d and keep the four outer edges, which is valid when both new triangles turn
        // counter-clockwise. Odd changes keep one triangle of that flip but write the neighbour
        // (b, a, d) as (a, b, d); its turn becomes negative, so they are always refused.
        if (change % 2 == 0) {
          changed[i] = {c, a, d};
          *other = {d, b, c};
        } else {
          changed[i] = {a, d, c};
          *other = {a, b, d};
        }
      }
      SCOPED_TRACE(change);
      const bool plain = plainly_valid_cap(input, changed);
      // Only even changes at an inner edge can count here, because the other two kinds contain a
      // clockwise triangle.
      valid_changes += plain ? 1 : 0;
      EXPECT_EQ(check_cap_triangles(input, changed),
                plain ? std::nullopt : std::optional(JobError::invalid_output));
    }
  }
  // Convex flips keep a valid cap: both verdicts occur.
  EXPECT_GT(valid_changes, 0);
}

// Vertex 0 at the origin: an edge from or to it adds no area, so these rings keep the square's
// count and area and only the edge rules decide.
TEST(CapCheck, EdgeRulesDecideWhereTheAreaAgrees) {
  // The rings all contain 1→2 and 2→3, each adding 10·10 = 100, while every other edge touches the
  // origin and adds 0. The area is therefore 200 in each row, equal to that of these two
  // triangles.
  const std::vector<Triangle> cap = {{0, 1, 2}, {0, 2, 3}};
  struct Case {
    const char* name;
    std::vector<RingEdge> ring;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"the square", {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, true},
      {"an inner edge's reverse is a section edge", {{0, 1}, {1, 2}, {2, 3}, {0, 2}}, false},
      {"a section edge's reverse is its triangle's edge", {{0, 1}, {1, 2}, {2, 3}, {2, 0}}, false},
      {"a section edge the cap lacks", {{0, 1}, {1, 2}, {2, 3}, {0, 3}}, false},
      {"a section edge twice", {{0, 1}, {1, 2}, {2, 3}, {0, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CapInput input{kSquare, c.ring, 0};
    EXPECT_EQ(plainly_valid_cap(input, cap), c.valid);
    EXPECT_EQ(check_cap_triangles(input, cap),
              c.valid ? std::nullopt : std::optional(JobError::invalid_output));
  }
}

TEST(CapCheck, FaceOfTriangle) {
  const auto section = build_profile(Profile{rectangle(0, 0, 10, 10, "w"), {}, 5});
  ASSERT_TRUE(section.has_value());
  const auto extrusion = Extrusion::from_profile(*section, {{0, 1, 2}, {0, 2, 3}});
  ASSERT_TRUE(extrusion.has_value());
  ASSERT_EQ(extrusion->triangles.size(), 12u);
  const auto top = TriangleFace{.kind = FaceKind::top_cap, .wall_id = {}};
  const auto bottom = TriangleFace{.kind = FaceKind::bottom_cap, .wall_id = {}};
  const auto wall = [](std::string_view id) {
    return TriangleFace{.kind = FaceKind::wall, .wall_id = id};
  };
  // The list runs through the top cap, the bottom cap and then two triangles for each wall in
  // order: 2 + 2 + 4·2 = 12. The thirteenth entry asks for index 12, one past the end, and expects
  // no face.
  const std::vector<std::optional<TriangleFace>> want = {
      top,        top,        bottom,     bottom,     wall("w0"), wall("w0"),  wall("w1"),
      wall("w1"), wall("w2"), wall("w2"), wall("w3"), wall("w3"), std::nullopt};
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(face_of_triangle(*extrusion, i), want[i]);
  }
  // Fewer than two triangles per wall: nothing is classified.
  Extrusion short_list = *extrusion;
  // Four walls need 4·2 = 8 triangles, so 7 are too few. Index 0 would otherwise be a top cap
  // triangle, which shows that the whole list is judged before the single index.
  short_list.triangles.resize(7);
  EXPECT_EQ(face_of_triangle(short_list, 0), std::nullopt);
}

// Builds a reply the way a correct producer would, from the section of the profile and a CGAL cap.
// It uses EXPECT and not ASSERT because the fatal form only works in functions that return void; a
// failed step is therefore reported but not stopped here.
Extrusion reply_for(const Profile& profile, bool other_triangulation = false) {
  const auto section = build_profile(profile);
  EXPECT_TRUE(section.has_value());
  auto cap = internal::cgal_cap_section(section->cap_input());
  EXPECT_TRUE(cap.has_value());
  if (other_triangulation) {
    // The same triangles listed backwards, each from its second corner.
    std::reverse(cap->begin(), cap->end());
    // The cyclic shift keeps the orientation: (0,1,2) becomes (1,2,0), still counter-clockwise.
    for (Triangle& t : *cap) t = {t[1], t[2], t[0]};
  }
  auto extrusion = Extrusion::from_profile(*section, *cap);
  EXPECT_TRUE(extrusion.has_value());
  return *extrusion;
}

TEST(CapCheck, ProfileOutput) {
  const Profile square{rectangle(0, 0, 10, 10, "w"), {}, 5};
  const Profile holed{circle("o", {0, 0}, 1000000), {rectangle(-100, -100, 100, 100, "h")}, 9};
  const Profile unbounded{rectangle(0, 0, 10, 10, "w"), {}, 0};
  const Extrusion good = reply_for(holed);
  // Edits a copy, so every row differs from the accepted reply in one respect only and the rows do
  // not affect each other.
  const auto with = [&](auto edit) {
    Extrusion e = good;
    edit(e);
    return e;
  };
  const auto square_cap = [&](std::vector<Triangle> cap) {
    auto e = Extrusion::from_profile(*build_profile(square), std::move(cap));
    EXPECT_TRUE(e.has_value());
    return *e;
  };
  struct Case {
    const char* name;
    const Profile* profile;
    Extrusion reply;
    std::optional<JobError> result;
  };
  // Both diagonals of the square pass, so a cap is judged by rules and not compared with one fixed
  // triangulation. The chord error is refused at one above as well as one below, so it must match
  // exactly. The change by 2^100 would be lost if only the low 64 bits were compared. The
  // unbounded profile has depth 0 and yields bounds even for an empty reply, so a fault of the
  // profile takes precedence over one of the reply.
  const std::vector<Case> cases = {
      {"the reply itself", &holed, good, std::nullopt},
      {"listed in another order", &holed, reply_for(holed, true), std::nullopt},
      {"square, one diagonal", &square, square_cap({{0, 1, 2}, {0, 2, 3}}), std::nullopt},
      {"square, the other diagonal", &square, square_cap({{0, 1, 3}, {1, 2, 3}}), std::nullopt},
      {"chord error + 1", &holed, with([](Extrusion& e) { ++e.chord_error_nm; }),
       JobError::invalid_output},
      {"chord error - 1", &holed, with([](Extrusion& e) { --e.chord_error_nm; }),
       JobError::invalid_output},
      {"area term + 1", &holed, with([](Extrusion& e) { e.measure.polygon_twice_nm2.value += 1; }),
       JobError::invalid_output},
      {"diameter term in the high word", &holed,
       with([](Extrusion& e) { e.measure.diameter_squared_nm2.value += Int128{1} << 100; }),
       JobError::invalid_output},
      {"depth", &holed, with([](Extrusion& e) { e.measure.depth_nm += 1; }),
       JobError::invalid_output},
      {"a vertex moved", &holed, with([](Extrusion& e) { e.vertices_nm[3].z += 1; }),
       JobError::invalid_output},
      {"a vertex more", &holed, with([](Extrusion& e) { e.vertices_nm.push_back({}); }),
       JobError::invalid_output},
      {"a wall triangle changed", &holed,
       with([](Extrusion& e) { std::swap(e.triangles.back()[0], e.triangles.back()[1]); }),
       JobError::invalid_output},
      {"a triangle more", &holed, with([](Extrusion& e) {
         e.triangles.push_back({0, 1, 2});
       }),
       JobError::invalid_output},
      {"fewer triangles than the cap", &holed,
       with([](Extrusion& e) { e.triangles.resize(e.vertices_nm.size() / 4); }),
       JobError::invalid_output},
      {"no triangles", &holed, with([](Extrusion& e) { e.triangles.clear(); }),
       JobError::invalid_output},
      {"a cap triangle turned", &holed,
       with([](Extrusion& e) { std::swap(e.triangles[0][1], e.triangles[0][2]); }),
       JobError::invalid_output},
      {"a wall id renamed", &holed, with([](Extrusion& e) { e.wall_ids[0] = "x"; }),
       JobError::invalid_output},
      {"a wall id more", &holed, with([](Extrusion& e) { e.wall_ids.push_back("o"); }),
       JobError::invalid_output},
      {"unbounded profile, its own shape", &unbounded, square_cap({{0, 1, 2}, {0, 2, 3}}),
       JobError::bounds},
      {"unbounded profile, empty reply", &unbounded, Extrusion{}, JobError::bounds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_profile_output(*c.profile, c.reply), c.result);
  }
}

TEST(CapCheck, ProfileV2Output) {
  auto s = WireSlot::validate({End{"p0", {0, 0}, "e0"}, End{"p1", {1000000, 0}, "e1"}},
                              {"lo", "hi"}, 200000);
  ASSERT_TRUE(s.has_value());
  const ProfileV2 profile{
      ProfileBoundary{*s}, {ProfileBoundary{circle("c", {500000, 0}, 40000)}}, 12};
  const ProfileView view = ProfileView::of(profile);
  const auto section = build_profile_v2_extrusion(view, 32, 4096);
  ASSERT_TRUE(section.has_value());
  const auto cap = internal::cgal_cap_section(section->cap_input());
  ASSERT_TRUE(cap.has_value());
  const auto reply = Extrusion::from_profile(*section, *cap);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(check_profile_v2_output_core(view, *reply), std::nullopt);
  Extrusion changed = *reply;
  // The new id is one that the slot already uses, so looking up whether an id occurs somewhere in
  // the profile would not be enough to refuse it.
  changed.wall_ids.back() = "e0";
  EXPECT_EQ(check_profile_v2_output_core(view, changed), JobError::invalid_output);
  ProfileV2 deep = profile;
  // The depth is 10^12 + 1, while the reply was made for depth 12. The expected result is bounds
  // and not invalid_output, so the profile is judged before the reply is compared with it.
  deep.depth_nm = 1000000000001;
  EXPECT_EQ(check_profile_v2_output_core(ProfileView::of(deep), *reply), JobError::bounds);
}

}  // namespace
}  // namespace hv::profiles
