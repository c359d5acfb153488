/*
 * Table tests that pin the identifier rule and both coordinate bounds at their exact edges, with
 * one value on the limit and one just past it.
 */
#include "curves/identifier.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace hv::curves {
namespace {

TEST(IsValidId, Table) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The string with a zero byte needs its explicit length of 3; without it the text would end
  // after "a" and be valid.
  const Case cases[] = {
      {"a.b-c_D9", true},
      {std::string(128, 'x'), true},
      {"-", true},
      {"...", true},
      {"", false},
      {std::string(129, 'x'), false},
      {"a b", false},
      {"a/b", false},
      {"a:b", false},
      {"a+b", false},
      {"caf\xc3\xa9", false},
      {std::string("a\0b", 3), false},
      {"Az09", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_id(c.text), c.valid);
  }
}

TEST(RangeTests, BoundsAndOrder) {
  using V = std::vector<std::int64_t>;
  struct Case {
    const char* name;
    V first, second;
    bool nm_outside, doubled_outside;
  };
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The value 10^12 + 1 is outside the nanometre range but inside the doubled one, so swapped
  // limits would show. The smallest 64-bit integer has no positive counterpart and must still
  // count as outside.
  const Case cases[] = {
      {"both empty", {}, {}, false, false},
      {"nm ends inside", {1000000000000, -1000000000000}, {}, false, false},
      {"nm plus one", {1000000000001}, {}, true, false},
      {"nm minus one", {-1000000000001}, {}, true, false},
      {"only in second", {0, 1}, {2, 1000000000001}, true, false},
      {"doubled ends", {2000000000000}, {-2000000000000}, true, false},
      {"doubled beyond", {}, {-2000000000001}, true, true},
      {"most negative", {kMin}, {}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(any_outside_nm_range(c.first, c.second), c.nm_outside);
    EXPECT_EQ(any_outside_doubled_range(c.first, c.second), c.doubled_outside);
  }
}

}  // namespace
}  // namespace hv::curves
