/*
 * Turns the built features of a sketched part into one solid design, has that design planned as a
 * compute operation, and words each refusal as a sentence that names a feature. A builder starts
 * from the sketch's closed profile, takes the features in order and records which feature owns
 * each cut and wall. Planning runs on the full list first. When the cause of a refusal, or of an
 * operation a worker does not offer, must be found, the same path is repeated on growing prefixes
 * of the list. The error clauses near the end are lower-case sentence ends, made to follow "<name>
 * cannot be built: ".
 */
#include "workbench/session/feature_design.hpp"

#include <algorithm>
#include <numeric>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "workbench/sketch/features.hpp"

namespace hv::session {
namespace {

using profiles::Int128;
using sketch::Feature;
using sketch::FeatureKind;

// The name goes out twice, as a field and as the start of the sentence, so the reason must be a
// clause that reads on after the colon and brings its own full stop.
std::unexpected<FeatureProblem> refuse(const Feature& feature, std::string why) {
  return std::unexpected(
      FeatureProblem{feature.name, fmt::format("{} cannot be built: {}", feature.name, why)});
}

// "h1" for Hole1, "p3" for Cut-Extrude3: the kind's letter and the name's number.
std::string feature_tag(const Feature& feature) {
  // The kind's numeric value indexes this string, so its letters must stand in the order of the
  // FeatureKind enumerators. The index is not range-checked: a new kind needs its letter here too.
  static constexpr std::string_view kLetters = "hpflrm";
  const std::string_view stem = sketch::feature_name_stem(feature.kind());
  // The min keeps substr from throwing when a name is shorter than its kind's stem; the number is
  // then empty and the tag is the letter alone.
  const std::string_view number = std::string_view(feature.name).substr(
      std::min(stem.size(), feature.name.size()));
  return fmt::format("{}{}", kLetters[static_cast<std::size_t>(feature.kind())], number);
}

// The sign of a polygon's area: +1 counter-clockwise, -1 clockwise.
int orientation(const std::vector<profiles::Point2>& v) {
  // Shoelace sum, twice the signed area. The square (0,0), (2,0), (2,2), (0,2) adds 0 + 4 + 4 + 0
  // = 8, so +1; listed the other way round it gives -8. The products of nanometre coordinates are
  // taken in 128 bits because their sum can pass 64 bits: two lengths of 4 m already give 1.6e19.
  Int128 twice = 0;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const profiles::Point2& a = v[k];
    const profiles::Point2& b = v[(k + 1) % v.size()];
    twice += Int128{a.x} * b.y - Int128{b.x} * a.y;
  }
  return twice < 0 ? -1 : 1;
}

// True when the polygon turns the way it winds at vertex k (a convex corner of its own area).
bool convex_at(const std::vector<profiles::Point2>& v, std::size_t k) {
  const std::size_t n = v.size();
  const profiles::Point2& prev = v[(k + n - 1) % n];
  const profiles::Point2& cur = v[k];
  const profiles::Point2& next = v[(k + 1) % n];
  // Cross product of the arriving and the leaving edge. In the counter-clockwise square (0,0),
  // (2,0), (2,2), (0,2) vertex 1 gives 2*2 - 0*0 = 4, a left turn that matches the winding +1.
  // Comparing with the winding makes the answer the same for a polygon listed clockwise.
  const Int128 cross = (Int128{cur.x} - prev.x) * (Int128{next.y} - cur.y) -
                       (Int128{cur.y} - prev.y) * (Int128{next.x} - cur.x);
  return (cross > 0 ? 1 : -1) == orientation(v);
}

// The corner at vertex k of a loop: the edge arriving and the edge leaving.
solids::Corner loop_corner(const sketch::LoopMembers& loop, const profiles::Polygon& polygon,
                           std::size_t k, profiles::Role role) {
  // Relies on the loop's edges and the polygon's vertices sharing one order: edge k leaves vertex
  // k and edge k-1 arrives there. At k = 0 the modulo wraps the arriving edge to the last one,
  // n-1.
  const std::size_t n = loop.edges.size();
  const bool convex = convex_at(polygon.vertices_nm, k);
  // A corner convex in a hole's own polygon is a concave corner of the part.
  const bool material_convex = role == profiles::Role::outline ? convex : !convex;
  return solids::Corner{{loop.edges[(k + n - 1) % n].second, loop.edges[k].second},
                        role,
                        material_convex ? solids::Sense::convex : solids::Sense::concave};
}

// The first wall of a boundary, the one a pattern names to copy it.
std::string first_wall(const profiles::ProfileBoundary& boundary) {
  // The slot is asked for first because std::get below throws when the boundary does not hold a
  // contour. A polygon must have at least one edge id, since front() is taken unchecked.
  if (const auto* slot = boundary.as_slot()) return slot->sides[0];
  const auto& contour = std::get<profiles::Contour>(boundary);
  if (const auto* circle = std::get_if<profiles::Circle>(&contour)) return circle->id;
  return std::get<profiles::Polygon>(contour).edge_ids.front();
}

// The names of the walls a cut puts into the part: both sides of a slot, the single wall of a
// circle, or one per polygon edge. They are returned as copies, so the caller may move them away.
std::vector<std::string> walls_of(const profiles::ProfileBoundary& boundary) {
  if (const auto* slot = boundary.as_slot()) return {slot->sides[0], slot->sides[1]};
  const auto& contour = std::get<profiles::Contour>(boundary);
  if (const auto* circle = std::get_if<profiles::Circle>(&contour)) return {circle->id};
  return std::get<profiles::Polygon>(contour).edge_ids;
}

// Builds the design feature by feature. One index i ties its state together: sketch hole i is
// profile_.holes[i], out_.design.cuts[i], cut_owner_[i] and loops_[i + 1]. Cuts are therefore
// changed in place, never removed or reordered. The builder only refers to the sketch profile,
// which must outlive it.
class DesignBuilder {
 public:
  // Dereferences the optional profile unchecked, so the caller must already know that it is there,
  // as feature_design does.
  explicit DesignBuilder(const sketch::SketchProfile& profile)
      : profile_(*profile.profile), loops_(profile.loops) {
    out_.design.outer = profiles::ProfileBoundary{profile_.outer};
    out_.design.thickness_nm = profile_.depth_nm;
    for (std::size_t i = 0; i < profile_.holes.size(); ++i) {
      // Loop 0 is the outline, hence i + 1. The checked at() throws if the sketch has fewer loops
      // than the profile has holes.
      const sketch::LoopMembers& loop = loops_.at(i + 1);
      // Each hole starts as a through cut named after its loop's first entity, such as "s.7". A
      // feature that takes the hole later replaces the id and the limit.
      out_.design.cuts.push_back(solids::Cut{fmt::format("s.{}", loop.entities.front()),
                                             profiles::ProfileBoundary{profile_.holes[i]},
                                             solids::Limit::Through{}});
      cut_owner_.emplace_back();
    }
  }

  std::expected<void, FeatureProblem> add(const Feature& feature) {
    const std::string tag = feature_tag(feature);
    // Overload resolution picks the add_shape for the feature's shape, so a new shape type without
    // an overload of its own does not compile.
    return std::visit([&](const auto& shape) { return add_shape(feature, tag, shape); },
                      feature.shape);
  }

  FeatureDesign finish() && {
    // Sketch loops that no feature took stay through cuts; every other cut keeps its order.
    return std::move(out_);
  }

 private:
  // The hole of the sketch whose loop holds the entity; none when the entity is not inside.
  std::optional<std::size_t> hole_with(sketch::EntityId entity) const {
    // Starts at 1 because loop 0 is the outline, which is never a cut. Entity lists must be sorted
    // in ascending order, or the binary search can miss an entity that is there.
    for (std::size_t i = 1; i < loops_.size(); ++i) {
      if (std::ranges::binary_search(loops_[i].entities, entity)) return i - 1;
    }
    return std::nullopt;
  }

  // Claims a sketch hole for one feature and must succeed before the cut is changed. A feature is
  // also refused by its own earlier claim, for instance when it lists the same circle twice.
  std::expected<void, FeatureProblem> take(const Feature& feature, std::size_t hole,
                                           sketch::EntityId entity) {
    if (!cut_owner_[hole].empty()) {
      return refuse(feature, fmt::format("{} already cuts entity {}; a loop is cut once.",
                                         cut_owner_[hole], entity));
    }
    cut_owner_[hole] = feature.name;
    // Kept in the order of claiming; patterns read this list to find what a source feature cut,
    // and they number their copies by it.
    cuts_of_[feature.name].push_back(hole);
    return {};
  }

  void own(std::string id, const Feature& feature) { out_.owners.emplace(std::move(id), feature.name); }

  // Must run after the cut has its final id. Called earlier, it would record the provisional "s."
  // name as owned and leave the new one without an owner.
  void own_cut(std::size_t hole, const Feature& feature) {
    const solids::Cut& cut = out_.design.cuts[hole];
    own(cut.id, feature);
    for (std::string& wall : walls_of(cut.boundary)) own(std::move(wall), feature);
  }

  std::expected<void, FeatureProblem> add_shape(const Feature& feature, const std::string& tag,
                                                const sketch::Hole& hole) {
    for (const sketch::EntityId circle : hole.circles) {
      const auto at = hole_with(circle);
      // Both cases end in one refusal: an entity on no inner loop, and an entity on an inner loop
      // that is not a plain circle.
      if (!at || !std::holds_alternative<profiles::Circle>(
                     std::get<profiles::Contour>(out_.design.cuts[*at].boundary))) {
        return refuse(feature, fmt::format("circle {} is not a hole inside the outline.", circle));
      }
      if (auto taken = take(feature, *at, circle); !taken) return taken;
      solids::Cut& cut = out_.design.cuts[*at];
      // Tag "h1" and circle 7 give "h1.7". The entity id keeps the cuts of a feature with several
      // circles apart.
      cut.id = fmt::format("{}.{}", tag, circle);
      switch (hole.end) {
        case sketch::HoleEnd::through: cut.limit = solids::Limit::Through{}; break;
        case sketch::HoleEnd::from_top:
          cut.limit = solids::Limit::FromTop{static_cast<std::int64_t>(hole.depth_nm)};
          break;
        case sketch::HoleEnd::from_bottom:
          cut.limit = solids::Limit::FromBottom{static_cast<std::int64_t>(hole.depth_nm)};
          break;
        case sketch::HoleEnd::counterbore: {
          // The wide part of a counterbore has a wall of its own, here "h1.7.cb". walls_of sees
          // only the cut's boundary, so the owner of this wall is recorded separately below.
          solids::Counterbore bore{fmt::format("{}.cb", cut.id),
                                   static_cast<std::int64_t>(hole.counterbore.diameter_nm),
                                   static_cast<std::int64_t>(hole.counterbore.depth_nm),
                                   hole.counterbore.entry == sketch::Face::top
                                       ? solids::Entry::top
                                       : solids::Entry::bottom};
          // Before the move in the next statement, which may leave the wall id empty.
          own(bore.wall_id, feature);
          cut.limit = std::move(bore);
          break;
        }
      }
      own_cut(*at, feature);
    }
    return {};
  }

  std::expected<void, FeatureProblem> add_shape(const Feature& feature, const std::string& tag,
                                                const sketch::CutExtrude& pocket) {
    const auto at = hole_with(pocket.loop);
    if (!at) {
      return refuse(feature,
                    fmt::format("entity {} is not on a closed loop inside the outline.", pocket.loop));
    }
    if (auto taken = take(feature, *at, pocket.loop); !taken) return taken;
    solids::Cut& cut = out_.design.cuts[*at];
    cut.id = fmt::format("{}.{}", tag, pocket.loop);
    // A pocket without a depth goes through the whole plate; with one it is measured from the top
    // face.
    if (pocket.depth_nm) {
      cut.limit = solids::Limit::FromTop{static_cast<std::int64_t>(*pocket.depth_nm)};
    } else {
      cut.limit = solids::Limit::Through{};
    }
    own_cut(*at, feature);
    const auto* polygon = std::get_if<profiles::Polygon>(&profile_.holes[*at]);
    // A circular loop has no corners, so a corner radius on it is ignored rather than refused.
    if (pocket.corner_radius_nm == 0 || polygon == nullptr) return {};
    const sketch::LoopMembers& loop = loops_[*at + 1];
    for (std::size_t k = 0; k < loop.edges.size(); ++k) {
      // Corners count from 1 along the loop: tag "p3" on entity 12 gives "p3.12.1", "p3.12.2" and
      // so on. The owner is recorded from a copy before the name moves into the fillet.
      std::string wall = fmt::format("{}.{}.{}", tag, pocket.loop, k + 1);
      own(wall, feature);
      out_.design.fillets.push_back(
          solids::CornerFillet{loop_corner(loop, *polygon, k, profiles::Role::opening),
                               std::move(wall), static_cast<std::int64_t>(pocket.corner_radius_nm)});
    }
    return {};
  }

  // Rounds corners of the outline only; the corners of an inner loop are rounded through the
  // radius of the pocket that cuts it.
  std::expected<void, FeatureProblem> add_shape(const Feature& feature, const std::string& tag,
                                                const sketch::Fillet& fillet) {
    const auto* polygon = std::get_if<profiles::Polygon>(&profile_.outer);
    if (polygon == nullptr) return refuse(feature, "a round outline has no corners to round.");
    const sketch::LoopMembers& outer = loops_.front();
    for (std::size_t j = 0; j < fillet.corners.size(); ++j) {
      const sketch::FilletCorner& corner = fillet.corners[j];
      const auto found = std::ranges::find(outer.corners, corner.corner);
      if (found == outer.corners.end()) {
        return refuse(feature, fmt::format("its corner {} is not a corner of the outline.", j + 1));
      }
      // The position in the corner list serves as the vertex index for loop_corner, so the list
      // must follow the polygon's vertex order.
      const auto k = static_cast<std::size_t>(found - outer.corners.begin());
      // Numbered by the place in the feature's own list, not along the outline: reordering the
      // list renames the walls.
      std::string wall = fmt::format("{}.{}", tag, j + 1);
      own(wall, feature);
      out_.design.fillets.push_back(
          solids::CornerFillet{loop_corner(outer, *polygon, k, profiles::Role::outline),
                               std::move(wall), static_cast<std::int64_t>(corner.radius_nm)});
    }
    return {};
  }

  // One engine pattern per cut of every source, in source order.
  std::expected<void, FeatureProblem> add_patterns(const Feature& feature, const std::string& tag,
                                                   const std::vector<std::string>& sources,
                                                   const solids::PatternLayout& layout) {
    std::vector<std::size_t> holes;
    for (const std::string& source : sources) {
      // Only features that were added earlier and took a hole have an entry. A pattern takes none,
      // so naming another pattern as a source ends in this refusal as well.
      const auto cuts = cuts_of_.find(source);
      if (cuts == cuts_of_.end()) {
        return refuse(feature, fmt::format("it copies {}, which is suppressed or rolled back.",
                                           source));
      }
      holes.insert(holes.end(), cuts->second.begin(), cuts->second.end());
    }
    for (std::size_t k = 0; k < holes.size(); ++k) {
      // A single copied cut uses the bare tag, such as "r2"; three cuts give "r2.1", "r2.2" and
      // "r2.3". The numbers run on across all sources, so the ids stay distinct within the
      // feature.
      std::string id = holes.size() == 1 ? tag : fmt::format("{}.{}", tag, k + 1);
      own(id, feature);
      out_.design.patterns.push_back(solids::PatternFeature{
          std::move(id), first_wall(out_.design.cuts[holes[k]].boundary), layout, std::nullopt});
    }
    return {};
  }

  std::expected<void, FeatureProblem> add_shape(const Feature& feature, const std::string& tag,
                                                const sketch::LinearPattern& pattern) {
    return add_patterns(feature, tag, pattern.sources,
                        solids::GridLayout{pattern.first.count, pattern.second.count,
                                           pattern.first.step, pattern.second.step, {}});
  }

  std::expected<void, FeatureProblem> add_shape(const Feature& feature, const std::string& tag,
                                                const sketch::CircularPattern& pattern) {
    // The centre is handed over doubled: (5, 3) arrives as (10, 6).
    solids::CircularLayout layout{pattern.count,
                                  false,
                                  {2 * pattern.center.x, 2 * pattern.center.y},
                                  {}};
    for (const std::uint16_t position : pattern.skipped) {
      // Reduces the left-out position to a fraction of a turn in lowest terms: position 2 of 8 has
      // gcd 2 and becomes 1/4. The gcd is 0 only when position and count are both 0, and skipping
      // that case avoids a division by zero.
      const auto g = static_cast<std::uint16_t>(std::gcd(position, pattern.count));
      if (g == 0) continue;
      layout.skipped_turns.insert({static_cast<std::uint16_t>(position / g),
                                   static_cast<std::uint16_t>(pattern.count / g)});
    }
    return add_patterns(feature, tag, pattern.sources, std::move(layout));
  }

  std::expected<void, FeatureProblem> add_shape(const Feature& feature, const std::string& tag,
                                                const sketch::Mirror& mirror) {
    // The line's position is doubled too. A reflection across x = a sends x to 2a - x, so a line
    // at 5 is passed as 10 and a point at 3 lands at 7.
    return add_patterns(feature, tag, mirror.sources,
                        solids::MirrorLayout{mirror.across == sketch::Axis::x, 2 * mirror.at_nm});
  }

  const profiles::Profile& profile_;
  // Entry 0 is the outline and entry i + 1 is hole i.
  const std::vector<sketch::LoopMembers>& loops_;
  FeatureDesign out_;
  std::vector<std::string> cut_owner_;  // per sketch hole: the feature that cuts it
  std::map<std::string, std::vector<std::size_t>, std::less<>> cuts_of_;
};

// Kinds without a sentence of their own fall to the default, which prints the numeric kind so that
// the cause can still be told.
std::string profile_clause(const profiles::ProfileError& e) {
  using K = profiles::ProfileErrorKind;
  switch (e.kind) {
    case K::too_many: return "the part holds more cuts or corners than a computed solid takes.";
    case K::budget: return "its boundaries need more vertices than a computed solid takes.";
    case K::coordinates: return "a position or a size lies beyond the limits of a computed solid.";
    case K::touching: return "two cuts, or a cut and the outline, meet.";
    case K::not_inside: return "a cut does not lie inside the outline.";
    case K::nested: return "a cut lies inside another cut.";
    case K::clearance: return "a cut comes too close to a round outline.";
    case K::invalid_id: return "two walls of the part carry the same name.";
    default:
      return fmt::format("the outline with its cuts is not a valid plate (profile error {}).",
                         static_cast<int>(e.kind));
  }
}

std::string pocket_clause(const solids::PocketError& e) {
  namespace code = solids::pocket_code;
  switch (e.code) {
    case code::kTouchesOutline:
      return "a cut that stops inside the plate meets the outline or another cut.";
    case code::kCutId: return "two cuts carry the same name.";
    case code::kDepth: return "a depth must lie strictly between 0 and the plate's thickness.";
    case code::kCounterbore:
      // For this code the second data entry carries the detail. A value outside the three cases
      // leaves the inner switch and gets the general sentence after it.
      switch (static_cast<solids::CounterboreDetail>(e.data[1])) {
        case solids::CounterboreDetail::not_circle: return "only a circle takes a counterbore.";
        case solids::CounterboreDetail::diameter:
          return "a counterbore must be wider than its hole.";
        case solids::CounterboreDetail::wall_id: return "a counterbore's wall name is refused.";
      }
      return "its counterbore does not fit.";
    case code::kFaces: return "the faces of the plate do not close.";
    case code::kOverflow: return "its volume lies beyond the limits of a computed solid.";
    default:
      return fmt::format("the outline with its cuts is not a valid plate (pocket error {}).",
                         static_cast<int>(e.code));
  }
}

// These sentences speak of "it" or "a pattern" without a name, as the feature's name is put in
// front by refuse.
std::string pattern_clause(const solids::PatternError& e) {
  using K = solids::PatternErrorKind;
  switch (e.kind) {
    case K::count_range: return "a pattern holds 1 to 1024 positions.";
    case K::skip_ratio: return "a left-out position is not one of the pattern's positions.";
    case K::not_circle: return "a circular pattern copies circles only.";
    case K::center_range: return "the centre lies beyond the limits of a computed solid.";
    case K::center_on_source: return "the centre is the centre of the copied hole.";
    case K::skip_cell: return "a left-out cell is the source or lies outside the pattern.";
    case K::overlap: return "two copies fall on the same place.";
    case K::steps: return "a step is zero, too long, or parallel to the other direction.";
    case K::too_many_copies: return "it makes more copies than a computed solid holds.";
    case K::copy_range: return "a copy lands beyond the limits of a computed solid.";
    case K::copy_invalid:
      return "a copy meets the outline, another cut or another copy, or lies outside the outline.";
    case K::derived_id: return "a copied wall's name grows beyond 32 characters.";
    default: return "the copied hole cannot be repeated.";
  }
}

std::string corner_clause(const solids::CornerError& e) {
  namespace ce = solids::corner_error;
  if (std::holds_alternative<ce::CornerNotFound>(e)) return "a corner to round is not a corner of the part.";
  if (std::holds_alternative<ce::NotRightAngle>(e)) {
    return "only a corner between a horizontal and a vertical edge can be rounded.";
  }
  // Two different errors share one sentence, because the user's remedy is the same: a larger
  // radius.
  if (std::holds_alternative<ce::Radius>(e) || std::holds_alternative<ce::RadiusTooSmall>(e)) {
    return "a radius must be at least 0.01 mm.";
  }
  if (std::holds_alternative<ce::SameCorner>(e)) return "a corner is rounded twice.";
  if (std::holds_alternative<ce::EdgeTooShort>(e)) {
    return "the radii at the two ends of an edge reach its length.";
  }
  if (std::holds_alternative<ce::TooMany>(e)) return "it rounds more corners than a computed solid takes.";
  if (std::holds_alternative<ce::CircleConflict>(e)) return "a rounding meets a hole.";
  if (std::holds_alternative<ce::Conflict>(e)) return "a rounding meets another wall or rounding.";
  return "its corners cannot be rounded.";
}

// Two of the alternatives wrap errors of other checks. They are unwrapped and passed on, so a bad
// corner reads the same whether or not the part has pockets.
std::string rounded_pocket_clause(const solids::RoundedPocketError& e) {
  namespace rp = solids::rounded_pocket_error;
  if (const auto* corner = std::get_if<solids::CornerError>(&e)) return corner_clause(*corner);
  if (const auto* pocket = std::get_if<rp::Pocket>(&e)) return pocket_clause(pocket->error);
  if (std::holds_alternative<rp::FilletOnPocketWall>(e)) {
    return "corners are rounded only on walls through the whole plate, not on a cut that stops "
           "inside it.";
  }
  return "it has nothing to round.";
}

// The plan of the first `count` built features.
std::expected<jobs::OperationPlan, std::variant<FeatureProblem, jobs::PlanError>> plan_prefix(
    const sketch::Content& content, const sketch::SketchProfile& profile, std::size_t count) {
  // Two error types keep two stages apart. A FeatureProblem comes from building the design and
  // already names its feature; a PlanError comes from planning the whole part and names none, so
  // the caller has to find the feature.
  auto design = feature_design(content, profile, count);
  if (!design) return std::unexpected(std::move(design.error()));
  auto plan = jobs::plan_design_operation(design->design);
  if (!plan) return std::unexpected(std::move(plan.error()));
  return plan;
}

}  // namespace

// True only when the sketch is extruded and at least one feature counts as built; an extrusion
// alone does not suffice.
bool has_built_features(const sketch::Content& content) {
  return content.extrusion.has_value() && !sketch::built_features(content.features).empty();
}

std::expected<FeatureDesign, FeatureProblem> feature_design(const sketch::Content& content,
                                                            const sketch::SketchProfile& profile,
                                                            std::optional<std::size_t> count) {
  const std::vector<const Feature*> built = sketch::built_features(content.features);
  // No count means all built features, and a larger count is cut down to their number. Zero gives
  // the bare sketch with its holes as through cuts.
  const std::size_t n = std::min(count.value_or(built.size()), built.size());
  // One loop for the outline plus one per hole. This check must stay ahead of the builder, which
  // dereferences the profile and pairs loops with holes by index.
  if (!profile.profile || profile.loops.size() != profile.profile->holes.size() + 1) {
    if (!built.empty()) return refuse(*built.front(), "the sketch is not a closed profile.");
    // With no built feature there is none to name, so the problem goes back empty.
    return std::unexpected(FeatureProblem{});
  }
  DesignBuilder builder(profile);
  for (std::size_t k = 0; k < n; ++k) {
    // The first refusal ends the build; the half-changed builder is dropped with it, so no partial
    // design gets out.
    if (auto added = builder.add(*built[k]); !added) return std::unexpected(added.error());
  }
  return std::move(builder).finish();
}

std::expected<jobs::OperationPlan, FeatureProblem> plan_features(
    const sketch::Content& content, const sketch::SketchProfile& profile) {
  const std::vector<const Feature*> built = sketch::built_features(content.features);
  const std::size_t n = built.size();
  // The whole list is tried first, so a part that plans costs a single planning run. Prefixes are
  // planned only after a failure.
  auto full = plan_prefix(content, profile, n);
  if (full) return std::move(*full);
  // The first feature whose part no longer plans is the one that caused the refusal.
  for (std::size_t k = 1; k <= n; ++k) {
    // The last round reuses the failure already in hand instead of planning all features again.
    // With four features of which the third breaks the part, prefixes 1 and 2 plan, prefix 3 fails
    // and built[2] is named.
    auto prefix = k == n ? std::move(full) : plan_prefix(content, profile, k);
    if (prefix) continue;
    // This error already names its feature and goes out unchanged. A planner error below is laid
    // on the last feature of the prefix, since the part still planned without it.
    if (auto* problem = std::get_if<FeatureProblem>(&prefix.error())) {
      return std::unexpected(std::move(*problem));
    }
    return refuse(*built[k - 1], plan_error_clause(std::get<jobs::PlanError>(prefix.error())));
  }
  // Without features the sketch itself does not plan; the first feature carries the sentence.
  const auto* error = std::get_if<jobs::PlanError>(&full.error());
  if (n == 0 || error == nullptr) return std::unexpected(FeatureProblem{});
  return refuse(*built.front(), plan_error_clause(*error));
}

FeatureProblem unserved_problem(const sketch::Content& content,
                                const sketch::SketchProfile& profile,
                                const std::function<bool(jobs::PlanKind)>& served,
                                std::string_view worker) {
  const std::vector<const Feature*> built = sketch::built_features(content.features);
  // An empty list would make the index further down 0 - 1, so the call stops here instead.
  HV_CHECK(!built.empty(), "an unserved plan belongs to a part with features");
  std::size_t culprit = built.size();
  jobs::PlanKind kind = jobs::PlanKind::stock;
  // Starts at 0, the bare sketch, to see whether the part needs the missing operation even without
  // features. Prefixes that do not plan are passed over. If no prefix turns out unserved, the last
  // feature and the stock operation stay as preset.
  for (std::size_t k = 0; k <= built.size(); ++k) {
    auto plan = plan_prefix(content, profile, k);
    if (plan && !served(plan->kind)) {
      // The culprit counts from 1. When the bare sketch is already unserved, k is 0 and the first
      // feature is named in its place.
      culprit = std::max<std::size_t>(k, 1);
      kind = plan->kind;
      break;
    }
  }
  const Feature& feature = *built[std::min(culprit, built.size()) - 1];
  return FeatureProblem{
      feature.name,
      fmt::format("{} cannot be built on {}: it needs the {} operation, which that worker does "
                  "not offer. Nothing was sent in its place.",
                  feature.name, worker, plan_kind_words(kind))};
}

// Returns the first feature after which the plan is of the wanted kind. If no prefix gives that
// kind, the last built feature is named; the name is empty only when nothing is built or the
// feature found has an empty name.
std::string feature_needing(const sketch::Content& content, const sketch::SketchProfile& profile,
                            jobs::OperationKind kind) {
  const std::vector<const Feature*> built = sketch::built_features(content.features);
  if (built.empty()) return {};
  for (std::size_t k = 1; k <= built.size(); ++k) {
    auto plan = plan_prefix(content, profile, k);
    if (plan && plan->operation.kind() == kind) return built[k - 1]->name;
  }
  return built.back()->name;
}

// Maps only the operations that a plan can choose. The rest, revolve among them, give no value.
std::optional<jobs::PlanKind> plan_kind_of(jobs::OperationKind kind) {
  using O = jobs::OperationKind;
  using P = jobs::PlanKind;
  switch (kind) {
    case O::profile: return P::profile;
    case O::profile_v2: return P::profile_v2;
    case O::profile_many: return P::profile_many;
    case O::profile_round: return P::profile_round;
    case O::pocket: return P::pocket;
    case O::stock: return P::stock;
    default: return std::nullopt;
  }
}

// The switch has no default, so a compiler can warn when a new plan kind is not handled; a value
// outside the enumerators counts as not served.
bool route_serves(const client::ComputeWorker& route, jobs::PlanKind kind) {
  using P = jobs::PlanKind;
  switch (kind) {
    case P::profile: return route.serves_profile();
    case P::profile_v2: return route.serves_profile_v2();
    case P::profile_many: return route.serves_profile_many();
    case P::profile_round: return route.serves_profile_round();
    case P::pocket: return route.serves_pocket();
    case P::stock: return route.serves_stock();
  }
  return false;
}

// The views point at string literals, so callers may keep them for any time.
std::string_view plan_kind_words(jobs::PlanKind kind) {
  using P = jobs::PlanKind;
  switch (kind) {
    case P::profile: return "extruded profile";
    case P::profile_v2: return "version 2 profile";
    case P::profile_many: return "many-hole profile";
    case P::profile_round: return "rounded profile";
    case P::pocket: return "pocket";
    case P::stock: return "rounded stock";
  }
  return "stock";
}

// The kind says which payload to expect, yet each payload is asked for with get_if. If the two do
// not match, the case breaks out to the general sentence at the end instead of throwing.
std::string plan_error_clause(const jobs::PlanError& error) {
  using K = jobs::PlanErrorKind;
  const jobs::PlanPayload& p = error.payload;
  switch (error.kind) {
    case K::profile:
      if (const auto* e = std::get_if<profiles::ProfileError>(&p)) return profile_clause(*e);
      break;
    case K::pocket:
      if (const auto* e = std::get_if<solids::PocketError>(&p)) return pocket_clause(*e);
      break;
    case K::duplicate_pattern: return "two patterns carry the same name.";
    case K::too_many_patterns: return "the part holds more than 512 patterns.";
    case K::pattern:
      if (const auto* e = std::get_if<jobs::PlanPatternError>(&p)) return pattern_clause(e->error);
      break;
    case K::corners:
    case K::rounding:
      if (const auto* e = std::get_if<solids::CornerError>(&p)) return corner_clause(*e);
      break;
    case K::vertex_budget:
      if (const auto* e = std::get_if<jobs::VertexBudget>(&p)) {
        return fmt::format("its boundaries need {} vertices, more than the {} a computed solid takes.",
                           e->count, e->budget);
      }
      break;
    case K::profile_build:
      if (const auto* e = std::get_if<profiles::ProfileError>(&p)) return profile_clause(*e);
      break;
    case K::section_build:
      // A variant inside a variant: pocket and corner errors get their own sentences, and whatever
      // else a section error holds falls to the sentence about the faces.
      if (const auto* e = std::get_if<solids::PocketSectionError>(&p)) {
        if (const auto* pocket = std::get_if<solids::PocketError>(e)) return pocket_clause(*pocket);
        if (const auto* corner = std::get_if<solids::CornerError>(e)) return corner_clause(*corner);
      }
      return "the faces of the plate cannot be built.";
    case K::rounded_pocket:
      if (const auto* e = std::get_if<solids::RoundedPocketError>(&p)) {
        return rounded_pocket_clause(*e);
      }
      break;
    case K::round_mesh: return "the rounded outline cannot be meshed.";
    case K::too_many_pocket_cuts: return "more than 32 cuts stop inside the plate.";
    case K::unserved:
      if (const auto* kind = std::get_if<jobs::PlanKind>(&p)) {
        return fmt::format("it needs the {} operation, which the worker does not offer.",
                           plan_kind_words(*kind));
      }
      break;
  }
  return "the planner refuses it.";
}

}  // namespace hv::session
