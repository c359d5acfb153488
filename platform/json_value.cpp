/*
 * Holds the operations on JSON values that work by kind: comparing, looking up a key, reading and
 * writing. Reading and writing recurse in the same shape, one call per nesting level, and a
 * container reaches the caller's value only once its closing bracket has been read. A failed read
 * returns false up through the levels, and the whole-text parser then takes the error from the
 * reader. Comparison leans on the reader's refusal of repeated keys, as it treats an object as a
 * set.
 */
#include "platform/json_value.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

namespace hv::platform {

namespace {

// Beyond this many members, key lookups go through a sorted or hashed index.
constexpr std::size_t kLinearMembers = 16;

// Sorts pointers, so no key or value is copied. The result is valid only while the object lives
// and its member list stays unchanged.
std::vector<const JsonValue::Member*> sorted_members(const JsonValue::Object& object) {
  std::vector<const JsonValue::Member*> out;
  out.reserve(object.size());
  for (const auto& m : object) out.push_back(&m);
  std::sort(out.begin(), out.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  return out;
}

// With equal sizes and unique keys, finding each member of `a` in `b` is enough; there is no need
// to search the other way. Up to 16 members this scans, at most 256 key comparisons; above that it
// sorts both sides.
bool objects_equal(const JsonValue::Object& a, const JsonValue::Object& b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= kLinearMembers) {
    for (const auto& [key, value] : a) {
      const auto it =
          std::find_if(b.begin(), b.end(), [&](const auto& m) { return m.first == key; });
      if (it == b.end() || !(it->second == value)) return false;
    }
    return true;
  }
  const auto sa = sorted_members(a);
  const auto sb = sorted_members(b);
  // Equal key sets sort into the same sequence, so the first index where the keys differ settles
  // the answer.
  for (std::size_t i = 0; i < sa.size(); ++i) {
    if (sa[i]->first != sb[i]->first || !(sa[i]->second == sb[i]->second)) return false;
  }
  return true;
}

}  // namespace

// Zero counts as non-negative. The cast selects the unsigned alternative of the variant; without
// it 5 would be stored as signed, `kind()` would say negative, and it would not equal a 5 stored
// as unsigned.
JsonValue::JsonValue(std::int64_t v) {
  if (v < 0) {
    data_ = v;
  } else {
    data_ = static_cast<std::uint64_t>(v);
  }
}

// Scans in stored order. The pointer refers into this value and dangles once the member list is
// reallocated or destroyed.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind() != Kind::object) return nullptr;
  for (const auto& [k, v] : as_object()) {
    if (k == key) return &v;
  }
  return nullptr;
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  // The accessors below use `std::get`, which throws on the wrong alternative, so the kinds must
  // match first. This is also why 1 and 1.0 are unequal.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case JsonValue::Kind::null:
      return true;
    case JsonValue::Kind::boolean:
      return a.as_bool() == b.as_bool();
    case JsonValue::Kind::non_negative:
      return a.as_non_negative() == b.as_non_negative();
    case JsonValue::Kind::negative:
      return a.as_negative() == b.as_negative();
    case JsonValue::Kind::floating:
      // Ordinary floating comparison: 0.0 equals -0.0, and a NaN is unequal even to itself.
      return a.as_float() == b.as_float();
    case JsonValue::Kind::string:
      return a.as_string() == b.as_string();
    case JsonValue::Kind::array:
      return a.as_array() == b.as_array();
    case JsonValue::Kind::object:
      return objects_equal(a.as_object(), b.as_object());
  }
  return false;
}

bool read_json_value(JsonReader& reader, JsonValue& out) {
  JsonReader::Next next = JsonReader::Next::null;
  if (!reader.peek(next)) return false;
  switch (next) {
    case JsonReader::Next::null:
      out = JsonValue();
      return reader.read_null();
    case JsonReader::Next::boolean: {
      bool b = false;
      if (!reader.read_bool(b)) return false;
      out = JsonValue(b);
      return true;
    }
    case JsonReader::Next::number: {
      JsonNumber n;
      if (!reader.read_number(n)) return false;
      switch (n.form) {
        case JsonNumber::Form::non_negative:
          out = JsonValue(n.u);
          break;
        case JsonNumber::Form::negative:
          out = JsonValue(n.i);
          break;
        case JsonNumber::Form::floating:
          out = JsonValue(n.d);
          break;
      }
      return true;
    }
    case JsonReader::Next::string: {
      std::string_view s;
      if (!reader.read_string(s)) return false;
      // The constructor copies the bytes into an owned string, so `out` does not depend on the
      // view.
      out = JsonValue(s);
      return true;
    }
    case JsonReader::Next::array: {
      if (!reader.begin_array()) return false;
      JsonValue::Array array;
      for (;;) {
        bool more = false;
        if (!reader.next_element(more)) return false;
        if (!more) break;
        // Fills the new null element in place. The reference stays valid because this array does
        // not grow until the nested call returns.
        if (!read_json_value(reader, array.emplace_back())) return false;
      }
      out = JsonValue(std::move(array));
      return true;
    }
    case JsonReader::Next::object: {
      if (!reader.begin_object()) return false;
      JsonValue::Object object;
      std::unordered_set<std::string> keys;
      for (;;) {
        std::string_view key;
        bool more = false;
        if (!reader.next_key(key, more)) return false;
        if (!more) break;
        bool repeated = false;
        // The first 16 keys are checked by scanning. When the 17th arrives, `keys` is still empty
        // and takes in the 16 earlier names; from then on the failed insertion itself reveals a
        // repeat.
        if (object.size() < kLinearMembers) {
          repeated = std::any_of(object.begin(), object.end(),
                                 [&](const auto& m) { return m.first == key; });
        } else {
          if (keys.empty()) {
            for (const auto& m : object) keys.insert(m.first);
          }
          repeated = !keys.insert(std::string(key)).second;
        }
        if (repeated) return reader.fail(fmt::format("duplicate field `{}`", key));
        // The key is copied before the reader moves on to the value, and the view is not used
        // again.
        object.emplace_back(std::string(key), JsonValue());
        if (!reader.begin_member_value() || !read_json_value(reader, object.back().second)) {
          return false;
        }
      }
      out = JsonValue(std::move(object));
      return true;
    }
  }
  return false;
}

std::expected<JsonValue, JsonError> parse_json_value(std::string_view text) {
  JsonReader reader(text);
  JsonValue out;
  // `finish` runs only after a complete value, and rejects text left over behind it.
  if (!read_json_value(reader, out) || !reader.finish()) return std::unexpected(reader.error());
  return out;
}

std::expected<JsonValue, JsonError> parse_json_value(std::span<const std::uint8_t> bytes) {
  return parse_json_value(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void write_json_value(JsonWriter& writer, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::null:
      writer.null();
      return;
    case JsonValue::Kind::boolean:
      writer.boolean(value.as_bool());
      return;
    case JsonValue::Kind::non_negative:
      writer.integer(value.as_non_negative());
      return;
    case JsonValue::Kind::negative:
      writer.integer(value.as_negative());
      return;
    case JsonValue::Kind::floating:
      // A NaN or an infinity comes out as null, so it does not read back as a float.
      writer.number(value.as_float());
      return;
    case JsonValue::Kind::string:
      writer.string(value.as_string());
      return;
    case JsonValue::Kind::array:
      writer.begin_array();
      for (const auto& e : value.as_array()) write_json_value(writer, e);
      writer.end_array();
      return;
    case JsonValue::Kind::object:
      writer.begin_object();
      for (const auto& [k, v] : value.as_object()) {
        // The key must come directly before its value, since the writer then leaves out the
        // separator for that value.
        writer.key(k);
        write_json_value(writer, v);
      }
      writer.end_object();
      return;
  }
}

}  // namespace hv::platform
