// Part file versions 2 to 6: any part without relations (version 2), with at least one
// relation (version 3), with arcs, slots or their relations (version 4: the lists "curves"
// and "curve_relations" after "relations"), with features after Boss-Extrude1 (version 5: the
// version 4 lists, then "features" and, when the list is rolled back, "rollback"), or with a
// centerline or Revolve1 (version 6: the version 5 keys, then "centerline" and "revolve", each
// missing when the part has none), as JSON text with one entity, curve, relation or feature
// per line, written in one exact form and read strictly (decode, check, write again, compare byte
// for byte).
//
// The readers refuse with `PartFileV23Error`, whose text is a sentence fragment for the open
// flow to embed; the builders refuse with `SaveError` (part_file_v1.hpp). Every function here
// is pure.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "workbench/session/part_files/part_file_v1.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/ui/units.hpp"

namespace hv::part_files {

inline constexpr std::size_t kMaxPartFileV23Bytes = 524'288;

// A version 2 to 5 part: its ID, revision and content. Version 2 holds no relation, version
// 3 at least one, version 4 at least one arc, slot or curve relation, version 5 at least one
// feature.
struct PartFileV23 {
  std::string id;
  std::uint64_t revision = 0;
  sketch::Content content;
  friend bool operator==(const PartFileV23&, const PartFileV23&) = default;
};

enum class PartFileV23ErrorKind : std::uint8_t {
  too_large,       // more than 512 KiB, before anything is read
  too_many_items,  // more than 2114 (versions 3 and 4: 2370, version 5: 2498) occurrences of
                   // "kind", before decoding
  byte_order_mark,
  not_utf8,
  not_decodable,  // text: the JSON reader's refusal with its position
  format,         // text: the format found
  version,        // text: the version found, in compact JSON
  part_id,        // text: the ID
  revision,       // number: the revision
  entity,         // number: the 1-based position, text: what is wrong
  relation,       // number: the 1-based position, text: what is wrong
  size,           // text: the label ("entity 3 width_nm", "depth_nm"); length: the refusal
  sketch,         // stored: what the stored-sketch check found
  no_relations,   // version 3 with an empty relation list
  not_exact,
  curve,           // number: the 1-based position in "curves", text: what is wrong
  curve_relation,  // number: the 1-based position in "curve_relations", text: what is wrong
  no_curves,       // version 4 with both curve lists empty
  feature,         // number: the 1-based position in "features", text: what is wrong
  rollback,        // number: the stored bar, not before any of the features
  features,        // text: the feature list's refusal that names no feature
  no_features,     // version 5 with an empty feature list
  no_extrusion,    // version 5 with features but no "depth_nm"
  no_turned,       // version 6 without a centerline
  centerline,      // text: what is wrong with the centerline
  revolve,         // text: what is wrong with Revolve1
  turned_sketch,   // text: what a sketch with a centerline holds that no revolve turns
};

struct PartFileV23Error {
  std::uint8_t version = 2;  // the reader that refused: 2 to 6
  PartFileV23ErrorKind kind = PartFileV23ErrorKind::too_large;
  std::string text;
  std::uint64_t number = 0;
  ui::LengthInputError length;
  sketch::StoredSketchError stored;
  friend bool operator==(const PartFileV23Error&, const PartFileV23Error&) = default;
};

[[nodiscard]] std::string part_file_v23_error_text(const PartFileV23Error& error);

// One entity or relation line, with its four-space indent, without separator or line feed.
[[nodiscard]] std::string write_entity_line(const sketch::Entity& entity);
[[nodiscard]] std::string write_relation_line(const sketch::SketchRelation& relation);
[[nodiscard]] std::string write_curve_line(const sketch::CurveEntity& curve);
[[nodiscard]] std::string write_curve_relation_line(const sketch::CurveRelation& relation);

[[nodiscard]] std::string write_part_file_v2(const PartFileV23& file);
[[nodiscard]] std::string write_part_file_v3(const PartFileV23& file);
[[nodiscard]] std::string write_part_file_v4(const PartFileV23& file);
[[nodiscard]] std::string write_part_file_v5(const PartFileV23& file);
[[nodiscard]] std::string write_part_file_v6(const PartFileV23& file);

[[nodiscard]] std::expected<PartFileV23, PartFileV23Error> read_part_file_v2(std::string_view text);
[[nodiscard]] std::expected<PartFileV23, PartFileV23Error> read_part_file_v3(std::string_view text);
// Version 4 compares the exact form before the stored-sketch check, whose solve of the drawing
// is its dearest step; the other refusals come in the order of versions 2 and 3.
[[nodiscard]] std::expected<PartFileV23, PartFileV23Error> read_part_file_v4(std::string_view text);
// Version 5 likewise: the form of every line, the exact form, then the sketch and last what the
// features name in it.
[[nodiscard]] std::expected<PartFileV23, PartFileV23Error> read_part_file_v5(std::string_view text);
// Version 6 as version 5, then the centerline's own checks and, with Revolve1, its axis, no
// depth and no features; a sketch with a centerline holds nothing the revolve could never turn
// (turned_drawing_problem), though its section may still be unfinished.
[[nodiscard]] std::expected<PartFileV23, PartFileV23Error> read_part_file_v6(std::string_view text);

// The records for saving: the ID must keep the identifier rule, the revision 2^53 - 1.
[[nodiscard]] std::expected<PartFileV23, SaveError> part_file_v2_from_part(
    std::string_view id, std::uint64_t revision, const sketch::Content& content);
[[nodiscard]] std::expected<PartFileV23, SaveError> part_file_v3_from_part(
    std::string_view id, std::uint64_t revision, const sketch::Content& content);
[[nodiscard]] std::expected<PartFileV23, SaveError> part_file_v4_from_part(
    std::string_view id, std::uint64_t revision, const sketch::Content& content);
[[nodiscard]] std::expected<PartFileV23, SaveError> part_file_v5_from_part(
    std::string_view id, std::uint64_t revision, const sketch::Content& content);
[[nodiscard]] std::expected<PartFileV23, SaveError> part_file_v6_from_part(
    std::string_view id, std::uint64_t revision, const sketch::Content& content);

}  // namespace hv::part_files
