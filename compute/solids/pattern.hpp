// Pattern features: one hole of a version 2 profile repeated as a grid of translated copies, one
// mirrored copy, or copies turned about a centre, every copied wall renamed after its source.
//
// All placement is integer arithmetic; a circular copy is turned by a fixed-point series in
// 128-bit integers so that every program that places copies places the same ones. Every failure
// is a PatternError (kinds below) and the first one ends the application; the caller's profile is
// never changed. place_point fails with copy_range, insert_derived_wall_id with derived_id;
// relocate_validation_error and the pattern id checks do not fail.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compute/profiles/pattern_ids.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"

namespace hv::solids {

// A pair of unsigned 16-bit numbers: a grid cell (first, second) or a fraction (numerator,
// denominator) of a turn.
using PatternPair = std::array<std::uint16_t, 2>;

// Copies at i × first_step_nm + j × second_step_nm from the source for every cell (i, j) but (0, 0)
// and the skipped ones.
struct GridLayout {
  std::uint16_t first_count = 1;
  std::uint16_t second_count = 1;
  profiles::Point2 first_step_nm;
  profiles::Point2 second_step_nm;
  std::set<PatternPair> skipped_cells;
  friend bool operator==(const GridLayout&, const GridLayout&) = default;
};

// One copy reflected across x = at_twice_nm / 2 (reflects_x) or y = at_twice_nm / 2.
struct MirrorLayout {
  bool reflects_x = true;
  std::int64_t at_twice_nm = 0;
  friend bool operator==(const MirrorLayout&, const MirrorLayout&) = default;
};

// `count` positions on the full turn about center_twice_nm / 2, the source included.
struct CircularLayout {
  std::uint16_t count = 1;
  bool clockwise = false;
  profiles::Point2 center_twice_nm;
  std::set<PatternPair> skipped_turns;  // fractions of a turn, as (numerator, denominator)
  friend bool operator==(const CircularLayout&, const CircularLayout&) = default;
};

struct PatternLayout : std::variant<GridLayout, MirrorLayout, CircularLayout> {
  using variant::variant;
};

struct PatternFeature {
  std::string id;              // the pattern id
  std::string source_wall_id;  // a wall of the hole that is copied
  PatternLayout layout;
  // Replacement ids by (copy, source wall id); only the planner's member reads them.
  std::optional<profiles::PatternRenames> overrides;
};

namespace placements {
struct Translate {
  profiles::Int128 dx = 0;
  profiles::Int128 dy = 0;
  friend bool operator==(const Translate&, const Translate&) = default;
};
struct Mirror {
  bool reflects_x = true;
  std::int64_t at_twice_nm = 0;
  friend bool operator==(const Mirror&, const Mirror&) = default;
};
}  // namespace placements

struct CopyPlacement : std::variant<placements::Translate, placements::Mirror> {
  using variant::variant;
  friend bool operator==(const CopyPlacement& a, const CopyPlacement& b) {
    return static_cast<const variant&>(a) == static_cast<const variant&>(b);
  }
};

struct PatternCopy {
  profiles::CopyIndex index;
  CopyPlacement placement;
  friend bool operator==(const PatternCopy&, const PatternCopy&) = default;
};

// Source wall id to derived id, ordered by the source id's bytes.
using CopyWallMap = std::map<std::string, std::string, std::less<>>;

// One copy in an expanded profile.
struct CopyRecord {
  std::size_t hole = 0;  // its position in the expanded profile's holes, from 0
  CopyWallMap walls;
  profiles::CopyIndex index;
  friend bool operator==(const CopyRecord&, const CopyRecord&) = default;
};

enum class PatternErrorKind : std::uint8_t {
  profile_invalid = 0,     // profile: the validation error (its contour: 0 outer, i + 1 hole i)
  invalid_pattern_id = 1,  // the pattern id is longer than 32 bytes or not a valid identifier
  missing_source = 2,      // no hole carries the source wall id
  count_range = 3,         // grid cells or circular positions outside 1 to 1024
  skip_ratio = 4,          // pair: a skipped turn whose denominator is 0 or does not divide count
  not_circle = 5,          // a circular pattern of a source that is not a circle
  center_range = 6,        // a doubled centre coordinate beyond ±2·10^12
  center_on_source = 7,    // the centre of rotation is the source circle's centre
  skip_cell = 8,           // pair: a skipped cell that is (0, 0) or outside the grid
  overlap = 9,             // earlier, pair: two cells at the same offset
  steps = 10,              // a step beyond ±2·10^12, zero, or parallel to the other
  too_many_copies = 11,    // the member's copy, hole or polygon vertex limit
  copy_range = 12,         // copy: a placed coordinate beyond ±10^12, or a slot that will not form
  copy_id = 13,            // copy: a copy's id refused by the slot or profile checks
  derived_id = 14,         // source_id, copy: a derived id longer than 32 bytes or invalid
  copy_invalid = 15,       // profile, copy, other_copy: the expanded profile fails on a copy
};

struct PatternError {
  PatternErrorKind kind = PatternErrorKind::profile_invalid;
  profiles::ProfileError profile{};  // profile_invalid, copy_invalid
  profiles::CopyIndex copy{};        // copy_range, copy_id, derived_id, copy_invalid
  std::optional<profiles::CopyIndex>
      other_copy{};         // copy_invalid: the second contour when it is a copy
  PatternPair pair{};       // skip_ratio, skip_cell, overlap (this cell)
  PatternPair earlier{};    // overlap: the cell already at that offset
  std::string source_id{};  // derived_id
  friend bool operator==(const PatternError&, const PatternError&) = default;
};

// How apply_pattern_feature is limited and how it names copied walls: the version 2 and "many"
// members derive every id, the planner's member takes the feature's overrides first.
enum class PatternMember : std::uint8_t { v2 = 0, many = 1, planner = 2 };

// 32 for the version 2 member, else 512: the hole limit of validation and of the expansion.
[[nodiscard]] std::size_t pattern_hole_limit(PatternMember member) noexcept;

struct PatternResult {
  profiles::ProfileV2 profile;
  std::vector<CopyRecord> copies;
};

// Validates the profile, finds the first hole carrying the source wall, expands the layout,
// places each copy after the holes and validates the expanded profile.
[[nodiscard]] std::expected<PatternResult, PatternError> apply_pattern_feature(
    const PatternFeature& feature, const profiles::ProfileV2& profile, PatternMember member);

// The copies of a layout in copy order; `copy_limit` bounds their number from above (exclusive).
[[nodiscard]] std::expected<std::vector<PatternCopy>, PatternError> expand_pattern(
    const PatternLayout& layout, std::size_t copy_limit, const profiles::ProfileBoundary& source);

// The circular branch of expand_pattern.
[[nodiscard]] std::expected<std::vector<PatternCopy>, PatternError> circular_pattern(
    const profiles::ProfileBoundary& source, profiles::Point2 center_twice_nm, std::uint16_t count,
    bool clockwise, const std::set<PatternPair>& skipped_turns, std::size_t copy_limit);

// The cosine and sine of numerator/denominator of a full turn, scaled by 2^62, as the circular
// pattern computes them. The fraction must be reduced with a denominator from 1 to 1024.
[[nodiscard]] std::array<profiles::Int128, 2> turn_cos_sin_q62(std::uint16_t numerator,
                                                               std::uint16_t denominator);

// The point turned by numerator/denominator of a turn counter-clockwise about the doubled centre,
// rounded to the nearest nanometre as the circular pattern places copies.
[[nodiscard]] profiles::Point2 turn_point(profiles::Point2 point, profiles::Point2 center_twice_nm,
                                          std::uint16_t numerator, std::uint16_t denominator);

// The point moved by the placement; copy_range with `copy` when a coordinate leaves ±10^12.
[[nodiscard]] std::expected<profiles::Point2, PatternError> place_point(
    const CopyPlacement& placement, profiles::Point2 point, profiles::CopyIndex copy);

// The copy's id for `source_id` (the member's override or the derived id), recorded in `walls`;
// derived_id when it is longer than 32 bytes or not a valid identifier.
[[nodiscard]] std::expected<std::string, PatternError> insert_derived_wall_id(
    const PatternFeature& feature, PatternMember member, profiles::CopyIndex copy,
    CopyWallMap& walls, std::string_view source_id);

// The pattern failure of a validation error of the expanded profile, given the input profile's
// hole count: copy_id or copy_invalid when it concerns a copy, else profile_invalid.
[[nodiscard]] PatternError relocate_validation_error(std::size_t input_holes,
                                                     std::span<const CopyRecord> copies,
                                                     const profiles::ProfileError& error);

}  // namespace hv::solids
