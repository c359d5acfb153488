/*
 * Checks the fixture reader and writer against each other, against a stored canonical text and
 * against exact error values. Inputs start as records or as edited JSON text. Helpers build rings
 * and put them into an otherwise valid fixture, and a small unchecked serializer turns records
 * into text, so that fixtures the writer refuses can still reach the reader. Most tables run such
 * inputs through the read, write and region calls and expect the same verdict from each call they
 * make. The later tests cover limits, errors passed up from paths and regions, and the way back
 * from a built path to a ring.
 */
#include "curves/fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace hv::curves {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of FixtureError itself. Inside the unnamed namespace below it would not be found.
void PrintTo(const FixtureError& e, std::ostream* os) { *os << debug_text(e); }

namespace {

// Binary mode keeps line ends untranslated, which the byte-for-byte comparisons need. A file that
// cannot be opened gives an empty string rather than an error here.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Read during static initialization, before any test runs. A failed read therefore shows up first
// as a wrong size in QuarterDiscIsAFixedPoint.
const std::string kQuarterDisc = read_file(HV_TEST_DATA "/quarter_disc.json");

// The text with the first occurrence of `from` replaced; fails the test when it is missing.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  // Only the first match changes: replacing the line curve in the quarter disc alters e1 and
  // leaves e3 alone. A missing pattern is a non-fatal failure, and the text comes back unedited,
  // so the calling test carries on.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The quarter disc as records: a (0, 0), b (1000, 0), c (0, 1000); e1 a to b, e2 the
// counter-clockwise arc about the origin to c, e3 back to a.
Fixture quarter_disc() {
  // The vertices already stand in id order, so these records equal what is read back from the
  // canonical text. The arc's centre is stored doubled, which lets it lie on half nanometres; the
  // origin doubles to (0, 0).
  Fixture f;
  f.schema = "arc-prism-fixture-nm-v1";
  f.model_id = "m1";
  f.depth_nm = 5000;
  f.outline.vertices = {{"a", {0, 0}}, {"b", {1000, 0}}, {"c", {0, 1000}}};
  f.outline.edges = {{"e1", "a", "b", Curve::Line{}},
                     {"e2", "b", "c", Curve::Center{{0, 0}, false}},
                     {"e3", "c", "a", Curve::Line{}}};
  return f;
}

// A ring of line edges through `points` in order, vertices v0, v1, ... and edges <prefix>0, ...
Ring polygon(const std::string& prefix, const std::vector<Pair64>& points) {
  // The end index wraps with the modulo, so the last edge returns to v0. Two points give the edges
  // v0 to v1 and v1 to v0. From eleven points on, the vertices are no longer in byte order, since
  // v10 sorts before v2.
  Ring r;
  for (std::size_t i = 0; i < points.size(); ++i) {
    r.vertices.push_back({fmt::format("v{}", i), points[i]});
    r.edges.push_back({fmt::format("{}{}", prefix, i), fmt::format("v{}", i),
                       fmt::format("v{}", (i + 1) % points.size()), Curve::Line{}});
  }
  return r;
}

// Corners run counter-clockwise from the lower left: square(0, 0, 10) gives (0, 0), (10, 0), (10,
// 10), (0, 10).
std::vector<Pair64> square(std::int64_t x, std::int64_t y, std::int64_t side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// A convex n-gon of radius r about (x, y), counter-clockwise.
std::vector<Pair64> round_polygon(std::int64_t x, std::int64_t y, double r, std::size_t n) {
  // Rounding moves a point by at most half a nanometre on each axis, so the radius must be large
  // for the corner count or the polygon stops being convex. With r = 1e6 and n = 512 each corner
  // stands about 75 nm outside the chord between its neighbours, far more than rounding can undo.
  std::vector<Pair64> points;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    points.push_back({x + std::llround(r * std::cos(a)), y + std::llround(r * std::sin(a))});
  }
  return points;
}

Fixture with_rings(Ring outline, std::vector<Ring> openings) {
  // Schema, model id and depth come from the quarter disc and are valid, so a refusal can only
  // stem from the rings passed in.
  Fixture f = quarter_disc();
  f.outline = std::move(outline);
  f.openings = std::move(openings);
  return f;
}

// The fixture's text as the writer lays it out, without checking the fixture: for inputs that
// write_fixture would refuse.
std::string text_of(const Fixture& f) {
  // Vertices are written in the order they are held, not sorted as write_fixture does. Ids go in
  // without JSON escaping, so they must not contain quotes or backslashes.
  const auto ring_text = [](const Ring& r) {
    std::string s = "{\"vertices\":[";
    for (std::size_t i = 0; i < r.vertices.size(); ++i) {
      const NamedPoint& v = r.vertices[i];
      s += fmt::format("{}{{\"id\":\"{}\",\"position_nm\":[{},{}]}}", i ? "," : "", v.id,
                       v.position_nm[0], v.position_nm[1]);
    }
    s += "],\"edges\":[";
    for (std::size_t i = 0; i < r.edges.size(); ++i) {
      const FixtureSpan& e = r.edges[i];
      // A line is the default; the chain below overrides it for each of the three arc kinds. A new
      // curve kind needs its own branch, or it would silently be written as a line.
      std::string curve = "{\"kind\":\"line\"}";
      if (const auto* t = std::get_if<Curve::Through>(&e.curve)) {
        curve = fmt::format("{{\"kind\":\"through\",\"via\":\"{}\"}}", t->via);
      } else if (const auto* g = std::get_if<Curve::Tangent>(&e.curve)) {
        curve = fmt::format("{{\"kind\":\"tangent\",\"from\":\"{}\"}}", g->from);
      } else if (const auto* c = std::get_if<Curve::Center>(&e.curve)) {
        curve = fmt::format("{{\"kind\":\"center\",\"twice_center_nm\":[{},{}],\"clockwise\":{}}}",
                            c->twice_center_nm[0], c->twice_center_nm[1], c->clockwise);
      }
      s += fmt::format("{}{{\"id\":\"{}\",\"start\":\"{}\",\"end\":\"{}\",\"curve\":{}}}",
                       i ? "," : "", e.id, e.start, e.end, curve);
    }
    return s + "]}";
  };
  std::string s = fmt::format(
      "{{\"schema\":\"{}\",\"model_id\":\"{}\",\"depth_nm\":{},\"outline\":{},\"openings\":[",
      f.schema, f.model_id, f.depth_nm, ring_text(f.outline));
  for (std::size_t i = 0; i < f.openings.size(); ++i) {
    s += (i ? "," : "") + ring_text(f.openings[i]);
  }
  return s + "]}";
}

TEST(Fixture, QuarterDiscIsAFixedPoint) {
  // Size and final newline are checked first and end the test on failure, so a missing or altered
  // data file is reported as such and not as a writer error.
  ASSERT_EQ(kQuarterDisc.size(), 435u);
  ASSERT_EQ(kQuarterDisc.back(), '\n');
  const auto written = write_fixture(quarter_disc());
  ASSERT_TRUE(written.has_value()) << debug_text(written.error());
  EXPECT_EQ(*written, kQuarterDisc);

  const auto read = read_fixture(kQuarterDisc);
  ASSERT_TRUE(read.has_value()) << debug_text(read.error());
  EXPECT_EQ(read->fixture, quarter_disc());
  ASSERT_EQ(read->region.rings.size(), 1u);
  EXPECT_EQ(read->region.rings[0].edges.size(), 3u);
  // The braces make a vector of one element with value 0, one entry for the single ring, not an
  // empty vector.
  EXPECT_EQ(read->region.orientations, std::vector<std::uint8_t>{0});
  EXPECT_EQ(read->region, *fixture_region(quarter_disc()));
  // A refused write becomes the empty string, which cannot equal the expected text, so value_or
  // keeps the comparison valid without a separate check.
  EXPECT_EQ(write_fixture(read->fixture).value_or(""), kQuarterDisc);
}

TEST(Fixture, EveryPrefixIsRefused) {
  // The final newline is dropped because the text without it is already a complete value, and that
  // prefix would be accepted. The loop runs from the empty text to the one lacking just the
  // closing brace; the last line confirms that the whole text reads.
  const std::string json = kQuarterDisc.substr(0, kQuarterDisc.size() - 1);
  for (std::size_t n = 0; n < json.size(); ++n) {
    SCOPED_TRACE(n);
    const auto got = read_fixture(std::string_view(json).substr(0, n));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), FixtureError::of(FixtureErrorKind::bad_json));
  }
  EXPECT_TRUE(read_fixture(json).has_value());
}

TEST(Fixture, VertexOrderIsFreeWhenReadAndCanonicalWhenWritten) {
  Fixture shuffled = quarter_disc();
  // The order becomes c, b, a. Edges name vertices by id, not by index, so the swap changes no
  // geometry.
  std::swap(shuffled.outline.vertices[0], shuffled.outline.vertices[2]);
  EXPECT_EQ(write_fixture(shuffled).value_or(""), kQuarterDisc);

  // Indented, keys in another order, "kind" last, vertices c, a, b: read as it stands.
  const std::string loose = R"( {
    "openings": [], "depth_nm": 5000, "model_id": "m1",
    "schema": "arc-prism-fixture-nm-v1",
    "outline": {
      "edges": [
        {"curve": {"kind": "line"}, "end": "b", "start": "a", "id": "e1"},
        {"id": "e2", "start": "b", "end": "c",
         "curve": {"clockwise": false, "twice_center_nm": [0, 0], "kind": "center"}},
        {"id": "e3", "start": "c", "end": "\u0061", "curve": {"kind": "line"}}
      ],
      "vertices": [
        {"position_nm": [0, 1000], "id": "c"},
        {"id": "a", "position_nm": [0, 0]},
        {"id": "b", "position_nm": [1000, 0]}
      ]
    }
  }
)";
  // The end of e3 is spelled with a JSON escape for the letter a. It resolves to vertex a only if
  // strings are unescaped before references are looked up.
  const auto read = read_fixture(loose);
  ASSERT_TRUE(read.has_value()) << debug_text(read.error());
  ASSERT_EQ(read->fixture.outline.vertices.size(), 3u);
  // The reader keeps the order of the text; sorting happens when writing. Reading and then
  // comparing fixtures therefore distinguishes vertex orders, while comparing written texts does
  // not.
  EXPECT_EQ(read->fixture.outline.vertices[0].id, "c");
  EXPECT_EQ(read->fixture.outline.vertices[1].id, "a");
  EXPECT_EQ(write_fixture(read->fixture).value_or(""), kQuarterDisc);

  // Ids are ordered by their bytes.
  const std::vector<std::string> ids = {"p2", "0", "p10", ".x", "a", "-x", "p1", "P1"};
  // Eight points on a large circle give a valid ring whatever the ids are, so the test depends on
  // the order of names alone.
  Ring ring = polygon("e", round_polygon(0, 0, 1000000, ids.size()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ring.vertices[i].id = ids[i];
    ring.edges[i].start = ids[i];
    // Vertex i also ends the edge before it. For i = 0 that is edge (0 + 8 - 1) % 8 = 7; adding
    // the size first keeps the unsigned index from wrapping below zero.
    ring.edges[(i + ids.size() - 1) % ids.size()].end = ids[i];
  }
  const auto text = write_fixture(with_rings(ring, {}));
  ASSERT_TRUE(text.has_value()) << debug_text(text.error());
  const auto reread = read_fixture(*text);
  ASSERT_TRUE(reread.has_value());
  std::vector<std::string> order;
  for (const NamedPoint& v : reread->fixture.outline.vertices) order.push_back(v.id);
  // In ASCII '-' precedes '.', then come digits, capitals and small letters. Comparison goes byte
  // by byte and not by number, so p10 stands before p2.
  EXPECT_EQ(order, (std::vector<std::string>{"-x", ".x", "0", "P1", "a", "p1", "p10", "p2"}));
  EXPECT_EQ(write_fixture(reread->fixture).value_or(""), *text);
}

// Each row edits the valid quarter-disc text and names the exact error, or none. Rows that combine
// two faults fix the order of the checks, so moving a check in the reader can break them even when
// each fault is still detected.
TEST(Fixture, ReadErrors) {
  using K = FixtureErrorKind;
  const std::string q = kQuarterDisc;
  const std::string id32(32, 'm');
  // This triangle reuses the outline's point ids a, b and c, which is allowed because point ids
  // belong to their ring. Its edge ids are new, because those must differ across the whole region.
  const std::string opening_a =
      R"({"vertices":[{"id":"a","position_nm":[100,100]},{"id":"b","position_nm":[200,100]},)"
      R"({"id":"c","position_nm":[100,200]}],"edges":[{"id":"o1","start":"a","end":"b",)"
      R"("curve":{"kind":"line"}},{"id":"o2","start":"b","end":"c","curve":{"kind":"line"}},)"
      R"({"id":"o3","start":"c","end":"a","curve":{"kind":"line"}}]})";
  // The added ring is the first opening, so errors in it carry ring index 1; the outline is ring
  // 0.
  const auto with_opening = [&](const std::string& ring) {
    return replaced(q, R"("openings":[])", R"("openings":[)" + ring + "]");
  };
  // An opening whose vertex "p" only the via of a through arc names.
  const std::string via_opening =
      R"({"vertices":[{"id":"a","position_nm":[100,100]},{"id":"b","position_nm":[300,100]},)"
      R"({"id":"p","position_nm":[200,150]}],"edges":[{"id":"o1","start":"a","end":"b",)"
      R"("curve":{"kind":"line"}},{"id":"o2","start":"b","end":"a","curve":{"kind":"through",)"
      R"("via":"p"}}]})";
  // An expected value without an error means the text must be read.
  struct Case {
    const char* name;
    std::string text;
    std::expected<void, FixtureError> expected;
  };
  const auto err = [](FixtureErrorKind k) -> std::expected<void, FixtureError> {
    return std::unexpected(FixtureError::of(k));
  };
  const auto point = [](FixtureErrorKind k, const char* id,
                        std::size_t ring) -> std::expected<void, FixtureError> {
    return std::unexpected(FixtureError::point(k, id, ring));
  };
  const std::expected<void, FixtureError> ok;
  // Bounds are tried on both sides: a depth of 10^12 is read and 10^12 + 1 is bad_depth. Spellings
  // such as 5e3, 5000.0 and -0 fail earlier, as bad_json, and so does 9223372036854775808, which
  // is 2^63 and one more than a signed 64-bit integer holds. In the row with unused q and p, q
  // comes first in the text but p is reported.
  const Case cases[] = {
      {"schema in another case", replaced(q, "arc-prism", "Arc-prism"), err(K::bad_schema)},
      {"no schema", replaced(q, R"("schema":"arc-prism-fixture-nm-v1",)", ""), err(K::bad_json)},
      {"model id of 32 bytes", replaced(q, R"("m1")", "\"" + id32 + "\""), ok},
      {"model id of 33 bytes", replaced(q, R"("m1")", "\"" + id32 + "m\""), err(K::bad_model_id)},
      {"empty model id", replaced(q, R"("m1")", R"("")"), err(K::bad_model_id)},
      {"model id with a slash", replaced(q, R"("m1")", R"("m/1")"), err(K::bad_model_id)},
      {"depth 1", replaced(q, "5000", "1"), ok},
      {"depth 10^12", replaced(q, "5000", "1000000000000"), ok},
      {"depth 0", replaced(q, "5000", "0"), err(K::bad_depth)},
      {"depth -5", replaced(q, "5000", "-5"), err(K::bad_depth)},
      {"depth 10^12 + 1", replaced(q, "5000", "1000000000001"), err(K::bad_depth)},
      {"depth 5e3", replaced(q, "5000", "5e3"), err(K::bad_json)},
      {"depth 5000.0", replaced(q, "5000", "5000.0"), err(K::bad_json)},
      {"depth -0", replaced(q, "5000", "-0"), err(K::bad_json)},
      {"depth beyond 64 bits", replaced(q, "5000", "9223372036854775808"), err(K::bad_json)},
      {"byte-order mark", "\xEF\xBB\xBF" + q, err(K::bad_json)},
      {"text after the value", q + "x", err(K::bad_json)},
      {"unknown key", replaced(q, R"("depth_nm")", R"("x":1,"depth_nm")"), err(K::bad_json)},
      {"unknown key in a curve", replaced(q, R"({"kind":"line"})", R"({"kind":"line","via":"a"})"),
       err(K::bad_json)},
      {"kind twice", replaced(q, R"({"kind":"line"})", R"({"kind":"line","kind":"line"})"),
       err(K::bad_json)},
      {"unknown kind", replaced(q, R"({"kind":"line"})", R"({"kind":"spline"})"), err(K::bad_json)},
      {"no openings key", replaced(q, R"(,"openings":[])", ""), err(K::bad_json)},
      {"point as an array", replaced(q, R"({"id":"a","position_nm":[0,0]})", R"(["a",[0,0]])"),
       err(K::bad_json)},
      {"position of three", replaced(q, "[1000,0]", "[1000,0,0]"), err(K::bad_json)},
      {"clockwise as a number", replaced(q, R"("clockwise":false)", R"("clockwise":0)"),
       err(K::bad_json)},
      {"same point id in two rings", with_opening(opening_a), ok},
      {"via-only vertex is used", with_opening(via_opening), ok},
      {"duplicate vertex id",
       replaced(q, R"({"id":"c","position_nm":[0,1000]})",
                R"({"id":"c","position_nm":[0,1000]},{"id":"a","position_nm":[5,5]})"),
       point(K::bad_point_id, "a", 0)},
      {"bad vertex id in an opening",
       with_opening(replaced(opening_a, R"("id":"c")", R"("id":"c/")")),
       point(K::bad_point_id, "c/", 1)},
      {"reference to another ring's point",
       with_opening(replaced(opening_a, R"("start":"b","end":"c")", R"("start":"b","end":"e")")),
       point(K::unknown_point, "e", 1)},
      {"unknown via", replaced(with_opening(via_opening), R"("via":"p")", R"("via":"z")"),
       point(K::unknown_point, "z", 1)},
      {"unused vertices q and p",
       with_opening(replaced(opening_a, R"({"id":"c","position_nm":[100,200]})",
                             R"({"id":"c","position_nm":[100,200]},{"id":"q","position_nm":[1,)"
                             R"(1]},{"id":"p","position_nm":[2,2]})")),
       point(K::unused_point, "p", 1)},
      // Where several checks fail, the earliest in reading order is reported.
      {"schema and model id", replaced(replaced(q, "arc-prism", "Arc-prism"), R"("m1")", R"("")"),
       err(K::bad_schema)},
      {"model id and depth 0", replaced(replaced(q, R"("m1")", R"("m/1")"), "5000", "0"),
       err(K::bad_model_id)},
      {"point as an array and a repeated vertex id",
       replaced(replaced(q, R"({"id":"a","position_nm":[0,0]})", R"(["a",[0,0]])"),
                R"({"id":"c","position_nm":[0,1000]})",
                R"({"id":"c","position_nm":[0,1000]},{"id":"b","position_nm":[5,5]})"),
       err(K::bad_json)},
      {"bad vertex id before an unknown reference",
       with_opening(replaced(replaced(opening_a, R"("id":"c")", R"("id":"c/")"),
                             R"("start":"b","end":"c")", R"("start":"b","end":"e")")),
       point(K::bad_point_id, "c/", 1)},
      {"unknown reference before an unused vertex",
       with_opening(replaced(replaced(opening_a, R"({"id":"c","position_nm":[100,200]})",
                                      R"({"id":"c","position_nm":[100,200]},)"
                                      R"({"id":"q","position_nm":[1,1]})"),
                             R"("start":"b","end":"c")", R"("start":"b","end":"e")")),
       point(K::unknown_point, "e", 1)},
      {"unused outline vertex before a bad opening",
       replaced(replaced(q, R"({"id":"c","position_nm":[0,1000]})",
                         R"({"id":"c","position_nm":[0,1000]},{"id":"q","position_nm":[1,1]})"),
                R"("openings":[])",
                R"("openings":[)" + replaced(opening_a, R"("id":"c")", R"("id":"c/")") + "]"),
       point(K::unused_point, "q", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_fixture(c.text);
    if (c.expected) {
      EXPECT_TRUE(got.has_value()) << debug_text(got.error());
    } else {
      // This must end the test on failure, because calling error() on a result that holds a value
      // is undefined.
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.expected.error()) << debug_text(got.error());
      EXPECT_EQ(got.error().code(), static_cast<std::uint8_t>(c.expected.error().kind));
    }
  }
}

TEST(Fixture, CountsAndSizes) {
  using K = FixtureErrorKind;
  // The side of 10^7 leaves room for all the small openings, so the geometry stays valid and the
  // counts alone decide.
  const Ring outline = polygon("o", square(0, 0, 10000000));
  std::vector<Ring> openings;
  for (int k = 0; k < 33; ++k) {
    // Openings lie six to a row, 10^6 apart. For k = 32 that is column 2, row 5, with its corner
    // at (2100000, 5100000). The prefix with k in it keeps edge ids distinct between rings.
    openings.push_back(polygon(fmt::format("h{}.", k), square(100000 + 1000000 * (k % 6),
                                                              100000 + 1000000 * (k / 6), 1000)));
  }
  const std::vector<Ring> first32(openings.begin(), openings.begin() + 32);
  Ring outline_unused = outline;
  outline_unused.vertices.push_back({"zz", {1, 1}});
  // The outline and the seven openings below have 512 edges each, 8 * 512 = 4096 in all. The
  // radius of 10^9 easily encloses the openings, whose centres reach only 3 * 10^7 from the
  // origin.
  const Ring big = polygon("o", round_polygon(0, 0, 1e9, 512));
  std::vector<Ring> seven;
  for (int k = 0; k < 7; ++k) {
    seven.push_back(
        polygon(fmt::format("h{}.", k), round_polygon((k - 3) * 10000000, 0, 1e6, 512)));
  }
  std::vector<Ring> seven_and_more = seven;
  seven_and_more.push_back(polygon("x", square(-100, -100, 10)));

  Ring two_edges = polygon("o", {{0, 0}, {1000, 0}});
  // The doubled centre (1000, 0) means (500, 0), so this is a half circle of radius 500 from
  // (1000, 0) back to (0, 0). With the line it encloses an area, which two straight edges could
  // not.
  two_edges.edges[1].curve = Curve::Center{{1000, 0}, false};
  Ring five_vertices = two_edges;
  // Each edge can use at most two points of its own, its start and one via or from point. Two
  // edges thus use at most four, and a fifth vertex is refused by count, before the unused points
  // are reported by name.
  for (int i = 0; i < 3; ++i) five_vertices.vertices.push_back({fmt::format("u{}", i), {i, 7}});

  struct Case {
    const char* name;
    Fixture fixture;
    std::expected<void, FixtureError> expected;
  };
  const auto err = [](K k) -> std::expected<void, FixtureError> {
    return std::unexpected(FixtureError::of(k));
  };
  const std::expected<void, FixtureError> ok;
  Ring one_edge = polygon("o", {{0, 0}, {1000, 0}});
  // Both vertices stay, so the edge count is what is too small.
  one_edge.edges.pop_back();
  const Case cases[] = {
      {"32 openings", with_rings(outline, first32), ok},
      {"33 openings", with_rings(outline, openings), err(K::bad_counts)},
      // The counts are checked before any ring is looked at.
      {"33 openings and an unused outline vertex", with_rings(outline_unused, openings),
       err(K::bad_counts)},
      {"a ring of 2 edges", with_rings(two_edges, {}), ok},
      {"a ring of 1 edge", with_rings(one_edge, {}), err(K::bad_counts)},
      {"2 edges and 5 vertices", with_rings(five_vertices, {}), err(K::bad_counts)},
      {"512 edges", with_rings(big, {}), ok},
      {"513 edges", with_rings(polygon("o", round_polygon(0, 0, 1e9, 513)), {}),
       err(K::bad_counts)},
      {"4096 edges in all", with_rings(big, seven), ok},
      {"4097 edges in all", with_rings(big, seven_and_more), err(K::bad_counts)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same fixture goes in once as text and once as records, so the limits must hold on both
    // routes.
    const auto got = read_fixture(text_of(c.fixture));
    const auto region = fixture_region(c.fixture);
    if (c.expected) {
      EXPECT_TRUE(got.has_value()) << debug_text(got.error());
      EXPECT_TRUE(region.has_value());
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.expected.error()) << debug_text(got.error());
      EXPECT_EQ(region.error(), c.expected.error());
      EXPECT_EQ(write_fixture(c.fixture).error(), c.expected.error());
    }
  }
}

TEST(Fixture, SizeLimit) {
  // Padding with white space: 2097152 bytes are decoded, one more is refused unread.
  std::string text = kQuarterDisc;
  // White space after a JSON value is legal, so the padded text differs from a valid one in length
  // alone.
  text.resize(kMaxFixtureBytes, ' ');
  EXPECT_TRUE(read_fixture(text).has_value());
  text.push_back(' ');
  EXPECT_EQ(read_fixture(text).error(), FixtureError::of(FixtureErrorKind::text_too_large));
  text[0] = 'x';  // refused for its size before it is looked at
  EXPECT_EQ(read_fixture(text).error(), FixtureError::of(FixtureErrorKind::text_too_large));
}

TEST(Fixture, PathAndRegionErrors) {
  Fixture same_edge_twice = quarter_disc();
  same_edge_twice.outline.edges[2].id = "e1";
  // An edge id repeated within one ring is caught while that ring's path is built, and arrives as
  // the path's own error together with the ring index.
  PathError invalid_name;
  invalid_name.code = PathErrorKind::invalid_name;
  invalid_name.id = "e1";

  Fixture across_rings = quarter_disc();
  across_rings.openings.push_back(polygon("h", {{100, 100}, {200, 100}, {100, 200}}));
  // The id is unique within the opening, so both paths build. The clash with the outline's e1
  // appears only when the rings are joined into a region, hence a region error naming ring 1.
  across_rings.openings[0].edges[0].id = "e1";

  Fixture crossing_opening = quarter_disc();
  crossing_opening.openings.push_back(
      polygon("h", {{100, 100}, {200, 100}, {100, 200}, {200, 200}}));

  // Its second and fourth edges cross at (150, 150).
  PathError crossing;
  // Edge indices count from 0: edge 1 runs from (200, 100) to (100, 200) and edge 3 from (200,
  // 200) to (100, 100).
  crossing.code = PathErrorKind::crossing;
  crossing.index = 1;
  crossing.other = 3;

  struct Case {
    const char* name;
    Fixture fixture;
    FixtureError expected;
  };
  const Case cases[] = {
      {"edge id twice in a ring", same_edge_twice, FixtureError::bad_path(invalid_name, 0)},
      {"edge id in two rings", across_rings,
       FixtureError::bad_region(RegionError::duplicate_wall(1, "e1"))},
      {"self-crossing first opening", crossing_opening, FixtureError::bad_path(crossing, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_fixture(text_of(c.fixture));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.expected) << debug_text(got.error());
    EXPECT_EQ(write_fixture(c.fixture).error(), c.expected);
  }
}

TEST(Fixture, RingFromPath) {
  // A full circle in two halves about the origin, given by a rational centre: not a fixture
  // curve.
  const auto rational = [](const char* name, NamedPoint a, NamedPoint b) {
    return EdgeSpec{EdgeSpec::Arc{name, std::move(a), std::move(b),
                                  ArcShape{ArcShape::Rational{{0, 0}, 1, false}}}};
  };
  const NamedPoint e{"e", {1000, 0}}, w{"w", {-1000, 0}};
  const std::vector<EdgeSpec> specs = {rational("r1", e, w), rational("r2", w, e)};
  const auto path = build_path(specs, true);
  ASSERT_TRUE(path.has_value());
  // The centre is the origin, which a center curve could express, yet the arc is refused for its
  // kind and not converted.
  EXPECT_EQ(ring_from_path(*path).error(), FixtureError::of(FixtureErrorKind::rational_arc));

  // Through and tangent arcs keep their points: the via and from points become vertices.
  // The upper half of the circle about (1000, 0) through its top, then the lower half, leaving b
  // downwards.
  Ring ring;
  ring.vertices = {{"top", {1000, 1000}}, {"b", {2000, 0}}, {"a", {0, 0}}, {"f", {2000, 1000}}};
  // The tangent direction at b runs from f (2000, 1000) to b (2000, 0), straight down and so
  // square to the radius. Neither top nor f starts or ends an edge; they survive the round trip
  // only because the curves name them.
  ring.edges = {{"l", "a", "b", Curve::Through{"top"}}, {"t", "b", "a", Curve::Tangent{"f"}}};
  const auto built = path_from_ring(ring, 0);
  ASSERT_TRUE(built.has_value()) << debug_text(built.error());
  const auto back = ring_from_path(*built);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->edges, ring.edges);
  // The ring above lists its vertices out of order on purpose of the comparison: the path gives
  // them back by id, as a, b, f, top.
  std::vector<NamedPoint> sorted = ring.vertices;
  std::sort(sorted.begin(), sorted.end(),
            [](const NamedPoint& x, const NamedPoint& y) { return x.id < y.id; });
  EXPECT_EQ(back->vertices, sorted);
}

}  // namespace
}  // namespace hv::curves
