// The right output of every operation that job validation serves, computed as the worker would:
// profiles capped by CGAL, sketches solved, previews run. For tests and benchmarks, which link
// CGAL.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "compute/internal/cgal_cap.hpp"
#include "compute/internal/pocket_testing.hpp"
#include "compute/job.hpp"
#include "compute/job_validation.hpp"
#include "compute/profile_many.hpp"
#include "compute/profile_section.hpp"
#include "compute/revolve_mesh.hpp"
#include "compute/stock_rounding.hpp"
#include "compute/profile_v2_steps.hpp"
#include "compute/round_jobs.hpp"
#include "compute/sketch_solve.hpp"

namespace hv::compute::internal {

// Turns a built section into an extrusion capped by CGAL. A failed section, a failed cap and a
// refused extrusion all come back as nullopt, so the caller cannot tell which step gave up. The
// section is taken by const reference, so the result of a builder can be passed in directly: that
// temporary lives until the call has returned.
inline std::optional<Extrusion> capped_extrusion(const std::expected<ProfileSection, ProfileError>& section) {
  if (!section) return std::nullopt;
  auto cap = cgal_cap_section(section->cap_input());
  if (!cap) return std::nullopt;
  auto extrusion = Extrusion::from_profile(*section, std::move(*cap));
  if (!extrusion) return std::nullopt;
  return std::move(*extrusion);
}

// None for a kind served elsewhere or an operation that cannot be evaluated.
inline std::optional<Output> right_output(const Operation& operation) {
  using K = OperationKind;
  // Each case reads the alternative that belongs to its kind. std::get throws
  // std::bad_variant_access when the operation holds another one, so a wrong pairing of kind and
  // type cannot yield an output.
  switch (operation.kind()) {
    case K::pocket: {
      auto output = right_pocket_output(std::get<Stock>(operation));
      if (!output) return std::nullopt;
      return make_output<K::pocket>(std::move(*output));
    }
    case K::stock: {
      const auto section = run_stock(std::get<StockPart>(operation));
      if (!section) return std::nullopt;
      // The caps and the output must come from the same section, which is why it is kept in a
      // local and passed to both calls.
      auto caps = cgal_pocket_caps(*section);
      if (!caps) return std::nullopt;
      auto output = build_pocket_output(*section, std::move(*caps));
      if (!output) return std::nullopt;
      return make_output<K::stock>(std::move(*output));
    }
    case K::revolve: {
      const auto prepared = prepare_revolve(std::get<Section>(operation));
      if (!prepared) return std::nullopt;
      auto mesh = revolve_mesh(*prepared);
      if (!mesh) return std::nullopt;
      return make_output<K::revolve>(std::move(*mesh));
    }
    case K::profile: {
      auto extrusion = capped_extrusion(build_profile(std::get<Profile>(operation)));
      if (!extrusion) return std::nullopt;
      return make_output<K::profile>(std::move(*extrusion));
    }
    case K::profile_v2: {
      // The alternative is picked by position, with the enum value as the index, so the
      // enumerators must follow the order of the alternatives. Access by type would compile only
      // if that type occurred once in the variant.
      auto extrusion = capped_extrusion(
          build_profile_v2(std::get<static_cast<std::size_t>(K::profile_v2)>(operation)));
      if (!extrusion) return std::nullopt;
      return make_output<K::profile_v2>(std::move(*extrusion));
    }
    case K::profile_many: {
      const auto section =
          build_profile_many(std::get<static_cast<std::size_t>(K::profile_many)>(operation));
      if (!section) return std::nullopt;
      auto cap = cgal_cap_section(section->cap_input());
      if (!cap) return std::nullopt;
      auto mesh = finish_profile_many_output(*section, std::move(*cap));
      if (!mesh) return std::nullopt;
      return make_output<K::profile_many>(std::move(*mesh));
    }
    case K::profile_round: {
      auto section = prepare_round_profile(std::get<RoundPart>(operation));
      if (!section) return std::nullopt;
      auto cap = cgal_cap_section(section->cap_input());
      if (!cap) return std::nullopt;
      auto mesh = finish_round_output(*section, std::move(*cap));
      if (!mesh) return std::nullopt;
      return make_output<K::profile_round>(std::move(*mesh));
    }
    case K::sketch: {
      auto solution = solve_sketch(std::get<Sketch>(operation));
      if (!solution) return std::nullopt;
      return make_output<K::sketch>(std::move(*solution));
    }
    case K::extrude: {
      const auto& e = std::get<Operation::Extrude>(operation);
      // The product is grouped as width times height first, then depth. With floating-point sizes
      // another grouping can round differently in the last bit, which an exact comparison of
      // outputs would notice.
      return make_output<K::extrude>(
          Output::Prism{{e.width_mm, e.height_mm, e.depth_mm}, (e.width_mm * e.height_mm) * e.depth_mm});
    }
    case K::preview: {
      const auto& p = std::get<Operation::Preview>(operation);
      return make_output<K::preview>(Output::Preview{run_preview(p.points_mm, p.rows)});
    }
    default:
      return std::nullopt;
  }
}

}  // namespace hv::compute::internal
