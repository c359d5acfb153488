#include "workbench/collaboration/exchange_requests.hpp"

#include <fmt/format.h>

#include <expected>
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

// The project folder a request works in and the exchange it reaches, once both are ready.
struct ExchangeContext {
  std::string folder;
  exchange::ExchangeAccess access;
};

// What answers a request that cannot go on: the folder's or the access's refusal, the question
// about an unknown host's key, or the refusal of a changed one.
struct NotReadyError {
  CollabResult answer;
};

// The folder as the request checked it, then the exchange's access and, before an ssh exchange is
// used, its host key.
std::expected<ExchangeContext, NotReadyError> prepare(
    std::expected<std::string, CollabError> folder, const exchange::ExchangeLink& link) {
  using Answer = std::unexpected<NotReadyError>;
  if (!folder) return Answer(NotReadyError{refuse(std::move(folder.error()))});
  auto access = remote::exchange_access(link);
  if (!access) return Answer(NotReadyError{mapped(access.error())});
  auto checked = remote::check_exchange_host_key(link);
  if (!checked) return Answer(NotReadyError{mapped(checked.error())});
  if (*checked) return Answer(NotReadyError{replies::HostKeyUnknown{std::move(**checked)}});
  return ExchangeContext{std::move(*folder), std::move(*access)};
}

// The folder a project opened from an exchange is to be made in: absolute, and nothing there yet.
std::expected<std::string, CollabError> new_project_folder(const std::string& folder) {
  if (!platform::is_absolute_path(folder)) {
    return refuse(errors::File{"The new project folder must be an absolute path."});
  }
  // Anything with the folder's name, a dangling link included, is in the way.
  if (platform::inspect_path(folder, false)) return refuse(errors::Exists{folder});
  return folder;
}

}  // namespace

std::string too_many_revisions_text(std::uint64_t revisions) {
  return fmt::format(
      "This project has {} revisions; an exchange holds at most {}, so it cannot be published.",
      revisions, exchange::kMaxPublishedRevisions);
}

CollabResult plan_publication(const std::optional<std::string>& folder,
                              const requests::PlanPublication& request) {
  auto context = prepare(require_project_folder(folder), request.link);
  if (!context) return std::move(context.error().answer);
  workflow::ProjectStore store(context->folder);
  if (auto limit = publication_limit(store)) return refused(std::move(*limit));
  auto plan = exchange::plan_exchange_publication(store, context->access);
  if (!plan) return mapped(plan.error());
  return replies::PublicationPlanned{request.link, std::move(*plan)};
}

CollabResult publish_project(const std::optional<std::string>& folder,
                             const requests::Publish& request) {
  auto context = prepare(require_project_folder(folder), request.link);
  if (!context) return std::move(context.error().answer);
  workflow::ProjectStore store(context->folder);
  auto revisions = store.snapshots();
  if (!revisions) return mapped(revisions.error());
  auto tip = exchange::publish_to_exchange(store, context->access, request.digest);
  if (!tip) return mapped(tip.error());
  return replies::Published{request.link, std::move(*tip), revisions->size(),
                            remember(context->folder, request.link)};
}

CollabResult check_exchange(const std::optional<std::string>& folder,
                            const requests::CheckExchange& request) {
  auto context = prepare(require_project_folder(folder), request.link);
  if (!context) return std::move(context.error().answer);
  workflow::ProjectStore store(context->folder);
  auto standing = exchange::check_exchange(store, context->access);
  if (!standing) return mapped(standing.error());
  return replies::ExchangeChecked{request.link, std::move(*standing)};
}

CollabResult bring_in(const std::optional<std::string>& folder, const requests::BringIn& request) {
  auto context = prepare(require_project_folder(folder), request.link);
  if (!context) return std::move(context.error().answer);
  workflow::ProjectStore store(context->folder);
  auto brought = exchange::bring_in_from_exchange(store, context->access, request.expected_head);
  if (!brought) return mapped(brought.error());
  return replies::BroughtIn{std::move(brought->head), brought->added,
                            remember(context->folder, request.link)};
}

CollabResult open_from_exchange(const requests::OpenFromExchange& request) {
  auto context = prepare(new_project_folder(request.folder), request.link);
  if (!context) return std::move(context.error().answer);
  workflow::ProjectStore store(context->folder);
  auto head = exchange::clone_from_exchange(context->access, request.link, store);
  if (!head) return mapped(head.error());
  return replies::OpenedFromExchange{request.folder, std::move(*head)};
}

CollabResult trust_host_key(const requests::TrustHostKey& request) {
  auto trusted = remote::trust_host_key(request.question);
  if (!trusted) return mapped(trusted.error());
  return replies::HostKeyTrusted{request.question.known_hosts_file};
}

}  // namespace hv::collaboration
