/*
 * Repeats one hole of a profile as a grid, around a centre or across a mirror line, and appends
 * the copies to the profile's holes. apply_pattern_feature drives the work: it validates the
 * input, finds the source hole by a wall id, has expand_pattern turn the layout into placements,
 * and lets a CopyPlacer move the points and derive the ids of each copy. The finished profile is
 * validated again as a whole, and an error there is traced back to the copy that caused it. All
 * arithmetic is on integers, with centres and mirror lines held doubled so that they can lie on
 * half nanometres.
 */
#include "compute/solids/pattern.hpp"

#include <algorithm>
#include <numeric>

#include "compute/profiles/profile_validation.hpp"
#include "compute/profiles/slot.hpp"
#include "compute/solids/profile_many.hpp"
#include "curves/identifier.hpp"

namespace hv::solids {
namespace {

constexpr profiles::Int128 kCoordinateLimit = 1'000'000'000'000;
// Twice the coordinate limit, for values held doubled and for grid steps, since two points in
// range can lie that far apart.
constexpr profiles::Int128 kDoubledLimit = 2'000'000'000'000;
// Counts positions with the source among them, so 1024 positions mean at most 1023 copies.
constexpr std::size_t kMaxPositions = 1024;
constexpr std::size_t kMaxIdBytes = 32;
// The number 1.0 in fixed point with 62 fraction bits, the scale of the sines and cosines below.
constexpr profiles::Int128 kQ62 = profiles::Int128{1} << 62;
// π · 2^61, rounded down: the Q62 value of π/2.
constexpr profiles::Int128 kHalfPiQ62 = 7244019458077122842;

PatternError error_of(PatternErrorKind kind) { return PatternError{.kind = kind}; }

PatternError copy_error(PatternErrorKind kind, profiles::CopyIndex copy) {
  return PatternError{.kind = kind, .copy = copy};
}

PatternError pair_error(PatternErrorKind kind, PatternPair pair) {
  return PatternError{.kind = kind, .pair = pair};
}

bool within(profiles::Int128 value, profiles::Int128 limit) {
  return value >= -limit && value <= limit;
}

bool valid_short_id(std::string_view id) {
  return id.size() <= kMaxIdBytes && curves::is_valid_id(id);
}

int sign_of(profiles::Int128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The doubled coordinate C plus the doubled Q62 offset X, halved and rounded to the nearest
// nanometre: a tie goes the way of `w` (the sign of X, or the caller's direction when X is 0).
std::int64_t round_half_coordinate(std::int64_t c, profiles::Int128 x, int fallback_sign) {
  const profiles::Int128 magnitude = x < 0 ? -x : x;
  const bool odd = (c & 1) != 0;
  // X is doubled and in Q62, so a shift by 63 gives whole nanometres. An even C lies on a whole
  // nanometre and the offset is rounded to nearest; an odd C lies on a half, so the offset is cut
  // down and the missing half added below.
  const profiles::Int128 p = (magnitude + (odd ? 0 : kQ62)) >> 63;
  const int w = x != 0 ? sign_of(x) : fallback_sign;
  // With a nonzero `w` the sum is even and the halving exact. C = 3 (1.5 nm) with an offset of 1
  // nm gives p = 1 and 3 + 3 = 6, so the tie at 2.5 goes to 3; with the offset at −1 nm it gives
  // 0.
  const profiles::Int128 o = profiles::Int128{c} + w * (2 * p + (odd ? 1 : 0));
  return static_cast<std::int64_t>(o / 2);
}

std::expected<std::vector<PatternCopy>, PatternError> grid_pattern(const GridLayout& grid,
                                                                   std::size_t copy_limit) {
  // Multiplied as size_t so that two large counts can't wrap. The check after it also holds each
  // count to 1 through 1024, which the 16-bit loop counters below rely on.
  const std::size_t cells = std::size_t{grid.first_count} * grid.second_count;
  if (cells < 1 || cells > kMaxPositions)
    return std::unexpected(error_of(PatternErrorKind::count_range));
  for (const PatternPair cell : grid.skipped_cells) {
    // Cell (0, 0) is the source itself and can't be skipped. With the other cells held inside the
    // grid, the subtraction in the copy count below can't fall under zero.
    if ((cell[0] == 0 && cell[1] == 0) || cell[0] >= grid.first_count ||
        cell[1] >= grid.second_count) {
      return std::unexpected(pair_error(PatternErrorKind::skip_cell, cell));
    }
  }
  const auto step_in_range = [](profiles::Point2 step) {
    return within(step.x, kDoubledLimit) && within(step.y, kDoubledLimit);
  };
  // The step of a direction with a single position is never applied, so its value is not checked.
  if ((grid.first_count > 1 && !step_in_range(grid.first_step_nm)) ||
      (grid.second_count > 1 && !step_in_range(grid.second_step_nm))) {
    return std::unexpected(error_of(PatternErrorKind::steps));
  }
  // Reaching the limit is already too much, as the source takes one hole of its own: with a limit
  // of 32, 31 copies pass and 32 are refused.
  if (cells - 1 - grid.skipped_cells.size() >= copy_limit) {
    return std::unexpected(error_of(PatternErrorKind::too_many_copies));
  }
  // Starts with the source at offset zero, so a copy that lands back on the source counts as an
  // overlap too.
  std::map<std::pair<profiles::Int128, profiles::Int128>, PatternPair> offsets{
      {{0, 0}, PatternPair{0, 0}}};
  std::vector<PatternCopy> copies;
  for (std::uint16_t j = 0; j < grid.second_count; ++j) {
    for (std::uint16_t i = 0; i < grid.first_count; ++i) {
      const PatternPair cell{i, j};
      if ((i == 0 && j == 0) || grid.skipped_cells.contains(cell)) continue;
      const profiles::Int128 dx =
          profiles::Int128{i} * grid.first_step_nm.x + profiles::Int128{j} * grid.second_step_nm.x;
      const profiles::Int128 dy =
          profiles::Int128{i} * grid.first_step_nm.y + profiles::Int128{j} * grid.second_step_nm.y;
      // Steps (10, 0) and (20, 0) with counts 3 and 2 put cells (2, 0) and (0, 1) both at (20, 0);
      // the error names (0, 1) and, as the earlier one, (2, 0).
      const auto [at, inserted] = offsets.emplace(std::pair{dx, dy}, cell);
      if (!inserted) {
        return std::unexpected(
            PatternError{.kind = PatternErrorKind::overlap, .pair = cell, .earlier = at->second});
      }
      // The first number of the index tells the layout: 0 for a grid, 1 for a circular pattern, 2
      // for a mirror.
      copies.push_back(PatternCopy{profiles::CopyIndex{0, i, j}, placements::Translate{dx, dy}});
    }
  }
  const profiles::Point2 first = grid.first_step_nm;
  const profiles::Point2 second = grid.second_step_nm;
  // Degenerate steps are tested after the cells, so a real overlap is reported first. What is left
  // are cases without a collision: a zero step whose colliding cells are skipped, or steps (10, 0)
  // and (30, 0) with counts 3 and 2, which give six distinct offsets on one line.
  const bool zero_first = grid.first_count > 1 && first == profiles::Point2{};
  const bool zero_second = grid.second_count > 1 && second == profiles::Point2{};
  // The cross product is zero for parallel steps. Its factors reach 2 · 10^12, so the products
  // need more than 64 bits.
  const bool parallel =
      grid.first_count > 1 && grid.second_count > 1 &&
      profiles::Int128{first.x} * second.y == profiles::Int128{first.y} * second.x;
  if (zero_first || zero_second || parallel)
    return std::unexpected(error_of(PatternErrorKind::steps));
  return copies;
}

}  // namespace

// The limit is on all holes of the finished profile, not on the copies alone.
std::size_t pattern_hole_limit(PatternMember member) noexcept {
  return member == PatternMember::v2 ? 32 : 512;
}

// Splits the turn into whole quarters `q` and a rest of t/n of a quarter, then works on an angle
// of at most 45 degrees. The denominator must not be zero. For 1/3 of a turn, q = 1 and t/n = 1/3,
// an angle of 30 degrees; the quarter then turns (0.866, 0.5) into (−0.5, 0.866).
std::array<profiles::Int128, 2> turn_cos_sin_q62(std::uint16_t numerator,
                                                 std::uint16_t denominator) {
  const profiles::Int128 n = denominator;
  const profiles::Int128 quarter_turns = 4 * profiles::Int128{numerator};
  const int q = static_cast<int>((quarter_turns / n) % 4);
  const profiles::Int128 t = quarter_turns % n;
  // Folds the rest about 45 degrees, which keeps the series argument small; the swap below undoes
  // it. At j = 0 the series is skipped, so whole quarter turns come out exact.
  const profiles::Int128 j = std::min(t, n - t);
  profiles::Int128 cos = kQ62;
  profiles::Int128 sin = 0;
  if (j != 0) {
    const profiles::Int128 x = (j * kHalfPiQ62 + n / 2) / n;
    const profiles::Int128 x2 = (x * x + (kQ62 >> 1)) / kQ62;
    profiles::Int128 c = kQ62;
    profiles::Int128 s = x;
    cos = c;
    sin = s;
    // Taylor series, each term made from the one before. The terms stay non-negative and the sign
    // is applied apart, so adding half the divisor rounds to nearest. With the angle at most 45
    // degrees, the twelfth terms are far below one unit of Q62.
    for (profiles::Int128 m = 1; m <= 12; ++m) {
      const profiles::Int128 c_divisor = (2 * m) * (2 * m - 1) * kQ62;
      const profiles::Int128 s_divisor = (2 * m) * (2 * m + 1) * kQ62;
      c = (c * x2 + c_divisor / 2) / c_divisor;
      s = (s * x2 + s_divisor / 2) / s_divisor;
      const profiles::Int128 sign = (m % 2 == 0) ? 1 : -1;
      cos += sign * c;
      sin += sign * s;
    }
    // At 45 degrees the two values must be equal, and at 30 degrees the sine exactly one half. The
    // series may miss by a last bit, which would be enough to tip a rounding tie in turn_point.
    if (2 * j == n) {
      sin = cos;
    } else if (3 * j == n) {
      sin = kQ62 >> 1;
    }
  }
  // Past 45 degrees the folded angle is the complement, so the two trade places: 1/6 of a turn has
  // t/n = 4/6, is worked out at 30 degrees and swapped to (0.5, 0.866).
  if (2 * t > n) std::swap(cos, sin);
  switch (q) {
    case 1:
      return {-sin, cos};
    case 2:
      return {-cos, -sin};
    case 3:
      return {sin, -cos};
    default:
      return {cos, sin};
  }
}

// Turns counter-clockwise about the centre and rounds once, at the end. About the doubled centre
// (1, 0) a quarter turn takes (3, 0) to exactly (0.5, 2.5), which rounds to (0, 3).
profiles::Point2 turn_point(profiles::Point2 point, profiles::Point2 center_twice_nm,
                            std::uint16_t numerator, std::uint16_t denominator) {
  const auto [cos, sin] = turn_cos_sin_q62(numerator, denominator);
  // Doubled distances from the centre stay whole numbers even when the centre lies on a half
  // nanometre.
  const profiles::Int128 g = 2 * profiles::Int128{point.x} - center_twice_nm.x;
  const profiles::Int128 h = 2 * profiles::Int128{point.y} - center_twice_nm.y;
  const profiles::Int128 x = g * cos - h * sin;
  const profiles::Int128 y = g * sin + h * cos;
  // When one offset is zero, the direction of counter-clockwise travel (−y, x) settles its tie, so
  // a half-nanometre centre still gives a definite result.
  return profiles::Point2{round_half_coordinate(center_twice_nm.x, x, sign_of(-y)),
                          round_half_coordinate(center_twice_nm.y, y, sign_of(x))};
}

std::expected<std::vector<PatternCopy>, PatternError> circular_pattern(
    const profiles::ProfileBoundary& source, profiles::Point2 center_twice_nm, std::uint16_t count,
    bool clockwise, const std::set<PatternPair>& skipped_turns, std::size_t copy_limit) {
  if (count < 1 || count > kMaxPositions) {
    return std::unexpected(error_of(PatternErrorKind::count_range));
  }
  if (!within(center_twice_nm.x, kDoubledLimit) || !within(center_twice_nm.y, kDoubledLimit)) {
    return std::unexpected(error_of(PatternErrorKind::center_range));
  }
  const profiles::Contour* contour = std::get_if<profiles::Contour>(&source);
  const profiles::Circle* circle =
      contour != nullptr ? std::get_if<profiles::Circle>(contour) : nullptr;
  // The copies are shifted and not rotated, which gives the right shape only for a circle.
  if (circle == nullptr) return std::unexpected(error_of(PatternErrorKind::not_circle));
  const profiles::Point2 centre = circle->center_nm;
  // A source on the centre would be turned onto itself by every step.
  if (profiles::Int128{2} * centre.x == center_twice_nm.x &&
      profiles::Int128{2} * centre.y == center_twice_nm.y) {
    return std::unexpected(error_of(PatternErrorKind::center_on_source));
  }
  for (const PatternPair turn : skipped_turns) {
    // Zero is tested first, as the remainder would divide by it. Only the denominator is checked:
    // 2/4 passes for a count of 8 but skips nothing, since the copies are named in lowest terms.
    if (turn[1] == 0 || count % turn[1] != 0) {
      return std::unexpected(pair_error(PatternErrorKind::skip_ratio, turn));
    }
  }
  // Skipped turns that name no copy still count, so the difference may fall below zero.
  const auto remaining =
      static_cast<std::int64_t>(count) - 1 - static_cast<std::int64_t>(skipped_turns.size());
  if (remaining >= static_cast<std::int64_t>(copy_limit)) {
    return std::unexpected(error_of(PatternErrorKind::too_many_copies));
  }
  std::vector<PatternCopy> copies;
  for (std::uint16_t step = 1; step < count; ++step) {
    // A clockwise step is written as the counter-clockwise turn to the same place: with a count of
    // 6, the first clockwise step is 5/6. The direction changes the order of the copies, not the
    // fractions they get.
    const std::uint16_t u = clockwise ? static_cast<std::uint16_t>(count - step) : step;
    // Lowest terms give a position the same index whatever the count: step 2 of 6 and step 1 of 3
    // are both 1/3. The skipped turns are matched in this form.
    const std::uint16_t g = static_cast<std::uint16_t>(std::gcd(u, count));
    const PatternPair fraction{static_cast<std::uint16_t>(u / g),
                               static_cast<std::uint16_t>(count / g)};
    if (skipped_turns.contains(fraction)) continue;
    const profiles::Point2 turned = turn_point(centre, center_twice_nm, fraction[0], fraction[1]);
    copies.push_back(PatternCopy{profiles::CopyIndex{1, fraction[0], fraction[1]},
                                 placements::Translate{profiles::Int128{turned.x} - centre.x,
                                                       profiles::Int128{turned.y} - centre.y}});
  }
  return copies;
}

std::expected<std::vector<PatternCopy>, PatternError> expand_pattern(
    const PatternLayout& layout, std::size_t copy_limit, const profiles::ProfileBoundary& source) {
  // A mirror makes a single copy and ignores the copy limit here; the hole count in
  // apply_pattern_feature still covers it.
  if (const auto* mirror = std::get_if<MirrorLayout>(&layout)) {
    return std::vector<PatternCopy>{PatternCopy{
        profiles::CopyIndex{2, 0, 0}, placements::Mirror{mirror->reflects_x, mirror->at_twice_nm}}};
  }
  if (const auto* grid = std::get_if<GridLayout>(&layout)) return grid_pattern(*grid, copy_limit);
  const auto& circular = std::get<CircularLayout>(layout);
  return circular_pattern(source, circular.center_twice_nm, circular.count, circular.clockwise,
                          circular.skipped_turns, copy_limit);
}

std::expected<profiles::Point2, PatternError> place_point(const CopyPlacement& placement,
                                                          profiles::Point2 point,
                                                          profiles::CopyIndex copy) {
  // Works in 128 bits and checks the range before narrowing, so a large offset is refused and
  // can't wrap.
  profiles::Int128 x = point.x;
  profiles::Int128 y = point.y;
  if (const auto* move = std::get_if<placements::Translate>(&placement)) {
    x += move->dx;
    y += move->dy;
  } else {
    const auto& mirror = std::get<placements::Mirror>(placement);
    if (mirror.reflects_x) {
      // The line is held doubled, so the reflection is one subtraction: a line at 2.5 nm is stored
      // as 5 and takes 1 to 4.
      x = profiles::Int128{mirror.at_twice_nm} - x;
    } else {
      y = profiles::Int128{mirror.at_twice_nm} - y;
    }
  }
  if (!within(x, kCoordinateLimit) || !within(y, kCoordinateLimit)) {
    return std::unexpected(copy_error(PatternErrorKind::copy_range, copy));
  }
  return profiles::Point2{static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

std::expected<std::string, PatternError> insert_derived_wall_id(const PatternFeature& feature,
                                                                PatternMember member,
                                                                profiles::CopyIndex copy,
                                                                CopyWallMap& walls,
                                                                std::string_view source_id) {
  // Only the planner member takes the feature's overrides into account. Either way the id must
  // pass the same test before it is recorded, as a source id near 32 bytes can grow too long.
  std::string candidate =
      member == PatternMember::planner
          ? profiles::pattern_copy_id(feature.id, feature.overrides, copy, source_id)
          : profiles::derived_wall_id(feature.id, copy, source_id);
  if (!valid_short_id(candidate)) {
    return std::unexpected(PatternError{
        .kind = PatternErrorKind::derived_id, .copy = copy, .source_id = std::string(source_id)});
  }
  walls.insert_or_assign(std::string(source_id), candidate);
  return candidate;
}

PatternError relocate_validation_error(std::size_t input_holes, std::span<const CopyRecord> copies,
                                       const profiles::ProfileError& error) {
  // Contours count the outer boundary as 0, then the input holes, then the copies in order: with 3
  // input holes, contour 4 is copy 0. The first test also keeps the subtraction from wrapping.
  const auto copy_at = [&](std::size_t contour) -> const CopyRecord* {
    if (contour < input_holes + 1 || contour - input_holes - 1 >= copies.size()) return nullptr;
    return &copies[contour - input_holes - 1];
  };
  const CopyRecord* copy = copy_at(error.contour);
  if (copy == nullptr)
    return PatternError{.kind = PatternErrorKind::profile_invalid, .profile = error};
  if (error.kind == profiles::ProfileErrorKind::invalid_id) {
    return copy_error(PatternErrorKind::copy_id, copy->index);
  }
  PatternError relocated{
      .kind = PatternErrorKind::copy_invalid, .profile = error, .copy = copy->index};
  std::optional<std::size_t> other;
  // The second contour sits in `b` for a touching error and in `a` for a nested one. If it is the
  // outer boundary or an input hole, `other_copy` stays unset.
  if (error.kind == profiles::ProfileErrorKind::touching) other = error.b;
  if (error.kind == profiles::ProfileErrorKind::nested) other = error.a;
  if (other) {
    if (const CopyRecord* other_copy = copy_at(*other)) relocated.other_copy = other_copy->index;
  }
  return relocated;
}

namespace {

// Places one copy of the source boundary, deriving its ids in the order the copy is read.
class CopyPlacer {
 public:
  // Holds references to the feature and the copy, so both must outlive the placer. The wall map
  // builds up over one placement, which is why each copy gets its own placer.
  CopyPlacer(const PatternFeature& feature, PatternMember member, const PatternCopy& copy)
      : feature_(feature), member_(member), copy_(copy) {}

  // The first refusal ends the placement, so the order of the steps decides which error a caller
  // sees: a circle derives its id before moving its centre, while a polygon moves its vertices
  // before deriving edge ids.
  std::expected<profiles::ProfileBoundary, PatternError> place(
      const profiles::ProfileBoundary& source) {
    if (const profiles::WireSlot* slot = source.as_slot()) return place_slot(*slot);
    const profiles::Contour& contour = std::get<profiles::Contour>(source);
    if (const profiles::Circle* circle = std::get_if<profiles::Circle>(&contour)) {
      auto id = derive(circle->id);
      if (!id) return std::unexpected(id.error());
      auto centre = point(circle->center_nm);
      if (!centre) return std::unexpected(centre.error());
      return profiles::ProfileBoundary{
          profiles::Contour{profiles::Circle{*id, *centre, circle->diameter_nm}}};
    }
    const profiles::Polygon& polygon = std::get<profiles::Polygon>(contour);
    profiles::Polygon placed;
    placed.vertices_nm.reserve(polygon.vertices_nm.size());
    // Vertices and edge ids keep the source order, so vertex k still goes with edge k. A mirrored
    // polygon therefore runs round the other way.
    for (const profiles::Point2 vertex : polygon.vertices_nm) {
      auto moved = point(vertex);
      if (!moved) return std::unexpected(moved.error());
      placed.vertices_nm.push_back(*moved);
    }
    placed.edge_ids.reserve(polygon.edge_ids.size());
    for (const std::string& edge : polygon.edge_ids) {
      auto id = derive(edge);
      if (!id) return std::unexpected(id.error());
      placed.edge_ids.push_back(std::move(*id));
    }
    return profiles::ProfileBoundary{profiles::Contour{std::move(placed)}};
  }

  // Empties the placer's map, so call it once, after a successful place.
  CopyWallMap take_walls() { return std::move(walls_); }

 private:
  std::expected<std::string, PatternError> derive(std::string_view source_id) {
    return insert_derived_wall_id(feature_, member_, copy_.index, walls_, source_id);
  }

  std::expected<profiles::Point2, PatternError> point(profiles::Point2 p) const {
    return place_point(copy_.placement, p, copy_.index);
  }

  std::expected<profiles::ProfileBoundary, PatternError> place_slot(
      const profiles::WireSlot& slot) {
    std::array<profiles::End, 2> ends;
    for (std::size_t e = 0; e < 2; ++e) {
      auto centre_id = derive(slot.ends[e].center_id);
      if (!centre_id) return std::unexpected(centre_id.error());
      auto wall_id = derive(slot.ends[e].wall_id);
      if (!wall_id) return std::unexpected(wall_id.error());
      auto centre = point(slot.ends[e].center_nm);
      if (!centre) return std::unexpected(centre.error());
      ends[e] = profiles::End{std::move(*centre_id), *centre, std::move(*wall_id)};
    }
    std::array<std::string, 2> sides;
    for (std::size_t s = 0; s < 2; ++s) {
      auto side = derive(slot.sides[s]);
      if (!side) return std::unexpected(side.error());
      sides[s] = std::move(*side);
    }
    // A reflection across a line along the slot turns its lower (left) side into the upper
    // (right) one.
    if (const auto* mirror = std::get_if<placements::Mirror>(&copy_.placement)) {
      // A horizontal slot mirrored in y, or an upright one mirrored in x, swaps its sides; a
      // horizontal slot mirrored in x keeps its lower side below. The wall map is already filled
      // and still leads from each source id to its derived id.
      const bool horizontal = slot.ends[0].center_nm.y == slot.ends[1].center_nm.y;
      if (horizontal != mirror->reflects_x) std::swap(sides[0], sides[1]);
    }
    auto formed = profiles::WireSlot::validate(std::move(ends), std::move(sides), slot.diameter_nm);
    if (!formed) {
      // Clashing or malformed ids are reported as the copy's id error, and any other refusal of
      // the slot as a range error.
      const bool id_refusal = formed.error() == profiles::SlotError::invalid_id ||
                              formed.error() == profiles::SlotError::duplicate_id;
      return std::unexpected(copy_error(
          id_refusal ? PatternErrorKind::copy_id : PatternErrorKind::copy_range, copy_.index));
    }
    return profiles::ProfileBoundary{std::move(*formed)};
  }

  const PatternFeature& feature_;
  PatternMember member_;
  const PatternCopy& copy_;
  CopyWallMap walls_;
};

// Circles and slots count as zero vertices toward the polygon limit.
std::size_t polygon_vertices(const profiles::ProfileBoundary& boundary) {
  const profiles::Contour* contour = std::get_if<profiles::Contour>(&boundary);
  const profiles::Polygon* polygon =
      contour != nullptr ? std::get_if<profiles::Polygon>(contour) : nullptr;
  return polygon != nullptr ? polygon->vertices_nm.size() : 0;
}

}  // namespace

std::expected<PatternResult, PatternError> apply_pattern_feature(const PatternFeature& feature,
                                                                 const profiles::ProfileV2& profile,
                                                                 PatternMember member) {
  const std::size_t limit = pattern_hole_limit(member);
  // The input is validated before any copy is made, so an error here belongs to the caller's
  // profile and keeps its own contour numbers.
  if (auto valid =
          profiles::validate_profile_v2_geometry(profiles::ProfileView::of(profile), limit);
      !valid) {
    return std::unexpected(
        PatternError{.kind = PatternErrorKind::profile_invalid, .profile = valid.error()});
  }
  if (!valid_short_id(feature.id))
    return std::unexpected(error_of(PatternErrorKind::invalid_pattern_id));
  // Any wall id of a hole selects the whole hole, and the first match wins. The outer boundary is
  // not searched, so it can't be patterned.
  const auto source_at = std::find_if(profile.holes.begin(), profile.holes.end(),
                                      [&](const profiles::ProfileBoundary& hole) {
                                        return boundary_has_wall_id(hole, feature.source_wall_id);
                                      });
  if (source_at == profile.holes.end()) {
    return std::unexpected(error_of(PatternErrorKind::missing_source));
  }
  // Refers into the input profile, not into the result, so appending holes to the result below
  // can't invalidate it.
  const profiles::ProfileBoundary& source = *source_at;
  auto copies = expand_pattern(feature.layout, limit, source);
  if (!copies) return std::unexpected(copies.error());

  const std::size_t holes = profile.holes.size();
  std::size_t vertices =
      polygon_vertices(profile.outer) + copies->size() * polygon_vertices(source);
  for (const profiles::ProfileBoundary& hole : profile.holes) vertices += polygon_vertices(hole);
  // The layout limit covered the source and its copies alone; this one adds the other holes. With
  // a limit of 32, 10 holes and 25 copies pass the first check but fail here at 35.
  if (holes + copies->size() > limit || vertices > profiles::kPolygonVertexLimit) {
    return std::unexpected(error_of(PatternErrorKind::too_many_copies));
  }

  PatternResult result{profile, {}};
  result.copies.reserve(copies->size());
  for (const PatternCopy& copy : *copies) {
    CopyPlacer placer(feature, member, copy);
    auto placed = placer.place(source);
    if (!placed) return std::unexpected(placed.error());
    // Read before the append, so it is the index the new hole is about to get.
    const std::size_t position = result.profile.holes.size();
    result.profile.holes.push_back(std::move(*placed));
    result.copies.push_back(CopyRecord{position, placer.take_walls(), copy.index});
  }
  if (auto valid =
          profiles::validate_profile_v2_geometry(profiles::ProfileView::of(result.profile), limit);
      !valid) {
    // Takes the hole count from before the copies and relies on `copies` being in the order the
    // holes were appended; either one out of step would blame the wrong copy.
    return std::unexpected(relocate_validation_error(holes, result.copies, valid.error()));
  }
  return result;
}

}  // namespace hv::solids
