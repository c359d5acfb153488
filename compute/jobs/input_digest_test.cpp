// Input digests: the byte layouts checked by hand and against the reference script
// testdata/input_digest.py, written from the layout tables rather than from this code.
#include "compute/jobs/input_digest.hpp"
#include "compute/solids/digest_encoding.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "compute/jobs/testing/sketch_testing.hpp"
#include "compute/solids/testing/curve_testing.hpp"
#include "platform/hex.hpp"
#include "platform/json_record.hpp"
#include "platform/sha256.hpp"

namespace hv::jobs {
namespace {

// A byte string built the way the layout tables describe it.
struct Bytes {
  std::vector<std::uint8_t> b;
  Bytes& text(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Appends the low `width` bytes of v, lowest first, and drops the rest: le(5000, 8) gives 0x88,
  // 0x13 and six zero bytes. The width must not exceed 8, since a shift by 64 bits is undefined.
  Bytes& le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& f64(double v) { return le(std::bit_cast<std::uint64_t>(v), 8); }
  Bytes& f32(float v) { return le(std::bit_cast<std::uint32_t>(v), 4); }
  // Hashes the whole string in one call, whereas the code under test feeds its hasher piece by
  // piece; equal digests therefore mean equal concatenated bytes.
  [[nodiscard]] std::string digest() const { return platform::lower_hex(platform::sha256(b)); }
};

profiles::ProfileBoundary circle(std::string id, std::int64_t x, std::int64_t y, std::int64_t d) {
  return profiles::ProfileBoundary{profiles::Contour{profiles::Circle{std::move(id), {x, y}, d}}};
}

// The triangle is the same for every caller, so two polygons from here differ only in their ids.
// Callers pass three ids, one for each corner listed.
profiles::ProfileBoundary polygon(std::vector<std::string> ids) {
  return profiles::ProfileBoundary{
      profiles::Contour{profiles::Polygon{{{0, 0}, {100000, 0}, {100000, 50000}}, std::move(ids)}}};
}

// The prefix goes in front of all six ids, so slots with different prefixes share none: "k" gives
// kp1, ke1, kp2, ke2, ks1 and ks2. Both ends lie at the same y.
profiles::WireSlot slot(std::string prefix, std::int64_t x0, std::int64_t x1, std::int64_t y) {
  auto s = profiles::WireSlot::validate({profiles::End{prefix + "p1", {x0, y}, prefix + "e1"},
                                         profiles::End{prefix + "p2", {x1, y}, prefix + "e2"}},
                                        {prefix + "s1", prefix + "s2"}, 20000);
  // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and does not
  // compile in a function that must return one.
  EXPECT_TRUE(s.has_value());
  return *s;
}

solids::CornerFillet fillet(std::string wall, std::string a, std::string b, profiles::Role role,
                            solids::Sense sense, std::int64_t r) {
  return solids::CornerFillet{solids::Corner{{std::move(a), std::move(b)}, role, sense},
                              std::move(wall), r};
}

Operation extrude(double w, double h, double d) {
  return make_operation<OperationKind::extrude>(Operation::Extrude{w, h, d});
}

TEST(InputDigest, ExtrudeAndPreviewBytes) {
  Bytes e;
  e.text("hv1/extrude/mm").f64(10).f64(20).f64(5);
  // The prefix is 14 bytes and the three doubles are 8 each: 14 + 24 = 38.
  ASSERT_EQ(e.b.size(), 38u);
  EXPECT_EQ(input_sha256(extrude(10, 20, 5)), e.digest());

  // The points come first in the struct and are empty here, so they contribute only their
  // four-byte zero count. The twelve floats of the rows then make 48 bytes.
  Operation::Preview preview{{}, {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12.5f}}}};
  Bytes p;
  p.text("hv1/preview/mm").le(0, 4);
  for (const auto& row : preview.rows) {
    for (const float v : row) p.f32(v);
  }
  ASSERT_EQ(p.b.size(), 14u + 4u + 48u);
  EXPECT_EQ(input_sha256(make_operation<OperationKind::preview>(preview)), p.digest());
}

TEST(InputDigest, IdentifiersCarryTheirLength) {
  // An empty id is its eight zero length bytes.
  const profiles::Profile empty_id{profiles::Contour{profiles::Circle{"", {1, -1}, 7}}, {}, 5};
  Bytes b;
  b.text("hv1/profile/").text("xy-profile-nm-v1").le(5000, 8).le(5, 8).le(0, 8);
  // Coordinates are signed, and -1 converted to unsigned is eight 0xff bytes, the two's complement
  // form the encoder has to produce.
  b.le(1, 1).le(0, 8).le(1, 8).le(static_cast<std::uint64_t>(-1), 8).le(7, 8);
  EXPECT_EQ(input_sha256(make_operation<OperationKind::profile>(empty_id)), b.digest());

  const auto with_ids = [](std::vector<std::string> ids) {
    return input_sha256(make_operation<OperationKind::profile_v2>(
        profiles::ProfileV2{polygon(std::move(ids)), {}, 5}));
  };
  // Joined without lengths, both lists read "abcd". Only the length in front of each id keeps them
  // apart.
  EXPECT_NE(with_ids({"ab", "c", "d"}), with_ids({"a", "bc", "d"}));
}

TEST(InputDigest, OrderAndSchemaChangeTheDigest) {
  const profiles::ProfileV2 two{
      polygon({"a", "b", "c"}), {circle("h1", 10, 10, 2000), circle("h2", 20, 20, 2000)}, 5};
  profiles::ProfileV2 swapped = two;
  // Both holes stay in the part and only their positions change, so the encoder must keep the list
  // order and not sort by id.
  std::swap(swapped.holes[0], swapped.holes[1]);
  EXPECT_NE(input_sha256(make_operation<OperationKind::profile_v2>(two)),
            input_sha256(make_operation<OperationKind::profile_v2>(swapped)));

  const profiles::Profile v1{profiles::Contour{profiles::Circle{"c", {0, 0}, 9000}},
                             {profiles::Contour{profiles::Circle{"h", {1, 1}, 100}}},
                             5};
  const profiles::ProfileV2 v2{circle("c", 0, 0, 9000), {circle("h", 1, 1, 100)}, 5};
  EXPECT_NE(input_sha256(make_operation<OperationKind::profile>(v1)),
            input_sha256(make_operation<OperationKind::profile_v2>(v2)));
  // The same contours under the version 2 schema differ from version 1 only in the schema text.
  platform::Sha256 as_v2;
  // Calls the encoder directly with the version 1 schema text, a pairing input_sha256 does not
  // make for a profile_v2 operation.
  solids::hash_profile_v2(v2, "xy-profile-nm-v1", as_v2);
  EXPECT_EQ(input_sha256(make_operation<OperationKind::profile>(v1)),
            platform::lower_hex(as_v2.finish()));

  const auto a = fillet("f1", "a", "b", profiles::Role::outline, solids::Sense::convex, 100000);
  const auto b = fillet("f2", "b", "c", profiles::Role::outline, solids::Sense::concave, 200000);
  // The source profile is the same on both sides, so the difference can come only from the order
  // of the fillets.
  EXPECT_NE(
      input_sha256(make_operation<OperationKind::profile_round>(solids::RoundPart{v2, {a, b}})),
      input_sha256(make_operation<OperationKind::profile_round>(solids::RoundPart{v2, {b, a}})));
}

// ---- The reference script ---------------------------------------------------------------------

std::vector<std::string> run_script(const std::vector<std::string>& requests) {
  // One file per test: the tests of this suite may run at the same time.
  const std::string input = testing::TempDir() + "input_digest_" +
                            testing::UnitTest::GetInstance()->current_test_info()->name() +
                            ".jsonl";
  {
    // The inner block closes the stream, which flushes the requests to disk before the script
    // opens the file.
    std::ofstream file(input);
    for (const std::string& r : requests) file << r << "\n";
  }
  // HV_TEST_DATA must be a string literal macro, as it is joined to its neighbours at compile
  // time. The quotes keep a temporary path with spaces as one shell word.
  const std::string command = "/usr/bin/python3 " HV_TEST_DATA "/input_digest.py < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  // The EXPECT above records the failure but does not stop, so this return keeps the null pipe out
  // of fgetc and pclose. The caller then fails on its line count.
  if (pipe == nullptr) return lines;
  std::string line;
  // c is an int so that EOF stays distinct from the byte 0xff.
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
    // A line counts only once its newline arrives; text after the last newline is dropped.
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  // Reading to the end comes first, so the script is not cut off while writing. pclose returns its
  // wait status, which makes a script that exits with an error fail the test even if its lines
  // look right.
  EXPECT_EQ(pclose(pipe), 0);
  std::remove(input.c_str());
  return lines;
}

std::string fmt_point(const profiles::Point2& p) {
  return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
}

// Inputs for the comparison with the script, picked for values that encoders easily get wrong:
// negative coordinates, 1000000000000, which needs more than 32 bits, empty strings, -0.0f and
// decimals such as 0.1 that binary cannot hold exactly. The sketch lists P2, P10, P1, which is
// neither text nor numeric order, so a disagreement over ordering shows up.
std::vector<Operation> script_operations() {
  using internal::coincident;
  using internal::fixed;
  using internal::horizontal;
  using internal::offset;
  using internal::point;
  using internal::vertical;
  const profiles::ProfileV2 with_slot{
      polygon({"a", "b", "c"}),
      {profiles::ProfileBoundary{slot("", 20000, 60000, 20000)}, circle("h", 80000, 20000, 9000)},
      1000};
  return {
      make_operation<OperationKind::profile>(profiles::Profile{
          profiles::Contour{profiles::Polygon{{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}},
                                              {"w", "x", "y", "z"}}},
          {profiles::Contour{profiles::Circle{"hole", {500, -500}, 200}}},
          7}),
      make_operation<OperationKind::profile>(
          profiles::Profile{profiles::Contour{profiles::Circle{"disc", {-3, 4}, 20000}}, {}, 1}),
      make_operation<OperationKind::profile_v2>(with_slot),
      make_operation<OperationKind::profile_many>(profiles::ProfileV2{
          circle("o", 0, 0, 1000000), {circle("h1", 1, 2, 3000), circle("h2", -4, 5, 3000)}, 9}),
      make_operation<OperationKind::profile_round>(solids::RoundPart{
          with_slot,
          {fillet("f1", "a", "b", profiles::Role::outline, solids::Sense::convex, 10000),
           fillet("f2", "ss1", "c", profiles::Role::opening, solids::Sense::concave, -5)}}),
      make_operation<OperationKind::sketch>(
          Sketch{{point("P2", -7, 1000000000000), point("P10", 3, -4), point("P1", 0, 9)},
                 {offset("c10", Axis::y, "P10", "P2", -250), fixed("c1", Axis::x, "P1", -1000),
                  horizontal("c2", "P1", "P10"), vertical("c3", "P10", "P2"),
                  coincident("c4", "P2", "P2")},
                 Drag{"P1", {5, 6}}}),
      extrude(40, 20.5, 0.1),
      make_operation<OperationKind::curve_prism>(
          solids::PrismPart{solids::internal::dome_fixture()}),
      make_operation<OperationKind::curve_prism>(solids::PrismPart{curves::Boundary{
          "other", -1, {solids::internal::arc_span("w", 3, -4, "+7", "x", "", true)}, {{}}}}),
      make_operation<OperationKind::preview>(
          Operation::Preview{{{0.1f, -1.5f, 3e38f}, {1e-7f, 0, -0.0f}},
                             {{{1, 0, 0, 0.25f}, {0, 1, 0, -0.5f}, {0, 0, 1, 1e-3f}}}}),
  };
}

TEST(InputDigest, TheReferenceScriptAgrees) {
  const auto ops = script_operations();
  std::vector<std::string> requests;
  // Each operation goes to the script as the JSON that write_operation produces, so a mistake in
  // that writer can also show up here as a digest mismatch.
  for (const Operation& op : ops) requests.push_back(R"({"op":)" + write_operation(op) + "}");
  const solids::Stock stock{
      polygon({"a", "b", "c"}),
      5000,
      {solids::Cut{"k1", profiles::ProfileBoundary{slot("k", 20000, 60000, 20000)},
                   solids::Limit::Through{}},
       solids::Cut{"k2", circle("c", 80000, 20000, 9000), solids::Limit::FromTop{100}}}};
  // This request goes last and has no entry in ops. The loop below therefore stops at ops.size(),
  // and lines.back() is the answer to this one: the encoded bytes in hex, not a digest.
  requests.push_back(R"({"stock_profile":)" + platform::write_json_compact(stock) +
                     R"(,"schema":"xy-pocket-nm-v1"})");
  const auto lines = run_script(requests);
  // Fatal, because the loop and lines.back() below rely on one line per request.
  ASSERT_EQ(lines.size(), requests.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(requests[i]);
    EXPECT_EQ(input_sha256(ops[i]), lines[i]);
  }
  // The stock profile bytes: their digest equals the digest of the stream hash_stock_profile
  // feeds.
  const std::string& hex = lines.back();
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  // Head 12 + 15 + 3·8, the polygon (1 + 8 + 3·9 + 8 + 3·16), the slot (1 + 6·(8 + 3) + 5·8),
  // the circle (1 + 9 + 3·8).
  EXPECT_EQ(bytes.size(), 51u + 92u + 107u + 34u);
  platform::Sha256 h;
  solids::hash_stock_profile(stock, "xy-pocket-nm-v1", h);
  EXPECT_EQ(platform::lower_hex(h.finish()), platform::lower_hex(platform::sha256(bytes)));
}

// Builds the JSON by hand. Each separator is written before an item unless it is the first, so
// empty lists come out as []. Wall ids and the schema go in unescaped and must not contain quotes
// or backslashes.
std::string section_request(const profiles::ProfileSection& s, std::string_view schema) {
  std::string vertices, edges, walls;
  for (std::size_t i = 0; i < s.vertices.size(); ++i) {
    vertices += (i ? "," : "") + fmt_point(s.vertices[i]);
  }
  for (std::size_t i = 0; i < s.edges.size(); ++i) {
    edges += (i ? ",[" : "[") + std::to_string(s.edges[i].from) + "," +
             std::to_string(s.edges[i].to) + "]";
  }
  for (std::size_t i = 0; i < s.wall_ids.size(); ++i) {
    walls += (i ? ",\"" : "\"") + s.wall_ids[i] + "\"";
  }
  return R"({"section":{"vertices":[)" + vertices + R"(],"edges":[)" + edges + R"(],"wall_ids":[)" +
         walls + R"(]},"schema":")" + std::string(schema) + R"("})";
}

TEST(InputDigest, SectionDigestAgreesWithTheReferenceScript) {
  const auto circle_section = profiles::build_profile(
      profiles::Profile{profiles::Contour{profiles::Circle{"bore", {0, 0}, 20000}}, {}, 5000});
  ASSERT_TRUE(circle_section.has_value());
  // The circle becomes a polygon of more than 8 vertices, which leaves the cut to three wall ids
  // below shorter than the vertex list.
  ASSERT_GT(circle_section->vertices.size(), 8u);
  // A short wall-id list: the full vertex count, then only as many entries as it holds.
  profiles::ProfileSection short_walls = *circle_section;
  short_walls.wall_ids.resize(3);
  const auto lines = run_script({section_request(*circle_section, "xy-profile-round-nm-v1"),
                                 section_request(short_walls, "xy-profile-round-nm-v1")});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(solids::section_sha256(*circle_section, "xy-profile-round-nm-v1"), lines[0]);
  EXPECT_EQ(solids::section_sha256(short_walls, "xy-profile-round-nm-v1"), lines[1]);

  Bytes b;
  // The count is that of all vertices, although only three entries follow. Each entry holds the
  // vertex, the two edge indices at two bytes each, and the wall id behind its length.
  b.text("hv1/section/").text("xy-profile-round-nm-v1").le(circle_section->vertices.size(), 8);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& v = circle_section->vertices[i];
    b.le(static_cast<std::uint64_t>(v.x), 8).le(static_cast<std::uint64_t>(v.y), 8);
    b.le(circle_section->edges[i].from, 2).le(circle_section->edges[i].to, 2);
    b.le(circle_section->wall_ids[i].size(), 8).text(circle_section->wall_ids[i]);
  }
  EXPECT_EQ(solids::section_sha256(short_walls, "xy-profile-round-nm-v1"), b.digest());
  // Same section, other schema text: the schema has to be part of the hash.
  EXPECT_NE(solids::section_sha256(*circle_section, "xy-profile-round-nm-v1"),
            solids::section_sha256(*circle_section, "xy-profile-many-nm-v1"));
}

}  // namespace
}  // namespace hv::jobs
