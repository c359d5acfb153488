// The fixed texts of the parts library's panels: the state of a part revision in this project
// (`PinState`) as a short label and as a sentence with its colour role, the one-line summary of
// the last pin check, the local search over the catalogue and the pins, and the short form of a
// SHA-256. Nothing here fails.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workbench/library/library_records.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::library {

// The variants of `PinState`, in this order.
namespace pin_states {
struct NoProject {
  friend bool operator==(const NoProject&, const NoProject&) = default;
};
// Nothing is known of the revision's pin; the note says why.
struct NotChecked {
  std::string note;
  friend bool operator==(const NotChecked&, const NotChecked&) = default;
};
struct Downloading {
  friend bool operator==(const Downloading&, const Downloading&) = default;
};
// The pin check after its download runs, or its cancelled pull is still stopping.
struct Checking {
  friend bool operator==(const Checking&, const Checking&) = default;
};
struct UnverifiedDownload {
  friend bool operator==(const UnverifiedDownload&, const UnverifiedDownload&) = default;
};
struct NotDownloaded {
  friend bool operator==(const NotDownloaded&, const NotDownloaded&) = default;
};
struct Verified {
  std::string model;
  friend bool operator==(const Verified&, const Verified&) = default;
};
// Verified, but the loaded catalogue's record of the key differs from the pinned one.
struct CatalogChanged {
  PartRecord pinned;
  friend bool operator==(const CatalogChanged&, const CatalogChanged&) = default;
};
struct PinFailed {
  std::string message;
  friend bool operator==(const PinFailed&, const PinFailed&) = default;
};
}  // namespace pin_states

struct PinState
    : std::variant<pin_states::NoProject, pin_states::NotChecked, pin_states::Downloading,
                   pin_states::Checking, pin_states::UnverifiedDownload, pin_states::NotDownloaded,
                   pin_states::Verified, pin_states::CatalogChanged, pin_states::PinFailed> {
  using NoProject = pin_states::NoProject;
  using NotChecked = pin_states::NotChecked;
  using Downloading = pin_states::Downloading;
  using Checking = pin_states::Checking;
  using UnverifiedDownload = pin_states::UnverifiedDownload;
  using NotDownloaded = pin_states::NotDownloaded;
  using Verified = pin_states::Verified;
  using CatalogChanged = pin_states::CatalogChanged;
  using PinFailed = pin_states::PinFailed;
  using variant::variant;
  friend bool operator==(const PinState&, const PinState&) = default;
};

// "not checked", "available offline, verified" and the rest.
[[nodiscard]] std::string_view pin_state_label(const PinState& state);

// A sentence and the palette role it is drawn in.
struct ColouredText {
  std::string text;
  ui::PaletteEntry colour = ui::PaletteEntry::library_text;
  friend bool operator==(const ColouredText&, const ColouredText&) = default;
};

// The Part details panel's sentence on the revision in this project; when a catalogue is loaded
// that does not list the key, the "Not in the current catalog" sentence follows.
[[nodiscard]] ColouredText pin_availability_text(const PinState& state, bool download_cancelled,
                                                 bool listed, bool catalog_loaded);

// The variants of `PinScanState`: the outcome of the last pin scan.
namespace pin_scans {
struct NotScanned {
  friend bool operator==(const NotScanned&, const NotScanned&) = default;
};
struct ScanComplete {
  std::vector<PinStatus> pins;
  friend bool operator==(const ScanComplete&, const ScanComplete&) = default;
};
struct ScanIncomplete {
  std::vector<PinStatus> pins;
  std::vector<std::string> incomplete;
  friend bool operator==(const ScanIncomplete&, const ScanIncomplete&) = default;
};
struct ScanFailed {
  std::string message;
  friend bool operator==(const ScanFailed&, const ScanFailed&) = default;
};
}  // namespace pin_scans

struct PinScanState : std::variant<pin_scans::NotScanned, pin_scans::ScanComplete,
                                   pin_scans::ScanIncomplete, pin_scans::ScanFailed> {
  using NotScanned = pin_scans::NotScanned;
  using ScanComplete = pin_scans::ScanComplete;
  using ScanIncomplete = pin_scans::ScanIncomplete;
  using ScanFailed = pin_scans::ScanFailed;
  using variant::variant;
  friend bool operator==(const PinScanState&, const PinScanState&) = default;
};

// "not checked", "none", "bracket-12 revision r3 (verified), …", "incomplete check: …" or
// "check failed: …".
[[nodiscard]] std::string pin_scan_summary(const PinScanState& scan);

// The search text split at runs of White_Space, each piece fully lower-cased (root locale).
[[nodiscard]] std::vector<std::string> search_terms(std::string_view text);

// The lower-cased "{id} {name}" a record is searched in.
[[nodiscard]] std::string record_search_key(const PartRecord& record);

// Every term occurs in the record's search key (no terms: true).
[[nodiscard]] bool part_matches_search(const PartRecord& record,
                                       const std::vector<std::string>& terms);
// The same over a search key made once by record_search_key.
[[nodiscard]] bool key_matches_search(std::string_view search_key,
                                      const std::vector<std::string>& terms);

// A verified pin as its record; a failed pin by its part ID alone.
[[nodiscard]] bool pin_matches_search(const PinStatus& pin, const std::vector<std::string>& terms);

// The first 12 characters of a SHA-256 text, or the whole text when it is not longer (or byte
// 12 continues a character).
[[nodiscard]] std::string short_sha256(std::string_view text);

}  // namespace hv::library
