/*
 * Takes stocks through the pocket job from plan to checked reply, and compares the pocket digests
 * with those of a reference script. `evaluate` gives the tests a section, CGAL's caps for it and
 * the output built from them. `closed` and `six_volume` then judge the assembled mesh by
 * arithmetic of their own, so they do not lean on the checks under test. Refusals are tables of
 * rows, run both directly and through the jobs layer, which has to reach the same verdict from the
 * stock alone. The digest tests collect one JSON line per request and one expected digest beside
 * it, so both lists must grow in the same order.
 */
#include "compute/solids/pocket_output.hpp"
#include "compute/jobs/part_operations.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/job_testing.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/profiles/testing/many_testing.hpp"
#include "compute/profiles/testing/script_testing.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/testing/pocket_testing.hpp"
#include "platform/hex.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {
namespace {

using internal::cut;
using internal::kPocketThickness;
using internal::square_stock;
using profiles::internal::circle;

// Short name for the stock thickness, used where a test needs a depth or a height of the full
// stock.
constexpr std::int64_t T = kPocketThickness;

// A stock, its section, CGAL's caps and the output formed from them.
struct Evaluated {
  PocketSection section;
  // One triangle list per face section, in section order, with indices that count from 0 within
  // that face.
  std::vector<std::vector<profiles::Triangle>> caps;
  VolumeMesh output;
};

// Runs the steps in the order the job needs: the section first, caps made for that section, then
// the output. A failure in one of them is caught here, so the tests can use all three fields
// without checking.
Evaluated evaluate(const Stock& stock) {
  auto section = run_pocket(stock);
  HV_CHECK(section.has_value(), "a test stock runs");
  auto caps = internal::cgal_pocket_caps(*section);
  HV_CHECK(caps.has_value(), "CGAL caps every face section");
  // The caps are passed as a copy, because `build_pocket_output` takes its list by value and the
  // originals are still moved into the result below.
  auto output = build_pocket_output(*section, *caps);
  HV_CHECK(output.has_value(), "CGAL's caps are accepted");
  return {std::move(*section), std::move(*caps), std::move(*output)};
}

// Every directed edge met exactly once by its reverse, and by nothing else.
bool closed(const PocketTriangleMesh& mesh) {
  // Keys are ordered pairs, so 3→7 and 7→3 are two entries. Two neighbouring triangles with the
  // same sense run their shared edge in opposite directions and give one count to each entry.
  std::map<std::pair<std::uint16_t, std::uint16_t>, int> edges;
  for (const profiles::Triangle& t : mesh.triangles) {
    // `(k + 1) % 3` leads the last corner back to the first: triangle (4, 5, 9) adds 4→5, 5→9 and
    // 9→4.
    for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    // A count of 2 means two triangles run the edge the same way, as when one is turned over or
    // repeated; a missing reverse means a hole. The reverse's own count is tested too, so a 1
    // against 2 also fails.
    if (count != 1 || reverse == edges.end() || reverse->second != 1) return false;
  }
  return true;
}

// Six times the signed volume: Σ p0 · (p1 × p2) over the triangles.
profiles::Int128 six_volume(const PocketTriangleMesh& mesh) {
  profiles::Int128 sum = 0;
  for (const profiles::Triangle& t : mesh.triangles) {
    const profiles::Point3 a = mesh.vertices[t[0]];
    const profiles::Point3 b = mesh.vertices[t[1]];
    const profiles::Point3 c = mesh.vertices[t[2]];
    // Widened before multiplying: three coordinates of 10^7 multiply to 10^21, far past the
    // 9.2·10^18 that a signed 64-bit integer holds.
    const profiles::Int128 cx = profiles::Int128{b.y} * c.z - profiles::Int128{b.z} * c.y;
    const profiles::Int128 cy = profiles::Int128{b.z} * c.x - profiles::Int128{b.x} * c.z;
    const profiles::Int128 cz = profiles::Int128{b.x} * c.y - profiles::Int128{b.y} * c.x;
    // The sum is positive when the triangles face out of the solid, so comparing it with a
    // positive value also tests the orientation that `closed` cannot tell from its mirror image.
    sum += a.x * cx + a.y * cy + a.z * cz;
  }
  return sum;
}

// Pins the fixture's exact volume terms, then follows its caps into the mesh: vertex order,
// triangle order, winding and ranges.
TEST(PocketOutput, OneFloorFixture) {
  const Evaluated e = evaluate(internal::one_floor_stock());
  EXPECT_EQ(platform::write_json_compact(e.output.volume),
            R"({"polygon_twice_nm3":[3735027712,902409669,54,0],)"
            R"("diameter_squared_depth_nm3":[1651507200,3363644721,4294967295,4294967295]})");
  ASSERT_EQ(e.output.caps.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The digest depends on the face section and its index, not on the triangles, so it can be
    // recomputed here without the caps.
    EXPECT_EQ(e.output.caps[i].section_sha256, pocket_cap_digest(e.section, i));
    EXPECT_EQ(e.output.caps[i].triangles, e.caps[i]);
  }

  const auto mesh = pocket_cap_digests(e.section, e.output);
  ASSERT_TRUE(mesh.has_value());
  EXPECT_TRUE(closed(*mesh));
  EXPECT_EQ(mesh->vertices, e.section.vertices);
  // Twice the area of the outline, in the same doubled form that `ring_twice_area` returns for the
  // floor.
  const profiles::Int128 outline = 200 * profiles::Int128{1000000000000};
  const std::vector<profiles::Point2>& floor_ring = e.section.faces[2].section.vertices;
  const profiles::Int128 floor = profiles::ring_twice_area(floor_ring);
  EXPECT_GT(floor, 0);
  // Six times a prism's volume is three times its doubled base area times its height. The full
  // stock is T high and the pocket takes 1000000 off over the floor ring. The sampled ring is
  // used, not the true circle, because the mesh has flat walls; this makes the equality exact.
  EXPECT_EQ(six_volume(*mesh), 3 * (T * outline - 1000000 * floor));

  // Caps first (top, bottom, floor), the bottom's turned over, then two triangles per wall.
  ASSERT_EQ(mesh->faces.size(), 3u + 36u);
  const std::size_t top_count = e.caps[0].size();
  EXPECT_EQ(mesh->faces[0], (FaceRange{e.section.faces[0].face, 0, top_count}));
  EXPECT_EQ(mesh->faces[1].first, top_count);
  EXPECT_EQ(mesh->faces[1].face.kind, PocketFaceKind::bottom);
  for (std::size_t k = 0; k < e.caps[1].size(); ++k) {
    const profiles::Triangle t = e.caps[1][k];
    // The top section has 36 vertices, numbered 0 to 35, so the bottom's local index 0 becomes 36
    // in the joined vertex list.
    const auto b = static_cast<std::uint16_t>(36);
    // The last two corners trade places, which reverses the winding: a local (0, 1, 2) must appear
    // as (36, 38, 37).
    EXPECT_EQ(mesh->triangles[top_count + k],
              (profiles::Triangle{static_cast<std::uint16_t>(t[0] + b),
                                  static_cast<std::uint16_t>(t[2] + b),
                                  static_cast<std::uint16_t>(t[1] + b)}));
  }
  // Range 3 is the first wall, after the three caps.
  EXPECT_EQ(mesh->faces[3].face.kind, PocketFaceKind::wall);
  EXPECT_EQ(mesh->faces[3].end - mesh->faces[3].first, 2u);
  // The last range has to end at the last triangle, or some triangles would belong to no face.
  EXPECT_EQ(mesh->faces.back().end, mesh->triangles.size());
}

TEST(PocketOutput, EveryLimitClosesAndChecks) {
  const Stock stock = internal::every_limit_stock();
  const Evaluated e = evaluate(stock);
  // Top, bottom, then the five cuts with a floor in cut order.
  std::vector<std::string> order;
  // Top and bottom belong to no cut and carry an empty id; a floor carries the id of its cut.
  for (const FaceSection& f : e.section.faces) order.push_back(f.face.id);
  EXPECT_EQ(order,
            (std::vector<std::string>{"", "", "top", "bottom", "bore-top", "bore-bottom", "slot"}));
  const auto mesh = check_pocket_reply(stock, e.output);
  ASSERT_TRUE(mesh.has_value());
  EXPECT_TRUE(closed(*mesh));
  EXPECT_GT(six_volume(*mesh), 0);
  // `std::nullopt` means that no failure was found, so the jobs layer accepts the same output.
  EXPECT_EQ(jobs::check_output(jobs::make_operation<jobs::OperationKind::pocket>(stock),
                               jobs::make_output<jobs::OperationKind::pocket>(e.output)),
            std::nullopt);
}

// Changes one thing at a time in a good reply and expects the refusal from the direct check and
// from the jobs layer alike.
TEST(PocketOutput, RepliesThatDoNotFitAreRefused) {
  const Stock stock = internal::one_floor_stock();
  const Evaluated e = evaluate(stock);
  // Flips through the unsigned type, where shifting a one up to bit 127 is well defined; in the
  // signed type that bit is the sign.
  const auto flip = [](profiles::WideInt& w, int bit) {
    w.value = static_cast<profiles::Int128>(static_cast<profiles::UInt128>(w.value) ^
                                            (profiles::UInt128{1} << bit));
  };
  struct Row {
    const char* name;
    std::function<void(VolumeMesh&)> change;
    // Empty for a reply that must be accepted.
    std::optional<profiles::JobError> failure;
  };
  // The rows follow the order of the checks: caps and their number, volume, digests, then
  // triangles. The last four leave volume, cap count and digests as they were, so the assembly has
  // to refuse them. Index 36 in the top cap is one past its own 0 to 35, yet it names a real
  // vertex of the joined list, so the bound must be that of the face.
  const std::vector<Row> rows = {
      {"unchanged", [](VolumeMesh&) {}, std::nullopt},
      {"top and bottom caps exchanged", [](VolumeMesh& m) { std::swap(m.caps[0], m.caps[1]); },
       profiles::JobError::invalid_output},
      {"caps rotated",
       [](VolumeMesh& m) { std::rotate(m.caps.begin(), m.caps.begin() + 1, m.caps.end()); },
       profiles::JobError::invalid_output},
      {"one cap too many", [](VolumeMesh& m) { m.caps.push_back(m.caps.back()); },
       profiles::JobError::invalid_output},
      {"one cap too few", [](VolumeMesh& m) { m.caps.pop_back(); },
       profiles::JobError::invalid_output},
      {"no caps", [](VolumeMesh& m) { m.caps.clear(); }, profiles::JobError::invalid_output},
      {"twice-area volume bit 0", [&](VolumeMesh& m) { flip(m.volume.polygon_twice_nm3, 0); },
       profiles::JobError::invalid_output},
      {"twice-area volume bit 127", [&](VolumeMesh& m) { flip(m.volume.polygon_twice_nm3, 127); },
       profiles::JobError::invalid_output},
      {"diameter volume bit 64",
       [&](VolumeMesh& m) { flip(m.volume.diameter_squared_depth_nm3, 64); },
       profiles::JobError::invalid_output},
      {"volume terms exchanged",
       [](VolumeMesh& m) {
         // Both terms have the same type, so a mix-up of the two would compile; the check must
         // notice it by value.
         std::swap(m.volume.polygon_twice_nm3, m.volume.diameter_squared_depth_nm3);
       },
       profiles::JobError::invalid_output},
      {"upper-case floor digest",
       [](VolumeMesh& m) {
         // Digits stay as they are and letters change, so the text differs although it spells the
         // same hash: digests are compared as lower-case text.
         for (char& c : m.caps[2].section_sha256) c = static_cast<char>(std::toupper(c));
       },
       profiles::JobError::invalid_output},
      {"a bottom triangle turned over",
       [](VolumeMesh& m) { std::swap(m.caps[1].triangles[0][1], m.caps[1].triangles[0][2]); },
       profiles::JobError::invalid_output},
      {"a floor triangle missing", [](VolumeMesh& m) { m.caps[2].triangles.pop_back(); },
       profiles::JobError::invalid_output},
      {"top and floor triangles exchanged",
       [](VolumeMesh& m) { std::swap(m.caps[0].triangles, m.caps[2].triangles); },
       profiles::JobError::invalid_output},
      {"a top index past its face", [](VolumeMesh& m) { m.caps[0].triangles[0][0] = 36; },
       profiles::JobError::invalid_output},
  };
  const jobs::Operation operation = jobs::make_operation<jobs::OperationKind::pocket>(stock);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy per row, so that one row's change does not reach the next.
    VolumeMesh reply = e.output;
    row.change(reply);
    const auto checked = pocket_cap_digests(e.section, reply);
    EXPECT_EQ(checked ? std::nullopt : std::optional(checked.error()), row.failure);
    // Here the section is not handed over; the operation carries the stock.
    EXPECT_EQ(jobs::check_output(operation, jobs::make_output<jobs::OperationKind::pocket>(reply)),
              row.failure);
  }
}

// Tries lists of two and four caps against three face sections, then a cap with one reversed
// triangle.
TEST(PocketOutput, CapListsAreCountedAndChecked) {
  const Evaluated e = evaluate(internal::one_floor_stock());
  std::vector<std::vector<profiles::Triangle>> short_list = e.caps;
  short_list.pop_back();
  EXPECT_EQ(build_pocket_output(e.section, short_list).error(), profiles::JobError::invalid_output);
  std::vector<std::vector<profiles::Triangle>> long_list = e.caps;
  long_list.push_back(e.caps[2]);
  EXPECT_EQ(assemble_pocket_mesh(e.section, long_list).error(), profiles::JobError::invalid_output);
  std::vector<std::vector<profiles::Triangle>> turned = e.caps;
  // Exchanging two corners keeps the same three vertices but reverses the triangle, so it no
  // longer runs with its neighbours.
  std::swap(turned[0][0][0], turned[0][0][1]);
  EXPECT_EQ(build_pocket_output(e.section, turned).error(), profiles::JobError::invalid_output);
}

// Separates stocks that are no pocket but still have another operation from one that has none at
// all.
TEST(PocketOutput, StocksThatAreNoPocket) {
  const auto through = [](std::string id, profiles::Point2 c) {
    // The circle gets its own id, the cut id with a "c" added, so cut ids and contour ids stay
    // distinct.
    return cut(id, circle(id + "c", c, 1000000), Limit::Through{});
  };
  struct Row {
    const char* name;
    Stock stock;
    // What `run_pocket` and `check_bounds` must both report; empty when the stock is a pocket.
    std::optional<profiles::JobError> bounds;
    std::optional<jobs::OperationKind>
        operation;  // of pocket_operation_for_stock, when it succeeds
  };
  // Stocks with no blind cut fail as a pocket but fall back to a profile operation, and the slot
  // asks for `profile_v2`. The cut of depth T is refused everywhere, since a depth from the top
  // must be less than the thickness.
  const std::vector<Row> rows = {
      {"no cut", square_stock(), profiles::JobError::bounds, jobs::OperationKind::profile},
      {"only through cuts",
       square_stock({through("a", {3000000, 3000000}), through("b", {7000000, 7000000})}),
       profiles::JobError::bounds, jobs::OperationKind::profile},
      {"a through slot",
       square_stock({{"s",
                      profiles::ProfileBoundary{profiles::internal::slot(
                          "s", {2000000, 2000000}, {4000000, 2000000}, 500000)},
                      Limit::Through{}}}),
       profiles::JobError::bounds, jobs::OperationKind::profile_v2},
      {"a blind cut beside a through one",
       square_stock({through("a", {3000000, 3000000}),
                     cut("b", circle("bc", {7000000, 7000000}, 1000000), Limit::FromBottom{5})}),
       std::nullopt, jobs::OperationKind::pocket},
      {"a blind cut too deep",
       square_stock({cut("b", circle("bc", {7000000, 7000000}, 1000000), Limit::FromTop{T})}),
       profiles::JobError::bounds, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto section = run_pocket(row.stock);
    EXPECT_EQ(section ? std::nullopt : std::optional(section.error()), row.bounds);
    // Made directly, without `pocket_operation_for_stock`, so that a stock that is no pocket still
    // reaches the checks.
    const jobs::Operation pocket = jobs::make_operation<jobs::OperationKind::pocket>(row.stock);
    EXPECT_EQ(jobs::check_bounds(pocket), row.bounds);
    if (row.bounds) {
      // A good output of another stock: the reply would not fit either, but the answer has to be
      // the stock's `bounds` and not `invalid_output`.
      const VolumeMesh any = evaluate(internal::one_floor_stock()).output;
      EXPECT_EQ(jobs::check_output(pocket, jobs::make_output<jobs::OperationKind::pocket>(any)),
                row.bounds);
    }
    const auto operation = jobs::pocket_operation_for_stock(row.stock);
    EXPECT_EQ(operation ? std::optional(operation->kind()) : std::nullopt, row.operation);
    if (!operation) {
      EXPECT_EQ(operation.error(), profiles::JobError::bounds);
    }
  }
}

// The vertices, edges and wall ids of a section as the reference script reads them.
std::string section_fields(const profiles::ProfileSection& s) {
  // Builds the three lists in one pass over the vertices, so the section must hold one edge and
  // one wall id per vertex. Ids go in without JSON escaping and must not need it.
  std::string v;
  std::string e;
  std::string w;
  for (std::size_t j = 0; j < s.vertices.size(); ++j) {
    // No comma before the first entry; an empty section gives three empty arrays.
    const char* sep = j == 0 ? "" : ",";
    v += sep + fmt::format("[{},{}]", s.vertices[j].x, s.vertices[j].y);
    e += sep + fmt::format("[{},{}]", s.edges[j].from, s.edges[j].to);
    w += sep + fmt::format("\"{}\"", s.wall_ids[j]);
  }
  return fmt::format(R"("vertices":[{}],"edges":[{}],"wall_ids":[{}])", v, e, w);
}

std::string face_request(const FaceSection& face, std::string_view schema, std::size_t index) {
  // Top and bottom have no cut and send a bare null, while a floor sends its id in quotes. The
  // quotes are therefore added here and not in the format string below.
  const std::string cut_id =
      face.face.kind == PocketFaceKind::floor ? fmt::format("\"{}\"", face.face.id) : "null";
  return fmt::format(R"({{"pocket_cap":{{{},"z":{},"facing":{},"cut":{}}},"schema":"{}",)"
                     R"("index":{}}})",
                     section_fields(face.section), face.z, static_cast<int>(face.facing), cut_id,
                     schema, index);
}

TEST(PocketDigests, InputDigestsAgreeWithTheReference) {
  const Stock fixture = internal::one_floor_stock();
  const Stock every = internal::every_limit_stock();
  // Same cuts in another order, to show that the order is part of the input digest.
  Stock reordered = every;
  std::swap(reordered.cuts[1], reordered.cuts[2]);
  std::string requests;
  std::vector<std::string> expected;
  for (const Stock* stock : std::initializer_list<const Stock*>{&fixture, &every, &reordered}) {
    const jobs::Operation operation = jobs::make_operation<jobs::OperationKind::pocket>(*stock);
    // One request per line; the reference's answers are compared with `expected` position by
    // position.
    requests += R"({"op":)" + jobs::write_operation(operation) + "}\n";
    platform::Sha256 h;
    hash_pocket_input(*stock, h);
    expected.push_back(platform::lower_hex(h.finish()));
    // The solids hash and the jobs layer must agree before either is held against the script.
    EXPECT_EQ(expected.back(), jobs::input_sha256(operation));
  }
  EXPECT_EQ(profiles::internal::input_digest_reference(requests, "pocket_input.txt"), expected);
  // Positions 1 and 2 are the same stock before and after the two cuts were exchanged.
  EXPECT_NE(expected[1], expected[2]);
}

TEST(PocketDigests, CapDigestsAgreeWithTheReference) {
  const Evaluated fixture = evaluate(internal::one_floor_stock());
  const Evaluated every = evaluate(internal::every_limit_stock());
  // A copy whose schema alone is changed, so a difference in its digests can come from nothing
  // else.
  PocketSection as_stock = fixture.section;
  as_stock.schema = kStockSchema;
  std::string requests;
  std::vector<std::string> expected;
  for (const PocketSection* section :
       std::initializer_list<const PocketSection*>{&fixture.section, &every.section, &as_stock}) {
    // The index goes into the request as well as into the digest call, and both must count face
    // sections from 0 within their own section.
    for (std::size_t i = 0; i < section->faces.size(); ++i) {
      requests += face_request(section->faces[i], section->schema, i) + "\n";
      expected.push_back(pocket_cap_digest(*section, i));
    }
  }
  const std::vector<std::string> lines =
      profiles::internal::input_digest_reference(requests, "pocket_caps.txt");
  // Compared as whole lists, so a missing answer or one too many fails as well as a wrong digest.
  EXPECT_EQ(lines, expected);
  // The stock's digest of a face differs from the pocket's.
  EXPECT_NE(pocket_cap_digest(as_stock, 0), pocket_cap_digest(fixture.section, 0));
}

TEST(PocketDigests, ManySectionDigestAgreesWithTheReference) {
  const auto section = build_profile_many(jobs::internal::job_profile_many(33));
  ASSERT_TRUE(section.has_value());
  const std::string request = fmt::format(R"({{"section":{{{}}},"schema":"{}"}})",
                                          section_fields(*section), kProfileManySchema);
  // The schema reaches both sides, in the request text and as the argument of `section_sha256`.
  EXPECT_EQ(profiles::internal::input_digest_reference(request + "\n", "many_section.txt"),
            std::vector<std::string>{section_sha256(*section, kProfileManySchema)});
}

}  // namespace
}  // namespace hv::solids
