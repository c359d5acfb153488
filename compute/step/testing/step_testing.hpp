// Prism solids for the STEP tests and benchmarks, built by the ring builders from profile
// boundaries. A fixture owns the boundaries its rings borrow their walls from.
#pragma once

#include <cstdint>
#include <list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "compute/step/step_prism.hpp"
#include "compute/step/step_rings.hpp"
#include "platform/check.hpp"

namespace hv::step::internal {

// Builds small solids with known answers: each builder fills a prism with an outline and any
// openings, and sets beside it the face count and volume in cubic millimetres worked out by hand.
// Rings don't own their geometry, so a boundary, profile or arc list goes into the fixture's lists
// first, and the ring is then built from the stored element. The fixture must therefore outlive
// any use of its prism. The last function gathers one fixture per shape and opening variant.
struct PrismFixture {
  std::string name;
  // Stable addresses for the records the rings' walls borrow from.
  std::list<profiles::ProfileBoundary> sources;
  std::list<profiles::ProfileV2> profiles;
  // Holds the rounding arcs for outlines with filleted corners; those rings borrow from here as
  // well as from a profile.
  std::list<std::vector<solids::FilletArc>> arcs;
  StepPrism prism;
  std::size_t faces = 0;
  double volume_mm3 = 0;

  PrismFixture() = default;
  // A copied prism would still borrow from the source fixture's lists, so copying is ruled out.
  // Moving works because a moved std::list hands over its nodes, leaving the elements at their
  // addresses.
  PrismFixture(const PrismFixture&) = delete;
  PrismFixture& operator=(const PrismFixture&) = delete;
  PrismFixture(PrismFixture&&) = default;
  PrismFixture& operator=(PrismFixture&&) = default;

  // The ring of a boundary kept in this fixture.
  Ring ring(std::uint64_t index, profiles::ProfileBoundary boundary) {
    sources.push_back(std::move(boundary));
    // Borrows from the stored element, not from the parameter, which is gone once this returns.
    // The empty last argument means no corner arcs.
    return contour_ring(index, sources.back(), {});
  }
};

inline PrismFixture rectangle_fixture() {
  PrismFixture f;
  f.name = "rectangle";
  f.prism.outline =
      f.ring(0, profiles::internal::boundary(solids::internal::rectangle(
                    0, 0, 20 * solids::internal::kMm, 10 * solids::internal::kMm, "side")));
  f.prism.depth_nm = 10 * solids::internal::kMm;
  f.faces = 6;
  // 20 x 10 x 10 mm.
  f.volume_mm3 = 2000;
  return f;
}

// The 10 mm square, 5 mm deep, with one opening of diameter 2 mm at its centre.
inline PrismFixture square_with(std::string name, OpeningKind kind, bool open_top,
                                std::int64_t floor_nm) {
  PrismFixture f;
  f.name = std::move(name);
  f.prism.outline =
      f.ring(0, profiles::internal::boundary(solids::internal::rectangle(
                    0, 0, 10 * solids::internal::kMm, 10 * solids::internal::kMm, "side")));
  f.prism.depth_nm = 5 * solids::internal::kMm;
  StepOpening o;
  o.kind = kind;
  o.id = "bore";
  // The cast would wrap a negative floor to a huge value, so callers pass zero or more.
  o.floor_nm = static_cast<std::uint64_t>(floor_nm);
  o.open_top = open_top;
  const profiles::Point2 c{5 * solids::internal::kMm, 5 * solids::internal::kMm};
  if (kind == OpeningKind::counterbore) {
    // Both circles share the centre and ring index 1; the outline has index 0.
    o.ring = f.ring(1, profiles::internal::boundary(profiles::internal::circle(
                           "counterbore", c, 4 * solids::internal::kMm)));
    o.pilot = f.ring(1, profiles::internal::boundary(
                            profiles::internal::circle("pilot", c, 2 * solids::internal::kMm)));
  } else {
    o.ring = f.ring(1, profiles::internal::boundary(
                           profiles::internal::circle("hole", c, 2 * solids::internal::kMm)));
  }
  f.prism.openings.push_back(std::move(o));
  constexpr double pi = std::numbers::pi;
  // The expected values are fixed per kind, not derived from floor_nm: blind and counterbore
  // assume a floor 1 mm from the open side. Each circle counts as two wall faces, so a through
  // hole gives 6 + 2 = 8.
  switch (kind) {
    case OpeningKind::through:
      f.faces = 8;
      f.volume_mm3 = 500 - 5 * pi;
      break;
    case OpeningKind::blind:
      f.faces = 9;
      // One more face for the floor; the hole removes pi x 1² x 1 mm.
      f.volume_mm3 = 500 - pi;
      break;
    case OpeningKind::counterbore:
      f.faces = 11;
      // Two circles and the step between them: 6 + 2 + 2 + 1 faces. The wide part removes 4 pi x 1
      // mm and the pilot pi x 4 mm, 8 pi together.
      f.volume_mm3 = 500 - 8 * pi;
      break;
  }
  return f;
}

inline PrismFixture slot_fixture() {
  PrismFixture f;
  f.name = "slot";
  auto slot =
      profiles::WireSlot::validate({profiles::End{"c0", {0, 0}, "end0"},
                                    profiles::End{"c1", {10 * solids::internal::kMm, 0}, "end1"}},
                                   {"lower", "upper"}, 4 * solids::internal::kMm);
  f.prism.outline = f.ring(0, profiles::ProfileBoundary{*slot});
  f.prism.depth_nm = 2 * solids::internal::kMm;
  f.faces = 6;
  // The 10 x 4 mm middle and two half discs of radius 2 mm have area 40 + 4 pi, times the 2 mm
  // depth.
  f.volume_mm3 = 80 + 8 * std::numbers::pi;
  return f;
}

// The 10 mm square with its four corners rounded to 1 mm and the top blind hole.
inline PrismFixture rounded_square_fixture() {
  PrismFixture f;
  f.name = "rounded";
  f.profiles.push_back(solids::internal::square_profile());
  const profiles::ProfileV2& square = f.profiles.back();
  const solids::CornerFillet fillets[] = {
      solids::internal::fillet("l", "b", "round0", solids::internal::kMm),
      solids::internal::fillet("b", "r", "round1", solids::internal::kMm),
      solids::internal::fillet("r", "t", "round2", solids::internal::kMm),
      solids::internal::fillet("t", "l", "round3", solids::internal::kMm),
  };
  auto rounded = solids::round_profile_corners(square, fillets);
  HV_CHECK(rounded.has_value(), "the rounded square fixture rounds");
  // The arcs move into the fixture before the ring is built, since the local result ends with this
  // function.
  f.arcs.push_back(std::move(rounded->arcs));
  f.prism.outline = contour_ring(0, square.outer, f.arcs.back());
  f.prism.depth_nm = 5 * solids::internal::kMm;
  StepOpening o;
  o.kind = OpeningKind::blind;
  o.id = "bore";
  o.floor_nm = 4 * solids::internal::kMm;
  o.open_top = true;
  o.ring = f.ring(1, profiles::internal::boundary(profiles::internal::circle(
                         "hole", {5 * solids::internal::kMm, 5 * solids::internal::kMm},
                         2 * solids::internal::kMm)));
  f.prism.openings.push_back(std::move(o));
  f.faces = 13;
  // Rounding takes (4 - pi) x 5 mm off the 500 and the hole takes pi more: 500 - 20 + 5 pi - pi.
  // The faces are 6 + 4 rounded corners + 2 hole walls + 1 floor.
  f.volume_mm3 = 480 + 4 * std::numbers::pi;
  return f;
}

inline std::vector<PrismFixture> reader_fixtures() {
  std::vector<PrismFixture> all;
  all.push_back(rectangle_fixture());
  all.push_back(square_with("through", OpeningKind::through, true, 0));
  all.push_back(square_with("blind_top", OpeningKind::blind, true, 4 * solids::internal::kMm));
  // Floors are measured from the bottom, so 1 mm here and 4 mm of 5 in the top variant both give a
  // hole 1 mm deep.
  all.push_back(square_with("blind_bottom", OpeningKind::blind, false, 1 * solids::internal::kMm));
  all.push_back(
      square_with("counterbore_top", OpeningKind::counterbore, true, 4 * solids::internal::kMm));
  all.push_back(square_with("counterbore_bottom", OpeningKind::counterbore, false,
                            1 * solids::internal::kMm));
  all.push_back(slot_fixture());
  all.push_back(rounded_square_fixture());
  return all;
}

}  // namespace hv::step::internal
