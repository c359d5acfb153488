/*
 * Checks the parts smoke run at two levels. The first test feeds short notices to the two text
 * helpers behind the report's license line. The second drives the workbench without a visible
 * window, once per table row: a new Stand brings up a local site and an empty project, the row's
 * prepare step changes them, and run_workbench passes the app until the report is there. The row
 * then compares the report lines, the verdict and the files left in the project, and checks that a
 * pin made beforehand kept its bytes.
 */
#include "workbench/smoke/parts_smoke.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/library/library_requests.hpp"
#include "workbench/library/testing/stand_in_site.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::smoke {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using library::testing_site::Site;
using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::write_file;

// The digest that pin() hands to the pull and that the report has to show. The conflict row also
// uses it as the text to replace in the catalogue.
const std::string kBracketSha = "1e8d1840e046db2582513e12d3945c836afe32c5d98cbdc07703a8345a2e31d4";
// Both paths are relative to the project folder, in the form project_files() returns, so they
// serve as expected file names and as the tail of paths in the report.
const std::string kModel = "parts/part-bracket-12/rev-r3/model.step";
const std::string kRecord = "parts/part-bracket-12/rev-r3/part.json";

TEST(PartsSmoke, NoticeLineAndCharacters) {
  struct Row {
    const char* name;
    std::string notice;
    std::string first_line;
    std::size_t characters;
  };
  // Characters are counted, not bytes: the first notice has 11 letters and spaces, a line feed and
  // 26 more characters, which makes 38, although its dash takes three bytes in UTF-8. A carriage
  // return is dropped from the first line only when a line feed follows, but it still counts:
  // "MIT\r\nx" gives 6. The literal with the undecodable byte is split in two because the hex
  // escape would otherwise take in the letter b.
  const Row rows[] = {
      {"the fixture's notice", "MIT License\nFree to use \u2014 with credit.", "MIT License", 38},
      {"a carriage return before the line feed", "MIT\r\nx", "MIT", 6},
      {"a carriage return alone stays", "MIT\r", "MIT\r", 4},
      {"no line feed", "No rights reserved.", "No rights reserved.", 19},
      {"a line feed first", "\nsecond", "", 7},
      {"empty", "", "", 0},
      {"a byte that does not decode counts once", "a\xff" "b", "a\xff" "b", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(first_notice_line(row.notice), row.first_line);
    EXPECT_EQ(character_count(row.notice), row.characters);
  }
}

// The stand-in site on a fresh copy of the fixture and an empty project folder.
struct Stand {
  // The order of the members matters: the site, its URL and the project path are initialised from
  // the ones above them. Destruction runs the other way, so the site goes before the folder it
  // lives in.
  ScratchFolder t{"parts-smoke"};
  Site site{t.at("site")};
  std::string url = site.url();
  std::string project = t.at("project");

  Stand() { fs::create_directories(project); }

  // The project's pin of bracket-12 r3, made by the client as a pull from the panel makes it.
  void pin() const {
    // The request takes a cancel flag; here it stays false, so the pull runs to its end.
    const std::atomic<bool> cancel{false};
    const auto pulled = library::run_library_request(
        library::LibraryRequest::Pull{{"bracket-12", "r3"}, "MIT", kBracketSha},
        library::testing_site::stand_in(url, project), cancel);
    // A fatal assertion leaves only pin(), not its caller, and needs a void function. The row loop
    // therefore wraps prepare in ASSERT_NO_FATAL_FAILURE to stop the test when the pull fails.
    ASSERT_TRUE(pulled.has_value()) << library::debug_text(pulled.error());
  }
  void edit_catalog(const std::string& from, const std::string& to) const {
    library::testing_site::edit_site_catalog(t.at("site"), from, to);
  }
  [[nodiscard]] std::set<std::string> project_files() const {
    std::set<std::string> files;
    // Directories are skipped, so an empty folder left behind does not count as a difference. The
    // set makes the order of the directory walk irrelevant.
    for (const auto& e : fs::recursive_directory_iterator(project)) {
      if (!e.is_directory()) files.insert(fs::relative(e.path(), project).string());
    }
    return files;
  }
};

struct Report {
  bool passed = false;
  std::vector<std::string> lines;
};

// The workbench application, headless, with the stand-in client and the run asked for, passed
// until it publishes its report (or for 40 s).
std::optional<Report> run_workbench(const Stand& stand, bool with_site, const std::string& search) {
  shell::StartOptions start("1-1", shell::LocalWorkerSettings{HV_WORKER, 10000ms});
  start.account = shell::AccountSessionOnly{};
  start.parts.client = shell::PartsClientProcess{"/usr/bin/python3", library::testing_site::kClient};
  // Without this the site option stays unset, which is what the rows expecting "no site
  // configured" rely on.
  if (with_site) start.parts.site = stand.url;
  start.parts.project = stand.project;
  start.parts_smoke = shell::PartsSmokeGroup{"bracket-12", search};
  start.smoke = shell::SmokeHandle(30s);
  // Copied before start is moved into the app. The report is read through this copy, so it has to
  // be taken here.
  const shell::SmokeHandle handle = *start.smoke;
  desktop::HeadlessWindow window;
  shell::WorkbenchApp app(std::move(start));
  const auto until = std::chrono::steady_clock::now() + 40s;
  while (!handle.has_report() && std::chrono::steady_clock::now() < until) {
    // Each pass moves the window's clock on by 20 ms but sleeps only 2 ms, so the app's time can
    // run faster than real time. The sleep leaves the worker and client processes real time to
    // answer.
    window.advance_time(0.02);
    (void)window.run_pass(app);
    std::this_thread::sleep_for(2ms);
  }
  const auto report = handle.report();
  if (!report) return std::nullopt;
  // A non-fatal check, because the ASSERT macros cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(app.panels.parts_library) << "the run opens the Parts Library";
  return Report{report->passed, report->lines};
}

TEST(PartsSmoke, RunsInTheWorkbench) {
  // The texts from here on are shared by several rows. {url} and {project} stay as placeholders,
  // since their values exist only once a row has its Stand.
  const std::string pinned_before = "pins before: bracket-12 revision r3 (verified)";
  const std::string refresh = "refresh catalog from {url} (explicit, goes online)";
  const std::string refreshed =
      "Catalog refreshed from {url}: 2 part revision(s). Pins were not changed.";
  // The conflict row takes the first three entries by index and puts its own digest line in place
  // of the fourth, so the order here must hold.
  const std::vector<std::string> record = {
      "found: Bracket 12 (bracket-12, revision r3)",
      "license: MIT \u00b7 notice 38 characters, first line \"MIT License\"",
      "source (provenance, not opened): https://parts.example/bracket-12/r3",
      "sha256: " + kBracketSha,
  };
  const std::vector<std::string> pin = {
      "pin bracket-12 revision r3: {project}/" + kModel +
          " \u00b7 available offline \u00b7 verified by the client's open",
      "pin license MIT \u00b7 source https://parts.example/bracket-12/r3",
      "Verified download: the bytes match the reviewed SHA-256 and are stored in this project. "
      "Nothing was inserted into the part; STEP import is not implemented.",
  };
  // Flattens groups of lines into one list, so that a row reads as the sections of its report in
  // order.
  const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // As long as a real SHA-256 in hex, 64 digits, but different from the bracket's.
  const std::string other_sha(64, 'a');
  struct Row {
    const char* name;
    std::function<void(Stand&)> prepare;
    bool with_site = true;
    std::string search = "bracket-12";
    std::vector<std::string> lines;
    bool passed = false;
    std::set<std::string> files;  // the project's files afterwards
  };
  const auto pinned = [](Stand& s) { s.pin(); };
  const std::set<std::string> pin_files = {kModel, kRecord};
  // The expected lines follow the run's order: pins before, refresh, search, the found record, its
  // local state, then the pin. Steps that do not happen leave their lines out; with no site, for
  // example, the pin follows straight after the first two lines.
  const Row rows[] = {
      {"a fresh project: the part is pulled and its pin verified", [](Stand&) {}, true,
       "bracket-12",
       join({{"pins before: none", refresh, refreshed,
              "search \"bracket-12\" on this computer: 1 match(es)"},
             record,
             {"local: not downloaded", "download revision r3 with license MIT and the SHA-256 above",
              "Downloaded and verified bracket-12 revision r3 into {project}/" + kModel +
                  ". Nothing was inserted into the part."},
             pin}),
       true, pin_files},
      {"already pinned: no pull, the pin equals the catalogue", pinned, true, "bracket-12",
       join({{pinned_before, refresh, refreshed,
              "search \"bracket-12\" on this computer: 1 match(es)"},
             record,
             {"local: available offline, verified"},
             pin}),
       true, pin_files},
      {"the catalogue gives the pinned revision another SHA-256",
       [&](Stand& s) {
         // Pinned while the catalogue still holds the bracket's digest; the edit afterwards makes
         // the two disagree. The run must report the conflict, fail, and leave the pin as it was.
         s.pin();
         s.edit_catalog(kBracketSha, other_sha);
       },
       true, "bracket-12",
       join({{pinned_before, refresh,
              "Catalog refreshed from {url}: 2 part revision(s). Pins were not changed. 1 pinned "
              "revision(s) differ in the catalog; the pins are kept.",
              "search \"bracket-12\" on this computer: 1 match(es)"},
             {record[0], record[1], record[2], "sha256: " + other_sha},
             {"local: pinned, catalog changed"},
             pin,
             {"the pin differs from the catalog record (conflict)"}}),
       false, pin_files},
      {"no site and a pin: nothing goes online and the pin passes", pinned, false, "bracket-12",
       join({{pinned_before, "no site configured: nothing goes online"}, pin}), true, pin_files},
      {"no site and no pin", [](Stand&) {}, false, "bracket-12",
       {"pins before: none", "no site configured: nothing goes online",
        "no pin for bracket-12 in this project"},
       false, {}},
      {"the site stopped: the refresh fails, no search, the pin passes",
       [](Stand& s) {
         // The pull needs the running site, so the stop comes second. Errno 111 in the expected
         // text is Linux's number for a refused connection.
         s.pin();
         s.site.stop();
       },
       true, "bracket-12",
       join({{pinned_before, refresh,
              "Refresh failed. Offline, or {url} cannot be reached: <urlopen error [Errno 111] "
              "Connection refused>"},
             pin}),
       true, pin_files},
      {"a search that misses the part", pinned, true, "nothing",
       join({{pinned_before, refresh, refreshed, "search \"nothing\" on this computer: 0 match(es)",
              "bracket-12 was not found"},
             pin,
             {"bracket-12 is not in the refreshed catalog"}}),
       false, pin_files},
      {"two revisions listed: the first in catalogue order is taken",
       [&](Stand& s) {
         // The new r4 record shares the name "Bracket 12", so the search finds 2 matches among 3
         // revisions, yet the report must go on with r3. Doubled braces in the format string come
         // out as single ones in the JSON.
         s.pin();
         s.edit_catalog("", fmt::format("{{\"id\":\"bracket-12\",\"revision\":\"r4\",\"name\":"
                                        "\"Bracket 12\",\"sha256\":\"{}\",\"license\":\"MIT\","
                                        "\"notice\":\"MIT License\",\"source\":"
                                        "\"https://parts.example/bracket-12/r4\"}}\n",
                                        other_sha));
       },
       true, "bracket 12",
       join({{pinned_before, refresh,
              "Catalog refreshed from {url}: 3 part revision(s). Pins were not changed.",
              "search \"bracket 12\" on this computer: 2 match(es)"},
             record,
             {"local: available offline, verified"},
             pin}),
       true, pin_files},
      {"a pin that fails verification",
       [](Stand& s) {
         s.pin();
         // Overwrites the model after the pull, so its bytes no longer match the pinned digest. No
         // download line is expected: the run reports the bad pin and does not replace it.
         write_file(s.project + "/" + kModel, "changed");
       },
       true, "bracket-12",
       join({{"pins before: bracket-12 revision r3 (failed verification)", refresh, refreshed,
              "search \"bracket-12\" on this computer: 1 match(es)"},
             record,
             {"local: pin failed verification",
              "pin bracket-12 revision r3 failed verification: the pin's model.step does not "
              "match its SHA-256"}}),
       false, pin_files},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built anew for each row, so pins, catalogue edits and a stopped site cannot reach the next
    // one.
    Stand stand;
    ASSERT_FALSE(stand.url.empty()) << "the site did not start";
    ASSERT_NO_FATAL_FAILURE(row.prepare(stand));
    // Read after prepare, so in the row with the damaged model it holds the damaged bytes, and the
    // last check shows that even those are left alone. Empty means there was no pin.
    const std::string pin_before = fs::exists(stand.project + "/" + kModel)
                                       ? read_file(stand.project + "/" + kModel) +
                                             read_file(stand.project + "/" + kRecord)
                                       : "";
    const auto report = run_workbench(stand, row.with_site, row.search);
    ASSERT_TRUE(report.has_value()) << "no report within 40 s";
    std::vector<std::string> want;
    for (const std::string& line : row.lines) {
      // The pattern is known only at run time, hence fmt::runtime. Any other brace in an expected
      // line would have to be doubled.
      want.push_back(fmt::format(fmt::runtime(line), fmt::arg("url", stand.url),
                                 fmt::arg("project", stand.project)));
    }
    EXPECT_EQ(report->lines, want);
    EXPECT_EQ(report->passed, row.passed);
    EXPECT_EQ(stand.project_files(), row.files);
    // A pin that was there is never touched.
    if (!pin_before.empty()) {
      EXPECT_EQ(read_file(stand.project + "/" + kModel) + read_file(stand.project + "/" + kRecord),
                pin_before);
    }
  }
}

}  // namespace
}  // namespace hv::smoke
