// The records that cross the "parts-client" thread: the library's requests, their replies, and
// the outcome of checking one pin, each with a debug form naming its fields. Nothing here fails.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "workbench/library/part_record.hpp"

namespace hv::library {

// The variants of `LibraryRequest`, in this order.
namespace library_requests {
// List the catalogue (the client's search).
struct Refresh {
  friend bool operator==(const Refresh&, const Refresh&) = default;
};
// Download exactly this revision into the project; `license` and `sha256` are the catalogue
// record's, for the client to verify.
struct Pull {
  PartKey key;
  std::string license;
  std::string sha256;
  friend bool operator==(const Pull&, const Pull&) = default;
};
// Open and verify every pin of the project folder.
struct ScanPins {
  friend bool operator==(const ScanPins&, const ScanPins&) = default;
};
}  // namespace library_requests

struct LibraryRequest : std::variant<library_requests::Refresh, library_requests::Pull,
                                     library_requests::ScanPins> {
  using Refresh = library_requests::Refresh;
  using Pull = library_requests::Pull;
  using ScanPins = library_requests::ScanPins;
  using variant::variant;
  friend bool operator==(const LibraryRequest&, const LibraryRequest&) = default;
};

// The variants of `PinCheck`.
namespace pin_checks {
struct Verified {
  std::string model;  // the pin's "model.step"
  PartRecord record;  // the pin's "part.json"
  friend bool operator==(const Verified&, const Verified&) = default;
};
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace pin_checks

// The outcome of checking one pin.
struct PinCheck : std::variant<pin_checks::Verified, pin_checks::Failed> {
  using Verified = pin_checks::Verified;
  using Failed = pin_checks::Failed;
  using variant::variant;
  friend bool operator==(const PinCheck&, const PinCheck&) = default;
};

// One pin folder of a scan.
struct PinStatus {
  PartKey key;
  PinCheck state;
  friend bool operator==(const PinStatus&, const PinStatus&) = default;
};

// The variants of `LibraryReply`, in this order.
namespace library_replies {
// The catalogue in the order of the client's reply.
struct Catalog {
  std::vector<PartRecord> records;
  friend bool operator==(const Catalog&, const Catalog&) = default;
};
// The pulled revision's model file in its pin folder.
struct Pulled {
  std::string path;
  friend bool operator==(const Pulled&, const Pulled&) = default;
};
// A pin scan; `incomplete` holds one sentence per reason the scan missed pin folders.
struct Pins {
  std::vector<PinStatus> pins;
  std::vector<std::string> incomplete;
  friend bool operator==(const Pins&, const Pins&) = default;
};
}  // namespace library_replies

struct LibraryReply : std::variant<library_replies::Catalog, library_replies::Pulled,
                                   library_replies::Pins> {
  using Catalog = library_replies::Catalog;
  using Pulled = library_replies::Pulled;
  using Pins = library_replies::Pins;
  using variant::variant;
  friend bool operator==(const LibraryReply&, const LibraryReply&) = default;
};

// `Pull { key: PartKey { id: "bracket-12", revision: "r3" }, license: "MIT", sha256: "…" }`,
// `Refresh`, `ScanPins`.
[[nodiscard]] std::string debug_text(const LibraryRequest& request);
// `Catalog([PartRecord { … }, …])`, `Pulled("/p/…/model.step")`,
// `Pins { pins: [PinStatus { key: …, state: Failed("…") }], incomplete: ["…"] }`.
[[nodiscard]] std::string debug_text(const LibraryReply& reply);
// `Verified { model: "…", record: PartRecord { … } }` or `Failed("…")`.
[[nodiscard]] std::string debug_text(const PinCheck& check);
// `PinStatus { key: PartKey { … }, state: … }`.
[[nodiscard]] std::string debug_text(const PinStatus& status);

}  // namespace hv::library
