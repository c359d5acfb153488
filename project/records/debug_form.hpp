// The debug form of records in diagnostic texts: a record as `Name { field: value, … }`, a list
// as `[a, b]`, texts quoted (platform/quoted.hpp), absence as `None` and presence as `Some(…)`,
// floats in their shortest round-trip form (an integral one with ".0"), booleans as true and
// false. Pure; nothing here fails.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/quoted.hpp"

namespace hv::records {

[[nodiscard]] inline std::string debug_text(std::string_view text) {
  return platform::quoted_text(text);
}

[[nodiscard]] inline std::string debug_float(double x) {
  std::string out = fmt::format("{}", x);
  if (std::isfinite(x) && out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

[[nodiscard]] inline std::string debug_bool(bool b) { return b ? "true" : "false"; }

// `inner` is the present value's own debug form.
[[nodiscard]] inline std::string debug_optional(const std::optional<std::string>& inner) {
  return inner ? fmt::format("Some({})", *inner) : std::string("None");
}

// Each element already in its debug form.
[[nodiscard]] inline std::string debug_list(const std::vector<std::string>& elements) {
  return fmt::format("[{}]", fmt::join(elements, ", "));
}

// A record built field by field, each value already in its debug form.
class DebugRecord {
 public:
  explicit DebugRecord(std::string_view name) : text_(name) {}
  DebugRecord& field(std::string_view name, std::string_view value) {
    text_ += fields_ == 0 ? " { " : ", ";
    text_ += name;
    text_ += ": ";
    text_ += value;
    ++fields_;
    return *this;
  }
  [[nodiscard]] std::string text() const { return fields_ == 0 ? text_ : text_ + " }"; }

 private:
  std::string text_;
  std::size_t fields_ = 0;
};

}  // namespace hv::records
