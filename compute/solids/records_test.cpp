// The payload records of the solid operations and their outputs, read as their operation or
// output hands them over (held content after a "kind" tag) and written by their own writers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "compute/solids/corner.hpp"
#include "compute/solids/plate.hpp"
#include "compute/solids/prism_part.hpp"
#include "compute/solids/result_mesh.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/stock.hpp"
#include "compute/solids/testing/payload_testing.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {
namespace {

using internal::TestOperation;
using internal::TestOutput;
using internal::write_payload;

// The refusal text of a held-content error: placed just after the tagged object.
std::string at_end(const std::string& message, const std::string& text) {
  // The column equals the length of the whole text because the fields are checked after the object
  // has been held up to its closing brace. For example, `{"kind":"revolve"}` has 18 characters, so
  // its missing field is refused at column 18. This holds for a text on one line with nothing
  // after that brace.
  return message + " at line 1 column " + std::to_string(text.size());
}

// Picks the variant that can carry T: TestOperation if it can be built from a T, otherwise
// TestOutput, so a row need not say which side it belongs to. T must stand exactly once in the
// chosen variant, because std::get_if<T> selects by type; a payload shared by two alternatives
// can't be read through here.
template <class T>
std::variant<T, std::string> read_as(const std::string& text) {
  using Carrier =
      std::conditional_t<std::is_constructible_v<TestOperation, T>, TestOperation, TestOutput>;
  auto read = platform::read_json<Carrier>(text);
  // The refusal goes into the string alternative with its position, so check_rows compares the
  // place as well as the wording.
  if (!read) return read.error().text();
  const T* payload = std::get_if<T>(&*read);
  // A text that reads well under a different tag also ends as a string. It carries no position, so
  // it can't equal an expected refusal, and in a row that expects a payload it is printed as the
  // failure message.
  if (payload == nullptr) return std::string("read as another kind");
  // Returned as a copy, since `payload` points into the local `read`.
  return *payload;
}

// Reads every row; a row expects either the payload or the refusal message (placed at the end).
template <class T>
struct Row {
  const char* name;
  std::string text;
  // A string literal in a row lands in the std::string alternative and a record in the T one, so
  // the type of this member states which outcome the row expects.
  std::variant<T, std::string> expected;
};

// A row with the wrong kind of outcome ends the table, because ASSERT returns from this function;
// a wrong payload or wording is reported and the next row still runs. ASSERT also needs the void
// return type.
template <class T>
void check_rows(const std::vector<Row<T>>& rows) {
  for (const auto& row : rows) {
    // Puts the row's name into the failures below, which would otherwise show the same source line
    // for different rows.
    SCOPED_TRACE(row.name);
    const auto got = read_as<T>(row.text);
    if (const auto* message = std::get_if<std::string>(&row.expected)) {
      // Has to stop on failure, because std::get on the alternative that is not held throws.
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << "read although refused";
      EXPECT_EQ(std::get<std::string>(got), at_end(*message, row.text));
    } else {
      // The streamed std::get is evaluated just when the assertion fails, and then `got` does hold
      // a string: the refusal or the note about another kind.
      ASSERT_TRUE(std::holds_alternative<T>(got)) << std::get<std::string>(got);
      EXPECT_TRUE(std::get<T>(got) == std::get<T>(row.expected));
    }
  }
}

// The center and the diameter are in nanometres. With ("c", 0, 0, 1000) this is the value that
// kCircle spells as text, and the read tables rely on that pairing.
profiles::ProfileBoundary circle(std::string id, std::int64_t x, std::int64_t y, std::int64_t d) {
  return profiles::ProfileBoundary{profiles::Contour{profiles::Circle{std::move(id), {x, y}, d}}};
}

// Keys and spacing follow the writer's form, since CornerRecords.WritesKeysInOrder uses this text
// as expected output and not just as input.
const std::string kCircle =
    R"({"contour":{"shape":"circle","id":"c","center_nm":[0,0],"diameter_nm":1000}})";

// ---- Stock ------------------------------------------------------------------------------------

std::string pocket_with_limit(const std::string& limit) {
  // `limit` is pasted in as raw JSON, so a caller can pass a string with its own quotes, a map or
  // a bare number. The other values (id "h", thickness 5000) have to stay equal to those in
  // pocket_of.
  return R"({"kind":"pocket","outer":)" + kCircle + R"(,"thickness_nm":5000,"cuts":[{"id":"h",)" +
         R"("boundary":)" + kCircle + R"(,"limit":)" + limit + "}]}";
}

// The value that pocket_with_limit should read as, for the same limit.
Stock pocket_of(Limit limit) {
  return Stock{circle("c", 0, 0, 1000), 5000, {Cut{"h", circle("c", 0, 0, 1000), limit}}};
}

// Reading checks structure and integer width, not geometry: a thickness of -5 and a counterbore
// depth of -1 are taken as they stand. The width check starts at 9223372036854775808, one more
// than the largest signed 64-bit value. A through limit has three accepted spellings (the bare
// name, a null value, an empty map), while the limits that carry data need the one-key map.
TEST(StockRecords, ReadTable) {
  const std::string counterbore =
      R"({"counterbore":{"wall_id":"w","diameter_nm":2000,"depth_nm":-1,"entry":"bottom"}})";
  // Shared by the rows that give an unknown name as a string and as a map key, since both are
  // refused with the same list. The order of the names is part of the expected text.
  const std::string kinds = "expected one of `through`, `from_top`, `from_bottom`, `counterbore`";
  const std::vector<Row<Stock>> rows = {
      {"no cuts", R"({"kind":"pocket","outer":)" + kCircle + R"(,"thickness_nm":5000,"cuts":[]})",
       Stock{circle("c", 0, 0, 1000), 5000, {}}},
      {"through as a string", pocket_with_limit(R"("through")"), pocket_of(Limit::Through{})},
      {"through with null", pocket_with_limit(R"({"through":null})"), pocket_of(Limit::Through{})},
      {"through with an empty map", pocket_with_limit(R"({"through":{}})"),
       pocket_of(Limit::Through{})},
      {"through with a number", pocket_with_limit(R"({"through":1})"),
       "invalid type: integer `1`, expected unit"},
      {"from_top", pocket_with_limit(R"({"from_top":1000})"), pocket_of(Limit::FromTop{1000})},
      {"from_bottom negative", pocket_with_limit(R"({"from_bottom":-7})"),
       pocket_of(Limit::FromBottom{-7})},
      {"counterbore", pocket_with_limit(counterbore),
       pocket_of(Counterbore{"w", 2000, -1, Entry::bottom})},
      {"bare from_top", pocket_with_limit(R"("from_top")"),
       "invalid type: unit variant, expected newtype variant"},
      {"bare counterbore", pocket_with_limit(R"("counterbore")"),
       "invalid type: unit variant, expected newtype variant"},
      {"two keys", pocket_with_limit(R"({"from_top":1000,"from_bottom":1000})"),
       "invalid value: map, expected map with a single key"},
      {"no key", pocket_with_limit("{}"), "invalid value: map, expected map with a single key"},
      {"a number", pocket_with_limit("5"), "invalid type: integer `5`, expected string or map"},
      {"unknown kind", pocket_with_limit(R"("blind")"), "unknown variant `blind`, " + kinds},
      {"unknown kind as a key", pocket_with_limit(R"({"blind":3})"),
       "unknown variant `blind`, " + kinds},
      {"from_top beyond 64 bits", pocket_with_limit(R"({"from_top":9223372036854775808})"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"entry side",
       pocket_with_limit(
           R"({"counterbore":{"wall_id":"w","diameter_nm":1,"depth_nm":1,"entry":"side"}})"),
       "unknown variant `side`, expected `top` or `bottom`"},
      {"entry as a one-key map",
       pocket_with_limit(
           R"({"counterbore":{"wall_id":"w","diameter_nm":2000,"depth_nm":-1,"entry":{"bottom":null}}})"),
       pocket_of(Counterbore{"w", 2000, -1, Entry::bottom})},
      {"entry as a number",
       pocket_with_limit(
           R"({"counterbore":{"wall_id":"w","diameter_nm":1,"depth_nm":1,"entry":0}})"),
       "invalid type: integer `0`, expected string or map"},
      {"counterbore extra key",
       pocket_with_limit(
           R"({"counterbore":{"wall_id":"w","diameter_nm":1,"depth_nm":1,"entry":"top","x":1}})"),
       "unknown field `x`, expected one of `wall_id`, `diameter_nm`, `depth_nm`, `entry`"},
      {"negative thickness",
       R"({"kind":"pocket","outer":)" + kCircle + R"(,"thickness_nm":-5,"cuts":[]})",
       Stock{circle("c", 0, 0, 1000), -5, {}}},
      {"thickness beyond 64 bits",
       R"({"kind":"pocket","outer":)" + kCircle +
           R"(,"thickness_nm":9223372036854775808,"cuts":[]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"stock extra key",
       R"({"kind":"pocket","outer":)" + kCircle + R"(,"thickness_nm":1,"cuts":[],"name":"x"})",
       "unknown field `name`, expected one of `outer`, `thickness_nm`, `cuts`"},
      {"cut extra key",
       R"({"kind":"pocket","outer":)" + kCircle +
           R"(,"thickness_nm":1,"cuts":[{"id":"h","boundary":)" + kCircle +
           R"(,"limit":"through","depth":1}]})",
       "unknown field `depth`, expected one of `id`, `boundary`, `limit`"},
      {"cut without limit",
       R"({"kind":"pocket","outer":)" + kCircle +
           R"(,"thickness_nm":1,"cuts":[{"id":"h","boundary":)" + kCircle + "}]}",
       "missing field `limit`"},
  };
  check_rows(rows);
}

// Here the stock is nested under its own key, so two records check their keys separately: a stray
// `name` inside it is answered with the stock's three keys, a stray `x` beside it with the part's
// two. A list of two names is worded with "or", a longer one with "one of".
TEST(StockRecords, StockPartTable) {
  // Has no "kind", because the tag belongs to the outer object and the nested stock would refuse
  // it as an unknown field.
  const std::string stock = R"({"outer":)" + kCircle + R"(,"thickness_nm":1,"cuts":[]})";
  // The radius of -5 shows that the sign is not checked on reading; the first row expects it back
  // unchanged.
  const std::string fillet =
      R"({"corner":{"walls":["a","b"],"role":"outline","sense":"convex"},"wall_id":"f",)"
      R"("radius_nm":-5})";
  const std::vector<Row<StockPart>> rows = {
      {"stock with a fillet",
       R"({"kind":"stock","stock":)" + stock + R"(,"fillets":[)" + fillet + "]}",
       StockPart{
           Stock{circle("c", 0, 0, 1000), 1, {}},
           {CornerFillet{Corner{{"a", "b"}, profiles::Role::outline, Sense::convex}, "f", -5}}}},
      {"nested name",
       R"({"kind":"stock","stock":{"outer":)" + kCircle +
           R"(,"thickness_nm":1,"cuts":[],"name":"x"},"fillets":[]})",
       "unknown field `name`, expected one of `outer`, `thickness_nm`, `cuts`"},
      {"without fillets", R"({"kind":"stock","stock":)" + stock + "}", "missing field `fillets`"},
      {"part extra key", R"({"kind":"stock","stock":)" + stock + R"(,"fillets":[],"x":1})",
       "unknown field `x`, expected `stock` or `fillets`"},
  };
  check_rows(rows);
}

// Of the spellings that the read table accepts for a through limit, the writer uses just the bare
// string, so a text with `{"through":null}` would come back changed. A limit with a value is
// written as a one-key map.
TEST(StockRecords, WritesThroughAsAStringAndTheKeysInOrder) {
  // One cut for each written form of a limit, string and map. The negative thickness has to
  // survive writing as it does reading.
  const Stock stock{circle("c", 0, 0, 1000),
                    -5,
                    {Cut{"h", circle("c", 0, 0, 1000), Limit::Through{}},
                     Cut{"t", circle("c", 0, 0, 1000), Limit::FromTop{3}}}};
  const std::string boundary =
      R"({"contour":{"shape":"circle","id":"c","center_nm":[0,0],"diameter_nm":1000}})";
  // As a pocket, the stock's keys follow the tag directly in the same object.
  EXPECT_EQ(write_payload(TestOperation{stock}),
            R"({"kind":"pocket","outer":)" + boundary + R"(,"thickness_nm":-5,"cuts":[{"id":"h",)" +
                R"("boundary":)" + boundary + R"(,"limit":"through"},{"id":"t","boundary":)" +
                boundary + R"(,"limit":{"from_top":3}}]})");
  // The same stock inside a part moves under "stock" and carries no tag of its own. The empty
  // fillet list is written as `[]` and not left out, which matters because the reader refuses a
  // part without `fillets`.
  EXPECT_EQ(write_payload(TestOperation{StockPart{stock, {}}}),
            R"({"kind":"stock","stock":{"outer":)" + boundary +
                R"(,"thickness_nm":-5,"cuts":[{"id":"h","boundary":)" + boundary +
                R"(,"limit":"through"},{"id":"t","boundary":)" + boundary +
                R"(,"limit":{"from_top":3}}]},"fillets":[]})");
}

// ---- Revolve ----------------------------------------------------------------------------------

TEST(RevolveRecords, ReadTable) {
  // A section without vertices and a negative diameter both read, so code that uses a Section
  // can't take a minimum count or a sign from the reader. The key itself is required: `[]` is
  // accepted where a missing `vertices` is refused.
  const std::vector<Row<Section>> rows = {
      {"no vertices", R"({"kind":"revolve","vertices":[]})", Section{}},
      {"negative diameter",
       R"({"kind":"revolve","vertices":[{"diameter_nm":-1,"z_nm":2,"edge_id":"e"}]})",
       Section{{Vertex{-1, 2, "e"}}}},
      {"extra radius",
       R"({"kind":"revolve","vertices":[{"diameter_nm":1,"z_nm":2,"edge_id":"e","radius_nm":1}]})",
       "unknown field `radius_nm`, expected one of `diameter_nm`, `z_nm`, `edge_id`"},
      {"z beyond 64 bits",
       R"({"kind":"revolve","vertices":[{"diameter_nm":1,"z_nm":9223372036854775808,"edge_id":"e"}]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"extra section key", R"({"kind":"revolve","vertices":[],"n":1})",
       "unknown field `n`, expected `vertices`"},
      {"without vertices", R"({"kind":"revolve"})", "missing field `vertices`"},
  };
  check_rows(rows);
  EXPECT_EQ(write_payload(TestOperation{Section{{Vertex{-1, 0, "axis"}}}}),
            R"({"kind":"revolve","vertices":[{"diameter_nm":-1,"z_nm":0,"edge_id":"axis"}]})");
}

// The rows fix the order of the decisions. Equal z gives a plane, and this comes before the axis
// test: the edge from (0, 5) to (0, 5) lies on the axis but is a plane. With different z, two zero
// diameters give the retired axis, two equal nonzero diameters a cylinder, and different diameters
// a cone, even when one of them is zero.
TEST(RevolveRecords, EdgeClassification) {
  const struct {
    const char* name;
    Vertex a;
    Vertex b;
    SweptSurface expected;
  } rows[] = {
      {"on the axis", {0, 0, "a"}, {0, 1000, "b"}, SweptSurface::retired_axis},
      {"top disc", {0, 1000, "a"}, {2000, 1000, "b"}, SweptSurface::plane},
      {"side", {2000, 1000, "a"}, {2000, 0, "b"}, SweptSurface::cylinder},
      {"bottom disc", {2000, 0, "a"}, {0, 0, "b"}, SweptSurface::plane},
      {"cone", {2000, 0, "a"}, {1000, 1000, "b"}, SweptSurface::cone},
      {"cone to the axis", {2000, 0, "a"}, {0, 1000, "b"}, SweptSurface::cone},
      {"a point on the axis", {0, 5, "a"}, {0, 5, "b"}, SweptSurface::plane},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The edge runs from `a` to `b`; the pair is passed in section order.
    EXPECT_EQ(swept_surface(row.a, row.b), row.expected);
  }
}

// ---- Prism part -------------------------------------------------------------------------------

std::string prism_with(const std::string& outline, const std::string& openings = "[]",
                       const std::string& schema = "resolved-prism-half-nm-v1") {
  // `outline` and `openings` are raw JSON, while `schema` is placed between quotes and must come
  // without them. The depth of 1000 is repeated in prism_of.
  return R"({"kind":"curve_prism","boundary":{"schema":")" + schema +
         R"(","depth_nm":1000,"outline":)" + outline + R"(,"openings":)" + openings + "}}";
}

// Gives the whole outline array with a single span in it, not a bare span. `support` and `start`
// are raw JSON, so a row can pass a wrong shape such as three coordinates.
std::string span_with(const std::string& support, const std::string& start = "[0,0]") {
  return R"([{"wall":"w","start_twice_nm":)" + start + R"(,"support":)" + support + "}]";
}

// Counterpart of prism_with with the same default schema and depth and with no openings, so a row
// has to state just the spans.
PrismPart prism_of(std::vector<curves::ResolvedSpan> outline,
                   std::string schema = "resolved-prism-half-nm-v1") {
  return PrismPart{curves::Boundary{std::move(schema), 1000, std::move(outline), {}}};
}

// The wall "w" and the start (0, 0) match the defaults of span_with. The numerators and the
// denominator are strings, so their length is not bound to an integer type.
curves::ResolvedSpan arc_span(std::string x, std::string y, std::string d, bool clockwise) {
  return {"w", {0, 0}, curves::Support{curves::Support::Arc{{x, y}, d, clockwise}}};
}

// A support's kind is accepted by name or by index, 0 for a line and 1 for an arc; index 2 is out
// of range. The schema text is stored without being compared, so "other" reads. Keys are handled
// in the order of the text: with an empty boundary first, its missing `schema` is reported before
// the stray `x` is reached, and with `x` first, `x` is reported.
TEST(PrismPartRecords, ReadTable) {
  const curves::ResolvedSpan line{"w", {0, 0}, curves::Support{curves::Support::Line{}}};
  // Thirty digits, far beyond the 19 that a signed 64-bit integer can have, so the row passes just
  // if the digits are kept as text.
  const std::string big = "123456789012345678901234567890";
  const std::vector<Row<PrismPart>> rows = {
      {"no openings", prism_with(span_with(R"({"kind":"line"})")), prism_of({line})},
      {"line with a field", prism_with(span_with(R"({"kind":"line","clockwise":false})")),
       "unknown field `clockwise`, there are no fields"},
      {"arc by index",
       prism_with(
           span_with(R"({"kind":1,"numerators":["3","4"],"denominator":"5","clockwise":true})")),
       prism_of({arc_span("3", "4", "5", true)})},
      {"line by index", prism_with(span_with(R"({"kind":0})")), prism_of({line})},
      {"index 2", prism_with(span_with(R"({"kind":2})")),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"unknown kind", prism_with(span_with(R"({"kind":"circle"})")),
       "unknown variant `circle`, expected `line` or `arc`"},
      {"numbers as numerators",
       prism_with(
           span_with(R"({"kind":"arc","numerators":[3,4],"denominator":"5","clockwise":true})")),
       "invalid type: integer `3`, expected a string"},
      {"number as denominator",
       prism_with(
           span_with(R"({"kind":"arc","numerators":["3","4"],"denominator":3,"clockwise":true})")),
       "invalid type: integer `3`, expected a string"},
      {"arc extra key",
       prism_with(span_with(
           R"({"kind":"arc","numerators":["3","4"],"denominator":"5","clockwise":true,"r":1})")),
       "unknown field `r`, expected one of `numerators`, `denominator`, `clockwise`"},
      {"long and negative texts",
       prism_with(span_with(R"({"kind":"arc","numerators":[")" + big +
                            R"(","-4"],"denominator":"5","clockwise":false})")),
       prism_of({arc_span(big, "-4", "5", false)})},
      {"other schema", prism_with(span_with(R"({"kind":"line"})"), "[]", "other"),
       prism_of({line}, "other")},
      {"three start coordinates", prism_with(span_with(R"({"kind":"line"})", "[0,0,0]")),
       "invalid length 3, expected 2 elements in sequence"},
      {"span extra key",
       prism_with(R"([{"wall":"w","start_twice_nm":[0,0],"support":{"kind":"line"},"x":1}])"),
       "unknown field `x`, expected one of `wall`, `start_twice_nm`, `support`"},
      {"part extra key", R"({"kind":"curve_prism","boundary":{},"x":1})", "missing field `schema`"},
      {"part unknown key first", R"({"kind":"curve_prism","x":1,"boundary":{}})",
       "unknown field `x`, expected `boundary`"},
      {"span not an object", prism_with("[1]"), "invalid type: integer `1`, expected struct Span"},
  };
  check_rows(rows);
}

TEST(PrismPartRecords, WritesKindFirstAndTextsUnchanged) {
  // The sign and the leading zeros are there to be lost: a conversion to a number and back would
  // give "-123…" and fail the comparison.
  const std::string big = "-000123456789012345678901234567890";
  const auto part = prism_of({arc_span(big, "4", "5", true)});
  // The support's own "kind" is written by name and ahead of its fields, although the reader would
  // also take the index 1.
  EXPECT_EQ(write_payload(TestOperation{part}),
            R"({"kind":"curve_prism","boundary":{"schema":"resolved-prism-half-nm-v1",)"
            R"("depth_nm":1000,"outline":[{"wall":"w","start_twice_nm":[0,0],"support":)"
            R"({"kind":"arc","numerators":[")" +
                big + R"(","4"],"denominator":"5","clockwise":true}}],"openings":[]}})");
}

// ---- Plate family -----------------------------------------------------------------------------

const std::string kPlate = R"({"width_mm":40.0,"height_mm":20.0,"depth_mm":5.0,"hole":null})";

// The three arguments are raw JSON, which lets a row give a radius of 4294967296 or 100000.0, or a
// number in place of the boolean. The default plate is the one that fillet_of builds.
std::string fillet_with(const std::string& radius, const std::string& split = "false",
                        const std::string& plate = kPlate) {
  return R"({"kind":"fillet","plate":)" + plate + R"(,"radius_nm":)" + radius +
         R"(,"split_back":)" + split + "}";
}

// Takes the radius as an unsigned 32-bit value, so it can express the accepted rows; the refused
// radii exist just as text.
Fillet fillet_of(std::uint32_t radius, bool split = false) {
  return Fillet{Plate{40, 20, 5, std::nullopt}, radius, split};
}

// The radius is an unsigned 32-bit integer: 4294967295 is the last value read, 4294967296 and -1
// are refused, and 100000.0 is refused for its type although it is a whole number. The plate's
// sizes are floating point and take `40` as well as `40.0`. The nested plate is an untagged
// record, so a "kind" in it is an unknown field.
TEST(PlateRecords, FilletTable) {
  const std::vector<Row<Fillet>> rows = {
      {"fillet", fillet_with("500000"), fillet_of(500000)},
      {"largest radius", fillet_with("4294967295", "true"), fillet_of(4294967295u, true)},
      {"radius beyond 32 bits", fillet_with("4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {"negative radius", fillet_with("-1"), "invalid value: integer `-1`, expected u32"},
      {"fractional radius", fillet_with("100000.0"),
       "invalid type: floating point `100000.0`, expected u32"},
      {"split_back a number", fillet_with("1", "1"),
       "invalid type: integer `1`, expected a boolean"},
      {"plate with a kind",
       fillet_with("1", "false", R"({"kind":"plate","width_mm":1,"height_mm":1,"depth_mm":1})"),
       "unknown field `kind`, expected one of `width_mm`, `height_mm`, `depth_mm`, `hole`"},
      {"plate without a hole",
       fillet_with("7", "false", R"({"width_mm":40,"height_mm":20,"depth_mm":5})"), fillet_of(7)},
      {"extra key",
       R"({"kind":"fillet","plate":)" + kPlate + R"(,"radius_nm":1,"split_back":false,"x":1})",
       "unknown field `x`, expected one of `plate`, `radius_nm`, `split_back`"},
  };
  check_rows(rows);
  // kPlate doubles as expected output here, so it has to keep the writer's form: `40.0` with its
  // decimal and the hole as an explicit null.
  EXPECT_EQ(write_payload(TestOperation{fillet_of(500000)}),
            R"({"kind":"fillet","plate":)" + kPlate + R"(,"radius_nm":500000,"split_back":false})");
}

// The hole is the optional field: left out or null, it gives std::nullopt. A suppressed hole is
// something else, a present value with its flag set, and keeps its diameter.
TEST(PlateRecords, HoleMissingAndNullReadAlike) {
  const Plate plain{40, 20, 5, std::nullopt};
  const std::vector<Row<Plate>> rows = {
      {"missing hole", R"({"kind":"plate","width_mm":40,"height_mm":20,"depth_mm":5})", plain},
      {"null hole", R"({"kind":"plate","width_mm":40,"height_mm":20,"depth_mm":5,"hole":null})",
       plain},
      {"suppressed hole",
       R"({"kind":"plate","width_mm":40,"height_mm":20,"depth_mm":5,)"
       R"("hole":{"diameter_mm":3,"suppressed":true}})",
       Plate{40, 20, 5, Hole{3, true}}},
      {"hole extra key",
       R"({"kind":"plate","width_mm":1,"height_mm":1,"depth_mm":1,)"
       R"("hole":{"diameter_mm":3,"suppressed":true,"x":0}})",
       "unknown field `x`, expected `diameter_mm` or `suppressed`"},
  };
  check_rows(rows);
  // substr(1) drops the opening brace of kPlate, so that its keys continue the object opened by
  // the tag. The plate was built without a hole and is written with `"hole":null`, so a text that
  // left the key out doesn't come back byte for byte.
  EXPECT_EQ(write_payload(TestOperation{plain}), R"({"kind":"plate",)" + kPlate.substr(1));
}

// The numbers fit a 40 × 20 × 5 plate: the volume is 40 · 20 · 5 = 4000, and the left face has the
// area 20 · 5 = 100 and its center at half of those two sides, (0, 10, 2.5). The first row of
// OutputsTable spells the same solid as text, so both have to change together.
Solid solid_of() {
  return Solid{"OCCT-7.9.1",   {40, 20, 5},
               4000,           {Face{FaceId::base_left, Surface{{0, 10, 2.5}, {1, 0, 0}, 100, 0}}},
               4000,           "ab",
               "ISO-10303-21;"};
}

// Face ids are spelled with dots in the text where the enumerators have underscores: `base.left`
// reads as FaceId::base_left, and `base_left` is refused. A number is refused too, unlike the role
// of a corner, which can be given by index.
TEST(PlateRecords, OutputsTable) {
  const std::string face = R"({"id":"base.left","surface":{"center_mm":[0.0,10.0,2.5],)"
                           R"("axis":[1.0,0.0,0.0],"area_mm2":100.0,"radius_mm":0.0}})";
  // Takes the whole face array as raw JSON. The sizes and volumes are written as integers here and
  // still read into the floating-point members.
  const auto solid_with = [](const std::string& faces) {
    return R"({"kind":"solid","kernel":"OCCT-7.9.1","size_mm":[40,20,5],"volume_mm3":4000,)"
           R"("faces":)" +
           faces + R"(,"step_volume_mm3":4000,"step_sha256":"ab","step":"ISO-10303-21;"})";
  };
  check_rows(std::vector<Row<Solid>>{
      {"solid", solid_with("[" + face + "]"), solid_of()},
      {"face id with an underscore",
       solid_with(R"([{"id":"base_left","surface":{"center_mm":[0,0,0],"axis":[0,0,0],)"
                  R"("area_mm2":0,"radius_mm":0}}])"),
       "unknown variant `base_left`, expected one of `base.left`, `base.right`, `base.front`, "
       "`base.back`, `base.bottom`, `base.top`, `hole.wall`, `fillet.corner`, `base.back.left`, "
       "`base.back.right`"},
      {"face id a number",
       solid_with(R"([{"id":3,"surface":{"center_mm":[0,0,0],"axis":[0,0,0],)"
                  R"("area_mm2":0,"radius_mm":0}}])"),
       "invalid type: integer `3`, expected string or map"},
      {"without step",
       R"({"kind":"solid","kernel":"k","size_mm":[1,1,1],"volume_mm3":1,"faces":[],)"
       R"("step_volume_mm3":1,"step_sha256":""})",
       "missing field `step`"},
  });
  // Coordinates may be negative, but a triangle index is an unsigned 16-bit integer, so 65535 is
  // the largest that reads and 65536 is refused while the number is being read.
  check_rows(std::vector<Row<Mesh>>{
      {"negative coordinate",
       R"({"kind":"mesh","vertices_pm":[[-1,0,5]],"triangles":[[0,0,0]],"bore_error_nm":3})",
       Mesh{{profiles::Point3{-1, 0, 5}}, {profiles::Triangle{0, 0, 0}}, 3}},
      {"triangle index beyond 16 bits",
       R"({"kind":"mesh","vertices_pm":[],"triangles":[[0,0,65536]],"bore_error_nm":3})",
       "invalid value: integer `65536`, expected u16"},
      {"without bore error", R"({"kind":"mesh","vertices_pm":[],"triangles":[]})",
       "missing field `bore_error_nm`"},
  });
}

// JSON has no number for infinity, so the writer puts null in its place. The text stays valid JSON
// but is no longer readable as this record: writing succeeds without notice and the loss shows up
// on reading.
TEST(PlateRecords, RoundedWritesANonFiniteAxisAsNull) {
  // One infinite and one finite coordinate, to show that null replaces just the value concerned
  // and 0.5 next to it is kept.
  Rounded rounded{solid_of(),
                  {std::numeric_limits<double>::infinity(), 0.5},
                  {FaceId::base_back_left, FaceId::base_back_right}};
  const std::string text = write_payload(TestOutput{rounded});
  // Searches for the tail of the record as a fragment, since the solid before it is covered by its
  // own table. The closing brace in the fragment shows that nothing follows the successors.
  EXPECT_NE(text.find(R"("axis_xy_mm":[null,0.5],"back_successors":["base.back.left",)"
                      R"("base.back.right"]})"),
            std::string::npos)
      << text;
  // rfind with position 0 can match at the start alone, which makes this a prefix test. It shows
  // that the solid is nested without a tag of its own.
  EXPECT_EQ(text.rfind(R"({"kind":"rounded","solid":{"kernel":"OCCT-7.9.1",)", 0), 0u) << text;
  // Null never reads back as a float.
  const auto back = read_as<Rounded>(text);
  ASSERT_TRUE(std::holds_alternative<std::string>(back));
  // The position is derived from the text just written, so the check does not depend on the length
  // of the solid.
  EXPECT_EQ(std::get<std::string>(back), at_end("invalid type: null, expected f64", text));
}

// ---- Corners ----------------------------------------------------------------------------------

std::string round_with(const std::string& fillets, const std::string& extra = "") {
  // `extra` is pasted before the closing brace and has to bring its own leading comma, as in
  // `,"x":1`. The source equals the profile in round_of: kCircle, no holes, depth 5.
  return R"({"kind":"profile_round","source":{"outer":)" + kCircle +
         R"(,"holes":[],"depth_nm":5},"fillets":)" + fillets + extra + "}";
}

// Gives an array with one fillet. `corner` and `radius` are raw JSON, and `extra` needs its
// leading comma here too.
std::string corner_fillet(const std::string& corner, const std::string& radius = "100000",
                          const std::string& extra = "") {
  return R"([{"corner":)" + corner + R"(,"wall_id":"f","radius_nm":)" + radius + extra + "}]";
}

// The defaults for role and sense include the JSON quotes, so a row can pass a bare `1` to give an
// index instead of a name.
std::string corner_with(const std::string& walls, const std::string& role = R"("outline")",
                        const std::string& sense = R"("convex")") {
  return R"({"walls":)" + walls + R"(,"role":)" + role + R"(,"sense":)" + sense + "}";
}

RoundPart round_of(std::vector<CornerFillet> fillets) {
  return RoundPart{profiles::ProfileV2{circle("c", 0, 0, 1000), {}, 5}, std::move(fillets)};
}

// The walls "a" and "b" and the wall id "f" are those of the text helpers; the table varies the
// other three values.
CornerFillet fillet(profiles::Role role, Sense sense, std::int64_t radius) {
  return CornerFillet{Corner{{"a", "b"}, role, sense}, "f", radius};
}

// Role and sense read by name, in lower case, or by index: `1` and `1` give opening and concave.
// Index 2 is refused as out of range, but -1 as a wrong type, because it is not taken as an index
// at all. A record may also be given as an array of its fields in order, which is why the last two
// rows count elements. A wall list that is too short and one that is too long are refused in
// different words.
TEST(CornerRecords, ReadTable) {
  const std::string ab = R"(["a","b"])";
  const std::vector<Row<RoundPart>> rows = {
      {"no fillets", round_with("[]"), round_of({})},
      {"fillet", round_with(corner_fillet(corner_with(ab))),
       round_of({fillet(profiles::Role::outline, Sense::convex, 100000)})},
      {"one wall", round_with(corner_fillet(corner_with(R"(["a"])"))),
       "invalid length 1, expected an array of length 2"},
      {"three walls", round_with(corner_fillet(corner_with(R"(["a","b","c"])"))),
       "invalid length 3, expected 2 elements in sequence"},
      {"walls a number", round_with(corner_fillet(corner_with("7"))),
       "invalid type: integer `7`, expected an array of length 2"},
      {"negative radius", round_with(corner_fillet(corner_with(ab), "-5")),
       round_of({fillet(profiles::Role::outline, Sense::convex, -5)})},
      {"radius beyond 64 bits", round_with(corner_fillet(corner_with(ab), "9223372036854775808")),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"Outline", round_with(corner_fillet(corner_with(ab, R"("Outline")"))),
       "unknown variant `Outline`, expected `outline` or `opening`"},
      {"role by index", round_with(corner_fillet(corner_with(ab, "1", "1"))),
       round_of({fillet(profiles::Role::opening, Sense::concave, 100000)})},
      {"role index 2", round_with(corner_fillet(corner_with(ab, "2"))),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"role negative", round_with(corner_fillet(corner_with(ab, "-1"))),
       "invalid type: integer `-1`, expected string or map"},
      {"sense unknown", round_with(corner_fillet(corner_with(ab, R"("opening")", R"("flat")"))),
       "unknown variant `flat`, expected `convex` or `concave`"},
      {"corner extra key",
       round_with(corner_fillet(R"({"walls":["a","b"],"role":0,"sense":0,"id":"x"})")),
       "unknown field `id`, expected one of `walls`, `role`, `sense`"},
      {"fillet extra key", round_with(corner_fillet(corner_with(ab), "1", R"(,"x":1)")),
       "unknown field `x`, expected one of `corner`, `wall_id`, `radius_nm`"},
      {"payload extra key", round_with("[]", R"(,"x":1)"),
       "unknown field `x`, expected `source` or `fillets`"},
      {"fillet array too short", round_with(R"([[{"walls":["a","b"],"role":0,"sense":0},"f"]])"),
       "invalid length 2, expected struct Fillet with 3 elements"},
      {"corner array too short", round_with(corner_fillet(R"([["a","b"],0])")),
       "invalid length 2, expected struct Corner with 3 elements"},
  };
  check_rows(rows);
}

TEST(CornerRecords, WritesKeysInOrder) {
  // Role and sense are written by name, although the reader also accepts their indices. The
  // negative radius is written unchanged.
  EXPECT_EQ(
      write_payload(TestOperation{round_of({fillet(profiles::Role::opening, Sense::concave, -5)})}),
      R"({"kind":"profile_round","source":{"outer":)" + kCircle +
          R"(,"holes":[],"depth_nm":5},"fillets":[{"corner":{"walls":["a","b"],)"
          R"("role":"opening","sense":"concave"},"wall_id":"f","radius_nm":-5}]})");
  // The wide integers are written as four unsigned 32-bit parts, lowest first, in two's
  // complement. So 1 becomes [1,0,0,0] and -1 becomes 4294967295 four times.
  const MeasuredMesh mesh{profiles::Measure{{1}, {-1}, 5}, "ab", {profiles::Triangle{0, 1, 2}}};
  const std::string payload =
      R"("measure":{"polygon_twice_nm2":[1,0,0,0],"diameter_squared_nm2":[4294967295,)"
      R"(4294967295,4294967295,4294967295],"depth_nm":5},"section_sha256":"ab",)"
      R"("triangles":[[0,1,2]]})";
  // The same mesh goes into alternatives 2 and 3, and the index alone decides the tag:
  // "profile_round" here, "profile_many" below. Naming the payload type could not tell the two
  // apart, and reordering the variant's alternatives would break these lines.
  EXPECT_EQ(write_payload(TestOutput{std::in_place_index<2>, mesh}),
            R"({"kind":"profile_round",)" + payload);
  EXPECT_EQ(write_payload(TestOutput{std::in_place_index<3>, mesh}),
            R"({"kind":"profile_many",)" + payload);
}

// ---- Result meshes ----------------------------------------------------------------------------

TEST(ResultMeshRecords, VolumeMeshKeysAndWideTerms) {
  // A value above 64 bits shows the order of the parts: 1 << 64 is 2^(32 · 2), so the 1 stands at
  // index 2, giving [0,0,1,0].
  const VolumeMesh mesh{Volume{{profiles::Int128{1} << 64}, {-1}}, {}};
  EXPECT_EQ(write_payload(TestOutput{mesh}),
            R"({"kind":"pocket","volume":{"polygon_twice_nm3":[0,0,1,0],)"
            R"("diameter_squared_depth_nm3":[4294967295,4294967295,4294967295,4294967295]},)"
            R"("caps":[]})");
  // A wide integer needs its four parts even where the upper ones are zero; three are refused and
  // not filled up.
  check_rows(std::vector<Row<VolumeMesh>>{
      {"extra key",
       R"({"kind":"pocket","volume":{"polygon_twice_nm3":[0,0,0,0],)"
       R"("diameter_squared_depth_nm3":[0,0,0,0]},"caps":[],"x":1})",
       "unknown field `x`, expected `volume` or `caps`"},
      {"short wide integer",
       R"({"kind":"pocket","volume":{"polygon_twice_nm3":[0,0,0],)"
       R"("diameter_squared_depth_nm3":[0,0,0,0]},"caps":[]})",
       "invalid length 3, expected an array of length 4"},
  });
}

TEST(ResultMeshRecords, RevolvePatchesAndDirections) {
  // 2199023255552 is 2^41, too large for 32 bits, and has to come out digit for digit. The patch
  // ranges exclude their end: the axis patch {0, 0} is empty, and {0, 1} covers the single
  // triangle. The next patch starts where the one before it ended.
  const RevolveMesh mesh{{3},
                         {profiles::Point2{2199023255552, 0}, profiles::Point2{-1, 2199023255552}},
                         {profiles::Triangle{0, 1, 2}},
                         {Patch{"axis", SweptSurface::retired_axis, {0, 0}},
                          Patch{"top", SweptSurface::plane, {0, 1}}}};
  const std::string text = write_payload(TestOutput{mesh});
  EXPECT_EQ(text,
            R"({"kind":"revolve","volume_coefficient":[3,0,0,0],"directions":[[2199023255552,0],)"
            R"([-1,2199023255552]],"triangles":[[0,1,2]],"patches":[{"edge_id":"axis",)"
            R"("surface":"retired_axis","triangles":{"start":0,"end":0}},{"edge_id":"top",)"
            R"("surface":"plane","triangles":{"start":0,"end":1}}]})");
  const auto back = read_as<RevolveMesh>(text);
  // Guards the std::get below and prints the refusal if the written text does not read.
  ASSERT_TRUE(std::holds_alternative<RevolveMesh>(back)) << std::get<std::string>(back);
  EXPECT_TRUE(std::get<RevolveMesh>(back) == mesh);
  // Surfaces are spelled like their enumerators, and the range nested in a patch refuses stray
  // keys just as the outer record does.
  check_rows(std::vector<Row<RevolveMesh>>{
      {"unknown surface",
       R"({"kind":"revolve","volume_coefficient":[0,0,0,0],"directions":[],"triangles":[],)"
       R"("patches":[{"edge_id":"e","surface":"sphere","triangles":{"start":0,"end":0}}]})",
       "unknown variant `sphere`, expected one of `plane`, `cylinder`, `cone`, `retired_axis`"},
      {"range extra key",
       R"({"kind":"revolve","volume_coefficient":[0,0,0,0],"directions":[],"triangles":[],)"
       R"("patches":[{"edge_id":"e","surface":"cone","triangles":{"start":0,"end":0,"n":0}}]})",
       "unknown field `n`, expected `start` or `end`"},
  });
}

// ---- Every record, written, read and written again ---------------------------------------------

template <class Carrier>
void check_corpus(const char* file) {
  // HV_TEST_DATA has to name the directory of the corpus files. A file holds one tagged record per
  // line, already in the writer's exact form, since the written text is compared with the line
  // itself.
  std::ifstream in(std::string(HV_TEST_DATA) + "/" + file);
  // Without this check a missing file would skip the loop and be reported just as too few lines.
  ASSERT_TRUE(in.good()) << file;
  std::string line;
  int lines = 0;
  // Blank lines are not skipped; they are counted and handed to the reader like a record.
  while (std::getline(in, line)) {
    ++lines;
    SCOPED_TRACE(line);
    const auto read = platform::read_json<Carrier>(line);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    const std::string written = write_payload(*read);
    // Comparing texts is stricter than comparing values: it also covers key order, spacing and the
    // form of numbers. A line with another accepted spelling, such as an enumerator given by
    // index, would fail here. EXPECT lets the loop go on to the second pass.
    EXPECT_EQ(written, line);
    // Adds information when the comparison above has failed: it shows whether the writer's own
    // text can still be read and whether a second writing leads back to the line.
    const auto again = platform::read_json<Carrier>(written);
    ASSERT_TRUE(again.has_value()) << again.error().text();
    EXPECT_EQ(write_payload(*again), line);
  }
  // Keeps an empty or cut-off file from passing unnoticed; at least 11 lines are needed.
  EXPECT_GT(lines, 10);
}

// A failed ASSERT in check_corpus leaves just that call, so the outputs are still checked when the
// operations file stops early.
TEST(ResultMeshRecords, CorpusOfEveryRecordRoundTripsByteForByte) {
  check_corpus<TestOperation>("payload_operations.jsonl");
  check_corpus<TestOutput>("payload_outputs.jsonl");
}

}  // namespace
}  // namespace hv::solids
