/*
 * Turns pin and scan states into the words shown to the user, and matches typed search text
 * against records and pins. The functions depend on their arguments alone and keep no state. A
 * search takes two steps: search_terms cuts and lower-cases the typed text, then the match
 * functions look for each term in a key. That comparison is a plain byte search, so case is
 * levelled only because the terms and record_search_key go through the same desktop::lower_case.
 */
#include "workbench/library/library_texts.hpp"

#include <fmt/format.h>

#include "platform/desktop/unicode_icu.hpp"
#include "platform/overloaded.hpp"
#include "platform/unicode.hpp"
#include "workbench/ui/short_id.hpp"

namespace hv::library {

using S = PinState;
using ui::PaletteEntry;

// The variant's index picks the label, so kLabels has to follow the order of PinState's
// alternatives: Verified is index 6 and gets the seventh text. A new alternative needs its label
// at the same position.
std::string_view pin_state_label(const PinState& state) {
  constexpr std::string_view kLabels[] = {
      "no project folder",     "not checked",    "downloading",
      "checking this project", "not verified since its download",
      "not downloaded",        "available offline, verified",
      "pinned, catalog changed", "pin failed verification",
  };
  return kLabels[state.index()];
}

ColouredText pin_availability_text(const PinState& state, bool download_cancelled, bool listed,
                                   bool catalog_loaded) {
  // There is one handler per alternative and no catch-all, so an alternative added to PinState
  // does not compile here until it gets a sentence.
  ColouredText t = std::visit(
      platform::Overloaded{
          [](const S::NoProject&) {
            return ColouredText{"No project folder is configured, so nothing is pinned or listed.",
                                PaletteEntry::library_secondary_text};
          },
          [](const S::NotChecked& n) {
            return ColouredText{fmt::format("In this project: not checked. {}", n.note),
                                PaletteEntry::library_attention};
          },
          [](const S::Downloading&) {
            return ColouredText{"In this project: downloading now.",
                                PaletteEntry::library_attention};
          },
          [&](const S::Checking&) {
            // download_cancelled matters in this state alone; the other handlers ignore it.
            return ColouredText{download_cancelled
                                    ? "In this project: checking after the cancelled download."
                                    : "In this project: checking after its download.",
                                PaletteEntry::library_attention};
          },
          [](const S::UnverifiedDownload&) {
            return ColouredText{
                "In this project: Not verified since its download: check pins offline.",
                PaletteEntry::library_attention};
          },
          [](const S::NotDownloaded&) {
            return ColouredText{"In this project: not downloaded.",
                                PaletteEntry::library_secondary_text};
          },
          [](const S::Verified&) {
            return ColouredText{
                "In this project: available offline \u00b7 verified (ID, revision and SHA-256 "
                "checked by the parts client, no network).",
                PaletteEntry::library_success};
          },
          [](const S::CatalogChanged&) {
            return ColouredText{
                "Conflict: the catalog now describes this pinned revision differently. The pin "
                "is kept unchanged and nothing here will replace it.",
                PaletteEntry::library_error};
          },
          [](const S::PinFailed& f) {
            return ColouredText{
                fmt::format("In this project: the pin failed verification: {}", f.message),
                PaletteEntry::library_error};
          },
      },
      static_cast<const S::variant&>(state));
  // Without a loaded catalogue, listed is ignored, since a missing key then says nothing. The
  // sentence is added to whichever state was chosen, NoProject included, and leaves the colour as
  // it was.
  if (catalog_loaded && !listed) {
    t.text += " Not in the current catalog (withdrawn or unknown on the site); a local pin stays "
              "usable offline.";
  }
  return t;
}

std::string pin_scan_summary(const PinScanState& scan) {
  using P = PinScanState;
  const auto joined = [](const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
      if (!out.empty()) out += ' ';
      out += t;
    }
    return out;
  };
  return std::visit(
      platform::Overloaded{
          [](const P::NotScanned&) { return std::string("not checked"); },
          [](const P::ScanComplete& c) {
            if (c.pins.empty()) return std::string("none");
            std::string out;
            for (const PinStatus& pin : c.pins) {
              if (!out.empty()) out += ", ";
              out += fmt::format("{} ({})", key_text(pin.key),
                                 std::holds_alternative<PinCheck::Verified>(pin.state)
                                     ? "verified"
                                     : "failed verification");
            }
            return out;
          },
          [&](const P::ScanIncomplete& i) {
            // Pins that an incomplete scan did find are left out; only its texts are joined, with
            // a space between them.
            return fmt::format("incomplete check: {}", joined(i.incomplete));
          },
          [](const P::ScanFailed& f) { return fmt::format("check failed: {}", f.message); },
      },
      static_cast<const P::variant&>(scan));
}

std::vector<std::string> search_terms(std::string_view text) {
  std::vector<std::string> terms;
  std::size_t start = 0;
  std::size_t i = 0;
  // Adds the bytes from start up to end as a term. The end > start test drops the empty pieces
  // between neighbouring spaces, so a blank text gives no terms.
  const auto flush = [&](std::size_t end) {
    if (end > start) terms.push_back(desktop::lower_case(text.substr(start, end - start)));
  };
  while (i < text.size()) {
    const auto d = platform::decode_utf8_at(text, i);
    // A byte that does not decode stays inside the current term, since only valid white space ends
    // one.
    if (d.valid && platform::is_white_space(d.code_point)) {
      flush(i);
      start = i + d.length;
    }
    i += d.length;
  }
  flush(text.size());
  return terms;
}

std::string record_search_key(const PartRecord& record) {
  return desktop::lower_case(fmt::format("{} {}", record.id, record.name));
}

bool key_matches_search(std::string_view search_key, const std::vector<std::string>& terms) {
  // Each term is tested on its own as a substring, so order and word bounds do not matter: "12
  // bracket" is found in "bracket-12 bracket, 12 mm".
  for (const std::string& term : terms) {
    if (search_key.find(term) == std::string_view::npos) return false;
  }
  return true;
}

bool part_matches_search(const PartRecord& record, const std::vector<std::string>& terms) {
  if (terms.empty()) return true;
  return key_matches_search(record_search_key(record), terms);
}

bool pin_matches_search(const PinStatus& pin, const std::vector<std::string>& terms) {
  if (const auto* verified = std::get_if<PinCheck::Verified>(&pin.state)) {
    return part_matches_search(verified->record, terms);
  }
  // The ID is compared as it stands, without lower-casing; one that passes is_part_id has no
  // capitals. The failure message is not searched.
  return key_matches_search(pin.key.id, terms);
}

std::string short_sha256(std::string_view text) { return ui::short_id(text); }

}  // namespace hv::library
