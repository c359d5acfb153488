// The library's actions on the window's thread and what each finished request does to the state.
// A download is never trusted on the client's word: every pull whose run is over is followed by
// an offline check of all pins, and nothing here replaces, repairs or removes a pin.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "workbench/library/parts_library.hpp"

namespace hv::library {
namespace {

// Ends the notice of a download that no pin check follows at once.
constexpr std::string_view kNotVerified = "Not verified since its download: check pins offline.";

bool holds_scan(const std::optional<RequestInFlight>& what) {
  return what && what->kind == InFlightKind::scan_pins;
}

}  // namespace

// Hands a request to the client and records it as in flight. If the client refuses it, the reason
// becomes the notice and in_flight stays as it was; without a client nothing changes at all.
bool PartsLibrary::submit_request(LibraryRequest request, RequestInFlight what) {
  if (!client) return false;
  // Read before the request is moved into the client.
  const bool scan = std::holds_alternative<LibraryRequest::ScanPins>(request);
  if (auto submitted = client->submit(std::move(request)); !submitted) {
    notice = parts_client_error_text(submitted.error());
    notice_ok = false;
    return false;
  }
  in_flight = std::move(what);
  if (scan) {
    // The scan answers for the downloads marked at this moment. The marks themselves stay in
    // `downloads` until a complete scan settles them, so a scan that fails or is cancelled loses
    // none.
    pending_verification.clear();
    for (const auto& [key, mark] : downloads) pending_verification.insert(key);
  }
  return true;
}

bool PartsLibrary::start_refresh() {
  if (!site || busy_reason()) return false;
  return submit_request(LibraryRequest::Refresh{}, RequestInFlight{InFlightKind::refresh, {}});
}

bool PartsLibrary::start_pin_scan() {
  if (!project || busy_reason()) return false;
  return submit_request(LibraryRequest::ScanPins{}, RequestInFlight{InFlightKind::scan_pins, {}});
}

void PartsLibrary::scan_pins_at_start() {
  if (project && !busy_reason()) static_cast<void>(start_pin_scan());
}

// Marks the download first and submits it second, so that even a pull that did not start leaves a
// mark for the next scan to settle. A refusal comes before the mark and leaves no trace.
bool PartsLibrary::start_pull(const PartRecord& record) {
  if (download_refusal(record)) return false;
  const PartKey key = record_key(record);
  downloads[key] = DownloadMark{};
  if (submit_request(LibraryRequest::Pull{key, record.license, record.sha256},
                     RequestInFlight{InFlightKind::pull, key})) {
    return true;
  }
  // No run will report back for this key, so its download counts as ended here.
  downloads[key].ended = true;
  if (notice) {
    notice = fmt::format("Download of {} did not start: {} {}", key_text(key), *notice, kNotVerified);
  }
  return false;
}

// Moves the request from in_flight to stopping and returns without waiting. The client's answer
// comes later through poll(), which clears stopping and, for a pull, starts the pin check. A
// second call finds nothing in flight and changes nothing.
bool PartsLibrary::cancel() {
  if (!in_flight) return false;
  // Moving out of an optional leaves it engaged, hence the reset that follows.
  RequestInFlight taken = std::move(*in_flight);
  in_flight.reset();
  if (client) client->cancel();
  std::string sentence;
  switch (taken.kind) {
    case InFlightKind::refresh:
      sentence = "Refresh cancelled. The index shown is unchanged.";
      break;
    case InFlightKind::scan_pins:
      // This scan will give no verdict. The marks in `downloads` remain for a later scan, and
      // awaited_pull is dropped so that the later scan does not take the notice it finds for that
      // pull's outcome.
      pending_verification.clear();
      awaited_pull.reset();
      sentence = downloads.empty()
                     ? std::string("Pin check cancelled. The pin list shown is from the last check.")
                     : fmt::format("Pin check cancelled. {} part(s) not verified since their "
                                   "download: check pins offline.",
                                   downloads.size());
      break;
    case InFlightKind::pull:
      // The mark remembers the cancel, and apply_pins chooses its wording by it once the check
      // shows whether a pin was written after all.
      if (auto it = downloads.find(taken.key); it != downloads.end()) it->second.cancelled = true;
      sentence = fmt::format("Download of {} cancelled; checking this project\u2026",
                             key_text(taken.key));
      break;
  }
  stopping = std::move(taken);
  notice = std::move(sentence);
  notice_ok = false;
  return true;
}

// Follows a pull that finished, failed or was cancelled. The caller must have cleared in_flight or
// stopping first, or the library would still be busy and the scan refused.
void PartsLibrary::after_download(const PartKey& key) {
  if (auto it = downloads.find(key); it != downloads.end()) it->second.ended = true;
  if (start_pin_scan()) return;
  std::string reason;
  if (!project) {
    reason = "No project folder is open (Open Project\u2026 or --project).";
  } else if (auto busy = busy_reason()) {
    reason = std::move(*busy);
  } else {
    reason = "The pin check could not start.";
  }
  // The pull's own outcome stays in front, followed by why no check runs.
  notice = fmt::format("{} {} {}", notice.value_or(""), reason, kNotVerified);
  notice_ok = false;
}

// Stores the scan's result and reports on the downloads it was to confirm. A complete scan settles
// each of them, whether its pin is verified, failed or absent; an incomplete one settles none and
// leaves the marks for the next scan.
void PartsLibrary::apply_pins(const LibraryReply::Pins& reply) {
  if (reply.incomplete.empty()) {
    pin_scan = PinScanState::ScanComplete{reply.pins};
  } else {
    pin_scan = PinScanState::ScanIncomplete{reply.pins, reply.incomplete};
  }
  // Taken out and cleared before the early returns below, so that nothing carries over into a
  // later scan. A moved-from set or optional is not sure to be empty, hence the explicit clear and
  // reset.
  const std::set<PartKey> pending = std::move(pending_verification);
  pending_verification.clear();
  const std::optional<PartKey> awaited = std::move(awaited_pull);
  awaited_pull.reset();
  const bool awaited_ok = awaited_pull_ok;
  awaited_pull_ok = false;
  // With no download to confirm, the notice of an earlier action stays.
  if (pending.empty()) return;
  if (!reply.incomplete.empty()) {
    notice = fmt::format("{} part(s) not verified since their download: {}", downloads.size(),
                         pin_scan_note().value_or(""));
    notice_ok = false;
    return;
  }
  bool all_verified = true;
  std::vector<std::string> sentences;
  for (const PartKey& key : pending) {
    const auto it = downloads.find(key);
    if (it == downloads.end()) continue;
    // Copied before the erase, which invalidates the iterator.
    const bool cancelled = it->second.cancelled;
    downloads.erase(it);
    const PinStatus* pin = scanned_pin(key);
    const auto* verified = pin ? std::get_if<PinCheck::Verified>(&pin->state) : nullptr;
    const auto* failed = pin ? std::get_if<PinCheck::Failed>(&pin->state) : nullptr;
    if (verified == nullptr) all_verified = false;
    // The pull's own notice already says that the part was downloaded and verified, and the check
    // agrees. If this is the one pending key, no sentence is added and that notice stays.
    if (awaited == key && awaited_ok && verified != nullptr && !cancelled) continue;
    const std::string k = key_text(key);
    if (!cancelled) {
      if (verified != nullptr) {
        sentences.push_back(fmt::format(
            "Checked offline: {} is pinned and verified in this project. Nothing was inserted "
            "into the part.",
            k));
      } else if (failed != nullptr) {
        sentences.push_back(fmt::format(
            "Checked offline: {} has a pin that failed verification ({}); it is left as found.", k,
            failed->message));
      } else {
        sentences.push_back(fmt::format("Checked offline: this project has no pin for {}.", k));
      }
    } else if (verified != nullptr) {
      sentences.push_back(fmt::format(
          "The cancel for {} arrived too late: the client had already finished. The pin is "
          "present and verified offline, and it is kept ({}).",
          k, verified->model));
    } else if (failed != nullptr) {
      sentences.push_back(fmt::format(
          "Download of {} cancelled. A pin for it is present but failed verification ({}); it is "
          "left as found.",
          k, failed->message));
    } else {
      sentences.push_back(
          fmt::format("Download of {} cancelled. Checked offline: this project has no pin for it.",
                      k));
    }
  }
  if (sentences.empty()) return;
  std::string text;
  // A failed pull keeps its message in front of the check's findings, and the notice is then not
  // ok even if a verified pin turns up.
  const bool keep_failure = awaited && !awaited_ok;
  if (keep_failure) text = notice.value_or("") + " ";
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    if (i > 0) text += ' ';
    text += sentences[i];
  }
  notice = std::move(text);
  notice_ok = all_verified && !keep_failure;
}

// Takes at most one finished request from the client and applies it. For a pull this also starts
// the pin check within the same call, so the library does not look idle between the two.
void PartsLibrary::poll() {
  if (!client) return;
  std::optional<FinishedRequest> finished = client->poll();
  if (!finished) return;
  const LibraryRequest& request = finished->request;
  const LibraryResult& result = finished->result;
  const auto* pull = std::get_if<LibraryRequest::Pull>(&request);
  // A cancelled request was already moved to stopping, so in_flight is not touched here.
  if (!result && std::holds_alternative<PartsClientError::Cancelled>(result.error())) {
    stopping.reset();
    if (pull != nullptr) after_download(pull->key);
    return;
  }
  // Cleared before the result is handled, because after_download starts a new request.
  in_flight.reset();
  if (std::holds_alternative<LibraryRequest::Refresh>(request)) {
    if (!result) {
      // A failed refresh keeps the earlier index and marks it stale; without one there is nothing
      // to mark.
      catalog_stale = catalog.has_value();
      notice = fmt::format("Refresh failed. {}{}", parts_client_error_text(result.error()),
                           catalog ? " The index shown is from the last successful refresh." : "");
      notice_ok = false;
      return;
    }
    set_catalog(std::get<LibraryReply::Catalog>(*result).records);
    catalog_stale = false;
    // Counted over the new catalogue: one pinned revision whose digest has changed on the site
    // gives "1 pinned revision(s) differ".
    std::size_t changed = 0;
    for (const PartRecord& r : *catalog) {
      if (std::holds_alternative<PinState::CatalogChanged>(pin_status(record_key(r)))) ++changed;
    }
    std::string text = fmt::format("Catalog refreshed from {}: {} part revision(s). Pins were not changed.",
                                   site_origin().value_or(""), catalog->size());
    if (changed != 0) {
      text += fmt::format(" {} pinned revision(s) differ in the catalog; the pins are kept.", changed);
    }
    notice = std::move(text);
    notice_ok = true;
    return;
  }
  if (std::holds_alternative<LibraryRequest::ScanPins>(request)) {
    if (!result) {
      const std::string error = parts_client_error_text(result.error());
      pin_scan = PinScanState::ScanFailed{error};
      awaited_pull.reset();
      awaited_pull_ok = false;
      // Noted before the clear, since a failed scan changes the notice just when downloads were
      // waiting for it.
      const bool had_pending = !pending_verification.empty();
      pending_verification.clear();
      if (had_pending) {
        notice = fmt::format("{} part(s) not verified since their download: the pin check failed: {}",
                             downloads.size(), error);
        notice_ok = false;
      }
      return;
    }
    apply_pins(std::get<LibraryReply::Pins>(*result));
    return;
  }
  // Refresh and scan have returned above, so the request is a pull and `pull` is not null.
  const PartKey key = pull->key;
  const std::string k = key_text(key);
  bool ok = false;
  if (result) {
    notice = fmt::format("Downloaded and verified {} into {}. Nothing was inserted into the part.", k,
                         std::get<LibraryReply::Pulled>(*result).path);
    notice_ok = true;
    ok = true;
  } else {
    const auto* failed = std::get_if<PartsClientError::Failed>(&result.error());
    // The client's message text decides the wording: a part the site does not know is told apart
    // from other failures.
    if (failed != nullptr && failed->message.find("Unknown part or revision") != std::string::npos) {
      notice = fmt::format("{} is not available on the site (unknown or withdrawn revision): {}", k,
                           failed->message);
    } else {
      notice = fmt::format("Download of {} failed: {}", k, parts_client_error_text(result.error()));
    }
    notice_ok = false;
  }
  after_download(key);
  // in_flight was cleared above, so a scan found here is the one after_download has just started.
  // If none started, no later scan may treat this pull as awaited.
  if (holds_scan(in_flight)) {
    awaited_pull = key;
    awaited_pull_ok = ok;
  }
}

}  // namespace hv::library
