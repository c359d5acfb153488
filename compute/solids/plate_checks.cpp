/*
 * Decides whether a plate or fillet is within its limits, and whether a solid reported for it
 * agrees with geometry computed here from closed formulas. Both output checks take the same path:
 * bounds first, then the expected faces and volume, then check_solid_reply, which looks up
 * reported faces by id and compares them within tolerances. The identify functions start the same
 * way but match surfaces without ids by geometry alone. Bounds must pass first, because the
 * formulas do not test their input. The plate has a corner at the origin, with width, height and
 * depth along positive x, y and z.
 */
#include "compute/solids/plate_checks.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "compute/profiles/internal/saturating.hpp"
#include "platform/check.hpp"
#include "platform/unicode.hpp"

namespace hv::solids {

namespace {

constexpr double kMinSideMm = 1;
constexpr double kMaxSideMm = 500;
constexpr double kMinHoleMm = 0.1;
constexpr double kMaxHoleMm = 500;
// Total clearance across the smaller side, 0.2 mm: a centred hole keeps at least 0.1 mm of
// material at each end. The millimetre branch of hole_fits writes the same amount as 0.2, so the
// two must change together.
constexpr std::uint32_t kHoleMarginNm = 200000;
constexpr std::uint32_t kMinRadiusNm = 100000;
constexpr std::uint32_t kRadiusMarginNm = 100000;

constexpr std::string_view kKernelPrefix = "OCCT-7.9.";
constexpr std::string_view kStepHead = "ISO-10303-21;";
constexpr std::string_view kStepTail = "END-ISO-10303-21;";
// The 13 here and the 17 below are the byte lengths of kStepHead and kStepTail, and change with
// those texts.
constexpr std::size_t kStepMinBytes = 13;
constexpr std::size_t kStepMaxBytes = 524288;
constexpr std::size_t kStepMinTrimmedBytes = 17;

bool within(double a, double b, double tol) noexcept {
  return std::fabs(a - b) <= tol;  // false for any NaN
}

// Millimetres × 1e6 rounded half away from zero, clamped to u32.
std::uint32_t to_nm(double mm) noexcept {
  return profiles::internal::round_saturating<std::uint32_t>(mm * 1e6);
}

// NaN fails both comparisons and so counts as out of range.
bool side_in_range(double mm) noexcept { return mm >= kMinSideMm && mm <= kMaxSideMm; }

// True when the size is the double nearest to a whole count of nanometres: 0.1 gives 100000, and
// 100000 / 1e6 is 0.1 again, while 0.1000004 also rounds to 100000 and then differs.
bool whole_nm(double mm) noexcept { return mm == static_cast<double>(to_nm(mm)) / 1e6; }

std::optional<profiles::JobError> check_sides(const Plate& plate) {
  for (const double side : {plate.width_mm, plate.height_mm, plate.depth_mm}) {
    if (!side_in_range(side)) return profiles::JobError::base_bounds;
  }
  return std::nullopt;
}

bool hole_fits(const Plate& plate, double diameter_mm) noexcept {
  const double m = std::min(plate.width_mm, plate.height_mm);
  // Whole sizes are compared as integers, so that rounding in m - 0.2 cannot decide the limiting
  // case: m = 10 and a 9.8 mm hole give 10000000 >= 9800000 + 200000, which fits.
  if (whole_nm(m) && whole_nm(diameter_mm)) {
    return to_nm(m) >= to_nm(diameter_mm) + kHoleMarginNm;
  }
  return diameter_mm <= m - 0.2;
}

// The steps shared by check_plate_bounds and plate_dimensions_nm: the sides, the diameter's
// range and, for an unsuppressed hole, its fit.
std::optional<profiles::JobError> check_limits(const Plate& plate) {
  if (auto failure = check_sides(plate)) return failure;
  if (!plate.hole) return std::nullopt;
  const double d = plate.hole->diameter_mm;
  // Written as a negated range so that a NaN diameter is refused too.
  if (!(d >= kMinHoleMm && d <= kMaxHoleMm)) return profiles::JobError::hole_bounds;
  // A suppressed hole must still have a diameter in range, but it is not cut and so need not fit
  // the sides.
  if (plate.hole->suppressed) return std::nullopt;
  if (!hole_fits(plate, d)) return profiles::JobError::hole_bounds;
  return std::nullopt;
}

void put_f64(platform::Sha256& h, double v) { h.update_u64_le(std::bit_cast<std::uint64_t>(v)); }

Face make_face(FaceId id, std::array<double, 3> center, std::array<double, 3> axis, double area,
               double radius) {
  return Face{id, Surface{center, axis, area, radius}};
}

// The pointer leads into the vector, so adding or erasing faces can invalidate it.
Face* face_with_id(std::vector<Face>& faces, FaceId id) {
  for (Face& face : faces) {
    if (face.id == id) return &face;
  }
  return nullptr;
}

// The length of the text without its trailing White_Space characters; a byte that does not
// decode is not white space.
std::size_t trimmed_length(std::string_view text) {
  // Scans forward by whole characters and moves end only past one that must stay: for "A" followed
  // by a space and a newline, end stops at 1 while at runs on to 3.
  std::size_t end = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const platform::DecodedChar c = platform::decode_utf8_at(text, at);
    at += c.length;
    if (!c.valid || !platform::is_white_space(c.code_point)) end = at;
  }
  return end;
}

bool step_text_fits(std::string_view step) {
  // The size limits apply to the text as received, trailing white space included; only the tail
  // test uses the trimmed text.
  if (step.size() < kStepMinBytes || step.size() > kStepMaxBytes) return false;
  if (!step.starts_with(kStepHead)) return false;
  const std::string_view trimmed = step.substr(0, trimmed_length(step));
  if (trimmed.size() < kStepMinTrimmedBytes || !trimmed.ends_with(kStepTail)) return false;
  return step.find("AUTOMOTIVE_DESIGN") != std::string_view::npos &&
         step.find("SI_UNIT(.MILLI.,.METRE.)") != std::string_view::npos;
}

double plate_volume_mm3(const Plate& plate) {
  const double r = 0.5 * effective_hole_diameter_mm(plate);
  return plate.depth_mm * (plate.width_mm * plate.height_mm - std::numbers::pi * r * r);
}

}  // namespace

double effective_hole_diameter_mm(const Plate& plate) noexcept {
  if (!plate.hole || plate.hole->suppressed) return 0;
  return plate.hole->diameter_mm;
}

std::expected<PlateSizesNm, profiles::JobError> plate_dimensions_nm(const Plate& plate) {
  if (auto failure = check_limits(plate)) return std::unexpected(*failure);
  PlateSizesNm sizes;
  if (plate.hole) {
    // This applies to a suppressed hole too, although hole_nm then stays 0.
    if (!whole_nm(plate.hole->diameter_mm)) return std::unexpected(profiles::JobError::bounds);
    if (!plate.hole->suppressed) sizes.hole_nm = to_nm(plate.hole->diameter_mm);
  }
  for (const double side : {plate.width_mm, plate.height_mm, plate.depth_mm}) {
    if (!whole_nm(side)) return std::unexpected(profiles::JobError::bounds);
  }
  sizes.width_nm = to_nm(plate.width_mm);
  sizes.height_nm = to_nm(plate.height_mm);
  sizes.depth_nm = to_nm(plate.depth_mm);
  return sizes;
}

std::optional<profiles::JobError> check_plate_bounds(const Plate& plate) {
  return check_limits(plate);
}

std::optional<profiles::JobError> check_fillet_bounds(const Fillet& fillet) {
  const auto sizes = plate_dimensions_nm(fillet.plate);
  if (!sizes) {
    // Only bounds is renamed; base_bounds and hole_bounds pass through, so the caller still learns
    // which part of the plate was refused.
    return sizes.error() == profiles::JobError::bounds ? profiles::JobError::fillet_bounds
                                                      : sizes.error();
  }
  const std::uint32_t r = fillet.radius_nm;
  if (r < kMinRadiusNm) return profiles::JobError::fillet_bounds;
  // Cannot wrap below zero: the sides have passed the 1 mm minimum, so the smaller one is at least
  // 1000000 nm.
  if (r > std::min(sizes->width_nm, sizes->height_nm) - kRadiusMarginNm) {
    return profiles::JobError::fillet_bounds;
  }
  // r is at most 500 mm here, so the sum stays far below 2^32.
  if (sizes->hole_nm != 0 &&
      sizes->hole_nm + 2 * r + kHoleMarginNm > std::max(sizes->width_nm, sizes->height_nm)) {
    // Along the longer side the rounding must end at least 0.1 mm before the centred hole begins.
    // With sides of 100 and 50 mm and a 40 mm hole, a radius of 29.9 mm just passes: 40 + 59.8 +
    // 0.2 = 100.
    return profiles::JobError::fillet_bounds;
  }
  return std::nullopt;
}

// The order and width of these fields define the digest; changing either changes the digest of
// every plate and fillet.
void hash_plate(const Plate& plate, platform::Sha256& hasher) {
  hasher.update("hv1/plate/mm");
  put_f64(hasher, plate.width_mm);
  put_f64(hasher, plate.height_mm);
  put_f64(hasher, plate.depth_mm);
  // The presence byte tells whether hole fields follow, so in a fillet's digest the radius cannot
  // be mistaken for them.
  hasher.update_u8(plate.hole ? 1 : 0);
  if (plate.hole) {
    put_f64(hasher, plate.hole->diameter_mm);
    hasher.update_u8(plate.hole->suppressed ? 1 : 0);
  }
}

void hash_fillet_input(const Fillet& fillet, platform::Sha256& hasher) {
  hasher.update("plate-origin-fillet-v1");
  hash_plate(fillet.plate, hasher);
  hasher.update_u32_le(fillet.radius_nm);
  hasher.update_u8(fillet.split_back ? 1 : 0);
}

// Axes point along the positive direction on opposite faces alike, because face_matches ignores
// the sign of the reported axis. The hole is centred, so it reduces the caps' area without moving
// their centres.
std::vector<Face> expected_plate_faces(const Plate& plate) {
  const double w = plate.width_mm;
  const double h = plate.height_mm;
  const double d = plate.depth_mm;
  const double r = 0.5 * effective_hole_diameter_mm(plate);
  const double cap = w * h - std::numbers::pi * r * r;
  std::vector<Face> faces = {
      make_face(FaceId::base_left, {0, 0.5 * h, 0.5 * d}, {1, 0, 0}, h * d, 0),
      make_face(FaceId::base_right, {w, 0.5 * h, 0.5 * d}, {1, 0, 0}, h * d, 0),
      make_face(FaceId::base_front, {0.5 * w, 0, 0.5 * d}, {0, 1, 0}, w * d, 0),
      make_face(FaceId::base_back, {0.5 * w, h, 0.5 * d}, {0, 1, 0}, w * d, 0),
      make_face(FaceId::base_bottom, {0.5 * w, 0.5 * h, 0}, {0, 0, 1}, cap, 0),
      make_face(FaceId::base_top, {0.5 * w, 0.5 * h, d}, {0, 0, 1}, cap, 0),
  };
  if (r > 0) {
    faces.push_back(make_face(FaceId::hole_wall, {0.5 * w, 0.5 * h, 0.5 * d}, {0, 0, 1},
                              d * (2 * std::numbers::pi * r), r));
  }
  return faces;
}

// Starts from the plate's faces and corrects those the rounding touches: both caps, the left and
// the front. Needs a fillet that has passed check_fillet_bounds.
ExpectedSolid expected_fillet_solid(const Fillet& fillet) {
  const Plate& plate = fillet.plate;
  const double w = plate.width_mm;
  const double h = plate.height_mm;
  const double d = plate.depth_mm;
  const double r = 0.5 * effective_hole_diameter_mm(plate);
  const double g = fillet.radius_nm / 1e6;
  const double a0 = w * h - std::numbers::pi * r * r;
  // The rounding removes a g by g square less a quarter disc, which is g² (1 − π/4).
  const double a1 = a0 - 0.21460183660255172 * g * g;  // 1 − π/4
  const double k = 0.04793516993588509;                // 5/6 − π/4

  ExpectedSolid solid;
  solid.faces = expected_plate_faces(plate);
  for (const FaceId id : {FaceId::base_bottom, FaceId::base_top}) {
    Face* face = face_with_id(solid.faces, id);
    HV_CHECK(face != nullptr, "plate faces lack a cap");
    face->surface.area_mm2 = a1;
    // Centroid by moments: the plate's moment less that of the removed corner, g³ (5/6 − π/4),
    // over the remaining area. With w = h = 20, g = 4 and no hole, the centre moves from 10 to
    // about 10.0788, away from the corner.
    face->surface.center_mm[0] = (w * a0 * 0.5 - g * g * g * k) / a1;
    face->surface.center_mm[1] = (h * a0 * 0.5 - g * g * g * k) / a1;
  }
  // These pointers are used up before the push_back calls below, which may reallocate the vector.
  Face* left = face_with_id(solid.faces, FaceId::base_left);
  Face* front = face_with_id(solid.faces, FaceId::base_front);
  HV_CHECK(left != nullptr && front != nullptr, "plate faces lack a side");
  // The left face now runs from g to h: with h = 20 and g = 4 its centre is at 12 and its length
  // is 16.
  left->surface.center_mm[1] = (h + g) * 0.5;
  left->surface.area_mm2 = (h - g) * d;
  front->surface.center_mm[0] = (w + g) * 0.5;
  front->surface.area_mm2 = (w - g) * d;

  // Centroid of a quarter arc of radius g around (g, g), which lies off the axis, towards the
  // origin.
  const double c = 0.3633802276324186 * g;  // 1 − 2/π
  solid.faces.push_back(make_face(FaceId::fillet_corner, {c, c, d * 0.5}, {0, 0, 1},
                                  std::numbers::pi * g * d * 0.5, g));
  if (fillet.split_back) {
    // The whole back face must go when its halves are added; otherwise the expected count would be
    // one too high and a split reply would fail with missing_face.
    std::erase_if(solid.faces, [](const Face& f) { return f.id == FaceId::base_back; });
    solid.faces.push_back(
        make_face(FaceId::base_back_left, {w * 0.25, h, d * 0.5}, {0, 1, 0}, w * d * 0.5, 0));
    solid.faces.push_back(
        make_face(FaceId::base_back_right, {3 * w * 0.25, h, d * 0.5}, {0, 1, 0}, w * d * 0.5, 0));
  }
  solid.volume_mm3 = d * a1;
  return solid;
}

std::expected<Face, profiles::JobError> find_face_by_id(const Solid& solid, FaceId id) {
  // Either half makes the whole back face ambiguous, even if base_back itself is also reported.
  if (id == FaceId::base_back) {
    for (const Face& face : solid.faces) {
      if (face.id == FaceId::base_back_left || face.id == FaceId::base_back_right) {
        return std::unexpected(profiles::JobError::ambiguous_face);
      }
    }
  }
  const Face* found = nullptr;
  for (const Face& face : solid.faces) {
    if (face.id != id) continue;
    if (found != nullptr) return std::unexpected(profiles::JobError::ambiguous_face);
    found = &face;
  }
  if (found == nullptr) return std::unexpected(profiles::JobError::missing_face);
  return *found;
}

bool face_matches(const Face& reported, const Face& expected) noexcept {
  const Surface& a = reported.surface;
  const Surface& b = expected.surface;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!within(a.center_mm[i], b.center_mm[i], 1e-6)) return false;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    // Only the reported axis loses its sign, so expected axes must have no negative component.
    if (!within(std::fabs(a.axis[i]), b.axis[i], 1e-9)) return false;
  }
  return within(a.area_mm2, b.area_mm2, 1e-5) && within(a.radius_mm, b.radius_mm, 1e-6);
}

std::string step_sha256_hex(std::string_view step) { return platform::sha256_hex(step); }

std::optional<profiles::JobError> check_solid_reply(const Plate& plate, const Solid& solid,
                                                    double volume_mm3,
                                                    std::span<const Face> faces) {
  // Relative tolerance with a floor: up to 10000 mm³ it is 1e-6, while a 500 mm cube (1.25e8 mm³)
  // gets 0.0125.
  const double tol = std::max(volume_mm3 * 1e-10, 1e-6);
  if (!within(solid.volume_mm3, volume_mm3, tol) ||
      !within(solid.step_volume_mm3, volume_mm3, tol)) {
    return profiles::JobError::invalid_output;
  }
  // Sizes must equal the request exactly, with no tolerance.
  if (!(solid.size_mm[0] == plate.width_mm && solid.size_mm[1] == plate.height_mm &&
        solid.size_mm[2] == plate.depth_mm)) {
    return profiles::JobError::invalid_output;
  }
  if (!solid.kernel.starts_with(kKernelPrefix)) return profiles::JobError::invalid_output;
  if (!step_text_fits(solid.step)) return profiles::JobError::invalid_output;
  // The digest is recomputed over the full text, including trailing white space that
  // step_text_fits disregards.
  if (solid.step_sha256 != step_sha256_hex(solid.step)) return profiles::JobError::invalid_output;
  for (const Face& expected : faces) {
    const auto reported = find_face_by_id(solid, expected.id);
    if (!reported) return reported.error();
    if (!face_matches(*reported, expected)) return profiles::JobError::invalid_output;
  }
  // Each expected id has been found exactly once by now, so a different count means the reply
  // holds additional faces.
  if (solid.faces.size() != faces.size()) return profiles::JobError::invalid_output;
  return std::nullopt;
}

std::optional<profiles::JobError> check_plate_output(const Plate& plate, const Solid& solid) {
  if (auto failure = check_plate_bounds(plate)) return failure;
  const std::vector<Face> faces = expected_plate_faces(plate);
  return check_solid_reply(plate, solid, plate_volume_mm3(plate), faces);
}

std::optional<profiles::JobError> check_fillet_output(const Fillet& fillet,
                                                      const Rounded& rounded) {
  if (auto failure = check_fillet_bounds(fillet)) return failure;
  const ExpectedSolid expected = expected_fillet_solid(fillet);
  const double g = fillet.radius_nm / 1e6;
  if (!within(rounded.axis_xy_mm[0], g, 1e-6) || !within(rounded.axis_xy_mm[1], g, 1e-6)) {
    return profiles::JobError::invalid_output;
  }
  // Compared as a sequence, so the left half must come before the right one.
  const std::vector<FaceId> successors =
      fillet.split_back ? std::vector{FaceId::base_back_left, FaceId::base_back_right}
                        : std::vector{FaceId::base_back};
  if (rounded.back_successors != successors) return profiles::JobError::invalid_output;
  return check_solid_reply(fillet.plate, rounded.solid, expected.volume_mm3, expected.faces);
}

std::expected<std::vector<Face>, profiles::JobError> match_faces_by_geometry(
    std::span<const Face> expected, std::span<const Surface> surfaces) {
  if (!expected.empty() && surfaces.empty())
    return std::unexpected(profiles::JobError::missing_face);
  std::vector<Face> named;
  named.reserve(expected.size());
  for (const Face& face : expected) {
    const Surface* match = nullptr;
    for (const Surface& surface : surfaces) {
      // The surface borrows the expected id only to form a Face; face_matches does not compare
      // ids.
      if (!face_matches(Face{face.id, surface}, face)) continue;
      if (match != nullptr) return std::unexpected(profiles::JobError::ambiguous_face);
      match = &surface;
    }
    if (match == nullptr) return std::unexpected(profiles::JobError::missing_face);
    // Keeps the measured surface, not the computed one, under the expected name; the result
    // follows the order of expected.
    named.push_back(Face{face.id, *match});
  }
  // Reached only when each expected face has its one match, so surplus surfaces are reported as
  // ambiguous_face.
  if (surfaces.size() != expected.size())
    return std::unexpected(profiles::JobError::ambiguous_face);
  return named;
}

std::expected<std::vector<Face>, profiles::JobError> identify_plate_faces(
    const Plate& plate, std::span<const Surface> surfaces) {
  if (auto failure = check_plate_bounds(plate)) return std::unexpected(*failure);
  const std::vector<Face> faces = expected_plate_faces(plate);
  return match_faces_by_geometry(faces, surfaces);
}

std::expected<std::vector<Face>, profiles::JobError> identify_fillet_faces(
    const Fillet& fillet, std::span<const Surface> surfaces) {
  if (auto failure = check_fillet_bounds(fillet)) return std::unexpected(*failure);
  const ExpectedSolid expected = expected_fillet_solid(fillet);
  return match_faces_by_geometry(expected.faces, surfaces);
}

}  // namespace hv::solids
