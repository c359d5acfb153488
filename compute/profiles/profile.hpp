// The records of extruded profiles: contours, the version 1 and 2 profiles and the extrusion a
// worker returns for them.
//
// Reading checks only the JSON form, except that every wire slot is validated as it is read;
// every geometric limit of contours belongs to profile validation. Lengths are nanometres.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/measure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/slot.hpp"
#include "platform/json_record.hpp"

namespace hv::profiles {

struct ProfileSection;

// A closed polygon: edge_ids[k] names the edge from vertex k to vertex k+1, the last entry the
// closing edge back to vertex 0.
struct Polygon {
  std::vector<Point2> vertices_nm;
  std::vector<std::string> edge_ids;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};

// A full circle whose one wall is `id`.
struct Circle {
  std::string id;
  Point2 center_nm;
  std::int64_t diameter_nm = 0;
  friend bool operator==(const Circle&, const Circle&) = default;
};

// One closed boundary of a version 1 profile, tagged by "shape" in records.
struct Contour : std::variant<Polygon, Circle> {
  using variant::variant;
};

constexpr auto json_shape(std::type_identity<Contour>) {
  using namespace platform::json;
  return tagged<Contour>(
      "Contour", "shape",
      struct_variant<Polygon>("polygon", "Polygon", field("vertices_nm", &Polygon::vertices_nm),
                              field("edge_ids", &Polygon::edge_ids)),
      struct_variant<Circle>("circle", "Circle", field("id", &Circle::id),
                             field("center_nm", &Circle::center_nm),
                             field("diameter_nm", &Circle::diameter_nm)));
}

struct Profile {
  Contour outer;
  std::vector<Contour> holes;  // in the order given; may be empty
  std::int64_t depth_nm = 0;
  friend bool operator==(const Profile&, const Profile&) = default;
};

constexpr auto json_shape(std::type_identity<Profile>) {
  using namespace platform::json;
  return record<Profile>("Profile", field("outer", &Profile::outer),
                         field("holes", &Profile::holes), field("depth_nm", &Profile::depth_nm));
}

// One boundary of a version 2 profile: a contour or a wire slot, named by the one key of its
// record ({"contour": ...} or {"slot": ...}).
struct ProfileBoundary : std::variant<Contour, WireSlot> {
  using variant::variant;

  // The wire slot when the boundary is one, else null.
  [[nodiscard]] const WireSlot* as_slot() const noexcept { return std::get_if<WireSlot>(this); }
};

constexpr auto json_shape(std::type_identity<ProfileBoundary>) {
  using namespace platform::json;
  return external<ProfileBoundary>("Boundary", variant<Contour>("contour"),
                                   variant<WireSlot>("slot"));
}

struct ProfileV2 {
  ProfileBoundary outer;
  std::vector<ProfileBoundary> holes;  // in the order given; may be empty
  std::int64_t depth_nm = 0;
  friend bool operator==(const ProfileV2&, const ProfileV2&) = default;
};

// Refusals name it "struct Profile", as they do the version 1 record.
constexpr auto json_shape(std::type_identity<ProfileV2>) {
  using namespace platform::json;
  return record<ProfileV2>("Profile", field("outer", &ProfileV2::outer),
                           field("holes", &ProfileV2::holes),
                           field("depth_nm", &ProfileV2::depth_nm));
}

// The worker's answer for an extruded profile.
struct Extrusion {
  Measure measure;
  // The largest chord error of the sampled circles and slot ends; 0 without any.
  std::uint32_t chord_error_nm = 0;
  // The section's vertices at z = depth_nm, then the same at z = 0.
  std::vector<Point3> vertices_nm;
  // Top cap, bottom cap, then two triangles per section edge in edge order.
  std::vector<Triangle> triangles;
  std::vector<std::string> wall_ids;  // one per section edge
  friend bool operator==(const Extrusion&, const Extrusion&) = default;

  // Checks `cap` against the section and extrudes it (profile_section.hpp): `bounds` for a depth
  // outside 1 to 10^12, `invalid_output` for a cap that is not a valid cap of the section.
  [[nodiscard]] static std::expected<Extrusion, JobError> from_profile(
      const ProfileSection& section, std::vector<Triangle> cap);
};

constexpr auto json_shape(std::type_identity<Extrusion>) {
  using namespace platform::json;
  return record<Extrusion>("Extrusion", field("measure", &Extrusion::measure),
                           field("chord_error_nm", &Extrusion::chord_error_nm),
                           field("vertices_nm", &Extrusion::vertices_nm),
                           field("triangles", &Extrusion::triangles),
                           field("wall_ids", &Extrusion::wall_ids));
}

}  // namespace hv::profiles
