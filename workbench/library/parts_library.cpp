/*
 * Derives what the panels show from the state the library holds: the state of a revision, the
 * sentence that says why an action is unavailable, and the lists for the search and for missing
 * pins. pin_status is the centre: it weighs the project, the download marks, the last scan and the
 * catalogue in that order, and download_refusal and the pin label build on its answer. Answers are
 * worked out at the call, except for the search keys that set_catalog prepares. Record and pin
 * pointers point into catalog and pin_scan, so they hold only until those are replaced.
 */
#include "workbench/library/parts_library.hpp"

#include <fmt/format.h>

#include "platform/overloaded.hpp"
#include "platform/paths.hpp"
#include "workbench/library/parts_site.hpp"

namespace hv::library {
namespace {

// Shared by pin_status and pin_scan_note, so that both give the same sentence.
constexpr std::string_view kNotScannedNote = "This project's pins have not been checked yet.";

// Null means that there is no list, because no scan was made or it failed. An empty list means
// that a scan ran and reported no pins, and callers rely on the difference.
const std::vector<PinStatus>* scan_pins(const PinScanState& scan) {
  if (const auto* c = std::get_if<PinScanState::ScanComplete>(&scan)) return &c->pins;
  if (const auto* i = std::get_if<PinScanState::ScanIncomplete>(&scan)) return &i->pins;
  return nullptr;
}

}  // namespace

// project_exists is worked out from the member project, because the parameter has been moved from
// by then. This needs project to stay declared before project_exists in the class.
PartsLibrary::PartsLibrary(LibrarySetup setup, std::optional<std::string> site_address,
                           std::optional<std::string> project_folder)
    : site(std::move(site_address)),
      project(std::move(project_folder)),
      project_exists(project && platform::is_existing_folder(*project)) {
  // Exactly one of client_refusal and client is set here, and busy_reason relies on the refusal to
  // tell that there is no client.
  if (auto* refusing = std::get_if<RefusingClient>(&setup)) {
    client_refusal = std::move(refusing->sentence);
  } else {
    client = std::make_unique<ProcessLibraryClient>(std::get<ProcessClient>(setup).settings);
  }
}

// Keeps catalog_keys_[i] the key of record i, which matching_records relies on. A catalogue
// assigned to the field directly would leave the old keys in place.
void PartsLibrary::set_catalog(std::vector<PartRecord> records) {
  catalog_keys_.clear();
  catalog_keys_.reserve(records.size());
  // The keys are read from records, so they have to be made before the move below empties it.
  for (const PartRecord& r : records) catalog_keys_.push_back(record_search_key(r));
  catalog = std::move(records);
}

// The first rule that applies gives the answer, so the order of the steps is the order of
// precedence.
PinState PartsLibrary::pin_status(const PartKey& key) const {
  if (!project) return PinState::NoProject{};
  // A download mark outranks the scan, which may be older than the download and would then report
  // the revision as not downloaded.
  if (const auto it = downloads.find(key); it != downloads.end()) {
    const DownloadMark& mark = it->second;
    if (!mark.ended) {
      // A cancelled run that has not ended yet reads as Checking, since what it left in the
      // project is not known.
      return mark.cancelled ? PinState{PinState::Checking{}} : PinState{PinState::Downloading{}};
    }
    // Checking needs both the key waiting for verification and a pin scan in flight. If a refresh
    // is in flight, the same key reads as UnverifiedDownload.
    const bool checking = pending_verification.contains(key) && in_flight &&
                          in_flight->kind == InFlightKind::scan_pins;
    return checking ? PinState{PinState::Checking{}} : PinState{PinState::UnverifiedDownload{}};
  }
  if (std::holds_alternative<PinScanState::NotScanned>(pin_scan)) {
    return PinState::NotChecked{std::string(kNotScannedNote)};
  }
  if (std::holds_alternative<PinScanState::ScanFailed>(pin_scan)) {
    return PinState::NotChecked{*pin_scan_note()};
  }
  const PinStatus* pin = scanned_pin(key);
  if (pin == nullptr) {
    // Only a complete scan proves that a pin is absent. After an incomplete one the pin may merely
    // have been missed.
    if (std::holds_alternative<PinScanState::ScanComplete>(pin_scan)) {
      return PinState::NotDownloaded{};
    }
    // The other three scan states have returned by now, so the scan is incomplete and its note has
    // a value.
    return PinState::NotChecked{*pin_scan_note()};
  }
  if (const auto* failed = std::get_if<PinCheck::Failed>(&pin->state)) {
    return PinState::PinFailed{failed->message};
  }
  // Failed was answered above, so Verified has to be what is left; std::get throws on anything
  // else.
  const auto& verified = std::get<PinCheck::Verified>(pin->state);
  const PartRecord* listed = find_catalog_record(key);
  // The whole record is compared, so a changed hash or notice under the same id and revision
  // counts as a change. A revision that the catalogue does not list has nothing to differ from and
  // stays verified.
  if (listed != nullptr && *listed != verified.record) {
    return PinState::CatalogChanged{verified.record};
  }
  return PinState::Verified{verified.model};
}

std::optional<std::string> PartsLibrary::busy_reason() const {
  if (client_refusal) return client_refusal;
  if (in_flight) return std::string("Another library request is running.");
  if (stopping) return std::string("The cancelled request is still stopping.");
  return std::nullopt;
}

std::optional<std::string> PartsLibrary::refresh_unavailable_reason() const {
  // Asked before busy_reason, because waiting for another request would not help while no site is
  // set.
  if (!site) {
    return std::string(
        "No parts site is configured (Settings\u2026 or --parts-site), so the library makes no "
        "network requests.");
  }
  return busy_reason();
}

std::optional<std::string> PartsLibrary::pin_check_unavailable_reason() const {
  // The site is not looked at here, so pins can be checked without one.
  if (!project) {
    return std::string("No project folder is open (Open Project\u2026 or --project).");
  }
  return busy_reason();
}

// Reasons that lie in the setup come first, then those of this revision, then those of the client
// and the catalogue.
std::optional<std::string> PartsLibrary::download_refusal(const PartRecord& record) const {
  using S = PinState;
  if (!site) {
    return std::string(
        "No parts site is configured (Settings\u2026 or --parts-site), so nothing can be "
        "downloaded.");
  }
  if (!project) {
    return std::string(
        "No project folder is open (Open Project\u2026 or --project), so there is nowhere to keep "
        "a download.");
  }
  // Uses the flag the constructor set, so the file system is not asked again at this point.
  if (!project_exists) return fmt::format("The project folder {} does not exist.", *project);
  const PartKey key = record_key(record);
  // Worked out before busy_reason is asked. While this part is being pulled its own request is the
  // one in flight, and the answer would otherwise speak of another request.
  const PinState state = pin_status(key);
  if (std::holds_alternative<S::Downloading>(state)) return std::string("This part is downloading now.");
  if (std::holds_alternative<S::Checking>(state)) {
    // Checking is reached both by a cancelled pull that has not ended and by the scan after a
    // pull, so the mark decides the wording.
    return std::string(download_cancelled(key) ? "Checking this project after the cancelled download."
                                               : "Checking this project after its download.");
  }
  if (std::holds_alternative<S::UnverifiedDownload>(state)) {
    return std::string("Not verified since its download: check pins offline.");
  }
  if (auto busy = busy_reason()) return busy;
  const PartRecord* listed = find_catalog_record(key);
  // A caller may hold a copy from an earlier catalogue. The same id and revision with an older
  // notice is refused, and so is any record while no catalogue is loaded.
  if (listed == nullptr || *listed != record) {
    return std::string("This record is not in the current catalog. Refresh and review it again.");
  }
  // The setup is complete, the client is free and the record is current, so only the pin state is
  // left to decide. NotDownloaded alone allows the pull.
  return std::visit(
      platform::Overloaded{
          [](const S::NotChecked& n) -> std::optional<std::string> {
            return fmt::format(
                "Whether this project already has it is not established. {} Check pins offline "
                "first.",
                n.note);
          },
          [](const S::NotDownloaded&) -> std::optional<std::string> { return std::nullopt; },
          [](const S::Verified&) -> std::optional<std::string> {
            return std::string("Already pinned and verified in this project.");
          },
          [](const S::CatalogChanged&) -> std::optional<std::string> {
            return std::string(
                "The catalog changed this pinned revision. The pin is kept; nothing here will "
                "replace it.");
          },
          [](const S::PinFailed&) -> std::optional<std::string> {
            return std::string(
                "The pinned copy failed verification. The workbench never replaces a pin; check "
                "the project folder.");
          },
          // NoProject, Downloading, Checking and UnverifiedDownload were answered above.
          [](const auto&) -> std::optional<std::string> { return std::nullopt; },
      },
      static_cast<const S::variant&>(state));
}

// None is returned for a complete scan only. pin_status dereferences the note in the other states,
// so those have to keep giving a text.
std::optional<std::string> PartsLibrary::pin_scan_note() const {
  using P = PinScanState;
  return std::visit(
      platform::Overloaded{
          [](const P::NotScanned&) -> std::optional<std::string> {
            return std::string(kNotScannedNote);
          },
          [](const P::ScanComplete&) -> std::optional<std::string> { return std::nullopt; },
          [](const P::ScanIncomplete& i) -> std::optional<std::string> {
            std::string joined;
            for (const std::string& t : i.incomplete) {
              // One space goes between the texts and none before the first: "A" and "B" give "A
              // B".
              if (!joined.empty()) joined += ' ';
              joined += t;
            }
            return fmt::format("The last pin check was incomplete: {}", joined);
          },
          [](const P::ScanFailed& f) -> std::optional<std::string> {
            return fmt::format("The last pin check failed: {}", f.message);
          },
      },
      static_cast<const P::variant&>(pin_scan));
}

const PartRecord* PartsLibrary::find_catalog_record(const PartKey& key) const {
  if (!catalog) return nullptr;
  for (const PartRecord& r : *catalog) {
    // Id and revision both have to match. If a catalogue listed the same pair twice, the first one
    // would be found.
    if (r.id == key.id && r.revision == key.revision) return &r;
  }
  return nullptr;
}

// Null covers both a missing list and a list without the key. A caller that needs to know which
// has to look at pin_scan, as pin_status does.
const PinStatus* PartsLibrary::scanned_pin(const PartKey& key) const {
  const auto* pins = scan_pins(pin_scan);
  if (pins == nullptr) return nullptr;
  for (const PinStatus& pin : *pins) {
    if (pin.key == key) return &pin;
  }
  return nullptr;
}

std::vector<const PartRecord*> PartsLibrary::matching_records() const {
  std::vector<const PartRecord*> found;
  if (!catalog) return found;
  // Split once for all records. A blank search text gives no terms, and then the whole catalogue
  // matches.
  const auto terms = search_terms(search_text);
  for (std::size_t i = 0; i < catalog->size(); ++i) {
    if (key_matches_search(catalog_keys_[i], terms)) found.push_back(&(*catalog)[i]);
  }
  return found;
}

// Returns the marks of running downloads as well as ended ones, in key order because the map is
// sorted.
std::vector<std::pair<PartKey, DownloadMark>> PartsLibrary::unverified_downloads() const {
  return {downloads.begin(), downloads.end()};
}

std::vector<PinStatus> PartsLibrary::pins_missing_from_catalog() const {
  std::vector<PinStatus> missing;
  const auto* pins = scan_pins(pin_scan);
  // Without a catalogue there is nothing to compare with, and the list stays empty instead of
  // naming all pins as missing.
  if (!catalog || pins == nullptr) return missing;
  for (const PinStatus& pin : *pins) {
    if (find_catalog_record(pin.key) == nullptr) missing.push_back(pin);
  }
  return missing;
}

bool PartsLibrary::download_cancelled(const PartKey& key) const {
  const auto it = downloads.find(key);
  // A key without a mark was not pulled, so it counts as not cancelled.
  return it != downloads.end() && it->second.cancelled;
}

std::optional<std::string> PartsLibrary::site_origin() const {
  if (!site) return std::nullopt;
  return parts_site_origin(*site);
}

std::optional<std::chrono::steady_clock::duration> PartsLibrary::running_time() const {
  // A library that was given a refusal has no client to ask.
  if (!client) return std::nullopt;
  return client->elapsed();
}

std::string PartsLibrary::pin_label_with_catalog_note(const PartKey& key) const {
  std::string label(pin_state_label(pin_status(key)));
  if (catalog && find_catalog_record(key) == nullptr) label += ", not in the current catalog";
  return label;
}

}  // namespace hv::library
