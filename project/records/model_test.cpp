/*
 * Pins down the JSON forms of Shape, Model, Component and Fit by exact text, together with the
 * equality, value form and diagnostic text of these types. The table cases give a name, an input
 * and an expected text, which is either the compact text written back or "refused: " with the
 * reader's message and position. An object and an array of values in declared order are two
 * spellings of the same record, so both appear as input while the output is an object. Expected
 * columns point into the input text, so editing an input row usually moves its column too. Whole
 * files, readers in mid-text and cut-off text are tested by calling the functions directly.
 */
#include "project/records/model.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json_value.hpp"
#include "project/records/testing/record_rows.hpp"
#include "project/records/testing/record_testing.hpp"

namespace hv::records {
namespace {

using internal::check_rows;
using internal::Row;

// The kind may stand anywhere in the object, so the other members are held until the object ends
// and only then checked against the fields of that kind. A bad member is therefore reported at the
// closing brace, even when the kind came first: in the "negative" row the -1 ends at column 30,
// but the refusal names column 45. Faults of the kind itself, such as an unknown or repeated one,
// are reported where they stand.
TEST(ModelRecords, ShapeForms) {
  const std::string pin = R"({"kind":"pin","diameter_um":8000,"length_um":20000})";
  // In the array form the kind comes first and is not counted in the length: ["pin",8000] is
  // refused with length 1 and ["pin",1,2,3] with length 3. Both ends of the u32 range, 0 and
  // 4294967295, are accepted, and 4294967296 is the first value past it.
  const Row rows[] = {
      {"kind last", R"({"length_um":20000,"diameter_um":8000,"kind":"pin"})", pin},
      {"kind between", R"({"diameter_um":8000,"kind":"pin","length_um":20000})", pin},
      {"array form", R"(["pin",8000,20000])", pin},
      {"array form too short", R"(["pin",8000])",
       "refused: invalid length 1, expected struct variant Shape::Pin with 2 elements at line 1 "
       "column 12"},
      {"array form too long", R"(["pin",1,2,3])",
       "refused: invalid length 3, expected 2 elements in sequence at line 1 column 13"},
      {"assembly array too long", R"(["assembly",["a"],["b"]])",
       "refused: invalid length 2, expected 1 element in sequence at line 1 column 24"},
      {"empty array", "[]", "refused: missing field `kind` at line 1 column 2"},
      {"kind in upper case", R"({"kind":"Pin","diameter_um":1,"length_um":2})",
       "refused: unknown variant `Pin`, expected one of `assembly`, `block`, `plate`, `pin` at "
       "line 1 column 13"},
      {"kind names no kind", R"(["bolt",1,2])",
       "refused: unknown variant `bolt`, expected one of `assembly`, `block`, `plate`, `pin` at "
       "line 1 column 7"},
      {"kind as a number", R"({"kind":3,"diameter_um":1,"length_um":2})",
       "refused: invalid type: integer `3`, expected variant identifier at line 1 column 9"},
      {"kind twice with equal values", R"({"kind":"pin","diameter_um":1,"kind":"pin"})",
       "refused: duplicate field `kind` at line 1 column 36"},
      {"no kind", R"({"diameter_um":1,"length_um":2})",
       "refused: missing field `kind` at line 1 column 31"},
      {"pin with a bore", R"({"kind":"pin","diameter_um":1,"length_um":2,"bore_um":3})",
       "refused: unknown field `bore_um`, expected `diameter_um` or `length_um` at line 1 "
       "column 56"},
      {"block with a bore",
       R"({"kind":"block","width_um":1,"height_um":2,"depth_um":3,"bore_um":4})",
       "refused: unknown field `bore_um`, expected one of `width_um`, `height_um`, `depth_um` at "
       "line 1 column 68"},
      {"pin without its length", R"({"kind":"pin","diameter_um":1})",
       "refused: missing field `length_um` at line 1 column 30"},
      {"plate without its bore", R"({"kind":"plate","width_um":1,"height_um":2,"depth_um":3})",
       "refused: missing field `bore_um` at line 1 column 56"},
      {"a dimension twice", R"({"kind":"pin","diameter_um":1,"diameter_um":1,"length_um":2})",
       "refused: duplicate field `diameter_um` at line 1 column 60"},
      {"negative", R"({"kind":"pin","diameter_um":-1,"length_um":2})",
       "refused: invalid value: integer `-1`, expected u32 at line 1 column 45"},
      {"past 32 bits", R"({"kind":"pin","diameter_um":4294967296,"length_um":2})",
       "refused: invalid value: integer `4294967296`, expected u32 at line 1 column 53"},
      {"exponent", R"({"kind":"pin","diameter_um":1e3,"length_um":2})",
       "refused: invalid type: floating point `1000.0`, expected u32 at line 1 column 46"},
      {"fraction", R"({"kind":"pin","diameter_um":1.5,"length_um":2})",
       "refused: invalid type: floating point `1.5`, expected u32 at line 1 column 46"},
      {"number in quotes", R"({"kind":"pin","diameter_um":"8","length_um":2})",
       "refused: invalid type: string \"8\", expected u32 at line 1 column 46"},
      {"zero and the largest u32", R"({"kind":"pin","diameter_um":0,"length_um":4294967295})",
       R"({"kind":"pin","diameter_um":0,"length_um":4294967295})"},
      {"child that is no string", R"({"kind":"assembly","children":[1]})",
       "refused: invalid type: integer `1`, expected a string at line 1 column 34"},
      {"assembly without children", R"({"kind":"assembly","children":[]})",
       R"({"kind":"assembly","children":[]})"},
      {"no object or array", "7",
       "refused: invalid type: integer `7`, expected internally tagged enum Shape at line 1 "
       "column 1"},
      // A syntax fault inside a member held before the kind is known stops at its own place.
      {"syntax fault before the kind", R"({"diameter_um":[1 2],"kind":"pin"})",
       "refused: expected `,` or `]` at line 1 column 19"},
  };
  check_rows<Shape>(rows);

  // Read and written back in either form, every kind gives the same value.
  for (const Shape& shape : {Shape(Shape::Assembly{{"a", "a"}}), Shape(Shape::Block{1, 2, 3}),
                             Shape(Shape::Plate{1, 2, 3, 4}), Shape(Shape::Pin{5, 6})}) {
    SCOPED_TRACE(platform::write_json_compact(shape));
    // The result is compared as an expected, so a refusal fails the check instead of being
    // dereferenced. The assembly lists the child "a" twice on purpose: repeated children are kept
    // in this layer, not refused or merged.
    EXPECT_EQ(platform::read_json<Shape>(platform::write_json_compact(shape)), shape);
    EXPECT_EQ(platform::read_json<Shape>(platform::write_json_pretty(shape)), shape);
  }
}

TEST(ModelRecords, ModelComponentAndFitForms) {
  // Only the form is checked here: the "empty fits" row reads although its root "a" names no
  // component. Unlike a shape, a record stops at the first surplus element, so ["a",[],[],[]] is
  // refused at column 12, where the fourth element begins, and not at the closing bracket. An
  // unknown key is likewise refused at the end of the key, before missing fields are looked for.
  const Row model_rows[] = {
      {"without fits", R"({"root":"a","components":[]})",
       "refused: missing field `fits` at line 1 column 28"},
      {"empty fits", R"({"fits":[],"components":[],"root":"a"})",
       R"({"root":"a","components":[],"fits":[]})"},
      {"array form", R"(["a",[["a",["pin",1,2]]],[["a","b",3]]])",
       R"({"root":"a","components":[{"id":"a","shape":{"kind":"pin","diameter_um":1,"length_um":2}}],"fits":[{"pin":"a","plate":"b","min_clearance_um":3}]})"},
      {"array form too short", R"(["a",[]])",
       "refused: invalid length 2, expected struct Model with 3 elements at line 1 column 8"},
      {"array form too long", R"(["a",[],[],[]])",
       "refused: trailing characters at line 1 column 12"},
      {"unknown key", R"({"root":"a","name":"b"})",
       "refused: unknown field `name`, expected one of `root`, `components`, `fits` at line 1 "
       "column 18"},
      {"no object", R"("a")",
       "refused: invalid type: string \"a\", expected struct Model at line 1 column 3"},
      {"components not a list", R"({"root":"a","components":{},"fits":[]})",
       "refused: invalid type: map, expected a sequence at line 1 column 25"},
  };
  check_rows<Model>(model_rows);

  // Keys are compared exactly, so "id " with a trailing space is an unknown key and does not count
  // as "id". The last row mixes the two forms, an array for the component and an object for its
  // shape, since each nested value chooses its own form.
  const Row component_rows[] = {
      {"third key after both", R"({"id":"a","shape":["pin",1,2],"note":1})",
       "refused: unknown field `note`, expected `id` or `shape` at line 1 column 36"},
      {"third key first", R"({"id ":"a","id":"a","shape":["pin",1,2]})",
       "refused: unknown field `id `, expected `id` or `shape` at line 1 column 6"},
      {"without shape", R"({"id":"a"})", "refused: missing field `shape` at line 1 column 10"},
      {"array form", R"(["a",{"length_um":2,"kind":"pin","diameter_um":1}])",
       R"({"id":"a","shape":{"kind":"pin","diameter_um":1,"length_um":2}})"},
  };
  check_rows<Component>(component_rows);

  // A number out of range is refused at its own last digit, column 19 in the final row, because a
  // plain record reads each field directly into its type and holds nothing back. A clearance of 0
  // is valid.
  const Row fit_rows[] = {
      {"keys in another order", R"({"min_clearance_um":0,"plate":"b","pin":"a"})",
       R"({"pin":"a","plate":"b","min_clearance_um":0})"},
      {"comment key", R"({"pin":"a","plate":"b","min_clearance_um":0,"note":""})",
       "refused: unknown field `note`, expected one of `pin`, `plate`, `min_clearance_um` at line "
       "1 column 50"},
      {"array form too short", R"(["a","b"])",
       "refused: invalid length 2, expected struct Fit with 3 elements at line 1 column 9"},
      {"clearance past 32 bits", R"(["a","b",4294967296])",
       "refused: invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
  };
  check_rows<Fit>(fit_rows);
}

TEST(ModelRecords, ModelFileIsOneValueWithBlanksAfterIt) {
  const std::string model = platform::write_json_compact(internal::sample_model());
  // The text is an owning string because rows join pieces at run time; the two views refer to
  // literals, which outlive the table.
  struct FileRow {
    std::string_view name;
    std::string text;
    std::string_view error;  // empty when the file reads
  };
  const FileRow rows[] = {
      {"compact", model, ""},
      {"blanks and line feeds after it", model + " \n\t\r\n\n", ""},
      {"pretty with white space before it",
       "\n  " + platform::write_json_pretty(internal::sample_model()) + "\n", ""},
      {"second value", model + "\n{}", "trailing characters at line 2 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF" + model, "expected value at line 1 column 1"},
      {"empty file", "", "EOF while parsing a value at line 1 column 0"},
  };
  for (const FileRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Goes through the byte overload of parse_model_file; the prefix test further down uses the
    // text overload. The span only borrows the row's string.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(row.text.data()), row.text.size());
    const auto read = parse_model_file(bytes);
    if (row.error.empty()) {
      // The streamed message is evaluated only if the assertion fails, so error() is not called on
      // a result that holds a value. ASSERT also leaves the test before the dereference that
      // follows.
      ASSERT_TRUE(read.has_value()) << read.error().text();
      EXPECT_EQ(*read, internal::sample_model());
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().text(), row.error);
    }
  }
}

TEST(ModelRecords, ReadersStopAfterTheirValueAndWritersFollowTheWriter) {
  // Each reader leaves the reader after its value, so that a caller reads on from there.
  platform::JsonReader reader(
      R"([{"pin":"a","plate":"b","min_clearance_um":1}, ["x",["pin",1,2]]])");
  ASSERT_TRUE(reader.begin_array());
  bool more = false;
  // The return value tells whether reading succeeded, and the flag tells whether an element
  // follows. Both are needed before a value may be read, and the call also steps over the comma
  // between the fit and the component.
  ASSERT_TRUE(reader.next_element(more) && more);
  const auto fit = deserialize_fit(reader);
  ASSERT_TRUE(fit.has_value()) << fit.error().text();
  EXPECT_EQ(*fit, (Fit{"a", "b", 1}));
  ASSERT_TRUE(reader.next_element(more) && more);
  const auto component = deserialize_component(reader);
  ASSERT_TRUE(component.has_value()) << component.error().text();
  EXPECT_EQ(*component, (Component{"x", Shape::Pin{1, 2}}));
  // At the closing bracket the call still succeeds but clears the flag. This holds only if the
  // component reader consumed its value up to the last bracket and nothing more.
  ASSERT_TRUE(reader.next_element(more));
  EXPECT_FALSE(more);
  EXPECT_TRUE(reader.finish());

  platform::JsonReader bad(R"({"kind":"pin","diameter_um":1})");
  // Column 30 is the closing brace, the first place where the length is known to be missing. The
  // text has no "refused: " in front, which belongs to the table rows only.
  EXPECT_EQ(deserialize_shape(bad).error().text(), "missing field `length_um` at line 1 column 30");

  // A writer made without a style is compact.
  platform::JsonWriter compact;
  shape_to_json(compact, Shape::Pin{1, 2});
  EXPECT_EQ(compact.text(), R"({"kind":"pin","diameter_um":1,"length_um":2})");
  platform::JsonWriter pretty(platform::JsonWriter::Style::pretty);
  // An empty list is written as [] on one line even in the pretty style, while a list with
  // elements gets a line for each bracket. The text ends at the brace, with no line feed.
  model_to_json(pretty, Model{"a", {{"a", Shape::Assembly{{}}}}, {}});
  EXPECT_EQ(pretty.text(),
            "{\n  \"root\": \"a\",\n  \"components\": [\n    {\n      \"id\": \"a\",\n"
            "      \"shape\": {\n        \"kind\": \"assembly\",\n        \"children\": []\n"
            "      }\n    }\n  ],\n  \"fits\": []\n}");
}

TEST(AssemblyModel, EqualityFollowsOrder) {
  const Model model = internal::sample_model();
  Model swapped = model;
  // The sample must keep at least three components, with the second and third different, or this
  // swap would change nothing.
  std::swap(swapped.components[1], swapped.components[2]);
  EXPECT_NE(swapped, model);

  Model reordered = model;
  // The first component of the sample must be an assembly with two different children; std::get
  // throws for another kind.
  auto& children = std::get<Shape::Assembly>(reordered.components[0].shape).children;
  std::swap(children[0], children[1]);
  EXPECT_NE(reordered, model);

  Model same = model;
  // Checked before the change, so that the inequality below can come only from the one added to
  // the clearance.
  EXPECT_EQ(same, model);
  same.fits[0].min_clearance_um += 1;
  EXPECT_NE(same, model);
  // Same values under another kind are another shape.
  EXPECT_NE(Shape(Shape::Block{1, 2, 3}), Shape(Shape::Plate{1, 2, 3, 0}));
}

TEST(AssemblyModel, ValueFormAndDiagnosticText) {
  struct ShapeRow {
    std::string_view name;
    Shape shape;
    std::string_view value;       // shape_to_value written compact
    std::string_view diagnostic;  // shape_diagnostic
  };
  // The value form lists its keys in alphabetical order, so "bore_um" comes first for a plate and
  // "kind" falls in the middle, whereas the record form starts with "kind" and follows the
  // declared order. The diagnostic text also keeps the declared order, which makes the two
  // expected texts of a row differ in sequence.
  const ShapeRow rows[] = {
      {"block", Shape::Block{1000, 2000, 500},
       R"({"depth_um":500,"height_um":2000,"kind":"block","width_um":1000})",
       "Block { width_um: 1000, height_um: 2000, depth_um: 500 }"},
      {"plate", Shape::Plate{40000, 30000, 8000, 8100},
       R"({"bore_um":8100,"depth_um":8000,"height_um":30000,"kind":"plate","width_um":40000})",
       "Plate { width_um: 40000, height_um: 30000, depth_um: 8000, bore_um: 8100 }"},
      {"pin", Shape::Pin{6000, 20000}, R"({"diameter_um":6000,"kind":"pin","length_um":20000})",
       "Pin { diameter_um: 6000, length_um: 20000 }"},
      {"assembly", Shape::Assembly{{"P", "B"}}, R"({"children":["P","B"],"kind":"assembly"})",
       R"(Assembly { children: ["P", "B"] })"},
      {"empty assembly", Shape::Assembly{}, R"({"children":[],"kind":"assembly"})",
       "Assembly { children: [] }"},
  };
  for (const ShapeRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A new writer for each row, because its whole text is compared.
    platform::JsonWriter writer;
    platform::write_json_value(writer, shape_to_value(row.shape));
    EXPECT_EQ(writer.text(), row.value);
    EXPECT_EQ(shape_diagnostic(row.shape), row.diagnostic);
  }
  // The value form has the members of the record form, whatever their order.
  const auto read =
      platform::parse_json_value(platform::write_json_compact(Shape(Shape::Pin{1, 2})));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, shape_to_value(Shape::Pin{1, 2}));
}

TEST(AssemblyModel, EveryProperPrefixOfAModelIsRefused) {
  for (const std::string& text : {platform::write_json_compact(internal::sample_model()),
                                  platform::write_json_pretty(internal::sample_model())}) {
    // The last brace closes the model itself. With it at index 6, for example, prefixes of 0 to 6
    // bytes lack it and must fail, and the prefix of 7 bytes must read.
    const std::size_t closing = text.rfind('}');
    // Without a brace the index would be npos, and the loop condition below would hold for every
    // n.
    ASSERT_NE(closing, std::string::npos);
    for (std::size_t n = 0; n <= closing; ++n) {
      const auto read = parse_model_file(std::string_view(text).substr(0, n));
      ASSERT_FALSE(read.has_value()) << "prefix of " << n << " bytes";
    }
    EXPECT_TRUE(parse_model_file(std::string_view(text).substr(0, closing + 1)).has_value());
  }
}

}  // namespace
}  // namespace hv::records
