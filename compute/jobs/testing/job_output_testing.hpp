// The right output of every operation that job validation serves, computed as the worker would:
// profiles capped by CGAL, sketches solved, previews run. For tests and benchmarks, which link
// CGAL.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/sketch_solve.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "compute/solids/testing/pocket_testing.hpp"

namespace hv::jobs::internal {

// Takes the builder's result as it is, so callers need no check of their own. A failed build, cap
// or extrusion each ends in an empty result, and the error's details are dropped. The section is
// only read, since it is needed twice: for the cap's input and again for the extrusion.
inline std::optional<profiles::Extrusion> capped_extrusion(
    const std::expected<profiles::ProfileSection, profiles::ProfileError>& section) {
  if (!section) return std::nullopt;
  auto cap = profiles::internal::cgal_cap_section(section->cap_input());
  if (!cap) return std::nullopt;
  auto extrusion = profiles::Extrusion::from_profile(*section, std::move(*cap));
  if (!extrusion) return std::nullopt;
  return std::move(*extrusion);
}

// None for a kind served elsewhere or an operation that cannot be evaluated.
inline std::optional<Output> right_output(const Operation& operation) {
  using K = OperationKind;
  // Each case fetches the alternative that belongs to its kind and wraps the result under the same
  // kind. A stage that fails returns nullopt at once, so a caller can't tell a failed evaluation
  // from a kind without a case.
  switch (operation.kind()) {
    case K::pocket: {
      auto output = solids::internal::right_pocket_output(std::get<solids::Stock>(operation));
      if (!output) return std::nullopt;
      return make_output<K::pocket>(std::move(*output));
    }
    case K::stock: {
      const auto section = solids::run_stock(std::get<solids::StockPart>(operation));
      if (!section) return std::nullopt;
      // The caps are computed from the finished section and then moved into the build, so this
      // order is fixed.
      auto caps = solids::internal::cgal_pocket_caps(*section);
      if (!caps) return std::nullopt;
      auto output = solids::build_pocket_output(*section, std::move(*caps));
      if (!output) return std::nullopt;
      return make_output<K::stock>(std::move(*output));
    }
    case K::revolve: {
      const auto prepared = solids::prepare_revolve(std::get<solids::Section>(operation));
      if (!prepared) return std::nullopt;
      auto mesh = solids::revolve_mesh(*prepared);
      if (!mesh) return std::nullopt;
      return make_output<K::revolve>(std::move(*mesh));
    }
    case K::profile: {
      auto extrusion =
          capped_extrusion(profiles::build_profile(std::get<profiles::Profile>(operation)));
      if (!extrusion) return std::nullopt;
      return make_output<K::profile>(std::move(*extrusion));
    }
    case K::profile_v2: {
      auto extrusion = capped_extrusion(
          solids::build_profile_v2(std::get<static_cast<std::size_t>(K::profile_v2)>(operation)));
      if (!extrusion) return std::nullopt;
      return make_output<K::profile_v2>(std::move(*extrusion));
    }
    case K::profile_many: {
      const auto section = solids::build_profile_many(
          std::get<static_cast<std::size_t>(K::profile_many)>(operation));
      if (!section) return std::nullopt;
      auto cap = profiles::internal::cgal_cap_section(section->cap_input());
      if (!cap) return std::nullopt;
      // Ends in a mesh made by the profile's own finishing step, not in an extrusion, which is why
      // `capped_extrusion` isn't used here.
      auto mesh = solids::finish_profile_many_output(*section, std::move(*cap));
      if (!mesh) return std::nullopt;
      return make_output<K::profile_many>(std::move(*mesh));
    }
    case K::profile_round: {
      auto section = solids::prepare_round_profile(std::get<solids::RoundPart>(operation));
      if (!section) return std::nullopt;
      auto cap = profiles::internal::cgal_cap_section(section->cap_input());
      if (!cap) return std::nullopt;
      auto mesh = solids::finish_round_output(*section, std::move(*cap));
      if (!mesh) return std::nullopt;
      return make_output<K::profile_round>(std::move(*mesh));
    }
    case K::sketch: {
      // A conflict or an out-of-range point is a state of the solution, so it comes back as an
      // output; nullopt is left for a solver call that gives no solution.
      auto solution = solve_sketch(std::get<Sketch>(operation));
      if (!solution) return std::nullopt;
      return make_output<K::sketch>(std::move(*solution));
    }
    case K::extrude: {
      // Worked out directly, without a cap or a failure path: sides of 40, 20 and 5 give 40 * 20 =
      // 800, then 800 * 5 = 4000. With floating-point sides another order of the factors could
      // round differently.
      const auto& e = std::get<Operation::Extrude>(operation);
      return make_output<K::extrude>(Output::Prism{{e.width_mm, e.height_mm, e.depth_mm},
                                                   (e.width_mm * e.height_mm) * e.depth_mm});
    }
    case K::preview: {
      const auto& p = std::get<Operation::Preview>(operation);
      return make_output<K::preview>(Output::Preview{run_preview(p.points_mm, p.rows)});
    }
    // Also catches a kind added later: without a case of its own it yields nullopt.
    default:
      return std::nullopt;
  }
}

}  // namespace hv::jobs::internal
