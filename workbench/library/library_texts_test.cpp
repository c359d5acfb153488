/*
 * Checks the state texts, the scan summary, the search and the short SHA-256 form. Expected texts
 * are compared whole, so a changed word or space in one of them fails here. Labels and searches
 * are tables run in a loop, with SCOPED_TRACE naming the row that failed.
 */
#include "workbench/library/library_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv::library {
namespace {

using S = PinState;
using P = PinScanState;
using ui::PaletteEntry;

// The braces fill PartRecord by position. "r3" and "MIT" are the same in each record made here,
// which lets the search table show that revision and license are not searched.
PartRecord named(std::string id, std::string name) {
  return {std::move(id), "r3", std::move(name), std::string(64, 'a'), "MIT", "N.", "https://s"};
}

// One row per alternative, in PinState's order. As the label is looked up by position, two swapped
// labels would fail two rows.
TEST(LibraryTexts, Labels) {
  const struct {
    PinState state;
    const char* label;
  } cases[] = {
      {S::NoProject{}, "no project folder"},
      {S::NotChecked{"x"}, "not checked"},
      {S::Downloading{}, "downloading"},
      {S::Checking{}, "checking this project"},
      {S::UnverifiedDownload{}, "not verified since its download"},
      {S::NotDownloaded{}, "not downloaded"},
      {S::Verified{"/m"}, "available offline, verified"},
      {S::CatalogChanged{}, "pinned, catalog changed"},
      {S::PinFailed{"x"}, "pin failed verification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(pin_state_label(c.state), c.label);
  }
}

TEST(LibraryTexts, Availability) {
  const std::string verified =
      "In this project: available offline \u00b7 verified (ID, revision and SHA-256 checked by "
      "the parts client, no network).";
  const std::string withdrawn =
      " Not in the current catalog (withdrawn or unknown on the site); a local pin stays usable "
      "offline.";
  // The flags are download_cancelled, listed and catalog_loaded. A loaded catalogue without the
  // key adds the second sentence but keeps the success colour; the next call, with none loaded,
  // adds nothing. The parentheses keep the commas in the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(pin_availability_text(S::Verified{"/m"}, false, false, true),
            (ColouredText{verified + withdrawn, PaletteEntry::library_success}));
  EXPECT_EQ(pin_availability_text(S::Verified{"/m"}, false, false, false),
            (ColouredText{verified, PaletteEntry::library_success}));
  EXPECT_EQ(pin_availability_text(S::Checking{}, true, true, true),
            (ColouredText{"In this project: checking after the cancelled download.",
                          PaletteEntry::library_attention}));
  EXPECT_EQ(pin_availability_text(S::Checking{}, false, true, true).text,
            "In this project: checking after its download.");
  EXPECT_EQ(pin_availability_text(S::NotChecked{"Why."}, false, true, true),
            (ColouredText{"In this project: not checked. Why.", PaletteEntry::library_attention}));
  EXPECT_EQ(pin_availability_text(S::PinFailed{"bad"}, false, true, true),
            (ColouredText{"In this project: the pin failed verification: bad",
                          PaletteEntry::library_error}));
  EXPECT_EQ(pin_availability_text(S::NoProject{}, false, true, true).colour,
            PaletteEntry::library_secondary_text);
  EXPECT_EQ(pin_availability_text(S::UnverifiedDownload{}, false, true, true).text,
            "In this project: Not verified since its download: check pins offline.");
  // The library's roles are its own rows of the palette.
  EXPECT_EQ(static_cast<int>(PaletteEntry::library_attention), 20);
  // These compare the enumerators' numeric values, so inserting a palette entry ahead of them can
  // fail here though no text has changed.
  EXPECT_EQ(static_cast<int>(PaletteEntry::library_error), 21);
  EXPECT_EQ(static_cast<int>(PaletteEntry::library_hover_fill), 5);
}

TEST(LibraryTexts, ScanSummary) {
  const PartRecord r = named("bracket-12", "B");
  EXPECT_EQ(pin_scan_summary(P::NotScanned{}), "not checked");
  EXPECT_EQ(pin_scan_summary(P::ScanComplete{}), "none");
  // The failed pin's message "x" does not reach the summary; its state shows only as "failed
  // verification".
  EXPECT_EQ(pin_scan_summary(P::ScanComplete{{{{"bracket-12", "r3"}, PinCheck::Verified{"/m", r}},
                                              {{"washer-m8", "1"}, PinCheck::Failed{"x"}}}}),
            "bracket-12 revision r3 (verified), washer-m8 revision 1 (failed verification)");
  EXPECT_EQ(pin_scan_summary(P::ScanIncomplete{{{{"a", "1"}, PinCheck::Failed{"x"}}}, {"A", "B"}}),
            "incomplete check: A B");
  EXPECT_EQ(pin_scan_summary(P::ScanFailed{"x"}), "check failed: x");
}

TEST(LibrarySearch, Table) {
  const struct {
    std::string search;
    PartRecord record;
    bool match;
  } cases[] = {
      {"BRACKET 12", named("bracket-12", "Bracket, 12 mm"), true},
      {"12 bracket", named("bracket-12", "Bracket, 12 mm"), true},
      {"bracket nut", named("bracket-12", "Bracket, 12 mm"), false},
      {"mit", named("bracket-12", "Bracket, 12 mm"), false},
      {"r3", named("bracket-12", "Bracket, 12 mm"), false},
      {" ", named("bracket-12", "Bracket, 12 mm"), true},
      {"", named("bracket-12", "Bracket, 12 mm"), true},
      {"\u00c9CROU", named("nut-8", "\u00e9crou M8"), true},
      {"\u039f\u0394\u039f\u03a3", named("road-1", "\u03bf\u03b4\u03bf\u03c2"), true},
      {"\u0130NOX", named("bolt-1", "\u0130nox"), true},
      {"inox", named("bolt-1", "\u0130nox"), false},
      {"12\u3000BRACKET", named("bracket-12", "Bracket, 12 mm"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(part_matches_search(c.record, search_terms(c.search)), c.match);
  }
  // Tab and no-break space stand side by side, as do two plain spaces; neither pair yields an
  // empty term, nor do the ends.
  EXPECT_EQ(search_terms(" a\t\u00a0B  c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(search_terms(" \n ").empty());
}

TEST(LibrarySearch, Pins) {
  // "ket-1" lies inside the ID "bracket-12", while "Washer" is only the failure message.
  const PinStatus failed{{"bracket-12", "r3"}, PinCheck::Failed{"Washer"}};
  EXPECT_TRUE(pin_matches_search(failed, search_terms("KET-1")));
  EXPECT_FALSE(pin_matches_search(failed, search_terms("washer")));
  EXPECT_TRUE(pin_matches_search(failed, {}));
  // "angle" can only come from the verified record's name, as the ID is just "a".
  const PinStatus verified{{"a", "1"}, PinCheck::Verified{"/m", named("a", "Angle")}};
  EXPECT_TRUE(pin_matches_search(verified, search_terms("angle")));
  EXPECT_FALSE(pin_matches_search(verified, search_terms("bracket")));
}

TEST(LibraryTexts, ShortSha256) {
  EXPECT_EQ(short_sha256(std::string(64, 'f')), std::string(12, 'f'));
  EXPECT_EQ(short_sha256("01234567"), "01234567");
}

}  // namespace
}  // namespace hv::library
