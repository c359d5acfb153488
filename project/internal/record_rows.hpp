// The table form of the record tests: a text, and what reading it as a record gives.
#pragma once

#include <span>
#include <string_view>

#include <gtest/gtest.h>

#include "project/internal/record_testing.hpp"

namespace hv::project::internal {

struct Row {
  std::string_view name;
  std::string_view input;
  std::string_view expected;  // the canonical text of what was read, or "refused: " and the text
};

template <class T>
void check_rows(std::span<const Row> rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(recompact<T>(row.input), row.expected);
  }
}

}  // namespace hv::project::internal
