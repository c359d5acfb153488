// Placements for the tests, fuzz target and benchmark of the preview surfaces and frames: a
// root "R" holding each part a given number of times, and pins whose meshes have n segments.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "project/placement/layout.hpp"
#include "project/placement/placement.hpp"
#include "project/records/journal.hpp"

namespace hv::placement::internal {

struct PlacedPart {
  std::string id;
  records::Shape shape;
  std::size_t uses = 1;
};

// Root "R" holding every part `uses` times, one slot each, 1 mm apart along x.
inline Placement place_parts(std::vector<PlacedPart> parts, std::string source = "src") {
  std::sort(parts.begin(), parts.end(),
            [](const PlacedPart& a, const PlacedPart& b) { return a.id < b.id; });
  records::Model model;
  model.root = "R";
  records::Shape::Assembly root;
  Group group{"R", {}};
  for (const PlacedPart& part : parts) {
    for (std::size_t u = 0; u < part.uses; ++u) {
      root.children.push_back(part.id);
      const auto x = static_cast<std::int64_t>(group.slots.size()) * 1000000;
      group.slots.push_back(
          {fmt::format("s{}", group.slots.size()), part.id, records::Transform{0, {x, 0, 0}}});
    }
  }
  model.components.push_back({"R", std::move(root)});
  for (PlacedPart& part : parts) model.components.push_back({part.id, std::move(part.shape)});
  std::sort(model.components.begin(), model.components.end(),
            [](const records::Component& a, const records::Component& b) { return a.id < b.id; });
  const Layout layout{
      1, records::graph_fingerprint(model), records::Transform{0, {0, 0, 0}}, {std::move(group)}};
  auto placed = place_layout(model, layout, std::move(source));
  HV_CHECK(placed.has_value(), "the preview fixtures place");
  return std::move(*placed);
}

// The largest pin diameter (µm) whose preview mesh has n segments (n a power of two from 32).
inline std::uint32_t pin_diameter_for(std::uint64_t n) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n * n * 19998 / 5000, 1000000000));
}

// 56 pins of 16384 segments and eight smaller surfaces whose charges fill the reservation
// exactly (16 + 64 × 96 + the mesh sizes = 67108864 bytes); with `over` one 32-segment pin
// becomes a 64-segment one, 2304 bytes more.
inline std::vector<PlacedPart> full_reservation(bool over) {
  std::vector<PlacedPart> parts;
  std::uint32_t length = 1;
  const auto pin = [&](std::uint64_t n) {
    parts.push_back(
        {fmt::format("p{:02}", parts.size()), records::Shape::Pin{pin_diameter_for(n), length++}});
  };
  for (int i = 0; i < 56; ++i) pin(16384);
  pin(32);
  pin(32);
  pin(over ? 64 : 32);
  pin(512);
  pin(1024);
  pin(4096);
  pin(8192);
  parts.push_back({"plate", records::Shape::Plate{500000, 500000, 1000, 499800}});
  return parts;
}

}  // namespace hv::placement::internal
