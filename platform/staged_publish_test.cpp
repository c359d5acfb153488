/*
 * Runs staging and publishing against real scratch folders and compares the exact texts for the
 * user as well as the names left behind. Scripted random bytes make the staged names predictable,
 * so collisions and exhausted draws can be provoked. Most cases end by listing the folder, since a
 * forgotten staged file would show up there. Races are imitated by changing the folder, or the
 * target, between `stage_new_file` and `publish_new_file`.
 */
#include "platform/staged_publish.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "platform/testing/staged_names.hpp"

namespace hv::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// A fresh, empty folder for one test, removed afterwards.
struct ScratchFolder : testing::ScratchFolder {
  ScratchFolder() : testing::ScratchFolder("hv-staged-publish-") {}
};

// Folds both outcomes into one string for the table of rows. On success the staged file is dropped
// at the return, so a created row leaves nothing for the next one.
std::string create_text(const std::string& path) {
  auto created = stage_new_file(path);
  if (!created) return create_file_error_text(created.error());
  return "created";
}

TEST(StagedPublishing, CreateRefusals) {
  ScratchFolder dir;
  write_file(dir.at("file"), "kept");
  fs::create_directory(dir.at("folder"));
  fs::create_symlink(dir.at("nowhere"), dir.at("dangling"));
  fs::create_symlink(dir.at("folder"), dir.at("folder-link"));
  // Longer than the 255 bytes that common file systems allow for a name, so the inspection fails
  // with something other than ENOENT.
  const std::string long_name(300, 'n');
  struct Row {
    std::string path;
    std::string text;
  };
  // The rows share one folder and cover the checks in their order: absolute path, parent folder,
  // free name. "/" has no parent folder, and a plain file in the parent's place counts as no
  // folder.
  const std::vector<Row> rows = {
      {"a.hvpart", "a.hvpart is not an absolute path."},
      {"", " is not an absolute path."},
      {"/", "The folder for / does not exist."},
      {dir.at("no/a.hvpart"), "The folder for " + dir.at("no/a.hvpart") + " does not exist."},
      {dir.at("file/a.hvpart"), "The folder for " + dir.at("file/a.hvpart") + " does not exist."},
      {dir.at("file"),
       dir.at("file") + " already exists. Files are never overwritten: choose a new name."},
      {dir.at("folder"),
       dir.at("folder") + " already exists. Files are never overwritten: choose a new name."},
      {dir.at("dangling"),
       dir.at("dangling") + " already exists. Files are never overwritten: choose a new name."},
      {dir.at(long_name), dir.at(long_name) + ": file name too long"},
      // The folder may be reached through a link.
      {dir.at("folder-link/a.hvpart"), "created"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(create_text(row.path), row.text);
  }
  EXPECT_EQ(read_file(dir.at("file")), "kept");
  // The created file's staged name went with it; nothing else was made.
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"dangling", "file", "folder", "folder-link"}));
  // The folder-link row staged its file in here, through the link, so this folder has to be looked
  // at separately.
  EXPECT_TRUE(fs::is_empty(dir.at("folder")));
}

TEST(StagedPublishing, StagedNamesAreDrawnAgainWhenTaken) {
  ScratchFolder dir;
  // Byte 0 is "A", 61 is "9", 62 is "A" again; 248 and above are skipped.
  std::vector<std::uint8_t> bytes = {0, 0, 0, 0, 0, 0, 61, 255, 248, 62, 25, 26, 51, 52};
  // The first six zeros draw AAAAAA, which is taken. The second draw reads 61 as 9, skips 255 and
  // 248, then reads 62, 25, 26, 51 and 52 as A, Z, a, z and 0, which gives 9AZaz0.
  platform::ScriptedRandom random(bytes);
  write_file(dir.at(".hv-staged-AAAAAA.part"), "someone's");
  auto staged = create_staged_file(dir.path, random);
  ASSERT_TRUE(staged.has_value()) << create_file_error_text(staged.error());
  EXPECT_EQ(staged->path(), dir.at(".hv-staged-9AZaz0.part"));
  // All 14 bytes are used: six for the first name, eight for the second including the two skipped.
  EXPECT_EQ(random.remaining(), 0u);
  EXPECT_EQ(read_file(dir.at(".hv-staged-AAAAAA.part")), "someone's");
  // Dropping an unpublished staged file removes it, and only it.
  { auto dropped = std::move(*staged); }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".hv-staged-AAAAAA.part"}));
}

TEST(StagedPublishing, CreationGivesUpAfterAHundredTakenNames) {
  ScratchFolder dir;
  write_file(dir.at(".hv-staged-AAAAAA.part"), "");
  {
    SCOPED_TRACE("every draw taken");
    // Six zero bytes for each of the 100 draws, 600 in all, so each draw gives AAAAAA again.
    platform::ScriptedRandom random(std::vector<std::uint8_t>(6 * kStagedNameDraws, 0));
    auto staged = create_staged_file(dir.path, random);
    ASSERT_FALSE(staged.has_value());
    EXPECT_EQ(create_file_error_text(staged.error()),
              "Cannot write in " + dir.path + ": already exists. Nothing was written.");
    // Nothing left over shows that all 100 draws were made; an earlier stop would leave bytes, and
    // a further draw would fail with the random source's error text instead.
    EXPECT_EQ(random.remaining(), 0u);
  }
  {
    SCOPED_TRACE("the random source fails");
    // With no bytes scripted the first draw already fails, which is reported as EIO.
    platform::ScriptedRandom random;
    auto staged = create_staged_file(dir.path, random);
    ASSERT_FALSE(staged.has_value());
    EXPECT_EQ(create_file_error_text(staged.error()),
              "Cannot write in " + dir.path + ": input/output error. Nothing was written.");
  }
  {
    SCOPED_TRACE("the folder is missing");
    // ENOENT is not a taken name, so the creation returns at the first attempt instead of drawing
    // on.
    auto staged = create_staged_file(dir.at("gone"));
    ASSERT_FALSE(staged.has_value());
    EXPECT_EQ(create_file_error_text(staged.error()),
              "Cannot write in " + dir.at("gone") + ": entity not found. Nothing was written.");
  }
  // The same single name after all three failures: none of them left a staged file or touched the
  // one in the way.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".hv-staged-AAAAAA.part"}));
}

TEST(StagedPublishing, PublishWritesTheWholeFileUnderItsName) {
  ScratchFolder dir;
  const std::string target = dir.at("work.hvpart");
  auto created = stage_new_file(target);
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(created->target, target);
  // Cuts off the folder and the slash after it, leaving the bare file name.
  EXPECT_TRUE(testing::is_staged_name(created->staged.path().substr(dir.path.size() + 1)))
      << created->staged.path();
  // Until it is published the name is free.
  EXPECT_FALSE(fs::exists(target));
  // Large enough that a write cut short would show in the comparison.
  const std::string bytes(100'000, 'b');
  ASSERT_TRUE(publish_new_file(target, std::move(created->staged), bytes).has_value());
  EXPECT_EQ(read_file(target), bytes);
  // The staged file and the target were two names of one file for a moment; only the target may
  // remain.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"work.hvpart"}));
}

TEST(StagedPublishing, ANameThatAppearedIsLeftUntouched) {
  struct Row {
    std::string name;
    // Puts something at the target after the check has passed, so only the hard link can notice
    // it.
    std::function<void(const std::string&)> appear;
  };
  const std::vector<Row> rows = {
      {"file", [](const std::string& p) { write_file(p, "theirs"); }},
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
      {"dangling link", [](const std::string& p) { fs::create_symlink(p + ".nowhere", p); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder dir;
    const std::string target = dir.at("work.hvpart");
    auto created = stage_new_file(target);
    ASSERT_TRUE(created.has_value());
    row.appear(target);
    const auto published = publish_new_file(target, std::move(created->staged), "mine");
    ASSERT_FALSE(published.has_value());
    EXPECT_EQ(published.error(), (PublishError{PublishErrorKind::appeared, target}));
    EXPECT_EQ(publish_error_text(published.error()),
              target + " appeared before the file could be published, and was left untouched.");
    // Only this row has bytes to compare. For the link, the list of names below also shows that
    // nothing was written through it, as that would have made a second entry.
    if (row.name == "file") {
      EXPECT_EQ(read_file(target), "theirs");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"work.hvpart"}));
  }
}

TEST(StagedPublishing, APublishThatCannotLinkLeavesNothing) {
  ScratchFolder dir;
  auto created = stage_new_file(dir.at("work.hvpart"));
  ASSERT_TRUE(created.has_value());
  // The target's folder went away between the check and the publish.
  const std::string target = dir.at("gone/work.hvpart");
  const auto published = publish_new_file(target, std::move(created->staged), "mine");
  ASSERT_FALSE(published.has_value());
  EXPECT_EQ(publish_error_text(published.error()),
            "Publishing " + target + " failed (entity not found); nothing was published there.");
  // The staged name is removed even though the link was never made.
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace hv::platform
