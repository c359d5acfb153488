/*
 * Holds the command table to fixed expectations: its order, sample entries, the labels with and
 * without the simulated suffix, the File shortcuts, and the check that ends the process on a bad
 * table. The tests reach the table through the header's functions, and the death test damages its
 * own copy, so no test alters what another one reads.
 */
#include "workbench/shell/commands.hpp"

#include <gtest/gtest.h>

namespace hv::shell {
namespace {

TEST(CommandTable, OrderAndLookup) {
  // Ids are gathered as int because CommandId is an 8-bit type, which a failure message would show
  // as a character.
  std::vector<int> ids;
  for (const auto& e : command_table()) ids.push_back(e.id);
  std::vector<int> expected;
  for (int i = 0; i <= 37; ++i) expected.push_back(i);
  // 0 to 37 gives 38 ids, this line adds 3 and the last loop 34, which makes the 75 of
  // kCommandCount.
  for (int i : {39, 40, 38}) expected.push_back(i);
  for (int i = 41; i < kCommandCount; ++i) expected.push_back(i);
  EXPECT_EQ(ids, expected);
  for (int id = 0; id < kCommandCount; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(command_entry(static_cast<CommandId>(id)).id, id);
  }
  check_command_table(command_table());
}

TEST(CommandTable, EntriesSpotChecked) {
  const auto& open = command_entry(cmd::open_part);
  EXPECT_EQ(open.name, "Open Part\xE2\x80\xA6");
  EXPECT_EQ(open.place, "File menu");
  EXPECT_EQ(open.icon, 25);
  const auto& library = command_entry(cmd::parts_library);
  // ASSERT stops the test here on a mismatch, because front() and back() on an empty vector are
  // undefined.
  ASSERT_EQ(library.keywords.size(), 10u);
  EXPECT_EQ(library.keywords.front(), "library");
  EXPECT_EQ(library.keywords.back(), "step");
  EXPECT_EQ(command_entry(cmd::view_orientation).icon, kNoIcon);
  EXPECT_EQ(command_entry(cmd::help).place, "Header (F1)");
  // Keywords are lower case, and icons 5, 6 and 19 belong to no command.
  for (const auto& e : command_table()) {
    SCOPED_TRACE(e.name);
    for (const auto k : e.keywords) {
      for (const char ch : k) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << k;
    }
    EXPECT_NE(e.icon, 5);
    EXPECT_NE(e.icon, 6);
    EXPECT_NE(e.icon, 19);
  }
}

TEST(CommandTable, Labels) {
  struct Case {
    CommandId id;
    bool simulated;
    const char* label;
  };
  const Case cases[] = {
      {cmd::connect_remote, true, "Connect to remote worker\xE2\x80\xA6 (Simulated)"},
      {cmd::connect_remote, false, "Connect to remote worker\xE2\x80\xA6"},
      {cmd::remote_setting, true, "Remote compute setting\xE2\x80\xA6"},
      {cmd::rebuild_remote, true, "Rebuild on remote worker (Simulated)"},
      {cmd::disconnect_remote, true, "Disconnect remote worker (Simulated)"},
      {cmd::remote_job_details, true, "Remote job details\xE2\x80\xA6 (Simulated)"},
      {cmd::rebuild, true, "Rebuild"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(command_label(c.id, c.simulated), c.label);
  }
}

TEST(CommandTable, FileShortcuts) {
  struct Case {
    const char* modifier;
    CommandId id;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"Ctrl", cmd::save_as, "Ctrl+Shift+S"}, {"Cmd", cmd::quit, "Cmd+Q"},
      {"Ctrl", cmd::rebuild, std::nullopt},   {"Ctrl", cmd::new_part, "Ctrl+N"},
      {"Ctrl", cmd::open_part, "Ctrl+O"},     {"Ctrl", cmd::save, "Ctrl+S"},
      {"Cmd", cmd::close_part, "Cmd+W"},      {"Ctrl", cmd::cancel_job, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    EXPECT_EQ(file_command_shortcut(c.modifier, c.id), c.text);
  }
}

TEST(CommandTableDeathTest, AMissingIdIsAnInternalFailure) {
  std::vector<CommandEntry> table(command_table().begin(), command_table().end());
  // Dropping the last entry loses id 74. Pushing a copy of the first then restores the count to 75
  // with id 0 twice and 74 still absent, so a check of the size alone would not pass this test.
  table.pop_back();
  EXPECT_DEATH(check_command_table(table), "internal error: every command id is registered");
  table.push_back(table.front());
  EXPECT_DEATH(check_command_table(table), "internal error: every command id is registered");
}

}  // namespace
}  // namespace hv::shell
