#include "workbench/ui/file_browser.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScratchFolder;
using platform::testing::write_file;

// 2024-05-06 07:08 UTC.
constexpr std::time_t kDated = 1'714'979'280;

void date(const std::string& path) {
  const struct timespec times[2] = {{kDated, 0}, {kDated, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The times are shown in UTC for the tests.
struct UtcClock {
  UtcClock() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

// A folder of parts: two folders (one reached by a link), part files of three sizes, a file of
// another kind, a hidden file, a dangling link and a FIFO.
struct PartsFolder {
  UtcClock utc;
  ScratchFolder scratch{"hv-browser-"};
  PartsFolder() {
    fs::create_directory(scratch.at("brackets"));
    fs::create_directory(scratch.at("Archive"));
    fs::create_directory_symlink(scratch.at("brackets"), scratch.at("linked"));
    write_file(scratch.at("block.hvpart"), std::string(812, 'b'));
    write_file(scratch.at("Axle.hvpart"), std::string(4'200, 'a'));
    write_file(scratch.at("crank.hvpart"), std::string(13'000'000, 'c'));
    write_file(scratch.at("notes.txt"), "n");
    write_file(scratch.at(".hidden.hvpart"), "h");
    write_file(scratch.at("brackets/inner.hvpart"), "i");
    fs::create_symlink(scratch.at("nowhere.hvpart"), scratch.at("dangling.hvpart"));
    ::mkfifo(scratch.at("pipe.hvpart").c_str(), 0644);
    for (const char* name : {"brackets", "Archive", "block.hvpart", "Axle.hvpart", "crank.hvpart",
                             "notes.txt"}) {
      date(scratch.at(name));
    }
  }
  [[nodiscard]] std::string at(std::string_view name) const { return scratch.at(name); }
};

std::vector<std::string> names(const FileBrowser& browser) {
  std::vector<std::string> out;
  for (const BrowserEntry& e : browser.entries) out.push_back(e.folder ? e.name + "/" : e.name);
  return out;
}

TEST(FileBrowser, ListsFoldersFirstThenTheKindsFilesByName) {
  PartsFolder f;
  const FileBrowser parts = make_file_browser(FolderKind::parts, BrowserPurpose::open_file,
                                              f.scratch.path + "/");
  EXPECT_EQ(parts.folder, f.scratch.path);
  EXPECT_FALSE(parts.listing_error.has_value());
  EXPECT_EQ(names(parts), (std::vector<std::string>{"Archive/", "brackets/", "linked/",
                                                    "Axle.hvpart", "block.hvpart", "crank.hvpart"}));
  EXPECT_EQ(parts.entries[4].size, 812u);
  EXPECT_EQ(parts.entries[4].modified_ns, kDated * 1'000'000'000);
  EXPECT_EQ(entry_date_text(parts.entries[4].modified_ns), "2024-05-06 07:08");

  const FileBrowser folders = make_file_browser(FolderKind::projects,
                                                BrowserPurpose::choose_folder, f.scratch.path);
  EXPECT_EQ(names(folders), (std::vector<std::string>{"Archive/", "brackets/", "linked/"}));

  const FileBrowser missing =
      make_file_browser(FolderKind::parts, BrowserPurpose::open_file, f.at("gone"));
  EXPECT_TRUE(missing.entries.empty());
  EXPECT_EQ(missing.listing_error, f.at("gone") + ": entity not found");
}

TEST(FileBrowser, SizeTexts) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } rows[] = {{0, "0 B"},           {999, "999 B"},          {1'000, "1.0 KB"},
              {4'200, "4.2 KB"},    {999'949, "999.9 KB"},   {999'950, "1.0 MB"},
              {13'000'000, "13.0 MB"}, {2'100'000'000, "2.1 GB"}};
  for (const auto& row : rows) EXPECT_EQ(entry_size_text(row.bytes), row.text) << row.bytes;
}

TEST(FileBrowser, TypedNamesAndPaths) {
  PartsFolder f;
  const std::string existing = f.at("block.hvpart") +
                               " already exists. Files are never overwritten: choose a new name.";
  struct Row {
    BrowserPurpose purpose;
    std::string typed;
    std::string chosen;   // the chosen path, or empty
    std::string refused;  // the refusal, or empty
    std::string folder;   // the folder shown afterwards when nothing was chosen
  };
  const std::string typed_absolute(kTypeAbsolutePath);
  const Row rows[] = {
      // Names in the shown folder, with the extension added for a save.
      {BrowserPurpose::save_file, "bracket", f.at("bracket.hvpart"), "", ""},
      {BrowserPurpose::save_file, " \u00a0bracket.hvpart\u2003\n", f.at("bracket.hvpart"), "", ""},
      {BrowserPurpose::save_file, "block", "", existing, ""},
      {BrowserPurpose::save_file, "block.hvpart", "", existing, ""},
      {BrowserPurpose::save_file, "notes.txt", f.at("notes.txt.hvpart"), "", ""},
      // Absolute paths, trimmed.
      {BrowserPurpose::save_file, "\t/t/new ", "/t/new.hvpart", "", ""},
      {BrowserPurpose::open_file, "/t/a.hvpart", "/t/a.hvpart", "", ""},
      // An open adds the extension only where the name without it does not exist.
      {BrowserPurpose::open_file, "block", f.at("block.hvpart"), "", ""},
      {BrowserPurpose::open_file, "notes.txt", f.at("notes.txt"), "", ""},
      {BrowserPurpose::open_file, "missing", f.at("missing"), "", ""},
      // Relative paths with a folder and empty texts.
      {BrowserPurpose::open_file, "parts/a.hvpart", "", typed_absolute, ""},
      {BrowserPurpose::save_file, "", "", typed_absolute, ""},
      {BrowserPurpose::save_file, "   ", "", typed_absolute, ""},
      // A folder is opened, not chosen; ".." is the parent.
      {BrowserPurpose::open_file, "brackets", "", "", f.at("brackets")},
      {BrowserPurpose::save_file, f.at("linked"), "", "", f.at("linked")},
      {BrowserPurpose::open_file, "..", "", "", fs::path(f.scratch.path).parent_path().string()},
      // Choosing a folder: the shown one, a named one, or a new one.
      {BrowserPurpose::choose_folder, "", f.scratch.path, "", ""},
      {BrowserPurpose::choose_folder, "brackets", f.at("brackets"), "", ""},
      {BrowserPurpose::choose_folder, "new project", f.at("new project"), "", ""},
      {BrowserPurpose::choose_folder, "/t/p/", "/t/p", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    const FolderKind kind = row.purpose == BrowserPurpose::choose_folder ? FolderKind::projects
                                                                         : FolderKind::parts;
    FileBrowser browser = make_file_browser(kind, row.purpose, f.scratch.path);
    std::string name = row.typed;
    const BrowserOutcome outcome = submit_name(browser, name);
    if (!row.chosen.empty()) {
      ASSERT_TRUE(std::holds_alternative<BrowserChosen>(outcome));
      EXPECT_EQ(std::get<BrowserChosen>(outcome).path, row.chosen);
    } else if (!row.refused.empty()) {
      ASSERT_TRUE(std::holds_alternative<BrowserRefused>(outcome));
      EXPECT_EQ(std::get<BrowserRefused>(outcome).text, row.refused);
      EXPECT_EQ(name, row.typed);  // kept for correcting
    } else {
      ASSERT_TRUE(std::holds_alternative<BrowsingOn>(outcome));
      EXPECT_EQ(browser.folder, row.folder);
      EXPECT_EQ(name, "");
    }
  }
}

TEST(FileBrowser, KeyboardMovesOpensAndGoesBack) {
  PartsFolder f;
  FileBrowser browser = make_file_browser(FolderKind::parts, BrowserPurpose::open_file,
                                          f.scratch.path);
  std::string name;
  const auto key = [&](BrowserKey k) { return browser_key(browser, name, k, 2); };
  // The name box has the focus first; the arrows still move the selection.
  EXPECT_EQ(browser.focus, kFocusName);
  (void)key(BrowserKey::up);  // nothing selected: the last row
  EXPECT_EQ(browser.selected, 5u);
  EXPECT_EQ(name, "crank.hvpart");
  (void)key(BrowserKey::down);  // clamped
  EXPECT_EQ(browser.selected, 5u);
  (void)key(BrowserKey::page_up);
  EXPECT_EQ(browser.selected, 0u);
  EXPECT_EQ(name, "crank.hvpart");  // a folder's name does not replace the typed one
  // Tab: the list, then round the buttons back to the name box; Shift+Tab the other way.
  (void)key(BrowserKey::back_tab);
  EXPECT_EQ(browser.focus, kFocusList);
  EXPECT_TRUE(browser.focus_moved);
  for (const int expected : {kFocusName, 2, 3, kFocusList}) {
    (void)key(BrowserKey::tab);
    EXPECT_EQ(browser.focus, expected);
  }
  // In the list: Down to brackets/, Enter opens it, Backspace goes back with it selected.
  (void)key(BrowserKey::down);
  EXPECT_EQ(browser.selected, 1u);
  EXPECT_TRUE(std::holds_alternative<BrowsingOn>(key(BrowserKey::enter)));
  EXPECT_EQ(browser.folder, f.at("brackets"));
  EXPECT_EQ(names(browser), std::vector<std::string>{"inner.hvpart"});
  EXPECT_FALSE(browser.selected.has_value());
  (void)key(BrowserKey::backspace);
  EXPECT_EQ(browser.folder, f.scratch.path);
  EXPECT_EQ(browser.selected, 1u);
  // Enter on a file chooses it.
  (void)key(BrowserKey::page_down);
  const BrowserOutcome chosen = key(BrowserKey::enter);
  ASSERT_TRUE(std::holds_alternative<BrowserChosen>(chosen));
  EXPECT_EQ(std::get<BrowserChosen>(chosen).path, f.at("crank.hvpart"));
  // Backspace belongs to the name box's editing while it has the focus.
  (void)key(BrowserKey::tab);
  EXPECT_EQ(browser.focus, kFocusName);
  (void)key(BrowserKey::backspace);
  EXPECT_EQ(browser.folder, f.scratch.path);
  // An empty folder and the root: the arrows and Backspace do nothing.
  browse_to(browser, "/");
  (void)key(BrowserKey::back_tab);
  (void)key(BrowserKey::backspace);
  EXPECT_EQ(browser.folder, "/");
}

TEST(FileBrowser, SaveRefusesASelectedExistingFile) {
  PartsFolder f;
  FileBrowser browser = make_file_browser(FolderKind::parts, BrowserPurpose::save_file,
                                          f.scratch.path);
  std::string name;
  select_entry(browser, 4, name);
  EXPECT_EQ(name, "block.hvpart");
  const BrowserOutcome outcome = activate_selected(browser, name);
  ASSERT_TRUE(std::holds_alternative<BrowserRefused>(outcome));
  EXPECT_EQ(std::get<BrowserRefused>(outcome).text,
            f.at("block.hvpart") + " already exists. Files are never overwritten: choose a new name.");
}

TEST(FileBrowser, AnExportsBrowserShowsItsFormatAndChoosesExistingFiles) {
  PartsFolder f;
  write_file(f.at("plate.step"), "s");
  write_file(f.at("OLD.STP"), "s");
  write_file(f.at("plate.stl"), "m");
  FileBrowser step = make_export_browser({".step", ".stp"}, f.scratch.path);
  EXPECT_EQ(step.kind, FolderKind::exports);
  EXPECT_EQ(step.purpose, BrowserPurpose::export_file);
  EXPECT_EQ(names(step), (std::vector<std::string>{"Archive/", "brackets/", "linked/", "OLD.STP",
                                                   "plate.step"}));
  const FileBrowser stl = make_export_browser({".stl"}, f.scratch.path);
  EXPECT_EQ(names(stl),
            (std::vector<std::string>{"Archive/", "brackets/", "linked/", "plate.stl"}));

  const struct {
    std::string typed;
    std::string chosen;  // or empty: browsing on in `folder`
    std::string folder;
  } rows[] = {
      // The extension is added unless the name has one of the format's, any letter case.
      {"bracket", f.at("bracket.step"), ""},
      {" bracket.STEP\u2003", f.at("bracket.STEP"), ""},
      {"OLD.STP", f.at("OLD.STP"), ""},
      {"block.hvpart", f.at("block.hvpart.step"), ""},
      // An existing file is chosen: the host asks whether to replace it.
      {"plate", f.at("plate.step"), ""},
      {"/t/out", "/t/out.step", ""},
      // A folder is opened.
      {"brackets", "", f.at("brackets")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    FileBrowser browser = make_export_browser({".step", ".stp"}, f.scratch.path);
    std::string name = row.typed;
    const BrowserOutcome outcome = submit_name(browser, name);
    if (!row.chosen.empty()) {
      ASSERT_TRUE(std::holds_alternative<BrowserChosen>(outcome));
      EXPECT_EQ(std::get<BrowserChosen>(outcome).path, row.chosen);
    } else {
      ASSERT_TRUE(std::holds_alternative<BrowsingOn>(outcome));
      EXPECT_EQ(browser.folder, row.folder);
    }
  }
  // A selected file is chosen as it is.
  std::string name;
  select_entry(step, 4, name);
  const BrowserOutcome selected = activate_selected(step, name);
  ASSERT_TRUE(std::holds_alternative<BrowserChosen>(selected));
  EXPECT_EQ(std::get<BrowserChosen>(selected).path, f.at("plate.step"));
}

// The browser as a window draws it, in both themes: folders and files with sizes and dates, the
// second file selected, every text readable on what is behind it.
TEST(FileBrowser, ScreenInBothThemes) {
  UtcClock utc;
  // A fixed folder name, so that the folder line is the same in every run.
  const std::string folder = "/tmp/hv-browser-golden";
  fs::remove_all(folder);
  fs::create_directories(folder + "/fixtures");
  write_file(folder + "/bracket.hvpart", std::string(2'300, 'b'));
  write_file(folder + "/hinge plate.hvpart", std::string(812, 'h'));
  write_file(folder + "/shaft.hvpart", std::string(61'000, 's'));
  for (const char* name : {"fixtures", "bracket.hvpart", "hinge plate.hvpart", "shaft.hvpart"}) {
    date(folder + "/" + name);
  }
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    FileBrowser browser = make_file_browser(FolderKind::parts, BrowserPurpose::open_file, folder);
    browser.focus = kFocusName;
    std::string name;
    select_entry(browser, 2, name);
    AccessibilityRegistry registry;
    const Palette palette = make_palette(dark);
    const auto shot = testing::shoot_window_texts(
        "file browser", 560, 240, dark,
        [&] {
          registry.clear();
          (void)draw_file_browser(browser, name, 180, palette, registry);
        });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    ASSERT_TRUE(registry.find("hinge plate.hvpart").has_value());
    EXPECT_TRUE(registry.find("hinge plate.hvpart")->selected);
    EXPECT_TRUE(registry.find(kBrowserListName).has_value());
    EXPECT_TRUE(registry.find(kBrowserUpName).has_value());
    EXPECT_EQ(testing::low_contrast_texts(shot->image, shot->texts), std::vector<std::string>{});
    const std::string golden = testing::themed_golden("file_browser", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        golden, fs::path(HV_TEST_DATA) / (golden + ".pam"), shot->image));
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace hv::ui
