// The layout file as a table: one row for the root and one per slot of every assembly of a
// model, each with its position in nanometres and its rotation as quarter turns about x, y and z,
// and the conversions between such a table and a `Layout`.
//
// The rows come in the layout's own order: the root first, then the assemblies by ascending id,
// each with its children in the model's order. A rotation is taken about x first, then y, then z
// (right-handed, a positive turn counter-clockwise seen from the axis's positive end); of the
// several turn triples that give one rotation, `turns_of_rotation` gives the one with the fewest
// turned axes and then the fewest turns, so that a table made from a layout gives that layout
// back exactly.
//
// Refusals are whole sentences for the user:
// - "The layout places "X" in "A", but X is not a component of this project's model."
// - "The layout has a group for "X", which is not an assembly of this project's model."
// - "The layout does not fit this project's model: {placement's words}."
// - "The row for "X" in "A" names no component of this project's model."
// - "The rows do not match this project's model: expected "X" in "A" at row N." (or ""X" in "A"
//   at row N has no place in it." for a row too many)
// - "The position of "X" is out of range: each coordinate lies within ±1,000,000 mm of its
//   assembly." and "The rotation of "X" is no quarter turn: use 0, 90, 180 or 270°."
// - "This layout cannot be placed: {placement's words}."
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "project/placement/layout.hpp"
#include "project/records/model.hpp"

namespace hv::placement {

// Quarter turns about each axis, each 0 to 3 (0, 90, 180 and 270°).
struct QuarterTurns {
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  std::uint8_t z = 0;
  friend bool operator==(const QuarterTurns&, const QuarterTurns&) = default;
};

// The rotation table's index of the turns; none when a count is above 3.
[[nodiscard]] std::optional<std::uint8_t> rotation_of_turns(QuarterTurns turns);
// The turns of the rotation with that index; none for an index of 24 or more.
[[nodiscard]] std::optional<QuarterTurns> turns_of_rotation(std::uint8_t rotation);

struct LayoutRow {
  std::string parent;     // the assembly the slot belongs to; empty for the root's row
  std::string slot;       // the slot's id; empty for the root's row
  std::string component;  // the child the slot places, or the root
  std::array<std::int64_t, 3> position_nm{};  // relative to the parent; the world for the root
  QuarterTurns turns;
  friend bool operator==(const LayoutRow&, const LayoutRow&) = default;
};

// A new table for the model: every component at its assembly's origin, unturned. Slot ids are
// the child's id, with "-2", "-3", … after it for a child used again in the same assembly.
[[nodiscard]] std::vector<LayoutRow> new_layout_rows(const records::Model& model);

// The table of a layout that fits the model (placement accepts it).
[[nodiscard]] std::expected<std::vector<LayoutRow>, std::string> rows_of_layout(
    const records::Model& model, const Layout& layout);

// The layout of a table: version 1, the model's graph fingerprint, placed once to check it.
[[nodiscard]] std::expected<Layout, std::string> layout_of_rows(const records::Model& model,
                                                                const std::vector<LayoutRow>& rows);

// The bytes a layout file is written with: the indented form and a line end.
[[nodiscard]] std::string layout_file_text(const Layout& layout);

}  // namespace hv::placement
