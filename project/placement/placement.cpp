/*
 * Checks a layout against a model and works out where everything lies, keeping one entry per
 * component instead of one per occurrence. place_layout first refuses whatever does not match,
 * then orders the components children first, counts occurrences from the root down and builds
 * boxes from the leaves up. Each box is in its component's own frame; world positions are derived
 * later by composing transforms along a path, through place_child. Given an earlier placement of
 * the same layout, boxes are reused where nothing beneath them changed. Bad input and out-of-range
 * results come back as errors, while HV_CHECK covers what earlier validation has settled.
 */
#include "project/placement/placement.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <ranges>
#include <tuple>

#include "curves/identifier.hpp"
#include "platform/check.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/validation.hpp"

namespace hv::placement {

namespace {

const char* const kBadRotation = "rotation must be 0 through 23";
const char* const kLocalRange = "local translation exceeds 1000 metres";
const char* const kWorldRange = "placement coordinate outside the supported range";
const char* const kMismatch = "layout version or graph fingerprint mismatch";
const char* const kGroupOrder = "expected one group per assembly, ordered by parent ID";
const char* const kUnexpectedParent = "unexpected layout parent";
const char* const kCountOverflow = "placement count exceeds u64";

// Must hold before kRotationTable is indexed. The reader lets through any value up to 255, so this
// is where 24 and above are stopped.
[[nodiscard]] bool rotation_valid(const records::Transform& transform) {
  return transform.rotation < kRotationCount;
}

[[nodiscard]] records::ProjectError layout_error(const std::string& assembly, std::string reason) {
  return records::ProjectError::LayoutInvalid{assembly, std::move(reason)};
}

// A box of zero size, used as the start for boxes that grow around an origin.
[[nodiscard]] Bounds point_box(const Point& p) { return {p, p}; }

// Grows `box` to hold `other`.
void enclose(Bounds& box, const Bounds& other) {
  for (std::size_t i = 0; i < 3; ++i) {
    box.min_nm[i] = std::min(box.min_nm[i], other.min_nm[i]);
    box.max_nm[i] = std::max(box.max_nm[i], other.max_nm[i]);
  }
}

// Adds in place and returns false if the sum does not fit 64 bits. The total then holds the
// wrapped value, so the caller must give up, as place_layout does.
[[nodiscard]] bool add_count(std::uint64_t& total, std::uint64_t amount) {
  return !__builtin_add_overflow(total, amount, &total);
}

// Every reachable component after all components it contains; each once.
[[nodiscard]] std::vector<std::string> post_order(const records::Model& model,
                                                  const records::ShapesById& shapes) {
  // Depth-first walk with its own stack, so deep models do not use up the call stack. Each stack
  // item holds an ID and the index of its next child to visit. If A holds P and B, and B holds P
  // too, the result is P, B, A: P is already seen when B reaches it.
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen{model.root};
  std::vector<std::pair<std::string, std::size_t>> stack{{model.root, 0}};
  while (!stack.empty()) {
    auto& [id, next] = stack.back();
    const auto found = shapes.find(id);
    HV_CHECK(found != shapes.end(), "a validated model names only its own components");
    const auto* assembly = std::get_if<records::Shape::Assembly>(found->second);
    if (assembly != nullptr && next < assembly->children.size()) {
      const std::string& child = assembly->children[next++];
      // Growing the stack may move its items, which leaves `id` and `next` dangling, so next is
      // advanced before this line and the loop restarts right after it. Only one child is entered
      // at a time, so in a graph without cycles a child seen before is already in `out`.
      if (seen.insert(child).second) stack.emplace_back(child, 0);
      continue;
    }
    out.push_back(std::move(id));
    stack.pop_back();
  }
  return out;
}

// Step 5 of placement for one assembly and its group.
[[nodiscard]] std::expected<void, records::ProjectError> check_group(
    const std::string& assembly, const std::vector<std::string>& children, const Group& group) {
  // Slots must name the assembly's children one for one and in the same order. Slot IDs need to be
  // unique only within the group, since the set is made anew for each assembly.
  std::set<std::string, std::less<>> slot_ids;
  for (std::size_t k = 0; k < children.size(); ++k) {
    // Tested before slots[k] is read. With children P and B and a single slot for P, k = 1 equals
    // the slot count and the error says that B is missing at 1.
    if (group.slots.size() == k) {
      return std::unexpected(
          layout_error(assembly, fmt::format("missing child {} at {}", children[k], k)));
    }
    const Slot& slot = group.slots[k];
    if (slot.child != children[k]) {
      return std::unexpected(layout_error(
          assembly, fmt::format("expected {} at {}, got {}", children[k], k, slot.child)));
    }
    if (!curves::is_valid_id(slot.id) || !slot_ids.insert(slot.id).second) {
      return std::unexpected(layout_error(
          assembly, fmt::format("invalid or duplicate slot in {} at {}", children[k], k)));
    }
    auto checked = check_transform(slot.transform);
    if (!checked) return std::unexpected(std::move(checked.error()));
  }
  // By now the first children.size() slots have matched, so the slot at that index is the first
  // surplus one.
  if (group.slots.size() > children.size()) {
    return std::unexpected(
        layout_error(assembly, fmt::format("extra child {}", group.slots[children.size()].child)));
  }
  return {};
}

// The boxes of one component, from the entries of its slots' children.
[[nodiscard]] std::expected<std::pair<Bounds, Bounds>, records::ProjectError> component_boxes(
    const records::Shape& shape, const std::vector<Slot>& slots,
    const std::map<std::string, ComponentPlacement>& entries) {
  // A leaf has no slots to combine: its box comes from its dimensions, and its origin box is just
  // the point zero.
  if (!std::holds_alternative<records::Shape::Assembly>(shape)) {
    auto local = part_local_bounds(shape);
    if (!local) return std::unexpected(std::move(local.error()));
    return std::pair{*local, point_box(Point{})};
  }
  // Starts out empty, because a box at zero would pull the assembly's own origin into its bounds
  // even when all children lie elsewhere. The origin box below does begin at zero, since it has to
  // hold that origin along with those of everything beneath.
  std::optional<Bounds> bounds;
  Bounds origins = point_box(Point{});
  for (const Slot& slot : slots) {
    const auto entry = entries.find(slot.child);
    HV_CHECK(entry != entries.end(), "a child's entry is made before its parent's");
    auto placed = transform_box(entry->second.bounds, slot.transform);
    if (!placed) return std::unexpected(std::move(placed.error()));
    auto placed_origins = transform_box(entry->second.origin_bounds, slot.transform);
    if (!placed_origins) return std::unexpected(std::move(placed_origins.error()));
    if (bounds) {
      enclose(*bounds, *placed);
    } else {
      bounds = *placed;
    }
    enclose(origins, *placed_origins);
  }
  HV_CHECK(bounds.has_value(), "a validated assembly has children");
  return std::pair{*bounds, origins};
}

}  // namespace

// The rule for transforms as written in a layout, for the root as well as for slots. Both ends of
// the translation range are allowed. Composed transforms are held to the wider-purpose world limit
// in apply_transform instead.
std::expected<void, records::ProjectError> check_transform(const records::Transform& transform) {
  if (!rotation_valid(transform)) return std::unexpected(records::invalid_error(kBadRotation));
  for (const std::int64_t t : transform.translation_nm) {
    if (t < -kLocalTranslationLimitNm || t > kLocalTranslationLimitNm) {
      return std::unexpected(records::invalid_error(kLocalRange));
    }
  }
  return {};
}

// Rotates first, then translates. Each code in the table row picks a source axis by its size,
// counted from 1, and flips it if negative. With row {-2, 1, 3}, point (10, 20, 30) and
// translation (1, 2, 3), the result is (-20+1, 10+2, 30+3) = (-19, 12, 33).
std::expected<Point, records::ProjectError> apply_transform(const records::Transform& transform,
                                                            const Point& point) {
  if (!rotation_valid(transform)) return std::unexpected(records::invalid_error(kBadRotation));
  const records::AxisCodes& row = kRotationTable[transform.rotation];
  Point out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int code = row[i];
    const std::int64_t taken = point[static_cast<std::size_t>((code < 0 ? -code : code) - 1)];
    std::int64_t value = 0;
    // The steps run left to right, each reading the value the one before has stored. Even the
    // multiplication by -1 can overflow, because the lowest 64-bit number has no positive
    // counterpart. The range test comes last, on the finished coordinate.
    if (__builtin_mul_overflow(taken, code < 0 ? -1 : 1, &value) ||
        __builtin_add_overflow(value, transform.translation_nm[i], &value) ||
        value < -kWorldCoordinateLimitNm || value > kWorldCoordinateLimitNm) {
      return std::unexpected(records::invalid_error(kWorldRange));
    }
    out[i] = value;
  }
  return out;
}

// The result acts like `local` followed by `parent`, so swapping the arguments gives a different
// placement.
std::expected<records::Transform, records::ProjectError> compose_transforms(
    const records::Transform& parent, const records::Transform& local) {
  if (!rotation_valid(local) || !rotation_valid(parent)) {
    return std::unexpected(records::invalid_error(kBadRotation));
  }
  const records::AxisCodes& p = kRotationTable[parent.rotation];
  const records::AxisCodes& l = kRotationTable[local.rotation];
  const records::AxisCodes row{records::compose_axis_step(p[0], l),
                               records::compose_axis_step(p[1], l),
                               records::compose_axis_step(p[2], l)};
  // A transform stores its rotation as a table index, so the composed row has to be found in the
  // table again; its position there becomes the new index.
  const auto found = std::ranges::find(kRotationTable, row);
  if (found == kRotationTable.end())
    return std::unexpected(records::invalid_error("invalid composed rotation"));
  // The local origin is carried through the parent like any other point. With an unrotated parent
  // at x = 100 and a local x of 5 the result is 105. The sum is tested against the world limit
  // only.
  auto translation = apply_transform(parent, local.translation_nm);
  if (!translation) return std::unexpected(std::move(translation.error()));
  return records::Transform{static_cast<std::uint8_t>(found - kRotationTable.begin()),
                            *translation};
}

// Rotations here only swap and flip axes, so two opposite corners are enough to get the exact box.
// A flip reverses an edge, which is why min and max are taken again: x from 0 to 10 becomes 0 to
// -10 and is stored as -10 to 0. Corners within the world limit also mean that every point between
// them is.
std::expected<Bounds, records::ProjectError> transform_box(const Bounds& bounds,
                                                           const records::Transform& transform) {
  auto a = apply_transform(transform, bounds.min_nm);
  if (!a) return std::unexpected(std::move(a.error()));
  auto b = apply_transform(transform, bounds.max_nm);
  if (!b) return std::unexpected(std::move(b.error()));
  Bounds out;
  for (std::size_t i = 0; i < 3; ++i) {
    out.min_nm[i] = std::min((*a)[i], (*b)[i]);
    out.max_nm[i] = std::max((*a)[i], (*b)[i]);
  }
  return out;
}

// Blocks and plates have one corner at their origin and extend along the positive axes. A pin is
// centred on the z axis and starts at z = 0. An assembly has no dimensions of its own and is
// refused.
std::expected<Bounds, records::ProjectError> part_local_bounds(const records::Shape& shape) {
  if (const auto* block = std::get_if<records::Shape::Block>(&shape)) {
    return Bounds{{0, 0, 0},
                  {records::um_to_nm(block->width_um), records::um_to_nm(block->height_um),
                   records::um_to_nm(block->depth_um)}};
  }
  if (const auto* plate = std::get_if<records::Shape::Plate>(&shape)) {
    return Bounds{{0, 0, 0},
                  {records::um_to_nm(plate->width_um), records::um_to_nm(plate->height_um),
                   records::um_to_nm(plate->depth_um)}};
  }
  if (const auto* pin = std::get_if<records::Shape::Pin>(&shape)) {
    // Half the diameter in nanometres, times 1000 and divided by 2 in one step, so odd diameters
    // stay exact: 3 µm gives 1500 nm. The cast comes first so that the product is computed in 64
    // bits.
    const std::int64_t r = static_cast<std::int64_t>(pin->diameter_um) * 500;
    return Bounds{{-r, -r, 0}, {r, r, records::um_to_nm(pin->length_um)}};
  }
  return std::unexpected(records::invalid_error("expected leaf part"));
}

std::expected<Placement, records::ProjectError> place_layout(const records::Model& model,
                                                             const Layout& layout,
                                                             std::string source,
                                                             const Placement* previous) {
  // Has to come first: the lookups and HV_CHECKs further down take for granted that the model is
  // valid.
  auto valid = records::validate_model(model);
  if (!valid) return std::unexpected(std::move(valid.error()));
  if (layout.version != 1 || records::graph_fingerprint(model) != layout.graph_sha256) {
    return std::unexpected(records::invalid_error(kMismatch));
  }
  auto root_checked = check_transform(layout.root);
  if (!root_checked) return std::unexpected(std::move(root_checked.error()));
  if (layout.groups.size() > model.components.size()) {
    return std::unexpected(records::invalid_error(kGroupOrder));
  }
  // Strictly ascending order rules out two groups for one parent and is what the binary searches
  // below depend on.
  for (std::size_t i = 1; i < layout.groups.size(); ++i) {
    if (!(layout.groups[i - 1].parent < layout.groups[i].parent)) {
      return std::unexpected(records::invalid_error(kGroupOrder));
    }
  }
  std::size_t matched = 0;
  for (const records::Component& component : model.components) {
    const auto* assembly = std::get_if<records::Shape::Assembly>(&component.shape);
    if (assembly == nullptr) continue;
    const auto group = std::ranges::lower_bound(layout.groups, component.id, {}, &Group::parent);
    if (group == layout.groups.end() || group->parent != component.id) {
      return std::unexpected(layout_error(component.id, "missing parent"));
    }
    auto checked = check_group(component.id, assembly->children, *group);
    if (!checked) return std::unexpected(std::move(checked.error()));
    ++matched;
  }
  // Each assembly has found its own group and no two groups share a parent, so a difference in
  // number means that some group belongs to no assembly. With assemblies A and B and groups A, B
  // and C, matched is 2 against 3.
  if (matched != layout.groups.size())
    return std::unexpected(records::invalid_error(kUnexpectedParent));

  Placement out;
  out.layout_sha256 = records::project_digest(records::DigestKind::layout, layout);
  // An equal digest means the slots and their transforms are the same as before, which leaves only
  // the shapes to compare per component.
  const bool reuse = previous != nullptr && previous->layout_sha256 == out.layout_sha256;

  const records::ShapesById shapes = records::shapes_by_id(model);
  // Only components reachable from the root are listed. Others have had their groups checked above
  // but get no count and no entry.
  const std::vector<std::string> order = post_order(model, shapes);

  std::map<std::string, std::uint64_t, std::less<>> counts;
  for (const std::string& id : order) counts[id] = 0;
  counts[model.root] = 1;
  // Reversed, the order puts every parent before its children, so a count is final when it is read
  // and passed on. If the root A holds B and C, and each of them holds P, the counts are 1, 1, 1
  // and 2: five occurrences, two of them parts.
  for (const std::string& id : std::views::reverse(order)) {
    const std::uint64_t count = counts[id];
    if (!add_count(out.occurrences, count))
      return std::unexpected(records::invalid_error(kCountOverflow));
    const auto* assembly = std::get_if<records::Shape::Assembly>(shapes.find(id)->second);
    if (assembly == nullptr) {
      if (!add_count(out.part_occurrences, count)) {
        return std::unexpected(records::invalid_error(kCountOverflow));
      }
      continue;
    }
    for (const std::string& child : assembly->children) {
      if (!add_count(counts[child], count))
        return std::unexpected(records::invalid_error(kCountOverflow));
    }
  }

  for (const std::string& id : order) {
    const records::Shape& shape = *shapes.find(id)->second;
    ComponentPlacement entry;
    if (std::holds_alternative<records::Shape::Assembly>(shape)) {
      // The result is used without a test for the end, because the loop above has already found a
      // group for each assembly.
      const auto group = std::ranges::lower_bound(layout.groups, id, {}, &Group::parent);
      entry.slots = group->slots;
    }
    entry.shape = shape;
    for (std::size_t k = 0; k < entry.slots.size(); ++k) entry.slot_index[entry.slots[k].id] = k;
    entry.occurrences = counts[id];
    const ComponentPlacement* kept = nullptr;
    if (reuse) {
      // An old box is kept only if the shape is equal and no child's box was recomputed in this
      // call. Children come earlier in the order, so their state is settled. A changed part thus
      // forces every assembly above it to be recomputed, even those whose own shape is the same.
      // Slots and counts are always taken from this call.
      const auto found = previous->components.find(id);
      if (found != previous->components.end() && found->second.shape == shape &&
          std::ranges::none_of(
              entry.slots, [&](const Slot& slot) { return out.recomputed.contains(slot.child); })) {
        kept = &found->second;
      }
    }
    if (kept != nullptr) {
      entry.bounds = kept->bounds;
      entry.origin_bounds = kept->origin_bounds;
    } else {
      auto boxes = component_boxes(shape, entry.slots, out.components);
      if (!boxes) return std::unexpected(std::move(boxes.error()));
      entry.bounds = boxes->first;
      entry.origin_bounds = boxes->second;
      out.recomputed.insert(id);
    }
    out.components.emplace(id, std::move(entry));
  }

  const ComponentPlacement& root_entry = out.components.at(model.root);
  // Only the check matters here; the box itself is dropped. It holds the origins of everything
  // below the root, so if its corners stay within the world limit, so does each occurrence's
  // translation, without visiting them one by one. The bounds can't replace it, as an assembly's
  // origin may lie outside them.
  auto origins = transform_box(root_entry.origin_bounds, layout.root);
  if (!origins) return std::unexpected(std::move(origins.error()));
  auto world = transform_box(root_entry.bounds, layout.root);
  if (!world) return std::unexpected(std::move(world.error()));
  out.root = Occurrence{model.root, layout.root, *world};

  out.model_sha256 = records::project_digest(records::DigestKind::layout_model, model);
  std::vector<std::tuple<std::string, Bounds, std::uint64_t>> listed;
  listed.reserve(out.components.size());
  // The map yields its entries in ID order, so equal placements give an equal digest. The bounds
  // listed are in each component's own frame; the root carries the world transform.
  for (const auto& [id, entry] : out.components)
    listed.emplace_back(id, entry.bounds, entry.occurrences);
  out.bounds_sha256 =
      records::project_digest(records::DigestKind::bounds, std::tuple{out.root, listed});
  out.source = std::move(source);
  return out;
}

std::expected<Placement, records::ProjectError> place_revision(const records::Revision& revision,
                                                               const Layout& layout,
                                                               const Placement* previous) {
  // The record is hashed again and must give the revision's own ID, so a record that was changed
  // after it was named is refused before any placement.
  if (records::record_digest(records::DigestKind::revision, revision.record) != revision.id) {
    return std::unexpected(records::ProjectError::History{});
  }
  return place_layout(revision.record.model, layout, revision.id, previous);
}

std::expected<Placement, records::ProjectError> place_review_candidate(
    const workflow::Review& review, const Layout& layout, const Placement* previous) {
  if (!review.merged_model)
    return std::unexpected(records::invalid_error("review has no candidate"));
  return place_layout(*review.merged_model, layout, "review-" + review.approval, previous);
}

// `parent` must already be in world terms. The child's box is turned from its own frame with the
// composed transform in a single step, not derived from the parent's box.
std::expected<Occurrence, records::ProjectError> place_child(const Placement& placement,
                                                             const Occurrence& parent,
                                                             const Slot& slot) {
  auto world = compose_transforms(parent.transform, slot.transform);
  if (!world) return std::unexpected(std::move(world.error()));
  const auto entry = placement.components.find(slot.child);
  HV_CHECK(entry != placement.components.end(), "every slot's child has an entry");
  auto bounds = transform_box(entry->second.bounds, *world);
  if (!bounds) return std::unexpected(std::move(bounds.error()));
  return Occurrence{slot.child, *world, *bounds};
}

std::expected<std::vector<ExpandedOccurrence>, records::ProjectError> expand_occurrences(
    const Placement& placement) {
  // Tested before the reserve below, so a small model with a huge number of repeats can't ask for
  // that much memory.
  if (placement.occurrences > kMaxExpandedOccurrences) {
    return std::unexpected(records::ProjectError::TooManyOccurrences{placement.occurrences});
  }
  std::vector<ExpandedOccurrence> out;
  out.reserve(static_cast<std::size_t>(placement.occurrences));
  std::vector<ExpandedOccurrence> stack{{std::nullopt, placement.root.id, placement.root.transform,
                                         placement.root.bounds, std::nullopt}};
  while (!stack.empty()) {
    ExpandedOccurrence top = std::move(stack.back());
    stack.pop_back();
    // The position `top` will take in `out`, as nothing else is appended before it. Its children
    // store this as their parent index, so a parent always stands before its children in the
    // result.
    const std::size_t index = out.size();
    const auto entry = placement.components.find(top.id);
    HV_CHECK(entry != placement.components.end(), "every placed id has an entry");
    auto children = records::place_children(
        entry->second.slots, placement, Occurrence{top.id, top.transform, top.bounds}, place_child);
    if (!children) return std::unexpected(std::move(children.error()));
    // The stack hands back the last item first, so pushing in reverse makes the first slot come
    // out first. A root with leaf slots p and b gives the root at 0, p at 1 and b at 2, both
    // pointing to 0.
    for (auto& child : std::views::reverse(*children)) {
      stack.push_back({index, std::move(child.placed.id), child.placed.transform,
                       child.placed.bounds, std::move(child.id)});
    }
    out.push_back(std::move(top));
  }
  return out;
}

std::expected<Occurrence, records::ProjectError> resolve_selection(const Placement& placement,
                                                                   const Selection& selection) {
  // A path that never meets the same component twice has fewer steps than there are components:
  // with three entries, two steps at most. Longer selections are refused before any step is
  // followed.
  if (selection.root != placement.root.id ||
      selection.steps.size() >= placement.components.size()) {
    return std::unexpected(records::invalid_error("selection root or depth mismatch"));
  }
  Occurrence current = placement.root;
  for (const SelectionStep& step : selection.steps) {
    const ComponentPlacement& entry = placement.components.at(current.id);
    const auto found = entry.slot_index.find(step.slot);
    // The slot and the child it holds must both match, so a selection made for another layout
    // fails instead of landing on a different component. A part has no slots, so any step beyond
    // one ends here too.
    if (found == entry.slot_index.end() || entry.slots[found->second].child != step.child) {
      return std::unexpected(layout_error(current.id, "unresolved slot " + step.slot));
    }
    auto next = place_child(placement, current, entry.slots[found->second]);
    if (!next) return std::unexpected(std::move(next.error()));
    current = std::move(*next);
  }
  return current;
}

// Children come in slot order. An empty list of steps selects the root, and a selected part gives
// an empty result, not an error.
std::expected<std::vector<Occurrence>, records::ProjectError> selection_children(
    const Placement& placement, const Selection& selection) {
  auto selected = resolve_selection(placement, selection);
  if (!selected) return std::unexpected(std::move(selected.error()));
  std::vector<Occurrence> out;
  for (const Slot& slot : placement.components.at(selected->id).slots) {
    auto child = place_child(placement, *selected, slot);
    if (!child) return std::unexpected(std::move(child.error()));
    out.push_back(std::move(*child));
  }
  return out;
}

// No value means that the ID is unknown or not reachable from the root; a count of zero is not
// returned for it. The map's keys are compared as strings, hence the copy of the view.
std::optional<std::uint64_t> occurrence_count(const Placement& placement, std::string_view id) {
  const auto found = placement.components.find(std::string(id));
  if (found == placement.components.end()) return std::nullopt;
  return found->second.occurrences;
}

PlacementSummary placement_summary(const Placement& placement) {
  PlacementSummary out{placement.source,
                       placement.model_sha256,
                       placement.layout_sha256,
                       placement.bounds_sha256,
                       placement.root.id,
                       {},
                       fmt::format("{}", placement.occurrences),
                       fmt::format("{}", placement.part_occurrences),
                       placement.root.bounds};
  // Lists leaf parts only, in ID order, with their counts as decimal text like the totals above.
  for (const auto& [id, entry] : placement.components) {
    if (std::holds_alternative<records::Shape::Assembly>(entry.shape)) continue;
    out.parts.push_back({id, fmt::format("{}", entry.occurrences)});
  }
  return out;
}

}  // namespace hv::placement
