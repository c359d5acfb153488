// Placement: a model and its layout turned into exact positions. Coordinates are i64 nanometres,
// rotations the 24 that map axes onto axes, and every product and sum is checked, so nothing on
// a layout's data overflows or aborts. Placement counts each component's occurrences, computes
// each component's bounds once in its own frame, expands the tree into its occurrences with world
// transforms and bounds, and fingerprints what it placed ("layout-model", "layout" and "bounds"
// digests).
//
// Errors, each the first failing check in the order of `place_layout` below:
// - `Invalid` "rotation must be 0 through 23", "local translation exceeds 1000 metres",
//   "placement coordinate outside the supported range", "expected leaf part",
//   "layout version or graph fingerprint mismatch", "expected one group per assembly, ordered by
//   parent ID", "unexpected layout parent", "placement count exceeds u64", "selection root or
//   depth mismatch";
// - `LayoutInvalid` with the assembly and "missing parent", "missing child B at 1",
//   "expected P at 0, got B", "invalid or duplicate slot in B at 1", "extra child X" or
//   "unresolved slot s" (ids unquoted, positions from 0);
// - `TooManyOccurrences` with the count above 65536; `History` for a revision whose id is not its
//   record's digest; and `validate_model`'s errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json_record.hpp"
#include "project/placement/layout.hpp"
#include "project/records/collection_steps.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/project_file.hpp"
#include "project/records/transform_record.hpp"
#include "project/workflow/review.hpp"

namespace hv::placement {

inline constexpr std::size_t kRotationCount = 24;
// A stored transform's translation components lie within this many nanometres (1000 m).
inline constexpr std::int64_t kLocalTranslationLimitNm = 1000000000000;
// Computed world coordinates lie within this many nanometres.
inline constexpr std::int64_t kWorldCoordinateLimitNm = 1000000000000000;
// The most occurrences `expand_occurrences` lists.
inline constexpr std::uint64_t kMaxExpandedOccurrences = 65536;

// Row r: for the output axes x', y', z', the input axis each takes (1 x, 2 y, 3 z) and its sign.
// Row 0 is the identity; every row is a proper rotation and no two are equal.
inline constexpr std::array<records::AxisCodes, kRotationCount> kRotationTable{{
    {1, 2, 3},   {1, 3, -2},   {1, -2, -3}, {1, -3, 2},   {2, 3, 1},   {2, 1, -3},
    {2, -3, -1}, {2, -1, 3},   {3, 1, 2},   {3, 2, -1},   {3, -1, -2}, {3, -2, 1},
    {-1, 2, -3}, {-1, 3, 2},   {-1, -2, 3}, {-1, -3, -2}, {-2, 3, -1}, {-2, 1, 3},
    {-2, -3, 1}, {-2, -1, -3}, {-3, 1, -2}, {-3, 2, 1},   {-3, -1, 2}, {-3, -2, -1},
}};

using Point = std::array<std::int64_t, 3>;

// An axis-aligned box, both corners included.
struct Bounds {
  Point min_nm{};
  Point max_nm{};
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

constexpr auto json_shape(std::type_identity<Bounds>) {
  using namespace platform::json;
  return record<Bounds>("Bounds", field("min_nm", &Bounds::min_nm),
                        field("max_nm", &Bounds::max_nm));
}

// A placed use of a component: its id, world transform and world bounds.
struct Occurrence {
  std::string id;
  records::Transform transform;
  Bounds bounds;
  friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

constexpr auto json_shape(std::type_identity<Occurrence>) {
  using namespace platform::json;
  return record<Occurrence>("Occurrence", field("definition", &Occurrence::id),
                            field("transform", &Occurrence::transform),
                            field("bounds", &Occurrence::bounds));
}

// What placement keeps of one component reachable from the root.
struct ComponentPlacement {
  std::vector<Slot> slots;  // its layout group's slots; empty for a part
  records::Shape shape;
  std::map<std::string, std::size_t> slot_index;  // slot id to position in `slots`
  std::uint64_t occurrences = 0;                  // paths from the root to it
  Bounds bounds;         // in its own frame: a part's local box, an assembly's placed slots
  Bounds origin_bounds;  // the frame origins below it (its own included), in its own frame
  friend bool operator==(const ComponentPlacement&, const ComponentPlacement&) = default;
};

struct Placement {
  Occurrence root;
  std::string source;  // a revision id, or "review-" and an approval digest
  std::string model_sha256;
  std::string layout_sha256;
  std::string bounds_sha256;
  std::map<std::string, ComponentPlacement> components;
  std::uint64_t occurrences = 0;       // over every component
  std::uint64_t part_occurrences = 0;  // over parts only
  std::set<std::string> recomputed;    // entries not taken over from a previous placement
  friend bool operator==(const Placement&, const Placement&) = default;
};

// One entry of the expanded list.
struct ExpandedOccurrence {
  std::optional<std::size_t> parent;  // index into the same list; none for the root
  std::string id;
  records::Transform transform;
  Bounds bounds;
  std::optional<std::string> slot;  // the slot it was placed by; none for the root
  friend bool operator==(const ExpandedOccurrence&, const ExpandedOccurrence&) = default;
};

// A path from the root to one occurrence: each step a slot id and the child expected there.
struct SelectionStep {
  std::string slot;
  std::string child;
  friend bool operator==(const SelectionStep&, const SelectionStep&) = default;
};
struct Selection {
  std::string root;
  std::vector<SelectionStep> steps;
  friend bool operator==(const Selection&, const Selection&) = default;
};

struct PartOccurrences {
  std::string id;
  std::string occurrences;  // decimal
  friend bool operator==(const PartOccurrences&, const PartOccurrences&) = default;
};
struct PlacementSummary {
  std::string source;
  std::string model_sha256;
  std::string layout_sha256;
  std::string bounds_sha256;
  std::string root;
  std::vector<PartOccurrences> parts;  // by id
  std::string occurrences;             // decimal
  std::string part_occurrences;        // decimal
  Bounds root_bounds;                  // world
  friend bool operator==(const PlacementSummary&, const PlacementSummary&) = default;
};

[[nodiscard]] std::expected<void, records::ProjectError> check_transform(
    const records::Transform& transform);
[[nodiscard]] std::expected<Point, records::ProjectError> apply_transform(
    const records::Transform& transform, const Point& point);
// The transform equal to applying `local` and then `parent`.
[[nodiscard]] std::expected<records::Transform, records::ProjectError> compose_transforms(
    const records::Transform& parent, const records::Transform& local);
// The exact box of the transformed box.
[[nodiscard]] std::expected<Bounds, records::ProjectError> transform_box(
    const Bounds& bounds, const records::Transform& transform);
[[nodiscard]] std::expected<Bounds, records::ProjectError> part_local_bounds(
    const records::Shape& shape);

// `previous` serves as a cache of unchanged components' boxes when it placed the same layout.
[[nodiscard]] std::expected<Placement, records::ProjectError> place_layout(
    const records::Model& model, const Layout& layout, std::string source,
    const Placement* previous = nullptr);
// Checks the revision's id first; the source label is the id.
[[nodiscard]] std::expected<Placement, records::ProjectError> place_revision(
    const records::Revision& revision, const Layout& layout, const Placement* previous = nullptr);
// `place_layout` of a combined review's merged model, labelled "review-" and the approval;
// `Invalid` "review has no candidate" for a review without one.
[[nodiscard]] std::expected<Placement, records::ProjectError> place_review_candidate(
    const workflow::Review& review, const Layout& layout, const Placement* previous = nullptr);

// The occurrence of `slot`'s child under `parent`; the slot is one of the placement's own.
[[nodiscard]] std::expected<Occurrence, records::ProjectError> place_child(
    const Placement& placement, const Occurrence& parent, const Slot& slot);
// Every occurrence in depth-first pre-order, the root first, children in slot order.
[[nodiscard]] std::expected<std::vector<ExpandedOccurrence>, records::ProjectError>
expand_occurrences(const Placement& placement);

[[nodiscard]] std::expected<Occurrence, records::ProjectError> resolve_selection(
    const Placement& placement, const Selection& selection);
[[nodiscard]] std::expected<std::vector<Occurrence>, records::ProjectError> selection_children(
    const Placement& placement, const Selection& selection);
[[nodiscard]] std::optional<std::uint64_t> occurrence_count(const Placement& placement,
                                                            std::string_view id);
[[nodiscard]] PlacementSummary placement_summary(const Placement& placement);

}  // namespace hv::placement
