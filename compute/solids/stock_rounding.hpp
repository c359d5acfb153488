// The "stock" job: a pocketed plate whose walls through the whole thickness carry 1 to 512
// corner fillets. The fillet list is checked, the plate planned as a pocket, its corners rounded
// (once more with every counterbore circle in place of its pilot), the volume and the vertex
// budget corrected for the arcs, and the rounded faces built by the pocket face builder. Also the
// stock's canonical input bytes and a few queries of a plan.
//
// build_rounded_pocket fails with a RoundedPocketError: the rounding's CornerError unchanged,
// nothing_to_round, pocket (a PocketError of planning, or 19 for an overflow of the corrected
// volume) or fillet_on_pocket_wall. run_stock gives none for every refusal, which the job
// interface reports as `bounds`; the section builders fail as build_pocket_section does.
// set_cut_limit fails with a PocketError. hash_stock_input and find_cut_plan do not fail.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/corner_binding.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "compute/solids/pocket_faces.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/result_mesh.hpp"
#include "compute/solids/stock.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

namespace rounded_pocket_error {
struct NothingToRound {  // no fillet, no cut, or every cut through: a plain rounded profile
  friend bool operator==(const NothingToRound&, const NothingToRound&) = default;
};
struct Pocket {  // the stock's pocket plan is refused, or its corrected volume overflows
  PocketError error;
  friend bool operator==(const Pocket&, const Pocket&) = default;
};
struct FilletOnPocketWall {  // a rounded corner on a cut that stops inside the plate
  std::string wall_id;
  std::string cut_id;
  friend bool operator==(const FilletOnPocketWall&, const FilletOnPocketWall&) = default;
};
}  // namespace rounded_pocket_error

struct RoundedPocketError
    : std::variant<CornerError, rounded_pocket_error::NothingToRound, rounded_pocket_error::Pocket,
                   rounded_pocket_error::FilletOnPocketWall> {
  using variant::variant;
};

// A planned and rounded stock. It borrows the stock part (its plan and fillets) and lives no
// longer than it.
struct RoundedPocket {
  FaceTerms volume;      // the plan's volume corrected for the arcs, nm³
  FaceTerms correction;  // the arcs' change of the twice-area and squared-diameter terms, nm²
  std::int64_t thickness_nm = 0;
  std::span<const CornerFillet> fillets;
  PocketPlan plan;
  std::uint64_t budget = 0;  // the plan's boundary vertices and every arc's quarter circle
  std::vector<FilletArc> arcs;
};

// The face section of the rounded stock, or none: fillets_strictly_ordered (round_jobs.hpp),
// then build_rounded_pocket and build_stock_section.
[[nodiscard]] std::optional<PocketSection> run_stock(const StockPart& part);

[[nodiscard]] std::expected<RoundedPocket, RoundedPocketError> build_rounded_pocket(
    const StockPart& part);

// What one rounded corner of radius r adds: W / 4 vertices (W the sample count of the diameter
// 2r) and, with Y = r² for a concave corner and −r² for a convex one, 2Y to the twice-area term
// and −Y to the squared-diameter term.
struct ArcTerms {
  std::uint64_t vertices = 0;
  FaceTerms correction;
  friend bool operator==(const ArcTerms&, const ArcTerms&) = default;
};
[[nodiscard]] ArcTerms stock_arc_terms(std::int64_t radius_nm, Sense sense) noexcept;

// The plan's volume plus the thickness times the arcs' correction; pocket error 19 when a
// product or a sum leaves the signed 128-bit range.
[[nodiscard]] std::expected<FaceTerms, PocketError> correct_stock_volume(
    const FaceTerms& volume, std::int64_t thickness_nm, const FaceTerms& correction);

// The stock's canonical bytes: "hv1/stock/", "xy-stock-nm-v1", the pocket's bytes
// (hash_pocket_input), then the fillets in their given order.
void hash_stock_input(const StockPart& part, platform::Sha256& hasher);

// build_pocket_section of the rounded pocket: its plan, fillets, budget and corrected volume.
[[nodiscard]] std::expected<PocketSection, PocketSectionError> build_stock_section(
    const RoundedPocket& rounded);

// build_pocket_section of the plan alone: no fillets, its vertex budget and volume.
[[nodiscard]] std::expected<PocketSection, PocketSectionError> build_pocket_section_from_plan(
    const PocketPlan& plan);

// run_stock (none is `bounds`), then pocket_cap_digests of the reply.
[[nodiscard]] std::expected<PocketTriangleMesh, profiles::JobError> check_stock_cap_digests(
    const StockPart& part, const VolumeMesh& reply);

// A copy of the plan's stock with the limit of the cut `cut_id` replaced, once it plans; no cut
// of that id is pocket error 18.
[[nodiscard]] std::expected<Stock, PocketError> set_cut_limit(const PocketPlan& plan,
                                                              std::string_view cut_id, Limit limit);

// The plan of the cut `cut_id`, or null.
[[nodiscard]] const PocketCutPlan* find_cut_plan(const PocketPlan& plan,
                                                 std::string_view cut_id) noexcept;

}  // namespace hv::solids
