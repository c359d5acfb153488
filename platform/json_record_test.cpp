/*
 * Declares sample record, enumeration and union types with their shapes, then reads and writes
 * them and compares values, canonical text and the exact refusal with its position. Most cases are
 * rows that pair a document with a `refusal<T>` instantiation, and `check_rows` runs them. The
 * shapes stand in the namespace of their types because argument-dependent lookup finds them there.
 * Much of the difference between cases is the path taken: a value read straight from the text is
 * refused where the reader stands, while one inside a tagged union is refused just after that
 * object. Relations inside a sketch are the usual way to reach held content.
 */
#include "platform/json_record.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace hv::platform::records {

// Records shaped like the worker exchange and the project file, declared the way the rest of
// the system declares its own.

enum class Backend : std::uint8_t { cpu, amd, nvidia, metal, mlx };
// The names belong to the values by position: `metal` is 3, so it takes the fourth name. Moving an
// enumerator without moving its name changes the text silently, and `write_backend` below keeps a
// second list in the same order.
constexpr auto json_shape(std::type_identity<Backend>) {
  return json::unit_enum<Backend>("Backend", {"cpu", "amd", "nvidia", "metal", "mlx"});
}

// The default `cpu` does not make the key optional. `field` looks only at the member's type, and
// only a `std::optional` member starts out optional, so a target without `backend` is refused.
struct Target {
  std::string worker;
  std::string evaluator;
  Backend backend = Backend::cpu;
  friend bool operator==(const Target&, const Target&) = default;
};
constexpr auto json_shape(std::type_identity<Target>) {
  using namespace json;
  return record<Target>("Target", field("worker", &Target::worker),
                        field("evaluator", &Target::evaluator), field("backend", &Target::backend));
}

// The integer widths show in the refusals: a version of 70000 is refused as "expected u16", while
// `revision` takes the full u64 range. None of the six members is a `std::optional`, so each key
// must be given.
struct Stamp {
  std::uint16_t version = 0;
  std::string document;
  std::uint64_t revision = 0;
  std::string request;
  Target target;
  std::string input_sha256;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};
constexpr auto json_shape(std::type_identity<Stamp>) {
  using namespace json;
  // The order of the fields fixes three things at once: the order the writers use, the positions
  // in the array form, and which key is named when several are missing.
  return record<Stamp>("Stamp", field("version", &Stamp::version),
                       field("document", &Stamp::document), field("revision", &Stamp::revision),
                       field("request", &Stamp::request), field("target", &Stamp::target),
                       field("input_sha256", &Stamp::input_sha256));
}

struct Hole {
  double diameter_mm = 0;
  bool suppressed = false;
  friend bool operator==(const Hole&, const Hole&) = default;
};
constexpr auto json_shape(std::type_identity<Hole>) {
  using namespace json;
  return record<Hole>("Hole", field("diameter_mm", &Hole::diameter_mm),
                      field("suppressed", &Hole::suppressed));
}

// `hole` is the one member that may be missing, and only from the object form. In the array form
// its place must be filled, so a plate is four values such as [10,10,1,null], and [1,2,3] is
// refused for its length.
struct Plate {
  double width_mm = 0;
  double height_mm = 0;
  double depth_mm = 0;
  std::optional<Hole> hole;
  friend bool operator==(const Plate&, const Plate&) = default;
};
constexpr auto json_shape(std::type_identity<Plate>) {
  using namespace json;
  return record<Plate>("Plate", field("width_mm", &Plate::width_mm),
                       field("height_mm", &Plate::height_mm), field("depth_mm", &Plate::depth_mm),
                       field("hole", &Plate::hole));
}

// Holds a record inside a record, so that as an `Operation` its plate is read as nested held
// content, in object or array form. The largest radius is 4294967295; one more is refused as
// beyond u32.
struct Fillet {
  Plate plate;
  std::uint32_t radius_nm = 0;
  bool split_back = false;
  friend bool operator==(const Fillet&, const Fillet&) = default;
};
constexpr auto json_shape(std::type_identity<Fillet>) {
  using namespace json;
  return record<Fillet>("Fillet", field("plate", &Fillet::plate),
                        field("radius_nm", &Fillet::radius_nm),
                        field("split_back", &Fillet::split_back));
}

// Has no shape of its own: its fields are declared inside the `Operation` shape. Refusals
// therefore name it "struct variant Operation::Extrude", where a plate, which has a record shape,
// is named "struct Plate".
struct Extrude {
  double width_mm = 0;
  double height_mm = 0;
  double depth_mm = 0;
  friend bool operator==(const Extrude&, const Extrude&) = default;
};

// A point is a fixed array, so its length is part of the type: [1] and [3,4,5] are both refused,
// while the outer list may have any length.
struct Polygon {
  std::vector<std::array<std::int64_t, 2>> points_nm;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};
constexpr auto json_shape(std::type_identity<Polygon>) {
  using namespace json;
  return record<Polygon>("Polygon", field("points_nm", &Polygon::points_nm));
}

enum class Axis : std::uint8_t { x, y };
constexpr auto json_shape(std::type_identity<Axis>) {
  return json::unit_enum<Axis>("Axis", {"x", "y"});
}

struct Fixed {
  std::string point;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};
struct Horizontal {
  std::string a;
  std::string b;
  friend bool operator==(const Horizontal&, const Horizontal&) = default;
};
struct Offset {
  std::string a;
  std::string b;
  Axis axis = Axis::x;
  std::int64_t distance_nm = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
};
using Relation = std::variant<Fixed, Horizontal, Offset>;
constexpr auto json_shape(std::type_identity<Relation>) {
  using namespace json;
  // The variants must follow the order of the alternatives in `Relation`. That order is also
  // visible in held content, where the tag may be an index: 0 is fixed, 1 horizontal, 2 offset,
  // and 3 is refused as out of range.
  return tagged<Relation>(
      "Relation", "kind", struct_variant<Fixed>("fixed", "Fixed", field("point", &Fixed::point)),
      struct_variant<Horizontal>("horizontal", "Horizontal", field("a", &Horizontal::a),
                                 field("b", &Horizontal::b)),
      struct_variant<Offset>("offset", "Offset", field("a", &Offset::a), field("b", &Offset::b),
                             field("axis", &Offset::axis),
                             field("distance_nm", &Offset::distance_nm)));
}

// Relations read as part of an `Operation` are tagged objects inside a tagged object. That is how
// the cases below reach the rules of held content, such as index tags.
struct Sketch {
  std::vector<Relation> relations;
  friend bool operator==(const Sketch&, const Sketch&) = default;
};
constexpr auto json_shape(std::type_identity<Sketch>) {
  using namespace json;
  return record<Sketch>("Sketch", field("relations", &Sketch::relations));
}

// The members are `float`, not `double`, so the numbers must be rounded once, from their text to
// 32 bits, also when they come from held content.
struct Preview {
  std::vector<std::array<float, 3>> points_mm;
  friend bool operator==(const Preview&, const Preview&) = default;
};

using Operation = std::variant<Extrude, Plate, Fillet, Polygon, Sketch, Preview, std::monostate>;
constexpr auto json_shape(std::type_identity<Operation>) {
  using namespace json;
  // Mixes the three ways to declare a variant: fields listed here, a payload with its own record
  // shape, and no payload. The seven entries must keep the order of the alternatives. The variant
  // without payload reads over any other key and drops it.
  return tagged<Operation>(
      "Operation", "kind",
      struct_variant<Extrude>("extrude", "Extrude", field("width_mm", &Extrude::width_mm),
                              field("height_mm", &Extrude::height_mm),
                              field("depth_mm", &Extrude::depth_mm)),
      variant<Plate>("plate"), variant<Fillet>("fillet"), variant<Polygon>("polygon"),
      variant<Sketch>("sketch"),
      struct_variant<Preview>("preview", "Preview", field("points_mm", &Preview::points_mm)),
      unit_variant("none"));
}

// Puts the tagged `Operation` below the top level, next to a plain record. A refusal inside the
// operation is then placed after the operation's own object, not at the end of the text.
struct Job {
  Stamp stamp;
  Operation operation;
  friend bool operator==(const Job&, const Job&) = default;
};
constexpr auto json_shape(std::type_identity<Job>) {
  using namespace json;
  return record<Job>("Job", field("stamp", &Job::stamp), field("operation", &Job::operation));
}

using Outcome = std::variant<Operation, Backend>;
constexpr auto json_shape(std::type_identity<Outcome>) {
  using namespace json;
  // Externally tagged, so the variant name is the single key: {"Ok":{"kind":"none"}} or
  // {"Err":"cpu"}. Both variants carry a payload, which is why the bare text "Ok" is refused.
  return external<Outcome>("Outcome", variant<Operation>("Ok"), variant<Backend>("Err"));
}

// A tagged union whose variant is itself tagged, by another key, in the same object.
struct Solved {
  std::vector<std::int64_t> values;
  friend bool operator==(const Solved&, const Solved&) = default;
};
struct Conflict {
  std::string reason;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};
using Solution = std::variant<Solved, Conflict>;
constexpr auto json_shape(std::type_identity<Solution>) {
  using namespace json;
  return tagged<Solution>(
      "Solution", "state",
      struct_variant<Solved>("solved", "Solved", field("values", &Solved::values)),
      struct_variant<Conflict>("conflict", "Conflict", field("reason", &Conflict::reason)));
}
using Output = std::variant<Solution, std::monostate>;
constexpr auto json_shape(std::type_identity<Output>) {
  using namespace json;
  // The payload of `sketch` is itself tagged, by `state`, and both tags stand in the same object.
  // Each tag must be set aside before the fields are matched, or it would be taken for an unknown
  // key. In the array form the tags come first, outer then inner: ["sketch","conflict","r"].
  return tagged<Output>("Output", "kind", variant<Solution>("sketch"), unit_variant("empty"));
}

// A project-file record: a nullable key and two lists omitted when empty, with which the array
// form may end early.
struct Ledger {
  std::uint32_t version = 0;
  std::vector<std::string> history;
  std::optional<std::string> parent;
  std::vector<std::string> reservations;
  std::vector<std::string> drafts;
  friend bool operator==(const Ledger&, const Ledger&) = default;
};
constexpr auto json_shape(std::type_identity<Ledger>) {
  using namespace json;
  // `omit_when_empty` turns a required field into an optional one and `may_end_array` then widens
  // that, so the two can be chained in either order with the same result. `parent` has neither: it
  // is written as null when empty, and the array form must reach it. An array of three to five
  // values therefore reads.
  return record<Ledger>(
      "Ledger", field("version", &Ledger::version), field("history", &Ledger::history),
      field("parent", &Ledger::parent),
      field("reservations", &Ledger::reservations).omit_when_empty().may_end_array(),
      field("drafts", &Ledger::drafts).omit_when_empty().may_end_array());
}

// Puts any value type behind one short key. `{"v":` takes five bytes, so the value starts at
// column 6 and the expected columns are easy to count: 256 ends at column 8.
template <class T>
struct Box {
  // The braces give a plain number a defined zero before it is read.
  T v{};
};
// One template serves each instantiation, because lookup finds it through the namespace of `Box`
// whatever `T` is. The name does not depend on `T`, so refusals say "struct Box" for all of them.
template <class T>
constexpr auto json_shape(std::type_identity<Box<T>>) {
  using namespace json;
  return record<Box<T>>("Box", field("v", &Box<T>::v));
}

struct Nothing {};
// With no fields there is nothing to deduce from, so the type is given explicitly. Any key is
// unknown here, and the refusal says "there are no fields" instead of listing names. The array
// form must be empty.
constexpr auto json_shape(std::type_identity<Nothing>) { return json::record<Nothing>("Nothing"); }

struct Slot {
  std::int64_t width_nm = 0;
};
constexpr auto json_shape(std::type_identity<Slot>) {
  using namespace json;
  // The check runs once the object has been read, so its message stands after the closing brace:
  // {"width_nm":0} is refused at column 14, its full length. The lambda must not capture, since
  // the shape stores a plain function pointer.
  return record<Slot>("Slot", field("width_nm", &Slot::width_nm))
      .check([](const Slot& s) -> std::expected<void, std::string> {
        // Zero is refused along with negative widths. The member's own default is zero, but that
        // never reaches the check as a missing key, because the field is required.
        if (s.width_nm <= 0) return std::unexpected(std::string("a slot needs a positive width"));
        return {};
      });
}

// A signed value carried as four 32-bit words, least significant first.
struct Wide {
  std::int64_t value = 0;
  friend bool operator==(const Wide&, const Wide&) = default;
};
constexpr auto json_shape(std::type_identity<Wide>) {
  using Words = std::array<std::uint32_t, 4>;
  // The two functions must undo each other: the first widens the value to 128 bits by repeating
  // its sign, and the second accepts only words that such a widening can produce.
  return json::via<Wide, Words>(
      [](const Wide& w) {
        // The conversion to unsigned keeps the two's complement bits, so the shift below brings in
        // zeros. For -5 the low word is 0xFFFFFFFB and the next one 0xFFFFFFFF.
        const auto u = static_cast<std::uint64_t>(w.value);
        // The upper two words repeat the sign: zero for a value from 0 up, all ones for a negative
        // one. So -1 becomes 4294967295 four times.
        const std::uint32_t sign = w.value < 0 ? 0xFFFFFFFFu : 0;
        return Words{static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32), sign,
                     sign};
      },
      [](Words&& words) -> std::expected<Wide, std::string> {
        // The upper word is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined. The words {7, 1, 0, 0} give 4294967296 + 7 = 4294967303.
        const auto u = (std::uint64_t{words[1]} << 32) | words[0];
        // The top bit of the second word is bit 63, the sign of the 64-bit result, and tells what
        // the two words above it must hold.
        const std::uint32_t sign = (words[1] >> 31) != 0 ? 0xFFFFFFFFu : 0;
        // {0, 0, 1, 0} is refused because the sign is zero and the third word is 1. {0,
        // 0x80000000, 0, 0} is refused too: it stands for 2^63, whose bit 63 would make it
        // negative, so the upper words would have to be all ones.
        if (words[2] != sign || words[3] != sign) {
          return std::unexpected(std::string("wide value beyond 64 bits"));
        }
        return Wide{static_cast<std::int64_t>(u)};
      });
}

// A variant read by a hand-written reader from the held content.
struct Note {
  std::string text;
  friend bool operator==(const Note&, const Note&) = default;
};
// Receives the members without the tag and returns a message alone; the caller adds the position.
// It looks at `text` and at nothing else, so other members are passed over, though a key given
// twice is still refused by `to_value`.
std::expected<Note, std::string> read_note(const JsonContent& content) {
  const auto value = content.to_value();
  if (!value) return std::unexpected(value.error());
  const JsonValue* text = value->find("text");
  // A missing text and a text of another kind get the same message. The null test must come first,
  // as the second half follows the pointer.
  if (text == nullptr || text->kind() != JsonValue::Kind::string) {
    return std::unexpected(std::string("a note needs its text"));
  }
  return Note{text->as_string()};
}
// Writes members only. The tag is already written and the object is opened and closed by the
// caller, so a brace here would break the text.
void write_note(JsonWriter& w, const Note& note) {
  w.key("text");
  w.string(note.text);
}
using Action = std::variant<Note, std::monostate>;
constexpr auto json_shape(std::type_identity<Action>) {
  using namespace json;
  return tagged<Action>("Action", "kind", custom_variant<Note>("note", &read_note, &write_note),
                        unit_variant("clear"));
}

// A variant whose hand-written reader takes the held content, tag left out, as a one-key
// enumeration.
std::expected<Backend, std::string> read_backend(const JsonContent& content) {
  // The content no longer holds the tag, so {"kind":"backend","cpu":null} arrives as {"cpu":null},
  // the one-key form of the enumeration. Were the tag still counted, the object would have two
  // keys and be refused.
  return read_json_content<Backend>(content);
}
void write_backend(JsonWriter& w, const Backend& backend) {
  // Indexed by the enumerator's value, so it must have a name for each `Backend` and keep their
  // order, as the shape does.
  static constexpr std::string_view kNames[] = {"cpu", "amd", "nvidia", "metal", "mlx"};
  w.key(kNames[static_cast<std::size_t>(backend)]);
  // The null is the payload that the one-key form takes when it is read back; the backend itself
  // is carried by the key.
  w.null();
}
using Choice = std::variant<Backend, std::monostate>;
constexpr auto json_shape(std::type_identity<Choice>) {
  using namespace json;
  return tagged<Choice>("Choice", "kind",
                        custom_variant<Backend>("backend", &read_backend, &write_backend),
                        unit_variant("none"));
}

// A list read by its own function: at most two names, refused as soon as a third has been read.
struct Crew {
  std::vector<std::string> names;
  friend bool operator==(const Crew&, const Crew&) = default;
};
// Follows the contract of `pull_reader`: false means the refusal is already in the reader. `out`
// may then be partly filled and is of no use to the caller.
bool read_crew(JsonReader& r, Crew& out) {
  // The starting value has no meaning; `peek` sets it before it is looked at.
  JsonReader::Next next = JsonReader::Next::null;
  if (!r.peek(next)) return false;
  // Looking ahead before `begin_array` is what lets the refusal name the crew instead of a general
  // list. The call always returns false, so it also ends the read.
  if (next != JsonReader::Next::array) return refuse_json_type(r, "a crew of at most 2");
  if (!r.begin_array()) return false;
  for (;;) {
    bool more = false;
    if (!r.next_element(more)) return false;
    if (!more) return true;
    // The name is read straight into its new place in the list. If that fails, the empty or
    // partial element stays behind in `out`.
    if (!read_json_at(r, out.names.emplace_back())) return false;
    // Tested after the element is read, so a third name must itself be a string before the count
    // is refused. In ["x","y","z"] the reader then stands just after "z", and [1] is refused for
    // its type, not its count.
    if (out.names.size() > 2) return r.fail("more than 2 names");
  }
}
void write_crew(JsonWriter& w, const Crew& crew) { write_json(w, crew.names); }
constexpr auto json_shape(std::type_identity<Crew>) {
  return json::pull_reader<Crew>(&read_crew, &write_crew);
}

struct Boat {
  std::string name;
  Crew crew;
  friend bool operator==(const Boat&, const Boat&) = default;
};
constexpr auto json_shape(std::type_identity<Boat>) {
  using namespace json;
  return record<Boat>("Boat", field("name", &Boat::name), field("crew", &Boat::crew));
}

// Boats inside a tagged record are read from held content.
using Vessel = std::variant<Boat, std::monostate>;
constexpr auto json_shape(std::type_identity<Vessel>) {
  using namespace json;
  // A boat read through this union comes from held content, so its crew goes through the second
  // path of `pull_reader`: written as compact text and read again by `read_crew`.
  // `PullReaderValuesStraightAndHeld` compares the two paths.
  return tagged<Vessel>("Vessel", "kind", variant<Boat>("boat"), unit_variant("none"));
}

}  // namespace hv::platform::records

namespace hv::platform {
namespace {

using namespace records;

// The refusal text of reading `doc` as a T, or "read" when it reads.
template <class T>
std::string refusal(std::string_view doc) {
  // Each instantiation has the same signature whatever `T` is, which lets rows for different types
  // share one table. The value read is dropped here; cases that care about it read the document
  // again.
  const auto result = read_json<T>(doc);
  return result ? std::string("read") : result.error().text();
}

// The document and the expected text are strings rather than literals because many rows build them
// from parts or compute the column.
struct Row {
  const char* name;
  std::string (*read)(std::string_view);
  std::string doc;
  std::string expected;
};

void check_rows(std::span<const Row> rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // An expectation rather than an assertion, so one failing row does not hide the rows after it;
    // the trace above tells which row it was.
    EXPECT_EQ(row.read(row.doc), row.expected) << row.doc;
  }
}

// Where the reader stands just after the first occurrence of `part` in `doc`.
std::string after(std::string_view doc, std::string_view part) {
  // A column is the number of bytes read so far, so the place after a part is its offset plus its
  // length. In {"v":256} the part 256 starts at offset 5, which gives column 8. The part must
  // occur in the document, its first occurrence must be the one meant, and the document must be a
  // single line.
  return "at line 1 column " + std::to_string(doc.find(part) + part.size());
}
std::string at_end(std::string_view doc) {
  return "at line 1 column " + std::to_string(doc.size());
}

// One line, without white space and with the keys in declared order, so offsets in it are columns
// and the compact writer gives back the same bytes.
const std::string kStamp =
    R"({"version":1,"document":"part-7","revision":3,"request":"R-ab-0001",)"
    R"("target":{"worker":"w1","evaluator":"e1","backend":"cpu"},"input_sha256":"00ff"})";

TEST(JsonRecord, KeysInAnyOrderWriteBackInDeclaredOrder) {
  const auto a =
      read_json<Operation>(R"({"kind":"extrude","width_mm":1,"height_mm":2,"depth_mm":3})");
  // Here the tag comes third, after two fields, so those must be held until the variant is known.
  // The result must not differ from the first reading.
  const auto b =
      read_json<Operation>(R"({"depth_mm":3,"height_mm":2,"kind":"extrude","width_mm":1})");
  ASSERT_TRUE(a.has_value()) << a.error().text();
  ASSERT_TRUE(b.has_value()) << b.error().text();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, Operation(Extrude{1, 2, 3}));
  // Integers in the text are taken for the `double` members, and the writer then gives them a
  // fraction: 1 comes back as 1.0.
  const std::string canonical =
      R"({"kind":"extrude","width_mm":1.0,"height_mm":2.0,"depth_mm":3.0})";
  EXPECT_EQ(write_json_compact(*a), canonical);
  EXPECT_EQ(write_json_compact(*b), canonical);
}

TEST(JsonRecord, ExchangeRecordRefusals) {
  // That the tag is missing is known only at the closing brace, hence column 41, the whole length
  // of this text.
  const std::string missing_kind = R"({"width_mm":1,"height_mm":2,"depth_mm":3})";
  // The second tag is refused as soon as its key has been read, at column 24, even though its
  // value is the same and other keys are missing as well.
  const std::string double_kind = R"({"kind":"extrude","kind":"extrude","width_mm":1})";
  // Takes off the closing brace of the stamp and adds a seventh key, otherwise leaving the record
  // complete.
  const std::string commented = kStamp.substr(0, kStamp.size() - 1) + R"(,"comment":"x"})";
  const std::string five = R"([1,"part-7",3,"R-ab-0001",["w1","e1","cpu"]])";
  // 1.0 is a whole number but is written as a floating point one, and an integer field goes by the
  // form of the text, not by the value.
  const std::string float_revision = R"({"version":1,"document":"d","revision":1.0,"request":"r",)"
                                     R"("target":["w","e","cpu"],"input_sha256":"h"})";
  // 4294967296 is 2^32, the first value that no longer fits the radius. The number is read from
  // held content, so its refusal stands at the end of the object and not at the number.
  const std::string wide_radius =
      R"({"kind":"fillet","plate":{"width_mm":10,"height_mm":10,"depth_mm":1},)"
      R"("radius_nm":4294967296,"split_back":false})";
  // Read straight from the text, so the refusal stands right after the number: one bracket and
  // five digits make column 6. Contrast the radius above.
  const std::string wide_version = R"([70000,"d",1,"r",["w","e","cpu"],"h"])";
  const Row rows[] = {
      {"missing kind", &refusal<Operation>, missing_kind,
       "missing field `kind` at line 1 column 41"},
      {"kind twice", &refusal<Operation>, double_kind,
       "duplicate field `kind` at line 1 column 24"},
      {"extra stamp key", &refusal<Stamp>, commented,
       "unknown field `comment`, expected one of `version`, `document`, `revision`, `request`, "
       "`target`, `input_sha256` " +
           after(commented, R"("comment")")},
      {"stamp of five values", &refusal<Stamp>, five,
       "invalid length 5, expected struct Stamp with 6 elements " + at_end(five)},
      {"float revision", &refusal<Stamp>, float_revision,
       "invalid type: floating point `1.0`, expected u64 " + after(float_revision, "1.0")},
      {"radius beyond 32 bits, read from the held object", &refusal<Operation>, wide_radius,
       "invalid value: integer `4294967296`, expected u32 " + at_end(wide_radius)},
      {"radius of 4294967295", &refusal<Operation>,
       R"({"kind":"fillet","plate":[10,10,1,null],"radius_nm":4294967295,"split_back":false})",
       "read"},
      {"version beyond 16 bits", &refusal<Stamp>, wide_version,
       "invalid value: integer `70000`, expected u16 at line 1 column 6"},
  };
  check_rows(rows);
}

TEST(JsonRecord, AbsentOptionalReadsAsNullAndIsWrittenAsNull) {
  const auto missing =
      read_json<Operation>(R"({"kind":"plate","width_mm":4,"height_mm":5,"depth_mm":6})");
  const auto null = read_json<Operation>(
      R"({"kind":"plate","hole":null,"width_mm":4,"height_mm":5,"depth_mm":6})");
  ASSERT_TRUE(missing.has_value()) << missing.error().text();
  ASSERT_TRUE(null.has_value()) << null.error().text();
  EXPECT_EQ(*missing, *null);
  EXPECT_FALSE(std::get<Plate>(*missing).hole.has_value());
  // Whether the key was missing or null is not remembered. `hole` is not marked to be omitted, so
  // both come back as an explicit null in the last place.
  EXPECT_EQ(write_json_compact(*missing),
            R"({"kind":"plate","width_mm":4.0,"height_mm":5.0,"depth_mm":6.0,"hole":null})");
  const auto holed = read_json<Plate>(
      R"({"width_mm":4,"height_mm":5,"depth_mm":6,"hole":{"diameter_mm":1.5,"suppressed":true}})");
  ASSERT_TRUE(holed.has_value());
  EXPECT_EQ(holed->hole, (Hole{1.5, true}));
}

TEST(JsonRecord, NumberWidthsAndValueTypes) {
  // Where a refusal stands depends on the value: a number, string or literal is read first, so the
  // column is behind it, while a list or object is refused before its bracket, at column 5. An
  // integer out of range is an "invalid value", a wrong kind an "invalid type".
  // 18446744073709551616 is 2^64 and fits no 64-bit integer, so it counts as floating point;
  // 9223372036854775808 still fits u64 and is an integer too large for i64.
  const Row rows[] = {
      {"u8 too large", &refusal<Box<std::uint8_t>>, R"({"v":256})",
       "invalid value: integer `256`, expected u8 at line 1 column 8"},
      {"u8 negative", &refusal<Box<std::uint8_t>>, R"({"v":-1})",
       "invalid value: integer `-1`, expected u8 at line 1 column 7"},
      {"u8 float", &refusal<Box<std::uint8_t>>, R"({"v":1.0})",
       "invalid type: floating point `1.0`, expected u8 at line 1 column 8"},
      {"u8 minus zero", &refusal<Box<std::uint8_t>>, R"({"v":-0})",
       "invalid type: floating point `-0.0`, expected u8 at line 1 column 7"},
      {"u8 255", &refusal<Box<std::uint8_t>>, R"({"v":255})", "read"},
      {"u16 too large", &refusal<Box<std::uint16_t>>, R"({"v":65536})",
       "invalid value: integer `65536`, expected u16 at line 1 column 10"},
      {"u16 exponent", &refusal<Box<std::uint16_t>>, R"({"v":1e0})",
       "invalid type: floating point `1.0`, expected u16 at line 1 column 8"},
      {"u32 too large", &refusal<Box<std::uint32_t>>, R"({"v":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 15"},
      {"u32 string", &refusal<Box<std::uint32_t>>, R"({"v":"7"})",
       "invalid type: string \"7\", expected u32 at line 1 column 8"},
      {"u32 boolean", &refusal<Box<std::uint32_t>>, R"({"v":true})",
       "invalid type: boolean `true`, expected u32 at line 1 column 9"},
      {"u32 null", &refusal<Box<std::uint32_t>>, R"({"v":null})",
       "invalid type: null, expected u32 at line 1 column 9"},
      {"u32 array", &refusal<Box<std::uint32_t>>, R"({"v":[7]})",
       "invalid type: sequence, expected u32 at line 1 column 5"},
      {"u32 object", &refusal<Box<std::uint32_t>>, R"({"v":{}})",
       "invalid type: map, expected u32 at line 1 column 5"},
      {"u64 beyond 64 bits", &refusal<Box<std::uint64_t>>, R"({"v":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 25"},
      {"u64 negative", &refusal<Box<std::uint64_t>>, R"({"v":-5})",
       "invalid value: integer `-5`, expected u64 at line 1 column 7"},
      {"u64 largest", &refusal<Box<std::uint64_t>>, R"({"v":18446744073709551615})", "read"},
      {"i64 too large", &refusal<Box<std::int64_t>>, R"({"v":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 24"},
      {"i32 too small", &refusal<Box<std::int32_t>>, R"({"v":-2147483649})",
       "invalid value: integer `-2147483649`, expected i32 at line 1 column 16"},
      {"f64 string", &refusal<Box<double>>, R"({"v":"x"})",
       "invalid type: string \"x\", expected f64 at line 1 column 8"},
      {"f64 integer", &refusal<Box<double>>, R"({"v":-3})", "read"},
      {"f32 null", &refusal<Box<float>>, R"({"v":null})",
       "invalid type: null, expected f32 at line 1 column 9"},
      {"boolean given 1", &refusal<Box<bool>>, R"({"v":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 6"},
      {"string given 1", &refusal<Box<std::string>>, R"({"v":1})",
       "invalid type: integer `1`, expected a string at line 1 column 6"},
      {"string with quote", &refusal<Box<std::uint8_t>>, R"({"v":"a\"b\n"})",
       "invalid type: string \"a\\\"b\\n\", expected u8 at line 1 column 13"},
      {"list given a map", &refusal<Box<std::vector<int>>>, R"({"v":{}})",
       "invalid type: map, expected a sequence at line 1 column 5"},
      {"pair too short", &refusal<Box<std::pair<std::string, std::string>>>, R"({"v":["a"]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 10"},
      {"pair too long", &refusal<Box<std::pair<std::string, std::string>>>,
       R"({"v":["a","b","c"]})", "trailing characters at line 1 column 15"},
      {"pair with trailing comma", &refusal<Box<std::pair<std::string, std::string>>>,
       R"({"v":["a","b",]})", "trailing comma at line 1 column 15"},
      {"pair given a string", &refusal<Box<std::pair<std::string, std::string>>>, R"({"v":"a"})",
       "invalid type: string \"a\", expected a tuple of size 2 at line 1 column 8"},
      {"point too short", &refusal<Box<std::array<std::int64_t, 2>>>, R"({"v":[1]})",
       "invalid length 1, expected an array of length 2 at line 1 column 8"},
      {"nullable null", &refusal<Box<std::optional<std::uint8_t>>>, R"({"v":null})", "read"},
      {"null where none is allowed", &refusal<Box<std::string>>, R"({"v":null})",
       "invalid type: null, expected a string at line 1 column 9"},
  };
  check_rows(rows);
}

TEST(JsonRecord, RecordForms) {
  // Lacks both `target` and `input_sha256`. The refusal names the first of them in declared order.
  const std::string two_missing = R"({"version":1,"document":"d","revision":1,"request":"r"})";
  const Row rows[] = {
      {"record given a string", &refusal<Box<int>>, R"("x")",
       "invalid type: string \"x\", expected struct Box at line 1 column 3"},
      {"record given null", &refusal<Stamp>, "null",
       "invalid type: null, expected struct Stamp at line 1 column 4"},
      {"array form", &refusal<Box<int>>, "[5]", "read"},
      {"array form one too long", &refusal<Box<int>>, "[1, 2]",
       "trailing characters at line 1 column 5"},
      {"array form with trailing comma", &refusal<Box<int>>, "[1,]",
       "trailing comma at line 1 column 4"},
      {"empty array form", &refusal<Box<int>>, "[]",
       "invalid length 0, expected struct Box with 1 element at line 1 column 2"},
      {"unknown key", &refusal<Box<int>>, R"({"w":1})",
       "unknown field `w`, expected `v` at line 1 column 4"},
      {"keys match case", &refusal<Box<int>>, R"({"V":1})",
       "unknown field `V`, expected `v` at line 1 column 4"},
      {"two names", &refusal<Hole>, R"({"diameter":1})",
       "unknown field `diameter`, expected `diameter_mm` or `suppressed` at line 1 column 11"},
      {"record without fields", &refusal<Nothing>, R"({"a":1})",
       "unknown field `a`, there are no fields at line 1 column 4"},
      {"record without fields, array form", &refusal<Nothing>, "[]", "read"},
      {"record without fields, array form too long", &refusal<Nothing>, "[1]",
       "trailing characters at line 1 column 2"},
      {"first missing key in writing order", &refusal<Stamp>, two_missing,
       "missing field `target` " + at_end(two_missing)},
      {"repeated key with an equal value", &refusal<Box<int>>, R"({"v":1,"v":1})",
       "duplicate field `v` at line 1 column 10"},
      {"check on read", &refusal<Slot>, R"({"width_nm":0})",
       "a slot needs a positive width at line 1 column 14"},
      {"check passes", &refusal<Slot>, R"({"width_nm":5})", "read"},
      {"wide value", &refusal<Box<Wide>>, R"({"v":[0,0,1,0]})",
       "wide value beyond 64 bits at line 1 column 14"},
  };
  check_rows(rows);
  // The object form and the array form are two spellings of one record, and the nested target may
  // use the array form as well.
  EXPECT_EQ(*read_json<Stamp>(kStamp),
            *read_json<Stamp>(R"([1,"part-7",3,"R-ab-0001",["w1","e1","cpu"],"00ff"])"));
}

TEST(JsonRecord, OmittedWhenEmptyNullableAndEarlyEnd) {
  const auto bare = read_json<Ledger>(R"({"version":1,"history":["a"]})");
  ASSERT_TRUE(bare.has_value()) << bare.error().text();
  // A missing nullable key reads as empty and so do the two missing lists. Writing tells them
  // apart: `parent` comes back as null, while the empty lists leave no key.
  EXPECT_EQ(*bare, (Ledger{1, {"a"}, std::nullopt, {}, {}}));
  EXPECT_EQ(write_json_compact(*bare), R"({"version":1,"history":["a"],"parent":null})");
  // An empty list given explicitly is equal to one left out, and the keys may come in any order.
  EXPECT_EQ(*read_json<Ledger>(R"({"version":1,"history":["a"],"drafts":[],"parent":null})"),
            *bare);

  // `history` is empty but is still written as [], since it is not marked to be omitted.
  const Ledger full{2, {}, "p", {"r"}, {"d"}};
  EXPECT_EQ(write_json_compact(full),
            R"({"version":2,"history":[],"parent":"p","reservations":["r"],"drafts":["d"]})");
  EXPECT_EQ(*read_json<Ledger>(R"([2,[],"p",["r"],["d"]])"), full);

  // Three values are the least, because `parent` may be missing from the object form only; five
  // are the most. A shorter array is refused with the full count of five in its message, not the
  // least count that would read.
  const Row rows[] = {
      {"array form ends before the lists", &refusal<Ledger>, R"([1,[],null])", "read"},
      {"array form ends after one list", &refusal<Ledger>, R"([1,[],"p",["r"]])", "read"},
      {"array form without the nullable key", &refusal<Ledger>, R"([1,[]])",
       "invalid length 2, expected struct Ledger with 5 elements at line 1 column 6"},
      {"array form one too long", &refusal<Ledger>, R"([1,[],null,[],[],7])",
       "trailing characters at line 1 column 18"},
  };
  check_rows(rows);
  // The value given goes to the first of the two trailing lists; an array can end early but cannot
  // skip a place.
  EXPECT_EQ(read_json<Ledger>(R"([1,[],"p",["r"]])")->reservations, std::vector<std::string>{"r"});
}

TEST(JsonRecord, SetsKeepEachElementOnceInTheirOrder) {
  using Parts = std::set<std::string>;
  const auto read = read_json<Parts>(R"(["b","a","b",""])");
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(*read, (Parts{"", "a", "b"}));
  EXPECT_EQ(write_json_compact(*read), R"(["","a","b"])");
  // Byte order: "\u00e9" (0xC3 0xA9) after "z", "B" before "a".
  EXPECT_EQ(write_json_compact(*read_json<Parts>(R"(["\u00e9","z","a","B"])")),
            "[\"B\",\"a\",\"z\",\"\u00e9\"]");
  // Column 0 because the object is refused before a single byte of the text has been taken.
  EXPECT_EQ(read_json<Parts>(R"({"a":1})").error().text(),
            "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(read_json<Parts>(R"(["a",1])").error().text(),
            "invalid type: integer `1`, expected a string at line 1 column 6");
}

TEST(JsonRecord, TaggedRecords) {
  const std::string unknown_key = R"({"kind":"extrude","width_mm":1,"height":2})";
  const std::string short_variant = R"({"kind":"extrude","width_mm":1})";
  // The tag is not counted: ["extrude",1,2] has length 2, set against the three fields of the
  // variant.
  const std::string short_array = R"(["extrude",1,2])";
  // One value too many. In held content the whole list is known, so the refusal gives its length,
  // 4 against 3, where a record read straight from the text stops with "trailing characters" at
  // the extra value.
  const std::string long_array = R"(["extrude",1,2,3,4])";
  const std::string short_plate = R"(["plate",1,2,3])";
  // Only the second point is too long, yet the refusal stands at the end of the whole object, as
  // for anything found in held members.
  const std::string long_point = R"({"kind":"polygon","points_nm":[[1,2],[3,4,5]]})";
  const std::string short_point = R"({"kind":"polygon","points_nm":[[1]]})";
  const std::string long_plate =
      R"({"kind":"fillet","plate":[1,2,3,null,9],"radius_nm":1,"split_back":false})";
  // The tag is part of the envelope, so refusals about it keep their place in the text: the wrong
  // case at column 17 is just after the string. A tag given as an index is refused here, since
  // this object is read from the text; inside a sketch the same form is accepted.
  const Row rows[] = {
      {"kind after the other keys", &refusal<Operation>,
       R"({"width_mm":1,"height_mm":2,"depth_mm":3,"kind":"extrude"})", "read"},
      {"kind of the wrong case", &refusal<Operation>, R"({"kind":"Extrude"})",
       "unknown variant `Extrude`, expected one of `extrude`, `plate`, `fillet`, `polygon`, "
       "`sketch`, `preview`, `none` at line 1 column 17"},
      {"kind not a string", &refusal<Operation>, R"({"kind":true})",
       "invalid type: boolean `true`, expected variant identifier at line 1 column 12"},
      {"kind as an index outside held content", &refusal<Operation>, R"({"kind":0})",
       "invalid type: integer `0`, expected variant identifier at line 1 column 9"},
      {"key the variant lacks", &refusal<Operation>, unknown_key,
       "unknown field `height`, expected one of `width_mm`, `height_mm`, `depth_mm` " +
           at_end(unknown_key)},
      {"key the variant needs", &refusal<Operation>, short_variant,
       "missing field `height_mm` " + at_end(short_variant)},
      {"tagged record given a string", &refusal<Operation>, R"("extrude")",
       "invalid type: string \"extrude\", expected internally tagged enum Operation at line 1 "
       "column 9"},
      {"empty array form", &refusal<Operation>, "[]", "missing field `kind` at line 1 column 2"},
      {"array form", &refusal<Operation>, R"(["extrude",1,2,3])", "read"},
      {"array form too short", &refusal<Operation>, short_array,
       "invalid length 2, expected struct variant Operation::Extrude with 3 elements " +
           at_end(short_array)},
      {"array form too long", &refusal<Operation>, long_array,
       "invalid length 4, expected 3 elements in sequence " + at_end(long_array)},
      {"payload record in array form needs its nullable value", &refusal<Operation>, short_plate,
       "invalid length 3, expected struct Plate with 4 elements " + at_end(short_plate)},
      {"held point too long", &refusal<Operation>, long_point,
       "invalid length 3, expected 2 elements in sequence " + at_end(long_point)},
      {"held point too short", &refusal<Operation>, short_point,
       "invalid length 1, expected an array of length 2 " + at_end(short_point)},
      {"held record array form too long", &refusal<Operation>, long_plate,
       "invalid length 5, expected 4 elements in sequence " + at_end(long_plate)},
      {"variant without payload drops other keys", &refusal<Operation>,
       R"({"kind":"none","anything":[1,{"x":2}]})", "read"},
      {"variant without payload in array form", &refusal<Operation>, R"(["none"])", "read"},
      {"variant without payload, array form too long", &refusal<Operation>, R"(["none",1])",
       "invalid length 1, expected 0 elements in sequence at line 1 column 10"},
  };
  check_rows(rows);

  const auto late =
      read_json<Operation>(R"({"width_mm":1,"height_mm":2,"depth_mm":3,"kind":"extrude"})");
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(write_json_compact(*late),
            R"({"kind":"extrude","width_mm":1.0,"height_mm":2.0,"depth_mm":3.0})");
  // The key that the variant without payload read over is gone for good; writing does not bring it
  // back.
  EXPECT_EQ(write_json_compact(*read_json<Operation>(R"({"anything":1,"kind":"none"})")),
            R"({"kind":"none"})");
}

TEST(JsonRecord, HeldContentAcceptsVariantIndexesAndUnitForms) {
  // Wraps a relation in an operation, so that the relation is read from held content rather than
  // from the text.
  const auto sketch = [](std::string relation) {
    return R"({"kind":"sketch","relations":[)" + relation + "]}";
  };
  // Stops right after the key `axis`, so each row adds the value under test and the brace that
  // closes the relation.
  const std::string offset = R"({"kind":"offset","a":"p","b":"q","distance_nm":-4,"axis":)";
  // Index 1 is the second variant, and 3 equals the number of variants, the first index out of
  // range. A negative number is not taken as an index at all and is refused for its type. An axis
  // may be a bare name or one key holding null or an empty object; a number is refused there
  // because `Axis` does not ask for `accept_index`.
  const Row rows[] = {
      {"index tag", &refusal<Operation>, sketch(R"({"kind":1,"a":"p","b":"q"})"), "read"},
      {"index beyond the variants", &refusal<Operation>, sketch(R"({"kind":3,"a":"p"})"),
       "invalid value: integer `3`, expected variant index 0 <= i < 3 " +
           at_end(sketch(R"({"kind":3,"a":"p"})"))},
      {"negative index", &refusal<Operation>, sketch(R"({"kind":-1})"),
       "invalid type: integer `-1`, expected variant identifier " +
           at_end(sketch(R"({"kind":-1})"))},
      {"array form of a held tagged record", &refusal<Operation>, sketch(R"(["fixed","p"])"),
       "read"},
      {"held tagged record twice tagged", &refusal<Operation>,
       sketch(R"({"kind":"fixed","kind":"fixed"})"),
       "duplicate field `kind` " + at_end(sketch(R"({"kind":"fixed","kind":"fixed"})"))},
      {"held tagged record without its tag", &refusal<Operation>, sketch(R"({"point":"p"})"),
       "missing field `kind` " + at_end(sketch(R"({"point":"p"})"))},
      {"unit as a string", &refusal<Operation>, sketch(offset + R"("y"})"), "read"},
      {"unit as a key with null", &refusal<Operation>, sketch(offset + R"({"x":null}})"), "read"},
      {"unit as a key with an empty object", &refusal<Operation>, sketch(offset + R"({"y":{}}})"),
       "read"},
      {"unit as an empty object", &refusal<Operation>, sketch(offset + "{}}"),
       "invalid value: map, expected map with a single key " + at_end(sketch(offset + "{}}"))},
      {"unit as two keys", &refusal<Operation>, sketch(offset + R"({"x":null,"y":null}})"),
       "invalid value: map, expected map with a single key " +
           at_end(sketch(offset + R"({"x":null,"y":null}})"))},
      {"unit as a number", &refusal<Operation>, sketch(offset + "5}"),
       "invalid type: integer `5`, expected string or map " + at_end(sketch(offset + "5}"))},
      {"unit key holding a value", &refusal<Operation>, sketch(offset + R"({"x":5}})"),
       "invalid type: integer `5`, expected unit " + at_end(sketch(offset + R"({"x":5}})"))},
      {"unknown unit", &refusal<Operation>, sketch(offset + R"("z"})"),
       "unknown variant `z`, expected `x` or `y` " + at_end(sketch(offset + R"("z"})"))},
      {"struct variant names itself", &refusal<Operation>, sketch(R"({"kind":"fixed","point":1})"),
       "invalid type: integer `1`, expected a string " +
           at_end(sketch(R"({"kind":"fixed","point":1})"))},
      {"struct variant array form too short", &refusal<Operation>, sketch(R"(["offset","p"])"),
       "invalid length 1, expected struct variant Relation::Offset with 4 elements " +
           at_end(sketch(R"(["offset","p"])"))},
  };
  check_rows(rows);
  const auto read = read_json<Operation>(sketch(offset + R"({"x":null}})"));
  ASSERT_TRUE(read.has_value());
  // The looser forms accepted on reading are not kept: {"x":null} is written as "x", and `axis`
  // moves before `distance_nm`, where its field is declared.
  EXPECT_EQ(write_json_compact(*read),
            R"({"kind":"sketch","relations":[{"kind":"offset","a":"p","b":"q","axis":"x",)"
            R"("distance_nm":-4}]})");
}

TEST(JsonRecord, HeldRefusalsStandJustAfterTheTaggedObject) {
  // The width is a string, and an unknown key follows the operation. The refusal for the width
  // must come first and stand just after the operation's closing brace, before the reader gets to
  // `extra`.
  const std::string job = R"({"stamp":)" + kStamp +
                          R"(,"operation":{"kind":"extrude","width_mm":"1","height_mm":2,)"
                          R"("depth_mm":3},"extra":1})";
  EXPECT_EQ(refusal<Job>(job),
            "invalid type: string \"1\", expected f64 " + after(job, R"("depth_mm":3})"));
}

TEST(JsonRecord, UnitAndExternalEnumerations) {
  // The second key is found after the first payload has been read: 6 bytes up to the colon and 15
  // for the payload give column 21.
  const std::string both = R"({"Ok":{"kind":"none"},"Err":"cpu"})";
  // A unit name read from the text refuses a number, literal or list with the bare "expected
  // value", before looking any closer. Held content has more exact messages for the same mistakes,
  // which the sketch cases above cover.
  const Row rows[] = {
      {"success", &refusal<Outcome>, R"({"Ok":{"kind":"none"}})", "read"},
      {"failure", &refusal<Outcome>, R"({"Err":"amd"})", "read"},
      {"variant with payload named alone", &refusal<Outcome>, R"("Ok")",
       "invalid type: unit variant, expected newtype variant at line 1 column 4"},
      {"no key", &refusal<Outcome>, "{}",
       "invalid value: map, expected map with a single key at line 1 column 2"},
      {"two keys", &refusal<Outcome>, both,
       "invalid value: map, expected map with a single key at line 1 column 21"},
      {"unknown key", &refusal<Outcome>, R"({"Maybe":1})",
       "unknown variant `Maybe`, expected `Ok` or `Err` at line 1 column 8"},
      {"a number", &refusal<Outcome>, "7",
       "invalid type: integer `7`, expected enum Outcome at line 1 column 1"},
      {"unknown unit", &refusal<Target>, R"({"worker":"w","evaluator":"e","backend":"gpu"})",
       "unknown variant `gpu`, expected one of `cpu`, `amd`, `nvidia`, `metal`, `mlx` at line 1 "
       "column 45"},
      {"error payload not a name", &refusal<Outcome>, R"({"Err":5})",
       "expected value at line 1 column 8"},
      {"unit given a number", &refusal<Target>, R"(["w","e",5])",
       "expected value at line 1 column 10"},
      {"unit given a boolean", &refusal<Target>, R"(["w","e", true])",
       "expected value at line 1 column 11"},
      {"unit given null", &refusal<Target>, R"({"backend":null,"worker":"w","evaluator":"e"})",
       "expected value at line 1 column 12"},
      {"unit given an array", &refusal<Target>, R"(["w","e",["cpu"]])",
       "expected value at line 1 column 10"},
      // Straight from the text a unit enumeration takes a one-key object only; the position is
      // where the one-key form is found wanting.
      {"unit given an empty map", &refusal<Target>, R"(["w","e",{}])",
       "expected value at line 1 column 11"},
      {"unit given two keys", &refusal<Target>, R"(["w","e",{"cpu":null,"amd":null}])",
       "expected value at line 1 column 20"},
      {"unit given a trailing comma", &refusal<Target>, R"(["w","e",{"cpu":null,}])",
       "expected value at line 1 column 20"},
      {"unit given its one-key form", &refusal<Target>, R"(["w","e",{"cpu":null}])", "read"},
  };
  check_rows(rows);
  EXPECT_EQ(write_json_compact(Outcome(Backend::metal)), R"({"Err":"metal"})");
  // The payload must be wrapped as an `Operation` first, because `Outcome` itself has no
  // alternative without payload.
  EXPECT_EQ(write_json_compact(Outcome(Operation(std::monostate{}))), R"({"Ok":{"kind":"none"}})");
}

enum class Word : std::uint8_t { a, b };
constexpr auto json_shape(std::type_identity<Word>) {
  // Differs from `Axis` in one rule: the one-key form takes null but not an empty object.
  return json::unit_enum<Word>("Word", {"a", "b"}).null_payload();
}

// A name whose one-key form takes only null beside one that takes an empty object too, read
// straight and held (inside a tagged object's members).
TEST(JsonRecord, UnitPayloadNullOnly) {
  struct Case {
    const char* text;
    const char* word;  // the refusal of a Word, "read" when it reads
    const char* axis;  // the same for an Axis
  };
  // Each document is read as both enumerations, whose names do not overlap, so at most one of them
  // can accept it. An unknown name is refused before its payload is looked at, which is why
  // {"x":{}} gives a `Word` the variant message and not the one about the map.
  const Case cases[] = {
      {R"("b")", "read", "unknown variant `b`, expected `x` or `y` at line 1 column 3"},
      {R"({"b":null})", "read", "unknown variant `b`, expected `x` or `y` at line 1 column 4"},
      {R"({"a":{}})", "invalid type: map, expected unit at line 1 column 5", "unknown variant `a`, expected `x` or `y` at line 1 column 4"},
      {R"({"x":{}})", "unknown variant `x`, expected `a` or `b` at line 1 column 4", "read"},
      {R"({"x":null})", "unknown variant `x`, expected `a` or `b` at line 1 column 4", "read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto word = read_json<Word>(c.text);
    EXPECT_EQ(word ? std::string("read") : word.error().text(), c.word);
    const auto axis = read_json<Axis>(c.text);
    EXPECT_EQ(axis ? std::string("read") : axis.error().text(), c.axis);
    // Held: the value as a generic value, read by the rules of held content.
    const auto value = parse_json_value(c.text);
    ASSERT_TRUE(value.has_value());
    const auto held = read_json_content<Word>(*value);
    // Only the outcome is compared, because the refusals of held content carry no position and so
    // differ from the texts in the table.
    EXPECT_EQ(held.has_value(), std::string_view(c.word) == "read");
  }
  EXPECT_EQ(read_json_content<Word>(*parse_json_value(R"({"a":{}})")).error(),
            "invalid type: map, expected unit");
}

TEST(JsonRecord, ReaderSettingsNameNullAndUnplaceHeldRefusals) {
  const std::string stamp =
      R"({"version":1,"document":null,"revision":3,"request":"r","target":{"worker":"w",)"
      R"("evaluator":"e","backend":"cpu"},"input_sha256":""})";
  // The setting changes how a null is named, not whether it is accepted: both readings refuse at
  // column 28, right after the null.
  JsonReader::Settings unit;
  unit.null_is_unit_value = true;
  EXPECT_EQ(read_json<Stamp>(stamp).error().text(),
            "invalid type: null, expected a string at line 1 column 28");
  EXPECT_EQ(read_json<Stamp>(stamp, unit).error().text(),
            "invalid type: unit value, expected a string at line 1 column 28");
  // Held content keeps the setting of the text it came from, nested tagged objects included.
  const std::string held = R"({"kind":"sketch","relations":[{"kind":"fixed","point":null}]})";
  EXPECT_EQ(read_json<Operation>(held).error().text(),
            "invalid type: null, expected a string " + at_end(held));
  EXPECT_EQ(read_json<Operation>(held, unit).error().text(),
            "invalid type: unit value, expected a string " + at_end(held));

  JsonReader::Settings unplaced;
  unplaced.unplaced_held_refusals = true;
  const auto alone = read_json<Operation>(held, unplaced);
  EXPECT_EQ(alone.error().text(), "invalid type: null, expected a string");
  EXPECT_EQ(alone.error().line, 0u);
  // Envelope refusals keep their position, and so does a tagged object below the top level.
  EXPECT_EQ(read_json<Operation>(R"({"kind":"Sketch"})", unplaced).error().text(),
            "unknown variant `Sketch`, expected one of `extrude`, `plate`, `fillet`, `polygon`, "
            "`sketch`, `preview`, `none` at line 1 column 16");
}

TEST(JsonRecord, OnePassAndHeldReadingsAgree) {
  // Every document has its tag first, so the one-pass path is tried; the held reading is the
  // reference for the record, the message and the position.
  const char* docs[] = {
      R"({"kind":"extrude","width_mm":1,"height_mm":2,"depth_mm":3})",
      R"({"kind":"extrude","width_mm":1,"height_mm":2,"depth_mm":3,"kind":"extrude"})",
      R"({"kind":"extrude","width_mm":1,"height_mm":2})",
      R"({"kind":"extrude","width_mm":1,"width_mm":2,"height_mm":2,"depth_mm":3})",
      R"({"kind":"extrude","width_mm":"1","height_mm":2,"depth_mm":3})",
      R"({"kind":"extrude","width_mm":"1","height_mm":2,"depth_mm":3 x})",
      R"({"kind":"extrude","width_mm":1,"height_mm":2,"depth_mm":3,})",
      R"({"kind":"fillet","plate":[10,10,1,null],"radius_nm":4294967295,"split_back":false})",
      R"({"kind":"fillet","plate":[10,10,1,null,5],"radius_nm":1,"split_back":false})",
      R"({"kind":"fillet","plate":{"width_mm":1,"height_mm":1,"depth_mm":1,"hole":null},)"
      R"("radius_nm":4294967296,"split_back":false})",
      R"({"kind":"sketch","relations":[{"kind":"offset","a":"p","b":"q","axis":{"y":null},)"
      R"("distance_nm":-4},{"kind":2,"a":"p","b":"q","axis":"x","distance_nm":1}]})",
      R"({"kind":"sketch","relations":[{"kind":"offset","a":"p","b":"q","axis":5,)"
      R"("distance_nm":1}]})",
      R"({"kind":"preview","points_mm":[[1,2,3],[4,5]]})",
      R"({"kind":"preview","points_mm":[[1,2,3,4]]})",
      R"({"kind":"none","x":1})",
      R"({"kind":"polygon","points_nm":[[1,2]]})",
      R"({"kind":"plate"})",
  };
  JsonReader::Settings held;
  // Forces the reading in two steps, the one whose results the quicker path must reproduce. That
  // matters most where a wrong type comes before a syntax error, as in the document ending in `3
  // x}`: the held reading goes through the whole object before it looks at any field.
  held.one_pass_when_tag_first = false;
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    const auto one_pass = read_json<Operation>(doc);
    const auto reference = read_json<Operation>(doc, held);
    // Must be an assertion, because the lines below take the value or the error of both results on
    // the strength of it.
    ASSERT_EQ(one_pass.has_value(), reference.has_value());
    if (one_pass) {
      EXPECT_EQ(*one_pass, *reference);
    } else {
      // Compares the errors themselves, so the position has to agree along with the message.
      EXPECT_EQ(one_pass.error(), reference.error());
    }
  }
}

TEST(JsonRecord, CompactIntegerGroupsReadInOneScanAsTheGeneralWay) {
  using I3 = Box<std::array<std::int64_t, 3>>;
  using U3 = Box<std::array<std::uint16_t, 3>>;
  // The ends of the signed range read, and one past the top is refused. The twenty-digit number
  // still fits 64 unsigned bits, so it is refused as an integer out of range, not as floating
  // point. White space, fractions and a wrong count must give the same results and columns as any
  // other list.
  const Row rows[] = {
      {"signed group", &refusal<I3>, R"({"v":[-9223372036854775808,0,9223372036854775807]})",
       "read"},
      {"above the signed range", &refusal<I3>, R"({"v":[9223372036854775808,0,0]})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
      {"negative zero", &refusal<I3>, R"({"v":[-0,1,2]})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 8"},
      {"leading zero", &refusal<I3>, R"({"v":[01,2,3]})", "invalid number at line 1 column 8"},
      {"twenty digits", &refusal<I3>, R"({"v":[12345678901234567890,2,3]})",
       "invalid value: integer `12345678901234567890`, expected i64 at line 1 column 26"},
      {"white space", &refusal<I3>, R"({"v":[1, 2 ,3 ]})", "read"},
      {"fraction", &refusal<I3>, R"({"v":[1,2.5,3]})",
       "invalid type: floating point `2.5`, expected i64 at line 1 column 11"},
      {"short", &refusal<I3>, R"({"v":[1,2]})",
       "invalid length 2, expected an array of length 3 at line 1 column 10"},
      {"long", &refusal<I3>, R"({"v":[1,2,3,4]})", "trailing characters at line 1 column 13"},
      {"end of text", &refusal<I3>, R"({"v":[1,2,3)",
       "EOF while parsing a list at line 1 column 11"},
      {"above 16 bits", &refusal<U3>, R"({"v":[1,65536,3]})",
       "invalid value: integer `65536`, expected u16 at line 1 column 13"},
      {"negative unsigned", &refusal<U3>, R"({"v":[1,-1,3]})",
       "invalid value: integer `-1`, expected u16 at line 1 column 10"},
      {"largest unsigned", &refusal<U3>, R"({"v":[65535,0,65535]})", "read"},
  };
  check_rows(rows);
  const auto read = read_json<I3>(R"({"v":[-5,0,7]})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->v, (std::array<std::int64_t, 3>{-5, 0, 7}));
}

TEST(JsonRecord, TaggedPayloadTaggedInTheSameObject) {
  // The outer tag comes last and the inner one first, so neither the variant nor its payload can
  // be settled until the object has been read.
  const auto a = read_json<Output>(R"({"state":"solved","values":[1,2],"kind":"sketch"})");
  ASSERT_TRUE(a.has_value()) << a.error().text();
  EXPECT_EQ(*a, Output(Solution(Solved{{1, 2}})));
  // The writer puts the outer tag first, then the inner tag, then the fields, whatever the order
  // in the text.
  EXPECT_EQ(write_json_compact(*a), R"({"kind":"sketch","state":"solved","values":[1,2]})");
  EXPECT_EQ(*read_json<Output>(R"(["sketch","conflict","r"])"), Output(Solution(Conflict{"r"})));
  const std::string no_state = R"({"kind":"sketch","values":[1]})";
  // The list of expected keys names `values` alone; neither tag appears in it, because both have
  // been set aside by then.
  const std::string extra = R"({"kind":"sketch","state":"solved","values":[1],"reason":"x"})";
  const Row rows[] = {
      {"inner tag missing", &refusal<Output>, no_state,
       "missing field `state` " + at_end(no_state)},
      {"key of the other variant", &refusal<Output>, extra,
       "unknown field `reason`, expected `values` " + at_end(extra)},
  };
  check_rows(rows);
}

TEST(JsonRecord, ThirtyTwoBitFloatsReadStraightFromTheirText) {
  // Halfway between 1 and the next float, plus a little: rounding through a double lands on the
  // halfway point and then on 1; read directly it is the next float.
  const char* text = "1.0000000596046447753906251";
  const float next = 1.00000011920928955078125f;
  const auto box = read_json<Box<float>>(std::string(R"({"v":)") + text + "}");
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->v, next);
  // The same number from held content must also reach 32 bits without a stop at `double`, so
  // holding only a rounded `double` for it would fail here.
  const auto held =
      read_json<Operation>(std::string(R"({"kind":"preview","points_mm":[[)") + text + ",0,0]]}");
  ASSERT_TRUE(held.has_value()) << held.error().text();
  EXPECT_EQ(std::get<Preview>(*held).points_mm[0][0], next);
  // The float is written with as many digits as tell it apart as a 32-bit value, 1.0000001, not
  // with the longer digits of the `double` it equals.
  EXPECT_EQ(write_json_compact(*held), R"({"kind":"preview","points_mm":[[1.0000001,0.0,0.0]]})");
  // Above the largest float, about 3.4e38. Such a number is not refused but reads as infinity.
  const auto huge = read_json<Box<float>>(R"({"v":1e39})");
  ASSERT_TRUE(huge.has_value());
  EXPECT_TRUE(std::isinf(huge->v));
}

TEST(JsonRecord, PrettyTextReadsBackToTheSameCanonicalBytes) {
  // The numbers cover the ways a `double` is written: 10.5 with its fraction, 20 as 20.0, and a
  // small one with an exponent.
  Job job{*read_json<Stamp>(kStamp),
          Fillet{Plate{10.5, 20, 1e-7, Hole{2.25, false}}, 500000, true}};
  const std::string compact = write_json_compact(job);
  EXPECT_EQ(compact,
            R"({"stamp":{"version":1,"document":"part-7","revision":3,"request":"R-ab-0001",)"
            R"("target":{"worker":"w1","evaluator":"e1","backend":"cpu"},"input_sha256":"00ff"},)"
            R"("operation":{"kind":"fillet","plate":{"width_mm":10.5,"height_mm":20.0,)"
            R"("depth_mm":1e-7,"hole":{"diameter_mm":2.25,"suppressed":false}},)"
            R"("radius_nm":500000,"split_back":true}})");
  const std::string pretty = write_json_pretty(job);
  EXPECT_EQ(write_json_pretty(std::get<Fillet>(job.operation).plate),
            "{\n"
            "  \"width_mm\": 10.5,\n"
            "  \"height_mm\": 20.0,\n"
            "  \"depth_mm\": 1e-7,\n"
            "  \"hole\": {\n"
            "    \"diameter_mm\": 2.25,\n"
            "    \"suppressed\": false\n"
            "  }\n"
            "}");
  // The line feed after the value is accepted because white space may follow it; anything else
  // there would be refused.
  const auto back = read_json<Job>(pretty + "\n");
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, job);
  EXPECT_EQ(write_json_compact(*back), compact);
}

TEST(JsonRecord, HeldContentHandedOver) {
  const auto note = read_json<Action>(R"({"text":"hi","kind":"note"})");
  ASSERT_TRUE(note.has_value()) << note.error().text();
  EXPECT_EQ(*note, Action(Note{"hi"}));
  EXPECT_EQ(write_json_compact(*note), R"({"kind":"note","text":"hi"})");
  // The message comes from `read_note`; the column, 24, is added by the caller and is the end of
  // the object.
  EXPECT_EQ(refusal<Action>(R"({"kind":"note","body":1})"),
            "a note needs its text at line 1 column 24");

  // A generic value follows the rules of held content too: the keys are out of order, and the
  // missing `hole` reads as empty.
  const auto value = parse_json_value(R"({"height_mm":2,"width_mm":1,"depth_mm":3})");
  ASSERT_TRUE(value.has_value());
  const auto plate = read_json_content<Plate>(*value);
  ASSERT_TRUE(plate.has_value()) << plate.error();
  EXPECT_EQ(*plate, (Plate{1, 2, 3, std::nullopt}));
  // Nothing ties a generic value to a place in a text, so the refusal is the message alone.
  EXPECT_EQ(read_json_content<Plate>(*parse_json_value("[1,2]")).error(),
            "invalid length 2, expected struct Plate with 4 elements");
}

TEST(JsonRecord, HeldContentLeavesTheTagOutOfItsMemberCount) {
  const auto choice = read_json<Choice>(R"({"kind":"backend","amd":null})");
  ASSERT_TRUE(choice.has_value()) << choice.error().text();
  EXPECT_EQ(*choice, Choice(Backend::amd));
  EXPECT_EQ(write_json_compact(*choice), R"({"kind":"backend","amd":null})");
  // With the tag set aside no member is left, and an empty object is not a one-key form.
  EXPECT_EQ(refusal<Choice>(R"({"kind":"backend"})"),
            "invalid value: map, expected map with a single key at line 1 column 18");
  EXPECT_EQ(refusal<Choice>(R"({"kind":"backend","amd":null,"cpu":null})"),
            "invalid value: map, expected map with a single key at line 1 column 40");

  // Read again from a generic value, the tag is still among the members and is set aside.
  struct Case {
    const char* name;
    const char* doc;
    const char* expected;  // "read" when it reads as Backend::amd
  };
  // In a generic value the tag may stand before or after the other key. Its place must not matter:
  // it is left out of the count in both cases, so one further key reads, and none or two are
  // refused.
  const Case cases[] = {
      {"the tag and one key", R"({"kind":"backend","amd":null})", "read"},
      {"one key before the tag", R"({"amd":null,"kind":"backend"})", "read"},
      {"the tag alone", R"({"kind":"backend"})",
       "invalid value: map, expected map with a single key"},
      {"the tag and two keys", R"({"kind":"backend","amd":null,"cpu":null})",
       "invalid value: map, expected map with a single key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = parse_json_value(c.doc);
    ASSERT_TRUE(value.has_value());
    const auto held = read_json_content<Choice>(*value);
    if (std::string_view(c.expected) == "read") {
      ASSERT_TRUE(held.has_value()) << held.error();
      EXPECT_EQ(*held, Choice(Backend::amd));
    } else {
      ASSERT_FALSE(held.has_value());
      EXPECT_EQ(held.error(), c.expected);
    }
  }
}

TEST(JsonRecord, WritingIntoAnOpenObject) {
  // The caller owns the object: it opens it, writes the first member itself and closes it.
  // `write_json_fields` continues after that member, so it has to supply the comma but no braces.
  JsonWriter w;
  w.begin_object();
  w.key("kind");
  w.string("fillet");
  write_json_fields(w, Fillet{Plate{1, 2, 3, std::nullopt}, 7, false});
  w.end_object();
  EXPECT_EQ(w.text(), R"({"kind":"fillet","plate":{"width_mm":1.0,"height_mm":2.0,"depth_mm":3.0,)"
                      R"("hole":null},"radius_nm":7,"split_back":false})");
  EXPECT_EQ(write_json_compact(Box<Wide>{Wide{-1}}),
            R"({"v":[4294967295,4294967295,4294967295,4294967295]})");
}

}  // namespace
}  // namespace hv::platform

namespace hv::platform::records {

struct Tree {
  // The key may be missing, which makes {} a complete leaf and ends the recursion.
  std::vector<Tree> children;
};
constexpr auto json_shape(std::type_identity<Tree>) {
  using namespace json;
  return record<Tree>("Tree", field("children", &Tree::children).omit_when_empty());
}

}  // namespace hv::platform::records

namespace hv::platform {
namespace {

TEST(JsonRecord, RecordsNestOneHundredAndTwentySevenLevels) {
  // Each level of the tree is an object and an array: 63 levels and a leaf object make 127.
  const std::string level = R"({"children":[)";
  std::string doc;
  std::string tail;
  // The closing part repeats one piece, so it can be added at the end each time and still match
  // the levels in reverse.
  for (int i = 0; i < 63; ++i) {
    doc += level;
    tail += "]}";
  }
  EXPECT_EQ(refusal<Tree>(doc + "{}" + tail), "read");
  // One more level makes 64 objects and 64 lists. The 128th opening bracket is refused, and it is
  // the last byte of the 64th level: 64 times 13 bytes is column 832. The text is balanced, so
  // depth is the only reason to refuse it.
  EXPECT_EQ(refusal<Tree>(doc + level + "]}" + tail),
            "recursion limit exceeded at line 1 column " + std::to_string(64 * level.size()));
}

// Every proper prefix of a job is refused, never half-accepted.
TEST(JsonRecord, EveryPrefixOfAJobIsRefused) {
  const Job job{*read_json<Stamp>(kStamp),
                Sketch{{Fixed{"p"}, Offset{"p", "q", Axis::y, -5}, Horizontal{"a", "b"}}}};
  const std::string text = write_json_compact(job);
  ASSERT_EQ(*read_json<Job>(text), job);
  // Starts with the empty text and stops one byte short of the whole. The outermost brace closes
  // at the last byte, so no shorter piece is a complete value.
  for (std::size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(text.substr(0, n));
    const auto result = read_json<Job>(std::string_view(text).substr(0, n));
    ASSERT_FALSE(result.has_value());
  }
}

// A value with a reader of its own is read straight from the text where the reader stands, and
// from held content through a compact text of its own; both ways give the same values and
// messages, and the writers write it in place.
TEST(JsonRecord, PullReaderValuesStraightAndHeld) {
  struct Case {
    const char* doc;
    std::string straight;  // refusal<Boat>
    std::string held;      // refusal<Vessel> of the same boat with "kind" last
  };
  const Case cases[] = {
      {R"({"name":"a","crew":["x","y"]})", "read", "read"},
      {R"({"name":"a","crew":[]})", "read", "read"},
      {R"({"name":"a","crew":["x","y","z"]})", "more than 2 names at line 1 column 31",
       "more than 2 names"},
      {R"({"name":"a","crew":{"x":1}})",
       "invalid type: map, expected a crew of at most 2 at line 1 column 19",
       "invalid type: map, expected a crew of at most 2"},
      {R"({"name":"a","crew":"x"})",
       "invalid type: string \"x\", expected a crew of at most 2 at line 1 column 22",
       "invalid type: string \"x\", expected a crew of at most 2"},
      {R"({"name":"a","crew":["x",5]})",
       "invalid type: integer `5`, expected a string at line 1 column 25",
       "invalid type: integer `5`, expected a string"},
      {R"({"name":"a"})", "missing field `crew` at line 1 column 12", "missing field `crew`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(refusal<Boat>(c.doc), c.straight);
    std::string vessel(c.doc);
    // Placed before the closing brace, the tag comes last, so the boat's members must be held
    // until it is read and the crew takes the path through its own compact text.
    vessel.insert(vessel.size() - 1, R"(,"kind":"boat")");
    const std::string held = refusal<Vessel>(vessel);
    // The crew's refusal loses its position in that separate text, and what remains is placed at
    // the end of the vessel's object.
    EXPECT_EQ(held, c.held == "read" ? "read" : c.held + " " + at_end(vessel));
  }
  const Boat boat{"a", {{"x", "y"}}};
  EXPECT_EQ(write_json_compact(boat), R"({"name":"a","crew":["x","y"]})");
  EXPECT_EQ(*read_json<Vessel>(R"({"crew":["x","y"],"name":"a","kind":"boat"})"), Vessel(boat));
  EXPECT_EQ(write_json_compact(Vessel(boat)), R"({"kind":"boat","name":"a","crew":["x","y"]})");
}

// Under `minus_zero_is_signed` the text -0 reads as 0 where a signed integer is expected, straight
// and in held content; every other float form, and -0 for an unsigned field, is still refused.
TEST(JsonRecord, MinusZeroReadsAsSignedZeroOnlyWhenAsked) {
  JsonReader::Settings signed_zero;
  signed_zero.minus_zero_is_signed = true;
  // Gives the refusal, or the distance as text, so one comparison covers both outcomes. The
  // documents must be offsets, or taking that alternative would throw.
  const auto read = [&](std::string_view doc, bool setting) -> std::string {
    const auto r = setting ? read_json<Relation>(doc, signed_zero) : read_json<Relation>(doc);
    if (!r) return r.error().text();
    return std::to_string(std::get<Offset>(*r).distance_nm);
  };
  // The two documents differ in where the tag stands: first, so the one-pass reading is tried, and
  // last, so the members are held. The setting must work the same in both.
  const std::string first = R"({"kind":"offset","a":"p","b":"q","axis":"x","distance_nm":)";
  const std::string last = R"({"a":"p","b":"q","axis":"x","distance_nm":-0,"kind":"offset"})";
  EXPECT_EQ(read(first + "-0}", true), "0");
  EXPECT_EQ(read(last, true), "0");
  EXPECT_EQ(read(first + "-0}", false),
            "invalid type: floating point `-0.0`, expected i64 at line 1 column 61");
  EXPECT_EQ(read(last, false),
            "invalid type: floating point `-0.0`, expected i64 " + at_end(last));
  // The setting covers the exact text -0. With a fraction or an exponent it is a floating point
  // number like any other, though the message shows the same `-0.0`.
  EXPECT_EQ(read(first + "-0.0}", true),
            "invalid type: floating point `-0.0`, expected i64 at line 1 column 63");
  EXPECT_EQ(read(first + "-0e0}", true),
            "invalid type: floating point `-0.0`, expected i64 at line 1 column 63");
  // Zero would fit an unsigned type, but the setting reaches signed integers only.
  EXPECT_EQ(read_json<std::uint64_t>("-0", signed_zero).error().text(),
            "invalid type: floating point `-0.0`, expected u64 at line 1 column 2");
  // Works for a bare number as the whole text too, with white space allowed on both sides.
  EXPECT_EQ(*read_json<std::int32_t>("  -0 ", signed_zero), 0);
}

}  // namespace
}  // namespace hv::platform
