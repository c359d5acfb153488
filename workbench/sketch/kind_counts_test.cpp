/*
 * Checks the count phrase for one, several and no entities of a kind, and then that the sketch
 * summary puts such phrases together.
 */
#include "workbench/sketch/kind_counts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;

constexpr std::uint64_t kUMm = 1'000'000;

TEST(KindCounts, KindCountPhrases) {
  SketchBuilder b;
  b.rectangle(0, 0, kUMm, kUMm);
  // Three equal circles at one place still count as three.
  for (int i = 0; i < 3; ++i) b.circle(0, 0, kUMm);
  // Holds an entity of another kind, so the count has to look at the kind and not at the length of
  // the list.
  SketchBuilder no_circle;
  no_circle.rectangle(0, 0, kUMm, kUMm);
  struct Row {
    const char* name;
    PartSketch sketch;
    EntityKind kind;
    std::optional<std::string> phrase;
  };
  const std::vector<Row> rows = {
      {"one rectangle, no s", b.sketch(), EntityKind::rectangle, "1 rectangle"},
      {"three circles", b.sketch(), EntityKind::circle, "3 circles"},
      {"no circle", no_circle.sketch(), EntityKind::circle, std::nullopt},
      {"an empty sketch", PartSketch{}, EntityKind::line, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(kind_count_phrase(row.sketch, row.kind), row.phrase);
  }
  // The summary leaves out the kinds the sketch lacks.
  EXPECT_EQ(sketch_summary_text(b.sketch()), "1 rectangle, 3 circles");
}

}  // namespace
}  // namespace hv::sketch
