// What a part with built features becomes for a worker: the stock design of its sketch and
// features (the outline with its walls, the sketch's inner loops as through cuts unless a
// feature cuts them otherwise, holes with their limits, pockets, outline and pocket corner
// fillets and the patterns that copy holes and pockets), planned into the one operation that
// evaluates it, and the refusals of planning and of workers, each naming the feature that
// caused it.
//
// Engine ids are derived from the feature names and entity numbers: a feature's tag is the
// letter of its kind and its number ("h1" Hole1, "p1" Cut-Extrude1, "f1" Fillet1, "l1" LPattern1,
// "r1" CirPattern1, "m1" Mirror1); a hole cut is "h1.7" (circle 7), its counterbore wall
// "h1.7.cb", a pocket "p1.5", a fillet wall "f1.3" (the third corner), a pattern "r1" or "r1.2"
// (its second engine pattern, one per copied cut). The sketch's own loops keep their wall names
// and are cut "s.<first entity>". `owners` maps every such id back to its feature.
//
// Pure functions of their arguments; none fails other than by the values they answer.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "client/compute_worker.hpp"
#include "compute/jobs/design_plan.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/loops.hpp"

namespace hv::session {

// A feature that cannot be built, and why, as the feature tree shows it.
struct FeatureProblem {
  std::string feature;   // "Hole1"
  std::string sentence;  // one or two sentences that name the feature
  friend bool operator==(const FeatureProblem&, const FeatureProblem&) = default;
};

struct FeatureDesign {
  jobs::StockDesign design;
  std::map<std::string, std::string, std::less<>> owners;  // engine id to feature name
};

// True when the part has an extrusion and at least one feature the rebuild builds.
[[nodiscard]] bool has_built_features(const sketch::Content& content);

// The design of the first `count` built features (all of them by default) over the sketch's
// checked profile; a problem for a feature that names what the design cannot hold (a circle cut
// twice, a sketch with arcs).
[[nodiscard]] std::expected<FeatureDesign, FeatureProblem> feature_design(
    const sketch::Content& content, const sketch::SketchProfile& profile,
    std::optional<std::size_t> count = std::nullopt);

// The plan of every built feature, or the problem of the first feature whose design the planner
// refuses (the part with the features before it still plans).
[[nodiscard]] std::expected<jobs::OperationPlan, FeatureProblem> plan_features(
    const sketch::Content& content, const sketch::SketchProfile& profile);

// The feature that makes the part need an operation `served` refuses: the first feature whose
// part (with the features before it) plans to such a kind; the sentence is the planner's
// unserved one, with `worker` ("The local worker") naming the route.
[[nodiscard]] FeatureProblem unserved_problem(const sketch::Content& content,
                                              const sketch::SketchProfile& profile,
                                              const std::function<bool(jobs::PlanKind)>& served,
                                              std::string_view worker);

// The feature that brought in the operation of kind `kind`, for a worker's refusal of it: the
// first feature whose part plans to that kind, else the last built feature.
[[nodiscard]] std::string feature_needing(const sketch::Content& content,
                                          const sketch::SketchProfile& profile,
                                          jobs::OperationKind kind);

// The planned kind of an operation kind the planner picks; none for the others.
[[nodiscard]] std::optional<jobs::PlanKind> plan_kind_of(jobs::OperationKind kind);

// True when the route offers the operation of the planned kind.
[[nodiscard]] bool route_serves(const client::ComputeWorker& route, jobs::PlanKind kind);

// "profile", "version 2 profile", "many-hole profile", "rounded profile", "pocket", "stock".
[[nodiscard]] std::string_view plan_kind_words(jobs::PlanKind kind);

// Why the planner refused, as a clause after "cannot be built: " (no capital, ends with ".").
[[nodiscard]] std::string plan_error_clause(const jobs::PlanError& error);

}  // namespace hv::session
