/*
 * Checks the path text functions with fixed strings, the folder creation against a real temporary
 * folder, and the wording of errno values. The fixture builds a fresh folder holding one regular
 * file before its test and removes it afterwards, so the table can provoke the errors that a file
 * in a folder's place gives.
 */
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errno_words.hpp"

namespace hv::platform {
namespace {

TEST(Paths, AbsoluteAndComponents) {
  EXPECT_TRUE(is_absolute_path("/x"));
  EXPECT_TRUE(is_absolute_path("/"));
  EXPECT_FALSE(is_absolute_path("x/y"));
  EXPECT_FALSE(is_absolute_path(""));
  EXPECT_FALSE(is_absolute_path("C:\\x"));

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The rows cover separators that do not count, letter case that does, a relative path against an
  // absolute one, and a path that is just the beginning of the other.
  const Case cases[] = {
      {"/k/id", "/k/id", true},
      {"/k//id", "/k/id", true},
      {"/k/id/", "/k/id", true},
      {"/k/id", "/k/ID", false},
      {"/k/id", "k/id", false},
      {"/k/id", "/k/id2", false},
      {"/k", "/k/id", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(same_path_components(c.a, c.b), c.same);
  }
  EXPECT_EQ(sibling_path("/opt/hv/bin/halvermoss-workbench", "halvermoss-worker"),
            "/opt/hv/bin/halvermoss-worker");
  EXPECT_EQ(sibling_path("x", "y"), "y");
}

TEST(Paths, OwnExecutable) {
  const auto exe = own_executable_path();
  ASSERT_TRUE(exe.has_value()) << exe.error();
  EXPECT_TRUE(is_absolute_path(*exe));
  // Ties the test to the name of its executable: renaming the binary fails this line.
  EXPECT_TRUE(exe->ends_with("/platform_test")) << *exe;
}

class CreateFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("hv-paths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same seed may have left behind when it ended before
    // `TearDown`.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / "file") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // `rest` must be relative, since `/` with an absolute right side would discard `root_`. Doubled
  // and final separators are kept and so reach the code under test.
  std::string at(const char* rest) const { return (root_ / rest).string(); }
  std::filesystem::path root_;
};

TEST_F(CreateFolders, Table) {
  struct Case {
    const char* rest;
    std::string error;  // empty: success
  };
  // The rows share one folder and run in order, so the second "a/b/c" meets the folders the first
  // one made. "file/x" passes over "file" and fails one step later, while "file/" fails at the
  // last step's folder check.
  const Case cases[] = {
      {"a/b/c", ""},
      {"a/b/c", ""},  // existing folders are success
      {"d//e/", ""},
      {"file", "already exists"},
      {"file/x", "not a directory"},
      {"file/", "already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    const auto made = create_folders(at(c.rest));
    if (c.error.empty()) {
      EXPECT_TRUE(made.has_value()) << made.error();
      EXPECT_TRUE(is_existing_folder(at(c.rest)));
    } else {
      ASSERT_FALSE(made.has_value());
      EXPECT_EQ(made.error(), c.error);
    }
  }
  EXPECT_FALSE(is_existing_folder(at("file")));
  EXPECT_FALSE(is_existing_folder(at("missing")));
}

TEST(ErrnoWords, Table) {
  EXPECT_EQ(errno_words(EACCES), "permission denied");
  EXPECT_EQ(errno_words(ENOENT), "entity not found");
  EXPECT_EQ(errno_words(EAGAIN), "would block");
  EXPECT_EQ(errno_words(ENOTDIR), "not a directory");
  EXPECT_EQ(errno_words(EBADF), "bad file descriptor");
  // A number without words of its own still gives a text that holds the number.
  EXPECT_EQ(errno_words(99999), "system error 99999");
}

}  // namespace
}  // namespace hv::platform
