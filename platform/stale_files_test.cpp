#include "platform/stale_files.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/staged_publish.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

struct ScratchFolder : testing::ScratchFolder {
  ScratchFolder() : testing::ScratchFolder("hv-stale-") {}
};

TEST(StaleStagedFiles, OnlyUnlockedRegularFilesOfOurFormsGo) {
  ScratchFolder dir;
  ScratchFolder outside;
  write_file(outside.at("target"), "someone else's");
  // A live writer's staged file, locked by its own open file as in another process.
  auto live = create_staged_file(dir.path);
  ASSERT_TRUE(live.has_value());
  const std::string live_name = fs::path(live->path()).filename().string();
  struct Row {
    std::string name;
    std::string kind;  // "file", "empty", "old empty", "link", "folder" or "fifo"
    bool removed;
  };
  const std::vector<Row> rows = {
      {".hv-staged-Ab3xY9.part", "file", true},
      {".hv-staged-000000", "file", true},
      {".hv-staged-Empty0.part", "empty", false},  // perhaps a writer's not yet locked
      {".hv-staged-Empty1.part", "old empty", true},
      {".hv-staged-Ab3xY.part", "file", false},     // five characters
      {".hv-staged-Ab3xY90.part", "file", false},   // seven
      {".hv-staged-Ab_xY9.part", "file", false},    // not a letter or digit
      {".hv-staged-Ab3xY9.partx", "file", false},   // another suffix
      {"x.hv-staged-Ab3xY9.part", "file", false},   // another prefix
      {".hv-staged-Ab3xY9.PART", "file", false},
      {".tmpAb3xY9", "file", false},                // not among the forms asked for
      {".hv-staged-Link00.part", "link", false},
      {".hv-staged-Dir000.part", "folder", false},
      {".hv-staged-Fifo00.part", "fifo", false},
  };
  for (const Row& row : rows) {
    const std::string path = dir.at(row.name);
    if (row.kind == "file") write_file(path, "left by a kill");
    if (row.kind.ends_with("empty")) write_file(path, "");
    if (row.kind == "old empty") {
      fs::last_write_time(path, fs::file_time_type::clock::now() -
                                    std::chrono::seconds(2 * kFreshSeconds));
    }
    if (row.kind == "link") fs::create_symlink(outside.at("target"), path);
    if (row.kind == "folder") fs::create_directory(path);
    if (row.kind == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
  }
  const std::vector<StaleRemoval> removed = remove_stale_files(dir.path, kStagedNames);
  std::vector<StaleRemoval> expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fs::exists(fs::symlink_status(dir.at(row.name))), !row.removed);
    if (row.removed) expected.push_back({dir.at(row.name), {}});
  }
  std::ranges::sort(expected, {}, &StaleRemoval::path);
  EXPECT_EQ(removed, expected);
  EXPECT_TRUE(fs::exists(live->path())) << "a locked staged file stays: " << live_name;
  EXPECT_EQ(read_file(outside.at("target")), "someone else's");
  // Once its writer is gone, it is stale too.
  ASSERT_TRUE(write_all(live->fd(), "bytes").has_value());
  {
    StagedFile gone = std::move(*live);
    gone.keep();  // its name stays when it goes, as after a kill
  }
  EXPECT_EQ(remove_stale_files(dir.path, kStagedNames),
            (std::vector<StaleRemoval>{{dir.at(live_name), {}}}));
  // A missing folder gives nothing.
  EXPECT_TRUE(remove_stale_files(dir.at("missing"), kStagedNames).empty());
}

TEST(StaleStagedFiles, TheLinesForTheLog) {
  EXPECT_EQ(stale_removal_text({"/p/.hv-staged-Ab3xY9.part", {}}),
            "Removed /p/.hv-staged-Ab3xY9.part, a staged copy that an interrupted write left.");
  EXPECT_EQ(stale_removal_text({"/p/.tmpAb3xY9", "input/output error"}),
            "Could not remove /p/.tmpAb3xY9, a staged copy that an interrupted write left: "
            "input/output error.");
}

// Writers publish new files and replace one file as fast as they can while a cleanup runs in a
// loop on the same folder: every write goes through, and the cleanup never reports a removal,
// also when it meets a staged file between its creation and its lock.
TEST(StaleStagedFiles, ALiveWritersStagedFileIsNeverRemoved) {
  ScratchFolder dir;
  std::atomic<bool> done = false;
  std::vector<StaleRemoval> removed;
  std::thread cleaner([&] {
    while (!done) {
      for (StaleRemoval& r : remove_stale_files(dir.path, kStagedNames)) {
        removed.push_back(std::move(r));
      }
    }
  });
  std::vector<std::string> failures;
  std::vector<std::string> replace_failures;
  std::vector<StaleRemoval> removed_by_writer;
  std::thread replacer([&] {
    for (int i = 0; i < 300; ++i) {
      auto replaced = replace_file_synced(dir.path, "note", std::to_string(i), kStagedPrefix, 0644);
      if (!replaced) replace_failures.push_back(replaced.error().text());
    }
  });
  for (int i = 0; i < 300; ++i) {
    const std::string target = dir.at("new-" + std::to_string(i));
    auto created = stage_new_file(target);
    if (!created) {
      failures.push_back(create_file_error_text(created.error()));
      continue;
    }
    for (StaleRemoval& r : created->removed) removed_by_writer.push_back(std::move(r));
    auto published = publish_new_file(target, std::move(created->staged), "bytes");
    if (!published) failures.push_back(publish_error_text(published.error()));
  }
  replacer.join();
  done = true;
  cleaner.join();
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(replace_failures.empty()) << replace_failures.front();
  EXPECT_TRUE(removed.empty()) << removed.front().path;
  EXPECT_TRUE(removed_by_writer.empty()) << removed_by_writer.front().path;
  EXPECT_EQ(read_file(dir.at("note")), "299");
  for (const std::string& name : dir.names()) {
    EXPECT_FALSE(name.starts_with(".hv-staged-")) << name;
  }
}

}  // namespace
}  // namespace hv::platform
