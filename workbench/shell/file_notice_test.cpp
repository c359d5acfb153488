/*
 * Checks that a path takes the place of the given text, and that setting a notice rewrites all of
 * its fields.
 */
#include "workbench/shell/file_notice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hv::shell {
namespace {

TEST(FileNotice, UnchangedPathText) {
  EXPECT_EQ(unchanged_path_text(std::string("/t/a.hvpart"), "x"), " /t/a.hvpart is unchanged.");
  EXPECT_EQ(unchanged_path_text(std::nullopt, "x"), "x");
  EXPECT_EQ(unchanged_path_text(std::nullopt, ""), "");
}

TEST(FileNotice, SetFileNotice) {
  FileNoticeState state;
  state.counter = 41;
  // The stale flag 7 shows that the call clears it.
  state.notice = {"old", 41, 1, 7};
  set_file_notice(state, 0, "Not saved: x");
  EXPECT_EQ(state.counter, 42U);
  EXPECT_EQ(state.notice, (FileNotice{"Not saved: x", 42, 0, 0}));
  // Raised again so that the second call, numbered 43, must clear it too.
  state.notice.flag = 1;
  set_file_notice(state, 1, "Saved revision 3 to /t/a.hvpart.");
  EXPECT_EQ(state.notice, (FileNotice{"Saved revision 3 to /t/a.hvpart.", 43, 1, 0}));
}

}  // namespace
}  // namespace hv::shell
