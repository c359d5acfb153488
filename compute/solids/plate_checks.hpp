// Checks and digests of the millimetre plate family: the limits of plates and fillets and their
// sizes in whole nanometres, the digest bytes of a plate and a fillet, and the checks of a solid
// reported by an outside evaluator against the faces and volume the plate implies.
//
// Every check returns the first failure of its fixed order or none: base_bounds (a side outside
// 1..=500 mm), hole_bounds (a diameter outside 0.1..=500 mm or an unsuppressed hole that does not
// fit), bounds (a size that is not whole nanometres, plate_dimensions_nm only), fillet_bounds (a
// radius rule, or a fillet's plate refused with bounds), invalid_output (a reply that does not
// fit), missing_face and ambiguous_face (a named face found no time or twice). Nothing is stored.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/solids/plate.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

// A plate's sizes in nanometres; hole_nm is 0 without an effective (present, unsuppressed) hole.
struct PlateSizesNm {
  std::uint32_t width_nm = 0;
  std::uint32_t height_nm = 0;
  std::uint32_t depth_nm = 0;
  std::uint32_t hole_nm = 0;
  friend bool operator==(const PlateSizesNm&, const PlateSizesNm&) = default;
};

struct ExpectedSolid {
  double volume_mm3 = 0;
  std::vector<Face> faces;
};

// The diameter of an effective hole, else 0.
[[nodiscard]] double effective_hole_diameter_mm(const Plate& plate) noexcept;

// The limits, then the hole's diameter and every side in whole nanometres (bounds otherwise).
[[nodiscard]] std::expected<PlateSizesNm, profiles::JobError> plate_dimensions_nm(
    const Plate& plate);
// The limits alone: sizes need not be whole nanometres.
[[nodiscard]] std::optional<profiles::JobError> check_plate_bounds(const Plate& plate);
// plate_dimensions_nm (bounds turned into fillet_bounds), then the radius rules.
[[nodiscard]] std::optional<profiles::JobError> check_fillet_bounds(const Fillet& fillet);

// Raw digest bytes: "hv1/plate/mm", the three sides as IEEE doubles, then a presence byte and
// for a hole its diameter and suppressed byte.
void hash_plate(const Plate& plate, platform::Sha256& hasher);
// "plate-origin-fillet-v1", the plate's bytes, the radius as u32 and the split byte.
void hash_fillet_input(const Fillet& fillet, platform::Sha256& hasher);

// The faces of the plain (or bored) plate in their fixed order, and those of the filleted one
// with its volume.
[[nodiscard]] std::vector<Face> expected_plate_faces(const Plate& plate);
[[nodiscard]] ExpectedSolid expected_fillet_solid(const Fillet& fillet);

// The first reported face with `id`; a second one, or base.back beside a split back face, is
// ambiguous_face, none is missing_face.
[[nodiscard]] std::expected<Face, profiles::JobError> find_face_by_id(const Solid& solid,
                                                                      FaceId id);
// Centres within 1e-6, axes within 1e-9 either way round, areas within 1e-5, radii within 1e-6.
// The ids are not compared; any NaN fails.
[[nodiscard]] bool face_matches(const Face& reported, const Face& expected) noexcept;

// The 64 lower-case hexadecimal digits of the SHA-256 of the text's bytes.
[[nodiscard]] std::string step_sha256_hex(std::string_view step);

// Volume, sizes, kernel, STEP text and its digest, each expected face, then the face count.
[[nodiscard]] std::optional<profiles::JobError> check_solid_reply(const Plate& plate,
                                                                  const Solid& solid,
                                                                  double volume_mm3,
                                                                  std::span<const Face> faces);
[[nodiscard]] std::optional<profiles::JobError> check_plate_output(const Plate& plate,
                                                                   const Solid& solid);
// The fillet's bounds, its axis, the back face's successors, then the solid.
[[nodiscard]] std::optional<profiles::JobError> check_fillet_output(const Fillet& fillet,
                                                                    const Rounded& rounded);

// Names bare surfaces by matching each expected face to exactly one of them.
[[nodiscard]] std::expected<std::vector<Face>, profiles::JobError> match_faces_by_geometry(
    std::span<const Face> expected, std::span<const Surface> surfaces);
[[nodiscard]] std::expected<std::vector<Face>, profiles::JobError> identify_plate_faces(
    const Plate& plate, std::span<const Surface> surfaces);
[[nodiscard]] std::expected<std::vector<Face>, profiles::JobError> identify_fillet_faces(
    const Fillet& fillet, std::span<const Surface> surfaces);

}  // namespace hv::solids
