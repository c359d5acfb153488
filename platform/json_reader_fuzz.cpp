// Feeds arbitrary bytes to the strict reader, as a generic value and as a record with a tagged
// union, and checks what an accepted text must satisfy: written compactly it reads back to an
// equal value, and writing that again gives the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "platform/json_value.hpp"

namespace fuzz {

struct Leaf {
  std::int64_t n = 0;
  std::optional<std::string> s;
  std::vector<float> f;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};
constexpr auto json_shape(std::type_identity<Leaf>) {
  using namespace hv::platform::json;
  return record<Leaf>("Leaf", field("n", &Leaf::n), field("s", &Leaf::s),
                      field("f", &Leaf::f).omit_when_empty().may_end_array());
}

enum class Side : std::uint8_t { left, right };
constexpr auto json_shape(std::type_identity<Side>) {
  return hv::platform::json::unit_enum<Side>("Side", {"left", "right"});
}

struct Pair {
  std::array<std::uint16_t, 2> ab{};
  Side side = Side::left;
  friend bool operator==(const Pair&, const Pair&) = default;
};

using Item = std::variant<Leaf, Pair, std::monostate>;
constexpr auto json_shape(std::type_identity<Item>) {
  using namespace hv::platform::json;
  return tagged<Item>(
      "Item", "kind", variant<Leaf>("leaf"),
      struct_variant<Pair>("pair", "Pair", field("ab", &Pair::ab), field("side", &Pair::side)),
      unit_variant("none"));
}

struct Doc {
  std::vector<Item> items;
  hv::platform::JsonValue extra;
  friend bool operator==(const Doc&, const Doc&) = default;
};
constexpr auto json_shape(std::type_identity<Doc>) {
  using namespace hv::platform::json;
  return record<Doc>("Doc", field("items", &Doc::items), field("extra", &Doc::extra));
}

// A 32-bit float beyond its range reads as an infinity, which is written as null and does not
// read back; such a record is left out of the round trip.
bool all_finite(const Doc& doc) {
  for (const auto& item : doc.items) {
    if (const auto* leaf = std::get_if<Leaf>(&item)) {
      for (const float f : leaf->f) {
        if (!std::isfinite(f)) return false;
      }
    }
  }
  return true;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::platform;
  const std::span<const std::uint8_t> bytes(data, size);

  if (const auto value = parse_json_value(bytes)) {
    JsonWriter w;
    write_json_value(w, *value);
    const auto again = parse_json_value(w.text());
    HV_CHECK(again.has_value() && *again == *value, "a written value reads back equal");
    JsonWriter p(JsonWriter::Style::pretty);
    write_json_value(p, *value);
    const auto pretty = parse_json_value(p.text());
    HV_CHECK(pretty.has_value() && *pretty == *value, "a pretty value reads back equal");
  }

  if (const auto doc = read_json<fuzz::Doc>(bytes); doc && fuzz::all_finite(*doc)) {
    const std::string compact = write_json_compact(*doc);
    const auto again = read_json<fuzz::Doc>(compact);
    HV_CHECK(again.has_value(), "a written record reads back");
    HV_CHECK(write_json_compact(*again) == compact, "a record writes the same bytes again");
    const auto pretty = read_json<fuzz::Doc>(write_json_pretty(*doc));
    HV_CHECK(pretty.has_value() && write_json_compact(*pretty) == compact,
             "a pretty record reads back to the same canonical bytes");
  }
  return 0;
}
