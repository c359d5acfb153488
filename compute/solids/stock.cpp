/*
 * Ties the stock payloads to the shared JSON layer: both writers go through one tagged-payload
 * helper, and both readers through one content reader chosen by record type.
 */
#include "compute/solids/stock.hpp"

#include "compute/solids/internal/tagged_payload.hpp"

namespace hv::solids {

void serialize_stock_fields(platform::JsonWriter& writer, const Stock& stock,
                            std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, stock, tag_key, tag_value);
}

void serialize_stock_part_fields(platform::JsonWriter& writer, const StockPart& part,
                                 std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, part, tag_key, tag_value);
}

// A refusal passes through as the reader's own text; no check of lengths or identifiers is added
// here.
std::expected<Stock, std::string> deserialize_stock_content(const platform::JsonContent& content) {
  return platform::read_json_content<Stock>(content);
}

std::expected<StockPart, std::string> deserialize_stock_part_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<StockPart>(content);
}

}  // namespace hv::solids
