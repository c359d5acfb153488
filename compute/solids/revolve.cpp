/*
 * Classifies the surface each edge sweeps by exact integer comparisons, and hands the writing and
 * reading of sections to the shared JSON helpers.
 */
#include "compute/solids/revolve.hpp"

#include "compute/solids/internal/tagged_payload.hpp"

namespace hv::solids {

SweptSurface swept_surface(const Vertex& a, const Vertex& b) noexcept {
  // The order matters: two vertices with equal z and equal diameter give plane, not cylinder or
  // retired_axis.
  if (a.z_nm == b.z_nm) return SweptSurface::plane;
  if (a.diameter_nm == b.diameter_nm) {
    return a.diameter_nm == 0 ? SweptSurface::retired_axis : SweptSurface::cylinder;
  }
  return SweptSurface::cone;
}

void serialize_section_fields(platform::JsonWriter& writer, const Section& section,
                              std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, section, tag_key, tag_value);
}

std::expected<Section, std::string> deserialize_section_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<Section>(content);
}

}  // namespace hv::solids
