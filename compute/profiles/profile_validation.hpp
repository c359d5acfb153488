// Validation of extruded profiles: the borrowed view every check, builder and digest works on,
// the checks of each boundary and of every pair of boundaries, the sample-budget pass, and the
// relation tests between two boundaries.
//
// Every check reports the first failure in a fixed order as a ProfileError (profile_error.hpp);
// its kind and numbers are shown to users, so the order is part of each function's contract:
// depth, hole count, each boundary by itself (outer first), then the pairs hole by hole, and, in
// the bounds checks, the budget pass last. Wire slots are trusted as reading left them
// (WireSlot::validate); only their ids are checked here, for repeats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/slot.hpp"

namespace hv::profiles {

inline constexpr std::string_view kProfileSchemaV1 = "xy-profile-nm-v1";
inline constexpr std::string_view kProfileSchemaV2 = "xy-profile-nm-v2";
// At most this many polygon vertices in one profile, all boundaries together.
inline constexpr std::size_t kPolygonVertexLimit = 512;

// One boundary borrowed from a profile: a polygon, a circle or a wire slot. Never null.
struct BoundaryRef : std::variant<const Polygon*, const Circle*, const WireSlot*> {
  using variant::variant;

  [[nodiscard]] static BoundaryRef of(const Contour& contour) noexcept;
  [[nodiscard]] static BoundaryRef of(const ProfileBoundary& boundary) noexcept;
  [[nodiscard]] static BoundaryRef of(const WireSlot& slot) noexcept { return &slot; }

  [[nodiscard]] const Polygon* polygon() const noexcept;
  [[nodiscard]] const Circle* circle() const noexcept;
  [[nodiscard]] const WireSlot* slot() const noexcept;
};

// The holes of a view: the contours of a version 1 profile, the boundaries of a version 2 one, or
// a list of references a caller formed (the cuts of a pocket).
class HoleList {
 public:
  HoleList() = default;
  HoleList(std::span<const Contour> holes) noexcept : holes_(holes) {}
  HoleList(std::span<const ProfileBoundary> holes) noexcept : holes_(holes) {}
  HoleList(std::span<const BoundaryRef> holes) noexcept : holes_(holes) {}

  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  // Hole i, counted from 0 (its contour number is i + 1). Out of range ends the program.
  [[nodiscard]] BoundaryRef operator[](std::size_t i) const;

 private:
  std::variant<std::span<const Contour>, std::span<const ProfileBoundary>,
               std::span<const BoundaryRef>>
      holes_;
};

// A profile as the checks and builders see it; it borrows from the profile it was formed from.
struct ProfileView {
  BoundaryRef outer;
  HoleList holes;
  std::string_view schema;
  std::int64_t depth_nm = 0;

  // A version 1 profile: schema "xy-profile-nm-v1".
  [[nodiscard]] static ProfileView of(const Profile& profile) noexcept;
  // A version 2 or "many" profile: schema "xy-profile-nm-v2" unless the caller names another.
  [[nodiscard]] static ProfileView of(const ProfileV2& profile,
                                      std::string_view schema = kProfileSchemaV2) noexcept;

  // Boundary k: 0 the outer, k ≥ 1 hole k.
  [[nodiscard]] BoundaryRef boundary(std::size_t k) const;
  [[nodiscard]] bool outer_is_slot() const noexcept { return outer.slot() != nullptr; }
};

// Depth, at most 32 holes, each boundary, then the pairs. Nothing, or the first ProfileError.
[[nodiscard]] std::expected<void, ProfileError> validate_profile(const Profile& profile);
[[nodiscard]] std::expected<void, ProfileError> validate_profile(const ProfileView& view);

// validate_profile, then the budget pass with the budget 4096.
[[nodiscard]] std::expected<void, ProfileError> check_profile_bounds(const Profile& profile);
[[nodiscard]] std::expected<void, ProfileError> check_profile_bounds(const ProfileView& view);

// The same rules for a profile whose boundaries may be slots, with the caller's hole limit (32,
// or 512 for "many" profiles, which filter the pair pass by bounding boxes above 32 holes).
[[nodiscard]] std::expected<void, ProfileError> validate_profile_v2_geometry(
    const ProfileView& view, std::size_t hole_limit);

// validate_profile_v2_geometry, then the budget pass with `sample_budget`.
[[nodiscard]] std::expected<void, ProfileError> check_profile_v2_budget(
    const ProfileView& view, std::size_t hole_limit, std::uint64_t sample_budget);

// A pocket's outline (outer boundary and the boundaries of its cuts): the version 1 rules with at
// most 32 holes.
[[nodiscard]] std::expected<void, ProfileError> validate_pocket_profile(const ProfileView& view);

// The geometric checks of one contour without its ids: too_few_vertices, coordinates or a ring
// refusal, with `contour` 0.
[[nodiscard]] std::expected<void, ProfileError> validate_contour(const Contour& contour);

// Where two boundaries meet: the edge of each (0 for a circle or slot).
struct TouchAt {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend bool operator==(const TouchAt&, const TouchAt&) = default;
};

// None when the boundaries share no point, else the first meeting edge pair: for two polygons
// the first edge of `first` that meets any edge of `second`, paired with the first such edge.
// Expects boundaries that passed the per-boundary checks.
[[nodiscard]] std::optional<TouchAt> boundaries_touch(BoundaryRef first, BoundaryRef second);

// Whether the representative point of `inner` (a polygon's first vertex, the rim point of a
// circle at angle 0, the same point of a slot's end with the larger x, then y) lies strictly
// inside `outer`. Meaningful once the two are known not to touch.
[[nodiscard]] bool boundary_inside(BoundaryRef outer, BoundaryRef inner);

// None when `hole` keeps clear of the sampled outline of an outer circle or slot (an outer
// polygon is always clear), else the hole's edge (0 for a circle or slot) where it does not.
[[nodiscard]] std::optional<std::uint32_t> hole_clear_of_outer(BoundaryRef outer, BoundaryRef hole);

// A boundary's bounding box in doubled coordinates (half nanometres), round shapes included.
struct BoxTwice {
  std::int64_t min_x = 0;
  std::int64_t max_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_y = 0;
  friend bool operator==(const BoxTwice&, const BoxTwice&) = default;
};

[[nodiscard]] BoxTwice contour_box_twice(BoundaryRef boundary);

}  // namespace hv::profiles
