/*
 * Compares solver answers and passes them to and from JSON. Equality of two solutions first
 * settles that both hold the same state, then goes field by field. Lists go through small wrappers
 * that compare lengths before calling the span comparisons, which demand equally long input.
 * Reading and writing hold no logic here and hand over to the record layer.
 */
#include "compute/jobs/solution.hpp"

#include <cstddef>

#include "compute/solids/internal/tagged_payload.hpp"
#include "platform/check.hpp"

namespace hv::jobs {

bool solved_points_equal(std::span<const Point> a, std::span<const Point> b) {
  HV_CHECK(a.size() == b.size(), "equally long point lists");
  // Walks both lists by position, so the same points in another order count as different. Two
  // empty lists are equal.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].xy_nm != b[i].xy_nm) return false;
  }
  return true;
}

bool freedoms_equal(std::span<const Freedom> a, std::span<const Freedom> b) {
  HV_CHECK(a.size() == b.size(), "equally long freedom lists");
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].axis != b[i].axis || a[i].anchor != b[i].anchor || a[i].points != b[i].points) {
      return false;
    }
  }
  return true;
}

bool cycles_equal(std::span<const Cycle> a, std::span<const Cycle> b) {
  HV_CHECK(a.size() == b.size(), "equally long cycle lists");
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The number and the axis come first, so the id lists are walked only when both match.
    if (a[i].discrepancy_nm != b[i].discrepancy_nm || a[i].axis != b[i].axis ||
        a[i].constraints != b[i].constraints) {
      return false;
    }
  }
  return true;
}

namespace {

bool same_points(const std::vector<Point>& a, const std::vector<Point>& b) {
  // The length test must stay on the left: it turns unequal lengths into a plain false before the
  // check inside the span comparison is reached.
  return a.size() == b.size() && solved_points_equal(a, b);
}
bool same_freedoms(const std::vector<Freedom>& a, const std::vector<Freedom>& b) {
  return a.size() == b.size() && freedoms_equal(a, b);
}
bool same_cycles(const std::vector<Cycle>& a, const std::vector<Cycle>& b) {
  return a.size() == b.size() && cycles_equal(a, b);
}

}  // namespace

bool operator==(const Solution& a, const Solution& b) {
  // Past this line both sides hold the same alternative, so each std::get on `b` below matches
  // what was found in `a`.
  if (a.index() != b.index()) return false;
  if (const auto* sa = std::get_if<Solution::Solved>(&a)) {
    const auto& sb = std::get<Solution::Solved>(b);
    return same_points(sa->points, sb.points) && same_freedoms(sa->free, sb.free) &&
           same_cycles(sa->redundant, sb.redundant);
  }
  if (const auto* ca = std::get_if<Solution::Conflict>(&a)) {
    const auto& cb = std::get<Solution::Conflict>(b);
    return same_cycles(ca->cycles, cb.cycles) && same_cycles(ca->redundant, cb.redundant);
  }
  const auto& oa = std::get<Solution::OutOfRange>(a);
  const auto& ob = std::get<Solution::OutOfRange>(b);
  return oa.point == ob.point && oa.axis == ob.axis;
}

void serialize_solution_fields(platform::JsonWriter& writer, const Solution& solution,
                               std::string_view tag_key, std::string_view tag_value) {
  solids::internal::write_tagged_payload(writer, solution, tag_key, tag_value);
}

std::expected<Solution, std::string> deserialize_solution_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<Solution>(content);
}

}  // namespace hv::jobs
