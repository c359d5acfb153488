// Tagged carriers of the operation and output payloads for tests and fuzz targets: each payload
// is read from the held content of an object tagged by "kind", as an operation or output hands
// it over, and written back by the payload's own writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "compute/solids/corner.hpp"
#include "compute/solids/plate.hpp"
#include "compute/solids/prism_part.hpp"
#include "compute/solids/result_mesh.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/stock.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"

namespace hv::solids::internal {

// Gives write_json_fields one concrete function per payload type, so that custom_variant can take
// its address beside the payload's reader. The serialize_..._fields functions are a second way to
// write the same payloads, and write_payload below calls those instead.
template <class T>
void write_plain_fields(platform::JsonWriter& w, const T& value) {
  platform::write_json_fields(w, value);
}

// The order of the alternatives matters: write_payload picks its writer by index, from Stock at 0
// to Plate at 6. A new alternative needs an entry in json_shape as well as its own case, or it
// falls into the default branch. The tags can mislead: a Stock goes under "pocket", while "stock"
// is the tag of StockPart.
struct TestOperation
    : std::variant<Stock, StockPart, PrismPart, RoundPart, Section, Fillet, Plate> {
  using variant::variant;
};

// Found by argument-dependent lookup through the template argument of type_identity, so it has to
// stay in the namespace of TestOperation.
constexpr auto json_shape(std::type_identity<TestOperation>) {
  using namespace platform::json;
  // The entries keep the order of the variant's alternatives. Each tag is spelled again in
  // write_payload, and the two spellings must agree for a written text to be read back as the same
  // alternative.
  return tagged<TestOperation>(
      "Operation", "kind",
      custom_variant<Stock>("pocket", &deserialize_stock_content, &write_plain_fields<Stock>),
      custom_variant<StockPart>("stock", &deserialize_stock_part_content,
                                &write_plain_fields<StockPart>),
      custom_variant<PrismPart>("curve_prism", &deserialize_prism_part_content,
                                &write_plain_fields<PrismPart>),
      custom_variant<RoundPart>("profile_round", &deserialize_round_part_content,
                                &write_plain_fields<RoundPart>),
      custom_variant<Section>("revolve", &deserialize_section_content,
                              &write_plain_fields<Section>),
      custom_variant<Fillet>("fillet", &deserialize_fillet_content, &write_plain_fields<Fillet>),
      variant<Plate>("plate"));
}

// MeasuredMesh stands at index 2 and at index 3, so only the index tells a "profile_round" output
// from a "profile_many" one. Construction from a bare MeasuredMesh, or std::get by that type, does
// not compile; use std::in_place_index and std::get by index.
struct TestOutput : std::variant<VolumeMesh, PrismMesh, MeasuredMesh, MeasuredMesh, RevolveMesh,
                                 Solid, Rounded, Mesh> {
  using variant::variant;
};

constexpr auto json_shape(std::type_identity<TestOutput>) {
  using namespace platform::json;
  // Both MeasuredMesh entries share one reader and one plain writer, so the tag alone decides
  // which of the two indices a text belongs to.
  return tagged<TestOutput>(
      "Output", "kind",
      custom_variant<VolumeMesh>("pocket", &deserialize_volume_mesh_content,
                                 &write_plain_fields<VolumeMesh>),
      custom_variant<PrismMesh>("curve_prism", &deserialize_prism_mesh_content,
                                &write_plain_fields<PrismMesh>),
      custom_variant<MeasuredMesh>("profile_round", &deserialize_measured_mesh_content,
                                   &write_plain_fields<MeasuredMesh>),
      custom_variant<MeasuredMesh>("profile_many", &deserialize_measured_mesh_content,
                                   &write_plain_fields<MeasuredMesh>),
      custom_variant<RevolveMesh>("revolve", &deserialize_revolve_mesh_content,
                                  &write_plain_fields<RevolveMesh>),
      variant<Solid>("solid"),
      custom_variant<Rounded>("rounded", &deserialize_rounded_content,
                              &write_plain_fields<Rounded>),
      variant<Mesh>("mesh"));
}

// The text each payload's own writer gives, under its operation's kind.
inline std::string write_payload(const TestOperation& op) {
  platform::JsonWriter w;
  switch (op.index()) {
    case 0:
      serialize_stock_fields(w, std::get<0>(op), "kind", "pocket");
      break;
    case 1:
      serialize_stock_part_fields(w, std::get<1>(op), "kind", "stock");
      break;
    case 2:
      serialize_prism_part_fields(w, std::get<2>(op), "kind", "curve_prism");
      break;
    case 3:
      serialize_round_part_fields(w, std::get<3>(op), "kind", "profile_round");
      break;
    case 4:
      serialize_section_fields(w, std::get<4>(op), "kind", "revolve");
      break;
    case 5:
      serialize_fillet_op_fields(w, std::get<5>(op), "kind", "fillet");
      break;
    // Plate, at index 6, was listed in json_shape with no functions of its own. The whole variant
    // is passed here, not the Plate, so that its shape can supply the tag, and this branch opens
    // and closes the object itself.
    default:
      w.begin_object();
      platform::write_json_fields(w, op);
      w.end_object();
  }
  return w.take();
}

inline std::string write_payload(const TestOutput& out) {
  platform::JsonWriter w;
  switch (out.index()) {
    case 0:
      serialize_volume_mesh_fields(w, std::get<0>(out), "kind", "pocket");
      break;
    case 1:
      serialize_prism_mesh_fields(w, std::get<1>(out), "kind", "curve_prism");
      break;
    case 2:
      // Indices 2 and 3 hold the same type but go through different writers, which is why they
      // cannot share a case.
      serialize_round_mesh_fields(w, std::get<2>(out), "kind", "profile_round");
      break;
    case 3:
      serialize_measured_mesh_fields(w, std::get<3>(out), "kind", "profile_many");
      break;
    case 4:
      serialize_revolve_mesh_fields(w, std::get<4>(out), "kind", "revolve");
      break;
    case 6:
      serialize_rounded_fields(w, std::get<6>(out), "kind", "rounded");
      break;
    // Reached by Solid at index 5 and Mesh at index 7, the two outputs whose shape entries name no
    // functions; the gap in the case numbers is deliberate.
    default:
      w.begin_object();
      platform::write_json_fields(w, out);
      w.end_object();
  }
  return w.take();
}

}  // namespace hv::solids::internal
