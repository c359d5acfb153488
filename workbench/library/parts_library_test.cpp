/*
 * Checks the queries of PartsLibrary against state written straight into its public fields,
 * without submitting a request. Two tables drive the larger tests: a row gets a new Fixture,
 * changes it through its set function, and compares what pin_status or download_refusal answers. A
 * fixture starts with a site, an existing project folder, no catalogue and no scan, so a row
 * states only how it differs from that. Rows that set up several obstacles at once show which one
 * is told first.
 */
#include "workbench/library/parts_library.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"

namespace hv::library {
namespace {

using S = PinState;
using P = PinScanState;
using ui::PaletteEntry;

// The paths expected below spell out this id and revision, so the three have to change together.
const PartKey kKey{"bracket-12", "r3"};

// Apart from the key and the name the fields are fixed, so two records of one key are equal until
// a test changes one of them. The hash has the 64 characters of a SHA-256 in hex.
PartRecord record_of(const PartKey& key, std::string name = "Bracket") {
  return {key.id, key.revision, std::move(name), std::string(64, 'a'), "MIT", "Notice.",
          "https://parts.test/b"};
}

// Nothing is created at this path. The library only hands the path on, so the tests compare it as
// text.
PinStatus verified(const PartKey& key, const PartRecord& record) {
  return {key, PinCheck::Verified{"/p/parts/part-" + key.id + "/rev-" + key.revision +
                                      "/model.step",
                                  record}};
}

// A library with a site and a project folder that exists; no client.
struct Fixture {
  // Has to stay declared before lib, whose initializer reads t.path.
  platform::testing::ScratchFolder t{"library"};
  PartsLibrary lib{RefusingClient{"no client"}, std::string("https://parts.test"), t.path};
  Fixture() {
    // Otherwise "no client" would be the answer in the rows that get as far as busy_reason. The
    // client itself stays null.
    lib.client_refusal.reset();  // a state as if a client were there
  }
};

TEST(PartsLibraryState, PinStatus) {
  const PartRecord record = record_of(kKey);
  // The key stays the same and only the hash differs, which is enough to make the two records
  // unequal.
  PartRecord other_sha = record;
  other_sha.sha256 = std::string(64, 'b');
  const struct {
    std::string name;
    // Applied to the library of a new fixture just before the query. Some of these functions
    // capture the records above by reference, which works because they are called within this
    // test.
    std::function<void(PartsLibrary&)> set;
    PinState want;
  } cases[] = {
      {"no project", [](PartsLibrary& l) { l.project.reset(); }, S::NoProject{}},
      {"pull running", [](PartsLibrary& l) { l.downloads[kKey] = {false, false}; },
       S::Downloading{}},
      {"pull cancelled", [](PartsLibrary& l) { l.downloads[kKey] = {false, true}; },
       S::Checking{}},
      {"ended, check in flight",
       [](PartsLibrary& l) {
         l.downloads[kKey] = {true, false};
         l.pending_verification.insert(kKey);
         // With the ended mark and the pending key this completes what Checking needs. The two
         // cases that follow take the pending key away or change the kind of request, and both
         // fall back to UnverifiedDownload.
         l.in_flight = RequestInFlight{InFlightKind::scan_pins, {}};
       },
       S::Checking{}},
      {"ended, no check", [](PartsLibrary& l) { l.downloads[kKey] = {true, false}; },
       S::UnverifiedDownload{}},
      {"ended, pending but a refresh runs",
       [](PartsLibrary& l) {
         l.downloads[kKey] = {true, false};
         l.pending_verification.insert(kKey);
         // Only the kind differs from the case that gives Checking: a refresh does not verify a
         // pin.
         l.in_flight = RequestInFlight{InFlightKind::refresh, {}};
       },
       S::UnverifiedDownload{}},
      {"not scanned", [](PartsLibrary&) {},
       S::NotChecked{"This project's pins have not been checked yet."}},
      {"scan failed", [](PartsLibrary& l) { l.pin_scan = P::ScanFailed{"x"}; },
       S::NotChecked{"The last pin check failed: x"}},
      {"catalog changed",
       [&](PartsLibrary& l) {
         l.pin_scan = P::ScanComplete{{verified(kKey, record)}};
         // The pin was verified with record while the catalogue now lists other_sha. The wanted
         // state carries the pinned record, not the listed one.
         l.set_catalog({other_sha});
       },
       S::CatalogChanged{record}},
      {"verified, no catalogue",
       [&](PartsLibrary& l) { l.pin_scan = P::ScanComplete{{verified(kKey, record)}}; },
       S::Verified{"/p/parts/part-bracket-12/rev-r3/model.step"}},
      {"verified, same record",
       [&](PartsLibrary& l) {
         l.pin_scan = P::ScanComplete{{verified(kKey, record)}};
         // An equal record under the same key is no change, so the answer is the same as without a
         // catalogue.
         l.set_catalog({record});
       },
       S::Verified{"/p/parts/part-bracket-12/rev-r3/model.step"}},
      {"pin failed",
       [](PartsLibrary& l) {
         // The outer braces make the list of pins and the inner ones its single entry, a key with
         // its failed check.
         l.pin_scan = P::ScanComplete{{{kKey, PinCheck::Failed{"bad"}}}};
       },
       S::PinFailed{"bad"}},
      {"no pin after a complete scan", [](PartsLibrary& l) { l.pin_scan = P::ScanComplete{}; },
       S::NotDownloaded{}},
      {"no pin after an incomplete scan",
       [](PartsLibrary& l) { l.pin_scan = P::ScanIncomplete{{}, {"A", "B"}}; },
       S::NotChecked{"The last pin check was incomplete: A B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so marks and scans from one row cannot reach the next.
    Fixture f;
    c.set(f.lib);
    EXPECT_EQ(f.lib.pin_status(kKey), c.want);
  }
}

TEST(PartsLibraryState, DownloadRefusal) {
  const PartRecord record = record_of(kKey);
  PartRecord outdated = record;
  // Key and hash stay equal, so the cases with this copy show that a change in the notice alone is
  // noticed.
  outdated.notice = "An older notice.";
  const struct {
    std::string name;
    std::function<void(PartsLibrary&)> set;
    // The record a panel would pass in. It differs from the catalogue's only in the row with the
    // outdated copy.
    PartRecord asked;
    std::optional<std::string> want;
  } cases[] = {
      {"neither site nor project",
       [](PartsLibrary& l) {
         // Both are missing, and the sentence about the site is the one expected, so the site is
         // asked for first.
         l.site.reset();
         l.project.reset();
       },
       record, "No parts site is configured (Settings\u2026 or --parts-site), so nothing can be downloaded."},
      {"no project", [](PartsLibrary& l) { l.project.reset(); }, record,
       "No project folder is open (Open Project\u2026 or --project), so there is nowhere to keep a download."},
      {"missing project folder",
       [](PartsLibrary& l) {
         l.project = "/t/p";
         // The flag decides and the path only fills the sentence, so /t/p is not looked up on
         // disk.
         l.project_exists = false;
       },
       record, "The project folder /t/p does not exist."},
      {"downloading", [](PartsLibrary& l) { l.downloads[kKey] = {}; }, record,
       "This part is downloading now."},
      {"checking after a cancel", [](PartsLibrary& l) { l.downloads[kKey] = {false, true}; },
       record, "Checking this project after the cancelled download."},
      {"unverified", [](PartsLibrary& l) { l.downloads[kKey] = {true, false}; }, record,
       "Not verified since its download: check pins offline."},
      {"refused client",
       [&](PartsLibrary& l) {
         // The pins have not been scanned in this case either, so it also shows that the client's
         // refusal is told before the advice to check pins.
         l.client_refusal = "The parts client is not configured.";
         l.set_catalog({record});
       },
       record, "The parts client is not configured."},
      {"busy",
       [&](PartsLibrary& l) {
         // The key has no download mark, so the running request belongs to something else and gets
         // the general sentence.
         l.in_flight = RequestInFlight{InFlightKind::refresh, {}};
         l.set_catalog({record});
       },
       record, "Another library request is running."},
      {"stopping",
       [&](PartsLibrary& l) {
         // Nothing is in flight here: a cancelled request blocks a new one until it has stopped.
         l.stopping = RequestInFlight{InFlightKind::refresh, {}};
         l.set_catalog({record});
       },
       record, "The cancelled request is still stopping."},
      {"not checked", [&](PartsLibrary& l) { l.set_catalog({record}); }, record,
       "Whether this project already has it is not established. This project's pins have not "
       "been checked yet. Check pins offline first."},
      {"outdated copy",
       [&](PartsLibrary& l) {
         l.set_catalog({record});
         // A complete scan without pins would allow the pull, so only the comparison with the
         // catalogue can refuse it.
         l.pin_scan = P::ScanComplete{};
       },
       outdated, "This record is not in the current catalog. Refresh and review it again."},
      {"no catalogue", [](PartsLibrary& l) { l.pin_scan = P::ScanComplete{}; }, record,
       "This record is not in the current catalog. Refresh and review it again."},
      {"verified",
       [&](PartsLibrary& l) {
         l.set_catalog({record});
         l.pin_scan = P::ScanComplete{{verified(kKey, record)}};
       },
       record, "Already pinned and verified in this project."},
      {"catalog changed",
       [&](PartsLibrary& l) {
         l.set_catalog({record});
         // The record asked for equals the listed one and passes the catalogue comparison. The
         // pinned copy is the one that differs, which leads to CatalogChanged.
         l.pin_scan = P::ScanComplete{{verified(kKey, outdated)}};
       },
       record,
       "The catalog changed this pinned revision. The pin is kept; nothing here will replace it."},
      {"pin failed",
       [&](PartsLibrary& l) {
         l.set_catalog({record});
         l.pin_scan = P::ScanComplete{{{kKey, PinCheck::Failed{"bad"}}}};
       },
       record,
       "The pinned copy failed verification. The workbench never replaces a pin; check the "
       "project folder."},
      {"not downloaded",
       [&](PartsLibrary& l) {
         l.set_catalog({record});
         // The one row that allows a download: site, folder and client are in order, the record is
         // the listed one, and a complete scan found no pin for it.
         l.pin_scan = P::ScanComplete{};
       },
       record, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.set(f.lib);
    EXPECT_EQ(f.lib.download_refusal(c.asked), c.want);
  }
}

TEST(PartsLibraryState, ReasonsAndQueries) {
  // One fixture serves the whole test and its state builds up, so the order of the steps matters.
  Fixture f;
  PartsLibrary& l = f.lib;
  EXPECT_EQ(l.busy_reason(), std::nullopt);
  EXPECT_EQ(l.site_origin(), "https://parts.test");
  EXPECT_EQ(l.running_time(), std::nullopt);
  l.site.reset();
  EXPECT_EQ(l.refresh_unavailable_reason(),
            "No parts site is configured (Settings\u2026 or --parts-site), so the library makes no network "
            "requests.");
  l.project.reset();
  EXPECT_EQ(l.pin_check_unavailable_reason(), "No project folder is open (Open Project\u2026 or --project).");
  l.project = "/p";
  l.client_refusal = "refused";
  // The refusal and a running request hold together, and the refusal is told. The site is still
  // unset from above, which shows that a pin check does not ask for one.
  l.in_flight = RequestInFlight{InFlightKind::scan_pins, {}};
  EXPECT_EQ(l.pin_check_unavailable_reason(), "refused");

  const PartRecord a = record_of({"a", "1"}, "Pin");
  const PartRecord b = record_of({"b", "1"}, "Washer");
  l.set_catalog({a, b});
  // An incomplete scan still carries the pins it did find: one that the catalogue lists and one
  // that it does not.
  l.pin_scan = P::ScanIncomplete{{verified({"a", "1"}, a), {{"z", "9"}, PinCheck::Failed{"x"}}},
                                 {"A"}};
  // Compares addresses: the result points into the stored catalogue and is not a copy.
  EXPECT_EQ(l.find_catalog_record({"b", "1"}), &(*l.catalog)[1]);
  EXPECT_EQ(l.find_catalog_record({"b", "2"}), nullptr);
  ASSERT_NE(l.scanned_pin({"z", "9"}), nullptr);
  // Only the pin z is reported. The record b has no pin, but this list goes from pins to catalogue
  // and not the other way.
  EXPECT_EQ(l.pins_missing_from_catalog(),
            (std::vector<PinStatus>{{{"z", "9"}, PinCheck::Failed{"x"}}}));
  EXPECT_EQ(l.pin_label_with_catalog_note({"z", "9"}),
            "pin failed verification, not in the current catalog");
  EXPECT_EQ(l.pin_label_with_catalog_note({"a", "1"}), "available offline, verified");
  l.downloads[{"b", "1"}] = {true, true};
  // Inserted after b but expected before it, because the marks come back in key order. This one
  // has not ended and is listed all the same.
  l.downloads[{"a", "2"}] = {false, false};
  EXPECT_EQ(l.unverified_downloads(),
            (std::vector<std::pair<PartKey, DownloadMark>>{{{"a", "2"}, {false, false}},
                                                           {{"b", "1"}, {true, true}}}));
  EXPECT_TRUE(l.download_cancelled({"b", "1"}));
  // The mark on revision 2 of a says nothing about revision 1, which has none.
  EXPECT_FALSE(l.download_cancelled({"a", "1"}));
  // The stored keys are in lower case, so a search in capitals has to be lowered too before it can
  // find "Pin".
  l.search_text = "PIN";
  ASSERT_EQ(l.matching_records().size(), 1u);
  EXPECT_EQ(l.matching_records()[0]->id, "a");
  // Two terms have to match the same record: "wash" is part of its name and "b" is its id.
  l.search_text = "wash b";
  ASSERT_EQ(l.matching_records().size(), 1u);
  EXPECT_EQ(l.matching_records()[0]->id, "b");
  // White space alone gives no terms and so filters nothing out.
  l.search_text = " ";
  EXPECT_EQ(l.matching_records().size(), 2u);
  l.select({"b", "1"});
  EXPECT_EQ(l.selected, (PartKey{"b", "1"}));
}

TEST(PartsLibraryState, CreatedWithAClientOrARefusal) {
  platform::testing::ScratchFolder t("created");
  PartsClientSettings settings;
  settings.interpreter = "/usr/bin/python3";
  settings.client = "/c.py";
  // Creating the library does not run the client: no request has been made, so there is no running
  // time.
  const PartsLibrary with_client(ProcessClient{settings}, std::nullopt, t.path);
  EXPECT_NE(with_client.client, nullptr);
  EXPECT_FALSE(with_client.client_refusal.has_value());
  EXPECT_TRUE(with_client.project_exists);
  EXPECT_EQ(with_client.running_time(), std::nullopt);
  // The folder's path is given but nothing exists there, so the flag is false without the
  // constructor failing.
  const PartsLibrary refused(RefusingClient{"why"}, std::nullopt, t.path + "/missing");
  EXPECT_EQ(refused.client, nullptr);
  EXPECT_EQ(refused.busy_reason(), "why");
  EXPECT_FALSE(refused.project_exists);
  EXPECT_EQ(refused.pin_scan, PinScanState{P::NotScanned{}});
}

}  // namespace
}  // namespace hv::library
