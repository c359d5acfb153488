// Stocks for the pocket tests, fuzz seeds and benchmarks, and the worker's side of a pocket job
// done with CGAL: every face section capped, then the output formed. For tests and benchmarks,
// which link CGAL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/stock.hpp"

namespace hv::solids::internal {

inline constexpr std::int64_t kPocketThickness = 5000000;

// The 10 mm square outline, 5 mm thick, with the given cuts.
inline Stock square_stock(std::vector<Cut> cuts = {}) {
  return {
      profiles::internal::boundary(profiles::internal::rectangle(0, 0, 10000000, 10000000, "o")),
      kPocketThickness, std::move(cuts)};
}

inline Cut cut(std::string id, profiles::Contour contour, Limit limit) {
  return {std::move(id), profiles::internal::boundary(std::move(contour)), std::move(limit)};
}

// The square with one circle of diameter 2 mm about its centre, 1 mm deep from the top.
inline Stock one_floor_stock() {
  return square_stock({cut("k", profiles::internal::circle("c", {5000000, 5000000}, 2000000),
                           Limit::FromTop{1000000})});
}

// A counterbored hole of the square: a pilot of 1 mm, the counterbore 3 mm wide and 1 mm deep.
inline Cut counterbore_cut(std::string id, Entry entry,
                           profiles::Point2 centre = {5000000, 5000000}) {
  return cut(std::move(id), profiles::internal::circle(id + "-pilot", centre, 1000000),
             Counterbore{id + "-bore", 3000000, 1000000, entry});
}

// The square with one cut of every limit and a slot through it.
inline Stock every_limit_stock() {
  return square_stock(
      {cut("through", profiles::internal::circle("t", {2000000, 2000000}, 1000000),
           Limit::Through{}),
       cut("top", profiles::internal::rectangle(6000000, 1000000, 8000000, 3000000, "p"),
           Limit::FromTop{2000000}),
       cut("bottom", profiles::internal::circle("b", {2000000, 7500000}, 1500000),
           Limit::FromBottom{1000000}),
       counterbore_cut("bore-top", Entry::top, {5000000, 5000000}),
       counterbore_cut("bore-bottom", Entry::bottom, {8000000, 8000000}),
       {"slot",
        profiles::ProfileBoundary{
            profiles::internal::slot("s", {1000000, 4500000}, {3000000, 4500000}, 500000)},
        Limit::FromTop{500000}}});
}

// A plate of 8 m × 4 m whose cuts are all blind from the top: circles of 2048, 1024, 512, 256,
// 128, 64 and 32 samples and a polygon of `polygon_vertices`; 28 make a budget of 4096, which
// the top face carries whole.
inline Stock budget_stock(std::size_t polygon_vertices) {
  constexpr std::int64_t m = 1000000000;
  const auto blind = [](std::string id, profiles::Contour contour) {
    return Cut{std::move(id), profiles::internal::boundary(std::move(contour)),
               Limit::FromTop{1000000}};
  };
  return {
      profiles::internal::boundary(profiles::internal::rectangle(0, 0, 8 * m, 4 * m, "o")),
      kPocketThickness,
      {blind("c2048", profiles::internal::circle("w2048", {2 * m, 2 * m}, 3 * m)),
       blind("c1024", profiles::internal::circle("w1024", {5 * m, 2 * m}, m)),
       blind("c512", profiles::internal::circle("w512", {6500 * m / 1000, m}, 300 * m / 1000)),
       blind("c256", profiles::internal::circle("w256", {6500 * m / 1000, 3 * m}, 100 * m / 1000)),
       blind("c128", profiles::internal::circle("w128", {7 * m, 2 * m}, 20 * m / 1000)),
       blind("c64", profiles::internal::circle("w64", {7500 * m / 1000, m}, 5 * m / 1000)),
       blind("c32", profiles::internal::circle("w32", {7500 * m / 1000, 3 * m}, m / 1000)),
       blind("q", profiles::internal::polygon(
                      profiles::internal::round_ring({7500 * m / 1000, 2 * m}, 200 * m / 1000,
                                                     polygon_vertices),
                      "q"))}};
}

// CGAL's cap of every face section, in order; none when one cannot be capped.
inline std::optional<std::vector<std::vector<profiles::Triangle>>> cgal_pocket_caps(
    const PocketSection& section) {
  std::vector<std::vector<profiles::Triangle>> caps;
  for (const FaceSection& face : section.faces) {
    auto cap = profiles::internal::cgal_cap_section(face.section.cap_input());
    if (!cap) return std::nullopt;
    caps.push_back(std::move(*cap));
  }
  return caps;
}

// The worker's output for the stock, or none when any step refuses it.
inline std::optional<VolumeMesh> right_pocket_output(const Stock& stock) {
  const auto section = run_pocket(stock);
  if (!section) return std::nullopt;
  auto caps = cgal_pocket_caps(*section);
  if (!caps) return std::nullopt;
  auto output = build_pocket_output(*section, std::move(*caps));
  if (!output) return std::nullopt;
  return std::move(*output);
}

}  // namespace hv::solids::internal
