// Valid operations of every kind that job validation serves, with their targets, shared by the
// job tests, fuzz seeds and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/jobs/testing/sketch_testing.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/stock.hpp"
#include "compute/solids/testing/corner_testing.hpp"

namespace hv::jobs::internal {

inline Target cpu_target() { return {"local", "exact-cpu", Backend::cpu}; }

// A 1 mm square with a circular hole.
inline profiles::Profile job_profile() {
  return {solids::internal::rectangle(0, 0, 1000000, 1000000, "o"),
          {profiles::internal::circle("c", {500000, 500000}, 200000)},
          5000};
}

// A 1 mm square with a slot hole and a triangular one.
inline profiles::ProfileV2 job_profile_v2() {
  return {profiles::internal::boundary(solids::internal::rectangle(0, 0, 1000000, 1000000, "o")),
          {profiles::ProfileBoundary{
               profiles::internal::slot("s", {200000, 300000}, {800000, 300000}, 100000)},
           profiles::internal::boundary(profiles::internal::polygon(
               {{200000, 600000}, {800000, 600000}, {500000, 900000}}, "t"))},
          5000};
}

// A square with `holes` circular holes on a grid (more than 32 make a "many" profile).
inline profiles::ProfileV2 job_profile_many(std::size_t holes = 33) {
  profiles::ProfileV2 profile{
      profiles::internal::boundary(solids::internal::rectangle(0, 0, 10000000, 10000000, "o")),
      {},
      5000};
  for (std::size_t k = 0; k < holes; ++k) {
    const auto x = static_cast<std::int64_t>(k % 8) * 1200000 + 600000;
    const auto y = static_cast<std::int64_t>(k / 8) * 1200000 + 600000;
    profile.holes.push_back(profiles::internal::boundary(
        profiles::internal::circle("c" + std::to_string(k), {x, y}, 400000)));
  }
  return profile;
}

// A 1 mm square plate, 0.5 mm thick, with a blind circular pocket from the top.
inline solids::Stock job_stock() {
  return {profiles::internal::boundary(solids::internal::rectangle(0, 0, 1000000, 1000000, "o")),
          500000,
          {solids::Cut{"k",
                       profiles::internal::boundary(
                           profiles::internal::circle("c", {500000, 500000}, 200000)),
                       solids::Limit::FromTop{100000}}}};
}

// The same plate with its lower right outline corner rounded by 0.1 mm.
inline solids::StockPart job_stock_part() {
  return {job_stock(),
          {solids::CornerFillet{
              solids::Corner{{"o0", "o1"}, profiles::Role::outline, solids::Sense::convex}, "f",
              100000}}};
}

// A ring of 4 mm outer and 2 mm inner diameter, 2 mm high.
inline solids::Section job_section() {
  return {{{2000000, 0, "a"}, {4000000, 0, "b"}, {4000000, 2000000, "c"}, {2000000, 2000000, "d"}}};
}

// The 10 mm square with its lower right corner rounded by 1 mm and a circular hole.
inline solids::RoundPart job_round_part() {
  return {solids::internal::square_profile({profiles::internal::boundary(profiles::internal::circle(
              "c", {5 * solids::internal::kMm, 5 * solids::internal::kMm},
              2 * solids::internal::kMm))}),
          {solids::internal::fillet("b", "r", "f", solids::internal::kMm)}};
}

// Two points held on one horizontal line 1000 nm apart, one of them fixed.
inline Sketch job_sketch() {
  return {{point("A", 0, 0), point("B", 1000, -2)},
          {fixed("c1", Axis::x, "A", 0), fixed("c2", Axis::y, "A", 0),
           offset("c3", Axis::x, "A", "B", 1000), horizontal("c4", "A", "B")},
          std::nullopt};
}

inline Operation::Extrude job_extrude() { return {40, 20, 5}; }

inline Operation::Preview job_preview() {
  return {{{0.0f, 1.5f, -2.25f}, {0.1f, 1e-7f, 1000000.0f}},
          {{{1, 0, 0, 0.5f}, {0, 1, 0, -0.5f}, {0.25f, 0, 1, 0}}}};
}

// One valid operation of each kind whose checks are served, in kind order.
inline std::vector<Operation> job_operations() {
  return {make_operation<OperationKind::pocket>(job_stock()),
          make_operation<OperationKind::stock>(job_stock_part()),
          make_operation<OperationKind::profile>(job_profile()),
          make_operation<OperationKind::revolve>(job_section()),
          make_operation<OperationKind::profile_v2>(job_profile_v2()),
          make_operation<OperationKind::profile_many>(job_profile_many()),
          make_operation<OperationKind::profile_round>(job_round_part()),
          make_operation<OperationKind::sketch>(job_sketch()),
          make_operation<OperationKind::extrude>(job_extrude()),
          make_operation<OperationKind::preview>(job_preview())};
}

}  // namespace hv::jobs::internal
