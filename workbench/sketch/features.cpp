/*
 * Edits and checks the ordered feature list of a part. apply_feature_edit changes a copy of the
 * list and passes it to check_features, so an edit is accepted whole or returned as an error while
 * the caller's list stays as it was. check_features applies the rules of the list, and
 * check_values those of one feature against the sketch and the features before it. Separately,
 * built_features works out which features take effect. Patterns and mirrors refer to their sources
 * by name, so unique names and list order matter throughout.
 */
#include "workbench/sketch/features.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <type_traits>

#include <fmt/format.h>

#include "workbench/sketch/arcs.hpp"

namespace hv::sketch {
namespace {

// Indexed by the value of FeatureKind, so the order must match that enumeration. Changing a stem
// also makes check_features refuse lists whose names use the old one.
constexpr std::array<std::string_view, 6> kStems = {"Hole",     "Cut-Extrude", "Fillet",
                                                    "LPattern", "CirPattern",  "Mirror"};

// The number after the kind's stem, or none when the name is not the stem and a number without
// a leading zero.
std::optional<std::uint64_t> name_number(std::string_view name, FeatureKind kind) {
  const std::string_view stem = feature_name_stem(kind);
  if (!name.starts_with(stem)) return std::nullopt;
  const std::string_view digits = name.substr(stem.size());
  // Nine digits at most, and no leading zero, so each number has one spelling: "Hole12" gives 12,
  // while "Hole", "Hole0" and "Hole012" give none.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // from_chars stops quietly at the first character that is no digit. Comparing the end pointer is
  // what turns away a name such as "Hole12a".
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// Gives the names a pattern or mirror copies, or null for a shape that copies nothing. The pointer
// leads into the feature itself and is good only while that feature stays in place.
const std::vector<std::string>* pattern_sources(const Feature& feature) {
  return std::visit(
      [](const auto& shape) -> const std::vector<std::string>* {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, LinearPattern> || std::is_same_v<T, CircularPattern> ||
                      std::is_same_v<T, Mirror>) {
          return &shape.sources;
        } else {
          return nullptr;
        }
      },
      feature.shape);
}

// Gives a position rather than a pointer, because callers compare it with other positions, erase
// by it or store it as the rollback bar. With repeated names the first one wins.
std::optional<std::size_t> index_of(const FeatureList& list, std::string_view name) {
  for (std::size_t i = 0; i < list.features.size(); ++i) {
    if (list.features[i].name == name) return i;
  }
  return std::nullopt;
}

FeatureError error(FeatureErrorKind kind, std::string name, std::string other = {},
                   EntityId entity = 0) {
  return FeatureError{kind, std::move(name), std::move(other), entity};
}

// The number held against kMaxFeatureItems. For a pattern it is the number of sources, not of the
// copies they produce.
std::size_t item_count(const Feature& feature) {
  return std::visit(
      [](const auto& shape) -> std::size_t {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, Hole>) {
          return shape.circles.size();
        } else if constexpr (std::is_same_v<T, Fillet>) {
          return shape.corners.size();
        } else if constexpr (std::is_same_v<T, CutExtrude>) {
          return 1;
        } else {
          // Covers both patterns and the mirror. A new shape without a sources member fails to
          // compile here until it gets its own branch.
          return shape.sources.size();
        }
      },
      feature.shape);
}

// With any_outline_piece set, kind is ignored: every entity but a point will do, and so will a
// curve. Without it the entity must be of exactly that kind, and a curve never matches.
bool entity_of_kind(const PartSketch& sketch, EntityId id, bool any_outline_piece,
                    EntityKind kind) {
  if (const Entity* entity = find_entity(sketch, id)) {
    return any_outline_piece ? entity->kind() != EntityKind::point : entity->kind() == kind;
  }
  return any_outline_piece && find_curve(sketch, id) != nullptr;
}

// Checks the shape of f, which stands at position at in the list, and returns the first rule it
// breaks.
std::expected<void, FeatureError> check_values(const PartSketch& sketch, const Feature& f,
                                               const FeatureList& list, std::size_t at) {
  const auto invalid = [&] { return std::unexpected(error(FeatureErrorKind::invalid_value, f.name)); };
  const auto check_sources = [&](const std::vector<std::string>& sources,
                                 bool holes_only) -> std::expected<void, FeatureError> {
    if (sources.empty()) return invalid();
    std::set<std::string_view> seen;
    for (const std::string& source : sources) {
      const auto i = index_of(list, source);
      // A source must stand earlier in the list and be a hole, or a pocket where those are
      // allowed. A pattern can therefore never copy itself, a later feature or another pattern,
      // which rules out cycles.
      const bool copyable =
          i && *i < at &&
          (list.features[*i].kind() == FeatureKind::hole ||
           (!holes_only && list.features[*i].kind() == FeatureKind::cut_extrude));
      // A source named twice is reported in the same way as one that cannot be copied.
      if (!copyable || !seen.insert(source).second) {
        return std::unexpected(error(FeatureErrorKind::missing_source, f.name, source));
      }
    }
    return {};
  };
  return std::visit(
      [&](const auto& shape) -> std::expected<void, FeatureError> {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, Hole>) {
          if (shape.circles.empty()) return invalid();
          for (const EntityId id : shape.circles) {
            if (!entity_of_kind(sketch, id, false, EntityKind::circle)) {
              return std::unexpected(error(FeatureErrorKind::missing_entity, f.name, {}, id));
            }
          }
          // Depth matters only for a hole measured from one face; with the other ends a depth of
          // zero passes.
          const bool blind = shape.end == HoleEnd::from_top || shape.end == HoleEnd::from_bottom;
          if (blind && shape.depth_nm == 0) return invalid();
          if (shape.end == HoleEnd::counterbore &&
              (shape.counterbore.diameter_nm == 0 || shape.counterbore.depth_nm == 0)) {
            return invalid();
          }
          // These comparisons rely on counterbore and bottom being the last enumerators. A value
          // added after either would be refused here until the line is changed.
          if (shape.end > HoleEnd::counterbore || shape.counterbore.entry > Face::bottom) {
            return invalid();
          }
          return {};
        } else if constexpr (std::is_same_v<T, CutExtrude>) {
          // The kind passed here has no effect, because the flag before it accepts any outline
          // piece.
          if (!entity_of_kind(sketch, shape.loop, true, EntityKind::point)) {
            return std::unexpected(error(FeatureErrorKind::missing_entity, f.name, {}, shape.loop));
          }
          // An absent depth is accepted; only a depth that is given as zero is refused.
          if (shape.depth_nm && *shape.depth_nm == 0) return invalid();
          return {};
        } else if constexpr (std::is_same_v<T, Fillet>) {
          if (shape.corners.empty()) return invalid();
          std::set<PointRef> seen;
          for (const FilletCorner& c : shape.corners) {
            // Only rectangle corners and sketch points can be rounded, so a circle's centre is
            // turned away even though it exists.
            const bool corner_kind =
                c.corner.kind == PointRefKind::corner || c.corner.kind == PointRefKind::point;
            if (!corner_kind || !point_exists(sketch, c.corner)) {
              return std::unexpected(
                  error(FeatureErrorKind::missing_entity, f.name, {}, c.corner.id));
            }
            // Each corner may appear once, since two entries could ask for different radii at the
            // same place.
            if (c.radius_nm == 0 || !seen.insert(c.corner).second) return invalid();
          }
          return {};
        } else if constexpr (std::is_same_v<T, LinearPattern>) {
          if (auto sources = check_sources(shape.sources, false); !sources) return sources;
          const auto direction_ok = [](const PatternDirection& d) {
            // A count of one adds no copies in that direction, so its step may be zero. With more,
            // a zero step would stack the copies on each other.
            return d.count >= 1 && d.count <= kMaxPatternCount &&
                   (d.count == 1 || d.step != Position{});
          };
          // The product is formed only after both counts have passed their limit. A grid of 1 by 1
          // copies nothing and is refused, while 3 by 1 is fine.
          if (!direction_ok(shape.first) || !direction_ok(shape.second) ||
              shape.first.count * shape.second.count < 2) {
            return invalid();
          }
          return {};
        } else if constexpr (std::is_same_v<T, CircularPattern>) {
          // Only holes can be copied around a circle; the linear pattern and the mirror take
          // pockets too.
          if (auto sources = check_sources(shape.sources, true); !sources) return sources;
          if (shape.count < 2 || shape.count > kMaxPatternCount) return invalid();
          // Starting from zero and demanding strict growth does three things at once: position 0,
          // the source itself, cannot be skipped, the list is sorted, and nothing repeats. With a
          // count of 6, {1, 3} passes, while {0}, {3, 3} and {6} fail.
          std::uint16_t last = 0;
          for (const std::uint16_t s : shape.skipped) {
            if (s <= last || s >= shape.count) return invalid();
            last = s;
          }
          // At least one copy must remain beside position 0. With a count of 4, skipping {1, 2}
          // leaves one copy, and skipping {1, 2, 3} is refused.
          if (shape.skipped.size() + 1 >= shape.count) return invalid();
          return {};
        } else {
          if (auto sources = check_sources(shape.sources, false); !sources) return sources;
          if (shape.across > Axis::y) return invalid();
          return {};
        }
      },
      f.shape);
}

// Builds the label of an accepted edit. It needs both lists because an added feature may have been
// named during the edit, so its name is found by comparing them.
std::string edit_label(const FeatureList& before, const FeatureEdit& edit,
                       const FeatureList& after) {
  return std::visit(
      [&](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, feature_edit::Add>) {
          // The added feature is the one name the list did not have.
          for (const Feature& f : after.features) {
            if (find_feature(before, f.name) == nullptr) return "Add " + f.name;
          }
          // Not reached through apply_feature_edit, where check_features has already refused a
          // repeated name.
          return "Add feature";
        } else if constexpr (std::is_same_v<T, feature_edit::Change>) {
          return "Edit " + e.name;
        } else if constexpr (std::is_same_v<T, feature_edit::Delete>) {
          return "Delete " + e.name;
        } else if constexpr (std::is_same_v<T, feature_edit::Suppress>) {
          return (e.suppressed ? "Suppress " : "Unsuppress ") + e.name;
        } else {
          return e.before ? "Roll back before " + *e.before : std::string("Roll forward");
        }
      },
      edit);
}

}  // namespace

// A value beyond the table gives an empty view instead of reading past its end.
std::string_view feature_name_stem(FeatureKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return i < kStems.size() ? kStems[i] : std::string_view{};
}

// Counts on from the highest number of the same kind and does not fill gaps: Hole1 and Hole3 lead
// to Hole4. Deleting the highest one frees its number for the next feature.
std::string next_feature_name(const FeatureList& list, FeatureKind kind) {
  std::uint64_t highest = 0;
  for (const Feature& f : list.features) {
    if (f.kind() != kind) continue;
    if (const auto n = name_number(f.name, kind)) highest = std::max(highest, *n);
  }
  return fmt::format("{}{}", feature_name_stem(kind), highest + 1);
}

// The pointer leads into the list and must not be kept across a change to its features.
const Feature* find_feature(const FeatureList& list, std::string_view name) noexcept {
  for (const Feature& f : list.features) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Looks at the whole list, including suppressed and rolled-back features, so a source stays
// protected from deletion while its pattern is not being built.
std::vector<std::string> features_using(const FeatureList& list, std::string_view name) {
  std::vector<std::string> out;
  for (const Feature& f : list.features) {
    const auto* sources = pattern_sources(f);
    if (sources != nullptr && std::ranges::find(*sources, name) != sources->end()) {
      out.push_back(f.name);
    }
  }
  return out;
}

// One forward pass is enough because check_features makes sources stand before their copies. If
// Hole1 is suppressed, a pattern of Hole1 and Hole2 drops out entirely, even though Hole2 is
// built. The pointers returned lead into the list.
std::vector<const Feature*> built_features(const FeatureList& list) {
  const std::size_t end = std::min(list.rollback.value_or(list.features.size()), list.features.size());
  std::vector<const Feature*> out;
  std::set<std::string_view> built;
  for (std::size_t i = 0; i < end; ++i) {
    const Feature& f = list.features[i];
    if (f.suppressed) continue;
    // A copy of a feature that is not built is not built either.
    if (const auto* sources = pattern_sources(f)) {
      if (!std::ranges::all_of(*sources, [&](const std::string& s) { return built.contains(s); })) {
        continue;
      }
    }
    built.insert(f.name);
    out.push_back(&f);
  }
  return out;
}

// Patterns and mirrors give nothing, as they reach the sketch only through their sources. A fillet
// may give the same rectangle several times, once for each of its corners.
std::vector<EntityId> feature_entities(const Feature& feature) {
  return std::visit(
      [](const auto& shape) -> std::vector<EntityId> {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, Hole>) {
          return shape.circles;
        } else if constexpr (std::is_same_v<T, CutExtrude>) {
          return {shape.loop};
        } else if constexpr (std::is_same_v<T, Fillet>) {
          std::vector<EntityId> out;
          for (const FilletCorner& c : shape.corners) out.push_back(c.corner.id);
          return out;
        } else {
          return {};
        }
      },
      feature.shape);
}

// Counts only features that are built, so an entity used by a suppressed or rolled-back feature is
// reported as unused.
bool entity_used_by_features(const FeatureList& list, EntityId id) {
  return std::ranges::any_of(built_features(list), [&](const Feature* f) {
    const std::vector<EntityId> used = feature_entities(*f);
    return std::ranges::find(used, id) != used.end();
  });
}

std::string feature_error_text(const FeatureError& e) {
  switch (e.kind) {
    case FeatureErrorKind::no_such_feature:
      return fmt::format("The part has no feature named {}.", e.name);
    case FeatureErrorKind::used_by:
      return fmt::format("{} cannot be deleted: {} copies it. Delete {} first.", e.name, e.other,
                         e.other);
    case FeatureErrorKind::too_many:
      return fmt::format("A part holds at most {} features.", kMaxFeatures);
    case FeatureErrorKind::too_many_items:
      return fmt::format("{} names more than {} items: split it into two features.", e.name,
                         kMaxFeatureItems);
    case FeatureErrorKind::no_extrusion:
      return "Features follow Boss-Extrude1: extrude the sketch first.";
    case FeatureErrorKind::missing_entity:
      return fmt::format("{} uses sketch entity {}, which the sketch no longer has.", e.name,
                         e.entity);
    case FeatureErrorKind::missing_source:
      return fmt::format(
          "{} copies {}, which is no hole or pocket before it in the feature list.", e.name,
          e.other);
    case FeatureErrorKind::invalid_value:
      return fmt::format("{} has a length, count or position out of range.", e.name);
    case FeatureErrorKind::duplicate_name:
      return fmt::format("Two features are named {}.", e.name);
    case FeatureErrorKind::turned_part:
      return fmt::format(
          "{} cannot be added to a turned part: Revolve1 takes no holes, pockets, fillets, "
          "patterns or mirrors, which need the plate of an extrusion.",
          e.name);
  }
  return {};
}

// Stops at the first broken rule, going through the list in order. An empty list without a
// rollback bar passes.
std::expected<void, FeatureError> check_features(const PartSketch& sketch,
                                                 const FeatureList& list) {
  if (list.features.size() > kMaxFeatures) {
    return std::unexpected(error(FeatureErrorKind::too_many, {}));
  }
  // The bar is the position of the first feature held back, so it must point at an existing one. A
  // bar after the last feature is expressed by having none.
  if (list.rollback && *list.rollback >= list.features.size()) {
    return std::unexpected(error(FeatureErrorKind::invalid_value, "the rollback bar"));
  }
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < list.features.size(); ++i) {
    const Feature& f = list.features[i];
    // The name must carry the stem of the feature's own kind, so a hole named "Fillet2" is
    // refused, and so is an empty name.
    if (!name_number(f.name, f.kind())) {
      return std::unexpected(error(FeatureErrorKind::invalid_value, f.name));
    }
    // Lookups by name return the first match, so a second feature of that name could not be
    // reached.
    if (!names.insert(f.name).second) {
      return std::unexpected(error(FeatureErrorKind::duplicate_name, f.name));
    }
    // Done before the values are checked, so that the loops there run over a bounded number of
    // items.
    if (item_count(f) > kMaxFeatureItems) {
      return std::unexpected(error(FeatureErrorKind::too_many_items, f.name));
    }
    if (auto checked = check_values(sketch, f, list, i); !checked) return checked;
  }
  return {};
}

std::expected<FeatureEditResult, FeatureError> apply_feature_edit(const PartSketch& sketch,
                                                                  const FeatureList& list,
                                                                  const FeatureEdit& edit) {
  // Every change goes into this copy, while lookups use the untouched list.
  FeatureList next = list;
  const auto missing = [](const std::string& name) {
    return std::unexpected(error(FeatureErrorKind::no_such_feature, name));
  };
  if (const auto* add = std::get_if<feature_edit::Add>(&edit)) {
    if (list.features.size() >= kMaxFeatures) {
      return std::unexpected(error(FeatureErrorKind::too_many, {}));
    }
    Feature feature = add->feature;
    // The number is chosen from the whole list, rolled-back features included, so it cannot
    // collide with one behind the bar. A name given by the caller is kept and checked later.
    if (feature.name.empty()) feature.name = next_feature_name(list, feature.kind());
    // The new feature goes in at the bar, and the bar moves past it so that it is not held back.
    // With the bar at 2, the feature lands at position 2 and the bar becomes 3.
    if (next.rollback) {
      next.features.insert(next.features.begin() + static_cast<std::ptrdiff_t>(*next.rollback),
                           std::move(feature));
      ++*next.rollback;
    } else {
      next.features.push_back(std::move(feature));
    }
  } else if (const auto* change = std::get_if<feature_edit::Change>(&edit)) {
    const auto i = index_of(list, change->name);
    if (!i) return missing(change->name);
    // An edit may not turn one kind into another, because the name carries the stem of the kind.
    if (next.features[*i].shape.index() != change->shape.index()) {
      return std::unexpected(error(FeatureErrorKind::invalid_value, change->name));
    }
    next.features[*i].shape = change->shape;
  } else if (const auto* del = std::get_if<feature_edit::Delete>(&edit)) {
    const auto i = index_of(list, del->name);
    if (!i) return missing(del->name);
    // Only the first user is named, so a source with two patterns takes two refusals to clear.
    if (const auto users = features_using(list, del->name); !users.empty()) {
      return std::unexpected(error(FeatureErrorKind::used_by, del->name, users.front()));
    }
    next.features.erase(next.features.begin() + static_cast<std::ptrdiff_t>(*i));
    // Keeps the bar before the same feature when something ahead of it goes: with the bar at 2,
    // deleting position 0 moves it to 1.
    if (next.rollback && *i < *next.rollback) --*next.rollback;
    // Deleting the only feature behind the bar leaves it at the end of the list, a position
    // check_features refuses, so it is removed.
    if (next.rollback && *next.rollback >= next.features.size()) next.rollback.reset();
  } else if (const auto* suppress = std::get_if<feature_edit::Suppress>(&edit)) {
    const auto i = index_of(list, suppress->name);
    if (!i) return missing(suppress->name);
    // Patterns of a suppressed source are left as they are; built_features leaves them out.
    next.features[*i].suppressed = suppress->suppressed;
  } else {
    const auto& back = std::get<feature_edit::RollBack>(edit);
    if (back.before) {
      const auto i = index_of(list, *back.before);
      if (!i) return missing(*back.before);
      // The named feature and all after it are held back.
      next.rollback = *i;
    } else {
      next.rollback.reset();
    }
  }
  // The whole list is checked, not just the edited feature, so an edit can also be refused over
  // another one, for instance a hole whose circle has left the sketch.
  if (auto checked = check_features(sketch, next); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  // The label has to be made before next is moved into the result.
  std::string label = edit_label(list, edit, next);
  return FeatureEditResult{std::move(next), std::move(label)};
}

}  // namespace hv::sketch
