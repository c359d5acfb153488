// Stock records: a plate of constant thickness whose outline is a profile boundary, with the cuts
// made into it (the payload of the operation "pocket"), and the stock part that adds corner
// fillets (the payload of the operation "stock").
//
// Reading checks the JSON form only: identifiers, ranges and nesting are the solid builders'
// concern, so negative lengths read. Lists keep their order. The payloads stand after the tag of
// their operation: `serialize_stock_fields` and `serialize_stock_part_fields` write them, and
// `deserialize_stock_content` and `deserialize_stock_part_content` read them from the tagged
// object's held content, with the record layer's refusal messages (platform/json_record.hpp),
// such as "invalid type: unit variant, expected newtype variant" for a bare "from_top".
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "compute/profiles/profile.hpp"
#include "compute/solids/corner.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {

// The face a counterbore is entered from.
enum class Entry : std::uint8_t {
  top = 0,
  bottom = 1,
};

constexpr auto json_shape(std::type_identity<Entry>) {
  return platform::json::unit_enum<Entry>("Entry", {"top", "bottom"});
}

struct Counterbore {
  std::string wall_id;           // the counterbore's own wall
  std::int64_t diameter_nm = 0;  // a circle of this diameter about the cut's circle centre
  std::int64_t depth_nm = 0;     // measured from the face it enters
  Entry entry = Entry::top;
  friend bool operator==(const Counterbore&, const Counterbore&) = default;
};

constexpr auto json_shape(std::type_identity<Counterbore>) {
  using namespace platform::json;
  return record<Counterbore>("Counterbore", field("wall_id", &Counterbore::wall_id),
                             field("diameter_nm", &Counterbore::diameter_nm),
                             field("depth_nm", &Counterbore::depth_nm),
                             field("entry", &Counterbore::entry));
}

// How deep a cut goes; the alternative's index is the kind's index 0 to 3.
namespace limits {

struct Through {  // the whole thickness
  friend bool operator==(const Through&, const Through&) = default;
};

struct FromTop {  // a depth measured from the top face
  std::int64_t depth_nm = 0;
  friend bool operator==(const FromTop&, const FromTop&) = default;
};

struct FromBottom {  // a depth measured from the bottom face
  std::int64_t depth_nm = 0;
  friend bool operator==(const FromBottom&, const FromBottom&) = default;
};

constexpr auto json_shape(std::type_identity<FromTop>) {
  return platform::json::via<FromTop, std::int64_t>(
      [](const FromTop& d) { return d.depth_nm; },
      [](std::int64_t&& d) -> std::expected<FromTop, std::string> { return FromTop{d}; });
}

constexpr auto json_shape(std::type_identity<FromBottom>) {
  return platform::json::via<FromBottom, std::int64_t>(
      [](const FromBottom& d) { return d.depth_nm; },
      [](std::int64_t&& d) -> std::expected<FromBottom, std::string> { return FromBottom{d}; });
}

}  // namespace limits

struct Limit : std::variant<limits::Through, limits::FromTop, limits::FromBottom, Counterbore> {
  using Through = limits::Through;
  using FromTop = limits::FromTop;
  using FromBottom = limits::FromBottom;
  using variant::variant;
  friend bool operator==(const Limit&, const Limit&) = default;
};

// Tagged from outside: the bare string "through" (also {"through":null} or {"through":{}} when
// read), {"from_top":2000}, {"from_bottom":2000}, {"counterbore":{...}}.
constexpr auto json_shape(std::type_identity<Limit>) {
  using namespace platform::json;
  return external<Limit>(
      "Limit", unit_variant<Limit::Through>("through"), variant<Limit::FromTop>("from_top"),
      variant<Limit::FromBottom>("from_bottom"), variant<Counterbore>("counterbore"));
}

struct Cut {
  std::string id;
  profiles::ProfileBoundary boundary;
  Limit limit;
  friend bool operator==(const Cut&, const Cut&) = default;
};

constexpr auto json_shape(std::type_identity<Cut>) {
  using namespace platform::json;
  return record<Cut>("Cut", field("id", &Cut::id), field("boundary", &Cut::boundary),
                     field("limit", &Cut::limit));
}

// The payload of "pocket".
struct Stock {
  profiles::ProfileBoundary outer;
  std::int64_t thickness_nm = 0;
  std::vector<Cut> cuts;  // in their given order
  friend bool operator==(const Stock&, const Stock&) = default;
};

constexpr auto json_shape(std::type_identity<Stock>) {
  using namespace platform::json;
  return record<Stock>("Stock", field("outer", &Stock::outer),
                       field("thickness_nm", &Stock::thickness_nm), field("cuts", &Stock::cuts));
}

// The payload of "stock": the plate with its cuts and the corners to round.
struct StockPart {
  Stock stock;
  std::vector<CornerFillet> fillets;
  friend bool operator==(const StockPart&, const StockPart&) = default;
};

constexpr auto json_shape(std::type_identity<StockPart>) {
  using namespace platform::json;
  return record<StockPart>("Part", field("stock", &StockPart::stock),
                           field("fillets", &StockPart::fillets));
}

// Each writes one object: `tag_key` with the text `tag_value` first, then "outer",
// "thickness_nm" and "cuts" (a stock), or "stock" (a plain object) and "fillets" (a stock part).
void serialize_stock_fields(platform::JsonWriter& writer, const Stock& stock,
                            std::string_view tag_key, std::string_view tag_value);
void serialize_stock_part_fields(platform::JsonWriter& writer, const StockPart& part,
                                 std::string_view tag_key, std::string_view tag_value);

// Read from the held content of a tagged object (its members without the tag).
[[nodiscard]] std::expected<Stock, std::string> deserialize_stock_content(
    const platform::JsonContent& content);
[[nodiscard]] std::expected<StockPart, std::string> deserialize_stock_part_content(
    const platform::JsonContent& content);

}  // namespace hv::solids
