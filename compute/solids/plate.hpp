// Plate family records: the plate (the payload of "plate" and "plate_mesh"), the fillet of its
// corner at the origin (the payload of "fillet"), and their answers: the solid with its named
// faces and STEP text ("solid"), the rounded solid ("rounded") and the indexed mesh ("mesh").
//
// Reading checks the JSON form only; the plate, hole and radius limits belong to the job's bounds
// check, and a negative mesh coordinate reads (the output check refuses it). The payloads stand
// after the tag of their operation or output; the fillet and rounded payloads have their named
// writers and readers below, whose refusals are the record layer's messages
// (platform/json_record.hpp). A coordinate that is not finite is written as null.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "compute/profiles/point.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {

struct Hole {
  double diameter_mm = 0;
  bool suppressed = false;  // kept in the record but not cut: the plate counts as one without it
  friend bool operator==(const Hole&, const Hole&) = default;
};

constexpr auto json_shape(std::type_identity<Hole>) {
  using namespace platform::json;
  return record<Hole>("Hole", field("diameter_mm", &Hole::diameter_mm),
                      field("suppressed", &Hole::suppressed));
}

// A rectangular block with an optional round hole through its centre, in millimetres.
struct Plate {
  double width_mm = 0;
  double height_mm = 0;
  double depth_mm = 0;
  std::optional<Hole> hole;  // missing or null when read; written as null when absent
  friend bool operator==(const Plate&, const Plate&) = default;
};

constexpr auto json_shape(std::type_identity<Plate>) {
  using namespace platform::json;
  return record<Plate>("Plate", field("width_mm", &Plate::width_mm),
                       field("height_mm", &Plate::height_mm), field("depth_mm", &Plate::depth_mm),
                       field("hole", &Plate::hole));
}

// The named faces of a plate solid, in their fixed order.
enum class FaceId : std::uint8_t {
  base_left = 0,
  base_right = 1,
  base_front = 2,
  base_back = 3,
  base_bottom = 4,
  base_top = 5,
  hole_wall = 6,
  fillet_corner = 7,
  base_back_left = 8,
  base_back_right = 9,
};

constexpr auto json_shape(std::type_identity<FaceId>) {
  return platform::json::unit_enum<FaceId>(
      "FaceId", {"base.left", "base.right", "base.front", "base.back", "base.bottom", "base.top",
                 "hole.wall", "fillet.corner", "base.back.left", "base.back.right"});
}

// Where a face lies: a plane's normal or a cylinder's axis, its area and radius (0 for a plane).
struct Surface {
  std::array<double, 3> center_mm{};
  std::array<double, 3> axis{};
  double area_mm2 = 0;
  double radius_mm = 0;
  friend bool operator==(const Surface&, const Surface&) = default;
};

constexpr auto json_shape(std::type_identity<Surface>) {
  using namespace platform::json;
  return record<Surface>("Surface", field("center_mm", &Surface::center_mm),
                         field("axis", &Surface::axis), field("area_mm2", &Surface::area_mm2),
                         field("radius_mm", &Surface::radius_mm));
}

struct Face {
  FaceId id = FaceId::base_left;
  Surface surface;
  friend bool operator==(const Face&, const Face&) = default;
};

constexpr auto json_shape(std::type_identity<Face>) {
  using namespace platform::json;
  return record<Face>("Face", field("id", &Face::id), field("surface", &Face::surface));
}

// The answer of "plate": the solid's kernel, sizes, volume, faces and its STEP text with that
// text's measured volume and digest.
struct Solid {
  std::string kernel;  // "OCCT-" and the kernel's version
  std::array<double, 3> size_mm{};
  double volume_mm3 = 0;
  std::vector<Face> faces;
  double step_volume_mm3 = 0;
  std::string step_sha256;
  std::string step;  // ISO 10303-21 text
  friend bool operator==(const Solid&, const Solid&) = default;
};

constexpr auto json_shape(std::type_identity<Solid>) {
  using namespace platform::json;
  return record<Solid>("Solid", field("kernel", &Solid::kernel), field("size_mm", &Solid::size_mm),
                       field("volume_mm3", &Solid::volume_mm3), field("faces", &Solid::faces),
                       field("step_volume_mm3", &Solid::step_volume_mm3),
                       field("step_sha256", &Solid::step_sha256), field("step", &Solid::step));
}

// The answer of "plate_mesh".
struct Mesh {
  std::vector<profiles::Point3> vertices_pm;  // picometres; signed, as the record is read
  std::vector<profiles::Triangle> triangles;
  std::uint32_t bore_error_nm = 0;  // the bound on the bore's faceting error
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

constexpr auto json_shape(std::type_identity<Mesh>) {
  using namespace platform::json;
  return record<Mesh>("Mesh", field("vertices_pm", &Mesh::vertices_pm),
                      field("triangles", &Mesh::triangles),
                      field("bore_error_nm", &Mesh::bore_error_nm));
}

// The payload of "fillet": the plate whose vertical corner at the origin is rounded.
struct Fillet {
  Plate plate;
  std::uint32_t radius_nm = 0;
  bool split_back = false;  // whether the back face is split in two
  friend bool operator==(const Fillet&, const Fillet&) = default;
};

constexpr auto json_shape(std::type_identity<Fillet>) {
  using namespace platform::json;
  return record<Fillet>("Fillet", field("plate", &Fillet::plate),
                        field("radius_nm", &Fillet::radius_nm),
                        field("split_back", &Fillet::split_back));
}

// The answer of "fillet".
struct Rounded {
  Solid solid;
  std::array<double, 2> axis_xy_mm{};   // where the fillet's axis crosses the base plane
  std::vector<FaceId> back_successors;  // the faces in place of the plate's back face
  friend bool operator==(const Rounded&, const Rounded&) = default;
};

constexpr auto json_shape(std::type_identity<Rounded>) {
  using namespace platform::json;
  return record<Rounded>("Rounded", field("solid", &Rounded::solid),
                         field("axis_xy_mm", &Rounded::axis_xy_mm),
                         field("back_successors", &Rounded::back_successors));
}

// Each writes one object: `tag_key` with the text `tag_value` first, then "plate", "radius_nm"
// and "split_back" (a fillet) or "solid", "axis_xy_mm" and "back_successors" (a rounded solid).
void serialize_fillet_op_fields(platform::JsonWriter& writer, const Fillet& fillet,
                                std::string_view tag_key, std::string_view tag_value);
void serialize_rounded_fields(platform::JsonWriter& writer, const Rounded& rounded,
                              std::string_view tag_key, std::string_view tag_value);

// Read from the held content of a tagged object (its members without the tag).
[[nodiscard]] std::expected<Fillet, std::string> deserialize_fillet_content(
    const platform::JsonContent& content);
[[nodiscard]] std::expected<Rounded, std::string> deserialize_rounded_content(
    const platform::JsonContent& content);

}  // namespace hv::solids
