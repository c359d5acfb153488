/*
 * Checks a component model and answers questions about which parts and assemblies belong together.
 * `validate_model` tests the counts, indexes ids to shapes, walks down from the root and then
 * resolves the fits through `check_fit` on the same index. Indexes and stacks hold pointers into
 * the caller's model, so it must stay alive and unchanged while they are in use. The selection and
 * ancestor walks do not report cycles; they end because an id is expanded only once.
 */
#include "project/records/validation.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>

#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/solids/plate.hpp"
#include "curves/identifier.hpp"
#include "project/records/collection_steps.hpp"
#include "project/records/internal/walks.hpp"

namespace hv::records {

namespace {

// The numbers repeat `kMaxComponents` and `kMaxFits`, so this text has to change with them.
const char* const kCounts = "expected 1\u20138192 components and at most 16384 fits";
const char* const kBadId = "invalid or duplicate component ID";
const char* const kReferences = "too many component references";
const char* const kUnreachable = "unreachable component";
const char* const kBadFit = "fit must reference a pin and a drilled plate";
const char* const kBadSelection = "select parts or subassemblies";

// Applies to both the diameter and the length of a pin; 1000000000 µm is 1000 m.
constexpr std::uint32_t kMaxPinUm = 1000000000;

// The worker's job bounds decide a block (as an extrude) and a plate (with its bore as a present,
// unsuppressed hole), in millimetres.
bool extrude_within_bounds(std::uint32_t w, std::uint32_t h, std::uint32_t d) {
  // Dividing by 1000.0 keeps fractions: 1 µm becomes 0.001 mm, where an integer division would
  // give 0.
  const jobs::Operation op = jobs::make_operation<jobs::OperationKind::extrude>(
      jobs::Operation::Extrude{w / 1000.0, h / 1000.0, d / 1000.0});
  return !jobs::check_bounds(op).has_value();
}

bool plate_within_bounds(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t bore) {
  const jobs::Operation op = jobs::make_operation<jobs::OperationKind::plate>(
      solids::Plate{w / 1000.0, h / 1000.0, d / 1000.0, solids::Hole{bore / 1000.0, false}});
  return !jobs::check_bounds(op).has_value();
}

// `std::visit` needs an overload for each alternative, so a new shape kind does not compile until
// it has a rule here.
struct DimensionsValid {
  // Whether the listed children exist is not looked at here; the walk in `validate_model` finds
  // that out.
  bool operator()(const Shape::Assembly& a) const { return !a.children.empty(); }
  bool operator()(const Shape::Block& b) const {
    return extrude_within_bounds(b.width_um, b.height_um, b.depth_um);
  }
  bool operator()(const Shape::Plate& p) const {
    return plate_within_bounds(p.width_um, p.height_um, p.depth_um, p.bore_um);
  }
  bool operator()(const Shape::Pin& p) const {
    return p.diameter_um >= 1 && p.diameter_um <= kMaxPinUm && p.length_um >= 1 &&
           p.length_um <= kMaxPinUm;
  }
};

// One entry of the validation walk: entering an id, or leaving it.
struct Step {
  // Borrowed from the model: the root id or an entry of some children list.
  const std::string* id;
  bool exit;
};

}  // namespace

// The values point into `model.components`, so the index must not outlive the model or a change to
// that list.
ShapesById shapes_by_id(const Model& model) {
  ShapesById shapes;
  for (const auto& c : model.components) shapes.emplace(c.id, &c.shape);
  return shapes;
}

bool shape_dimensions_valid(const Shape& shape) {
  return std::visit(DimensionsValid{}, static_cast<const Shape::variant&>(shape));
}

std::expected<void, ProjectError> validate_model(const Model& model) {
  if (model.components.empty() || model.components.size() > kMaxComponents ||
      model.fits.size() > kMaxFits) {
    return std::unexpected(invalid_error(kCounts));
  }

  ShapesById shapes;
  std::size_t child_entries = 0;
  for (const auto& c : model.components) {
    // A failed `emplace` is the duplicate test. The id is checked before the shape, so
    // `InvalidDimensions` names a valid id seen for the first time.
    if (!curves::is_valid_id(c.id) || !shapes.emplace(c.id, &c.shape).second) {
      return std::unexpected(invalid_error(kBadId));
    }
    if (!shape_dimensions_valid(c.shape)) {
      return std::unexpected(ProjectError::InvalidDimensions{c.id});
    }
    // Counts entries, not distinct children: an assembly listing "p" twice adds 2.
    if (const auto* a = std::get_if<Shape::Assembly>(&c.shape)) child_entries += a->children.size();
  }
  if (child_entries > kMaxChildEntries) return std::unexpected(invalid_error(kReferences));

  // `path` holds the ids entered but not yet left, `finished` those whose whole subtree has been
  // walked.
  std::set<std::string> path;
  std::set<std::string> finished;
  std::vector<Step> stack{{&model.root, false}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (step.exit) {
      path.erase(*step.id);
      finished.insert(*step.id);
      continue;
    }
    // This must precede the insertion into `path`. A finished id inserted there and then skipped
    // would get no exit step, and its next use would look like a cycle.
    if (finished.contains(*step.id)) continue;
    // A refused insertion means the id lies below itself. With A holding B and B holding A, `path`
    // grows to A, B and the second A is reported.
    if (!path.insert(*step.id).second) return std::unexpected(ProjectError::Cycle{*step.id});
    // Pushed before the children, so it is popped only after all of them are done.
    stack.push_back({step.id, true});
    const auto found = shapes.find(*step.id);
    if (found == shapes.end()) return std::unexpected(ProjectError::MissingComponent{*step.id});
    if (const auto* a = std::get_if<Shape::Assembly>(found->second)) {
      // Pushed in reverse so that the first child is popped first and faults are met in list
      // order.
      for (auto it = a->children.rbegin(); it != a->children.rend(); ++it) {
        stack.push_back({&*it, false});
      }
    }
  }
  // Missing ids have already returned, so `finished` holds only ids of the model, and equal sizes
  // mean that all were reached.
  if (finished.size() != model.components.size()) {
    return std::unexpected(invalid_error(kUnreachable));
  }

  for (const auto& fit : model.fits) {
    const auto resolved = check_fit(fit, shapes);
    if (!resolved) return std::unexpected(resolved.error());
    const std::uint32_t d = resolved->pin_um;
    const std::uint32_t b = resolved->bore_um;
    // `b < d` comes first because the subtraction is unsigned: 5999 - 6000 would wrap to a huge
    // clearance and pass. With 6000 in 6000 and a minimum of 1, 0 < 1 refuses the fit.
    if (b < d || b - d < fit.min_clearance_um) {
      return std::unexpected(
          ProjectError::Clearance{fit.pin, d, fit.plate, b, fit.min_clearance_um});
    }
  }
  return {};
}

std::expected<Interface, ProjectError> check_fit(const Fit& fit, const ShapesById& shapes) {
  const auto pin = shapes.find(fit.pin);
  const auto plate = shapes.find(fit.plate);
  // A missing id and a wrong kind both end as a null pointer, so one test below covers the two.
  const Shape::Pin* p = pin == shapes.end() ? nullptr : std::get_if<Shape::Pin>(pin->second);
  const Shape::Plate* q =
      plate == shapes.end() ? nullptr : std::get_if<Shape::Plate>(plate->second);
  if (p == nullptr || q == nullptr) return std::unexpected(invalid_error(kBadFit));
  return Interface{fit, p->diameter_um, q->bore_um};
}

std::expected<std::vector<Interface>, ProjectError> interfaces_for_parts(
    const Model& model, const std::set<std::string>& parts) {
  if (parts.empty()) return std::vector<Interface>{};
  // Only the ends of the fits that touch the parts are looked up: a small assignment of a large
  // model resolves its few fits without indexing every component.
  std::set<std::string_view> ends;
  for (const auto& fit : model.fits) {
    // One touching end is enough, but both ids are kept because resolving the fit needs the pin
    // and the plate.
    if (!parts.contains(fit.pin) && !parts.contains(fit.plate)) continue;
    ends.insert(fit.pin);
    ends.insert(fit.plate);
  }
  if (ends.empty()) return std::vector<Interface>{};
  ShapesById shapes;
  for (const auto& c : model.components) {
    if (ends.contains(c.id)) shapes.emplace(c.id, &c.shape);
  }
  return fit_interfaces(model.fits, parts, shapes);
}

std::expected<std::set<std::string>, ProjectError> assignment_scope(
    const Model& model, std::span<const std::string> selected) {
  // More ids than components must include a repeated or unknown one, so the list is refused before
  // the walk.
  if (selected.empty() || selected.size() > model.components.size()) {
    return std::unexpected(invalid_error(kBadSelection));
  }
  auto walk = internal::walk_selection(model, selected, true);
  if (walk.missing) return std::unexpected(ProjectError::MissingComponent{*walk.missing});
  return std::move(walk.parts);
}

std::set<std::string> find_affected_assemblies(const Model& model,
                                               const std::set<std::string>& ids) {
  // The ancestors can include given ids: if s holds p and both are given, s is found above p and
  // has to be erased.
  std::set<std::string> result = internal::ancestors(model, ids);
  for (const auto& id : ids) result.erase(id);
  return result;
}

namespace internal {

// The stack takes the last selected id first, so of two missing ids x, y it is y that is reported.
// The parts gathered by then are incomplete.
SelectionWalk walk_selection(const Model& model, std::span<const std::string> selected,
                             bool stop_at_missing) {
  const ShapesById shapes = shapes_by_id(model);
  std::vector<const std::string*> stack;
  stack.reserve(selected.size());
  for (const auto& id : selected) stack.push_back(&id);
  std::set<std::string> visited;
  SelectionWalk walk;
  while (!stack.empty()) {
    // Refers to the string in the model or selection, not to the stack slot, so it survives
    // `pop_back`.
    const std::string& id = *stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    const auto found = shapes.find(id);
    if (found == shapes.end()) {
      if (!stop_at_missing) continue;
      walk.missing = id;
      return walk;
    }
    if (const auto* a = std::get_if<Shape::Assembly>(found->second)) {
      walk.assemblies.insert(id);
      for (const auto& child : a->children) stack.push_back(&child);
    } else {
      walk.parts.insert(id);
    }
  }
  return walk;
}

// Turns the children lists round into a map from child to parents, then climbs it from `ids`.
std::set<std::string> ancestors(const Model& model, const std::set<std::string>& ids) {
  std::map<std::string_view, std::vector<const std::string*>> parents;
  for (const auto& c : model.components) {
    if (const auto* a = std::get_if<Shape::Assembly>(&c.shape)) {
      for (const auto& child : a->children) parents[child].push_back(&c.id);
    }
  }
  std::vector<const std::string*> stack;
  stack.reserve(ids.size());
  for (const auto& id : ids) stack.push_back(&id);
  std::set<std::string> result;
  while (!stack.empty()) {
    const std::string& id = *stack.back();
    stack.pop_back();
    const auto found = parents.find(id);
    if (found == parents.end()) continue;
    for (const std::string* parent : found->second) {
      // Only a newly found parent is pushed, which ends the climb on a cycle and handles a parent
      // listed twice for a repeated child.
      if (result.insert(*parent).second) stack.push_back(parent);
    }
  }
  return result;
}

}  // namespace internal

}  // namespace hv::records
