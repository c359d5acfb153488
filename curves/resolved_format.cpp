/*
 * Binds the boundary records to the JSON layer: each function only picks the record type, and that
 * type's json_shape declaration fixes keys and order for reader and writer alike.
 */
#include "curves/resolved_format.hpp"

namespace hv::curves {

std::expected<std::string, platform::JsonError> write_boundary(const Boundary& boundary) {
  return platform::write_json_compact(boundary);
}

void write_resolved_span(platform::JsonWriter& writer, const ResolvedSpan& span) {
  platform::write_json(writer, span);
}

void write_support(platform::JsonWriter& writer, const Support& support) {
  platform::write_json(writer, support);
}

// Success proves form only: a depth_nm of 0 or an empty outline still comes back as a Boundary,
// left for validate_boundary to refuse.
std::expected<Boundary, platform::JsonError> deserialize_boundary(std::string_view text) {
  return platform::read_json<Boundary>(text);
}

std::expected<ResolvedSpan, platform::JsonError> deserialize_resolved_span(std::string_view text) {
  return platform::read_json<ResolvedSpan>(text);
}

std::expected<Support, platform::JsonError> deserialize_support(std::string_view text) {
  return platform::read_json<Support>(text);
}

}  // namespace hv::curves
