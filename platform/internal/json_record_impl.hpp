// The templates behind platform/json_record.hpp: one reading routine per value type, written
// once over two sources (the streaming reader and the held content of a tagged object), and one
// writing routine per value type.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/check.hpp"
#include "platform/internal/json_tape.hpp"
#include "platform/json_reader.hpp"
#include "platform/json_value.hpp"
#include "platform/json_writer.hpp"

namespace hv::platform {

template <class T>
[[nodiscard]] std::expected<T, JsonError> read_json(std::string_view text);
template <class T>
[[nodiscard]] std::expected<T, JsonError> read_json(std::string_view text,
                                                    JsonReader::Settings settings);

namespace internal {

// ---- Refusal texts ----------------------------------------------------------------------------

[[nodiscard]] std::string describe_number(const JsonNumber& n);
[[nodiscard]] std::string describe_string(std::string_view s);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
[[nodiscard]] std::string name_list(std::span<const std::string_view> names);
[[nodiscard]] std::string unknown_field_text(std::string_view key,
                                             std::span<const std::string_view> names);
[[nodiscard]] std::string unknown_variant_text(std::string_view name,
                                               std::span<const std::string_view> names);
[[nodiscard]] std::string invalid_type_text(std::string_view found, std::string_view expected);
[[nodiscard]] std::string invalid_value_text(std::string_view found, std::string_view expected);
[[nodiscard]] std::string invalid_length_text(std::size_t found, std::string_view expected);
[[nodiscard]] std::string missing_field_text(std::string_view name);
[[nodiscard]] std::string duplicate_field_text(std::string_view name);
// "N elements in sequence", "1 element in sequence".
[[nodiscard]] std::string in_sequence_text(std::size_t count);
// "<type> with N elements", "<type> with 1 element".
[[nodiscard]] std::string with_elements_text(std::string_view type, std::size_t count);
[[nodiscard]] std::string variant_index_text(std::size_t count);
inline constexpr std::string_view kSingleKeyMapRefusal =
    "invalid value: map, expected map with a single key";

// How refusals name a record: "struct Stamp" or "struct variant Operation::Extrude".
struct TypeName {
  std::string_view prefix;     // "struct " or "struct variant "
  std::string_view enum_name;  // the enumeration of a struct variant, else empty
  std::string_view name;
  [[nodiscard]] std::string text() const;
};

// ---- Sources ----------------------------------------------------------------------------------

using Next = JsonReader::Next;

// Reads straight from the text.
class StreamSource {
 public:
  // Picks between the rules for text and the rules for held content at compile time, in the shared
  // routines below.
  static constexpr bool kHeld = false;
  // Empty because the reader itself keeps track of the open containers. The types exist so that
  // the shared routines can declare typename Src::Seq for any source.
  struct Seq {};
  struct Map {};

  explicit StreamSource(JsonReader& reader) : r_(reader) {}
  [[nodiscard]] JsonReader& reader() { return r_; }

  [[nodiscard]] bool peek(Next& next) { return r_.peek(next); }
  [[nodiscard]] bool null() { return r_.read_null(); }
  [[nodiscard]] bool boolean(bool& v) { return r_.read_bool(v); }
  [[nodiscard]] bool number(JsonNumber& n) { return r_.read_number(n); }
  [[nodiscard]] bool string(std::string_view& s) { return r_.read_string(s); }
  bool fail(std::string message) { return r_.fail(std::move(message)); }
  // Refuses the value that `next` announced, naming it (a scalar is read first).
  bool invalid_type(Next next, std::string_view expected);

  [[nodiscard]] bool begin_array(Seq&) { return r_.begin_array(); }
  [[nodiscard]] bool next_element(Seq&, bool& more) { return r_.next_element(more); }
  [[nodiscard]] bool end_fixed_array(Seq&) { return r_.end_array(); }
  [[nodiscard]] bool begin_object(Map&) { return r_.begin_object(); }
  [[nodiscard]] bool next_key(Map&, std::string_view& key, bool& more) {
    return r_.next_key(key, more);
  }
  [[nodiscard]] bool member_value(Map&) { return r_.begin_member_value(); }
  [[nodiscard]] bool skip() { return r_.skip_value(); }
  [[nodiscard]] bool generic(JsonValue& out) { return read_json_value(r_, out); }
  [[nodiscard]] bool minus_zero_is_signed() const { return r_.settings().minus_zero_is_signed; }

 private:
  JsonReader& r_;
};

// Whether `member` of the view's root object is a tag set aside.
[[nodiscard]] inline bool is_skipped(const ContentView& view, std::uint32_t member) {
  // The entries of skip are member positions counted from 0 within the object, not node indexes on
  // the tape.
  for (std::uint8_t k = 0; k < view.skipped; ++k) {
    if (view.skip[k] == member) return true;
  }
  return false;
}

// Reads held content from a tape. The first container read is the view's root, with the view's
// set-aside members and leading elements left out.
class ContentSource {
 public:
  static constexpr bool kHeld = true;
  struct Seq {
    std::uint32_t remaining = 0;
    std::uint32_t consumed = 0;
  };
  struct Map {
    std::uint32_t remaining = 0;
    std::uint32_t member = 0;
    bool rooted = false;
  };

  ContentSource(const ContentView& view, std::string& error)
      : tape_(*view.tape), cur_(view.node), view_(view), error_(error) {}

  [[nodiscard]] const TapeNode& node() const { return tape_.nodes[cur_]; }
  // The members of the object at the cursor that reading it meets: on the root, the tags set
  // aside are not among them.
  [[nodiscard]] std::uint32_t members() const {
    // The count stored on the tape includes the tags. With three members, one of them a tag set
    // aside, this gives 2, and a unit payload can tell that no more than tags are left when it
    // gives 0.
    return node().count - (at_root() ? view_.skipped : 0);
  }
  [[nodiscard]] std::string& error() { return error_; }

  [[nodiscard]] bool peek(Next& next);
  // The scalar reads take the node's kind for granted, so the caller must have peeked first. They
  // move the cursor on by one, the size of a scalar.
  [[nodiscard]] bool null() {
    ++cur_;
    return true;
  }
  [[nodiscard]] bool boolean(bool& v) {
    v = node().flag;
    ++cur_;
    return true;
  }
  [[nodiscard]] bool number(JsonNumber& n);
  [[nodiscard]] bool string(std::string_view& s) {
    s = node().str();
    ++cur_;
    return true;
  }
  bool fail(std::string message) {
    // The text replaces whatever was there, and the false result travels up through the callers,
    // each of which stops at once.
    error_ = std::move(message);
    return false;
  }
  bool invalid_type(Next next, std::string_view expected);

  [[nodiscard]] bool begin_array(Seq& q);
  // Does no more than count. The cursor already stands on the next element, because reading the
  // one before it moved the cursor past it; an element left half read would put the rest out of
  // step.
  [[nodiscard]] bool next_element(Seq& q, bool& more) {
    if (q.remaining == 0) {
      more = false;
      return true;
    }
    --q.remaining;
    ++q.consumed;
    more = true;
    return true;
  }
  // Held arrays name their length when they hold more than was read.
  [[nodiscard]] bool end_fixed_array(Seq& q);
  [[nodiscard]] bool begin_object(Map& m);
  [[nodiscard]] bool next_key(Map& m, std::string_view& key, bool& more);
  [[nodiscard]] bool member_value(Map&) { return true; }
  [[nodiscard]] bool skip() {
    // Jumps over nested content without visiting it.
    cur_ = node().end;
    return true;
  }
  [[nodiscard]] bool generic(JsonValue& out);
  [[nodiscard]] bool minus_zero_is_signed() const { return view_.minus_zero_is_signed; }
  [[nodiscard]] const ContentView& view() const { return view_; }

  // The view of the value at the cursor (the root view when the cursor stands on it); moves the
  // cursor past the value.
  [[nodiscard]] ContentView take_view();
  // Moves the cursor to `index` (a node inside the current value).
  void seek(std::uint32_t index) { cur_ = index; }
  [[nodiscard]] std::uint32_t cursor() const { return cur_; }

 private:
  // Tags are set aside in the root object alone, so an object nested inside it is counted in full.
  [[nodiscard]] bool at_root() const { return root_open_ && cur_ == view_.node; }

  const Tape& tape_;
  std::uint32_t cur_;
  ContentView view_;
  bool root_open_ = true;
  std::string& error_;
};

// Reads the members of a tagged object straight from the text, its tag already read: the one-pass
// reading of a payload whose tag comes first. It only tells whether the payload reads by the
// rules of held content; any refusal sends the caller back to the held reading, which names it
// and places it, so nothing here needs the refusal texts. Whatever needs to look ahead (tagged,
// externally tagged and unit enumerations, generic values) is captured and read as held content.
class DirectSource {
 public:
  // The payload follows the rules of held content although it comes from the text. The held
  // branches that ask for node() or members() are not reached with this source, because
  // read_shaped captures the shapes that use them first.
  static constexpr bool kHeld = true;
  struct Seq {};
  struct Map {};

  explicit DirectSource(JsonReader& reader) : r_(reader) {}
  [[nodiscard]] JsonReader& reader() { return r_; }

  [[nodiscard]] bool peek(Next& next) {
    // The reader already stands inside the object, behind the tag's value, so looking at the text
    // would show a comma or a brace and not the start of an object.
    if (root_open_) {
      next = Next::object;
      return true;
    }
    return r_.peek(next);
  }
  [[nodiscard]] bool null() { return r_.read_null(); }
  [[nodiscard]] bool boolean(bool& v) { return r_.read_bool(v); }
  [[nodiscard]] bool number(JsonNumber& n) { return r_.read_number(n); }
  [[nodiscard]] bool string(std::string_view& s) { return r_.read_string(s); }
  // The text is dropped and the reader is not marked as failed. That difference is what lets
  // read_tagged rewind and read the object again.
  bool fail(const std::string&) { return false; }
  bool invalid_type(Next, std::string_view) { return false; }

  [[nodiscard]] bool begin_array(Seq&) { return r_.begin_array(); }
  [[nodiscard]] bool next_element(Seq&, bool& more) { return r_.next_element(more); }
  [[nodiscard]] bool end_fixed_array(Seq&) {
    bool closed = false;
    // An array with elements left over counts as a refusal here; the second reading then names the
    // length.
    return r_.try_end_array(closed) && closed;
  }
  // The first object met is the tagged object itself, already open.
  [[nodiscard]] bool begin_object(Map&) {
    if (root_open_) {
      // From now on begin_object opens nested objects in the text.
      root_open_ = false;
      return true;
    }
    return r_.begin_object();
  }
  [[nodiscard]] bool next_key(Map&, std::string_view& key, bool& more) {
    return r_.next_key(key, more);
  }
  [[nodiscard]] bool member_value(Map&) { return r_.begin_member_value(); }
  [[nodiscard]] bool skip() { return r_.skip_value(); }
  // Gives up the one-pass reading without touching the reader, so a payload with a generic value
  // in it is read again from the mark.
  [[nodiscard]] bool generic(JsonValue&) { return false; }
  [[nodiscard]] bool minus_zero_is_signed() const { return r_.settings().minus_zero_is_signed; }

 private:
  JsonReader& r_;
  bool root_open_ = true;
};

// ---- Shapes -----------------------------------------------------------------------------------

template <class T>
concept HasShape = requires {
  json_shape(std::type_identity<T>{});
};

// The call has std::type_identity<T> as its argument, so argument-dependent lookup also searches
// the namespace of T, and json_shape can stand next to the type it describes. It has to be usable
// in a constant expression.
template <class T>
inline constexpr auto shape_of = json_shape(std::type_identity<T>{});

// Maps a shape's template to a small number, so that if constexpr can branch on it. The numbers
// must agree with the constants below; 0 means that the type is none of the known shapes.
template <class S>
struct ShapeKind {
  static constexpr int value = 0;
};
template <class T, class... F>
struct ShapeKind<json::Record<T, F...>> {
  static constexpr int value = 1;
};
template <class T, class... V>
struct ShapeKind<json::Tagged<T, V...>> {
  static constexpr int value = 2;
};
template <class T, class... V>
struct ShapeKind<json::External<T, V...>> {
  static constexpr int value = 3;
};
template <class E, std::size_t N>
struct ShapeKind<json::UnitEnum<E, N>> {
  static constexpr int value = 4;
};
template <class T, class W, class To, class From>
struct ShapeKind<json::Via<T, W, To, From>> {
  static constexpr int value = 5;
};
template <class T>
struct ShapeKind<json::PullReader<T>> {
  static constexpr int value = 6;
};
// These repeat the values of the specialisations above, and a change to one side needs the same
// change to the other.
inline constexpr int kRecordShape = 1;
inline constexpr int kTaggedShape = 2;
inline constexpr int kExternalShape = 3;
inline constexpr int kUnitEnumShape = 4;
inline constexpr int kViaShape = 5;
inline constexpr int kPullShape = 6;

template <class T>
constexpr int shape_kind() {
  // Asks for the shape only if there is one, so that a type such as int gives 0 and not a compile
  // error.
  if constexpr (HasShape<T>) {
    return ShapeKind<std::remove_cvref_t<decltype(shape_of<T>)>>::value;
  } else {
    return 0;
  }
}

// Does for the variants of a tagged or external shape what ShapeKind does for shapes. The
// constants below have to follow its values.
template <class V>
struct VariantKind {
  static constexpr int value = 0;
};
template <class P>
struct VariantKind<json::NewtypeVariant<P>> {
  static constexpr int value = 1;
};
template <class P, class... F>
struct VariantKind<json::StructVariant<P, F...>> {
  static constexpr int value = 2;
};
template <class P>
struct VariantKind<json::UnitVariant<P>> {
  static constexpr int value = 3;
};
template <class P>
struct VariantKind<json::CustomVariant<P>> {
  static constexpr int value = 4;
};
inline constexpr int kNewtype = 1;
inline constexpr int kStruct = 2;
inline constexpr int kUnit = 3;
inline constexpr int kCustom = 4;

template <class V>
inline constexpr int variant_kind = VariantKind<std::remove_cvref_t<V>>::value;

// The std::variant that a tagged type is or derives from.
template <class... A>
std::variant<A...>& as_variant(std::variant<A...>& v) {
  return v;
}
template <class... A>
const std::variant<A...>& as_variant(const std::variant<A...>& v) {
  return v;
}
// Overload deduction accepts a class derived from std::variant, and the result is the variant
// base. std::variant_size_v needs this, as it is not defined for the derived class.
template <class T>
using VariantOf = std::remove_cvref_t<decltype(as_variant(std::declval<T&>()))>;

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class E, class C, class A>
struct IsSet<std::set<E, C, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class E, std::size_t N>
struct IsArray<std::array<E, N>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class... E>
struct IsTuple<std::tuple<E...>> : std::true_type {};
// A pair is read and written as a tuple of two, which works because std::get and std::tuple_size
// cover both. std::array is kept apart, since its refusals speak of an array of a length.
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

// Leaves out bool, which has its own JSON form, and the character types listed, which would
// otherwise be taken for small numbers. signed char and unsigned char stay in as i8 and u8.
template <class T>
inline constexpr bool kIsInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

template <class T>
constexpr std::string_view integer_name() {
  // Goes by size and sign, not by the type's name: where long has 64 bits, long and long long are
  // both "i64" in refusals.
  constexpr bool s = std::is_signed_v<T>;
  if constexpr (sizeof(T) == 1) return s ? "i8" : "u8";
  if constexpr (sizeof(T) == 2) return s ? "i16" : "u16";
  if constexpr (sizeof(T) == 4) return s ? "i32" : "u32";
  if constexpr (sizeof(T) == 8) return s ? "i64" : "u64";
}

// The array runs parallel to the tuple of fields. A position found in it is used as the tuple
// index, as the bit in the set of seen fields and as the place in the array form.
template <class Tuple>
constexpr auto field_names(const Tuple& fields) {
  return std::apply(
      [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; },
      fields);
}

template <class Tuple>
constexpr auto variant_names(const Tuple& variants) {
  return std::apply(
      [](const auto&... v) { return std::array<std::string_view, sizeof...(v)>{v.wire_name...}; },
      variants);
}

template <class Tuple>
constexpr auto field_presence(const Tuple& fields) {
  return std::apply(
      [](const auto&... f) { return std::array<json::Presence, sizeof...(f)>{f.presence...}; },
      fields);
}

// The largest std::size_t, which no real position in a list of names can reach.
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

inline std::size_t find_name(std::span<const std::string_view> names, std::string_view key) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == key) return i;
  }
  return kNone;
}

// Calls f(std::integral_constant<std::size_t, I>) for the I equal to `index`.
template <std::size_t N, class F>
bool with_index(std::size_t index, F&& f) {
  // Turns a runtime index into a compile-time one. The fold over || stops at the match: for N = 3
  // and index 1, I = 0 gives false, I = 1 calls f, and I = 2 is not evaluated. The inner lambda's
  // own outcome is kept in result, since f may return false and the fold must stop even so. An
  // index of N or more calls nothing and gives false.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool result = false;
    (void)((index == I ? (result = f(std::integral_constant<std::size_t, I>{}), true) : false) ||
           ...);
    return result;
  }
  (std::make_index_sequence<N>{});
}

template <class M>
bool is_empty_member(const M& m) {
  // has_value is asked before empty, so an optional that holds an empty list is not empty and is
  // written as []. Types with neither, such as numbers, are not left out, even when zero.
  if constexpr (requires { m.has_value(); }) {
    return !m.has_value();
  } else if constexpr (requires { m.empty(); }) {
    return m.empty();
  } else {
    return false;
  }
}

// ---- Reading ----------------------------------------------------------------------------------

template <class Src, class T>
bool read_value(Src& s, T& out);

// Tells two refusals apart: a whole number outside T's range is an invalid value, while a number
// with a fraction or an exponent is an invalid type. The form of the number decides which of its
// fields holds the value.
template <class Src, class T>
bool read_integer(Src& s, T& out) {
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next != Next::number) return s.invalid_type(next, integer_name<T>());
  JsonNumber n;
  if (!s.number(n)) return false;
  switch (n.form) {
    case JsonNumber::Form::non_negative:
      // For an 8-bit unsigned T, 255 passes and 300 is refused. Comparing in 64 bits comes before
      // the cast, which would otherwise turn 300 into 44.
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return s.fail(invalid_value_text(describe_number(n), integer_name<T>()));
      }
      out = static_cast<T>(n.u);
      return true;
    case JsonNumber::Form::negative:
      if constexpr (std::is_unsigned_v<T>) {
        return s.fail(invalid_value_text(describe_number(n), integer_name<T>()));
      } else {
        // For an 8-bit signed T, -128 passes and -129 is refused.
        if (n.i < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          return s.fail(invalid_value_text(describe_number(n), integer_name<T>()));
        }
        out = static_cast<T>(n.i);
        return true;
      }
    case JsonNumber::Form::floating:
      if constexpr (std::is_signed_v<T>) {
        // Minus zero arrives as a floating number because an integer has no signed zero. Just the
        // exact text "-0" is let through, and just for signed types; "-0.0" falls to the refusal
        // below.
        if (n.text == "-0" && s.minus_zero_is_signed()) {
          out = 0;
          return true;
        }
      }
      break;
  }
  return s.fail(invalid_type_text(describe_number(n), integer_name<T>()));
}

// A 32-bit float read from its own text, so that it is rounded once.
[[nodiscard]] float float32_of(const JsonNumber& n);

template <class Src, class T>
bool read_float(Src& s, T& out) {
  constexpr std::string_view name = std::is_same_v<T, float> ? "f32" : "f64";
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next != Next::number) return s.invalid_type(next, name);
  JsonNumber n;
  if (!s.number(n)) return false;
  if constexpr (std::is_same_v<T, float>) {
    out = float32_of(n);
  } else {
    switch (n.form) {
      case JsonNumber::Form::non_negative:
        // Whole numbers are welcome where a float is expected, so 3 reads as 3.0. Above 2^53 the
        // cast may round: 9007199254740993 becomes 9007199254740992.
        out = static_cast<double>(n.u);
        break;
      case JsonNumber::Form::negative:
        out = static_cast<double>(n.i);
        break;
      case JsonNumber::Form::floating:
        out = n.d;
        break;
    }
  }
  return true;
}

// A list, or a set whose elements given again are kept once, without a refusal.
template <class Src, class C>
bool read_sequence(Src& s, C& out) {
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next != Next::array) return s.invalid_type(next, "a sequence");
  typename Src::Seq q;
  if (!s.begin_array(q)) return false;
  // Done after the array has opened, so a value of the wrong type leaves the old content in place.
  out.clear();
  for (;;) {
    bool more = false;
    if (!s.next_element(q, more)) return false;
    if (!more) return true;
    if constexpr (IsVector<C>::value) {
      // Reads straight into the new element, which saves a move. If the reading fails, the
      // half-read element stays in the list, so the content of out means nothing after a false
      // result.
      if (!read_value(s, out.emplace_back())) return false;
    } else {
      // The elements of a set cannot be changed once inside, so each is read whole into a local
      // and then moved in.
      typename C::value_type element{};
      if (!read_value(s, element)) return false;
      out.insert(std::move(element));
    }
  }
}

// Reads the elements of a fixed-size group (std::array, std::pair, std::tuple).
template <class Src, std::size_t N, class ReadAt>
bool read_fixed(Src& s, std::string_view expected, ReadAt&& read_at) {
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next != Next::array) return s.invalid_type(next, expected);
  typename Src::Seq q;
  if (!s.begin_array(q)) return false;
  for (std::size_t i = 0; i < N; ++i) {
    bool more = false;
    if (!s.next_element(q, more)) return false;
    // i is the number of elements that were there: for a group of three and the input [1,2], the
    // third round finds no more and reports a length of 2.
    if (!more) return s.fail(invalid_length_text(i, expected));
    if (!read_at(i)) return false;
  }
  // Closes the array and refuses elements beyond N, so both a short and a long array are errors.
  return s.end_fixed_array(q);
}

template <class Src, class Tuple>
bool read_tuple(Src& s, Tuple& out) {
  constexpr std::size_t N = std::tuple_size_v<Tuple>;
  // Built once for each instantiation and then shared, since it is needed just for refusals but
  // passed on every call.
  static const std::string expected = "a tuple of size " + std::to_string(N);
  return read_fixed<Src, N>(s, expected, [&](std::size_t i) {
    return with_index<N>(i, [&](auto I) { return read_value(s, std::get<I.value>(out)); });
  });
}

template <class Src, class E, std::size_t N>
bool read_array(Src& s, std::array<E, N>& out) {
  if constexpr (kIsInteger<E> && N > 0 && N <= 8 &&
                (std::is_same_v<Src, StreamSource> || std::is_same_v<Src, DirectSource>)) {
    // Compact integer groups (points, triangles) in one scan; any value out of the element's
    // range, or anything unusual, is read again the general way, which names the refusal.
    std::uint64_t raw[N];
    bool done = false;
    JsonReader& r = s.reader();
    // Taken before the scan, so that the general reading can start at the opening bracket again.
    const JsonReader::Mark mark = r.mark();
    // False means that the reader has failed. A group the scan does not take comes back as true
    // with done unset, and reading goes on below without a rewind.
    if (!r.try_read_integer_array(raw, N, std::is_signed_v<E>, done)) return false;
    if (done) {
      bool fits = true;
      for (std::size_t i = 0; i < N; ++i) {
        if constexpr (std::is_signed_v<E>) {
          // The scan delivers signed values as 64-bit patterns: -5 arrives as 2^64 - 5, and the
          // cast gives -5 back.
          const auto v = static_cast<std::int64_t>(raw[i]);
          fits = fits && v >= static_cast<std::int64_t>(std::numeric_limits<E>::min()) &&
                 v <= static_cast<std::int64_t>(std::numeric_limits<E>::max());
          out[i] = static_cast<E>(v);
        } else {
          fits = fits && raw[i] <= static_cast<std::uint64_t>(std::numeric_limits<E>::max());
          out[i] = static_cast<E>(raw[i]);
        }
      }
      // The loop stores values even if one does not fit, which does no harm: [1,300] for two 8-bit
      // unsigned numbers fails on 300, is rewound, and the general reading writes over both and
      // names the 300.
      if (fits) return true;
      r.rewind(mark);
    }
  }
  static const std::string expected = "an array of length " + std::to_string(N);
  return read_fixed<Src, N>(s, expected, [&](std::size_t i) { return read_value(s, out[i]); });
}

// The fields of a record or struct variant, in either form.
template <class Src, class T, class... F>
bool read_fields(Src& s, T& out, const std::tuple<F...>& fields, const TypeName& name,
                 json::CheckFn<T> check, bool accept_unknown) {
  constexpr std::size_t N = sizeof...(F);
  // The set of seen fields is one 64-bit word with a bit for each field, and a shift by 64 or more
  // would be undefined.
  static_assert(N <= 64, "a record has at most 64 fields");
  const auto names = field_names(fields);
  // The value itself decides the form: an object gives the fields by name in any order, an array
  // gives them by position in the order of the shape.
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next == Next::object) {
    typename Src::Map m;
    if (!s.begin_object(m)) return false;
    std::uint64_t seen = 0;
    for (;;) {
      std::string_view key;
      bool more = false;
      if (!s.next_key(m, key, more)) return false;
      if (!more) break;
      const std::size_t index = find_name(names, key);
      if (index == kNone) {
        // The unknown member's value still has to be read over, or the next key would be looked
        // for in the middle of it.
        if (accept_unknown) {
          if (!s.member_value(m) || !s.skip()) return false;
          continue;
        }
        return s.fail(unknown_field_text(key, names));
      }
      const std::uint64_t bit = std::uint64_t{1} << index;
      // Checked before the value is read, so the first value given is not overwritten by the
      // second.
      if ((seen & bit) != 0) return s.fail(duplicate_field_text(key));
      seen |= bit;
      if (!s.member_value(m)) return false;
      // Each field has its own type, so the runtime index is turned back into a tuple index to
      // reach the right member pointer.
      const bool ok = with_index<N>(index, [&](auto I) {
        const auto& f = std::get<I.value>(fields);
        return read_value(s, out.*(f.member));
      });
      if (!ok) return false;
    }
    // A missing optional field keeps the value the freshly made record gives it.
    const auto presence = field_presence(fields);
    // With fields a, b and c and the keys a and c given, seen is binary 101. Position 1 is
    // missing, and b is refused if it is required.
    for (std::size_t i = 0; i < N; ++i) {
      if (((seen >> i) & 1) == 0 && presence[i] == json::Presence::required) {
        return s.fail(missing_field_text(names[i]));
      }
    }
  } else if (next == Next::array) {
    typename Src::Seq q;
    if (!s.begin_array(q)) return false;
    const auto presence = field_presence(fields);
    std::size_t given = N;
    for (std::size_t i = 0; i < N; ++i) {
      bool more = false;
      if (!s.next_element(q, more)) return false;
      if (!more) {
        // The array may stop early if all the remaining fields allow it. With four fields and two
        // elements given, fields 2 and 3 must both be may_end_array; being optional in the object
        // form is not enough. The refusal names the length 2.
        for (std::size_t j = i; j < N; ++j) {
          if (presence[j] != json::Presence::may_end_array) {
            return s.fail(invalid_length_text(i, with_elements_text(name.text(), N)));
          }
        }
        given = i;
        break;
      }
      const bool ok = with_index<N>(i, [&](auto I) {
        const auto& f = std::get<I.value>(fields);
        return read_value(s, out.*(f.member));
      });
      if (!ok) return false;
    }
    // When the array stopped early, next_element has already met its end, and closing it again
    // would act on the container around it. A full set of N still needs the close, which also
    // refuses extra elements even when unknown keys are accepted.
    if (given == N && !s.end_fixed_array(q)) return false;
  } else {
    return s.invalid_type(next, name.text());
  }
  // Runs last, with the fields in place, so the check may compare them with each other. It covers
  // the object form and the array form alike.
  if (check != nullptr) {
    auto verdict = check(out);
    if (!verdict) return s.fail(std::move(verdict.error()));
  }
  return true;
}

// The payload of a variant without one: null, or an empty object unless `null_only`.
template <class Src>
bool read_unit_payload(Src& s, bool null_only = false) {
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next == Next::null) return s.null();
  if (next == Next::object && !null_only) {
    if constexpr (Src::kHeld) {
      // members() leaves out tags set aside, so an object with nothing but those still counts as
      // empty.
      if (s.members() != 0) return s.fail(invalid_type_text("map", "unit"));
      return s.skip();
    } else {
      typename Src::Map m;
      std::string_view key;
      bool more = false;
      // The text has no count to ask for, so emptiness shows when the first key is looked for. If
      // there is none, the object has been read to its end.
      if (!s.begin_object(m) || !s.next_key(m, key, more)) return false;
      if (more) return s.fail(invalid_type_text("map", "unit"));
      return true;
    }
  }
  return s.invalid_type(next, "unit");
}

template <class V>
constexpr std::string_view variant_form_name() {
  if constexpr (variant_kind<V> == kStruct) {
    return "struct variant";
  } else {
    return "newtype variant";
  }
}

// Reads the payload of variant I of an external or unit shape at the source's position.
template <std::size_t I, class Src, class T, class Shape>
bool read_external_payload(Src& s, T& out, const Shape& shape) {
  const auto& v = std::get<I>(shape.variants);
  using V = std::remove_cvref_t<decltype(v)>;
  // Makes the chosen alternative first and reads into it in place. A refusal later on leaves out
  // holding this alternative, partly filled.
  auto& alt = as_variant(out).template emplace<I>();
  if constexpr (variant_kind<V> == kUnit) {
    (void)alt;
    return read_unit_payload(s);
  } else if constexpr (variant_kind<V> == kNewtype) {
    return read_value(s, alt);
  } else if constexpr (variant_kind<V> == kStruct) {
    return read_fields(s, alt, v.fields, TypeName{"struct variant ", shape.name, v.type_name},
                       v.check_fn, v.accept_unknown);
  } else {
    // Stands in the branch for the remaining kinds, where the condition is false, so a custom
    // variant here stops the build with this message.
    static_assert(variant_kind<V> == kUnit, "an externally tagged enum takes no custom variant");
    return false;
  }
}

// The name forms shared by unit and externally tagged enumerations: a bare name, or an object
// with exactly one key. `on_bare(i)` accepts variant i given by its name alone; `on_payload(i)`
// reads its payload at the source's position.
// `map_refusal` refuses an object with no key or more than one read straight from the text.
template <class Src, class OnBare, class OnPayload>
bool read_named(Src& s, std::string_view enum_name, std::span<const std::string_view> names,
                OnBare&& on_bare, OnPayload&& on_payload, std::string_view map_refusal) {
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  // A bare name is enough for variants without a payload; on_bare decides whether the one named is
  // such a variant.
  if (next == Next::string) {
    std::string_view text;
    if (!s.string(text)) return false;
    const std::size_t index = find_name(names, text);
    if (index == kNone) return s.fail(unknown_variant_text(text, names));
    return on_bare(index);
  }
  if (next == Next::object) {
    if constexpr (Src::kHeld) {
      // Held content knows its size, so a wrong number of keys is refused before any payload is
      // read. From the text it comes to light after the first payload, at end_object.
      if (s.members() != 1) return s.fail(std::string(kSingleKeyMapRefusal));
    }
    typename Src::Map m;
    std::string_view key;
    bool more = false;
    if (!s.begin_object(m) || !s.next_key(m, key, more)) return false;
    if (!more) return s.fail(std::string(map_refusal));
    const std::size_t index = find_name(names, key);
    if (index == kNone) return s.fail(unknown_variant_text(key, names));
    if (!s.member_value(m) || !on_payload(index)) return false;
    if constexpr (Src::kHeld) {
      // The count was checked above, so no second key can follow.
      return true;
    } else {
      // Set when another key follows the first payload.
      bool extra = false;
      if (!s.reader().end_object(extra)) return false;
      if (extra) return s.fail(std::string(map_refusal));
      return true;
    }
  }
  if constexpr (Src::kHeld) {
    return s.invalid_type(next, "string or map");
  } else {
    return s.invalid_type(next, std::string("enum ") + std::string(enum_name));
  }
}

template <class Src, class T, class Shape>
bool read_external(Src& s, T& out, const Shape& shape) {
  constexpr std::size_t N = std::tuple_size_v<decltype(shape.variants)>;
  static_assert(N == std::variant_size_v<VariantOf<T>>, "one variant per alternative");
  const auto names = variant_names(shape.variants);
  return read_named(
      s, shape.name, names,
      [&](std::size_t index) {
        return with_index<N>(index, [&](auto I) {
          using V = std::remove_cvref_t<decltype(std::get<I.value>(shape.variants))>;
          // A name alone cannot supply a payload. For a newtype variant, giving just its name is
          // refused as a unit variant where a newtype variant was expected.
          if constexpr (variant_kind<V> == kUnit) {
            as_variant(out).template emplace<I.value>();
            return true;
          } else {
            return s.fail(invalid_type_text("unit variant", variant_form_name<V>()));
          }
        });
      },
      [&](std::size_t index) {
        return with_index<N>(index,
                             [&](auto I) { return read_external_payload<I.value>(s, out, shape); });
      },
      kSingleKeyMapRefusal);
}

template <class Src, class E, std::size_t N>
bool read_unit_enum(Src& s, E& out, const json::UnitEnum<E, N>& shape) {
  if constexpr (!Src::kHeld) {
    // Straight from the text, a unit enumeration is a name or a one-key object; a value of any
    // other kind stops the reader before it, as a value it cannot take.
    Next next = JsonReader::Next::null;
    if (!s.peek(next)) return false;
    if (next != Next::string && next != Next::object) {
      return s.reader().fail_at_next("expected value");
    }
  }
  if constexpr (Src::kHeld) {
    if (shape.index_form) {
      Next next = JsonReader::Next::null;
      if (!s.peek(next)) return false;
      // A position in place of a name is taken for shapes with index_form and from held content
      // alone. A negative or fractional number falls through and is refused by read_named as a
      // wrong type.
      if (next == Next::number && s.node().kind == JsonValue::Kind::non_negative) {
        JsonNumber n;
        if (!s.number(n)) return false;
        if (n.u >= N) return s.fail(invalid_value_text(describe_number(n), variant_index_text(N)));
        // Here, and where a name was found, the position is cast to the enumerator. The
        // enumerators must therefore count from 0 without gaps, in the order of the shape's names.
        out = static_cast<E>(n.u);
        return true;
      }
    }
  }
  // The choice is kept aside until the whole value has been read, payload included, so a refusal
  // leaves out unchanged.
  std::size_t chosen = kNone;
  const bool ok = read_named(
      s, shape.name, shape.names,
      [&](std::size_t index) {
        chosen = index;
        return true;
      },
      [&](std::size_t index) {
        chosen = index;
        return read_unit_payload(s, shape.null_payload_only);
      },
      // Straight from the text such an object is no value a unit enumeration can take.
      Src::kHeld ? kSingleKeyMapRefusal : std::string_view("expected value"));
  if (ok) out = static_cast<E>(chosen);
  return ok;
}

// Reads variant `index` of a tagged shape from the held content `view`.
template <class T, class Shape>
bool read_tagged_payload(const ContentView& view, std::string& error, T& out, const Shape& shape,
                         std::size_t index) {
  constexpr std::size_t N = std::tuple_size_v<decltype(shape.variants)>;
  return with_index<N>(index, [&](auto I) {
    const auto& v = std::get<I.value>(shape.variants);
    using V = std::remove_cvref_t<decltype(v)>;
    auto& alt = as_variant(out).template emplace<I.value>();
    // A cursor of its own, starting at the view's root. The payload is read from the same object
    // that held the tag, and the caller's cursor does not move.
    ContentSource cs(view, error);
    if constexpr (variant_kind<V> == kNewtype) {
      using P = typename V::Payload;
      static_assert(shape_kind<P>() == kRecordShape || shape_kind<P>() == kTaggedShape,
                    "a tagged variant's payload is a record or a tagged union");
      // A payload that is itself a tagged union looks for its own tag among the members that are
      // left, so several tags can lie side by side in one object.
      return read_value(cs, alt);
    } else if constexpr (variant_kind<V> == kStruct) {
      return read_fields(cs, alt, v.fields, TypeName{"struct variant ", shape.name, v.type_name},
                         v.check_fn, v.accept_unknown);
    } else if constexpr (variant_kind<V> == kUnit) {
      // Members beside the tag are read over and dropped; the array form holds nothing more.
      (void)alt;
      Next next = JsonReader::Next::null;
      if (!cs.peek(next)) return false;
      if (next == Next::array) {
        ContentSource::Seq q;
        if (!cs.begin_array(q)) return false;
        // Nothing has been taken from the array at this point, so this passes just when no
        // elements follow the tag.
        return cs.end_fixed_array(q);
      }
      return true;
    } else {
      // A custom variant gets the view and reads the members itself; it reports a refusal as text,
      // which takes the same way out as the others.
      auto result = v.read(JsonContent(view));
      if (!result) {
        error = std::move(result.error());
        return false;
      }
      alt = std::move(*result);
      return true;
    }
  });
}

// The tag's value: a variant name (or, in held content, a variant index).
template <class Src, std::size_t N>
bool read_tag(Src& s, const std::array<std::string_view, N>& names, std::size_t& index) {
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next == Next::string) {
    std::string_view text;
    if (!s.string(text)) return false;
    index = find_name(names, text);
    if (index == kNone) return s.fail(unknown_variant_text(text, names));
    return true;
  }
  if constexpr (Src::kHeld) {
    // A position may stand for the name when the tag lies in held content: 0 picks the first
    // variant, and N or more is refused. Read straight from the text, a number is a wrong type.
    if (next == Next::number && s.node().kind == JsonValue::Kind::non_negative) {
      JsonNumber n;
      if (!s.number(n)) return false;
      if (n.u >= N) return s.fail(invalid_value_text(describe_number(n), variant_index_text(N)));
      index = static_cast<std::size_t>(n.u);
      return true;
    }
  }
  return s.invalid_type(next, "variant identifier");
}

// The one-pass reading of a tagged object whose first key is the tag: true when the tag and a
// record payload (a struct variant or a newtype variant holding a record) read; false, with the
// reader unfailed, when the object must be read as held content.
template <class T, class Shape>
bool read_tag_first(StreamSource& s, T& out, const Shape& shape) {
  constexpr std::size_t N = std::tuple_size_v<decltype(shape.variants)>;
  JsonReader& r = s.reader();
  std::string_view key;
  bool more = false;
  // An empty object, or another key in first place, ends the attempt. The caller rewinds, so what
  // was read up to here does not matter.
  if (!r.begin_object() || !r.next_key(key, more) || !more || key != shape.tag) return false;
  std::size_t index = kNone;
  // An unknown name fails the reader itself through StreamSource, and read_tagged then stops
  // without a second reading.
  if (!r.begin_member_value() || !read_tag(s, variant_names(shape.variants), index)) return false;
  return with_index<N>(index, [&](auto I) {
    const auto& v = std::get<I.value>(shape.variants);
    using V = std::remove_cvref_t<decltype(v)>;
    // A payload that reads over unknown keys would read over a second tag too.
    if constexpr (variant_kind<V> == kStruct) {
      // Refused before the alternative is made. Without unknown keys accepted, a second tag ends
      // the one-pass reading as an unknown field, and the held reading reports it as a duplicate.
      if (v.accept_unknown) return false;
      auto& alt = as_variant(out).template emplace<I.value>();
      // Takes over inside the open object, right behind the tag's value.
      DirectSource ds(r);
      return read_fields(ds, alt, v.fields, TypeName{"struct variant ", shape.name, v.type_name},
                         v.check_fn, v.accept_unknown);
    } else if constexpr (variant_kind<V> == kNewtype &&
                         shape_kind<typename V::Payload>() == kRecordShape) {
      if (shape_of<typename V::Payload>.accept_unknown) return false;
      auto& alt = as_variant(out).template emplace<I.value>();
      DirectSource ds(r);
      return read_value(ds, alt);
    } else {
      // Unit and custom variants, and newtypes holding another tagged union, are left to the held
      // reading.
      return false;
    }
  });
}

template <class T, class Shape>
bool read_tagged(StreamSource& s, T& out, const Shape& shape) {
  const auto names = variant_names(shape.variants);
  JsonReader& r = s.reader();
  Next next = JsonReader::Next::null;
  if (!r.peek(next)) return false;
  // Asked before the container is opened, as opening it would change the depth.
  const bool top_level = r.depth() == 0;
  std::size_t index = kNone;
  if (next == Next::object && r.settings().one_pass_when_tag_first) {
    // The tag first, as our writers put it: read the payload in one pass, and read the object
    // again as held content when that meets anything it would refuse.
    const JsonReader::Mark mark = r.mark();
    if (read_tag_first(s, out, shape)) return true;
    // A failed reader has its refusal already. A false result from an unfailed one says merely
    // that the quick way did not work out.
    if (r.failed()) return false;
    // The attempt may have left a half-read alternative in out; read_tagged_payload makes a new
    // one in its place.
    r.rewind(mark);
  }
  Tape tape;
  if (next == Next::object) {
    if (!r.begin_object()) return false;
    // Collects the members on a tape because the tag may come last, and the type of the payload is
    // not known before it. With the tag kind, {"r":2,"kind":"Circle"} puts r on the tape, reads
    // the name into index and closes the root with a count of 1.
    const std::uint32_t root = tape.add(JsonValue::Kind::object);
    std::uint32_t count = 0;
    for (;;) {
      std::string_view key;
      bool more = false;
      if (!r.next_key(key, more)) return false;
      if (!more) break;
      if (key == shape.tag) {
        // index doubles as the mark that a tag was seen, so the second one is refused before its
        // value is looked at.
        if (index != kNone) return r.fail(duplicate_field_text(shape.tag));
        if (!r.begin_member_value() || !read_tag(s, names, index)) return false;
        // The tag does not go on the tape and is not counted, so the payload needs no tag set
        // aside here.
        continue;
      }
      tape.add_string(key, borrows_input(r, key));
      if (!r.begin_member_value() || !capture_value(r, tape)) return false;
      ++count;
    }
    tape.close(root, count);
    // Can be decided no earlier, since the tag may be the last member.
    if (index == kNone) return r.fail(missing_field_text(shape.tag));
  } else if (next == Next::array) {
    if (!r.begin_array()) return false;
    bool more = false;
    if (!r.next_element(more)) return false;
    if (!more) return r.fail(missing_field_text(shape.tag));
    // In the array form the tag is the first element and the others make up an array of their own:
    // ["Circle",2] leaves [2] on the tape.
    if (!read_tag(s, names, index)) return false;
    const std::uint32_t root = tape.add(JsonValue::Kind::array);
    std::uint32_t count = 0;
    for (;;) {
      if (!r.next_element(more)) return false;
      if (!more) break;
      if (!capture_value(r, tape)) return false;
      ++count;
    }
    tape.close(root, count);
  } else {
    return s.invalid_type(next, std::string("internally tagged enum ") + std::string(shape.name));
  }
  std::string error;
  ContentView view;
  // The tape is a local, so the view must not be kept beyond this call. The reader's settings
  // travel along in it, as the held reading has no reader to ask.
  view.tape = &tape;
  view.null_is_unit_value = r.settings().null_is_unit_value;
  view.minus_zero_is_signed = r.settings().minus_zero_is_signed;
  if (!read_tagged_payload(view, error, out, shape, index)) {
    // Held content carries no place in the text. Whether the refusal is given one depends on the
    // setting, and on this value being the outermost.
    if (top_level && r.settings().unplaced_held_refusals) return r.fail_unplaced(std::move(error));
    return r.fail(std::move(error));
  }
  return true;
}

template <class T, class Shape>
bool read_tagged(ContentSource& s, T& out, const Shape& shape) {
  const auto names = variant_names(shape.variants);
  Next next = JsonReader::Next::null;
  if (!s.peek(next)) return false;
  if (next != Next::object && next != Next::array) {
    return s.invalid_type(next, std::string("internally tagged enum ") + std::string(shape.name));
  }
  // Moves the cursor past the whole value; that position is saved because the search for the tag
  // moves the cursor again.
  ContentView view = s.take_view();
  const std::uint32_t after = s.cursor();
  const Tape& tape = *view.tape;
  std::size_t index = kNone;
  if (next == Next::object) {
    std::uint32_t at = view.node + 1;
    std::uint32_t tag_member = 0;
    // The count from the tape, with the tags set aside included, because the walk has to step over
    // those as well.
    const std::uint32_t members = tape.nodes[view.node].count;
    for (std::uint32_t m = 0; m < members; ++m) {
      // A key takes one node and its value follows it directly; the value's end is the next key.
      const std::uint32_t value_at = at + 1;
      // A member set aside by an outer union is passed over, so a nested union with the same tag
      // name does not take the outer tag for its own or for a duplicate. The walk goes on after a
      // match so as to find real duplicates.
      if (!is_skipped(view, m) && tape.nodes[at].str() == shape.tag) {
        if (index != kNone) return s.fail(duplicate_field_text(shape.tag));
        s.seek(value_at);
        if (!read_tag(s, names, index)) return false;
        tag_member = m;
      }
      at = tape.nodes[value_at].end;
    }
    if (index == kNone) return s.fail(missing_field_text(shape.tag));
    HV_CHECK(view.skipped < view.skip.size(), "tagged unions nest at most four deep in one object");
    // Hides this tag from the payload. If the outer tag was member 0 and this one is member 2,
    // skip now holds 0 and 2, and a record payload does not meet them as unknown fields. The check
    // above keeps the write inside the array.
    view.skip[view.skipped++] = tag_member;
  } else {
    // first_element is the number of tags already taken from the front. For ["Outer","Inner",5] it
    // is 0 for the outer union and 1 for the inner one, and the payload starts at element 2.
    if (view.first_element >= tape.nodes[view.node].count) {
      return s.fail(missing_field_text(shape.tag));
    }
    std::uint32_t at = view.node + 1;
    // Elements differ in size on the tape, so the position is reached by stepping from end to end.
    for (std::uint32_t e = 0; e < view.first_element; ++e) at = tape.nodes[at].end;
    s.seek(at);
    if (!read_tag(s, names, index)) return false;
    ++view.first_element;
  }
  // Puts the cursor behind the value before the payload is read, so that the caller goes on with
  // whatever follows this union.
  s.seek(after);
  return read_tagged_payload(view, s.error(), out, shape, index);
}

// Reads the value at a one-pass source's position as held content of its own.
template <class T>
bool read_captured(DirectSource& s, T& out) {
  Tape tape;
  if (!capture_value(s.reader(), tape)) return false;
  ContentView view;
  view.tape = &tape;
  view.minus_zero_is_signed = s.minus_zero_is_signed();
  std::string error;
  ContentSource cs(view, error);
  // A refusal here gives false without failing the reader, so the whole tagged object is read once
  // more and the refusal is worded there.
  return read_value(cs, out);
}

template <class Src, class T>
bool read_shaped(Src& s, T& out) {
  constexpr auto& shape = shape_of<T>;
  constexpr int kind = shape_kind<T>();
  // Records read in one pass, and a Via shape just passes on to its wire type, which comes back
  // through read_value. The other shapes are captured first.
  if constexpr (std::is_same_v<Src, DirectSource> && kind != kRecordShape && kind != kViaShape) {
    return read_captured(s, out);
  } else if constexpr (kind == kPullShape) {
    if constexpr (std::is_same_v<Src, StreamSource>) {
      return shape.read(s.reader(), out);
    } else {
      // A pull reader understands a JsonReader and nothing else, so held content is written out as
      // compact text and read again. This costs a full round trip for each such value.
      JsonValue held;
      if (!s.generic(held)) return false;
      JsonWriter w(JsonWriter::Style::compact);
      write_json_value(w, held);
      const std::string text = w.take();
      JsonReader r(text);
      // The new reader would start with default settings; the two that the view carries are handed
      // on, so that the nested reading follows the same rules.
      JsonReader::Settings settings;
      settings.null_is_unit_value = s.view().null_is_unit_value;
      settings.minus_zero_is_signed = s.view().minus_zero_is_signed;
      r.set_settings(settings);
      // finish is part of the condition, so a pull reader that stops short of the end is refused
      // too. The message alone is passed on, since a place in the temporary text means nothing to
      // the caller.
      if (!shape.read(r, out) || !r.finish()) return s.fail(r.error().message);
      return true;
    }
  } else if constexpr (kind == kRecordShape) {
    return read_fields(s, out, shape.fields, TypeName{"struct ", {}, shape.name}, shape.check_fn,
                       shape.accept_unknown);
  } else if constexpr (kind == kTaggedShape) {
    static_assert(std::tuple_size_v<decltype(shape.variants)> == std::variant_size_v<VariantOf<T>>,
                  "one variant per alternative");
    return read_tagged(s, out, shape);
  } else if constexpr (kind == kExternalShape) {
    return read_external(s, out, shape);
  } else if constexpr (kind == kUnitEnumShape) {
    return read_unit_enum(s, out, shape);
  } else if constexpr (kind == kViaShape) {
    using W = typename std::remove_cvref_t<decltype(shape)>::Wire;
    W wire{};
    // The wire value is read in full and then converted. from_wire may refuse what was well
    // formed, and out is assigned after it agrees.
    if (!read_value(s, wire)) return false;
    auto result = shape.from_wire(std::move(wire));
    if (!result) return s.fail(std::move(result.error()));
    out = std::move(*result);
    return true;
  } else {
    static_assert(kind != 0, "json_shape must return a shape of platform/json_record.hpp");
    return false;
  }
}

template <class Src, class T>
bool read_value(Src& s, T& out) {
  // The order of the branches is the order of precedence: built-in forms come before json_shape,
  // so a shape declared for a std::vector would not be used. A class derived from one does not
  // match IsVector and needs a shape.
  if constexpr (std::is_same_v<T, bool>) {
    Next next = JsonReader::Next::null;
    if (!s.peek(next)) return false;
    if (next != Next::boolean) return s.invalid_type(next, "a boolean");
    return s.boolean(out);
  } else if constexpr (kIsInteger<T>) {
    return read_integer(s, out);
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    return read_float(s, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    Next next = JsonReader::Next::null;
    if (!s.peek(next)) return false;
    if (next != Next::string) return s.invalid_type(next, "a string");
    std::string_view text;
    if (!s.string(text)) return false;
    // Copies the text, because the view may point into the reader or a tape that goes away after
    // the reading.
    out.assign(text);
    return true;
  } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
    return read_sequence(s, out);
  } else if constexpr (IsArray<T>::value) {
    return read_array(s, out);
  } else if constexpr (IsTuple<T>::value) {
    return read_tuple(s, out);
  } else if constexpr (json::IsOptional<T>::value) {
    Next next = JsonReader::Next::null;
    if (!s.peek(next)) return false;
    if (next == Next::null) {
      // Null clears the outermost optional, so for an optional inside an optional the inner one
      // cannot be read as present but empty.
      out.reset();
      return s.null();
    }
    return read_value(s, out.emplace());
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    return s.generic(out);
  } else if constexpr (HasShape<T>) {
    return read_shaped(s, out);
  } else {
    static_assert(HasShape<T>, "this type has no JSON form: declare json_shape for it");
    return false;
  }
}

// ---- Writing ----------------------------------------------------------------------------------

template <class T>
void write_value(JsonWriter& w, const T& value);

template <class T, class... F>
void write_record_fields(JsonWriter& w, const T& value, const std::tuple<F...>& fields) {
  std::apply(
      [&](const auto&... f) {
        (([&] {
           // The lambda is called on the spot for each field in turn, so this return skips one
           // field and not the rest. The order of the shape is the order of the output.
           if (f.omit_empty && is_empty_member(value.*(f.member))) return;
           w.key(f.name);
           write_value(w, value.*(f.member));
         }()),
         ...);
      },
      fields);
}

// Declared ahead because a tagged union's fields can contain another union's fields, and the two
// functions call each other.
template <class T>
void write_fields(JsonWriter& w, const T& value);

template <class T, class Shape>
void write_tagged_fields(JsonWriter& w, const T& value, const Shape& shape) {
  constexpr std::size_t N = std::tuple_size_v<decltype(shape.variants)>;
  const auto& var = as_variant(value);
  // A variant without a value has an index that matches no alternative. with_index would then call
  // nothing, and the object would be written without tag or fields.
  HV_CHECK(!var.valueless_by_exception(), "a tagged union holds a variant");
  with_index<N>(var.index(), [&](auto I) {
    const auto& v = std::get<I.value>(shape.variants);
    using V = std::remove_cvref_t<decltype(v)>;
    const auto& alt = std::get<I.value>(var);
    // The tag goes in front of the payload, the order that read_tag_first can read in one pass.
    w.key(shape.tag);
    w.string(v.wire_name);
    if constexpr (variant_kind<V> == kNewtype) {
      // Adds the payload's members to the object already open. For a nested union this puts its
      // tag right behind the outer one, in the same braces, which is what the set-aside tags undo
      // on reading.
      write_fields(w, alt);
    } else if constexpr (variant_kind<V> == kStruct) {
      write_record_fields(w, alt, v.fields);
    } else if constexpr (variant_kind<V> == kCustom) {
      // The custom writer is called between the braces of the object, with the tag already
      // written.
      v.write(w, alt);
    } else {
      (void)alt;
    }
    return true;
  });
}

template <class T>
void write_fields(JsonWriter& w, const T& value) {
  constexpr auto& shape = shape_of<T>;
  constexpr int kind = shape_kind<T>();
  if constexpr (kind == kRecordShape) {
    write_record_fields(w, value, shape.fields);
  } else if constexpr (kind == kTaggedShape) {
    write_tagged_fields(w, value, shape);
  } else {
    static_assert(kind == kRecordShape || kind == kTaggedShape,
                  "only a record or a tagged union has fields to write");
  }
}

template <class T>
void write_shaped(JsonWriter& w, const T& value) {
  constexpr auto& shape = shape_of<T>;
  constexpr int kind = shape_kind<T>();
  if constexpr (kind == kRecordShape || kind == kTaggedShape) {
    // The braces are put here and not in write_fields, so that nested unions share a single pair.
    w.begin_object();
    write_fields(w, value);
    w.end_object();
  } else if constexpr (kind == kExternalShape) {
    constexpr std::size_t N = std::tuple_size_v<decltype(shape.variants)>;
    const auto& var = as_variant(value);
    HV_CHECK(!var.valueless_by_exception(), "a tagged union holds a variant");
    with_index<N>(var.index(), [&](auto I) {
      const auto& v = std::get<I.value>(shape.variants);
      using V = std::remove_cvref_t<decltype(v)>;
      const auto& alt = std::get<I.value>(var);
      if constexpr (variant_kind<V> == kUnit) {
        (void)alt;
        // A variant without payload is written as its bare name; the others become an object with
        // the name as its one key, which are the two forms read_named takes.
        w.string(v.wire_name);
      } else {
        w.begin_object();
        w.key(v.wire_name);
        if constexpr (variant_kind<V> == kStruct) {
          w.begin_object();
          write_record_fields(w, alt, v.fields);
          w.end_object();
        } else {
          write_value(w, alt);
        }
        w.end_object();
      }
      return true;
    });
  } else if constexpr (kind == kUnitEnumShape) {
    // A negative enumerator becomes a very large number in this cast, so the one comparison below
    // catches values outside the names on both sides.
    const auto index = static_cast<std::size_t>(value);
    HV_CHECK(index < shape.names.size(), "an enumerator with a name");
    w.string(shape.names[index]);
  } else if constexpr (kind == kViaShape) {
    write_value(w, shape.to_wire(value));
  } else if constexpr (kind == kPullShape) {
    shape.write(w, value);
  }
}

template <class T>
void write_value(JsonWriter& w, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    w.boolean(value);
  } else if constexpr (kIsInteger<T>) {
    // Widens to 64 bits with the sign kept, so 8-bit types are written as numbers and not as
    // characters.
    if constexpr (std::is_signed_v<T>) {
      w.integer(static_cast<std::int64_t>(value));
    } else {
      w.integer(static_cast<std::uint64_t>(value));
    }
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    w.number(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(value);
  } else if constexpr (IsVector<T>::value || IsArray<T>::value || IsSet<T>::value) {
    w.begin_array();
    // A set is written in its own sorted order, so the order in which its elements were first
    // given is not kept.
    for (const auto& e : value) write_value(w, e);
    w.end_array();
  } else if constexpr (IsTuple<T>::value) {
    w.begin_array();
    std::apply([&](const auto&... e) { (write_value(w, e), ...); }, value);
    w.end_array();
  } else if constexpr (json::IsOptional<T>::value) {
    if (value.has_value()) {
      write_value(w, *value);
    } else {
      // Inside a record the field is written with null, unless omit_empty left it out before this
      // point.
      w.null();
    }
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    write_json_value(w, value);
  } else if constexpr (HasShape<T>) {
    write_shaped(w, value);
  } else {
    static_assert(HasShape<T>, "this type has no JSON form: declare json_shape for it");
  }
}

}  // namespace internal

// ---- Entry points -----------------------------------------------------------------------------

template <class T>
bool read_json_at(JsonReader& reader, T& out) {
  internal::StreamSource s(reader);
  // Reads one value and leaves the reader behind it, so a pull reader can use this for a part of a
  // larger text. finish is left to the caller.
  return internal::read_value(s, out);
}

template <class T>
std::expected<T, JsonError> read_json(std::string_view text) {
  return read_json<T>(text, JsonReader::Settings{});
}

template <class T>
std::expected<T, JsonError> read_json(std::string_view text, JsonReader::Settings settings) {
  JsonReader reader(text);
  reader.set_settings(settings);
  // Value-initialised, because optional fields missing from the text keep what is here.
  T out{};
  // finish is asked once the value has been read. On either failure the reader holds the error,
  // and the partly filled out is dropped.
  if (!read_json_at(reader, out) || !reader.finish()) return std::unexpected(reader.error());
  return out;
}

template <class T>
std::expected<T, JsonError> read_json(std::span<const std::uint8_t> bytes) {
  // Looks at the same bytes as text without copying them, so they must stay in place until the
  // call returns.
  return read_json<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

template <class T>
std::expected<T, std::string> read_json_content(const JsonContent& content) {
  std::string error;
  // Starts at the root of the content's view, so tags already set aside there stay hidden from T.
  internal::ContentSource s(content.view(), error);
  T out{};
  if (!internal::read_value(s, out)) return std::unexpected(std::move(error));
  return out;
}

template <class T>
std::expected<T, std::string> read_json_content(const JsonValue& value) {
  internal::Tape tape;
  // Lays the value out as a tape, so that a JsonValue is read by the same routines and refused
  // with the same texts as captured content. The tape lasts for this call, and out owns what it
  // took from it.
  internal::tape_from_value(value, tape);
  internal::ContentView view;
  view.tape = &tape;
  std::string error;
  internal::ContentSource s(view, error);
  T out{};
  if (!internal::read_value(s, out)) return std::unexpected(std::move(error));
  return out;
}

template <class T>
void write_json(JsonWriter& writer, const T& value) {
  internal::write_value(writer, value);
}

template <class T>
void write_json_fields(JsonWriter& writer, const T& value) {
  // Writes members without braces, so the caller must have an object open. It compiles for records
  // and tagged unions; the static_assert in write_fields stops other types.
  internal::write_fields(writer, value);
}

template <class T>
std::string write_json_compact(const T& value) {
  JsonWriter w(JsonWriter::Style::compact);
  internal::write_value(w, value);
  return w.take();
}

template <class T>
std::string write_json_pretty(const T& value) {
  JsonWriter w(JsonWriter::Style::pretty);
  internal::write_value(w, value);
  return w.take();
}

}  // namespace hv::platform
