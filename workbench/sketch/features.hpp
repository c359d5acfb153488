// The part's features after Boss-Extrude1, in the order they are built: holes, pockets
// (Cut-Extrude), outline fillets, linear and circular patterns and mirrors, as plain data.
//
// A feature names the sketch entities it uses by number and the features it copies by name;
// names are "Hole1", "Cut-Extrude1", "Fillet1", "LPattern1", "CirPattern1", "Mirror1", each kind
// numbered on its own. Lengths and positions are whole nanometres, as in the sketch.
//
// Every function here is a pure function of its arguments and does not fail, except
// `apply_feature_edit`, which answers a FeatureError and leaves nothing changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// Limits of a feature list, all inclusive.
inline constexpr std::size_t kMaxFeatures = 128;
inline constexpr std::size_t kMaxFeatureItems = 64;  // circles, corners or sources of one feature
inline constexpr std::uint16_t kMaxPatternCount = 1000;

// How deep a hole goes.
enum class HoleEnd : std::uint8_t {
  through = 0,      // the whole thickness
  from_top = 1,     // blind, `depth_nm` from the top face
  from_bottom = 2,  // blind, `depth_nm` from the bottom face
  counterbore = 3,  // through, with a counterbore
};

enum class Face : std::uint8_t { top = 0, bottom = 1 };

struct CounterboreSpec {
  std::uint64_t diameter_nm = 0;
  std::uint64_t depth_nm = 0;  // measured from `entry`
  Face entry = Face::top;
  friend bool operator==(const CounterboreSpec&, const CounterboreSpec&) = default;
};

// Holes at the sketch's circles: each circle is a hole of its own diameter.
struct Hole {
  std::vector<EntityId> circles{};
  HoleEnd end = HoleEnd::through;
  std::uint64_t depth_nm = 0;      // from_top and from_bottom only
  CounterboreSpec counterbore{};  // counterbore only
  friend bool operator==(const Hole&, const Hole&) = default;
};

// A closed inner loop of the sketch cut down from the top face: `loop` names one entity of the
// loop (a rectangle, a slot, a circle, or any line or arc of a loop of them). No depth cuts
// through. `corner_radius_nm` rounds the pocket's corners (the end mill's radius), 0 none.
struct CutExtrude {
  EntityId loop = 0;
  std::optional<std::uint64_t> depth_nm{};
  std::uint64_t corner_radius_nm = 0;
  friend bool operator==(const CutExtrude&, const CutExtrude&) = default;
};

// One rounded vertical edge of the outline: the outline corner at `corner` (a rectangle's
// corner or a Point where two outline edges meet).
struct FilletCorner {
  PointRef corner;
  std::uint64_t radius_nm = 0;
  friend bool operator==(const FilletCorner&, const FilletCorner&) = default;
};

struct Fillet {
  std::vector<FilletCorner> corners;
  friend bool operator==(const Fillet&, const Fillet&) = default;
};

// One direction of a linear pattern: `count` positions, the source included, `step` apart.
struct PatternDirection {
  std::uint16_t count = 1;
  Position step{};
  friend bool operator==(const PatternDirection&, const PatternDirection&) = default;
};

// Copies of holes or pockets, named by feature name; one or two directions (a second direction
// of count 1 is none).
struct LinearPattern {
  std::vector<std::string> sources{};
  PatternDirection first{};
  PatternDirection second{};
  friend bool operator==(const LinearPattern&, const LinearPattern&) = default;
};

// `count` positions on the full turn about `center`, the source at position 0; the positions in
// `skipped` (1 to count - 1) are left out, to cover part of the turn. Holes only.
struct CircularPattern {
  std::vector<std::string> sources{};
  std::uint16_t count = 2;
  Position center{};
  std::vector<std::uint16_t> skipped{};  // increasing
  friend bool operator==(const CircularPattern&, const CircularPattern&) = default;
};

// One mirrored copy across the vertical line x = at_nm (Axis::x) or the horizontal line y = at_nm
// (Axis::y).
struct Mirror {
  std::vector<std::string> sources{};
  Axis across = Axis::x;
  std::int64_t at_nm = 0;
  friend bool operator==(const Mirror&, const Mirror&) = default;
};

using FeatureShape = std::variant<Hole, CutExtrude, Fillet, LinearPattern, CircularPattern, Mirror>;

// The variant index is the kind.
enum class FeatureKind : std::uint8_t {
  hole = 0,
  cut_extrude = 1,
  fillet = 2,
  linear_pattern = 3,
  circular_pattern = 4,
  mirror = 5,
};

struct Feature {
  std::string name;
  FeatureShape shape{};
  bool suppressed = false;
  [[nodiscard]] FeatureKind kind() const noexcept {
    return static_cast<FeatureKind>(shape.index());
  }
  friend bool operator==(const Feature&, const Feature&) = default;
};

// The feature list and its rollback bar: the features before `rollback` are built, the others
// are not (none: all are built).
struct FeatureList {
  std::vector<Feature> features;
  std::optional<std::size_t> rollback{};
  friend bool operator==(const FeatureList&, const FeatureList&) = default;
};

// "Hole", "Cut-Extrude", "Fillet", "LPattern", "CirPattern", "Mirror".
[[nodiscard]] std::string_view feature_name_stem(FeatureKind kind) noexcept;

// The next free name of the kind: the stem with one more than the highest number in use.
[[nodiscard]] std::string next_feature_name(const FeatureList& list, FeatureKind kind);

[[nodiscard]] const Feature* find_feature(const FeatureList& list, std::string_view name) noexcept;

// The features that copy `name` (patterns and mirrors naming it as a source), in list order.
[[nodiscard]] std::vector<std::string> features_using(const FeatureList& list,
                                                      std::string_view name);

// The features the rebuild builds: before the rollback bar and not suppressed, in order.
[[nodiscard]] std::vector<const Feature*> built_features(const FeatureList& list);

// The sketch entities a feature names (circles, a loop entity, the corners' entities).
[[nodiscard]] std::vector<EntityId> feature_entities(const Feature& feature);

// True when a built feature names the entity.
[[nodiscard]] bool entity_used_by_features(const FeatureList& list, EntityId id);

// The edits of the feature list, each with its own history label.
namespace feature_edit {
// Appends the feature (its name is given by next_feature_name when empty) at the end of the list,
// or before the rollback bar when the list is rolled back.
struct Add {
  Feature feature;
};
// Replaces the feature of that name; its name stays.
struct Change {
  std::string name;
  FeatureShape shape;
};
// Deletes the feature, refused while another feature copies it.
struct Delete {
  std::string name;
};
struct Suppress {
  std::string name;
  bool suppressed = true;
};
// Moves the rollback bar before the named feature; none rolls forward to the end.
struct RollBack {
  std::optional<std::string> before;
};
}  // namespace feature_edit

using FeatureEdit = std::variant<feature_edit::Add, feature_edit::Change, feature_edit::Delete,
                                 feature_edit::Suppress, feature_edit::RollBack>;

enum class FeatureErrorKind : std::uint8_t {
  no_such_feature = 0,   // name
  used_by = 1,           // name, other: the first feature that copies it
  too_many = 2,          // more than kMaxFeatures
  too_many_items = 3,    // name: more than kMaxFeatureItems circles, corners or sources
  no_extrusion = 4,      // features follow Boss-Extrude1
  missing_entity = 5,    // name, entity: a sketch entity the feature names is absent or of
                         // another kind
  missing_source = 6,    // name, other: a source that names no hole or pocket before it
  invalid_value = 7,     // name: a zero or out-of-range length, count or position
  duplicate_name = 8,    // name
  turned_part = 9,       // name: the feature kind's name stem or the feature; the part is
                         // Revolve1, which takes no plate features
};

struct FeatureError {
  FeatureErrorKind kind = FeatureErrorKind::no_such_feature;
  std::string name{};
  std::string other{};
  EntityId entity = 0;
  friend bool operator==(const FeatureError&, const FeatureError&) = default;
};

// One sentence, e.g. "Hole1 cannot be deleted: CirPattern1 copies it. Delete CirPattern1 first."
[[nodiscard]] std::string feature_error_text(const FeatureError& error);

// The checks a feature list passes against its sketch: names unique and of their kind's stem,
// the limits, every entity it names present and of the right kind, every source an earlier hole
// or pocket (circular patterns: holes), values in range. The first failure in list order.
[[nodiscard]] std::expected<void, FeatureError> check_features(const PartSketch& sketch,
                                                               const FeatureList& list);

struct FeatureEditResult {
  FeatureList list;
  std::string label;  // "Add Hole1", "Edit Fillet1", "Delete Cut-Extrude1", "Suppress Hole2",
                      // "Unsuppress Hole2", "Roll back before Fillet1", "Roll forward"
};

// The list after the edit, checked against the sketch.
[[nodiscard]] std::expected<FeatureEditResult, FeatureError> apply_feature_edit(
    const PartSketch& sketch, const FeatureList& list, const FeatureEdit& edit);

}  // namespace hv::sketch
