/*
 * Checks the recent files list and the last-used folders, first as plain values and then through a
 * store that writes both as JSON files in one folder. The plain cases call add_recent,
 * drop_missing_recent and read_last_folders directly. The stored cases build a further FileChoices
 * over the same folder and key to act as the next run, and call load before anything else on it.
 * An empty note list from load means that nothing was dropped or refused.
 */
#include "workbench/shell/file_choices.hpp"

#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"

namespace hv::shell {
namespace {

using platform::testing::ScratchFolder;
using platform::testing::write_file;

RecentEntry part(std::string path) { return {RecentKind::part_file, std::move(path)}; }
RecentEntry project(std::string path) { return {RecentKind::project, std::move(path)}; }

// Leaves the kind out, so it suits comparisons where the entries are all of one kind.
std::vector<std::string> paths(const RecentFiles& recent) {
  std::vector<std::string> out;
  for (const RecentEntry& e : recent.entries) out.push_back(e.path);
  return out;
}

TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostTen) {
  RecentFiles recent;
  // Twelve different paths overrun the bound: 0 and 1 fall off the end, which leaves 11 down to 2.
  for (int i = 0; i < 12; ++i) add_recent(recent, part("/p/" + std::to_string(i) + ".hvpart"));
  ASSERT_EQ(recent.entries.size(), kRecentBound);
  EXPECT_EQ(recent.entries.front().path, "/p/11.hvpart");
  EXPECT_EQ(recent.entries.back().path, "/p/2.hvpart");
  // Opened again: it moves to the top, once.
  add_recent(recent, part("/p/5.hvpart"));
  // Number 5 leaves its old place between 6 and 4, so the length stays at ten and 2 is still last.
  EXPECT_EQ(paths(recent),
            (std::vector<std::string>{"/p/5.hvpart", "/p/11.hvpart", "/p/10.hvpart", "/p/9.hvpart",
                                      "/p/8.hvpart", "/p/7.hvpart", "/p/6.hvpart", "/p/4.hvpart",
                                      "/p/3.hvpart", "/p/2.hvpart"}));
  // A project folder of the same path is an entry of its own.
  add_recent(recent, project("/p/5.hvpart"));
  // Kind and path together identify an entry, so both stay. The list was already full, so an older
  // entry has to make room and the size stays at the bound.
  EXPECT_EQ(recent.entries[0], project("/p/5.hvpart"));
  EXPECT_EQ(recent.entries[1], part("/p/5.hvpart"));
  EXPECT_EQ(recent.entries.size(), kRecentBound);
}

TEST(RecentFiles, MissingEntriesAreDroppedWithANote) {
  RecentFiles recent;
  add_recent(recent, part("/gone/a.hvpart"));
  add_recent(recent, project("/here/p"));
  add_recent(recent, part("/gone/b.hvpart"));
  // The lookup is passed in, so no real files are needed: only paths under /here/ count as
  // present.
  const auto notes = drop_missing_recent(
      recent, [](const std::string& path) { return path.starts_with("/here/"); });
  // Notes follow the order of the list, newest first: b was added last and is reported first.
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Dropped /gone/b.hvpart from the recent files: it is no longer there.",
                       "Dropped /gone/a.hvpart from the recent files: it is no longer there."}));
  EXPECT_EQ(recent.entries, std::vector<RecentEntry>{project("/here/p")});
}

TEST(RecentFiles, KeptBetweenRunsAndReadStrictly) {
  ScratchFolder scratch{"hv-recent-"};
  const std::string folder = scratch.at("file-choices");
  // load drops entries whose path is gone, so both are made for real, the project as a directory.
  write_file(scratch.at("a.hvpart"), "a");
  ASSERT_EQ(::mkdir(scratch.at("project").c_str(), 0755), 0);
  {
    FileChoices first(folder, "k");
    EXPECT_EQ(first.load(), std::vector<std::string>{});  // nothing stored yet
    EXPECT_EQ(first.remember(part(scratch.at("a.hvpart"))), std::nullopt);
    EXPECT_EQ(first.remember(project(scratch.at("project"))), std::nullopt);
    EXPECT_EQ(first.remember_folder(ui::FolderKind::parts, scratch.path), std::nullopt);
  }
  EXPECT_EQ(scratch.names("file-choices"),
            (std::vector<std::string>{"k.folders.json", "k.recent.json"}));
  // A new object over the same folder and key has to rebuild its state from the two files alone.
  FileChoices second(folder, "k");
  EXPECT_EQ(second.load(), std::vector<std::string>{});
  EXPECT_EQ(second.recent().entries, (std::vector<RecentEntry>{project(scratch.at("project")),
                                                               part(scratch.at("a.hvpart"))}));
  EXPECT_EQ(second.last_folder(ui::FolderKind::parts), scratch.path);
  // Remembering a project entry does not set the projects' last folder; that takes a
  // remember_folder call of its own kind.
  EXPECT_EQ(second.last_folder(ui::FolderKind::projects), std::nullopt);

  // A file removed since: dropped at the next start with its note, and the list written again.
  ASSERT_EQ(::unlink(scratch.at("a.hvpart").c_str()), 0);
  FileChoices third(folder, "k");
  EXPECT_EQ(third.load(), std::vector<std::string>{fmt::format(
                              "Dropped {} from the recent files: it is no longer there.",
                              scratch.at("a.hvpart"))});
  // No note here shows that the third load stored the shortened list: otherwise the same entry
  // would be dropped and noted again.
  FileChoices fourth(folder, "k");
  EXPECT_EQ(fourth.load(), std::vector<std::string>{});
  EXPECT_EQ(fourth.recent().entries, std::vector<RecentEntry>{project(scratch.at("project"))});
}

TEST(RecentFiles, ACorruptListStartsEmptyWithANote) {
  ScratchFolder scratch{"hv-recent-"};
  const std::string folder = scratch.at("file-choices");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // Columns count bytes from 1. The first row ends after 24 bytes and fails at column 24. The
  // unknown version is reported at the closing brace of the record, column 26, the relative path
  // at the closing brace of its entry, column 62, and the unknown kind at the closing quote of the
  // word, column 40.
  const struct {
    const char* bytes;
    const char* reason;
  } rows[] = {
      {"{\"version\":1,\"entries\":[", "EOF while parsing a list at line 1 column 24"},
      {"{\"version\":2,\"entries\":[]}", "unknown version at line 1 column 26"},
      {"{\"version\":1,\"entries\":[{\"kind\":\"part_file\",\"path\":\"a.hvpart\"}]}",
       "a recent path is not absolute at line 1 column 62"},
      {"{\"version\":1,\"entries\":[{\"kind\":\"folder\",\"path\":\"/a\"}]}",
       "unknown variant `folder`, expected `part_file` or `project` at line 1 column 40"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    // Overwrites the valid list stored at the end of the previous row, so each row starts from its
    // own bytes.
    write_file(folder + "/k.recent.json", row.bytes);
    FileChoices choices(folder, "k");
    EXPECT_EQ(choices.load(),
              std::vector<std::string>{fmt::format(
                  "The recent files list {}/k.recent.json could not be read ({}); it starts empty.",
                  folder, row.reason)});
    EXPECT_TRUE(choices.recent().entries.empty());
    // The next change replaces the unreadable list.
    write_file(scratch.at("b.hvpart"), "b");
    EXPECT_EQ(choices.remember(part(scratch.at("b.hvpart"))), std::nullopt);
    FileChoices again(folder, "k");
    // b.hvpart is on disk, so this load has nothing to drop, and the single entry shows that
    // nothing of the unreadable list came back.
    EXPECT_EQ(again.load(), std::vector<std::string>{});
    EXPECT_EQ(again.recent().entries.size(), 1u);
  }
  // A store without a folder keeps everything for the run only.
  FileChoices memory;
  EXPECT_EQ(memory.load(), std::vector<std::string>{});
  EXPECT_EQ(memory.remember(part("/p/a.hvpart")), std::nullopt);
  EXPECT_EQ(memory.recent().entries.size(), 1u);
  EXPECT_EQ(memory.recent_path(), std::nullopt);
}

TEST(RecentFiles, BesideTheAccountsComputeAccessRecord) {
  const auto location = client::AccountStore::for_account("/r", "someone");
  ASSERT_TRUE(location.has_value());
  // The file name given to with_file plays no part in these paths: both are built from the root
  // and the account's key.
  const FileChoices choices(client::AccountStore::with_file(*location, "custom"));
  EXPECT_EQ(choices.recent_path(), "/r/file-choices/" + location->key + ".recent.json");
  EXPECT_EQ(choices.folders_path(), "/r/file-choices/" + location->key + ".folders.json");
  EXPECT_EQ(FileChoices(client::AccountStore::session_only()).recent_path(), std::nullopt);
}

TEST(LastExportRecord, ReadWithAndWithoutTheExportsFolder) {
  // A null refusal marks a row that must be read; a missing exports key and an explicit null both
  // give no folder. The refusals point at the record's closing brace: the text is 56 bytes long
  // with "e" and 57 with "/e".
  const struct {
    const char* bytes;
    std::optional<std::string> exports;
    const char* refusal;
  } rows[] = {
      {R"({"version":1,"parts":"/p","projects":null})", std::nullopt, nullptr},
      {R"({"version":1,"parts":null,"projects":null,"exports":"/e"})", "/e", nullptr},
      {R"({"version":1,"parts":null,"projects":null,"exports":null})", std::nullopt, nullptr},
      {R"({"version":1,"parts":null,"projects":null,"exports":"e"})", std::nullopt,
       "a folder is not absolute at line 1 column 56"},
      {R"({"version":2,"parts":null,"projects":null,"exports":"/e"})", std::nullopt,
       "unknown version at line 1 column 57"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    const auto read = read_last_folders(row.bytes);
    if (row.refusal != nullptr) {
      EXPECT_EQ(read, std::unexpected(std::string(row.refusal)));
      continue;
    }
    // The streamed error() is evaluated only when the check fails, so it is not called on a result
    // that holds a value.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->exports, row.exports);
  }
}

TEST(LastExportRecord, ARecordWithoutExportsKeepsItsBytesUntilAnExport) {
  ScratchFolder scratch{"hv-recent-"};
  const std::string folder = scratch.at("file-choices");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // What a record held before exports were remembered.
  const std::string old = write_last_folders(LastFolders{1, scratch.path, std::nullopt, std::nullopt});
  // An unset exports folder is left out of the text, not written as null.
  EXPECT_EQ(old.find("exports"), std::string::npos);
  write_file(folder + "/k.folders.json", old);
  {
    FileChoices choices(folder, "k");
    EXPECT_EQ(choices.load(), std::vector<std::string>{});
    EXPECT_EQ(choices.last_folder(ui::FolderKind::parts), scratch.path);
    EXPECT_EQ(choices.last_folder(ui::FolderKind::exports), std::nullopt);
    // The same parts folder again writes nothing.
    EXPECT_EQ(choices.remember_folder(ui::FolderKind::parts, scratch.path), std::nullopt);
  }
  // Neither load nor remembering an unchanged folder may add an exports key to the record.
  EXPECT_EQ(platform::testing::read_file(folder + "/k.folders.json"), old);
  {
    FileChoices choices(folder, "k");
    EXPECT_EQ(choices.load(), std::vector<std::string>{});
    EXPECT_EQ(choices.remember_folder(ui::FolderKind::exports, "/e"), std::nullopt);
  }
  FileChoices again(folder, "k");
  EXPECT_EQ(again.load(), std::vector<std::string>{});
  // Storing the exports folder rewrites the whole record, so the parts folder it already held has
  // to survive.
  EXPECT_EQ(again.last_folder(ui::FolderKind::parts), scratch.path);
  EXPECT_EQ(again.last_folder(ui::FolderKind::exports), "/e");
}

}  // namespace
}  // namespace hv::shell
