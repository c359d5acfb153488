// The STEP export of the profile-like job operations: a prism for pocket, stock, profile,
// profile_v2, profile_many, curve_prism and profile_round, a turned solid for revolve. The
// operation is checked with the rules its job uses, its rings built and checked for short spans
// and near pairs, its input digest written into the header.
//
// Errors (StepError): 0 to 13 a corner rounding refusal (in `detail`); 14 a kind with no solid;
// 15, 16, 22 and 31 from the turned writer; 16 and 25 from ring conversion; 17 an arc table that
// cannot be computed (the arc's wall in `detail`); 18 an unresolved curve boundary; 23 a profile
// that fails validation; 25 a count or form rule (no cut with a floor, too few or too many holes,
// no slot in a v2 profile, fillet list rules, a counterbore on a boundary that is not a circle);
// 26 a depth below 10 nm; 27 the pocket plan; 28 the rounded pocket; 29 a cut less than 10 nm
// deep and 30 less than 10 nm of material beyond its floor (with the cut id); 31 a span shorter
// than 10 nm (with its wall). A near pair is no failure: it comes back in the export.
#pragma once

#include <expected>
#include <span>

#include "compute/jobs/job.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/stock.hpp"
#include "compute/step/step_prism.hpp"
#include "compute/step/step_rings.hpp"

namespace hv::step {

// The prism of a planned stock: the outline and one opening per cut, its floor and counterbore
// taken from the cut's plan. The rings borrow their walls from the stock and the plans.
[[nodiscard]] std::expected<StepPrism, StepError> stock_boundary_rings(
    const solids::Stock& stock, std::span<const solids::PocketCutPlan> cuts,
    std::span<const solids::FilletArc> corner_arcs);

[[nodiscard]] std::expected<StepExport, StepError> operation_to_step(
    const jobs::Operation& operation);

}  // namespace hv::step
