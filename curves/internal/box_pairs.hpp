// Pairs of integer boxes that meet, found by a sweep along x.
//
// The region and sampling checks test many pairs of edges, and only pairs whose boxes meet (as
// closed boxes, touching included) can have a point in common: the edge intersection rejects every
// other pair by the same box test. The sweep reports exactly those pairs, each once, in no
// particular order; callers that must report the first failure in a fixed order sort or rank the
// failing pairs themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "curves/exact.hpp"

namespace hv::curves::internal {

[[nodiscard]] inline bool boxes_meet(const IntegerBox& a, const IntegerBox& b) noexcept {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

namespace detail {

inline std::vector<std::uint32_t> order_by_min_x(std::span<const IntegerBox> boxes) {
  std::vector<std::uint32_t> order(boxes.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return boxes[a].min_x != boxes[b].min_x ? boxes[a].min_x < boxes[b].min_x : a < b;
  });
  return order;
}

// Drops the entries of `active` whose boxes end left of x.
inline void retire(std::vector<std::uint32_t>& active, std::span<const IntegerBox> boxes,
                   std::int64_t x) {
  std::erase_if(active, [&](std::uint32_t i) { return boxes[i].max_x < x; });
}

}  // namespace detail

// Calls visit(i, j) once for every unordered pair i != j of `boxes` that meet.
template <typename Visit>
void for_each_meeting_pair(std::span<const IntegerBox> boxes, Visit&& visit) {
  std::vector<std::uint32_t> active;
  for (std::uint32_t i : detail::order_by_min_x(boxes)) {
    detail::retire(active, boxes, boxes[i].min_x);
    for (std::uint32_t j : active) {
      if (boxes_meet(boxes[i], boxes[j])) visit(i, j);
    }
    active.push_back(i);
  }
}

// Calls visit(i, j) once for every i of `left` and j of `right` whose boxes meet.
template <typename Visit>
void for_each_meeting_pair(std::span<const IntegerBox> left, std::span<const IntegerBox> right,
                           Visit&& visit) {
  const std::vector<std::uint32_t> lo = detail::order_by_min_x(left);
  const std::vector<std::uint32_t> ro = detail::order_by_min_x(right);
  std::vector<std::uint32_t> left_active;
  std::vector<std::uint32_t> right_active;
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < lo.size() || b < ro.size()) {
    // Ties enter the left box first; the right box entering next still sees it active.
    if (b == ro.size() || (a < lo.size() && left[lo[a]].min_x <= right[ro[b]].min_x)) {
      const std::uint32_t i = lo[a++];
      detail::retire(right_active, right, left[i].min_x);
      for (std::uint32_t j : right_active) {
        if (boxes_meet(left[i], right[j])) visit(i, j);
      }
      left_active.push_back(i);
    } else {
      const std::uint32_t j = ro[b++];
      detail::retire(left_active, left, right[j].min_x);
      for (std::uint32_t i : left_active) {
        if (boxes_meet(left[i], right[j])) visit(i, j);
      }
      right_active.push_back(j);
    }
  }
}

}  // namespace hv::curves::internal
