/*
 * Exercises the profile rounding job from request to checked reply. Hand-written requests fix
 * which ones are refused, and one reply is altered field by field to see what the reply check
 * catches. A generator then makes random parts, and each one that prepares is capped, finished
 * into a reply, rebuilt and checked again. The caps come from a CGAL helper, so the cap check
 * faces triangles made independently of the rounding code.
 */
#include "compute/solids/round_jobs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/testing/corner_testing.hpp"

namespace hv::solids {
namespace {

using internal::fillet;
using internal::kMm;
using internal::rectangle;
using internal::square_profile;
using profiles::internal::boundary;
using profiles::internal::circle;

TEST(RoundJobs, PreparationRefusesWithBounds) {
  std::vector<CornerFillet> many;
  for (int i = 0; i < 513; ++i) {
    // Zero padding makes byte order match number order: 7 becomes f007x, ahead of f010x. The ids
    // thus ascend strictly, and the list's length alone, one past 512, breaks the list rules.
    many.push_back(fillet(
        "b", "r", "f" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i) + "x",
        kMm));
  }
  struct Case {
    const char* name;
    profiles::ProfileV2 profile;
    std::vector<CornerFillet> fillets;
    bool prepared;
  };
  // The rows 9999 and 10000 differ by one and so pin the lower limit of the radius. Like the
  // unknown wall and the touched hole, 9999 comes in a well-ordered list, so its refusal stems
  // from the rounding or meshing behind the order check.
  const Case cases[] = {
      {"no fillets", square_profile(), {}, false},
      {"513 fillets", square_profile(), many, false},
      {"a then ab",
       square_profile(),
       {fillet("b", "r", "a", kMm), fillet("r", "t", "ab", kMm)},
       true},
      {"ab then a",
       square_profile(),
       {fillet("b", "r", "ab", kMm), fillet("r", "t", "a", kMm)},
       false},
      {"equal wall ids",
       square_profile(),
       {fillet("b", "r", "a", kMm), fillet("r", "t", "a", kMm)},
       false},
      {"corner walls descending", square_profile(), {fillet("r", "b", "a", kMm)}, false},
      {"corner walls equal", square_profile(), {fillet("b", "b", "a", kMm)}, false},
      {"unknown wall", square_profile(), {fillet("b", "x", "a", kMm)}, false},
      {"radius 9999", square_profile(), {fillet("b", "r", "a", 9999)}, false},
      {"radius 10000", square_profile(), {fillet("b", "r", "a", 10000)}, true},
      {"fillet touching a hole",
       square_profile({boundary(rectangle({8'500'000, 500'000}, {9'500'000, 3 * kMm}, "h"))}),
       {fillet("b", "r", "a", kMm)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoundPart part{c.profile, c.fillets};
    const auto section = prepare_round_profile(part);
    EXPECT_EQ(section.has_value(), c.prepared);
    if (!section) {
      EXPECT_EQ(section.error(), profiles::JobError::bounds);
    }
  }
  // Without the ordering rules the reversed corner walls round all the same.
  EXPECT_TRUE(build_round_profile({square_profile(), {fillet("r", "b", "a", kMm)}}).has_value());
  EXPECT_EQ(build_round_profile({square_profile(), {}}).error(), profiles::JobError::bounds);
}

// The request is built three times and compared in full, because a reply is checked by digest
// against a rebuilt section; one differing byte would refuse a correct reply.
TEST(RoundJobs, EveryBuildGivesTheSameSection) {
  const RoundPart part{square_profile({boundary(circle("c", {5 * kMm, 5 * kMm}, 2 * kMm))}),
                       {fillet("b", "r", "a", kMm), fillet("l", "t", "b2", 2 * kMm)}};
  const auto bounds = prepare_round_profile(part);
  const auto finisher = prepare_round_profile(part);
  const auto check = build_round_profile(part);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(*finisher, *bounds);
  EXPECT_EQ(*check, *bounds);
  EXPECT_EQ(section_sha256(*check, kRoundSchema), section_sha256(*bounds, kRoundSchema));
}

TEST(RoundJobs, FinishAndCheckTheReply) {
  const RoundPart part{square_profile(), {fillet("b", "r", "a", kMm)}};
  const auto section = prepare_round_profile(part);
  ASSERT_TRUE(section.has_value());
  const auto cap = profiles::internal::cgal_cap_section(section->cap_input());
  ASSERT_TRUE(cap.has_value());
  // A rounded square of V vertices is answered with V − 2 triangles.
  EXPECT_EQ(cap->size(), section->vertices.size() - 2);
  const auto reply = finish_round_output(*section, *cap);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->measure, section->measure);
  EXPECT_EQ(reply->section_sha256, section_sha256(*section, kRoundSchema));
  EXPECT_EQ(reply->section_sha256.size(), 64u);
  EXPECT_EQ(reply->triangles, *cap);
  EXPECT_EQ(check_profile_round_output(*reply, *section).value(), *section);

  // Swapping two corners reverses the winding of one triangle. The count still fits, so the
  // refusal comes from the cap check.
  std::vector<profiles::Triangle> flipped = *cap;
  std::swap(flipped[0][1], flipped[0][2]);
  EXPECT_EQ(finish_round_output(*section, flipped).error(), profiles::JobError::invalid_output);

  // Broken replies are refused before their triangles are looked at: each keeps a cap of
  // out-of-range indices that the cap check would refuse.
  MeasuredMesh unchecked = *reply;
  for (profiles::Triangle& t : unchecked.triangles) t = {60000, 60001, 60002};
  EXPECT_TRUE(check_profile_round_output(unchecked, *section).has_value());
  struct Case {
    const char* name;
    void (*change)(MeasuredMesh&);
  };
  const Case cases[] = {
      {"one triangle short", [](MeasuredMesh& m) { m.triangles.pop_back(); }},
      {"one triangle more", [](MeasuredMesh& m) { m.triangles.push_back(m.triangles.back()); }},
      {"twice area off by one", [](MeasuredMesh& m) { m.measure.polygon_twice_nm2.value += 1; }},
      {"squared diameters off by one",
       [](MeasuredMesh& m) { m.measure.diameter_squared_nm2.value -= 1; }},
      {"depth off by one", [](MeasuredMesh& m) { m.measure.depth_nm += 1; }},
      {"upper-case digest",
       [](MeasuredMesh& m) {
         // The digest is compared byte for byte, so the same hex value in upper case does not
         // match.
         for (char& c : m.section_sha256) c = static_cast<char>(std::toupper(c));
       }},
      {"empty digest", [](MeasuredMesh& m) { m.section_sha256.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuredMesh broken = unchecked;
    c.change(broken);
    EXPECT_EQ(check_profile_round_output(broken, *section).error(),
              profiles::JobError::invalid_output);
  }
}

// The seeds of the round part fuzz target are requests that prepare.
TEST(RoundJobs, FuzzSeedsPrepare) {
  const std::filesystem::path dir =
      std::filesystem::path(HV_SOURCE_DIR) / "tools/fuzz-seeds/round_part_fuzz";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto part = platform::read_json<RoundPart>(text);
    ASSERT_TRUE(part.has_value()) << part.error().text();
    EXPECT_TRUE(prepare_round_profile(*part).has_value());
    ++seeds;
  }
  // The exact count keeps an emptied directory, over which the loop would do nothing, from
  // passing; adding a seed means raising it.
  EXPECT_EQ(seeds, 5);
}

// Random rectangular outlines with rectangular and circular holes on a grid of 10 mm cells, and
// fillets on random corners of the outline and of the rectangular holes.
RoundPart random_round_part(std::mt19937_64& rng) {
  const auto uniform = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  const std::int64_t cells_x = uniform(2, 6);
  const std::int64_t cells_y = uniform(2, 6);
  const profiles::Point2 hi{cells_x * 10 * kMm, cells_y * 10 * kMm};
  RoundPart part{internal::profile(boundary(rectangle({0, 0}, hi, "o"))), {}};
  std::vector<CornerFillet> fillets;
  const auto add_corners = [&](const std::string& p, std::int64_t largest, profiles::Role role,
                               Sense sense) {
    // The walls stand in ring order, and corner k lies between wall k and the one before it: for k
    // = 0, (0 + 3) % 4 = 3 pairs l with b.
    const std::string walls[] = {p + "b", p + "r", p + "t", p + "l"};
    for (int k = 0; k < 4; ++k) {
      if (uniform(0, 2) == 0) continue;
      const std::string& a = walls[(k + 3) % 4];
      const std::string& b = walls[k];
      // min and max put the two names in ascending order, which the list rules demand: the corner
      // of ol and ob is given as ob, ol. The wall id stays empty until the list is shuffled.
      fillets.push_back(
          fillet(std::min(a, b), std::max(a, b), "", uniform(10000, largest), role, sense));
    }
  };
  // A side is at least two cells, 20 kMm, so two outline fillets of up to 4 kMm never meet on it.
  // They can reach a hole, though: a fillet of 4 kMm at the origin has its centre at (4, 4), about
  // 4.24 from a hole corner at (1, 1), which it therefore cuts.
  add_corners("o", 4 * kMm, profiles::Role::outline, Sense::convex);
  for (std::int64_t cy = 0; cy < cells_y; ++cy) {
    for (std::int64_t cx = 0; cx < cells_x; ++cx) {
      const profiles::Point2 cell{cx * 10 * kMm, cy * 10 * kMm};
      const std::string p = "h" + std::to_string(cy * cells_x + cx);
      switch (uniform(0, 2)) {
        case 0:
          break;
        case 1: {
          // The low corner is 1 to 4 kMm into the cell and the sides are 1 to 5 kMm, so the far
          // side is at most 9 kMm in and rectangles of neighbouring cells stay apart.
          const profiles::Point2 lo{cell.x + uniform(kMm, 4 * kMm), cell.y + uniform(kMm, 4 * kMm)};
          const profiles::Point2 top{lo.x + uniform(kMm, 5 * kMm), lo.y + uniform(kMm, 5 * kMm)};
          part.source.holes.push_back(boundary(rectangle(lo, top, p)));
          // Half the shorter side is the most that two fillets on that side can each take without
          // overlapping.
          add_corners(p, std::min(top.x - lo.x, top.y - lo.y) / 2, profiles::Role::opening,
                      Sense::concave);
          break;
        }
        default:
          part.source.holes.push_back(boundary(
              circle(p, {cell.x + uniform(3 * kMm, 7 * kMm), cell.y + uniform(3 * kMm, 7 * kMm)},
                     uniform(20000, 4 * kMm))));
      }
    }
  }
  // Ids are given after the shuffle: the corners then come in random order while the ids still
  // ascend, as preparation demands. Three digits are enough, since 36 holes and the outline have
  // at most 148 corners.
  std::shuffle(fillets.begin(), fillets.end(), rng);
  for (std::size_t k = 0; k < fillets.size(); ++k) {
    fillets[k].wall_id = "f" + std::string(3 - std::to_string(k).size(), '0') + std::to_string(k);
  }
  part.fillets = std::move(fillets);
  return part;
}

TEST(RoundJobs, PreparedSectionsCapAndCheck) {
  // The fixed seed repeats a run on one standard library; the distributions and the shuffle may
  // differ between libraries, so the totals at the end only have loose lower bounds.
  std::mt19937_64 rng(17);
  int prepared = 0;
  int refused = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const RoundPart part = random_round_part(rng);
    const auto section = prepare_round_profile(part);
    if (!section) {
      EXPECT_EQ(section.error(), profiles::JobError::bounds);
      ++refused;
      continue;
    }
    ++prepared;
    const auto triangles = profiles::check_cap_input(section->cap_input());
    ASSERT_TRUE(triangles.has_value());
    const auto cap = profiles::internal::cgal_cap_section(section->cap_input());
    ASSERT_TRUE(cap.has_value());
    EXPECT_EQ(cap->size(), *triangles);
    EXPECT_EQ(profiles::check_cap_triangles(section->cap_input(), *cap), std::nullopt);
    const auto reply = finish_round_output(*section, *cap);
    ASSERT_TRUE(reply.has_value());
    // The reply is checked against a section built anew from the request, and its triangles are
    // then tested apart because check_profile_round_output only counts them.
    const auto rebuilt = prepare_round_profile(part);
    ASSERT_TRUE(rebuilt.has_value());
    const auto checked = check_profile_round_output(*reply, *rebuilt);
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(profiles::check_cap_triangles(checked->cap_input(), reply->triangles), std::nullopt);
  }
  // Both answers occur often enough to mean something.
  EXPECT_GT(prepared, 100);
  EXPECT_GT(refused, 10);
}

}  // namespace
}  // namespace hv::solids
