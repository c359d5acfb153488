// One operation of every family the worker caps, shared by the worker's tests and benchmarks.
// worker/testdata holds each as the JSON the command line reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/jobs/sketch.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/flange.hpp"
#include "compute/solids/plate.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "compute/solids/testing/flange_testing.hpp"
#include "compute/solids/testing/pocket_testing.hpp"
#include "platform/check.hpp"

namespace hv::worker::internal {

using jobs::OperationKind;
using solids::internal::kMm;

// The 10 mm square, 5 mm thick, with a circle of 2 mm about its centre 1 mm deep from the top.
inline jobs::Operation pocket_fixture() {
  return jobs::make_operation<OperationKind::pocket>(solids::internal::one_floor_stock());
}

// The 10 mm square with a circle hole of 4 mm, 5 mm deep.
inline profiles::Profile square_with_circle_hole() {
  return {solids::internal::rectangle(0, 0, 10 * kMm, 10 * kMm, "o"),
          {profiles::internal::circle("h", {5 * kMm, 5 * kMm}, 4 * kMm)},
          5 * kMm};
}

// A 70 mm square with `holes` circles of 4 mm on a 10 mm grid, seven to a row.
inline profiles::ProfileV2 circle_grid_profile(std::size_t holes) {
  HV_CHECK(holes <= 49, "the grid has 49 cells");
  profiles::ProfileV2 profile{
      profiles::internal::boundary(solids::internal::rectangle(0, 0, 70 * kMm, 70 * kMm, "o")),
      {},
      5 * kMm};
  for (std::size_t i = 0; i < holes; ++i) {
    const profiles::Point2 centre{static_cast<std::int64_t>(i % 7) * 10 * kMm + 5 * kMm,
                                  static_cast<std::int64_t>(i / 7) * 10 * kMm + 5 * kMm};
    profile.holes.push_back(profiles::internal::boundary(
        profiles::internal::circle("h" + std::to_string(i), centre, 4 * kMm)));
  }
  return profile;
}

// The pocket fixture with its four outline corners rounded by 1 mm.
inline solids::StockPart rounded_stock() {
  using solids::internal::fillet;
  return {solids::internal::one_floor_stock(),
          {fillet("o0", "o3", "fa", kMm), fillet("o0", "o1", "fb", kMm),
           fillet("o1", "o2", "fc", kMm), fillet("o2", "o3", "fd", kMm)}};
}

// The reference flange as the curve prism it is sent as.
inline solids::PrismPart reference_flange() {
  auto flange = solids::build_flange(solids::internal::reference_flange());
  HV_CHECK(flange.has_value(), "the reference flange builds");
  auto boundary = solids::flange_with_slots(*flange);
  HV_CHECK(boundary.has_value(), "the reference flange's slots cut it");
  return {std::move(*boundary)};
}

// The 10 mm square with a circle hole of 4 mm, its lower right outline corner rounded by 1 mm.
inline solids::RoundPart rounded_square() {
  return {solids::internal::square_profile({profiles::internal::boundary(
              profiles::internal::circle("c", {5 * kMm, 5 * kMm}, 4 * kMm))}),
          {solids::internal::fillet("b", "r", "a", kMm)}};
}

// The 10 mm square with a straight slot hole from (3, 5) to (7, 5) mm, 2 mm wide.
inline profiles::ProfileV2 square_with_slot_hole() {
  return solids::internal::square_profile({profiles::ProfileBoundary{
      profiles::internal::slot("s", {3 * kMm, 5 * kMm}, {7 * kMm, 5 * kMm}, 2 * kMm)}});
}

struct NamedOperation {
  std::string file;  // under worker/testdata
  jobs::Operation operation;
};

// The operations of worker/testdata, one per capped family.
inline std::vector<NamedOperation> capped_fixtures() {
  std::vector<NamedOperation> out;
  out.push_back({"pocket.json", pocket_fixture()});
  out.push_back(
      {"profile.json", jobs::make_operation<OperationKind::profile>(square_with_circle_hole())});
  out.push_back({"profile_many.json",
                 jobs::make_operation<OperationKind::profile_many>(circle_grid_profile(33))});
  out.push_back({"stock.json", jobs::make_operation<OperationKind::stock>(rounded_stock())});
  out.push_back(
      {"curve_prism.json", jobs::make_operation<OperationKind::curve_prism>(reference_flange())});
  out.push_back(
      {"profile_round.json", jobs::make_operation<OperationKind::profile_round>(rounded_square())});
  out.push_back({"profile_v2.json",
                 jobs::make_operation<OperationKind::profile_v2>(square_with_slot_hole())});
  return out;
}

// capped_fixtures and one operation of every other kind that is evaluated: all but plate and
// fillet, which are never served.
inline std::vector<NamedOperation> evaluated_fixtures() {
  std::vector<NamedOperation> out = capped_fixtures();
  out.push_back({"revolve.json", jobs::make_operation<OperationKind::revolve>(solids::Section{
                                     {{0, 0, "a"}, {1000000, 0, "b"}, {0, 1000000, "c"}}})});
  out.push_back({"sketch.json", jobs::make_operation<OperationKind::sketch>(
                                    jobs::Sketch{{{"A", {0, 0}}}, {}, std::nullopt})});
  out.push_back({"plate_mesh.json",
                 jobs::make_operation<OperationKind::plate_mesh>(solids::Plate{1, 1, 1, {}})});
  out.push_back({"extrude.json", jobs::make_operation<OperationKind::extrude>(
                                     jobs::Operation::Extrude{40, 20, 5})});
  out.push_back(
      {"preview.json", jobs::make_operation<OperationKind::preview>(jobs::Operation::Preview{
                           {{1, 2, 3}}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}})});
  return out;
}

}  // namespace hv::worker::internal
