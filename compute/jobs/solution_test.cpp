/*
 * Checks solution equality with a table of pairs, each compared in both directions. The unequal
 * solved rows start from one shared solution and change a single detail, so a failing row points
 * at the one field or order that the comparison missed.
 */
#include "compute/jobs/solution.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/jobs/testing/sketch_testing.hpp"

namespace hv::jobs {
namespace {

using internal::point;

Solution solved_two_groups() {
  // P and Q share y = 7 but differ in x, and the y group holds both points while the x group holds
  // P alone. The two groups therefore differ, and swapping them gives a really different list.
  return Solution{Solution::Solved{{point("P", 5, 7), point("Q", 9, 7)},
                                   {{Axis::x, "P", {"P"}}, {Axis::y, "P", {"P", "Q"}}},
                                   {{Axis::y, {"c1", "c2"}, 0}}}};
}

Solution conflict_of(std::vector<std::string> ids, std::uint64_t discrepancy = 3) {
  // Builds one cycle on x and leaves the redundant list empty.
  return Solution{Solution::Conflict{{{Axis::x, std::move(ids), discrepancy}}, {}}};
}

TEST(SolutionEquality, Table) {
  Solution groups_swapped = solved_two_groups();
  {
    auto& free = std::get<Solution::Solved>(groups_swapped).free;
    std::swap(free[0], free[1]);
  }
  Solution moved = solved_two_groups();
  // Moves only Q's y, from 7 to 8; ids and list lengths stay the same.
  std::get<Solution::Solved>(moved).points[1].xy_nm[1] = 8;
  Solution other_anchor = solved_two_groups();
  // Q already belongs to the y group, so the members stay as they are and only the anchor differs.
  std::get<Solution::Solved>(other_anchor).free[1].anchor = "Q";
  Solution redundant_on_x = solved_two_groups();
  std::get<Solution::Solved>(redundant_on_x).redundant[0].axis = Axis::x;

  const struct {
    const char* name;
    Solution a;
    Solution b;
    bool equal;
  } rows[] = {
      {"the same solved solution", solved_two_groups(), solved_two_groups(), true},
      {"two free groups in the other order", solved_two_groups(), groups_swapped, false},
      {"a point moved", solved_two_groups(), moved, false},
      {"another anchor", solved_two_groups(), other_anchor, false},
      {"a redundant loop on the other axis", solved_two_groups(), redundant_on_x, false},
      {"the same conflict", conflict_of({"c1", "c2"}), conflict_of({"c1", "c2"}), true},
      {"two ids of a cycle in the other order", conflict_of({"c1", "c2"}),
       conflict_of({"c2", "c1"}), false},
      {"another discrepancy", conflict_of({"c1", "c2"}), conflict_of({"c1", "c2"}, 4), false},
      {"a loop more", conflict_of({"c1"}), conflict_of({"c1", "c2"}), false},
      {"empty solved and empty conflict", Solution{Solution::Solved{}},
       Solution{Solution::Conflict{}}, false},
      {"the same out-of-range point", Solution{Solution::OutOfRange{"B", Axis::x}},
       Solution{Solution::OutOfRange{"B", Axis::x}}, true},
      {"out of range on the other axis", Solution{Solution::OutOfRange{"B", Axis::x}},
       Solution{Solution::OutOfRange{"B", Axis::y}}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Both directions are tested because the operator treats its sides differently: it picks the
    // state from the left one and then fetches that state from the right one.
    EXPECT_EQ(row.a == row.b, row.equal);
    EXPECT_EQ(row.b == row.a, row.equal);
  }
}

}  // namespace
}  // namespace hv::jobs
