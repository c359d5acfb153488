// Model validation and the walks an assignment needs: `validate_model`, the shape rules, fits
// resolved into interfaces, the parts a selection covers and the assemblies above them.
//
// Every function is pure and reports the first problem it meets as one `ProjectError`:
// `Invalid` with "expected 1–8192 components and at most 16384 fits", "invalid or duplicate
// component ID", "too many component references", "unreachable component", "fit must reference
// a pin and a drilled plate" or "select parts or subassemblies"; `InvalidDimensions`, `Cycle`
// and `MissingComponent` with the component's id; `Clearance` for a bore too small for its pin.
// All walks use explicit stacks and id-ordered sets, so a deep model cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"

namespace hv::records {

inline constexpr std::size_t kMaxComponents = 8192;
inline constexpr std::size_t kMaxFits = 16384;
inline constexpr std::size_t kMaxChildEntries = 65536;

// Component id to its shape, over a model's component list (the first of a repeated id).
using ShapesById = std::map<std::string, const Shape*, std::less<>>;
[[nodiscard]] ShapesById shapes_by_id(const Model& model);

// Success, or the first fault in this order: counts, each component's id then its own values,
// the total of children entries, the walk from the root (cycles, missing ids), reachability of
// every component, then each fit in list order.
[[nodiscard]] std::expected<void, ProjectError> validate_model(const Model& model);

// Whether a shape's own values are acceptable: an assembly has children; a pin's two values lie
// in 1 to 1000000000 µm; a block and a plate lie within the worker's job bounds for an extrude
// and a drilled plate.
[[nodiscard]] bool shape_dimensions_valid(const Shape& shape);

// The fit resolved against its pin and plate, or `Invalid` "fit must reference a pin and a
// drilled plate" when either end is missing or of another kind. Checks no clearance.
[[nodiscard]] std::expected<Interface, ProjectError> check_fit(const Fit& fit,
                                                               const ShapesById& shapes);

// The interface of every fit whose pin or plate is one of `parts`, in the model's fit order;
// fits touching none of them are skipped unlooked-at.
[[nodiscard]] std::expected<std::vector<Interface>, ProjectError> interfaces_for_parts(
    const Model& model, const std::set<std::string>& parts);

// The parts (never assemblies) that the selected components cover.
[[nodiscard]] std::expected<std::set<std::string>, ProjectError> assignment_scope(
    const Model& model, std::span<const std::string> selected);

// Every assembly that holds one of `ids` directly or through other assemblies, less `ids`.
[[nodiscard]] std::set<std::string> find_affected_assemblies(const Model& model,
                                                             const std::set<std::string>& ids);

}  // namespace hv::records
