// Planning of a stock design: its outline, thickness and cuts, the pattern features that copy cuts,
// its corner features and the corners to round, turned into the one job operation that
// evaluates it, the least demanding kind that can express it. The plan is proven by building
// the result with the worker's own steps up to capping.
//
// plan_design_operation fails with a PlanError, the first failure in planning order (the kinds
// below, each with the failure of the step that refused); derive_copy_id fails with the kind
// `pattern` and the pattern failure derived_id.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/profiles/pattern_ids.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/corner_binding.hpp"
#include "compute/solids/pattern.hpp"
#include "compute/solids/pocket_faces.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/round_mesh.hpp"
#include "compute/solids/stock.hpp"
#include "compute/solids/stock_rounding.hpp"

namespace hv::jobs {

// At most this many cuts, and as many pattern features, in one design.
inline constexpr std::size_t kDesignCutLimit = 512;
inline constexpr std::size_t kDesignPatternLimit = 512;
// At most this many cuts when any of them stops inside the plate.
inline constexpr std::size_t kPocketCutLimit = 32;

struct StockDesign {
  std::vector<solids::Cut> cuts;
  profiles::ProfileBoundary outer;
  std::int64_t thickness_nm = 0;
  std::vector<solids::PatternFeature> patterns;  // applied in order, each to the earlier result
  std::vector<solids::CornerFillet> corner_features;  // turned into chords of the profile
  std::vector<solids::CornerFillet> fillets;          // the corners to round
};

// The operation kinds a plan can choose, least demanding first.
enum class PlanKind : std::uint8_t {
  profile = 0,
  profile_v2 = 1,
  profile_many = 2,
  profile_round = 3,
  pocket = 4,
  stock = 5,
};

struct OperationPlan {
  Operation operation;
  std::uint64_t vertex_count = 0;   // the boundary vertices the operation needs
  std::uint64_t vertex_budget = 0;  // 4096 for pocket and stock, 4096 or 32767 for profiles
  PlanKind kind = PlanKind::profile;
};

enum class PlanErrorKind : std::uint8_t {
  profile = 0,                // ProfileError: validation, or 513 holes for too many cuts
  pocket = 1,                 // PocketError: a cut id (15 with its index), or pocket planning
  duplicate_pattern = 2,      // std::string: the repeated pattern id
  too_many_patterns = 3,      // no payload
  pattern = 4,                // PlanPatternError
  corners = 5,                // CornerError of the corner features
  rounding = 6,               // CornerError of the rounding
  vertex_budget = 7,          // VertexBudget
  profile_build = 8,          // ProfileError of the section builder
  section_build = 9,          // PocketSectionError
  rounded_pocket = 10,        // RoundedPocketError
  round_mesh = 11,            // RoundMeshError (a count failure as its Profile alternative)
  too_many_pocket_cuts = 12,  // no payload
  unserved = 13,              // PlanKind: the worker does not serve the planned kind
};

struct PlanPatternError {
  std::string pattern_id;
  solids::PatternError error;
  friend bool operator==(const PlanPatternError&, const PlanPatternError&) = default;
};

struct VertexBudget {
  std::uint64_t count = 0;
  std::uint64_t budget = 0;
  friend bool operator==(const VertexBudget&, const VertexBudget&) = default;
};

using PlanPayload =
    std::variant<std::monostate, profiles::ProfileError, solids::PocketError, std::string,
                 PlanPatternError, solids::CornerError, VertexBudget, solids::PocketSectionError,
                 solids::RoundedPocketError, solids::RoundMeshError, PlanKind>;

struct PlanError {
  PlanErrorKind kind = PlanErrorKind::profile;
  PlanPayload payload;
};

[[nodiscard]] std::expected<OperationPlan, PlanError> plan_design_operation(
    const StockDesign& design);

// The id `source_id` takes in the copy `copy` of the pattern: the overrides' entry, else the
// derived wall id; refused unless it is a valid identifier of at most 32 bytes.
[[nodiscard]] std::expected<std::string, PlanError> derive_copy_id(
    const std::optional<profiles::PatternRenames>& overrides, profiles::CopyIndex copy,
    std::string_view pattern_id, std::string_view source_id);

}  // namespace hv::jobs
