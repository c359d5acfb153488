// `PartsLibrary`: what the workbench knows of the parts library: the last catalogue, the last
// pin scan, the downloads not yet confirmed by a complete scan, the request in flight or
// stopping, the one notice, and the library client (or why there is none). It lives on the
// window's thread; the panels read it through the queries below, which derive every revision's
// `PinState` and the sentences that say why an action is unavailable. The actions submit one
// request at a time and `poll` applies each result; a refusal is a sentence in the notice or a
// false result. Nothing here fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "workbench/library/library_client.hpp"
#include "workbench/library/library_texts.hpp"
#include "workbench/library/parts_client_run.hpp"

namespace hv::library {

// A client that answers every request with its sentence.
struct RefusingClient {
  std::string sentence;
};
// The parts-client process client on the "parts-client" thread, started on demand.
struct ProcessClient {
  PartsClientSettings settings;
};
// What the start hands the library: its client's settings, or why it has no client.
using LibrarySetup = std::variant<RefusingClient, ProcessClient>;

// What a running or stopping request is: a refresh, a pin scan, or the pull of `key`.
enum class InFlightKind : std::uint8_t { refresh, scan_pins, pull };
struct RequestInFlight {
  InFlightKind kind = InFlightKind::refresh;
  PartKey key;  // the pulled revision, for Pull only
  friend bool operator==(const RequestInFlight&, const RequestInFlight&) = default;
};

// One revision pulled since the start: `ended` once its run is over (or could not start),
// `cancelled` when the user cancelled it.
struct DownloadMark {
  bool ended = false;
  bool cancelled = false;
  friend bool operator==(const DownloadMark&, const DownloadMark&) = default;
};

class PartsLibrary {
 public:
  // `client` or `client_refusal` from the setup; `project_exists` is read now, once.
  PartsLibrary(LibrarySetup setup, std::optional<std::string> site,
               std::optional<std::string> project);

  std::string search_text;
  std::optional<std::string> client_refusal;  // present exactly when `client` is absent
  std::optional<std::string> site;
  std::optional<std::string> project;
  std::optional<std::vector<PartRecord>> catalog;
  std::optional<PartKey> awaited_pull;
  bool awaited_pull_ok = false;
  std::optional<std::string> notice;
  bool notice_ok = false;
  std::optional<PartKey> selected;
  PinScanState pin_scan;
  std::optional<RequestInFlight> in_flight;
  std::optional<RequestInFlight> stopping;
  std::unique_ptr<LibraryClient> client;
  std::map<PartKey, DownloadMark> downloads;
  std::set<PartKey> pending_verification;
  bool project_exists = false;
  bool catalog_stale = false;

  // Stores a catalogue with the lower-cased search key of each record, made once here.
  void set_catalog(std::vector<PartRecord> records);

  [[nodiscard]] PinState pin_status(const PartKey& key) const;
  // The client's refusal, else "Another library request is running.", else "The cancelled
  // request is still stopping.", else none.
  [[nodiscard]] std::optional<std::string> busy_reason() const;
  [[nodiscard]] std::optional<std::string> refresh_unavailable_reason() const;
  [[nodiscard]] std::optional<std::string> pin_check_unavailable_reason() const;
  // Why the record cannot be downloaded now, or none: only a revision the last complete scan
  // found no pin for is pulled.
  [[nodiscard]] std::optional<std::string> download_refusal(const PartRecord& record) const;
  [[nodiscard]] std::optional<std::string> pin_scan_note() const;
  [[nodiscard]] const PartRecord* find_catalog_record(const PartKey& key) const;
  [[nodiscard]] const PinStatus* scanned_pin(const PartKey& key) const;
  // The catalogue records matching the search text, in catalogue order.
  [[nodiscard]] std::vector<const PartRecord*> matching_records() const;
  [[nodiscard]] std::vector<std::pair<PartKey, DownloadMark>> unverified_downloads() const;
  [[nodiscard]] std::vector<PinStatus> pins_missing_from_catalog() const;
  [[nodiscard]] bool download_cancelled(const PartKey& key) const;
  [[nodiscard]] std::optional<std::string> site_origin() const;
  [[nodiscard]] std::optional<std::chrono::steady_clock::duration> running_time() const;
  void select(PartKey key) { selected = std::move(key); }

  // `pin_state_label` of the key's state, with ", not in the current catalog" when a loaded
  // catalogue does not list it.
  [[nodiscard]] std::string pin_label_with_catalog_note(const PartKey& key) const;

  // The actions (all return at once; library_actions.cpp). Each start returns whether the
  // request was submitted; a refusal is a sentence in `notice` or a false result.
  bool start_refresh();
  bool start_pull(const PartRecord& record);
  bool start_pin_scan();
  // Whether a running request was cancelled; it stays `stopping` until its result is polled.
  bool cancel();
  // Starts a pin scan when a project folder is configured and nothing is busy.
  void scan_pins_at_start();
  // Takes at most one finished request from the client and applies it to the state.
  void poll();
  // Each later request's result wakes the window through `wake`.
  void set_wake(std::function<void()> wake) {
    if (client) client->set_wake(std::move(wake));
  }

  [[nodiscard]] bool request_running() const { return in_flight.has_value(); }
  [[nodiscard]] const std::optional<std::string>& refusal() const { return client_refusal; }

 private:
  bool submit_request(LibraryRequest request, RequestInFlight what);
  void after_download(const PartKey& key);
  void apply_pins(const LibraryReply::Pins& reply);

  std::vector<std::string> catalog_keys_;  // parallel to `catalog`
};

}  // namespace hv::library
