// The collection steps of the project model and two small steps of placement arithmetic.
//
// Each collection step turns a list of records into a list of results in the input's order and
// stops at the first failure, which it returns instead of a list: nothing partial is ever
// returned. `fit_interfaces` returns the first error of `check_fit` unchanged ("fit must
// reference a pin and a drilled plate"), `place_children` the first error of its per-slot step
// unchanged, and `preview_surfaces` `Invalid` "cannot construct preview surface" for the first
// shape that gives no mesh. The other steps do not fail.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <ranges>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "compute/solids/preview_mesh.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/validation.hpp"

namespace hv::records {

inline constexpr std::string_view kNoPreviewSurface = "cannot construct preview surface";

// The interface of every fit, in the given order, whose pin or plate is one of `ids`; a fit with
// both ends among them gives one interface, a fit with neither is passed over unresolved.
[[nodiscard]] std::expected<std::vector<Interface>, ProjectError> fit_interfaces(
    std::span<const Fit> fits, const std::set<std::string>& ids, const ShapesById& shapes);

// One placed slot of a layout group: the slot's id and child, and what the per-slot step made
// of it (the child's world transform and world bounds).
template <class Placed>
struct PlacedSlot {
  std::string id;
  std::string child;
  Placed placed;
  friend bool operator==(const PlacedSlot&, const PlacedSlot&) = default;
};

// Places each slot of a group in order with `step(placement, parent, slot)`, which returns
// std::expected<Placed, ProjectError>; a slot is any record with the texts `id` and `child`.
template <class Slots, class Placement, class Occurrence, class Step>
[[nodiscard]] auto place_children(const Slots& slots, const Placement& placement,
                                  const Occurrence& parent, Step&& step)
    -> std::expected<std::vector<PlacedSlot<typename std::invoke_result_t<
                         Step&, const Placement&, const Occurrence&,
                         const std::ranges::range_value_t<Slots>&>::value_type>>,
                     ProjectError> {
  using Placed =
      typename std::invoke_result_t<Step&, const Placement&, const Occurrence&,
                                    const std::ranges::range_value_t<Slots>&>::value_type;
  std::vector<PlacedSlot<Placed>> out;
  for (const auto& slot : slots) {
    auto placed = std::invoke(step, placement, parent, slot);
    if (!placed) return std::unexpected(std::move(placed.error()));
    out.push_back(PlacedSlot<Placed>{slot.id, slot.child, std::move(*placed)});
  }
  return out;
}

// The preview mesh of each shape, in order.
[[nodiscard]] std::expected<std::vector<solids::PreviewMesh>, ProjectError> preview_surfaces(
    std::span<const solids::PreviewShape> shapes);

// A rotation written as three signed axis codes (±1 x, ±2 y, ±3 z), one per output axis.
using AxisCodes = std::array<std::int8_t, 3>;

// One code of a composed rotation: the other rotation's code at position |code| - 1, its sign
// flipped when `code` is negative. A code of 0 or beyond ±3 is a broken invariant.
[[nodiscard]] std::int8_t compose_axis_step(std::int8_t code, const AxisCodes& other);

// Micrometres to nanometres, in 64 bits, so that no 32-bit value overflows.
[[nodiscard]] constexpr std::int64_t um_to_nm(std::uint32_t um) {
  return static_cast<std::int64_t>(um) * 1000;
}

// The text that `text_of` gives for each record, each text once, in byte order.
template <class Records, class TextOf>
[[nodiscard]] std::set<std::string> collect_texts(const Records& records, TextOf&& text_of) {
  std::set<std::string> out;
  for (const auto& record : records) out.emplace(std::invoke(text_of, record));
  return out;
}

}  // namespace hv::records
