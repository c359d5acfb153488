// Handing a project's history or a piece of work to another place: the tip of an exchange
// repository as an offer names it, offers (a destination label paired with the tip expected
// there, and what a publication there would carry) with their digest, the "transfer" digest of
// three texts, and a reservation's work packet handed out again only when it changed.
//
// A destination label is 1 to 1024 bytes of ASCII letters, digits and "-", ".", "/", ":", "_",
// "@"; it is only ever digested, never opened or passed to Git. An expected tip is "empty" (no
// "refs/heads/main" there) or 40 hexadecimal digits of either case.
//
// Errors (`ProjectError`): `Invalid` "provide a paired destination label and the expected Git tip
// or empty" for any fault of a label or a tip; those of `Repository::open` and
// `Repository::tip`; of `ProjectStore::load_locked`, `Journal::snapshots` and
// `ProjectStore::read_checksum` (`Io` for a "project.json" that is missing or shorter than 80
// bytes); `UnknownAssignment` for a reservation the project does not hold.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "project/exchange/publish.hpp"
#include "project/records/error.hpp"
#include "project/workflow/store.hpp"

namespace hv::exchange {

inline constexpr std::size_t kMaxDestinationLabel = 1024;
inline constexpr std::string_view kEmptyTip = "empty";

// The tip of the exchange repository at `folder`, or "empty" while it has none.
[[nodiscard]] std::expected<std::string, records::ProjectError> published_tip(
    const std::string& folder);

[[nodiscard]] std::expected<void, records::ProjectError> check_destination(std::string_view label,
                                                                           std::string_view tip);

struct Offer {
  std::string label;
  std::string tip;
  PublicationPlan plan;  // published at the label taken as a path, into no tip
  std::string digest;    // "offer" digest of [label, tip, plan.head]
  friend bool operator==(const Offer&, const Offer&) = default;
};

// Reads only the local project; runs no Git.
[[nodiscard]] std::expected<Offer, records::ProjectError> make_offer(workflow::ProjectStore& store,
                                                                     std::string_view label,
                                                                     std::string_view tip);

// The "transfer" digest of [first, second, third].
[[nodiscard]] std::string transfer_fingerprint(std::string_view first, std::string_view second,
                                               std::string_view third);

// What a caller keeps per reservation it follows; new with only `reservation` and `store` set.
struct ReservationPacketCache {
  std::string reservation;
  workflow::ProjectStore store;
  // The first 80 bytes of "project.json" when the last packet was built, if they began with the
  // checksum key.
  std::optional<std::string> fingerprint;
  std::optional<std::string> head;  // of the last packet handed out
  std::set<std::string> parts;      // of the last packet handed out
};

// A refresh that found nothing new to hand out.
struct PacketUnchanged {
  friend bool operator==(const PacketUnchanged&, const PacketUnchanged&) = default;
};
using PacketRefresh = std::variant<PacketUnchanged, workflow::ReservationPacket>;

// The reservation's packet when the project's head or the reservation's parts changed since the
// packet last handed out, else `PacketUnchanged`. While the first 80 bytes of "project.json"
// equal the cache's fingerprint nothing else is read. A failure leaves the cache as it was.
[[nodiscard]] std::expected<PacketRefresh, records::ProjectError> refresh_reservation_packet(
    ReservationPacketCache& cache);

}  // namespace hv::exchange
