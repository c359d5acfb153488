// The resolved boundary: the exchange form of an exact plane section to be extruded into a
// straight prism, and its JSON text "resolved-prism-half-nm-v1".
//
// A boundary is one outline and up to 32 openings, each ring a closed chain of spans. A span runs
// from its own start to the start of the next span (the last to the first), along a line or an
// arc. Starts are in half nanometres (the point (x nm, y nm) is stored as (2x, 2y)); arc centres
// are kept as the decimal texts of a rational point in whole nanometres and get their meaning
// only from validation (curves/resolved.hpp).
//
// The records here are plain values. write_boundary writes the compact text of whatever the
// record holds; deserialize_boundary reads a text by form and JSON type only. Both fail only with
// the JSON layer's error; nothing here checks the validity rules.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"
#include "platform/json_writer.hpp"

namespace hv::curves {

// The schema name a valid boundary carries (25 bytes).
inline constexpr std::string_view kBoundarySchema = "resolved-prism-half-nm-v1";

// The carrier of one span: a straight line or a circular arc.
struct Support {
  // The straight segment from the span's start to its end.
  struct Line {
    friend bool operator==(const Line&, const Line&) = default;
  };
  // An arc about the centre (numerators / denominator) in whole nanometres. The texts are read
  // and written as they are; validation requires canonical 128-bit decimal integers.
  struct Arc {
    std::array<std::string, 2> numerators;  // x, y
    std::string denominator;
    bool clockwise = false;  // true: runs clockwise about the centre from start to end
    friend bool operator==(const Arc&, const Arc&) = default;
  };

  std::variant<Line, Arc> value;

  friend bool operator==(const Support&, const Support&) = default;
};

// One edge of a ring.
struct ResolvedSpan {
  std::string wall;                            // the side face this edge makes; unique overall
  std::array<std::int64_t, 2> start_twice_nm;  // start point in half nanometres (x, y)
  Support support;

  friend bool operator==(const ResolvedSpan&, const ResolvedSpan&) = default;
};

// One prism section.
struct Boundary {
  std::string schema;
  std::int64_t depth_nm = 0;
  std::vector<ResolvedSpan> outline;                // ring 0
  std::vector<std::vector<ResolvedSpan>> openings;  // ring k is openings[k - 1]

  friend bool operator==(const Boundary&, const Boundary&) = default;
};

// The compact text of the boundary: keys in field order, no white space anywhere and no line
// break at the end, starts and depth as plain decimal integers, arc texts as JSON strings.
// Writing does not validate; the JSON error is passed on from the writer, which does not fail
// when writing into memory.
[[nodiscard]] std::expected<std::string, platform::JsonError> write_boundary(
    const Boundary& boundary);
// The nested parts of the same text, written at the writer's position.
void write_resolved_span(platform::JsonWriter& writer, const ResolvedSpan& span);
void write_support(platform::JsonWriter& writer, const Support& support);

// Reads one boundary from a whole text (only white space may follow it). Each record may be an
// object with its keys in any order or a list of its values in field order; unknown, repeated
// and missing keys are refused, integers must fit 64 bits without fraction or exponent, a
// support is read by its "kind" ("line" or "arc"). Arc texts are not inspected.
[[nodiscard]] std::expected<Boundary, platform::JsonError> deserialize_boundary(
    std::string_view text);
// The nested readers, each over a whole text holding one span or one support.
[[nodiscard]] std::expected<ResolvedSpan, platform::JsonError> deserialize_resolved_span(
    std::string_view text);
[[nodiscard]] std::expected<Support, platform::JsonError> deserialize_support(
    std::string_view text);

// The record declarations of the JSON layer.
namespace internal {
using SupportValue = std::variant<Support::Line, Support::Arc>;
}  // namespace internal

constexpr auto json_shape(std::type_identity<internal::SupportValue>) {
  using namespace hv::platform::json;
  return tagged<internal::SupportValue>(
      "Support", "kind", struct_variant<Support::Line>("line", "Line"),
      struct_variant<Support::Arc>("arc", "Arc", field("numerators", &Support::Arc::numerators),
                                   field("denominator", &Support::Arc::denominator),
                                   field("clockwise", &Support::Arc::clockwise)));
}

constexpr auto json_shape(std::type_identity<Support>) {
  using namespace hv::platform::json;
  return via<Support, internal::SupportValue>(
      [](const Support& s) -> const internal::SupportValue& { return s.value; },
      [](internal::SupportValue&& v) -> std::expected<Support, std::string> {
        return Support{std::move(v)};
      });
}

// Refusals name the span record "struct Span".
constexpr auto json_shape(std::type_identity<ResolvedSpan>) {
  using namespace hv::platform::json;
  return record<ResolvedSpan>("Span", field("wall", &ResolvedSpan::wall),
                              field("start_twice_nm", &ResolvedSpan::start_twice_nm),
                              field("support", &ResolvedSpan::support));
}

constexpr auto json_shape(std::type_identity<Boundary>) {
  using namespace hv::platform::json;
  return record<Boundary>(
      "Boundary", field("schema", &Boundary::schema), field("depth_nm", &Boundary::depth_nm),
      field("outline", &Boundary::outline), field("openings", &Boundary::openings));
}

}  // namespace hv::curves
