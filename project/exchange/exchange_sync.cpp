#include "project/exchange/exchange_sync.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace hv::exchange {

namespace {

std::unexpected<records::ProjectError> refusal(std::string_view message) {
  return std::unexpected(records::invalid_error(std::string(message)));
}

std::unexpected<records::ProjectError> not_yet() {
  return refusal("exchange operation not available in this build");
}

std::string action_word(const records::Action& action) {
  if (std::holds_alternative<records::Action::Create>(action)) return "created";
  if (std::holds_alternative<records::Action::Merge>(action)) return "merged";
  if (std::holds_alternative<records::Action::MergeSet>(action)) return "merged together";
  return "restored";
}

}  // namespace

ExchangeStanding compare_histories(std::span<const records::Revision> local,
                                   std::span<const records::Revision> published) {
  ExchangeStanding standing;
  standing.local = local.size();
  standing.published = published.size();
  std::size_t shared = 0;
  while (shared < local.size() && shared < published.size() &&
         local[shared].id == published[shared].id) {
    ++shared;
  }
  standing.not_published = local.size() - shared;
  standing.not_brought_in = published.size() - shared;
  standing.divergent = standing.not_published > 0 && standing.not_brought_in > 0;
  standing.history.reserve(published.size());
  for (std::size_t k = 0; k < published.size(); ++k) {
    const records::Revision& r = published[k];
    standing.history.push_back({k + 1, r.id, r.record.by, action_word(r.record.action)});
  }
  return standing;
}

std::expected<ExchangeStanding, records::ProjectError> check_exchange(
    workflow::ProjectStore& /*store*/, const ExchangeAccess& /*access*/) {
  return not_yet();
}

std::expected<PublicationPlan, records::ProjectError> plan_exchange_publication(
    workflow::ProjectStore& /*store*/, const ExchangeAccess& /*access*/) {
  return not_yet();
}

std::expected<std::string, records::ProjectError> publish_to_exchange(
    workflow::ProjectStore& /*store*/, const ExchangeAccess& /*access*/,
    std::string_view /*confirmed*/, const ExchangeObserver& /*observer*/) {
  return not_yet();
}

std::expected<std::string, records::ProjectError> clone_from_exchange(
    const ExchangeAccess& /*access*/, const ExchangeLink& /*link*/,
    workflow::ProjectStore& /*store*/) {
  return not_yet();
}

std::expected<BroughtIn, records::ProjectError> bring_in_from_exchange(
    workflow::ProjectStore& /*store*/, const ExchangeAccess& /*access*/,
    std::string_view /*expected_head*/, const ExchangeObserver& /*observer*/) {
  return not_yet();
}

}  // namespace hv::exchange
