/*
 * Holds the parts of record reading that do not depend on the record type: the wording of
 * refusals, the two sources a value is read from, and the tape that keeps a value for later.
 * StreamSource works on a live JsonReader, while ContentSource walks a tape filled by
 * capture_value or tape_from_value. The tape is one flat list in document order, where a container
 * precedes its contents and a node's end is the index just past its whole subtree. view_to_value
 * and value_from_tape turn it back into a JsonValue. Failure is a false return, with the message
 * left in the reader or in an error string.
 */
#include "platform/json_record.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/internal/json_tape.hpp"
#include "platform/quoted.hpp"

namespace hv::platform {

namespace internal {

// ---- Texts ------------------------------------------------------------------------------------

std::string describe_number(const JsonNumber& n) {
  // Only the member that matches the form is read, so an integer is printed exactly and not by way
  // of a double.
  switch (n.form) {
    case JsonNumber::Form::non_negative:
      return fmt::format("integer `{}`", n.u);
    case JsonNumber::Form::negative:
      return fmt::format("integer `{}`", n.i);
    case JsonNumber::Form::floating:
      break;
  }
  return fmt::format("floating point `{}`", format_float(n.d));
}

std::string describe_string(std::string_view s) { return "string " + quoted_bytes(s); }

// The wording depends on the count: `a`, then `a` or `b`, then one of `a`, `b`, `c`. An empty list
// would give a dangling "one of ", so the callers below handle that case first.
std::string name_list(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

std::string unknown_field_text(std::string_view key, std::span<const std::string_view> names) {
  if (names.empty()) return fmt::format("unknown field `{}`, there are no fields", key);
  return fmt::format("unknown field `{}`, expected {}", key, name_list(names));
}

std::string unknown_variant_text(std::string_view name, std::span<const std::string_view> names) {
  if (names.empty()) return fmt::format("unknown variant `{}`, there are no variants", name);
  return fmt::format("unknown variant `{}`, expected {}", name, name_list(names));
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length_text(std::size_t found, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", found, expected);
}

std::string missing_field_text(std::string_view name) {
  return fmt::format("missing field `{}`", name);
}

std::string duplicate_field_text(std::string_view name) {
  return fmt::format("duplicate field `{}`", name);
}

std::string in_sequence_text(std::size_t count) {
  return count == 1 ? std::string("1 element in sequence")
                    : fmt::format("{} elements in sequence", count);
}

std::string with_elements_text(std::string_view type, std::size_t count) {
  return count == 1 ? fmt::format("{} with 1 element", type)
                    : fmt::format("{} with {} elements", type, count);
}

// The upper bound is exclusive: for three variants the text ends in 0 <= i < 3.
std::string variant_index_text(std::size_t count) {
  return fmt::format("variant index 0 <= i < {}", count);
}

std::string TypeName::text() const {
  if (enum_name.empty()) return fmt::format("{}{}", prefix, name);
  return fmt::format("{}{}::{}", prefix, enum_name, name);
}

float float32_of(const JsonNumber& n) {
  // Integers go straight from 64 bits to float. Passing through a double would round twice and
  // could give a different last bit.
  switch (n.form) {
    case JsonNumber::Form::non_negative:
      return static_cast<float>(n.u);
    case JsonNumber::Form::negative:
      return static_cast<float>(n.i);
    case JsonNumber::Form::floating:
      break;
  }
  // Parsing the digits directly rounds once, where text to double to float could round twice. The
  // result counts only if the whole text was used. A number out of range, such as 1e39, falls
  // through to the double below.
  if (!n.text.empty()) {
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), value);
    if (ec == std::errc() && end == n.text.data() + n.text.size()) return value;
  }
  // Out of the 32-bit range (or no text kept): round the double, saturating to infinity where
  // the nearest 32-bit float would be past the largest one.
  constexpr double kHalfUlpPastMax = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  // The largest float is 2^128 - 2^104, so this bound lies halfway between it and 2^128. A tie
  // rounds to even, which here means infinity, hence >= and not >.
  if (std::fabs(n.d) >= kHalfUlpPastMax) {
    return std::copysign(std::numeric_limits<float>::infinity(),
                         static_cast<float>(n.d > 0 ? 1 : -1));
  }
  return static_cast<float>(n.d);
}

// ---- Sources ----------------------------------------------------------------------------------

bool StreamSource::invalid_type(Next next, std::string_view expected) {
  // A scalar is read first so that the message can quote it, for example "invalid type: integer
  // `5`, expected ...". If that read fails, the function returns at once and the type message does
  // not replace the reader's own error. Arrays and objects are named without being entered.
  std::string found;
  switch (next) {
    case Next::null:
      if (!r_.read_null()) return false;
      found = r_.settings().null_is_unit_value ? "unit value" : "null";
      break;
    case Next::boolean: {
      bool b = false;
      if (!r_.read_bool(b)) return false;
      found = b ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Next::number: {
      JsonNumber n;
      if (!r_.read_number(n)) return false;
      found = describe_number(n);
      break;
    }
    case Next::string: {
      std::string_view s;
      if (!r_.read_string(s)) return false;
      found = describe_string(s);
      break;
    }
    case Next::array:
      found = "sequence";
      break;
    case Next::object:
      found = "map";
      break;
  }
  return r_.fail(invalid_type_text(found, expected));
}

namespace {

// Gives a stored node the same wording that StreamSource::invalid_type gives a live value. Nothing
// has to be read, so this cannot fail.
std::string describe_node(const TapeNode& n, bool null_is_unit_value) {
  switch (n.kind) {
    case JsonValue::Kind::null:
      return null_is_unit_value ? "unit value" : "null";
    case JsonValue::Kind::boolean:
      return n.flag ? "boolean `true`" : "boolean `false`";
    case JsonValue::Kind::non_negative:
      return fmt::format("integer `{}`", n.u);
    case JsonValue::Kind::negative:
      return fmt::format("integer `{}`", n.i);
    case JsonValue::Kind::floating:
      return fmt::format("floating point `{}`", format_float(n.d));
    case JsonValue::Kind::string:
      return describe_string(n.str());
    case JsonValue::Kind::array:
      return "sequence";
    case JsonValue::Kind::object:
      return "map";
  }
  return "map";
}

// A view may leave out leading elements of a root array or chosen members of a root object; nested
// values are copied whole. A container is assigned to out only when complete, so on failure out
// keeps its old value and error holds the message.
bool view_to_value(const ContentView& view, JsonValue& out, std::string& error) {
  const Tape& tape = *view.tape;
  const TapeNode& root = tape.nodes[view.node];
  if (root.kind == JsonValue::Kind::array) {
    JsonValue::Array array;
    std::uint32_t at = view.node + 1;
    for (std::uint32_t e = 0; e < root.count; ++e) {
      // Elements before first_element are stepped over, not converted: with 3 elements and
      // first_element 1, the result holds the last two. An offset at or past the count gives an
      // empty array.
      if (e >= view.first_element) {
        if (!value_from_tape(tape, at, array.emplace_back(), error)) return false;
      }
      at = tape.nodes[at].end;
    }
    out = JsonValue(std::move(array));
    return true;
  }
  if (root.kind != JsonValue::Kind::object || view.skipped == 0) {
    return value_from_tape(tape, view.node, out, error);
  }
  JsonValue::Object object;
  std::unordered_set<std::string_view> keys;
  std::uint32_t at = view.node + 1;
  for (std::uint32_t m = 0; m < root.count; ++m) {
    // The index m counts skipped members too. Repeated keys are looked for only among the members
    // kept, so a skipped key cannot clash with a kept one.
    if (!is_skipped(view, m)) {
      if (!keys.insert(tape.nodes[at].str()).second) {
        error = duplicate_field_text(tape.nodes[at].str());
        return false;
      }
      object.emplace_back(std::string(tape.nodes[at].str()), JsonValue());
      if (!value_from_tape(tape, at + 1, object.back().second, error)) return false;
    }
    // A key is a single node with its value right behind it, so the end of the value is the next
    // key.
    at = tape.nodes[at + 1].end;
  }
  out = JsonValue(std::move(object));
  return true;
}

}  // namespace

bool ContentSource::peek(Next& next) {
  // The cursor stays where it is, and the result is always true because the kind is already on the
  // tape. The three number kinds fold into one here; number() tells them apart again.
  switch (node().kind) {
    case JsonValue::Kind::null:
      next = Next::null;
      break;
    case JsonValue::Kind::boolean:
      next = Next::boolean;
      break;
    case JsonValue::Kind::non_negative:
    case JsonValue::Kind::negative:
    case JsonValue::Kind::floating:
      next = Next::number;
      break;
    case JsonValue::Kind::string:
      next = Next::string;
      break;
    case JsonValue::Kind::array:
      next = Next::array;
      break;
    case JsonValue::Kind::object:
      next = Next::object;
      break;
  }
  return true;
}

bool ContentSource::number(JsonNumber& n) {
  const TapeNode& t = node();
  switch (t.kind) {
    case JsonValue::Kind::non_negative:
      n.form = JsonNumber::Form::non_negative;
      n.u = t.u;
      break;
    case JsonValue::Kind::negative:
      n.form = JsonNumber::Form::negative;
      n.i = t.i;
      break;
    // The caller must have peeked a number, since any other kind would also land here and be read
    // as a double. The text goes along so that float32_of can round from the digits.
    default:
      n.form = JsonNumber::Form::floating;
      n.d = t.d;
      n.text = t.str();
      break;
  }
  ++cur_;
  return true;
}

bool ContentSource::invalid_type(Next, std::string_view expected) {
  // The Next argument is not needed, because the node itself holds the kind and the value to
  // quote.
  return fail(invalid_type_text(describe_node(node(), view_.null_is_unit_value), expected));
}

bool ContentSource::begin_array(Seq& q) {
  const TapeNode& n = node();
  std::uint32_t first = 0;
  // The offset belongs to the root of the view alone; arrays nested inside it start at their first
  // element.
  if (at_root()) {
    first = view_.first_element;
    root_open_ = false;
  }
  std::uint32_t at = cur_ + 1;
  // Walks past the left-out elements by their end indices. With 4 elements and an offset of 1, the
  // cursor lands on the second and 3 remain. The tests against n.count stop an offset that is too
  // large at the end of the array and keep the unsigned subtraction from wrapping.
  for (std::uint32_t e = 0; e < first && e < n.count; ++e) at = tape_.nodes[at].end;
  q.remaining = first < n.count ? n.count - first : 0;
  q.consumed = 0;
  cur_ = at;
  return true;
}

bool ContentSource::end_fixed_array(Seq& q) {
  if (q.remaining == 0) return true;
  // Elements are left over, so the array is too long: after reading 2 of 3 the text is "invalid
  // length 3, expected 2 elements in sequence".
  return fail(invalid_length_text(q.consumed + q.remaining, in_sequence_text(q.consumed)));
}

bool ContentSource::begin_object(Map& m) {
  m.remaining = node().count;
  m.member = 0;
  // Remembered in the map because root_open_ is cleared on the next line, while next_key must
  // still know whether the skipped members apply.
  m.rooted = at_root();
  if (m.rooted) root_open_ = false;
  ++cur_;
  return true;
}

bool ContentSource::next_key(Map& m, std::string_view& key, bool& more) {
  while (m.remaining > 0) {
    --m.remaining;
    // The index advances for skipped members as well, since is_skipped goes by the position in the
    // whole object.
    const std::uint32_t member = m.member++;
    if (m.rooted && is_skipped(view_, member)) {
      // The cursor is on the key, so this jumps over both the key and the whole value behind it.
      cur_ = tape_.nodes[cur_ + 1].end;
      continue;
    }
    key = tape_.nodes[cur_].str();
    // Leaves the cursor on the value. The caller must consume it before asking for the next key,
    // or the value would be taken for a key.
    ++cur_;
    more = true;
    return true;
  }
  more = false;
  return true;
}

bool ContentSource::generic(JsonValue& out) {
  // Taking the view moves the cursor past the value before conversion, so the cursor has advanced
  // even if view_to_value then fails.
  ContentView v = take_view();
  return view_to_value(v, out, error_);
}

ContentView ContentSource::take_view() {
  ContentView v;
  if (at_root()) {
    // At the root the original view is handed on with its offset and skipped members. Deeper down
    // a fresh view is made that takes over only the two settings. Either way the view points into
    // the tape and must not outlive it.
    v = view_;
    root_open_ = false;
  } else {
    v.tape = &tape_;
    v.node = cur_;
    v.null_is_unit_value = view_.null_is_unit_value;
    v.minus_zero_is_signed = view_.minus_zero_is_signed;
  }
  cur_ = tape_.nodes[cur_].end;
  return v;
}

// ---- Tape -------------------------------------------------------------------------------------

std::uint32_t Tape::add(JsonValue::Kind kind) {
  const auto index = static_cast<std::uint32_t>(nodes.size());
  TapeNode& n = nodes.emplace_back();
  n.kind = kind;
  // Already right for a scalar, which is one node long. A container must be finished with close(),
  // or walks would step into its contents instead of over them.
  n.end = index + 1;
  return index;
}

std::uint32_t Tape::add_string(std::string_view bytes, bool borrowed) {
  const std::uint32_t index = add(JsonValue::Kind::string);
  // A borrowed string is stored as a bare pointer, so its bytes must outlive the tape. Others are
  // copied into strings, where adding at the front leaves earlier strings in place and the
  // pointers to them valid.
  if (!borrowed) {
    bytes = strings.emplace_front(bytes);
  }
  nodes[index].text = bytes.data();
  nodes[index].length = static_cast<std::uint32_t>(bytes.size());
  return index;
}

void Tape::close(std::uint32_t index, std::uint32_t count) {
  nodes[index].count = count;
  // Call this only after the last descendant has been added. For [1,[2]] the nodes are array, 1,
  // array, 2, and both arrays close with end 4, the inner with count 1 and the outer with count 2.
  nodes[index].end = static_cast<std::uint32_t>(nodes.size());
}

bool borrows_input(const JsonReader& reader, std::string_view text) {
  const std::string_view input = reader.input();
  // Text lying inside the input can be referred to in place; text held anywhere else has to be
  // copied by add_string.
  return text.data() >= input.data() && text.data() + text.size() <= input.data() + input.size();
}

bool capture_value(JsonReader& reader, Tape& tape) {
  // Appends one value with everything in it, calling itself for nested values. After a failure the
  // tape may hold partial nodes and containers that were never closed, so its contents must not be
  // walked.
  JsonReader::Next next = JsonReader::Next::null;
  if (!reader.peek(next)) return false;
  switch (next) {
    case JsonReader::Next::null:
      tape.add(JsonValue::Kind::null);
      return reader.read_null();
    case JsonReader::Next::boolean: {
      bool b = false;
      if (!reader.read_bool(b)) return false;
      tape.nodes[tape.add(JsonValue::Kind::boolean)].flag = b;
      return true;
    }
    case JsonReader::Next::number: {
      JsonNumber n;
      if (!reader.read_number(n)) return false;
      switch (n.form) {
        case JsonNumber::Form::non_negative:
          tape.nodes[tape.add(JsonValue::Kind::non_negative)].u = n.u;
          break;
        case JsonNumber::Form::negative:
          tape.nodes[tape.add(JsonValue::Kind::negative)].i = n.i;
          break;
        case JsonNumber::Form::floating: {
          TapeNode& t = tape.nodes[tape.add(JsonValue::Kind::floating)];
          t.d = n.d;
          // Only a pointer to the digits is kept, so the bytes behind n.text must stay alive as
          // long as the tape is used.
          t.text = n.text.data();
          t.length = static_cast<std::uint32_t>(n.text.size());
          break;
        }
      }
      return true;
    }
    case JsonReader::Next::string: {
      std::string_view s;
      if (!reader.read_string(s)) return false;
      tape.add_string(s, borrows_input(reader, s));
      return true;
    }
    case JsonReader::Next::array: {
      if (!reader.begin_array()) return false;
      const std::uint32_t root = tape.add(JsonValue::Kind::array);
      std::uint32_t count = 0;
      for (;;) {
        bool more = false;
        if (!reader.next_element(more)) return false;
        if (!more) break;
        if (!capture_value(reader, tape)) return false;
        ++count;
      }
      tape.close(root, count);
      return true;
    }
    case JsonReader::Next::object: {
      if (!reader.begin_object()) return false;
      const std::uint32_t root = tape.add(JsonValue::Kind::object);
      std::uint32_t count = 0;
      for (;;) {
        std::string_view key;
        bool more = false;
        if (!reader.next_key(key, more)) return false;
        if (!more) break;
        // The key goes in directly before its value, the layout that next_key and value_from_tape
        // rely on. Repeated keys are not looked for here; value_from_tape does that.
        tape.add_string(key, borrows_input(reader, key));
        if (!reader.begin_member_value() || !capture_value(reader, tape)) return false;
        ++count;
      }
      tape.close(root, count);
      return true;
    }
  }
  return false;
}

// Builds the same layout as capture_value, but from a value in memory. Strings and keys are
// borrowed, so value must stay alive and unchanged while the tape is in use.
void tape_from_value(const JsonValue& value, Tape& tape) {
  switch (value.kind()) {
    case JsonValue::Kind::null:
      tape.add(JsonValue::Kind::null);
      return;
    case JsonValue::Kind::boolean:
      tape.nodes[tape.add(JsonValue::Kind::boolean)].flag = value.as_bool();
      return;
    case JsonValue::Kind::non_negative:
      tape.nodes[tape.add(JsonValue::Kind::non_negative)].u = value.as_non_negative();
      return;
    case JsonValue::Kind::negative:
      tape.nodes[tape.add(JsonValue::Kind::negative)].i = value.as_negative();
      return;
    case JsonValue::Kind::floating:
      // Only the double is set, with no source digits, so float32_of has to round from it.
      tape.nodes[tape.add(JsonValue::Kind::floating)].d = value.as_float();
      return;
    case JsonValue::Kind::string:
      tape.add_string(value.as_string(), true);
      return;
    case JsonValue::Kind::array: {
      const std::uint32_t root = tape.add(JsonValue::Kind::array);
      for (const auto& e : value.as_array()) tape_from_value(e, tape);
      tape.close(root, static_cast<std::uint32_t>(value.as_array().size()));
      return;
    }
    case JsonValue::Kind::object: {
      const std::uint32_t root = tape.add(JsonValue::Kind::object);
      for (const auto& [k, v] : value.as_object()) {
        tape.add_string(k, true);
        tape_from_value(v, tape);
      }
      tape.close(root, static_cast<std::uint32_t>(value.as_object().size()));
      return;
    }
  }
}

bool value_from_tape(const Tape& tape, std::uint32_t index, JsonValue& out, std::string& error) {
  const TapeNode& n = tape.nodes[index];
  switch (n.kind) {
    case JsonValue::Kind::null:
      out = JsonValue();
      return true;
    case JsonValue::Kind::boolean:
      out = JsonValue(n.flag);
      return true;
    case JsonValue::Kind::non_negative:
      out = JsonValue(n.u);
      return true;
    case JsonValue::Kind::negative:
      out = JsonValue(n.i);
      return true;
    case JsonValue::Kind::floating:
      out = JsonValue(n.d);
      return true;
    case JsonValue::Kind::string:
      out = JsonValue(n.str());
      return true;
    case JsonValue::Kind::array: {
      JsonValue::Array array;
      array.reserve(n.count);
      std::uint32_t at = index + 1;
      for (std::uint32_t e = 0; e < n.count; ++e) {
        // The element is filled in place. The nested call does not touch this array, so the
        // reference stays valid throughout.
        if (!value_from_tape(tape, at, array.emplace_back(), error)) return false;
        at = tape.nodes[at].end;
      }
      out = JsonValue(std::move(array));
      return true;
    }
    case JsonValue::Kind::object: {
      JsonValue::Object object;
      object.reserve(n.count);
      // The set holds views of the key bytes behind the tape, not of the strings in object, so it
      // is unaffected when object takes in new members.
      std::unordered_set<std::string_view> keys;
      std::uint32_t at = index + 1;
      for (std::uint32_t m = 0; m < n.count; ++m) {
        const std::string_view key = tape.nodes[at].str();
        if (!keys.insert(key).second) {
          error = duplicate_field_text(key);
          return false;
        }
        object.emplace_back(std::string(key), JsonValue());
        if (!value_from_tape(tape, at + 1, object.back().second, error)) return false;
        at = tape.nodes[at + 1].end;
      }
      out = JsonValue(std::move(object));
      return true;
    }
  }
  return false;
}

}  // namespace internal

std::expected<JsonValue, std::string> JsonContent::to_value() const {
  JsonValue out;
  std::string error;
  // The refusal that can arise here is a repeated key, reported as plain text without a line or
  // column.
  if (!internal::view_to_value(view_, out, error)) return std::unexpected(std::move(error));
  return out;
}

bool refuse_json_type(JsonReader& reader, std::string_view expected) {
  internal::StreamSource s(reader);
  JsonReader::Next next = JsonReader::Next::null;
  // If no value can be peeked, as at the end of the text, it returns without composing a type
  // message.
  if (!s.peek(next)) return false;
  return s.invalid_type(next, expected);
}

}  // namespace hv::platform
