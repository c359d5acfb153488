#include "project/exchange/offers.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "project/exchange/repository.hpp"
#include "project/records/digest.hpp"

namespace hv::exchange {

namespace {

constexpr std::string_view kUnpaired =
    "provide a paired destination label and the expected Git tip or empty";
constexpr std::size_t kTipDigits = 40;

bool is_label_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/' || c == ':' || c == '_' || c == '@';
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

using Triple = std::tuple<std::string, std::string, std::string>;

}  // namespace

std::expected<std::string, records::ProjectError> published_tip(const std::string& folder) {
  const auto repository = Repository::open(folder);
  if (!repository) return std::unexpected(repository.error());
  const auto tip = repository->tip();
  if (!tip) return std::unexpected(tip.error());
  if (!*tip) return std::string(kEmptyTip);
  return (*tip)->text();
}

std::expected<void, records::ProjectError> check_destination(std::string_view label,
                                                             std::string_view tip) {
  const bool label_ok = !label.empty() && label.size() <= kMaxDestinationLabel &&
                        std::all_of(label.begin(), label.end(), is_label_byte);
  const bool tip_ok = tip == kEmptyTip || (tip.size() == kTipDigits &&
                                           std::all_of(tip.begin(), tip.end(), is_hex_digit));
  if (!label_ok || !tip_ok) return std::unexpected(records::invalid_error(std::string(kUnpaired)));
  return {};
}

std::expected<Offer, records::ProjectError> make_offer(workflow::ProjectStore& store,
                                                       std::string_view label,
                                                       std::string_view tip) {
  if (auto checked = check_destination(label, tip); !checked) {
    return std::unexpected(checked.error());
  }
  const auto state = store.load_locked();
  if (!state) return std::unexpected(state.error());
  auto plan = build_publication_plan(*state, label, std::nullopt);
  if (!plan) return std::unexpected(plan.error());
  std::string digest = records::project_digest(
      records::DigestKind::offer, Triple(std::string(label), std::string(tip), plan->head));
  return Offer{std::string(label), std::string(tip), std::move(*plan), std::move(digest)};
}

std::string transfer_fingerprint(std::string_view first, std::string_view second,
                                 std::string_view third) {
  return records::project_digest(
      records::DigestKind::transfer,
      Triple(std::string(first), std::string(second), std::string(third)));
}

std::expected<PacketRefresh, records::ProjectError> refresh_reservation_packet(
    ReservationPacketCache& cache) {
  auto fingerprint = cache.store.read_checksum();
  if (!fingerprint) return std::unexpected(fingerprint.error());
  if (cache.fingerprint && *fingerprint && *cache.fingerprint == **fingerprint) {
    return PacketUnchanged{};
  }
  const auto state = cache.store.load_locked();
  if (!state) return std::unexpected(state.error());
  auto packet = workflow::reservation_packet(*state, cache.reservation);
  if (!packet) return std::unexpected(packet.error());
  cache.fingerprint = std::move(*fingerprint);
  if (cache.head == packet->base && cache.parts == packet->parts) return PacketUnchanged{};
  cache.head = packet->base;
  cache.parts = packet->parts;
  return std::move(*packet);
}

}  // namespace hv::exchange
