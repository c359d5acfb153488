/*
 * Builds the short names and phrases that messages use for entities, relations, rectangle edges
 * and solver conflicts. Lists of names go through one joiner, which the length-limited variant
 * falls back on for short lists, and conflict_cycle_text combines that variant with an axis and a
 * distance.
 */
#include "workbench/sketch/names.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

constexpr std::size_t kNamesShown = 8;

// Three texts give "D1, D2 and D3", two give "D1 and D2", one is returned unchanged and none gives
// an empty string.
std::string join_all(std::span<const std::string> texts) {
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) {
      text += i + 1 == texts.size() ? " and " : ", ";
    }
    text += texts[i];
  }
  return text;
}

}  // namespace

std::string entity_name(EntityKind kind, EntityId id) {
  constexpr std::array<std::string_view, 5> kLetters = {"P", "L", "R", "C", "CL"};
  // The table follows the values of EntityKind; the remainder keeps the index inside it for any
  // value.
  return fmt::format("{}{}", kLetters[static_cast<std::size_t>(kind) % kLetters.size()], id);
}

std::string_view entity_kind_name(EntityKind kind) {
  constexpr std::array<std::string_view, 5> kNames = {"point", "line", "rectangle", "circle",
                                                      "centerline"};
  return kNames[static_cast<std::size_t>(kind) % kNames.size()];
}

std::string relation_name(EntityId id) { return fmt::format("D{}", id); }

std::string edge_name(EntityId rectangle, std::uint8_t wall) {
  constexpr std::array<std::string_view, 4> kWalls = {"bottom", "right", "top", "left"};
  // Wall 1 of rectangle 3 gives "R3.right"; numbers from 4 on wrap round, so 4 is bottom again.
  return fmt::format("R{}.{}", rectangle, kWalls[wall % kWalls.size()]);
}

std::string join_with_and(std::span<const std::string> texts) { return join_all(texts); }

// Ten names give the first eight, parted by commas, then "and 2 more".
std::string join_names_limited(std::span<const std::string> texts) {
  if (texts.size() <= kNamesShown) {
    return join_all(texts);
  }
  std::string text;
  for (std::size_t i = 0; i < kNamesShown; ++i) {
    if (i != 0) {
      text += ", ";
    }
    text += texts[i];
  }
  return fmt::format("{} and {} more", text, texts.size() - kNamesShown);
}

std::string conflict_cycle_text(const jobs::Cycle& cycle) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return fmt::format(
      "{} conflict on {} by {} mm", join_names_limited(cycle.constraints),
      cycle.axis == jobs::Axis::x ? "X" : "Y",
      ui::format_mm(static_cast<std::int64_t>(std::min(cycle.discrepancy_nm, kMax))));
}

}  // namespace hv::sketch
