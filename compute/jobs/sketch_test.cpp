/*
 * Tests how a sketch and a solution are read from and written to JSON, with exact texts and exact
 * refusals. Two small variants stand in for the objects that carry them, so the reader is entered
 * through the `kind` tag, while the writers are called directly with the same tag. The read tables
 * cover accepted spellings and refusals; the write tables compare the text and then read it back.
 * A refusal is held as its message, and its position is worked out from the length of the input.
 */
#include "compute/jobs/sketch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "compute/jobs/solution.hpp"
#include "compute/jobs/testing/sketch_testing.hpp"
#include "platform/json_record.hpp"

namespace hv::jobs {
namespace {

using internal::coincident;
using internal::fixed;
using internal::horizontal;
using internal::offset;
using internal::point;
using internal::vertical;

// The sketch as the operation "sketch" carries it: the payload of an object tagged by "kind".
struct Operation : std::variant<Sketch> {
  using variant::variant;
};

// Describes the tagged object for `read_json`. The parameter carries a type and no value, so no
// Operation has to exist for the shape to be chosen.
constexpr auto json_shape(std::type_identity<Operation>) {
  using namespace platform::json;
  // The tag key is `kind` and the one accepted value is `sketch`; the other keys go to
  // `deserialize_sketch_content`. The unary plus turns the lambda, which captures nothing, into a
  // plain function pointer like the reader beside it.
  return tagged<Operation>(
      "Operation", "kind",
      custom_variant<Sketch>(
          "sketch", &deserialize_sketch_content,
          +[](platform::JsonWriter& w, const Sketch& s) { platform::write_json_fields(w, s); }));
}

// The solution as the output "sketch" carries it.
struct Output : std::variant<Solution> {
  using variant::variant;
};

constexpr auto json_shape(std::type_identity<Output>) {
  using namespace platform::json;
  // The same arrangement for a solution, whose content has a tag of its own: `kind` selects the
  // solution and `state`, in the same object, then selects solved, conflict or out_of_range.
  return tagged<Output>(
      "Output", "kind",
      custom_variant<Solution>(
          "sketch", &deserialize_solution_content,
          +[](platform::JsonWriter& w, const Solution& s) { platform::write_json_fields(w, s); }));
}

// Writes the fields with the pair `kind`, `sketch` in front, which is the tag `read_sketch` looks
// for. The result can therefore be fed straight back to it.
std::string write_sketch(const Sketch& s) {
  platform::JsonWriter w;
  serialize_sketch_fields(w, s, "kind", "sketch");
  return w.take();
}

std::string write_solution(const Solution& s) {
  platform::JsonWriter w;
  serialize_solution_fields(w, s, "kind", "sketch");
  return w.take();
}

// Reads a tagged sketch operation; gives the sketch or the refusal with its position.
std::variant<Sketch, std::string> read_sketch(const std::string& text) {
  auto op = platform::read_json<Operation>(text);
  // The error text contains the message and the position, and the tables compare both.
  if (!op) return op.error().text();
  // Operation derives from std::variant, so std::get works on it directly. It has one alternative,
  // so a successful read always holds a Sketch.
  return std::get<Sketch>(*op);
}

std::variant<Solution, std::string> read_solution(const std::string& text) {
  auto out = platform::read_json<Output>(text);
  if (!out) return out.error().text();
  return std::get<Solution>(*out);
}

// Wraps `relation` in an operation with points A and B and one constraint c1.
std::string with_relation(const std::string& relation) {
  // The relation is pasted in as raw JSON, so a row can pass an array, a bare string or an object
  // with wrong keys. The points match those of `ab`, which builds the expected value for the rows
  // that are accepted.
  return R"({"kind":"sketch","points":[{"id":"A","xy_nm":[0,0]},{"id":"B","xy_nm":[1,2]}],)"
         R"("constraints":[{"id":"c1","relation":)" +
         relation + R"(}],"drag":null})";
}

std::string with_point(const std::string& p) {
  // Leaves `drag` out altogether, which the reader takes as no drag. The argument goes in unquoted
  // and unchecked, so even the number 7 can stand where a point belongs.
  return R"({"kind":"sketch","points":[)" + p + R"(],"constraints":[]})";
}

Sketch ab(std::vector<Constraint> constraints = {}) {
  return Sketch{{point("A", 0, 0), point("B", 1, 2)}, std::move(constraints), std::nullopt};
}

std::string at_end(const std::string& message, const std::string& text) {
  return message + " at line 1 column " + std::to_string(text.size());
}

TEST(SketchRecords, ReadTable) {
  const std::string no_drag = R"({"kind":"sketch","points":[{"id":"p","xy_nm":[1,-1]}],)"
                              R"("constraints":[]})";
  const std::string null_drag = R"({"kind":"sketch","points":[{"id":"p","xy_nm":[1,-1]}],)"
                                R"("constraints":[],"drag":null})";
  // Both spellings above, the missing key and the explicit null, must give this one value.
  const Sketch p_only{{point("p", 1, -1)}, {}, std::nullopt};
  // The tag `kind` comes after the drag and the constraints here, and inside the relation after
  // three of its fields. The reader cannot know what those fields belong to when it meets them, so
  // it has to keep them until the tag appears.
  const std::string reordered =
      R"({"drag":{"xy_nm":[3,4],"point":"B"},"constraints":[{"relation":{"b":"B","delta_nm":-7,)"
      R"("a":"A","kind":"offset","axis":"y"},"id":"c1"}],"kind":"sketch",)"
      R"("points":[{"xy_nm":[0,0],"id":"A"},{"id":"B","xy_nm":[1,2]}]})";
  Sketch dragged = ab({offset("c1", Axis::y, "A", "B", -7)});
  dragged.drag = Drag{"B", {3, 4}};

  // The list of names follows the order of the kinds, which is also the order of their indexes:
  // fixed is 0 and offset is 4.
  const std::string kinds =
      "expected one of `fixed`, `horizontal`, `vertical`, `coincident`, `offset`";
  // A Sketch as the expected value means the text is accepted; a string is the refusal without its
  // position. Lengths in the messages do not count the tag: `offset`, x, A, B is reported as
  // length 3. The array form needs its drag, so `sketch` with two lists is refused at length 2,
  // although the object form may leave the drag out. 9223372036854775808 is 2^63, one past the
  // largest signed 64-bit value.
  const struct {
    const char* name;
    std::string text;
    std::variant<Sketch, std::string> expected;
  } rows[] = {
      {"without drag", no_drag, p_only},
      {"with drag null", null_drag, p_only},
      {"keys in any order, with a drag", reordered, dragged},
      {"empty lists", R"({"kind":"sketch","points":[],"constraints":[]})", Sketch{}},
      {"every kind by name", with_relation(R"({"kind":"fixed","axis":"x","point":"A","at_nm":-5})"),
       ab({fixed("c1", Axis::x, "A", -5)})},
      {"kind by index", with_relation(R"({"kind":4,"axis":"y","a":"A","b":"B","delta_nm":3})"),
       ab({offset("c1", Axis::y, "A", "B", 3)})},
      {"axis as a one-key object",
       with_relation(R"({"kind":"fixed","axis":{"y":null},)"
                     R"("point":"A","at_nm":0})"),
       ab({fixed("c1", Axis::y, "A", 0)})},
      {"relation in the array form", with_relation(R"(["vertical","A","B"])"),
       ab({vertical("c1", "A", "B")})},
      {"kind with a capital", with_relation(R"({"kind":"Fixed","axis":"x","point":"A","at_nm":0})"),
       "unknown variant `Fixed`, " + kinds},
      {"offset carrying point",
       with_relation(R"({"kind":"offset","axis":"x","a":"A","b":"B","delta_nm":1,"point":"A"})"),
       "unknown field `point`, expected one of `axis`, `a`, `b`, `delta_nm`"},
      {"relation with an extra key",
       with_relation(R"({"kind":"horizontal","a":"A","b":"B","note":"x"})"),
       "unknown field `note`, expected `a` or `b`"},
      {"kind index 5", with_relation(R"({"kind":5,"a":"A","b":"B"})"),
       "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {"relation without kind", with_relation(R"({"a":"A","b":"B"})"), "missing field `kind`"},
      {"relation without a field", with_relation(R"({"kind":"offset","axis":"x","a":"A","b":"B"})"),
       "missing field `delta_nm`"},
      {"axis z", with_relation(R"({"kind":"fixed","axis":"z","point":"A","at_nm":0})"),
       "unknown variant `z`, expected `x` or `y`"},
      {"axis of the wrong type",
       with_relation(R"({"kind":"fixed","axis":1,"point":"A","at_nm":0})"),
       "invalid type: integer `1`, expected string or map"},
      {"relation neither object nor array", with_relation(R"("fixed")"),
       "invalid type: string \"fixed\", expected internally tagged enum Relation"},
      {"short offset array", with_relation(R"(["offset","x","A","B"])"),
       "invalid length 3, expected struct variant Relation::Offset with 4 elements"},
      {"at_nm as a float", with_relation(R"({"kind":"fixed","axis":"x","point":"A","at_nm":1.0})"),
       "invalid type: floating point `1.0`, expected i64"},
      {"xy_nm with one number", with_point(R"({"id":"A","xy_nm":[1]})"),
       "invalid length 1, expected an array of length 2"},
      {"xy_nm with three numbers", with_point(R"({"id":"A","xy_nm":[1,2,3]})"),
       "invalid length 3, expected 2 elements in sequence"},
      {"coordinate beyond 64 bits", with_point(R"({"id":"A","xy_nm":[9223372036854775808,0]})"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"point with an extra key", with_point(R"({"id":"A","xy_nm":[1,2],"z":3})"),
       "unknown field `z`, expected `id` or `xy_nm`"},
      {"short point array", with_point(R"(["A"])"),
       "invalid length 1, expected struct Point with 2 elements"},
      {"point of the wrong type", with_point("7"),
       "invalid type: integer `7`, expected struct Point"},
      {"sketch with an extra key", R"({"kind":"sketch","points":[],"constraints":[],"name":"s"})",
       "unknown field `name`, expected one of `points`, `constraints`, `drag`"},
      {"sketch without points", R"({"kind":"sketch","constraints":[]})", "missing field `points`"},
      {"constraints given twice",
       R"({"kind":"sketch","points":[],"constraints":[],)"
       R"("constraints":[]})",
       "duplicate field `constraints`"},
      {"drag without xy_nm",
       R"({"kind":"sketch","points":[],"constraints":[],"drag":{"point":"A"}})",
       "missing field `xy_nm`"},
      {"short fixed array", with_relation(R"(["fixed","x","A"])"),
       "invalid length 2, expected struct variant Relation::Fixed with 3 elements"},
      {"short horizontal array", with_relation(R"(["horizontal","A"])"),
       "invalid length 1, expected struct variant Relation::Horizontal with 2 elements"},
      {"short constraint array", R"({"kind":"sketch","points":[],"constraints":[["c1"]]})",
       "invalid length 1, expected struct Constraint with 2 elements"},
      {"constraint of the wrong type", R"({"kind":"sketch","points":[],"constraints":[7]})",
       "invalid type: integer `7`, expected struct Constraint"},
      {"short drag array", R"({"kind":"sketch","points":[],"constraints":[],"drag":["A"]})",
       "invalid length 1, expected struct Drag with 2 elements"},
      {"drag of the wrong type", R"({"kind":"sketch","points":[],"constraints":[],"drag":7})",
       "invalid type: integer `7`, expected struct Drag"},
      {"sketch array without its drag", R"(["sketch",[],[]])",
       "invalid length 2, expected struct Sketch with 3 elements"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = read_sketch(row.text);
    if (const auto* want = std::get_if<Sketch>(&row.expected)) {
      // The streamed text is evaluated only when the assertion fails, and then `got` does hold a
      // string. In the passing case std::get would throw.
      ASSERT_TRUE(std::holds_alternative<Sketch>(got)) << std::get<std::string>(got);
      EXPECT_EQ(std::get<Sketch>(got), *want);
    } else {
      // Has to end the test on a mismatch, since the std::get below throws when the text was
      // accepted.
      ASSERT_TRUE(std::holds_alternative<std::string>(got));
      // A refusal inside the held content of the tagged object stands just after that object.
      EXPECT_EQ(std::get<std::string>(got), at_end(std::get<std::string>(row.expected), row.text));
    }
  }
}

TEST(SketchRecords, WriteTable) {
  Sketch dragged = ab({fixed("c1", Axis::y, "B", -12)});
  dragged.drag = Drag{"A", {-3, 4}};
  // The points of `ab` as they are written, shared by the two rows that build on it.
  const std::string points = R"("points":[{"id":"A","xy_nm":[0,0]},{"id":"B","xy_nm":[1,2]}])";
  // The texts fix the order of the keys and the absence of blanks as well as the values. The
  // smallest 64-bit number is spelled -9223372036854775807 - 1 because 9223372036854775808 does
  // not fit a signed 64-bit literal; it must be written in full, with no loss of digits.
  const struct {
    const char* name;
    Sketch sketch;
    std::string text;
  } rows[] = {
      {"no drag is written as null", Sketch{{point("p", 1, -1)}, {}, std::nullopt},
       R"({"kind":"sketch","points":[{"id":"p","xy_nm":[1,-1]}],"constraints":[],"drag":null})"},
      {"empty lists", Sketch{}, R"({"kind":"sketch","points":[],"constraints":[],"drag":null})"},
      {"a drag and a negative at_nm", dragged,
       R"({"kind":"sketch",)" + points +
           R"(,"constraints":[{"id":"c1","relation":{"kind":"fixed","axis":"y","point":"B",)"
           R"("at_nm":-12}}],"drag":{"point":"A","xy_nm":[-3,4]}})"},
      {"the four other kinds in field order",
       ab({horizontal("h", "A", "B"), vertical("v", "B", "A"), coincident("c", "A", "A"),
           offset("o", Axis::x, "B", "A", -9223372036854775807 - 1)}),
       R"({"kind":"sketch",)" + points +
           R"(,"constraints":[{"id":"h","relation":{"kind":"horizontal","a":"A","b":"B"}},)"
           R"({"id":"v","relation":{"kind":"vertical","a":"B","b":"A"}},)"
           R"({"id":"c","relation":{"kind":"coincident","a":"A","b":"A"}},)"
           R"({"id":"o","relation":{"kind":"offset","axis":"x","a":"B","b":"A",)"
           R"("delta_nm":-9223372036854775808}}],"drag":null})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(write_sketch(row.sketch), row.text);
    // Reads the expected text, not the written one, so a writer that goes wrong does not hide what
    // the reader does with the right text.
    const auto back = read_sketch(row.text);
    ASSERT_TRUE(std::holds_alternative<Sketch>(back)) << std::get<std::string>(back);
    EXPECT_EQ(std::get<Sketch>(back), row.sketch);
  }
}

TEST(SketchRecords, EveryPrefixIsRefused) {
  // Uses the five kinds and a drag, so the cuts below fall inside each form of relation, inside
  // numbers and strings, and between fields.
  Sketch s = ab({fixed("c1", Axis::x, "A", 5), horizontal("c2", "A", "B"), vertical("c3", "A", "B"),
                 coincident("c4", "B", "B"), offset("c5", Axis::y, "B", "A", -5)});
  s.drag = Drag{"B", {7, -7}};
  const std::string text = write_sketch(s);
  // Runs from the empty text up to the text without its last character. Each prefix lacks at least
  // the closing brace, so none is a complete object, even where the cut falls between two whole
  // fields.
  for (std::size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(text.substr(0, n));
    // A prefix must come back as a refusal text. An exception or a partly filled sketch would fail
    // here.
    EXPECT_TRUE(std::holds_alternative<std::string>(read_sketch(text.substr(0, n))));
  }
  // Confirms that the uncut text is accepted; otherwise the loop would pass for a text that was
  // wrong from the start.
  EXPECT_TRUE(std::holds_alternative<Sketch>(read_sketch(text)));
}

TEST(SolutionRecords, WriteTable) {
  // The discrepancy 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, so both
  // directions must treat the field as unsigned. Empty lists are written as empty arrays and not
  // left out.
  const struct {
    const char* name;
    Solution solution;
    std::string text;
  } rows[] = {
      {"solved without groups or loops", Solution{Solution::Solved{{point("A", 0, -30)}, {}, {}}},
       R"({"kind":"sketch","state":"solved","points":[{"id":"A","xy_nm":[0,-30]}],"free":[],)"
       R"("redundant":[]})"},
      {"solved with a group and a loop",
       Solution{Solution::Solved{{point("P", 5, 7), point("Q", 9, 7)},
                                 {{Axis::y, "P", {"P", "Q"}}},
                                 {{Axis::x, {"c1", "c2"}, 0}}}},
       R"({"kind":"sketch","state":"solved","points":[{"id":"P","xy_nm":[5,7]},)"
       R"({"id":"Q","xy_nm":[9,7]}],"free":[{"axis":"y","anchor":"P","points":["P","Q"]}],)"
       R"("redundant":[{"axis":"x","constraints":["c1","c2"],"discrepancy_nm":0}]})"},
      {"conflict with a redundant loop as a whole cycle",
       Solution{Solution::Conflict{{{Axis::y, {"c4"}, 18446744073709551615u}},
                                   {{Axis::x, {"c1", "c3"}, 0}}}},
       R"({"kind":"sketch","state":"conflict","cycles":[{"axis":"y","constraints":["c4"],)"
       R"("discrepancy_nm":18446744073709551615}],"redundant":[{"axis":"x",)"
       R"("constraints":["c1","c3"],"discrepancy_nm":0}]})"},
      {"out of range", Solution{Solution::OutOfRange{"B", Axis::x}},
       R"({"kind":"sketch","state":"out_of_range","point":"B","axis":"x"})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(write_solution(row.solution), row.text);
    // Checks the way back from the expected text, so reader and writer are held to the same
    // spelling.
    const auto back = read_solution(row.text);
    ASSERT_TRUE(std::holds_alternative<Solution>(back)) << std::get<std::string>(back);
    EXPECT_TRUE(std::get<Solution>(back) == row.solution);
  }
}

TEST(SolutionRecords, ReadTable) {
  // The names stand in the order of their indexes, 0 to 2, and two of the refusals below end with
  // this list or depend on its length.
  const std::string states = "expected one of `solved`, `conflict`, `out_of_range`";
  // State 2 is out_of_range and 3 is the first index refused. In the array form the two tags come
  // first and are not counted: `sketch`, `solved` and two lists are reported as length 2 of 3. A
  // conflict refuses the key `points`, which belongs to solved, so the states do not share their
  // fields. The reader checks form alone: a conflict with no constraints in its cycle is refused
  // for the -1, not for the empty list.
  const struct {
    const char* name;
    std::string text;
    std::variant<Solution, std::string> expected;
  } rows[] = {
      {"state by index", R"({"kind":"sketch","state":2,"axis":"y","point":"Q"})",
       Solution{Solution::OutOfRange{"Q", Axis::y}}},
      {"keys in any order",
       R"({"redundant":[],"cycles":[{"discrepancy_nm":4,"constraints":["a"],"axis":"x"}],)"
       R"("state":"conflict","kind":"sketch"})",
       Solution{Solution::Conflict{{{Axis::x, {"a"}, 4}}, {}}}},
      {"solved in the array form", R"(["sketch","solved",[["A",[1,2]]],[["x","A",["A"]]],[]])",
       Solution{Solution::Solved{{point("A", 1, 2)}, {{Axis::x, "A", {"A"}}}, {}}}},
      {"conflict holding points",
       R"({"kind":"sketch","state":"conflict","cycles":[],"redundant":[],"points":[]})",
       "unknown field `points`, expected `cycles` or `redundant`"},
      {"negative discrepancy",
       R"({"kind":"sketch","state":"conflict","cycles":[{"axis":"x","constraints":[],)"
       R"("discrepancy_nm":-1}],"redundant":[]})",
       "invalid value: integer `-1`, expected u64"},
      {"state by its code name", R"({"kind":"sketch","state":"Solved"})",
       "unknown variant `Solved`, " + states},
      {"state index 3", R"({"kind":"sketch","state":3})",
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"no state", R"({"kind":"sketch","point":"B","axis":"x"})", "missing field `state`"},
      {"cycle with an extra key",
       R"({"kind":"sketch","state":"conflict","redundant":[{"axis":"x","constraints":[],)"
       R"("discrepancy_nm":0,"note":1}],"cycles":[]})",
       "unknown field `note`, expected one of `axis`, `constraints`, `discrepancy_nm`"},
      {"short freedom array",
       R"({"kind":"sketch","state":"solved","points":[],"free":[["x","A"]],"redundant":[]})",
       "invalid length 2, expected struct Freedom with 3 elements"},
      {"short solved array", R"(["sketch","solved",[],[]])",
       "invalid length 2, expected struct variant Solution::Solved with 3 elements"},
      {"array form without a state", R"(["sketch"])", "missing field `state`"},
      {"short cycle array",
       R"({"kind":"sketch","state":"conflict","cycles":[["x",["c1"]]],"redundant":[]})",
       "invalid length 2, expected struct Cycle with 3 elements"},
      {"cycle of the wrong type",
       R"({"kind":"sketch","state":"conflict","cycles":[],"redundant":["c1"]})",
       "invalid type: string \"c1\", expected struct Cycle"},
      {"freedom of the wrong type",
       R"({"kind":"sketch","state":"solved","points":[],"free":[1],"redundant":[]})",
       "invalid type: integer `1`, expected struct Freedom"},
      {"short conflict array", R"(["sketch","conflict",[]])",
       "invalid length 1, expected struct variant Solution::Conflict with 2 elements"},
      {"short out-of-range array", R"(["sketch","out_of_range","B"])",
       "invalid length 1, expected struct variant Solution::OutOfRange with 2 elements"},
      {"out-of-range point with an unknown axis",
       R"({"kind":"sketch","state":"out_of_range","point":"B","axis":"z"})",
       "unknown variant `z`, expected `x` or `y`"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = read_solution(row.text);
    if (const auto* want = std::get_if<Solution>(&row.expected)) {
      // Prints the refusal when an accepted row is refused. As in the sketch table, std::get runs
      // only in the failing case.
      ASSERT_TRUE(std::holds_alternative<Solution>(got)) << std::get<std::string>(got);
      EXPECT_TRUE(std::get<Solution>(got) == *want);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(got));
      // The whole message is compared, position included, so a change of wording in the reader
      // shows up here. The column is the end of the text even when the bad key stands near its
      // start.
      EXPECT_EQ(std::get<std::string>(got), at_end(std::get<std::string>(row.expected), row.text));
    }
  }
}

}  // namespace
}  // namespace hv::jobs
