// A generic JSON value, compared structurally.
//
// `JsonValue` holds any JSON value as read, keeping the three number forms apart (non-negative
// integer, negative integer, float). Equality is structural: objects as sets of keys, each with
// an equal value, key order ignored; arrays element by element; strings by their decoded bytes;
// numbers by form and value; booleans and null by value.
//
// `parse_json_value` decodes a whole text with the strict reader (json_reader.hpp) and refuses,
// besides its syntax faults, a key given twice in one object ("duplicate field `k`"), so that an
// object is always a set of keys. `write_json_value` writes a value in either writer style,
// object members in their stored order.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json_reader.hpp"
#include "platform/json_writer.hpp"

namespace hv::platform {

class JsonValue {
 public:
  enum class Kind : std::uint8_t {
    null,
    boolean,
    non_negative,
    negative,
    floating,
    string,
    array,
    object
  };
  using Array = std::vector<JsonValue>;
  using Member = std::pair<std::string, JsonValue>;
  using Object = std::vector<Member>;  // in the order read or built; keys are unique

  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool v) : data_(v) {}
  JsonValue(std::uint64_t v) : data_(v) {}
  // A negative value is kept as a negative integer, any other as a non-negative one.
  JsonValue(std::int64_t v);
  JsonValue(int v) : JsonValue(static_cast<std::int64_t>(v)) {}
  JsonValue(double v) : data_(v) {}
  JsonValue(std::string v) : data_(std::move(v)) {}
  JsonValue(std::string_view v) : data_(std::string(v)) {}
  JsonValue(const char* v) : data_(std::string(v)) {}
  JsonValue(Array v) : data_(std::move(v)) {}
  JsonValue(Object v) : data_(std::move(v)) {}

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
  [[nodiscard]] bool is_null() const noexcept { return kind() == Kind::null; }

  // Accessors; each requires the matching kind.
  [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
  [[nodiscard]] std::uint64_t as_non_negative() const { return std::get<std::uint64_t>(data_); }
  [[nodiscard]] std::int64_t as_negative() const { return std::get<std::int64_t>(data_); }
  [[nodiscard]] double as_float() const { return std::get<double>(data_); }
  [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(data_); }
  [[nodiscard]] const Array& as_array() const { return std::get<Array>(data_); }
  [[nodiscard]] Array& as_array() { return std::get<Array>(data_); }
  [[nodiscard]] const Object& as_object() const { return std::get<Object>(data_); }
  [[nodiscard]] Object& as_object() { return std::get<Object>(data_); }

  // The member named `key` of an object, or nullptr (also when this is not an object).
  [[nodiscard]] const JsonValue* find(std::string_view key) const;

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      data_;
};

// Decodes one whole JSON text (only white space may follow the value).
[[nodiscard]] std::expected<JsonValue, JsonError> parse_json_value(std::string_view text);
[[nodiscard]] std::expected<JsonValue, JsonError> parse_json_value(
    std::span<const std::uint8_t> bytes);

// Reads one value at the reader's position (the record layer's generic field).
[[nodiscard]] bool read_json_value(JsonReader& reader, JsonValue& out);

void write_json_value(JsonWriter& writer, const JsonValue& value);

}  // namespace hv::platform
