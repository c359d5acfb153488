/*
 * Reads and writes part file versions 2 to 6, each of which adds keys to the one before. A reader
 * runs decode for size, encoding, version, strict JSON and identity; the check functions then turn
 * loosely typed rows into sketch values, and sketch and feature rules follow. One write_file
 * serves every version, and a text is accepted only if that writer gives the same bytes. Versions
 * 2 and 3 compare last, versions 4 to 6 before the sketch is solved. Saving checks the ID and
 * revision and copies the content.
 */
#include "workbench/session/part_files/part_file_v23.hpp"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "curves/identifier.hpp"
#include "platform/json_bounded_list.hpp"
#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"
#include "platform/json_writer.hpp"
#include "project/records/part_feature_records.hpp"
#include "project/records/part_file_records.hpp"
#include "workbench/session/part_files/part_file_features.hpp"
#include "workbench/sketch/stored.hpp"
#include "workbench/sketch/turned.hpp"

namespace hv::part_files {
namespace {

using platform::JsonValue;
using sketch::Entity;
using sketch::SketchRelation;
using K = PartFileV23ErrorKind;

using records::EntityFields;

// The record layer and the sketch each have their own constant for this limit, and decode counts
// with the sketch's one. A change to only one of them stops the build here.
static_assert(records::kMaxPartEntities == sketch::kMaxEntities);

// One relation. Which fields a kind carries is checked after decoding, like the entities'.
struct RelationFields {
  // The number and kind are plain members because every relation has them. An optional member
  // records whether its key was there, which check_relation compares with what the kind asks for.
  std::uint64_t id = 0;
  std::string kind;
  std::optional<std::string> point;
  std::optional<std::string> axis;
  std::optional<std::string> a;
  std::optional<std::string> b;
  std::optional<std::string> from;
  std::optional<std::string> to;
  // Signed, so that a distance can run either way along its axis. The widths, radii and depths
  // declared in these records are unsigned.
  std::optional<std::int64_t> offset_nm;
};
// Lists every key that any kind may use. A key outside this list fails in the decoder, while a
// known key on the wrong kind gets as far as check_relation, which can name the relation's
// position.
constexpr auto json_shape(std::type_identity<RelationFields>) {
  using namespace hv::platform::json;
  using R = RelationFields;
  return record<R>("RelationFields", field("id", &R::id), field("kind", &R::kind),
                   field("point", &R::point), field("axis", &R::axis), field("a", &R::a),
                   field("b", &R::b), field("from", &R::from), field("to", &R::to),
                   field("offset_nm", &R::offset_nm));
}

// The "relations" of a version 3 file: a JSON array of at most `kMaxRelations` relations, counted
// as it is read so that the first relation past the limit is refused where it stands.
struct RelationList : std::vector<RelationFields> {
  using vector::vector;
};

bool read_relation_list_at(platform::JsonReader& reader, RelationList& out) {
  // The list is bounded while it is read, so an overlong array is not first built in full and then
  // measured.
  return platform::read_bounded_list_at(reader, out, sketch::kMaxRelations, "relations");
}

// The bounded lists below are never written through the record layer: `write_file` lays out
// the text itself.
template <class List>
void write_plain_list(platform::JsonWriter& writer, const List& list) {
  writer.begin_array();
  for (const auto& item : list) platform::write_json(writer, item);
  writer.end_array();
}

constexpr auto json_shape(std::type_identity<RelationList>) {
  // RelationList is a type of its own so that this overload applies to it; a plain vector of
  // RelationFields has a different tag type and would not get the bounded reader.
  return platform::json::pull_reader<RelationList>(&read_relation_list_at,
                                                   &write_plain_list<RelationList>);
}

// One arc or slot of a version 4 file, its fields checked after decoding like the entities'.
struct CurveFields {
  std::uint64_t id = 0;
  std::string kind;
  // These references are plain entity numbers, not point names as in RelationFields. check_curve
  // only tests that they are present, not that such entities exist.
  std::optional<std::uint64_t> center;
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  std::optional<std::uint64_t> end0;
  std::optional<std::uint64_t> end1;
  std::optional<std::uint64_t> width_nm;
};
constexpr auto json_shape(std::type_identity<CurveFields>) {
  using namespace hv::platform::json;
  using C = CurveFields;
  return record<C>("CurveFields", field("id", &C::id), field("kind", &C::kind),
                   field("center", &C::center), field("start", &C::start), field("end", &C::end),
                   field("end0", &C::end0), field("end1", &C::end1),
                   field("width_nm", &C::width_nm));
}

// One relation of arcs and slots: "line" and "arc" for a tangent, point names "a" and "b" for a
// coincidence, the numbers "first" and "second" of two arcs or circles for a concentric pair,
// "arc" and "radius_nm" for a radius.
struct CurveRelationFields {
  std::uint64_t id = 0;
  std::string kind;
  std::optional<std::uint64_t> line;
  // Used by both tangent and radius; the kind decides whether line or radius_nm has to stand
  // beside it.
  std::optional<std::uint64_t> arc;
  std::optional<std::string> a;
  std::optional<std::string> b;
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> second;
  std::optional<std::uint64_t> radius_nm;
};
constexpr auto json_shape(std::type_identity<CurveRelationFields>) {
  using namespace hv::platform::json;
  using R = CurveRelationFields;
  return record<R>("CurveRelationFields", field("id", &R::id), field("kind", &R::kind),
                   field("line", &R::line), field("arc", &R::arc), field("a", &R::a),
                   field("b", &R::b), field("first", &R::first), field("second", &R::second),
                   field("radius_nm", &R::radius_nm));
}

// The "curves" (at most as many as entities) and "curve_relations" (at most as many as
// relations) of a version 4 file, bounded as they are read like the other lists.
struct CurveList : std::vector<CurveFields> {
  using vector::vector;
};
struct CurveRelationList : std::vector<CurveRelationFields> {
  using vector::vector;
};

bool read_curve_list_at(platform::JsonReader& reader, CurveList& out) {
  // This bounds the curves alone. The total over all lists has already been counted in decode by
  // the time this runs.
  return platform::read_bounded_list_at(reader, out, sketch::kMaxEntities, "curves");
}
bool read_curve_relation_list_at(platform::JsonReader& reader, CurveRelationList& out) {
  return platform::read_bounded_list_at(reader, out, sketch::kMaxRelations, "curve relations");
}

constexpr auto json_shape(std::type_identity<CurveList>) {
  return platform::json::pull_reader<CurveList>(&read_curve_list_at, &write_plain_list<CurveList>);
}
constexpr auto json_shape(std::type_identity<CurveRelationList>) {
  return platform::json::pull_reader<CurveRelationList>(&read_curve_relation_list_at,
                                                        &write_plain_list<CurveRelationList>);
}

// The version 2 record with "relations" after "entities"; the entity list is the bounded list
// of every version.
struct V3Fields {
  std::string format;
  std::uint64_t version = 0;
  std::string id;
  std::uint64_t revision = 0;
  std::uint64_t last_entity = 0;
  records::EntityList entities;
  RelationList relations;
  std::optional<std::uint64_t> depth_nm;
};
// A new key touches three places that must agree: the struct, this shape and write_file. If the
// writer lacks it, every text that uses the key fails the exact comparison.
constexpr auto json_shape(std::type_identity<V3Fields>) {
  using namespace hv::platform::json;
  using F = V3Fields;
  return record<F>("Fields", field("format", &F::format), field("version", &F::version),
                   field("id", &F::id), field("revision", &F::revision),
                   field("last_entity", &F::last_entity), field("entities", &F::entities),
                   field("relations", &F::relations).required(), field("depth_nm", &F::depth_nm));
}

// The version 3 record with "curves" and "curve_relations" after "relations", all three
// required (the relations may be empty).
struct V4Fields {
  std::string format;
  std::uint64_t version = 0;
  std::string id;
  std::uint64_t revision = 0;
  std::uint64_t last_entity = 0;
  records::EntityList entities;
  RelationList relations;
  CurveList curves;
  CurveRelationList curve_relations;
  std::optional<std::uint64_t> depth_nm;
};
// The order of fields here mirrors the order in write_file. Swapped keys are refused through the
// comparison of bytes.
constexpr auto json_shape(std::type_identity<V4Fields>) {
  using namespace hv::platform::json;
  using F = V4Fields;
  return record<F>("Fields", field("format", &F::format), field("version", &F::version),
                   field("id", &F::id), field("revision", &F::revision),
                   field("last_entity", &F::last_entity), field("entities", &F::entities),
                   field("relations", &F::relations).required(),
                   field("curves", &F::curves).required(),
                   field("curve_relations", &F::curve_relations).required(),
                   field("depth_nm", &F::depth_nm));
}

// The version 4 record with "features" (required) and "rollback" (the number of features
// before the bar; missing when the list is not rolled back) after "curve_relations".
struct V5Fields {
  std::string format;
  std::uint64_t version = 0;
  std::string id;
  std::uint64_t revision = 0;
  std::uint64_t last_entity = 0;
  records::EntityList entities;
  RelationList relations;
  CurveList curves;
  CurveRelationList curve_relations;
  records::FeatureFieldList features;
  std::optional<std::uint64_t> rollback;
  std::optional<std::uint64_t> depth_nm;
};
// rollback and depth_nm are optional, so their absence is kept apart from a stored 0: rollback 0
// is a bar with no feature before it, while no rollback means no bar.
constexpr auto json_shape(std::type_identity<V5Fields>) {
  using namespace hv::platform::json;
  using F = V5Fields;
  return record<F>("Fields", field("format", &F::format), field("version", &F::version),
                   field("id", &F::id), field("revision", &F::revision),
                   field("last_entity", &F::last_entity), field("entities", &F::entities),
                   field("relations", &F::relations).required(),
                   field("curves", &F::curves).required(),
                   field("curve_relations", &F::curve_relations).required(),
                   field("features", &F::features).required(), field("rollback", &F::rollback),
                   field("depth_nm", &F::depth_nm));
}

// The version 5 record with "centerline" and "revolve" (each missing when the part has none)
// after "rollback".
struct V6Fields {
  std::string format;
  std::uint64_t version = 0;
  std::string id;
  std::uint64_t revision = 0;
  std::uint64_t last_entity = 0;
  records::EntityList entities;
  RelationList relations;
  CurveList curves;
  CurveRelationList curve_relations;
  records::FeatureFieldList features;
  std::optional<std::uint64_t> rollback;
  std::optional<records::CenterlineFields> centerline;
  std::optional<records::RevolveFields> revolve;
  std::optional<std::uint64_t> depth_nm;
};
// centerline may be missing as far as decoding goes; read_part_file_v6 then refuses with
// no_turned, which explains more than a missing key would.
constexpr auto json_shape(std::type_identity<V6Fields>) {
  using namespace hv::platform::json;
  using F = V6Fields;
  return record<F>("Fields", field("format", &F::format), field("version", &F::version),
                   field("id", &F::id), field("revision", &F::revision),
                   field("last_entity", &F::last_entity), field("entities", &F::entities),
                   field("relations", &F::relations).required(),
                   field("curves", &F::curves).required(),
                   field("curve_relations", &F::curve_relations).required(),
                   field("features", &F::features).required(), field("rollback", &F::rollback),
                   field("centerline", &F::centerline), field("revolve", &F::revolve),
                   field("depth_nm", &F::depth_nm));
}

// The second parameter is an empty tag that lets the template decode pick the right overload from
// its Fields type. Version 2 has its record and decoder in the record layer, so only this overload
// calls a function of its own.
std::expected<records::Fields, platform::JsonError> decode_fields(
    std::string_view text, std::type_identity<records::Fields>) {
  return records::deserialize_part_fields_v2(text);
}

std::expected<V3Fields, platform::JsonError> decode_fields(std::string_view text,
                                                           std::type_identity<V3Fields>) {
  return platform::read_json<V3Fields>(text, records::kPartFileReading);
}

std::expected<V4Fields, platform::JsonError> decode_fields(std::string_view text,
                                                           std::type_identity<V4Fields>) {
  return platform::read_json<V4Fields>(text, records::kPartFileReading);
}

std::expected<V5Fields, platform::JsonError> decode_fields(std::string_view text,
                                                           std::type_identity<V5Fields>) {
  return platform::read_json<V5Fields>(text, records::kPartFileReading);
}

std::expected<V6Fields, platform::JsonError> decode_fields(std::string_view text,
                                                           std::type_identity<V6Fields>) {
  return platform::read_json<V6Fields>(text, records::kPartFileReading);
}

// version is the version of the reader that refuses, not the one found in the file; the latter
// goes into text. What number means depends on the kind: a position for list items, a value for a
// revision.
PartFileV23Error error_of(std::uint8_t version, K kind, std::string text = {},
                          std::uint64_t number = 0) {
  PartFileV23Error e;
  e.version = version;
  e.kind = kind;
  e.text = std::move(text);
  e.number = number;
  return e;
}

// The label says where the length stands, for example "entity 3 width_nm" or just "depth_nm", and
// becomes the start of the sentence.
PartFileV23Error size_error(std::uint8_t version, std::string label, ui::LengthInputError e) {
  PartFileV23Error error = error_of(version, K::size, std::move(label));
  error.length = e;
  return error;
}

// A plain text search that runs before any JSON is parsed, so its cost stays at one pass over the
// text and nothing is allocated. It counts the quoted word wherever it stands, even as a value, so
// it is an estimate for the limit and not a count of items.
std::size_t count_kind_keys(std::string_view text) {
  std::size_t n = 0;
  // The step of 6 is the length of the quoted word with both quotes, so the search goes on right
  // behind each match.
  for (std::size_t at = text.find("\"kind\""); at != std::string_view::npos;
       at = text.find("\"kind\"", at + 6)) {
    ++n;
  }
  return n;
}

// The entity of one line, or its refusal (entity or size kind).
std::expected<Entity, PartFileV23Error> check_entity(std::uint8_t version, std::size_t position,
                                                     const EntityFields& f) {
  // position counts from 1, so the sentence "entity 1 ..." means the first line of the list. It is
  // the place in the file and not the entity's own id, which may differ.
  const auto refuse = [&](std::string text) {
    return std::unexpected(error_of(version, K::entity, std::move(text), position));
  };
  // The order here, x, y, start, end, width, height, diameter, is also the order of the wanted
  // arrays below. A field added to one must be added at the same place in the others.
  const std::array<bool, 7> present = {
      f.x_nm.has_value(),     f.y_nm.has_value(),      f.start.has_value(),      f.end.has_value(),
      f.width_nm.has_value(), f.height_nm.has_value(), f.diameter_nm.has_value()};
  std::array<bool, 7> wanted{};
  if (f.kind == "point") {
    wanted = {true, true, false, false, false, false, false};
  } else if (f.kind == "line") {
    wanted = {false, false, true, true, false, false, false};
  } else if (f.kind == "rectangle") {
    wanted = {true, true, false, false, true, true, false};
  } else if (f.kind == "circle") {
    wanted = {true, true, false, false, false, false, true};
  } else {
    return refuse("has the unknown kind " + quoted_value(f.kind));
  }
  // Equality refuses a missing field and a surplus one alike. A rectangle wants x, y, width and
  // height; with diameter_nm added, the last element differs and it is refused. Past this point
  // every optional read for the kind is known to hold a value.
  if (present != wanted) {
    return refuse("does not have exactly the fields of a " + f.kind);
  }
  if (f.kind == "point") {
    return Entity{f.id, sketch::Point{{*f.x_nm, *f.y_nm}}};
  }
  if (f.kind == "line") {
    return Entity{f.id, sketch::Line{*f.start, *f.end}};
  }
  if (f.kind == "rectangle") {
    // Width is looked at before height, so a rectangle with both at 0 reports the width. These two
    // are checked here, while a circle's diameter is left to the sketch check.
    for (const auto& [key, nm] :
         {std::pair{"width_nm", *f.width_nm}, {"height_nm", *f.height_nm}}) {
      if (const auto refusal = stored_length_refusal(nm)) {
        return std::unexpected(
            size_error(version, fmt::format("entity {} {}", position, key), *refusal));
      }
    }
    return Entity{f.id, sketch::Rectangle{{*f.x_nm, *f.y_nm}, {*f.width_nm}, {*f.height_nm}}};
  }
  // A negative diameter is kept out of range rather than wrapped; the stored-sketch check
  // refuses it.
  const std::int64_t d = *f.diameter_nm;
  // In versions 4 to 6 the exact form is compared before that check. A diameter of -5 is kept as
  // 18446744073709551615 and written so, which differs from the text, and the refusal is
  // not_exact.
  return Entity{f.id, sketch::Circle{{*f.x_nm, *f.y_nm},
                                     d < 0 ? std::numeric_limits<std::uint64_t>::max()
                                           : static_cast<std::uint64_t>(d)}};
}

constexpr std::string_view kNotAPointName =
    ", which is not a point name (P3, C5.center, R4.sw, R4.se, R4.ne, R4.nw or origin)";

std::expected<SketchRelation, PartFileV23Error> check_relation(std::uint8_t version,
                                                               std::size_t position,
                                                               const RelationFields& f) {
  const auto refuse = [&](std::string text) {
    return std::unexpected(error_of(version, K::relation, std::move(text), position));
  };
  // Same scheme as in check_entity, in the order point, axis, a, b, from, to, offset_nm. Two kinds
  // of one shape, such as horizontal and vertical, share a row of wanted.
  const std::array<bool, 7> present = {f.point.has_value(),    f.axis.has_value(), f.a.has_value(),
                                       f.b.has_value(),        f.from.has_value(), f.to.has_value(),
                                       f.offset_nm.has_value()};
  std::array<bool, 7> wanted{};
  if (f.kind == "fixed") {
    wanted = {true, true, false, false, false, false, false};
  } else if (f.kind == "horizontal" || f.kind == "vertical") {
    wanted = {false, false, true, true, false, false, false};
  } else if (f.kind == "distance_x" || f.kind == "distance_y") {
    wanted = {false, false, false, false, true, true, true};
  } else {
    return refuse("has the unknown kind " + quoted_value(f.kind));
  }
  // Must come before any dereference below, since reading an empty optional is undefined.
  if (present != wanted) {
    return refuse("does not have exactly the fields of a " + f.kind + " relation");
  }
  // Parses one point name and turns a failure into a refusal that quotes the name and lists the
  // valid forms. It only reads the spelling; whether the sketch has that entity is not asked here.
  const auto name =
      [&](const std::string& text) -> std::expected<sketch::PointRef, PartFileV23Error> {
    if (const auto ref = sketch::parse_point_ref(text)) {
      return *ref;
    }
    return refuse("names " + quoted_value(text) + std::string(kNotAPointName));
  };
  if (f.kind == "fixed") {
    const auto point = name(*f.point);
    if (!point) return std::unexpected(point.error());
    // After this test the axis is x or y, so the conditional below can take anything that is not
    // "x" as y.
    if (*f.axis != "x" && *f.axis != "y") {
      return refuse("has the axis " + quoted_value(*f.axis) + "; an axis is \"x\" or \"y\"");
    }
    return SketchRelation{
        f.id, sketch::Fixed{*point, *f.axis == "x" ? sketch::Axis::x : sketch::Axis::y}};
  }
  if (f.kind == "horizontal" || f.kind == "vertical") {
    const auto a = name(*f.a);
    // The names are resolved one at a time, so with two bad names the first is reported.
    if (!a) return std::unexpected(a.error());
    const auto b = name(*f.b);
    if (!b) return std::unexpected(b.error());
    if (f.kind == "horizontal") {
      return SketchRelation{f.id, sketch::Horizontal{*a, *b}};
    }
    return SketchRelation{f.id, sketch::Vertical{*a, *b}};
  }
  // The kinds fixed, horizontal and vertical have returned above, and unknown kinds were refused,
  // so only distance_x and distance_y get here.
  const auto from = name(*f.from);
  if (!from) return std::unexpected(from.error());
  const auto to = name(*f.to);
  if (!to) return std::unexpected(to.error());
  // The kind's suffix becomes the axis: "distance_x" gives Axis::x. write_relation_line turns it
  // back into the same word, and the two must stay in step for the exact form to hold.
  return SketchRelation{
      f.id, sketch::Distance{f.kind == "distance_x" ? sketch::Axis::x : sketch::Axis::y, *from, *to,
                             *f.offset_nm}};
}

std::expected<sketch::CurveEntity, PartFileV23Error> check_curve(std::uint8_t version,
                                                                 std::size_t position,
                                                                 const CurveFields& f) {
  const auto refuse = [&](std::string text) {
    return std::unexpected(error_of(version, K::curve, std::move(text), position));
  };
  // Order of the flags: center, start, end, end0, end1, width_nm. An arc uses the first three and
  // a slot the last three, so the two kinds have no field in common.
  const std::array<bool, 6> present = {f.center.has_value(), f.start.has_value(),
                                       f.end.has_value(),    f.end0.has_value(),
                                       f.end1.has_value(),   f.width_nm.has_value()};
  std::array<bool, 6> wanted{};
  if (f.kind == "arc") {
    wanted = {true, true, true, false, false, false};
  } else if (f.kind == "slot") {
    wanted = {false, false, false, true, true, true};
  } else {
    return refuse("has the unknown kind " + quoted_value(f.kind));
  }
  if (present != wanted) {
    // The article is chosen along with the kind, because the sentence needs "an arc" but "a slot".
    return refuse(std::string("does not have exactly the fields of ") +
                  (f.kind == "arc" ? "an arc" : "a slot"));
  }
  if (f.kind == "arc") {
    return sketch::CurveEntity{f.id, sketch::Arc{*f.center, *f.start, *f.end}};
  }
  return sketch::CurveEntity{f.id, sketch::Slot{*f.end0, *f.end1, *f.width_nm}};
}

std::expected<sketch::CurveRelation, PartFileV23Error> check_curve_relation(
    std::uint8_t version, std::size_t position, const CurveRelationFields& f) {
  const auto refuse = [&](std::string text) {
    return std::unexpected(error_of(version, K::curve_relation, std::move(text), position));
  };
  // Order of the flags: line, arc, a, b, first, second, radius_nm. arc is the one field wanted by
  // two kinds, tangent and radius.
  const std::array<bool, 7> present = {f.line.has_value(),  f.arc.has_value(),
                                       f.a.has_value(),     f.b.has_value(),
                                       f.first.has_value(), f.second.has_value(),
                                       f.radius_nm.has_value()};
  std::array<bool, 7> wanted{};
  if (f.kind == "tangent") {
    wanted = {true, true, false, false, false, false, false};
  } else if (f.kind == "coincident") {
    wanted = {false, false, true, true, false, false, false};
  } else if (f.kind == "concentric") {
    wanted = {false, false, false, false, true, true, false};
  } else if (f.kind == "radius") {
    wanted = {false, true, false, false, false, false, true};
  } else {
    return refuse("has the unknown kind " + quoted_value(f.kind));
  }
  if (present != wanted) {
    return refuse("does not have exactly the fields of a " + f.kind + " relation");
  }
  if (f.kind == "tangent") {
    return sketch::CurveRelation{f.id, sketch::Tangent{*f.line, *f.arc}};
  }
  if (f.kind == "coincident") {
    // Both names are parsed before either is refused; if both are bad, the message quotes a.
    const auto a = sketch::parse_point_ref(*f.a);
    const auto b = sketch::parse_point_ref(*f.b);
    if (!a || !b) {
      return refuse("names " + quoted_value(!a ? *f.a : *f.b) + std::string(kNotAPointName));
    }
    return sketch::CurveRelation{f.id, sketch::Coincident{*a, *b}};
  }
  if (f.kind == "concentric") {
    // first and second go in as the pair's a and b, and write_curve_relation_line writes them back
    // in that order. Sorting or swapping them would make a valid file fail the comparison.
    return sketch::CurveRelation{f.id, sketch::Concentric{*f.first, *f.second}};
  }
  return sketch::CurveRelation{f.id, sketch::Radius{*f.arc, *f.radius_nm}};
}

std::string point_name(const sketch::PointRef& ref) { return sketch::point_ref_name(ref); }

// The block of lines after "[": "]" directly when empty.
template <class Item, class Line>
void append_block(std::string& out, const std::vector<Item>& items, Line line) {
  if (items.empty()) {
    out += "]";
    return;
  }
  out += "\n";
  // The comma goes before each item but the first, so the last line has none, as JSON requires.
  // Two items give "\n", line, ",\n", line, "\n  ]"; the four spaces of indentation belong to the
  // item lines themselves.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) {
      out += ",\n";
    }
    out += line(items[i]);
  }
  out += "\n  ]";
}

// Writes every version, and the readers compare against its output, so a change to any literal
// here changes which files are accepted. A block that the version lacks is left out without
// notice: a sketch with relations written as version 2 loses them. The caller has to choose a
// version that holds the content.
std::string write_file(const PartFileV23& file, int version) {
  const sketch::PartSketch& s = file.content.sketch;
  std::string out = fmt::format(
      "{{\n  \"format\": \"{}\",\n  \"version\": {},\n  \"id\": \"{}\",\n  \"revision\": {},\n"
      "  \"last_entity\": {},\n  \"entities\": [",
      kPartFormat, version, file.id, file.revision, s.last_id);
  append_block(out, s.entities, write_entity_line);
  // The blocks build on each other, so a higher version writes the ones of the lower versions too,
  // in the same order.
  if (version >= 3) {
    out += ",\n  \"relations\": [";
    append_block(out, s.relations, write_relation_line);
  }
  // Both arrays are written from version 4 on even if one is empty, because the record requires
  // both keys.
  if (version >= 4) {
    out += ",\n  \"curves\": [";
    append_block(out, s.curves, write_curve_line);
    out += ",\n  \"curve_relations\": [";
    append_block(out, s.curve_relations, write_curve_relation_line);
  }
  if (version >= 5) {
    out += ",\n  \"features\": [";
    append_block(out, file.content.features.features, write_feature_line);
    // Optional keys bring their own leading comma. That way any combination of them can be absent
    // without leaving a stray comma before the closing brace.
    if (file.content.features.rollback) {
      out += fmt::format(",\n  \"rollback\": {}", *file.content.features.rollback);
    }
  }
  if (version >= 6) {
    // Stands inside the version test, so a centerline or revolve is not written to versions 2 to 5
    // even if the content holds one.
    if (const auto& c = s.centerline) {
      out += fmt::format(",\n  \"centerline\": {{\"id\": {}, \"y0_nm\": {}, \"y1_nm\": {}}}",
                         c->id, c->y0_nm, c->y1_nm);
    }
    if (const auto& r = file.content.revolve) {
      out += fmt::format(",\n  \"revolve\": {{\"axis\": {}}}", r->axis);
    }
  }
  // Comes after all version blocks, which keeps depth_nm the last key in every version. A part
  // without an extrusion has no such key; it is not written as 0.
  if (file.content.extrusion) {
    out += fmt::format(",\n  \"depth_nm\": {}", file.content.extrusion->depth_nm);
  }
  out += "\n}\n";
  return out;
}

// The steps shared by both readers, up to the decoded fields' identity checks.
template <class Fields>
std::expected<Fields, PartFileV23Error> decode(std::string_view text, std::uint8_t version) {
  // The cheap checks on the whole text come first, so that the passes below work on a bounded
  // input.
  if (text.size() > kMaxPartFileV23Bytes) {
    return std::unexpected(error_of(version, K::too_large));
  }
  // Has to be asked on its own, because a byte-order mark is well-formed UTF-8 and would pass the
  // next check.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(error_of(version, K::byte_order_mark));
  }
  if (!is_utf8(text)) {
    return std::unexpected(error_of(version, K::not_utf8));
  }
  // Each line carries one "kind": entities and curves share the entity limit, the two relation
  // lists the relation limit, the features theirs.
  const std::size_t limit =
      version == 2   ? sketch::kMaxEntities
      : version <= 4 ? sketch::kMaxEntities + sketch::kMaxRelations
                     : sketch::kMaxEntities + sketch::kMaxRelations + sketch::kMaxFeatures;
  // Version 6's centerline and Revolve1 carry no "kind".
  if (count_kind_keys(text) > limit) {
    // With the numbers in the error text, version 3 allows 2114 + 256 = 2370. A file with 2000
    // entities and 300 relations counts 2300 and goes on; the relation list's own bound then
    // refuses it during decoding.
    return std::unexpected(error_of(version, K::too_many_items));
  }
  if (const auto probed = probe_part_file_version(text)) {
    // The kind is tested first, so that as_non_negative is asked only of a value that is one. 2.0
    // or "2" is refused as a version here and shown the way the file has it.
    if (probed->kind() != JsonValue::Kind::non_negative || probed->as_non_negative() != version) {
      return std::unexpected(error_of(version, K::version, platform::write_json_compact(*probed)));
    }
  }
  // A failed probe does not end the read. The full decoder runs on the same text and supplies the
  // reason and its position.
  auto fields = decode_fields(text, std::type_identity<Fields>{});
  if (!fields) {
    return std::unexpected(error_of(version, K::not_decodable, fields.error().text()));
  }
  // Repeats the version test on the decoded number, which covers the path where the probe gave no
  // value.
  if (fields->version != version) {
    return std::unexpected(error_of(version, K::version, std::to_string(fields->version)));
  }
  if (fields->format != kPartFormat) {
    return std::unexpected(error_of(version, K::format, fields->format));
  }
  if (!curves::is_valid_id(fields->id)) {
    return std::unexpected(error_of(version, K::part_id, fields->id));
  }
  // The found revision travels in number while text stays empty; the error text prints both it and
  // the limit.
  if (fields->revision > kMaxPartFileRevision) {
    return std::unexpected(error_of(version, K::revision, {}, fields->revision));
  }
  return std::move(*fields);
}

// Stops at the first bad entity, so no partial list is returned. The index is raised by one to
// give the position shown to the user.
std::expected<std::vector<Entity>, PartFileV23Error> entities_of(
    std::uint8_t version, const records::EntityList& fields) {
  std::vector<Entity> entities;
  entities.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto entity = check_entity(version, i + 1, fields[i]);
    if (!entity) {
      return std::unexpected(std::move(entity.error()));
    }
    entities.push_back(std::move(*entity));
  }
  return entities;
}

// The two layers mean different things: an error is a depth that is present but out of range,
// while an empty optional is a success and stands for a part that has only a sketch.
std::expected<std::optional<sketch::PartExtrusion>, PartFileV23Error> extrusion_of(
    std::uint8_t version, const std::optional<std::uint64_t>& depth) {
  if (!depth) {
    return std::optional<sketch::PartExtrusion>{};
  }
  if (const auto refusal = stored_length_refusal(*depth)) {
    return std::unexpected(size_error(version, "depth_nm", *refusal));
  }
  return std::optional<sketch::PartExtrusion>{sketch::PartExtrusion{*depth}};
}

std::expected<PartFileV23, PartFileV23Error> exact(PartFileV23 file, std::string_view text,
                                                   std::uint8_t version) {
  // Compares the whole text, including the final line feed, so anything that decoding forgives is
  // refused here. Used by versions 2 and 3, where the file passed in already holds the checked
  // sketch.
  const std::string written = write_file(file, version);
  if (written != text) {
    return std::unexpected(error_of(version, K::not_exact));
  }
  return file;
}

// The sketch's own error is kept whole in stored and worded only in part_file_v23_error_text.
PartFileV23Error sketch_error(std::uint8_t version, sketch::StoredSketchError stored) {
  PartFileV23Error e = error_of(version, K::sketch);
  e.stored = std::move(stored);
  return e;
}

// The sketch of a version 4 or 5 file as stored, each list checked in order, before the
// stored-sketch check solves it.
template <typename Fields>
std::expected<sketch::PartSketch, PartFileV23Error> stored_sketch_of(std::uint8_t version,
                                                                     const Fields& fields) {
  // The lists are checked in the order of the file, and the first refusal wins: with a bad entity
  // 5 and a bad relation 1, entity 5 is reported.
  auto entities = entities_of(version, fields.entities);
  if (!entities) return std::unexpected(std::move(entities.error()));
  // Starts with no relations; the loops below append to the lists. last_entity is copied as it
  // stands and is not compared with the entity numbers at this point.
  sketch::PartSketch stored{std::move(*entities), {}, fields.last_entity};
  for (std::size_t i = 0; i < fields.relations.size(); ++i) {
    auto relation = check_relation(version, i + 1, fields.relations[i]);
    if (!relation) return std::unexpected(std::move(relation.error()));
    stored.relations.push_back(std::move(*relation));
  }
  for (std::size_t i = 0; i < fields.curves.size(); ++i) {
    auto curve = check_curve(version, i + 1, fields.curves[i]);
    if (!curve) return std::unexpected(std::move(curve.error()));
    stored.curves.push_back(std::move(*curve));
  }
  // Positions start again at 1 for each list, so "curve relation 1" and "relation 1" are different
  // lines of the file.
  for (std::size_t i = 0; i < fields.curve_relations.size(); ++i) {
    auto relation = check_curve_relation(version, i + 1, fields.curve_relations[i]);
    if (!relation) return std::unexpected(std::move(relation.error()));
    stored.curve_relations.push_back(std::move(*relation));
  }
  // Version 6 uses this as well, but its centerline is not filled in here; read_part_file_v6 adds
  // it afterwards.
  return stored;
}

}  // namespace

// Each kind reads only its own members: number is a position for entity, relation, curve and
// feature lines but a value for a revision or the rollback bar, and text is a predicate, a label
// or a found value.
std::string part_file_v23_error_text(const PartFileV23Error& e) {
  const unsigned v = e.version;
  switch (e.kind) {
    case K::too_large:
      return fmt::format(
          "larger than the 512 KiB limit of a version {} part; refused before reading it", v);
    case K::too_many_items:
      // The counts in these sentences are literals and not taken from the sketch constants, so a
      // changed limit has to be changed here too. Versions 5 and 6 share the last sentence.
      if (v == 2) return "it holds more than 2114 sketch entities; refused before reading it";
      if (v == 3) {
        return "it holds more than 2114 sketch entities or 256 relations; refused before reading "
               "it";
      }
      if (v == 4) {
        return "it holds more than 2114 sketch entities and curves or 256 relations; refused "
               "before reading it";
      }
      return "it holds more than 2114 sketch entities and curves, 256 relations or 128 features; "
             "refused before reading it";
    case K::byte_order_mark:
      return "it starts with a byte-order mark";
    case K::not_utf8:
      return "it is not UTF-8 text";
    case K::not_decodable:
      return fmt::format("it is not a valid version {} part file ({})", v, e.text);
    case K::format:
      return fmt::format("its format is {}, not {}", quoted_value(e.text),
                         quoted_value(kPartFormat));
    case K::version:
      return fmt::format(
          "it is version {}; this reader reads only version {} and never rewrites another "
          "version",
          e.text, v);
    case K::part_id:
      return fmt::format("its part ID {} is not a valid ID", quoted_value(e.text));
    case K::revision:
      return fmt::format("its revision {} is above the limit of {}", e.number,
                         kMaxPartFileRevision);
    case K::entity:
      return fmt::format("entity {} {}", e.number, e.text);
    case K::relation:
      return fmt::format("relation {} {}", e.number, e.text);
    case K::size:
      return fmt::format("{}: {}", e.text, ui::length_input_error_text(e.length));
    case K::sketch:
      return fmt::format("its sketch is not consistent: {}",
                         sketch::stored_sketch_error_text(e.stored));
    case K::no_relations:
      return "it is version 3 without relations; a part without relations is written as "
             "version 2";
    case K::curve:
      return fmt::format("curve {} {}", e.number, e.text);
    case K::curve_relation:
      return fmt::format("curve relation {} {}", e.number, e.text);
    case K::no_curves:
      return "it is version 4 without arcs, slots or their relations; such a part is written as "
             "version 1, 2 or 3";
    case K::feature:
      return fmt::format("feature {} {}", e.number, e.text);
    case K::rollback:
      return fmt::format(
          "its rollback bar stands at {}, which is not before one of its features", e.number);
    case K::features:
      return fmt::format("its feature list is not consistent: {}", e.text);
    case K::no_features:
      return "it is version 5 without features; such a part is written as version 1 to 4";
    case K::no_extrusion:
      return "it has features but no depth_nm; features follow Boss-Extrude1";
    case K::no_turned:
      return "it is version 6 without a centerline; such a part is written as version 1 to 5";
    case K::centerline:
      return fmt::format("its centerline is not consistent: {}", e.text);
    case K::revolve:
      return fmt::format("its Revolve1 is not consistent: {}", e.text);
    case K::turned_sketch:
      return fmt::format("its sketch cannot be turned: {}", e.text);
    case K::not_exact:
      return "it is not in the exact form this version writes (spacing, key order, number form "
             "or trailing bytes differ)";
  }
  // Reached only with a value outside the enumerators, since every kind above returns. Without a
  // default label, a compiler that checks enum switches can point out a kind added later.
  return {};
}

// Gives one entity on one line with four leading spaces and no comma or line feed; append_block
// adds those. Numbers are printed as plain integers, and the doubled braces are how fmt writes a
// single one.
std::string write_entity_line(const Entity& entity) {
  const std::uint64_t id = entity.id;
  if (const auto* p = std::get_if<sketch::Point>(&entity.shape)) {
    return fmt::format("    {{\"id\": {}, \"kind\": \"point\", \"x_nm\": {}, \"y_nm\": {}}}", id,
                       p->at.x, p->at.y);
  }
  if (const auto* l = std::get_if<sketch::Line>(&entity.shape)) {
    return fmt::format("    {{\"id\": {}, \"kind\": \"line\", \"start\": {}, \"end\": {}}}", id,
                       l->start, l->end);
  }
  if (const auto* r = std::get_if<sketch::Rectangle>(&entity.shape)) {
    return fmt::format(
        "    {{\"id\": {}, \"kind\": \"rectangle\", \"x_nm\": {}, \"y_nm\": {}, \"width_nm\": {}, "
        "\"height_nm\": {}}}",
        id, r->corner.x, r->corner.y, r->width.nm, r->height.nm);
  }
  // The last shape is taken with std::get, which throws std::bad_variant_access for any other. A
  // new shape therefore needs its own branch above, as well as one in check_entity.
  const auto& c = std::get<sketch::Circle>(entity.shape);
  return fmt::format(
      "    {{\"id\": {}, \"kind\": \"circle\", \"x_nm\": {}, \"y_nm\": {}, \"diameter_nm\": {}}}",
      id, c.center.x, c.center.y, c.diameter);
}

// The reverse of check_relation: keys come in one fixed order for each kind, and point references
// are turned back into names. Reading a line and writing it must give the same characters.
std::string write_relation_line(const SketchRelation& relation) {
  const std::uint64_t id = relation.id;
  if (const auto* f = std::get_if<sketch::Fixed>(&relation.kind)) {
    return fmt::format(
        "    {{\"id\": {}, \"kind\": \"fixed\", \"point\": \"{}\", \"axis\": \"{}\"}}", id,
        point_name(f->point), f->axis == sketch::Axis::x ? "x" : "y");
  }
  if (const auto* h = std::get_if<sketch::Horizontal>(&relation.kind)) {
    return fmt::format("    {{\"id\": {}, \"kind\": \"horizontal\", \"a\": \"{}\", \"b\": \"{}\"}}",
                       id, point_name(h->a), point_name(h->b));
  }
  if (const auto* v = std::get_if<sketch::Vertical>(&relation.kind)) {
    return fmt::format("    {{\"id\": {}, \"kind\": \"vertical\", \"a\": \"{}\", \"b\": \"{}\"}}",
                       id, point_name(v->a), point_name(v->b));
  }
  // Distance is the one remaining kind here; std::get would throw for another. Its axis decides
  // between the two kind words, since the file has no separate axis key for distances.
  const auto& d = std::get<sketch::Distance>(relation.kind);
  return fmt::format(
      "    {{\"id\": {}, \"kind\": \"{}\", \"from\": \"{}\", \"to\": \"{}\", \"offset_nm\": {}}}",
      id, d.axis == sketch::Axis::x ? "distance_x" : "distance_y", point_name(d.from),
      point_name(d.to), d.offset_nm);
}

// Reverse of check_curve. Anything that is not an arc is taken as a slot, and std::get throws if
// the variant has grown a third shape.
std::string write_curve_line(const sketch::CurveEntity& curve) {
  if (const auto* a = std::get_if<sketch::Arc>(&curve.shape)) {
    return fmt::format(
        "    {{\"id\": {}, \"kind\": \"arc\", \"center\": {}, \"start\": {}, \"end\": {}}}",
        curve.id, a->center, a->start, a->end);
  }
  const auto& s = std::get<sketch::Slot>(curve.shape);
  return fmt::format(
      "    {{\"id\": {}, \"kind\": \"slot\", \"end0\": {}, \"end1\": {}, \"width_nm\": {}}}",
      curve.id, s.end0, s.end1, s.width_nm);
}

std::string write_curve_relation_line(const sketch::CurveRelation& relation) {
  const std::uint64_t id = relation.id;
  if (const auto* t = std::get_if<sketch::Tangent>(&relation.kind)) {
    return fmt::format("    {{\"id\": {}, \"kind\": \"tangent\", \"line\": {}, \"arc\": {}}}", id,
                       t->line, t->arc);
  }
  if (const auto* c = std::get_if<sketch::Coincident>(&relation.kind)) {
    return fmt::format("    {{\"id\": {}, \"kind\": \"coincident\", \"a\": \"{}\", \"b\": \"{}\"}}",
                       id, point_name(c->a), point_name(c->b));
  }
  // The members a and b are written under the keys "first" and "second", because in the file a and
  // b are the point names of a coincident relation.
  if (const auto* c = std::get_if<sketch::Concentric>(&relation.kind)) {
    return fmt::format(
        "    {{\"id\": {}, \"kind\": \"concentric\", \"first\": {}, \"second\": {}}}", id, c->a,
        c->b);
  }
  // Radius is the remaining kind; as with the other line writers, std::get throws if a kind has no
  // branch above.
  const auto& r = std::get<sketch::Radius>(relation.kind);
  return fmt::format("    {{\"id\": {}, \"kind\": \"radius\", \"arc\": {}, \"radius_nm\": {}}}",
                     id, r.arc, r.radius_nm);
}

// The record does not store its version. These wrappers choose it, so one PartFileV23 can be given
// to any of them, with the loss of whatever that version has no key for.
std::string write_part_file_v2(const PartFileV23& file) { return write_file(file, 2); }
std::string write_part_file_v3(const PartFileV23& file) { return write_file(file, 3); }
std::string write_part_file_v4(const PartFileV23& file) { return write_file(file, 4); }
std::string write_part_file_v5(const PartFileV23& file) { return write_file(file, 5); }
std::string write_part_file_v6(const PartFileV23& file) { return write_file(file, 6); }

// The ranges are checked before the exact form. A file with a depth of 0 and an extra space is
// therefore refused for its depth, while the version 4 reader would report the form.
std::expected<PartFileV23, PartFileV23Error> read_part_file_v2(std::string_view text) {
  auto fields = decode<records::Fields>(text, 2);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  auto entities = entities_of(2, fields->entities);
  if (!entities) {
    return std::unexpected(std::move(entities.error()));
  }
  // Takes over the entity list and checks it against last_entity. The sketch it returns, and not
  // the decoded rows, goes into the record.
  auto sketch = sketch::check_entity_numbers(std::move(*entities), fields->last_entity);
  if (!sketch) {
    return std::unexpected(sketch_error(2, std::move(sketch.error())));
  }
  auto extrusion = extrusion_of(2, fields->depth_nm);
  if (!extrusion) {
    return std::unexpected(std::move(extrusion.error()));
  }
  // The record written for the comparison is the one returned, so the caller gets content that is
  // known to give back the same text.
  return exact(PartFileV23{fields->id, fields->revision, {std::move(*sketch), *extrusion}}, text,
               2);
}

std::expected<PartFileV23, PartFileV23Error> read_part_file_v3(std::string_view text) {
  auto fields = decode<V3Fields>(text, 3);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  // Refused so that a sketch without relations has one spelling, version 2. Tested on the decoded
  // list before any entity is checked, so this refusal comes ahead of a bad entity.
  if (fields->relations.empty()) {
    return std::unexpected(error_of(3, K::no_relations));
  }
  auto entities = entities_of(3, fields->entities);
  if (!entities) {
    return std::unexpected(std::move(entities.error()));
  }
  std::vector<SketchRelation> relations;
  relations.reserve(fields->relations.size());
  for (std::size_t i = 0; i < fields->relations.size(); ++i) {
    auto relation = check_relation(3, i + 1, fields->relations[i]);
    if (!relation) {
      return std::unexpected(std::move(relation.error()));
    }
    relations.push_back(std::move(*relation));
  }
  // Entities and relations are moved in together, since a relation names points of the entities.
  // From here on only the returned sketch may be used.
  auto sketch =
      sketch::sketch_from_stored(std::move(*entities), std::move(relations), fields->last_entity);
  if (!sketch) {
    return std::unexpected(sketch_error(3, std::move(sketch.error())));
  }
  auto extrusion = extrusion_of(3, fields->depth_nm);
  if (!extrusion) {
    return std::unexpected(std::move(extrusion.error()));
  }
  return exact(PartFileV23{fields->id, fields->revision, {std::move(*sketch), *extrusion}}, text,
               3);
}

// Works with two sketches: the stored one, built straight from the file and compared with the
// text, and the checked one, which is returned.
std::expected<PartFileV23, PartFileV23Error> read_part_file_v4(std::string_view text) {
  auto fields = decode<V4Fields>(text, 4);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  // Only both lists empty is refused. A curve without curve relations is enough for version 4, and
  // so is a curve relation without a curve.
  if (fields->curves.empty() && fields->curve_relations.empty()) {
    return std::unexpected(error_of(4, K::no_curves));
  }
  auto checked = stored_sketch_of(4, *fields);
  if (!checked) return std::unexpected(std::move(checked.error()));
  sketch::PartSketch stored = std::move(*checked);
  // The exact form first: the stored-sketch check solves the drawing, the dearest step.
  if (write_file(PartFileV23{fields->id, fields->revision,
                             {stored, fields->depth_nm
                                          ? std::optional{sketch::PartExtrusion{*fields->depth_nm}}
                                          : std::nullopt}},
                 4) != text) {
    // A depth of 0 does not end here: it is written as 0 again and the texts agree. extrusion_of
    // refuses it further down.
    return std::unexpected(error_of(4, K::not_exact));
  }
  // The record built for the comparison held a copy, so stored is still whole and can be given
  // away now.
  auto sketch = sketch::sketch_with_curves_from_stored(std::move(stored));
  if (!sketch) {
    return std::unexpected(sketch_error(4, std::move(sketch.error())));
  }
  auto extrusion = extrusion_of(4, fields->depth_nm);
  if (!extrusion) {
    return std::unexpected(std::move(extrusion.error()));
  }
  // Returns the sketch from the check above, which is not written and compared again. In versions
  // 2 and 3 the comparison uses the returned record itself.
  return PartFileV23{fields->id, fields->revision, {std::move(*sketch), *extrusion}};
}

std::expected<PartFileV23, PartFileV23Error> read_part_file_v5(std::string_view text) {
  auto fields = decode<V5Fields>(text, 5);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  // A rollback bar alone does not make a version 5 file; without at least one feature the part
  // belongs to a lower version.
  if (fields->features.empty()) {
    return std::unexpected(error_of(5, K::no_features));
  }
  auto checked = stored_sketch_of(5, *fields);
  if (!checked) return std::unexpected(std::move(checked.error()));
  sketch::PartSketch stored = std::move(*checked);
  sketch::FeatureList features;
  for (std::size_t i = 0; i < fields->features.size(); ++i) {
    // The position is counted from 1, as for the sketch lists. The features are converted before
    // the form is compared, because the writer needs them as sketch values.
    auto feature = feature_of(i + 1, fields->features[i]);
    if (!feature) return std::unexpected(std::move(feature.error()));
    features.features.push_back(std::move(*feature));
  }
  // An absent bar stays unset. If size_t were narrower than 64 bits, a cut value would be written
  // back as another number and fail the comparison below.
  if (fields->rollback) features.rollback = static_cast<std::size_t>(*fields->rollback);
  const std::optional<sketch::PartExtrusion> depth =
      fields->depth_nm ? std::optional{sketch::PartExtrusion{*fields->depth_nm}} : std::nullopt;
  // The exact form first: the stored-sketch check solves the drawing, the dearest step.
  if (write_file(PartFileV23{fields->id, fields->revision, {stored, depth, features}}, 5) != text) {
    // Depth and features were passed as copies, so both can be used again below. The raw depth is
    // not yet known to be in range at this point.
    return std::unexpected(error_of(5, K::not_exact));
  }
  auto sketch = sketch::sketch_with_curves_from_stored(std::move(stored));
  if (!sketch) {
    return std::unexpected(sketch_error(5, std::move(sketch.error())));
  }
  auto extrusion = extrusion_of(5, fields->depth_nm);
  if (!extrusion) {
    return std::unexpected(std::move(extrusion.error()));
  }
  // The outer result has already been tested; this looks at the optional inside it. A missing
  // depth_nm is fine for a sketch alone but not for features, which build on the extruded body.
  if (!*extrusion) {
    return std::unexpected(error_of(5, K::no_extrusion));
  }
  // Runs on the checked sketch, so it comes after the solve. Its refusal is passed on unchanged.
  if (auto checked = check_file_features(*sketch, features); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return PartFileV23{fields->id, fields->revision,
                     {std::move(*sketch), *extrusion, std::move(features)}};
}

// Follows the version 5 reader up to the comparison, then adds the rules for a turned part. A
// centerline is required and a revolve is not, so a sketch with a centerline may also be extruded
// or have no body yet.
std::expected<PartFileV23, PartFileV23Error> read_part_file_v6(std::string_view text) {
  auto fields = decode<V6Fields>(text, 6);
  if (!fields) {
    return std::unexpected(std::move(fields.error()));
  }
  // Asked first, so a file with a revolve but no centerline gets this refusal and not one about
  // its axis.
  if (!fields->centerline) {
    return std::unexpected(error_of(6, K::no_turned));
  }
  auto checked = stored_sketch_of(6, *fields);
  if (!checked) return std::unexpected(std::move(checked.error()));
  sketch::PartSketch stored = std::move(*checked);
  const records::CenterlineFields& c = *fields->centerline;
  // Must be set before the form is compared, or the writer would leave the line out and every
  // version 6 file would be refused. Its values are checked only afterwards.
  stored.centerline = sketch::Centerline{c.id, c.y0_nm, c.y1_nm};
  sketch::FeatureList features;
  for (std::size_t i = 0; i < fields->features.size(); ++i) {
    auto feature = feature_of(i + 1, fields->features[i]);
    if (!feature) return std::unexpected(std::move(feature.error()));
    features.features.push_back(std::move(*feature));
  }
  if (fields->rollback) features.rollback = static_cast<std::size_t>(*fields->rollback);
  const std::optional<sketch::PartExtrusion> depth =
      fields->depth_nm ? std::optional{sketch::PartExtrusion{*fields->depth_nm}} : std::nullopt;
  // The axis is taken over as found; whether it names the centerline is asked after the sketch has
  // been checked.
  const std::optional<sketch::PartRevolve> revolve =
      fields->revolve ? std::optional{sketch::PartRevolve{fields->revolve->axis}} : std::nullopt;
  // The exact form first: the stored-sketch check solves the drawing, the dearest step.
  if (write_file(PartFileV23{fields->id, fields->revision, {stored, depth, features, revolve}},
                 6) != text) {
    // Covers the centerline and revolve lines as well, whose single-line layout is fixed in
    // write_file.
    return std::unexpected(error_of(6, K::not_exact));
  }
  // Needs the stored sketch with its centerline still in place, so it has to stay ahead of the
  // reset below.
  if (auto own = sketch::check_centerline(stored); !own) {
    return std::unexpected(error_of(6, K::centerline, own.error().message));
  }
  // A copy is taken because the next line clears the original. The sketch is checked without its
  // centerline, and the line is put back on the result.
  const sketch::Centerline centerline = *stored.centerline;
  stored.centerline.reset();
  auto sketch = sketch::sketch_with_curves_from_stored(std::move(stored));
  if (!sketch) {
    return std::unexpected(sketch_error(6, std::move(sketch.error())));
  }
  // Without this the returned part would have lost its centerline, and the drawing check below
  // would look at a sketch without one.
  sketch->centerline = centerline;
  // Applies to every version 6 file, with or without a revolve, because it looks at the drawing
  // around the centerline.
  if (auto drawn = sketch::turned_drawing_problem(*sketch)) {
    return std::unexpected(error_of(6, K::turned_sketch, drawn->message));
  }
  auto extrusion = extrusion_of(6, fields->depth_nm);
  if (!extrusion) {
    return std::unexpected(std::move(extrusion.error()));
  }
  if (revolve) {
    // The part has one centerline, so the axis must be its number: a centerline with id 7 and a
    // revolve with axis 5 is refused, and the message names both.
    if (revolve->axis != centerline.id) {
      return std::unexpected(error_of(
          6, K::revolve,
          fmt::format("it turns about {}, which is not the sketch's centerline {}",
                      revolve->axis, sketch::centerline_name(centerline.id))));
    }
    // A part has one body, made either by turning or by extruding. The axis is checked first, so a
    // file with both faults reports the axis.
    if (*extrusion) {
      return std::unexpected(
          error_of(6, K::revolve, "the part has both Revolve1 and a depth_nm for Boss-Extrude1"));
    }
    // The "features" key is still required for a turned part, but as an empty array. A rollback
    // bar is refused even then, since there is nothing it could stand before.
    if (!features.features.empty() || features.rollback) {
      return std::unexpected(
          error_of(6, K::revolve, "a turned part takes no holes, pockets, fillets or patterns"));
    }
  }
  // A turned part has no features by now, so this concerns a centerline sketch that was neither
  // turned nor extruded: it may be stored, but without features.
  if (!features.features.empty() && !*extrusion) {
    return std::unexpected(error_of(6, K::no_extrusion));
  }
  // Called with an empty list too, unlike in version 5, where an empty list has been refused long
  // before.
  if (auto checked = check_file_features(*sketch, features); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return PartFileV23{fields->id, fields->revision,
                     {std::move(*sketch), *extrusion, std::move(features), revolve}};
}

// Checks only what the file's identity needs. It does not test whether the content fits version 2,
// and unlike part_file_v1_from_part it sets no condition on the kind of part.
std::expected<PartFileV23, SaveError> part_file_v2_from_part(std::string_view id,
                                                             std::uint64_t revision,
                                                             const sketch::Content& content) {
  if (auto fits = check_saved_identity(id, revision); !fits) {
    return std::unexpected(std::move(fits.error()));
  }
  // The content is copied whole, so the record does not depend on the caller's part. Parts that a
  // version cannot hold stay in the record and are dropped only when it is written.
  return PartFileV23{std::string(id), revision, content};
}

// The record is the same for every version; which text comes out depends on the write function
// called with it. The versions 3 to 6 all forward to the version 2 function, so a new identity
// rule belongs there or in check_saved_identity.
std::expected<PartFileV23, SaveError> part_file_v3_from_part(std::string_view id,
                                                             std::uint64_t revision,
                                                             const sketch::Content& content) {
  return part_file_v2_from_part(id, revision, content);
}

std::expected<PartFileV23, SaveError> part_file_v4_from_part(std::string_view id,
                                                             std::uint64_t revision,
                                                             const sketch::Content& content) {
  return part_file_v2_from_part(id, revision, content);
}

std::expected<PartFileV23, SaveError> part_file_v5_from_part(std::string_view id,
                                                             std::uint64_t revision,
                                                             const sketch::Content& content) {
  return part_file_v2_from_part(id, revision, content);
}

// A rule for version 6 alone, such as requiring a centerline, is applied by read_part_file_v6 and
// not on this path.
std::expected<PartFileV23, SaveError> part_file_v6_from_part(std::string_view id,
                                                             std::uint64_t revision,
                                                             const sketch::Content& content) {
  return part_file_v2_from_part(id, revision, content);
}

}  // namespace hv::part_files
