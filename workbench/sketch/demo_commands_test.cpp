/*
 * Runs the demo filter over a table of commands with the expected answers, then counts the
 * relations of the bracket sketch that the demo is built from.
 */
#include "workbench/sketch/demo_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "workbench/sketch/part_edits.hpp"

namespace hv::sketch {
namespace {

// One millimetre in nanometres, signed for coordinates and offsets; the unsigned twin below is for
// the circle's size.
constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

TEST(DemoCommands, DemoCommandsKept) {
  struct Row {
    const char* name;
    SketchCommand command;
    bool kept;
  };
  // A centre on either side of a relation must drop it, while a rectangle corner, which is also a
  // derived point, must not.
  const std::vector<Row> rows = {
      {"a distance to a centre", commands::AddRelation{Distance{Axis::x, PointRef::point(1),
                                                                 PointRef::center(13), 13 * kMm}},
       false},
      {"a centre fixed", commands::AddRelation{Fixed{PointRef::center(5), Axis::y}}, false},
      {"a distance between points",
       commands::AddRelation{Distance{Axis::y, PointRef::point(1), PointRef::point(4), kMm}}, true},
      {"a corner", commands::AddRelation{Horizontal{PointRef::corner_of(3, WhichCorner::sw),
                                                    PointRef::point(2)}},
       true},
      {"a line", commands::AddLine{NewPoint{{0, 0}}, NewPoint{{kMm, 0}}}, true},
      {"a circle", commands::AddCircle{{0, 0}, kUMm}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(keeps_demo_command(row.command), row.kept);
  }
  // The demo sketch leaves out exactly the four relations that bind the bores' centres.
  const auto demo = dimensioned_bracket_sketch();
  // Stops the test here on a refusal, since the next line dereferences the result.
  ASSERT_TRUE(demo.has_value());
  EXPECT_EQ(demo->relations.size(), 12U);
}

}  // namespace
}  // namespace hv::sketch
