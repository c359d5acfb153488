// Planning of a pocket: a stock outline of constant thickness with up to 32 cuts that go
// through, stop at a depth from the top or the bottom, or are counterbored. The plan holds the
// exact volume terms of the solid, the area terms of its top and bottom faces, and per cut the
// height range it occupies and the floor (or counterbore shoulder) it leaves. Also the pocket's
// canonical input bytes and its boundary vertex budget.
//
// pocket_profile fails with a PocketError, the first failure in planning order: the outline and
// cut validation (the codes of ProfileErrorKind with its numbers, a cut touching the outline as
// code 14), the counterbore checks (16, 17 with a detail), then per cut in order its id (15), its
// depth (16), a slot's measure (0) and any 128-bit overflow (19). The other functions do not fail.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/solids/stock.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

inline constexpr std::string_view kPocketSchema = "xy-pocket-nm-v1";

// A failure of the pocket code: a code and four data words. Codes 0 to 13 are the validation
// kinds of profile_error.hpp with their words {a, b, c, contour}, where contour is the boundary
// (0 the outline, k cut k − 1); the pocket's own codes are listed below.
struct PocketError {
  std::uint8_t code = 0;
  std::array<std::uint64_t, 4> data{};
  friend bool operator==(const PocketError&, const PocketError&) = default;
};

namespace pocket_code {
inline constexpr std::uint8_t kSlotDepth = 0;        // a slot's measure refused {_, _, _, boundary}
inline constexpr std::uint8_t kTouchesOutline = 14;  // planning: a cut meets the outline {cut}
inline constexpr std::uint8_t kBudget = 14;          // faces: the vertex budget above 4096 {n}
inline constexpr std::uint8_t kCutId = 15;           // a bad or repeated cut id {cut}
inline constexpr std::uint8_t kDepth = 16;           // a depth not strictly inside (0, T) {cut, 0}
inline constexpr std::uint8_t kCounterbore = 17;     // {cut, detail} with the details below
inline constexpr std::uint8_t kFaces = 18;           // the faces and walls do not close
inline constexpr std::uint8_t kOverflow = 19;        // a volume or face term beyond 128 bits
}  // namespace pocket_code

// A ProfileError as the pocket error of the same code and numbers.
[[nodiscard]] PocketError pocket_error_of(const profiles::ProfileError& error) noexcept;

// Details of code 17.
enum class CounterboreDetail : std::uint8_t {
  not_circle = 0,  // the cut's boundary is not a circle
  diameter = 1,    // the counterbore is not wider than its pilot
  wall_id = 2,     // a bad wall id, or one equal to a counterbore cut's circle id
};

// Twice the straight-edged area and the sum of squared diameters of a face: its area is
// polygon_twice / 2 + π · diameter_squared / 4.
struct FaceTerms {
  profiles::Int128 polygon_twice = 0;
  profiles::Int128 diameter_squared = 0;
  friend bool operator==(const FaceTerms&, const FaceTerms&) = default;
};

// Which way a planar face looks: up (+z) or down (−z); a cut through the whole thickness leaves
// no floor.
enum class FloorFacing : std::uint8_t {
  up = 0,
  down = 1,
  none = 2,
};

// One cut of a plan; its texts borrow from the stock.
struct PocketCutPlan {
  std::optional<std::string_view> counterbore_wall_id;
  // The counterbore circle's height range; meaningful for counterbores only.
  std::int64_t counterbore_lo = 0;
  std::int64_t counterbore_hi = 0;
  std::string_view cut_id;
  // The floor (or shoulder) face: meaningful when it faces up or down.
  FaceTerms floor;
  std::int64_t floor_z = 0;
  FloorFacing floor_facing = FloorFacing::none;
  // The height range of the part of the cut with the cut's own boundary.
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  friend bool operator==(const PocketCutPlan&, const PocketCutPlan&) = default;
};

// The plan of a stock; it borrows the stock (never null) and lives no longer than it.
struct PocketPlan {
  // The solid's volume is volume.polygon_twice / 2 + π · volume.diameter_squared / 4 nm³.
  FaceTerms volume;
  FaceTerms top;
  FaceTerms bottom;
  const Stock* stock = nullptr;
  std::vector<PocketCutPlan> cuts;  // one per cut, in cut order
};

[[nodiscard]] std::expected<PocketPlan, PocketError> pocket_profile(const Stock& stock);

// The pocket's canonical bytes: the stock profile under "xy-pocket-nm-v1", then per cut its id
// and its limit.
void hash_pocket_input(const Stock& stock, platform::Sha256& hasher);

// The boundary vertices of the solid: the sample count of the outline and of every cut boundary,
// and of every counterbore circle.
[[nodiscard]] std::uint64_t pocket_vertex_budget(const PocketPlan& plan) noexcept;

// The ids of the cuts an error names: for codes 14 to 17 the cut of its first word; for the
// validation codes the cut of its boundary number, and for 11 and 13 also the cut of the other
// boundary it names; none for a number that names the outline or no cut.
[[nodiscard]] std::array<std::optional<std::string_view>, 2> pocket_error_cut_ids(
    const PocketError& error, std::span<const Cut> cuts);

}  // namespace hv::solids
