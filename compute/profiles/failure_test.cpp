/*
 * Pins the JSON wire names, display names and numbers of the failure kinds, and the exact error
 * texts for refused input. The first test takes each row of a table through writing, reading back
 * and naming; the second feeds the reader documents it must refuse. Both trace the current row, so
 * a failed expectation shows which one it came from.
 */
#include "compute/profiles/failure.hpp"

#include <string>

#include <gtest/gtest.h>

namespace hv::profiles {
namespace {

TEST(Failure, WireAndDisplayNames) {
  struct Row {
    JobError failure;
    const char* wire;
    const char* display;
  };
  const Row rows[] = {
      {JobError::version, "version", "Version"},
      {JobError::identity, "identity", "Identity"},
      {JobError::bounds, "bounds", "Bounds"},
      {JobError::digest, "digest", "Digest"},
      {JobError::wrong_worker, "wrong_worker", "WrongWorker"},
      {JobError::unsupported, "unsupported", "Unsupported"},
      {JobError::compute, "compute", "Compute"},
      {JobError::invalid_output, "invalid_output", "InvalidOutput"},
      {JobError::base_bounds, "base_bounds", "BaseBounds"},
      {JobError::hole_bounds, "hole_bounds", "HoleBounds"},
      {JobError::fillet_bounds, "fillet_bounds", "FilletBounds"},
      {JobError::fillet_build, "fillet_build", "FilletBuild"},
      {JobError::base_build, "base_build", "BaseBuild"},
      {JobError::hole_cut, "hole_cut", "HoleCut"},
      {JobError::invalid_solid, "invalid_solid", "InvalidSolid"},
      {JobError::step_write, "step_write", "StepWrite"},
      {JobError::step_read, "step_read", "StepRead"},
      {JobError::missing_face, "missing_face", "MissingFace"},
      {JobError::ambiguous_face, "ambiguous_face", "AmbiguousFace"},
      {JobError::stale, "stale", "Stale"},
  };
  // A kind added to the count without a row here stops the test before the loop.
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kFailureCount));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.wire);
    // Ties row order to the enum numbers, which also index the display table: wrong_worker sits in
    // row 4 and must equal 4.
    EXPECT_EQ(static_cast<std::size_t>(row.failure), i);
    const std::string json = std::string("\"") + row.wire + "\"";
    EXPECT_EQ(platform::write_json_compact(row.failure), json);
    const auto back = platform::read_json<JobError>(json);
    ASSERT_TRUE(back.has_value()) << back.error().text();
    EXPECT_EQ(*back, row.failure);
    EXPECT_EQ(display_name(row.failure), row.display);
  }
}

TEST(Failure, OnlyWireNamesRead) {
  const std::string all =
      "one of `version`, `identity`, `bounds`, `digest`, `wrong_worker`, `unsupported`, "
      "`compute`, `invalid_output`, `base_bounds`, `hole_bounds`, `fillet_bounds`, "
      "`fillet_build`, `base_build`, `hole_cut`, `invalid_solid`, `step_write`, `step_read`, "
      "`missing_face`, `ambiguous_face`, `stale`";
  struct Row {
    const char* doc;
    std::string expected;
  };
  // For an unknown name the column is that of the closing quote, 7 for the quoted `Stale`. The
  // number 19 is refused although it is the value of stale. Input that is not a string fails at
  // its first character, which the leading space moves to column 2 for null.
  const Row rows[] = {
      {R"("Stale")", "unknown variant `Stale`, expected " + all + " at line 1 column 7"},
      {R"("")", "unknown variant ``, expected " + all + " at line 1 column 2"},
      {"19", "expected value at line 1 column 1"},
      {" null", "expected value at line 1 column 2"},
      {R"(["stale"])", "expected value at line 1 column 1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.doc);
    const auto result = platform::read_json<JobError>(row.doc);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), row.expected);
  }
}

}  // namespace
}  // namespace hv::profiles
