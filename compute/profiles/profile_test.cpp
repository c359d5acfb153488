/*
 * Pins down the JSON form of the profile records: which texts read, the exact message when one
 * does not, and the exact bytes written. Tables of small texts go through refusal, which turns a
 * read into either a message or nullopt, so accepted and refused texts share one comparison. Slots
 * are checked for valid geometry during the read, while contours are checked only for their form.
 * Writing is tested by a full circle of write, read and write again, and a sample profile shared
 * by several tests supplies a polygon, a slot and a circle.
 */
#include "compute/profiles/profile.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hv::profiles {
namespace {

// The refusal message of reading `text` as a T, or nullopt when it reads.
template <typename T>
std::optional<std::string> refusal(std::string_view text) {
  const auto result = platform::read_json<T>(text);
  if (result) return std::nullopt;
  // The message alone carries no position; error().text() adds the line and column, which
  // SlotsAreValidatedWhileRead checks once.
  return result.error().message;
}

// Uses the smallest diameter that is accepted, 20000; 19999 is refused below.
constexpr std::string_view kSlot =
    R"({"ends":[{"center_id":"p0","center_nm":[0,0],"wall_id":"e0"},)"
    R"({"center_id":"p1","center_nm":[100000,0],"wall_id":"e1"}],)"
    R"("sides":["lo","hi"],"diameter_nm":20000})";

// Ids and points are pasted in unescaped: a point must already be JSON such as "[0,0]", and an id
// must hold no quotes. With p0, [0,0], p1, [100000,0] and 20000 the result equals kSlot, so a case
// can change one value and leave the rest valid.
std::string slot_text(std::string_view c0, std::string_view p0, std::string_view c1,
                      std::string_view p1, std::int64_t diameter) {
  return R"({"ends":[{"center_id":")" + std::string(c0) + R"(","center_nm":)" + std::string(p0) +
         R"(,"wall_id":"e0"},{"center_id":")" + std::string(c1) + R"(","center_nm":)" +
         std::string(p1) + R"(,"wall_id":"e1"}],"sides":["lo","hi"],"diameter_nm":)" +
         std::to_string(diameter) + "}";
}

TEST(ProfileRecords, ReadingRefusals) {
  struct Case {
    std::string name;
    // Hides the record type behind one signature, so a single table can hold reads of contours,
    // profiles, measures and extrusions.
    std::function<std::optional<std::string>()> read;
    std::optional<std::string> message;  // nullopt: the text reads
  };
  const std::string circle = R"({"shape":"circle","id":"c1","center_nm":[0,0],"diameter_nm":1000})";
  // Left open on purpose: a case adds one point and then "]}" to close the list and the object.
  const std::string point_in_polygon = R"({"shape":"polygon","edge_ids":["a"],"vertices_nm":[)";
  // The inner lambda keeps its own copy of the text, because it runs in the loop at the end, long
  // after the parameter is gone.
  const auto contour = [](std::string text) { return [text] { return refusal<Contour>(text); }; };
  const auto profile = [](std::string text) { return [text] { return refusal<Profile>(text); }; };
  const auto measure = [](std::string text) { return [text] { return refusal<Measure>(text); }; };
  const auto extrusion = [](std::string text) {
    return [text] { return refusal<Extrusion>(text); };
  };
  const auto profile_v2 = [](std::string text) {
    return [text] { return refusal<ProfileV2>(text); };
  };
  // A valid measure for the extrusion cases, so that a refusal there comes from the field under
  // test.
  const std::string zero_measure =
      R"({"polygon_twice_nm2":[0,0,0,0],"diameter_squared_nm2":[0,0,0,0],"depth_nm":1})";
  // Puts the given words in the first wide integer and keeps the rest valid. Capturing by
  // reference is enough here, since measure is called at once and the reader it returns owns its
  // text.
  const auto with_wide = [&](std::string words) {
    return measure(R"({"polygon_twice_nm2":)" + words +
                   R"(,"diameter_squared_nm2":[0,0,0,0],"depth_nm":1})");
  };
  // The number cases sit right at the edge of each type: 9223372036854775808 is 2^63, one too many
  // for i64, while -2^63 still reads; 65536 is 2^16 and 4294967296 is 2^32. In array form the
  // fields stand in order without names, and a contour's tag is not counted: ["polygon",[]] has
  // two items but is reported as length 1, against the two fields expected after the tag.
  const Case cases[] = {
      {"contour without shape", contour(R"({"vertices_nm":[],"edge_ids":[]})"),
       "missing field `shape`"},
      {"unknown shape", contour(R"({"shape":"square","vertices_nm":[],"edge_ids":[]})"),
       "unknown variant `square`, expected `polygon` or `circle`"},
      {"circle with edge ids",
       contour(R"({"shape":"circle","id":"c","center_nm":[0,0],"diameter_nm":1,"edge_ids":[]})"),
       "unknown field `edge_ids`, expected one of `id`, `center_nm`, `diameter_nm`"},
      {"tag last", contour(R"({"id":"c","center_nm":[0,0],"diameter_nm":1,"shape":"circle"})"),
       std::nullopt},
      {"empty polygon reads", contour(R"({"shape":"polygon","vertices_nm":[],"edge_ids":[]})"),
       std::nullopt},
      // Inside a tagged object the surplus is counted; read straight from the text (the measure
      // and slot rows below) it is refused at the first surplus value.
      {"point of three", contour(point_in_polygon + "[1,2,3]]}"),
       "invalid length 3, expected 2 elements in sequence"},
      {"point of one", contour(point_in_polygon + "[1]]}"),
       "invalid length 1, expected an array of length 2"},
      {"fractional coordinate", contour(point_in_polygon + "[0.5,1]]}"),
       "invalid type: floating point `0.5`, expected i64"},
      {"coordinate beyond 64 bits", contour(point_in_polygon + "[9223372036854775808,1]]}"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"most negative coordinate", contour(point_in_polygon + "[-9223372036854775808,1]]}"),
       std::nullopt},
      {"contour of another type", contour("5"),
       "invalid type: integer `5`, expected internally tagged enum Contour"},
      {"polygon array too short", contour(R"(["polygon",[]])"),
       "invalid length 1, expected struct variant Contour::Polygon with 2 elements"},
      {"circle array too short", contour(R"(["circle","c"])"),
       "invalid length 1, expected struct variant Contour::Circle with 3 elements"},
      {"circle array form", contour(R"(["circle","c",[1,2],3])"), std::nullopt},
      {"profile without holes", profile(R"({"outer":)" + circle + R"(,"depth_nm":5})"),
       "missing field `holes`"},
      {"profile with empty holes",
       profile(R"({"outer":)" + circle + R"(,"holes":[],"depth_nm":5})"), std::nullopt},
      {"profile array of two", profile("[" + circle + ",[]]"),
       "invalid length 2, expected struct Profile with 3 elements"},
      // The version 2 profile carries the version 1 record's name.
      {"version 2 profile array of two", profile_v2(R"([{"contour":)" + circle + "},[]]"),
       "invalid length 2, expected struct Profile with 3 elements"},
      {"version 2 profile of another type", profile_v2("7"),
       "invalid type: integer `7`, expected struct Profile"},
      {"measure array of two", measure("[[0,0,0,0],[0,0,0,0]]"),
       "invalid length 2, expected struct Measure with 3 elements"},
      {"extrusion array of four", extrusion("[" + zero_measure + ",0,[],[]]"),
       "invalid length 4, expected struct Extrusion with 5 elements"},
      {"wide int of three words", with_wide("[1,0,0]"),
       "invalid length 3, expected an array of length 4"},
      {"wide int of five words", with_wide("[1,0,0,0,0]"), "trailing characters"},
      {"wide int word of 33 bits", with_wide("[4294967296,0,0,0]"),
       "invalid value: integer `4294967296`, expected u32"},
      {"measure with area",
       measure(R"({"polygon_twice_nm2":[0,0,0,0],)"
               R"("diameter_squared_nm2":[0,0,0,0],"depth_nm":1,"area":2})"),
       "unknown field `area`, expected one of `polygon_twice_nm2`, `diameter_squared_nm2`, "
       "`depth_nm`"},
      {"triangle index beyond 16 bits",
       extrusion(
           R"({"measure":)" + zero_measure +
           R"(,"chord_error_nm":0,"vertices_nm":[],"triangles":[[0,1,65536]],"wall_ids":[]})"),
       "invalid value: integer `65536`, expected u16"},
      {"chord error beyond 32 bits",
       extrusion(R"({"measure":)" + zero_measure +
                 R"(,"chord_error_nm":4294967296,"vertices_nm":[],"triangles":[],"wall_ids":[]})"),
       "invalid value: integer `4294967296`, expected u32"},
      {"vertex of two",
       extrusion(R"({"measure":)" + zero_measure +
                 R"(,"chord_error_nm":0,"vertices_nm":[[1,2]],"triangles":[],)"
                 R"("wall_ids":[]})"),
       "invalid length 2, expected an array of length 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing optionals tests both ways: a text expected to read fails the case if it is
    // refused, and one expected to be refused fails if it reads.
    EXPECT_EQ(c.read(), c.message);
  }
}

// A 128-bit value is written as four unsigned 32-bit words, lowest first, in two's complement. So
// 2^32 puts its 1 in the second word, and -2 becomes 4294967294 (2^32 − 2) followed by three words
// with every bit set. The last case is the most negative value, with only the top bit set: 2^31 =
// 2147483648 in the last word.
TEST(ProfileRecords, WideIntWords) {
  struct Case {
    Int128 value;
    std::string words;
  };
  const Case cases[] = {
      {1, "[1,0,0,0]"},
      {Int128{1} << 32, "[0,1,0,0]"},
      {-1, "[4294967295,4294967295,4294967295,4294967295]"},
      {-2, "[4294967294,4294967295,4294967295,4294967295]"},
      {static_cast<Int128>(UInt128{1} << 127), "[0,0,0,2147483648]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(platform::write_json_compact(WideInt{c.value}), c.words);
    // Reads the expected text and not the written one, so a fault in writing cannot hide a fault
    // in reading.
    const auto back = platform::read_json<WideInt>(c.words);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->value == c.value);
  }
}

// A slot that is well-formed JSON can still be refused for its geometry or ids, with a message
// starting "invalid slot". Faults of form, such as one end or three sides, keep the reader's
// ordinary messages.
TEST(ProfileRecords, SlotsAreValidatedWhileRead) {
  struct Case {
    std::string name;
    std::string text;  // a ProfileBoundary
    std::optional<std::string> message;
  };
  const std::string slot = std::string(kSlot);
  // The geometry cases change one thing in a valid slot: centres at (0,0) and (100000,1) differ in
  // both x and y and so are diagonal. Centres only 9 apart do read with a diameter of 20000, so
  // the ends may overlap. The last row shows that a plain circle of diameter 1000 reads, though a
  // slot that narrow would not.
  const Case cases[] = {
      {"valid slot", R"({"slot":)" + slot + "}", std::nullopt},
      {"shared centre ids",
       R"({"slot":)" + slot_text("p0", "[0,0]", "p0", "[100000,0]", 20000) + "}",
       "invalid slot DuplicateId"},
      {"diameter below the minimum",
       R"({"slot":)" + slot_text("p0", "[0,0]", "p1", "[100000,0]", 19999) + "}",
       "invalid slot Diameter"},
      {"negative diameter",
       R"({"slot":)" + slot_text("p0", "[0,0]", "p1", "[100000,0]", -20000) + "}",
       "invalid slot Diameter"},
      {"diagonal ends", R"({"slot":)" + slot_text("p0", "[0,0]", "p1", "[100000,1]", 20000) + "}",
       "invalid slot Diagonal"},
      {"coincident centres", R"({"slot":)" + slot_text("p0", "[5,5]", "p1", "[5,5]", 20000) + "}",
       "invalid slot CoincidentCenters"},
      {"two keys",
       R"({"contour":{"shape":"circle","id":"c","center_nm":[0,0],"diameter_nm":1},"slot":)" +
           slot + "}",
       "invalid value: map, expected map with a single key"},
      {"unknown variant", R"({"polygon":{"vertices_nm":[],"edge_ids":[]}})",
       "unknown variant `polygon`, expected `contour` or `slot`"},
      {"bare variant name", R"("contour")", "invalid type: unit variant, expected newtype variant"},
      {"one end",
       R"({"slot":{"ends":[{"center_id":"p0","center_nm":[0,0],"wall_id":"e0"}],)"
       R"("sides":["lo","hi"],"diameter_nm":20000}})",
       "invalid length 1, expected an array of length 2"},
      {"three sides",
       R"({"slot":{"ends":[{"center_id":"p0","center_nm":[0,0],"wall_id":"e0"},)"
       R"({"center_id":"p1","center_nm":[9,0],"wall_id":"e1"}],)"
       R"("sides":["lo","hi","x"],"diameter_nm":20000}})",
       "trailing characters"},
      {"end with an extra key",
       R"({"slot":{"ends":[{"center_id":"p0","center_nm":[0,0],"wall_id":"e0","r":1},)"
       R"({"center_id":"p1","center_nm":[9,0],"wall_id":"e1"}],)"
       R"("sides":["lo","hi"],"diameter_nm":20000}})",
       "unknown field `r`, expected one of `center_id`, `center_nm`, `wall_id`"},
      {"boundary of another type", "1", "invalid type: integer `1`, expected enum Boundary"},
      {"slot array too short", R"({"slot":[[]]})",
       "invalid length 0, expected an array of length 2"},
      {"slot array of two", R"({"slot":[[["p0",[0,0],"e0"],["p1",[9,0],"e1"]],["lo","hi"]]})",
       "invalid length 2, expected struct WireSlot with 3 elements"},
      {"end array of two", R"({"slot":[[["p0",[0,0]],["p1",[9,0],"e1"]],["lo","hi"],20000]})",
       "invalid length 2, expected struct End with 3 elements"},
      {"slot array form", R"({"slot":[[["p0",[0,0],"e0"],["p1",[9,0],"e1"]],["lo","hi"],20000]})",
       std::nullopt},
      {"small circle reads",
       R"({"contour":{"shape":"circle","id":"c1","center_nm":[0,0],"diameter_nm":1000}})",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal<ProfileBoundary>(c.text), c.message);
  }
  // The refusal of a slot inside a profile ends the whole read, with its position.
  const auto profile = platform::read_json<ProfileV2>(
      R"({"outer":{"slot":)" + slot_text("p0", "[0,0]", "p0", "[9,0]", 20000) +
      R"(},"holes":[],"depth_nm":1})");
  ASSERT_FALSE(profile.has_value());
  // Column 171 is the slot's own closing brace: 17 characters of {"outer":{"slot": and 154 of slot
  // text. The check runs as soon as the slot is complete, before the holes and the depth are read.
  EXPECT_EQ(profile.error().text(), "invalid slot DuplicateId at line 1 column 171");
}

// Holds each kind of boundary once: a polygon outside, then a slot and a circle as holes.
ProfileV2 sample_profile_v2() {
  // Dereferenced directly because these constants form a valid slot: distinct centres on one
  // horizontal line and the smallest accepted diameter.
  const WireSlot slot = *WireSlot::validate(
      {End{"p0", {-50000, 0}, "e0"}, End{"p1", {50000, 0}, "e1"}}, {"lo", "hi"}, 20000);
  ProfileV2 profile;
  profile.outer = ProfileBoundary{Contour{
      Polygon{{{-1000000, -1000000}, {1000000, -1000000}, {1000000, 1000000}, {-1000000, 1000000}},
              {"b", "r", "t", "l"}}}};
  // The order matters to other tests: AsSlot expects the slot at index 0 and the circle at index
  // 1, and the round trip expects this order in the text.
  profile.holes = {ProfileBoundary{slot},
                   ProfileBoundary{Contour{Circle{"c", {0, 500000}, 40000}}}};
  profile.depth_nm = 3000000;
  return profile;
}

// The values sit at the limits of their types so that a narrowing or a lost sign shows up in the
// text. Some make no sense as geometry, such as the negative depth and the triangle index 65535
// beside only two vertices; reading and writing carry them unchanged.
TEST(ProfileRecords, WriteReadWriteIsByteIdentical) {
  const ProfileV2 v2 = sample_profile_v2();
  Profile v1;
  v1.outer = Contour{Circle{"rim", {0, 0}, 4000000}};
  v1.holes = {Contour{Polygon{{{-10, -10}, {10, -10}, {0, 10}}, {"h0", "h1", "h2"}}}};
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal, and
  // the minus sign applies only after the literal is formed.
  v1.depth_nm = -9223372036854775807 - 1;
  Extrusion extrusion;
  // The shifted value fills the middle words: 400000000·2^40 is 102400000000·2^32, and
  // 102400000000 = 23·2^32 + 3615752192, which gives [0,3615752192,23,0]. The -2 covers the sign.
  extrusion.measure = {{-2}, {Int128{400000000} << 40}, 7};
  extrusion.chord_error_nm = 4294967295u;
  extrusion.vertices_nm = {{1, -2, 3}, {-9223372036854775807 - 1, 0, 9223372036854775807}};
  extrusion.triangles = {{0, 1, 65535}};
  // The quote inside the first id must come out escaped and read back as a plain quote.
  extrusion.wall_ids = {"w\"1", "w2"};

  // Takes the expected text as well as the value: two writes that agree would not reveal a renamed
  // or reordered field.
  const auto round_trip = [](const auto& value, std::string_view expected_text) {
    using T = std::remove_cvref_t<decltype(value)>;
    // T is the bare record type, as value arrives as a const reference and read_json needs the
    // type named.
    const std::string text = platform::write_json_compact(value);
    EXPECT_EQ(text, expected_text);
    const auto back = platform::read_json<T>(text);
    // Fatal, so that a refused text is reported with its position and the lines below do not read
    // a missing value.
    ASSERT_TRUE(back.has_value()) << back.error().text();
    EXPECT_TRUE(*back == value);
    EXPECT_EQ(platform::write_json_compact(*back), text);
  };
  round_trip(v1,
             R"({"outer":{"shape":"circle","id":"rim","center_nm":[0,0],"diameter_nm":4000000},)"
             R"("holes":[{"shape":"polygon","vertices_nm":[[-10,-10],[10,-10],[0,10]],)"
             R"("edge_ids":["h0","h1","h2"]}],"depth_nm":-9223372036854775808})");
  round_trip(v2,
             R"({"outer":{"contour":{"shape":"polygon","vertices_nm":[[-1000000,-1000000],)"
             R"([1000000,-1000000],[1000000,1000000],[-1000000,1000000]],)"
             R"("edge_ids":["b","r","t","l"]}},"holes":[{"slot":{"ends":[{"center_id":"p0",)"
             R"("center_nm":[-50000,0],"wall_id":"e0"},{"center_id":"p1","center_nm":[50000,0],)"
             R"("wall_id":"e1"}],"sides":["lo","hi"],"diameter_nm":20000}},{"contour":)"
             R"({"shape":"circle","id":"c","center_nm":[0,500000],"diameter_nm":40000}}],)"
             R"("depth_nm":3000000})");
  round_trip(extrusion,
             R"({"measure":{"polygon_twice_nm2":[4294967294,4294967295,4294967295,4294967295],)"
             R"("diameter_squared_nm2":[0,3615752192,23,0],"depth_nm":7},)"
             R"("chord_error_nm":4294967295,"vertices_nm":[[1,-2,3],)"
             R"([-9223372036854775808,0,9223372036854775807]],"triangles":[[0,1,65535]],)"
             R"("wall_ids":["w\"1","w2"]})");
}

// Starts with the empty text and stops one character short of the whole. The compact form ends
// with the closing brace and no space after it, so each shorter piece really is incomplete.
TEST(ProfileRecords, EveryPrefixIsRefused) {
  const std::string text = platform::write_json_compact(sample_profile_v2());
  for (std::size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(platform::read_json<ProfileV2>(std::string_view(text).substr(0, n)).has_value());
  }
  // Shows that the refusals above come from the cut and not from the sample itself.
  EXPECT_TRUE(platform::read_json<ProfileV2>(text).has_value());
}

// as_slot gives a pointer to the slot, or null when the boundary is a contour, whether polygon or
// circle.
TEST(ProfileRecords, AsSlot) {
  const ProfileV2 profile = sample_profile_v2();
  EXPECT_EQ(profile.outer.as_slot(), nullptr);
  // Fatal, because the next line follows the pointer.
  ASSERT_NE(profile.holes[0].as_slot(), nullptr);
  EXPECT_EQ(profile.holes[0].as_slot()->sides[1], "hi");
  EXPECT_EQ(profile.holes[1].as_slot(), nullptr);
}

}  // namespace
}  // namespace hv::profiles
