// Records to and from JSON: declare a record's fields once, read it strictly, write it compact or
// pretty.
//
// A type takes part by a `json_shape` function found by argument-dependent lookup (declare it
// in the type's own namespace, right after the type). It returns one of the shapes below:
//
//   struct Stamp {
//     std::uint16_t version = 0;
//     std::string document;
//     std::optional<std::string> comment;        // nullable: null <-> empty
//     std::vector<std::string> tags;
//     friend bool operator==(const Stamp&, const Stamp&) = default;
//   };
//   constexpr auto json_shape(std::type_identity<Stamp>) {
//     using namespace hv::platform::json;
//     return record<Stamp>("Stamp",                      // "struct Stamp" in refusals
//                          field("version", &Stamp::version),
//                          field("document", &Stamp::document),
//                          field("comment", &Stamp::comment),
//                          field("tags", &Stamp::tags).omit_when_empty())
//         .check([](const Stamp& s) -> std::expected<void, std::string> {
//           if (s.version != 1) return std::unexpected(std::string("unknown version"));
//           return {};
//         });
//   }
//
// Tagged unions are a `std::variant` (or a type derived from one), one declared variant per
// alternative, in the alternatives' order:
//
//   struct Extrude { double width_mm = 0, height_mm = 0, depth_mm = 0; ... };
//   using Operation = std::variant<Extrude, Profile>;   // Profile has a record shape of its own
//   constexpr auto json_shape(std::type_identity<Operation>) {
//     using namespace hv::platform::json;
//     return tagged<Operation>("Operation", "kind",
//         struct_variant<Extrude>("extrude", "Extrude",     // "struct variant Operation::Extrude"
//                                 field("width_mm", &Extrude::width_mm),
//                                 field("height_mm", &Extrude::height_mm),
//                                 field("depth_mm", &Extrude::depth_mm)),
//         variant<Profile>("profile"));   // Profile's own fields, written right after "kind"
//   }
//
// Reading and writing:
//
//   std::expected<Stamp, JsonError> s = read_json<Stamp>(bytes);   // std::span<const uint8_t>
//   if (!s) log(s.error().text());   // "missing field `document` at line 1 column 14"
//   std::string canonical = write_json_compact(*s);
//   std::string file_text = write_json_pretty(*s) + "\n";
//
// Shapes:
//   record<T>(name, fields...)        an object of the fields in declaration order (or, when read,
//                                     an array of their values in that order). Modifiers:
//                                     .check(fn)  fn(const T&) -> std::expected<void, std::string>
//                                                 runs as soon as the fields are read; its message
//                                                 ends the read.
//                                     .accept_unknown_keys()  unknown keys are read over and
//                                                 dropped (in the array form nothing may follow).
//   tagged<T>(name, tag, variants...) internally tagged: the tag key inside the object (or the
//                                     first element of the array form); read in two steps
//                                     through a buffer of the object's members.
//   external<T>(name, variants...)    externally tagged: {"variant": payload}, or the bare name for
//                                     a variant without payload.
//   unit_enum<E>(name, {names...})    a bare string per enumerator; the names belong to the values
//                                     0, 1, 2, ... of E in order. Modifiers:
//                                     .accept_index()  in held content a non-negative integer
//                                                 reads as the value's index too (a larger one:
//                                                 "variant index 0 <= i < N").
//                                     .null_payload()  the one-key object form takes only null
//                                                 as its value, not an empty object ("invalid
//                                                 type: map, expected unit").
//   via<T, W>(to_wire, from_wire)     read and written as the type W: to_wire(const T&) -> W,
//                                     from_wire(W&&) -> std::expected<T, std::string>.
//   pull_reader<T>(read, write)       read by a function of its own on the pull reader:
//                                     read(JsonReader&, T&) -> bool leaves its refusal in the
//                                     reader; write(JsonWriter&, const T&). In held content the
//                                     value is written compact and read the same way from that
//                                     text (the refusal is then the message alone).
// Variants (for tagged and external):
//   variant<P>(wire_name)                       the payload P with its own shape (a record or a
//                                               tagged shape inside `tagged`; any type inside
//                                               `external`).
//   struct_variant<P>(wire_name, type_name, fields...)   fields declared here; refusals name
//                                               "struct variant Enum::type_name".
//   unit_variant<P>(wire_name)                  no payload (P is an empty type such as
//                                               std::monostate).
//   custom_variant<P>(wire_name, read, write)   read(const JsonContent&) ->
//                                               std::expected<P, std::string> receives the held
//                                               members without the tag; write(JsonWriter&,
//                                               const P&) writes the members after the tag.
// Fields: field(name, &T::member), with
//   .optional()         may be missing from the object form (reads as the member's default); the
//                       array form must still hold it. A std::optional member is optional and
//                       nullable without saying so; .required() makes such a key required.
//   .omit_when_empty()  left out by the writers while the list (or std::optional) is empty;
//                       reads as empty when missing.
//   .may_end_array()    the array form may end before this field (use on the last fields only).
//
// A type that is read must be default-constructible: the reader fills a fresh value, so a missing
// optional field keeps what the default constructor gives it. Hooks (check, via, custom
// variants) are captureless lambdas or plain functions.
//
// Value types: bool; the integers of 8 to 64 bits ("u8" ... "u64", "i8" ... "i64" in refusals);
// double and float (a float is read straight from the text as a 32-bit float); std::string;
// std::vector<E> ("a sequence"); std::set<E> (a sequence whose repeats are kept once, written in
// the set's order); std::array<E, N> ("an array of length N"); std::pair and
// std::tuple ("a tuple of size N"); std::optional<E> (nullable); JsonValue (any value); every
// type with a json_shape.
//
// Refusal texts (each followed by " at line L column C"): "missing field `{}`",
// "duplicate field `{}`", "unknown field `{}`, expected {}" (or ", there are no fields"),
// "unknown variant `{}`, expected {}" (or ", there are no variants"), "invalid length {}, expected
// {}", "invalid type: {}, expected {}", "invalid value: {}, expected {}", a check's own message,
// and the reader's syntax refusals (json_reader.hpp). A unit enumeration read straight from the
// text refuses a value that is neither a string nor an object with one key with "expected value"
// (in held content: "invalid type: {}, expected string or map", and an object with no key or
// several "invalid value: map, expected map with a single key"). A found null is named "null", or
// "unit value" under the reader setting `null_is_unit_value`. A refusal found while reading the
// held members of a tagged object is placed just after that object (without a position for the
// top-level object under `unplaced_held_refusals`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/json_reader.hpp"
#include "platform/json_value.hpp"
#include "platform/json_writer.hpp"

namespace hv::platform {

namespace internal {
struct Tape;
// Where held content stands in a tape: an object node with up to four members set aside (tags
// already taken), or an array node from a given element on.
struct ContentView {
  const Tape* tape = nullptr;
  std::uint32_t node = 0;
  std::uint32_t first_element = 0;
  std::uint8_t skipped = 0;
  std::array<std::uint32_t, 4> skip{};
  bool null_is_unit_value = false;    // the reader settings of the text it came from
  bool minus_zero_is_signed = false;
};
}  // namespace internal

// The held content of a tagged object: its members without the tag (object form) or its values
// after the tag (array form). Valid only during the read that hands it over.
class JsonContent {
 public:
  explicit JsonContent(const internal::ContentView& view) : view_(view) {}
  // The content as a generic value (an object or an array); refuses a key given twice
  // ("duplicate field `k`").
  [[nodiscard]] std::expected<JsonValue, std::string> to_value() const;
  [[nodiscard]] const internal::ContentView& view() const noexcept { return view_; }

 private:
  internal::ContentView view_;
};

namespace json {

enum class Presence : std::uint8_t {
  required,      // must be given in both forms
  optional,      // may be missing from the object form; the array form must hold it
  may_end_array  // may be missing from either form; the array form may end before it
};

template <class T, class M>
struct Field {
  using Owner = T;
  using Member = M;
  std::string_view name;
  M T::*member;
  Presence presence;
  bool omit_empty = false;

  [[nodiscard]] constexpr Field optional() const {
    Field f = *this;
    if (f.presence == Presence::required) f.presence = Presence::optional;
    return f;
  }
  [[nodiscard]] constexpr Field required() const {
    Field f = *this;
    f.presence = Presence::required;
    return f;
  }
  [[nodiscard]] constexpr Field omit_when_empty() const {
    Field f = optional();
    f.omit_empty = true;
    return f;
  }
  [[nodiscard]] constexpr Field may_end_array() const {
    Field f = *this;
    f.presence = Presence::may_end_array;
    return f;
  }
};

template <class M>
struct IsOptional : std::false_type {};
template <class M>
struct IsOptional<std::optional<M>> : std::true_type {};

template <class T, class M>
[[nodiscard]] constexpr Field<T, M> field(std::string_view name, M T::*member) {
  return Field<T, M>{name, member, IsOptional<M>::value ? Presence::optional : Presence::required,
                     false};
}

template <class T>
using CheckFn = std::expected<void, std::string> (*)(const T&);

template <class T, class... F>
struct Record {
  using Type = T;
  std::string_view name;
  std::tuple<F...> fields;
  CheckFn<T> check_fn = nullptr;
  bool accept_unknown = false;

  [[nodiscard]] constexpr Record check(CheckFn<T> fn) const {
    Record r = *this;
    r.check_fn = fn;
    return r;
  }
  [[nodiscard]] constexpr Record accept_unknown_keys() const {
    Record r = *this;
    r.accept_unknown = true;
    return r;
  }
};

template <class T, class... F>
[[nodiscard]] constexpr Record<T, F...> record(std::string_view name, F... fields) {
  static_assert((std::is_same_v<typename F::Owner, T> && ...), "every field must belong to T");
  return Record<T, F...>{name, std::tuple<F...>(fields...), nullptr, false};
}

// Variant descriptors.
template <class P>
struct NewtypeVariant {
  using Payload = P;
  std::string_view wire_name;
};
template <class P, class... F>
struct StructVariant {
  using Payload = P;
  std::string_view wire_name;
  std::string_view type_name;
  std::tuple<F...> fields;
  CheckFn<P> check_fn = nullptr;
  bool accept_unknown = false;

  [[nodiscard]] constexpr StructVariant check(CheckFn<P> fn) const {
    StructVariant v = *this;
    v.check_fn = fn;
    return v;
  }
  [[nodiscard]] constexpr StructVariant accept_unknown_keys() const {
    StructVariant v = *this;
    v.accept_unknown = true;
    return v;
  }
};
template <class P>
struct UnitVariant {
  using Payload = P;
  std::string_view wire_name;
};
template <class P>
struct CustomVariant {
  using Payload = P;
  std::string_view wire_name;
  std::expected<P, std::string> (*read)(const JsonContent&);
  void (*write)(JsonWriter&, const P&);
};

template <class P>
[[nodiscard]] constexpr NewtypeVariant<P> variant(std::string_view wire_name) {
  return {wire_name};
}
template <class P, class... F>
[[nodiscard]] constexpr StructVariant<P, F...> struct_variant(std::string_view wire_name,
                                                              std::string_view type_name,
                                                              F... fields) {
  static_assert((std::is_same_v<typename F::Owner, P> && ...), "every field must belong to P");
  return StructVariant<P, F...>{wire_name, type_name, std::tuple<F...>(fields...), nullptr, false};
}
template <class P = std::monostate>
[[nodiscard]] constexpr UnitVariant<P> unit_variant(std::string_view wire_name) {
  return {wire_name};
}
template <class P>
[[nodiscard]] constexpr CustomVariant<P> custom_variant(
    std::string_view wire_name, std::expected<P, std::string> (*read)(const JsonContent&),
    void (*write)(JsonWriter&, const P&)) {
  return {wire_name, read, write};
}

template <class T, class... V>
struct Tagged {
  using Type = T;
  std::string_view name;
  std::string_view tag;
  std::tuple<V...> variants;
};
template <class T, class... V>
[[nodiscard]] constexpr Tagged<T, V...> tagged(std::string_view name, std::string_view tag,
                                               V... variants) {
  return Tagged<T, V...>{name, tag, std::tuple<V...>(variants...)};
}

template <class T, class... V>
struct External {
  using Type = T;
  std::string_view name;
  std::tuple<V...> variants;
};
template <class T, class... V>
[[nodiscard]] constexpr External<T, V...> external(std::string_view name, V... variants) {
  return External<T, V...>{name, std::tuple<V...>(variants...)};
}

template <class E, std::size_t N>
struct UnitEnum {
  using Type = E;
  std::string_view name;
  std::array<std::string_view, N> names;
  bool index_form = false;
  bool null_payload_only = false;

  [[nodiscard]] constexpr UnitEnum accept_index() const {
    UnitEnum e = *this;
    e.index_form = true;
    return e;
  }
  [[nodiscard]] constexpr UnitEnum null_payload() const {
    UnitEnum e = *this;
    e.null_payload_only = true;
    return e;
  }
};
template <class E, std::size_t N>
[[nodiscard]] constexpr UnitEnum<E, N> unit_enum(std::string_view name,
                                                 const std::string_view (&names)[N]) {
  UnitEnum<E, N> e{name, {}, false, false};
  for (std::size_t i = 0; i < N; ++i) e.names[i] = names[i];
  return e;
}

template <class T, class W, class To, class From>
struct Via {
  using Type = T;
  using Wire = W;
  To to_wire;
  From from_wire;
};
template <class T, class W, class To, class From>
[[nodiscard]] constexpr Via<T, W, To, From> via(To to_wire, From from_wire) {
  return Via<T, W, To, From>{to_wire, from_wire};
}

template <class T>
struct PullReader {
  using Type = T;
  bool (*read)(JsonReader&, T&);
  void (*write)(JsonWriter&, const T&);
};
template <class T>
[[nodiscard]] constexpr PullReader<T> pull_reader(bool (*read)(JsonReader&, T&),
                                                  void (*write)(JsonWriter&, const T&)) {
  return PullReader<T>{read, write};
}

}  // namespace json

// Reads one whole JSON text as a T: the strict reading rules, then only white space may follow.
template <class T>
[[nodiscard]] std::expected<T, JsonError> read_json(std::string_view text);
template <class T>
[[nodiscard]] std::expected<T, JsonError> read_json(std::span<const std::uint8_t> bytes);
// The same under the reader settings the caller chooses (JsonReader::Settings).
template <class T>
[[nodiscard]] std::expected<T, JsonError> read_json(std::string_view text,
                                                    JsonReader::Settings settings);

// Reads one T at the reader's position; on failure the reader holds the refusal.
template <class T>
[[nodiscard]] bool read_json_at(JsonReader& reader, T& out);

// Refuses the value at the reader's position as one of the wrong type, "invalid type: {},
// expected {}" with what stands there named as every refusal of this layer names it, and
// `expected`; for the readers of their own (`pull_reader`). Always returns false.
bool refuse_json_type(JsonReader& reader, std::string_view expected);

// Reads a T from held content (a tagged object's members without its tag) or from a generic
// value, by the rules of held content; the refusal is the message alone.
template <class T>
[[nodiscard]] std::expected<T, std::string> read_json_content(const JsonContent& content);
template <class T>
[[nodiscard]] std::expected<T, std::string> read_json_content(const JsonValue& value);

// Writes `value` into the writer in the writer's style.
template <class T>
void write_json(JsonWriter& writer, const T& value);
// Writes the members of a record (or of a tagged union, tag first) into the writer's open
// object; the caller has written the members before them and closes the object.
template <class T>
void write_json_fields(JsonWriter& writer, const T& value);

// The compact (canonical) text of `value`.
template <class T>
[[nodiscard]] std::string write_json_compact(const T& value);
// The pretty text of `value`, without a final line feed.
template <class T>
[[nodiscard]] std::string write_json_pretty(const T& value);

}  // namespace hv::platform

#include "platform/internal/json_record_impl.hpp"
