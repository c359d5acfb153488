/*
 * Converts between a layout and the rows of an editable table, in both directions. Turns are
 * composed into signed axis codes, whose place in the rotation table is the stored index; the way
 * back uses a table of simplest turns built on first use. One function defines the row order, and
 * edited rows are compared with its result. Both directions also run the layout through placement,
 * so what they return has passed its checks.
 */
#include "project/placement/layout_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/json_record.hpp"
#include "project/placement/placement.hpp"
#include "project/records/collection_steps.hpp"
#include "project/records/journal.hpp"

namespace hv::placement {
namespace {

using records::AxisCodes;

// A quarter turn about x, y and z, counter-clockwise seen from the axis's positive end.
constexpr AxisCodes kTurnX{1, -3, 2};
// Each entry names the signed source axis that feeds x, y or z of the result. Here x takes z, y
// stays and z takes minus x, so a point on +x ends on -z.
constexpr AxisCodes kTurnY{3, 2, -1};
constexpr AxisCodes kTurnZ{-2, 1, 3};
constexpr AxisCodes kIdentity{1, 2, 3};

// `second` applied after `first`.
AxisCodes after(const AxisCodes& second, const AxisCodes& first) {
  // For a turn about x and then z, kTurnZ {-2, 1, 3} picks from kTurnX {1, -3, 2} the second entry
  // negated, the first and the third, giving {3, 1, 2}.
  return {records::compose_axis_step(second[0], first), records::compose_axis_step(second[1], first),
          records::compose_axis_step(second[2], first)};
}

AxisCodes codes_of(QuarterTurns turns) {
  AxisCodes codes = kIdentity;
  // Turns about different axes do not commute, so the order of these loops is part of what a
  // triple means.
  for (int i = 0; i < turns.x; ++i) codes = after(kTurnX, codes);
  for (int i = 0; i < turns.y; ++i) codes = after(kTurnY, codes);
  for (int i = 0; i < turns.z; ++i) codes = after(kTurnZ, codes);
  return codes;
}

std::uint8_t index_of(const AxisCodes& codes) {
  // The table has to hold the codes looked up: a search without a match would give an index one
  // past its end.
  const auto found = std::ranges::find(kRotationTable, codes);
  return static_cast<std::uint8_t>(found - kRotationTable.begin());
}

// For every rotation index, its simplest turns: fewest turned axes, then fewest turns, then the
// smallest (x, y, z).
const std::array<QuarterTurns, kRotationCount>& simplest_turns() {
  static const std::array<QuarterTurns, kRotationCount> table = [] {
    std::vector<QuarterTurns> all;
    for (std::uint8_t x = 0; x < 4; ++x) {
      for (std::uint8_t y = 0; y < 4; ++y) {
        for (std::uint8_t z = 0; z < 4; ++z) all.push_back({x, y, z});
      }
    }
    const auto key = [](const QuarterTurns& t) {
      const int axes = (t.x > 0 ? 1 : 0) + (t.y > 0 ? 1 : 0) + (t.z > 0 ? 1 : 0);
      return std::tuple{axes, t.x + t.y + t.z, t.x, t.y, t.z};
    };
    // The 64 triples share 24 rotations, and after sorting the first triple to reach an index is
    // kept. {2, 0, 2} and {0, 2, 0} are both the half turn about y, and the second wins with one
    // turned axis against two. Ending the key with x, y and z leaves no ties.
    std::ranges::sort(all, {}, key);
    std::array<QuarterTurns, kRotationCount> out{};
    std::array<bool, kRotationCount> seen{};
    for (const QuarterTurns& t : all) {
      const std::uint8_t index = index_of(codes_of(t));
      if (seen[index]) continue;
      seen[index] = true;
      out[index] = t;
    }
    return out;
  }();
  return table;
}

// The assemblies of the model by ascending id, with their children.
std::map<std::string, const std::vector<std::string>*> assemblies_of(const records::Model& model) {
  // The values point into the model's components, so the map must not be used after the model is
  // changed or gone.
  std::map<std::string, const std::vector<std::string>*> out;
  for (const records::Component& c : model.components) {
    if (const auto* a = std::get_if<records::Shape::Assembly>(&c.shape)) out[c.id] = &a->children;
  }
  return out;
}

std::set<std::string, std::less<>> component_ids(const records::Model& model) {
  std::set<std::string, std::less<>> out;
  for (const records::Component& c : model.components) out.insert(c.id);
  return out;
}

std::string row_name(const LayoutRow& row) {
  if (row.parent.empty()) return fmt::format("\"{}\"", row.component);
  return fmt::format("\"{}\" in \"{}\"", row.component, row.parent);
}

records::Transform transform_of(const LayoutRow& row, std::uint8_t rotation) {
  return {rotation, row.position_nm};
}

}  // namespace

std::optional<std::uint8_t> rotation_of_turns(QuarterTurns turns) {
  if (turns.x > 3 || turns.y > 3 || turns.z > 3) return std::nullopt;
  return index_of(codes_of(turns));
}

std::optional<QuarterTurns> turns_of_rotation(std::uint8_t rotation) {
  // Checked before indexing, since a rotation read from a file may be any u8.
  if (rotation >= kRotationCount) return std::nullopt;
  return simplest_turns()[rotation];
}

std::vector<LayoutRow> new_layout_rows(const records::Model& model) {
  std::vector<LayoutRow> rows{LayoutRow{"", "", model.root, {}, {}}};
  for (const auto& [parent, children] : assemblies_of(model)) {
    // Counted afresh for each assembly, so a child used once in each of two assemblies keeps its
    // bare id in both. Children pin, pin give "pin" and "pin-2".
    std::map<std::string, int> uses;
    for (const std::string& child : *children) {
      const int use = ++uses[child];
      std::string slot = use == 1 ? child : fmt::format("{}-{}", child, use);
      rows.push_back({parent, std::move(slot), child, {}, {}});
    }
  }
  return rows;
}

std::expected<std::vector<LayoutRow>, std::string> rows_of_layout(const records::Model& model,
                                                                  const Layout& layout) {
  const auto ids = component_ids(model);
  const auto assemblies = assemblies_of(model);
  // Foreign ids are looked for before placement, so that they get a sentence naming the component
  // or group at fault.
  for (const Group& group : layout.groups) {
    if (!assemblies.contains(group.parent)) {
      return std::unexpected(fmt::format(
          "The layout has a group for \"{}\", which is not an assembly of this project's model.",
          group.parent));
    }
    for (const Slot& slot : group.slots) {
      if (!ids.contains(slot.child)) {
        return std::unexpected(fmt::format(
            "The layout places \"{}\" in \"{}\", but {} is not a component of this project's "
            "model.",
            slot.child, group.parent, slot.child));
      }
    }
  }
  // Only the success or error of placement matters here; the rows are built from the layout
  // itself.
  auto placed = place_layout(model, layout, "layout-editor");
  if (!placed) {
    return std::unexpected(fmt::format("The layout does not fit this project's model: {}.",
                                       placed.error().message()));
  }
  // Placement checked every rotation, so each has its turns.
  const auto row_of = [](std::string parent, std::string slot, std::string component,
                         const records::Transform& t) {
    return LayoutRow{std::move(parent), std::move(slot), std::move(component), t.translation_nm,
                     *turns_of_rotation(t.rotation)};
  };
  std::vector<LayoutRow> rows{row_of("", "", model.root, layout.root)};
  for (const Group& group : layout.groups) {
    for (const Slot& slot : group.slots) rows.push_back(row_of(group.parent, slot.id, slot.child, slot.transform));
  }
  return rows;
}

std::expected<Layout, std::string> layout_of_rows(const records::Model& model,
                                                  const std::vector<LayoutRow>& rows) {
  const auto ids = component_ids(model);
  const std::vector<LayoutRow> expected = new_layout_rows(model);
  Layout layout{1, records::graph_fingerprint(model), {}, {}};
  // Running to the longer length meets missing and surplus rows alike: with 7 expected, 6 rows
  // fail at row 7 and 8 rows at row 8.
  for (std::size_t i = 0; i < std::max(rows.size(), expected.size()); ++i) {
    if (i < rows.size() && !ids.contains(rows[i].component)) {
      return std::unexpected(fmt::format(
          "The row for {} names no component of this project's model.", row_name(rows[i])));
    }
    // The two length tests must stay first, because they guard the indexing that follows.
    if (i >= rows.size() || i >= expected.size() || rows[i].parent != expected[i].parent ||
        rows[i].component != expected[i].component) {
      if (i >= expected.size()) {
        return std::unexpected(fmt::format(
            "The rows do not match this project's model: {} at row {} has no place in it.",
            row_name(rows[i]), i + 1));
      }
      return std::unexpected(fmt::format(
          "The rows do not match this project's model: expected {} at row {}.",
          row_name(expected[i]), i + 1));
    }
    const LayoutRow& row = rows[i];
    for (const std::int64_t v : row.position_nm) {
      // Both limits themselves are allowed. Comparing with each bound avoids an absolute value,
      // which would overflow for the smallest int64.
      if (v < -kLocalTranslationLimitNm || v > kLocalTranslationLimitNm) {
        return std::unexpected(fmt::format(
            "The position of {} is out of range: each coordinate lies within \u00b11,000,000 mm "
            "of its assembly.",
            row_name(row)));
      }
    }
    const std::optional<std::uint8_t> rotation = rotation_of_turns(row.turns);
    if (!rotation) {
      return std::unexpected(fmt::format(
          "The rotation of {} is no quarter turn: use 0, 90, 180 or 270\u00b0.", row_name(row)));
    }
    // The root has a transform but no slot, so nothing else of its row enters the layout.
    if (row.parent.empty()) {
      layout.root = transform_of(row, *rotation);
      continue;
    }
    // The rows already match the expected order, in which an assembly's rows stand together, so
    // comparing with the last group is enough and the groups come out by ascending parent id.
    if (layout.groups.empty() || layout.groups.back().parent != row.parent) {
      layout.groups.push_back({row.parent, {}});
    }
    layout.groups.back().slots.push_back({row.slot, row.component, transform_of(row, *rotation)});
  }
  // An assembly without children still has its (empty) group.
  for (const auto& [parent, children] : assemblies_of(model)) {
    if (!children->empty()) continue;
    // The binary search relies on that ascending order, and inserting at its result keeps it.
    const auto at = std::ranges::lower_bound(layout.groups, parent, {}, &Group::parent);
    layout.groups.insert(at, Group{parent, {}});
  }
  // Catches what the row checks leave open, such as two slots of one assembly with the same id.
  auto placed = place_layout(model, layout, "layout-editor");
  if (!placed) {
    return std::unexpected(
        fmt::format("This layout cannot be placed: {}.", placed.error().message()));
  }
  return layout;
}

std::string layout_file_text(const Layout& layout) {
  // The added line end is white space after the value, which parsing accepts.
  return platform::write_json_pretty(layout) + "\n";
}

}  // namespace hv::placement
