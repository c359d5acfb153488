#include "workbench/collaboration/exchange_requests.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "project/exchange/exchange_link.hpp"
#include "project/exchange/exchange_sync.hpp"
#include "project/exchange/publish.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/project_requests.hpp"
#include "workbench/session/remote/exchange_ssh.hpp"

namespace hv::collaboration {
namespace {

std::unexpected<CollabError> refuse(CollabError error) { return std::unexpected(std::move(error)); }

std::unexpected<CollabError> mapped(const records::ProjectError& error) {
  return refuse(project_error_to_collab(error));
}

std::unexpected<CollabError> refused(std::string text) {
  return refuse(errors::Refused{std::move(text)});
}

// Remembers the exchange in the project folder; the reason when it could not.
std::string remember(const std::string& folder, const exchange::ExchangeLink& link) {
  auto written = exchange::write_exchange_link(folder, link);
  if (written) return {};
  return fmt::format("The project folder could not remember the exchange: {}",
                     written.error().message());
}

// The publication limits, told before anything is confirmed: the revision count and the size of
// the history as publishing would stream it.
std::optional<std::string> publication_limit(workflow::ProjectStore& store) {
  auto revisions = store.snapshots();
  if (!revisions) return std::nullopt;  // the plan gives the store's refusal
  if (revisions->size() > exchange::kMaxPublishedRevisions) {
    return too_many_revisions_text(revisions->size());
  }
  if (auto stream = exchange::publication_stream(*revisions); !stream) {
    return std::string(kOverTransferBudget);
  }
  return std::nullopt;
}

// Before an ssh exchange is used: none to go on, else what answers the request in its place (the
// question about an unknown host's key, or the refusal of a changed one).
std::optional<CollabResult> host_key_answer(const exchange::ExchangeLink& link) {
  auto checked = remote::check_exchange_host_key(link);
  if (!checked) return mapped(checked.error());
  if (!*checked) return std::nullopt;
  return replies::HostKeyUnknown{std::move(**checked)};
}

}  // namespace

std::string too_many_revisions_text(std::uint64_t revisions) {
  return fmt::format(
      "This project has {} revisions; an exchange holds at most {}, so it cannot be published.",
      revisions, exchange::kMaxPublishedRevisions);
}

CollabResult plan_publication(const std::optional<std::string>& folder,
                              const requests::PlanPublication& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  auto access = remote::exchange_access(request.link);
  if (!access) return mapped(access.error());
  if (auto answer = host_key_answer(request.link)) return std::move(*answer);
  workflow::ProjectStore store(*project_folder);
  if (auto limit = publication_limit(store)) return refused(std::move(*limit));
  auto plan = exchange::plan_exchange_publication(store, *access);
  if (!plan) return mapped(plan.error());
  return replies::PublicationPlanned{request.link, std::move(*plan)};
}

CollabResult publish_project(const std::optional<std::string>& folder,
                             const requests::Publish& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  auto access = remote::exchange_access(request.link);
  if (!access) return mapped(access.error());
  if (auto answer = host_key_answer(request.link)) return std::move(*answer);
  workflow::ProjectStore store(*project_folder);
  auto revisions = store.snapshots();
  if (!revisions) return mapped(revisions.error());
  auto tip = exchange::publish_to_exchange(store, *access, request.digest);
  if (!tip) return mapped(tip.error());
  return replies::Published{request.link, std::move(*tip), revisions->size(),
                            remember(*project_folder, request.link)};
}

CollabResult check_exchange(const std::optional<std::string>& folder,
                            const requests::CheckExchange& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  auto access = remote::exchange_access(request.link);
  if (!access) return mapped(access.error());
  if (auto answer = host_key_answer(request.link)) return std::move(*answer);
  workflow::ProjectStore store(*project_folder);
  auto standing = exchange::check_exchange(store, *access);
  if (!standing) return mapped(standing.error());
  return replies::ExchangeChecked{request.link, std::move(*standing)};
}

CollabResult bring_in(const std::optional<std::string>& folder, const requests::BringIn& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  auto access = remote::exchange_access(request.link);
  if (!access) return mapped(access.error());
  if (auto answer = host_key_answer(request.link)) return std::move(*answer);
  workflow::ProjectStore store(*project_folder);
  auto brought = exchange::bring_in_from_exchange(store, *access, request.expected_head);
  if (!brought) return mapped(brought.error());
  return replies::BroughtIn{std::move(brought->head), brought->added,
                            remember(*project_folder, request.link)};
}

CollabResult open_from_exchange(const requests::OpenFromExchange& request) {
  if (!platform::is_absolute_path(request.folder)) {
    return refuse(errors::File{"The new project folder must be an absolute path."});
  }
  // Anything with the folder's name, a dangling link included, is in the way.
  if (platform::inspect_path(request.folder, false)) return refuse(errors::Exists{request.folder});
  auto access = remote::exchange_access(request.link);
  if (!access) return mapped(access.error());
  if (auto answer = host_key_answer(request.link)) return std::move(*answer);
  workflow::ProjectStore store(request.folder);
  auto head = exchange::clone_from_exchange(*access, request.link, store);
  if (!head) return mapped(head.error());
  return replies::OpenedFromExchange{request.folder, std::move(*head)};
}

CollabResult trust_host_key(const requests::TrustHostKey& request) {
  auto trusted = remote::trust_host_key(request.question);
  if (!trusted) return mapped(trusted.error());
  return replies::HostKeyTrusted{request.question.known_hosts_file};
}

}  // namespace hv::collaboration
