// Result mesh records: the answers of "pocket" and "stock" (`VolumeMesh`), "curve_prism"
// (`PrismMesh`) and "revolve" (`RevolveMesh`). Each carries triangles and exact measures or
// digests, never vertex coordinates: the triangles index vertices derived again from the job.
//
// The records stand after the tag of their output: the `serialize_*_fields` functions write
// them and the `deserialize_*_content` functions read them from the tagged object's held
// content, with the record layer's refusal messages (platform/json_record.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "compute/profiles/measure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/solids/revolve.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {

// The exact volume polygon_twice_nm3 / 2 + π · diameter_squared_depth_nm3 / 4 nm³; removed
// material enters both terms negatively, so either may be negative.
struct Volume {
  profiles::WideInt polygon_twice_nm3;
  profiles::WideInt diameter_squared_depth_nm3;  // Σ diameter² × depth over the round outlines
  friend bool operator==(const Volume&, const Volume&) = default;
};

constexpr auto json_shape(std::type_identity<Volume>) {
  using namespace platform::json;
  return record<Volume>("Volume", field("polygon_twice_nm3", &Volume::polygon_twice_nm3),
                        field("diameter_squared_depth_nm3", &Volume::diameter_squared_depth_nm3));
}

// One capped section: its digest and the triangles over that section's vertices.
struct CapResult {
  std::string section_sha256;
  std::vector<profiles::Triangle> triangles;
  friend bool operator==(const CapResult&, const CapResult&) = default;
};

constexpr auto json_shape(std::type_identity<CapResult>) {
  using namespace platform::json;
  return record<CapResult>("CapResult", field("section_sha256", &CapResult::section_sha256),
                           field("triangles", &CapResult::triangles));
}

struct VolumeMesh {
  Volume volume;
  std::vector<CapResult> caps;  // in the solid builder's section order
  friend bool operator==(const VolumeMesh&, const VolumeMesh&) = default;
};

constexpr auto json_shape(std::type_identity<VolumeMesh>) {
  using namespace platform::json;
  return record<VolumeMesh>("ResultMesh", field("volume", &VolumeMesh::volume),
                            field("caps", &VolumeMesh::caps));
}

struct PrismMesh {
  std::string section_sha256;
  std::string measurement_sha256;
  std::vector<profiles::Triangle> triangles;  // the cap over the prism's section
  friend bool operator==(const PrismMesh&, const PrismMesh&) = default;
};

constexpr auto json_shape(std::type_identity<PrismMesh>) {
  using namespace platform::json;
  return record<PrismMesh>("ResultMesh", field("section_sha256", &PrismMesh::section_sha256),
                           field("measurement_sha256", &PrismMesh::measurement_sha256),
                           field("triangles", &PrismMesh::triangles));
}

// The entries start to end − 1 of a triangle list.
struct TriangleRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const TriangleRange&, const TriangleRange&) = default;
};

constexpr auto json_shape(std::type_identity<TriangleRange>) {
  using namespace platform::json;
  return record<TriangleRange>("Range", field("start", &TriangleRange::start),
                               field("end", &TriangleRange::end));
}

// The triangles of one section edge; consecutive patches' ranges follow each other without gap,
// and a retired_axis edge has an empty one.
struct Patch {
  std::string edge_id;  // the edge_id of the vertex the edge starts at
  SweptSurface surface = SweptSurface::plane;
  TriangleRange triangles;
  friend bool operator==(const Patch&, const Patch&) = default;
};

constexpr auto json_shape(std::type_identity<Patch>) {
  using namespace platform::json;
  return record<Patch>("Patch", field("edge_id", &Patch::edge_id),
                       field("surface", &Patch::surface), field("triangles", &Patch::triangles));
}

// The solid's volume is π · volume_coefficient / 12 nm³.
struct RevolveMesh {
  profiles::WideInt volume_coefficient;  // |Σ (z_b − z_a)(d_a² + d_a·d_b + d_b²)| over the edges
  std::vector<profiles::Point2> directions;  // n vectors of length close to 2^41, counter-clockwise
  std::vector<profiles::Triangle> triangles;
  std::vector<Patch> patches;  // one per section edge, in vertex order
  friend bool operator==(const RevolveMesh&, const RevolveMesh&) = default;
};

constexpr auto json_shape(std::type_identity<RevolveMesh>) {
  using namespace platform::json;
  return record<RevolveMesh>("Turn", field("volume_coefficient", &RevolveMesh::volume_coefficient),
                             field("directions", &RevolveMesh::directions),
                             field("triangles", &RevolveMesh::triangles),
                             field("patches", &RevolveMesh::patches));
}

// Each writes one object: `tag_key` with the text `tag_value` first, then the record's keys in
// order.
void serialize_volume_mesh_fields(platform::JsonWriter& writer, const VolumeMesh& mesh,
                                  std::string_view tag_key, std::string_view tag_value);
void serialize_prism_mesh_fields(platform::JsonWriter& writer, const PrismMesh& mesh,
                                 std::string_view tag_key, std::string_view tag_value);
void serialize_revolve_mesh_fields(platform::JsonWriter& writer, const RevolveMesh& mesh,
                                   std::string_view tag_key, std::string_view tag_value);

// Read from the held content of a tagged object (its members without the tag).
[[nodiscard]] std::expected<VolumeMesh, std::string> deserialize_volume_mesh_content(
    const platform::JsonContent& content);
[[nodiscard]] std::expected<PrismMesh, std::string> deserialize_prism_mesh_content(
    const platform::JsonContent& content);
[[nodiscard]] std::expected<RevolveMesh, std::string> deserialize_revolve_mesh_content(
    const platform::JsonContent& content);

}  // namespace hv::solids
