/*
 * Checks reading, writing and asking for the two beta choices against real files in temporary
 * folders. Scripted message boxes stand in for the user: they hand out button numbers in order and
 * record what was shown. The tables compare the returned choices and, for settling, also the
 * questions asked and the exact bytes left on disk.
 */
#include "launcher/prefs.hpp"

#include <gtest/gtest.h>

#include <string>

#include "launcher/testing/fixtures.hpp"
#include "platform/desktop/message_box.hpp"

namespace hv::launcher {
namespace {

using desktop::ScriptedMessageBoxes;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr Choice U = Choice::unset;
constexpr Choice Y = Choice::yes;
constexpr Choice N = Choice::no;

TEST(launcher_prefs, ReadTable) {
  struct Row {
    const char* name;
    std::string bytes;  // empty: no file
    Prefs expected;
  };
  std::string big = R"({"crashes":true,"updates":true})";
  // Trailing spaces are legal after the object, so size alone decides these two rows: this text is
  // exactly 65536 bytes and is read, while the next has 66560 bytes and is refused.
  std::string at_limit = big + std::string(kPrefsReadLimit - big.size(), ' ');
  std::string over = big + std::string(65 * 1024 - big.size(), ' ');
  const Row rows[] = {
      {"crashes only", R"({"crashes":true})", {Y, U}},
      {"null and true", R"({"crashes":null,"updates":true})", {U, Y}},
      {"both false", R"({"crashes":false,"updates":false})", {N, N}},
      {"third member", R"( {"updates":true, "theme":[1,{"a":null}], "crashes":true} )", {Y, Y}},
      {"text value", R"({"crashes":"yes"})", {U, U}},
      {"number value", R"({"crashes":1,"updates":true})", {U, U}},
      {"repeated member", R"({"crashes":true,"crashes":true})", {U, U}},
      {"repeated other member", R"({"x":1,"crashes":true,"x":1})", {U, U}},
      {"trailing text", R"({"crashes":true,"updates":false} x)", {U, U}},
      {"array", R"([true,false])", {U, U}},
      {"no file", "", {U, U}},
      {"64 KiB", at_limit, {Y, Y}},
      {"65 KiB", over, {U, U}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // Empty bytes skip the write, so the "no file" row covers a missing file and not one of zero
    // length.
    if (!row.bytes.empty()) write_file(dir.path / "preferences.json", row.bytes);
    EXPECT_EQ(read_prefs(dir.str()), row.expected);
  }
}

// The link's target holds two valid yes values, so reading unset can only come from refusing the
// link itself.
TEST(launcher_prefs, LinksAndFifosReadAsUnset) {
  TempDir dir;
  write_file(dir.path / "real.json", R"({"crashes":true,"updates":true})");
  testing::fs::create_symlink(dir.path / "real.json", dir.path / "preferences.json");
  EXPECT_EQ(read_prefs(dir.str()), Prefs{});
  TempDir fifo;
  // Nothing opens this FIFO for writing, so a reader that opened it in blocking mode would hang
  // the test instead of failing it.
  ASSERT_TRUE(testing::run_tool({"/usr/bin/mkfifo", fifo.at("preferences.json")}));
  // Opened without blocking, then refused as no regular file.
  EXPECT_EQ(read_prefs(fifo.str()), Prefs{});
}

TEST(launcher_prefs, Text) {
  EXPECT_EQ(prefs_text({Y, N}), R"({"crashes":true,"updates":false})");
  EXPECT_EQ(prefs_text({U, U}), R"({"crashes":null,"updates":null})");
}

TEST(launcher_prefs, QuestionTextsNameBothHosts) {
  const LauncherSetup s = LauncherSetup::built_in();
  EXPECT_EQ(crash_question(s),
            "Automatically report desktop crashes to beta.halvermoss.io (backup "
            "beta-backup.halvermoss.io)? Only the beta build, platform and exit code are sent. No "
            "models, paths, dumps or account IDs. Reports are kept for 90 days. Change this later "
            "with Beta Settings.");
  EXPECT_EQ(update_question(s),
            "Automatically download signed desktop and worker updates from beta.halvermoss.io "
            "(backup beta-backup.halvermoss.io)? New builds take effect on the next launch. "
            "Change this later with Beta Settings.");
}

// Button 6 stands for Yes and 7 for No. Answers go to the boxes actually shown: in the "crash set"
// row the single 6 answers the update question, because the crash question is skipped.
TEST(launcher_prefs, Settling) {
  const LauncherSetup s = LauncherSetup::built_in();
  const std::string crash = crash_question(s);
  const std::string update = update_question(s);
  struct Row {
    const char* name;
    std::string stored;  // empty: no file
    bool settings_mode;
    std::vector<int> answers;
    std::vector<std::string> asked;
    std::string written;  // the file afterwards
    Prefs result;
  };
  // The odd spacing and the extra member would not survive a save, so finding the same bytes
  // afterwards shows that the file was not rewritten.
  const std::string keep = R"( {"crashes":false, "updates":true, "x":1} )";
  const Row rows[] = {
      {"first run",
       "",
       false,
       {6, 7},
       {crash, update},
       R"({"crashes":true,"updates":false})",
       {Y, N}},
      {"crash set",
       R"({"crashes":true})",
       false,
       {6},
       {update},
       R"({"crashes":true,"updates":true})",
       {Y, Y}},
      {"update set",
       R"({"updates":false})",
       false,
       {7},
       {crash},
       R"({"crashes":false,"updates":false})",
       {N, N}},
      {"no box shown",
       "",
       false,
       {},
       {crash, update},
       R"({"crashes":null,"updates":null})",
       {U, U}},
      {"both set", keep, false, {6, 6}, {}, keep, {N, Y}},
      {"settings mode",
       R"({"crashes":true,"updates":true})",
       true,
       {7, 6},
       {crash, update},
       R"({"crashes":false,"updates":true})",
       {N, Y}},
      {"unreadable file",
       R"({"crashes":"yes"})",
       false,
       {6, 6},
       {crash, update},
       R"({"crashes":true,"updates":true})",
       {Y, Y}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // Two levels below the temporary folder: in rows without a stored file neither level exists,
    // and settle_prefs has to create both.
    const std::string data = dir.at("Halvermoss/Beta");
    if (!row.stored.empty()) {
      testing::fs::create_directories(data);
      write_file(testing::fs::path(data) / "preferences.json", row.stored);
    }
    ScriptedMessageBoxes boxes(row.answers);
    EXPECT_EQ(settle_prefs(data, row.settings_mode, s, boxes), row.result);
    std::vector<std::string> asked;
    for (const auto& b : boxes.shown()) {
      EXPECT_EQ(b.caption, "Halvermoss Beta");
      EXPECT_EQ(b.flags, 0x124u);
      asked.push_back(b.text);
    }
    // Compares the order as well as the texts: the crash question must come before the update
    // question.
    EXPECT_EQ(asked, row.asked);
    EXPECT_EQ(read_file(testing::fs::path(data) / "preferences.json"), row.written);
  }
}

// A plain file sits where the data folder should be, so the folder cannot be created and the save
// fails. Nothing can be read there either, which is why both questions are asked even outside
// settings mode.
TEST(launcher_prefs, SaveFailureShowsTheNoticeOnce) {
  TempDir dir;
  write_file(dir.path / "Beta", "a file where the data folder belongs");
  for (bool settings_mode : {false, true}) {
    SCOPED_TRACE(settings_mode);
    // Two answers for three boxes: the notice comes after the script has run out, and settle_prefs
    // ignores its result.
    ScriptedMessageBoxes boxes({6, 6});
    EXPECT_EQ(settle_prefs(dir.at("Beta"), settings_mode, LauncherSetup::built_in(), boxes),
              Prefs{});
    // An ASSERT, since the next check indexes the third box and must not run on a shorter list.
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2],
              (ScriptedMessageBoxes::Shown{"Halvermoss Beta",
                                           "Settings could not be saved. Reporting and downloads "
                                           "are off for this launch. Check write access before "
                                           "trying again.",
                                           0x10}));
  }
  // Neither failed save may replace or alter the file that is in the way.
  EXPECT_EQ(read_file(dir.path / "Beta"), "a file where the data folder belongs");
}

}  // namespace
}  // namespace hv::launcher
