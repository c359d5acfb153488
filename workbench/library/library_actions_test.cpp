#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/library/testing/stand_in_site.hpp"
#include "workbench/library/parts_library.hpp"

namespace hv::library {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::write_file;
using testing_site::Site;
using testing_site::stand_in;

const std::string kClients = HV_TEST_DATA "/clients/";
// The digest as it stands in the site's catalogue; replacing this text there makes a pinned
// revision differ from its record.
const std::string kBracketSha = "1e8d1840e046db2582513e12d3945c836afe32c5d98cbdc07703a8345a2e31d4";
const PartKey kBracket{"bracket-12", "r3"};
const PartKey kWasher{"washer-m8", "1"};

// Polls until nothing is in flight or stopping; fails the test after 10 s.
void settle(PartsLibrary& lib) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    lib.poll();
    // One call covers a pull and the check after it, because the poll that ends the pull also
    // starts the scan. A cancelled request counts as unfinished until stopping is empty.
    if (!lib.in_flight && !lib.stopping) return;
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << "the library request did not finish within 10 s";
}

// Waits up to 10 s without polling the library, so a request that finishes meanwhile still counts
// as in flight.
bool wait_for_file(const std::string& path) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Every path under the project with its content, leaving out the pin folders the client writes.
std::set<std::string> listing_outside_pins(const std::string& project) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(project)) {
    const fs::path rel = fs::relative(e.path(), project);
    auto part = rel.begin();
    if (*part == "parts") {
      // Skips `parts`, `parts/part-bracket-12` and everything from `parts/part-bracket-12/rev-r3`
      // down. A file such as `parts/part-bracket-12/notes.txt` is still listed, so a stray write
      // beside the revisions is noticed.
      if (++part == rel.end()) continue;
      if (part->string().starts_with("part-")) {
        if (++part == rel.end() || part->string().starts_with("rev-")) continue;
      }
    }
    // The content is part of the entry, so an edited file shows up as well as an added or removed
    // one.
    out.insert(e.is_regular_file() ? rel.string() + "=" + read_file(e.path().string())
                                   : rel.string());
  }
  return out;
}

// A site, a project folder holding one file of its own, and libraries on them.
struct Bench {
  // Declared first because the site and the project path are built from it.
  ScratchFolder t{"actions"};
  Site site{t.at("site")};
  std::string project = t.at("p");
  std::set<std::string> before;

  Bench() {
    fs::create_directories(project);
    write_file(project + "/bracket.hvpart", "a part of the project");
    before = listing_outside_pins(project);
  }
  // Runs at the end of each test that has a Bench, so the promise to leave the project's own files
  // alone is checked on the failure and cancel paths too.
  ~Bench() { EXPECT_EQ(listing_outside_pins(project), before); }

  [[nodiscard]] PartsClientSettings settings(const std::string& client = "") const {
    auto s = stand_in(site.url(), project);
    if (!client.empty()) s.client = kClients + client;
    return s;
  }
  // Each call gives an independent library on the same site and project, so one test can compare
  // two of them.
  [[nodiscard]] PartsLibrary library(const PartsClientSettings& s) const {
    return PartsLibrary(ProcessClient{s}, site.url(), project);
  }
  [[nodiscard]] std::string model(const PartKey& key) const {
    return fmt::format("{}/parts/part-{}/rev-{}/model.step", project, key.id, key.revision);
  }
  // Adds a line to, or edits, the site's catalogue.
  void edit_catalog(const std::string& from, const std::string& to) const {
    testing_site::edit_site_catalog(t.at("site"), from, to);
  }
};

// A refreshed catalogue and a complete scan, so that revisions without a pin can be pulled.
void ready(PartsLibrary& lib) {
  // A failed ASSERT here returns from this helper only; the calling test carries on.
  ASSERT_TRUE(lib.start_refresh());
  settle(lib);
  ASSERT_TRUE(lib.catalog.has_value()) << lib.notice.value_or("");
  ASSERT_TRUE(lib.start_pin_scan());
  settle(lib);
  ASSERT_TRUE(std::holds_alternative<PinScanState::ScanComplete>(lib.pin_scan));
}

const PartRecord& record(const PartsLibrary& lib, const PartKey& key) {
  const PartRecord* r = lib.find_catalog_record(key);
  HV_CHECK(r != nullptr, "the record is in the catalogue");
  return *r;
}

TEST(LibraryActions, VerifiedPullKeepsItsNoticeAndARefreshKeepsAChangedPin) {
  Bench b;
  ASSERT_FALSE(b.site.url().empty());
  auto lib = b.library(b.settings());
  ready(lib);
  // A scan with no downloads to confirm leaves the refresh's notice.
  EXPECT_EQ(lib.notice, fmt::format("Catalog refreshed from {}: 2 part revision(s). Pins were not "
                                    "changed.",
                                    b.site.url()));
  ASSERT_TRUE(lib.start_pull(record(lib, kBracket)));
  // Nothing has been polled since the start, so the pull is still in flight.
  EXPECT_TRUE(std::holds_alternative<PinState::Downloading>(lib.pin_status(kBracket)));
  settle(lib);
  // The check that followed added no sentence, because it verified the very pull it was waiting
  // for.
  EXPECT_EQ(lib.notice, fmt::format("Downloaded and verified bracket-12 revision r3 into {}. "
                                    "Nothing was inserted into the part.",
                                    b.model(kBracket)));
  EXPECT_TRUE(lib.notice_ok);
  EXPECT_TRUE(std::holds_alternative<PinState::Verified>(lib.pin_status(kBracket)));
  // The complete check erased the mark.
  EXPECT_TRUE(lib.downloads.empty());
  EXPECT_EQ(lib.awaited_pull, std::nullopt);

  // Model and part.json together, compared again after the refresh to show that the pin's bytes
  // were kept.
  const std::string pin = read_file(b.model(kBracket)) +
                          read_file(b.project + "/parts/part-bracket-12/rev-r3/part.json");
  // The record now carries 64 times 'a' as its digest while the pin keeps the old one, which gives
  // the count of 1 in the notice below.
  b.edit_catalog(kBracketSha, std::string(64, 'a'));
  ASSERT_TRUE(lib.start_refresh());
  settle(lib);
  EXPECT_EQ(lib.notice, fmt::format("Catalog refreshed from {}: 2 part revision(s). Pins were not "
                                    "changed. 1 pinned revision(s) differ in the catalog; the pins "
                                    "are kept.",
                                    b.site.url()));
  EXPECT_TRUE(lib.notice_ok);
  EXPECT_TRUE(std::holds_alternative<PinState::CatalogChanged>(lib.pin_status(kBracket)));
  EXPECT_EQ(read_file(b.model(kBracket)) +
                read_file(b.project + "/parts/part-bracket-12/rev-r3/part.json"),
            pin);
}

TEST(LibraryActions, PullWhosePinFailsEndsWithTheCheckAlone) {
  Bench b;
  ASSERT_FALSE(b.site.url().empty());
  auto lib = b.library(b.settings("wrong_pin.py"));
  ready(lib);
  ASSERT_TRUE(lib.start_pull(record(lib, kBracket)));
  settle(lib);
  // The client reported success, so there is no failure to keep in front, and the check's sentence
  // replaces the notice of a verified download.
  EXPECT_EQ(lib.notice,
            "Checked offline: bracket-12 revision r3 has a pin that failed verification (The "
            "pin's part.json names another part or revision.); it is left as found.");
  EXPECT_FALSE(lib.notice_ok);
  EXPECT_TRUE(std::holds_alternative<PinState::PinFailed>(lib.pin_status(kBracket)));
  EXPECT_TRUE(lib.downloads.empty());
}

TEST(LibraryActions, RevisionMissingOnTheSiteKeepsTheFailureInFront) {
  Bench b;
  ASSERT_FALSE(b.site.url().empty());
  const std::string line = read_file(b.t.at("site") + "/catalog.json");
  // Copies the first catalogue line with its newline and turns r3 into r9, which gives a revision
  // that is listed but that the site cannot deliver. The 4 is the length of "r3" with its quotes.
  std::string r9 = line.substr(0, line.find('\n') + 1);
  r9.replace(r9.find("\"r3\""), 4, "\"r9\"");
  b.edit_catalog("", r9);
  auto lib = b.library(b.settings());
  ready(lib);
  const PartKey key{"bracket-12", "r9"};
  ASSERT_TRUE(lib.start_pull(record(lib, key)));
  settle(lib);
  // Two parts joined by a space: the pull's failure, then what the offline check found.
  EXPECT_EQ(lib.notice,
            "bracket-12 revision r9 is not available on the site (unknown or withdrawn revision): "
            "Unknown part or revision: bracket-12 r9 Checked offline: this project has no pin "
            "for bracket-12 revision r9.");
  EXPECT_FALSE(lib.notice_ok);
  EXPECT_TRUE(std::holds_alternative<PinState::NotDownloaded>(lib.pin_status(key)));
}

TEST(LibraryActions, CancelThatArrivesTooLateKeepsTheVerifiedPin) {
  Bench b;
  ASSERT_FALSE(b.site.url().empty());
  auto lib = b.library(b.settings());
  ready(lib);
  ASSERT_TRUE(lib.start_pull(record(lib, kBracket)));
  // Once the model file exists the client has written the pin, but the library has not polled and
  // still takes the pull as in flight, so cancel() accepts it.
  ASSERT_TRUE(wait_for_file(b.model(kBracket)));
  ASSERT_TRUE(lib.cancel());
  EXPECT_EQ(lib.notice, "Download of bracket-12 revision r3 cancelled; checking this project\u2026");
  EXPECT_FALSE(lib.notice_ok);
  EXPECT_TRUE(std::holds_alternative<PinState::Checking>(lib.pin_status(kBracket)));
  // Waits for the cancelled pull to stop and then for the check it sets off.
  settle(lib);
  EXPECT_EQ(lib.notice, fmt::format("The cancel for bracket-12 revision r3 arrived too late: the "
                                    "client had already finished. The pin is present and verified "
                                    "offline, and it is kept ({}).",
                                    b.model(kBracket)));
  // The cancel does not make the notice a failure: what counts is that the pin was verified.
  EXPECT_TRUE(lib.notice_ok);
  EXPECT_TRUE(lib.downloads.empty());
}

// Two pulls whose checks a held open keeps running, each check cancelled; then a check whose
// interpreter is gone, and the complete check that reports on both.
TEST(LibraryActions, CancelledAndFailedChecksKeepTheDownloadsUnverified) {
  Bench b;
  ASSERT_FALSE(b.site.url().empty());
  // A private copy of the interpreter, which the test can remove and put back without touching the
  // system's own.
  const std::string python = b.t.at("bin/python3");
  fs::create_directories(b.t.at("bin"));
  fs::copy_file(fs::canonical("/usr/bin/python3"), python);
  auto s = b.settings("held_open.py");
  s.interpreter = python;
  auto lib = b.library(s);
  // Runs before the hold file exists, so this first scan can complete.
  ready(lib);
  write_file(b.t.at("hold"), "");

  // The number is the count of unverified downloads once that pull's check is cancelled: the
  // bracket's mark is still there when the washer joins it, hence 2.
  const std::pair<PartKey, int> pulls[] = {{kBracket, 1}, {kWasher, 2}};
  for (const auto& [key, count] : pulls) {
    SCOPED_TRACE(key_text(key));
    ASSERT_TRUE(lib.start_pull(record(lib, key)));
    // settle would time out here, since the held check does not end by itself. Polling stops as
    // soon as the pull is over and its scan is in flight.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!(lib.in_flight && lib.in_flight->kind == InFlightKind::scan_pins) &&
           std::chrono::steady_clock::now() < until) {
      lib.poll();
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(lib.in_flight && lib.in_flight->kind == InFlightKind::scan_pins);
    EXPECT_TRUE(std::holds_alternative<PinState::Checking>(lib.pin_status(key)));
    ASSERT_TRUE(lib.cancel());
    EXPECT_EQ(lib.notice, fmt::format("Pin check cancelled. {} part(s) not verified since their "
                                      "download: check pins offline.",
                                      count));
    EXPECT_FALSE(lib.notice_ok);
    // The cancelled scan must have stopped before the next pull, which would otherwise be refused
    // as busy.
    settle(lib);
  }
  EXPECT_TRUE(std::holds_alternative<PinState::UnverifiedDownload>(lib.pin_status(kBracket)));
  EXPECT_TRUE(std::holds_alternative<PinState::UnverifiedDownload>(lib.pin_status(kWasher)));

  // Without its interpreter the client cannot start. The scan is still accepted, and the failure
  // arrives through poll() as its result.
  fs::remove(python);
  ASSERT_TRUE(lib.start_pin_scan());
  settle(lib);
  EXPECT_EQ(lib.notice, fmt::format("2 part(s) not verified since their download: the pin check "
                                    "failed: Could not start the parts client: {} (entity not "
                                    "found)",
                                    python));
  EXPECT_FALSE(lib.notice_ok);
  // A failed check settles nothing, so both marks remain for the next one.
  EXPECT_EQ(lib.downloads.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<PinState::UnverifiedDownload>(lib.pin_status(kWasher)));

  fs::copy_file(fs::canonical("/usr/bin/python3"), python);
  fs::remove(b.t.at("hold"));
  ASSERT_TRUE(lib.start_pin_scan());
  settle(lib);
  // Cancelling the checks dropped the awaited pull, so each part gets its own sentence. The
  // wording is that of a normal download because the checks were cancelled and not the pulls.
  EXPECT_EQ(lib.notice,
            "Checked offline: bracket-12 revision r3 is pinned and verified in this project. "
            "Nothing was inserted into the part. Checked offline: washer-m8 revision 1 is pinned "
            "and verified in this project. Nothing was inserted into the part.");
  EXPECT_TRUE(lib.notice_ok);
  EXPECT_TRUE(lib.downloads.empty());
}

TEST(LibraryActions, RefreshFailures) {
  Bench b;
  ASSERT_FALSE(b.site.url().empty());
  // This library gets its catalogue before the site stops; `empty` never has one. The same failure
  // then shows both forms of the notice.
  auto loaded = b.library(b.settings());
  ASSERT_TRUE(loaded.start_refresh());
  settle(loaded);
  ASSERT_TRUE(loaded.catalog.has_value());
  auto empty = b.library(b.settings());
  b.site.stop();
  const std::string offline = fmt::format(
      "Refresh failed. Offline, or {} cannot be reached: <urlopen error [Errno 111] Connection "
      "refused>",
      b.site.url());

  ASSERT_TRUE(empty.start_refresh());
  settle(empty);
  EXPECT_EQ(empty.notice, offline);
  EXPECT_FALSE(empty.notice_ok);
  EXPECT_EQ(empty.catalog, std::nullopt);
  // Stale describes an index that is shown, and here there is none.
  EXPECT_FALSE(empty.catalog_stale);

  ASSERT_TRUE(loaded.start_refresh());
  settle(loaded);
  EXPECT_EQ(loaded.notice, offline + " The index shown is from the last successful refresh.");
  EXPECT_TRUE(loaded.catalog_stale);
  EXPECT_EQ(loaded.catalog->size(), 2u);
}

TEST(LibraryActions, RefusalsAndGates) {
  Bench b;
  ASSERT_FALSE(b.site.url().empty());
  {
    // A library without a project: scans and pulls are refused, while a refresh needs just the
    // site.
    PartsLibrary lib(ProcessClient{stand_in(b.site.url(), std::nullopt)}, b.site.url(),
                     std::nullopt);
    // The scan at start is skipped silently, with no notice.
    lib.scan_pins_at_start();
    EXPECT_EQ(lib.in_flight, std::nullopt);
    EXPECT_EQ(lib.notice, std::nullopt);
    EXPECT_FALSE(lib.start_pin_scan());
    ASSERT_TRUE(lib.start_refresh());
    settle(lib);
    ASSERT_TRUE(lib.catalog.has_value());
    EXPECT_FALSE(lib.start_pull(record(lib, kBracket)));
    // The refusal came before the mark, so no download is left to verify.
    EXPECT_TRUE(lib.downloads.empty());
    EXPECT_EQ(lib.in_flight, std::nullopt);
  }

  auto lib = b.library(b.settings());
  lib.scan_pins_at_start();
  EXPECT_EQ(lib.in_flight, (RequestInFlight{InFlightKind::scan_pins, {}}));
  settle(lib);
  ASSERT_TRUE(lib.start_refresh());
  settle(lib);
  ASSERT_TRUE(lib.start_refresh());
  // No poll lies between start and cancel, so the refresh is sure to be in flight still.
  ASSERT_TRUE(lib.cancel());
  EXPECT_EQ(lib.notice, "Refresh cancelled. The index shown is unchanged.");
  // Kept to show that a second cancel neither replaces the stopping request nor rewrites the
  // notice.
  const auto stopping = lib.stopping;
  EXPECT_FALSE(lib.cancel());
  EXPECT_EQ(lib.stopping, stopping);
  EXPECT_EQ(lib.notice, "Refresh cancelled. The index shown is unchanged.");
  EXPECT_EQ(lib.busy_reason(), "The cancelled request is still stopping.");
  EXPECT_EQ(lib.download_refusal(record(lib, kBracket)), "The cancelled request is still stopping.");
  // While the cancelled request is stopping, each start is refused without a new notice or a
  // download mark.
  EXPECT_FALSE(lib.start_refresh());
  EXPECT_FALSE(lib.start_pin_scan());
  EXPECT_FALSE(lib.start_pull(record(lib, kBracket)));
  EXPECT_TRUE(lib.downloads.empty());
  EXPECT_EQ(lib.notice, "Refresh cancelled. The index shown is unchanged.");
  settle(lib);
  // A cancelled refresh sets off no pin check, so the library is idle once it has stopped, with
  // the two records of the earlier refresh still in place.
  EXPECT_EQ(lib.stopping, std::nullopt);
  EXPECT_EQ(lib.catalog->size(), 2u);
}

}  // namespace
}  // namespace hv::library
