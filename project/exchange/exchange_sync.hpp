// A project folder and its exchange: how they stand against each other, publishing, opening a
// new project folder from the exchange and bringing published history in, for a local exchange
// folder and for one reached over ssh alike.
//
// An ssh exchange is mirrored: the exchange repository "exchange-mirror" inside the project
// folder is fetched from the address, and everything is verified and read there
// (`read_published_history`), never on the remote. Publishing goes into the mirror first and
// from there by a push over ssh; the remote's tip is read (`git ls-remote`) before and after
// the push and must be the mirror's old and then its new tip. The remote's own configuration
// refuses anything but a fast-forward: the first publish makes it as a bare repository with the
// fixed config and marker of `Repository::create`. A clone fetches into a temporary mirror and
// moves it into the new project folder. After a refused read the mirror is removed whole, so
// nothing of a refused history stays behind.
//
// Git reaches the remote with `GIT_SSH_COMMAND`, which Git hands to a shell: it is made only of
// the transport's program and words, each checked again here against the plain-word rule, and
// `GIT_ALLOW_PROTOCOL` is widened to "file:ssh" for these runs alone. The remote path, the only
// text of the address that reaches the remote's shell, is a plain path.
//
// Errors (`ProjectError`): those of publish.hpp, published.hpp and the project store, and the
// sentences below as `Invalid` (kDivergentHistory, kExchangeAhead, kNothingToPublish,
// kSshUnreachable, kSshNeedsTransport, kRemoteNotExchange, kRemoteMissing, kRemoteMoved); a local
// exchange folder that is missing gives `Io` naming it with kMissingExchangeNext.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/exchange/exchange_link.hpp"
#include "project/exchange/publish.hpp"
#include "project/records/error.hpp"
#include "project/workflow/store.hpp"

namespace hv::exchange {

inline constexpr std::string_view kMirrorFolder = "exchange-mirror";

inline constexpr std::string_view kDivergentHistory =
    "The exchange's history and this project's have diverged: each holds revisions the other "
    "lacks, so neither can follow the other. Nothing was changed.";
inline constexpr std::string_view kExchangeAhead =
    "The exchange holds published revisions that this project lacks: bring them in first.";
inline constexpr std::string_view kNothingToPublish =
    "Nothing to publish: the exchange already holds every revision of this project.";
inline constexpr std::string_view kSshUnreachable =
    "The ssh exchange could not be reached: check the host, the account, the identity file, "
    "the known-hosts file (the host's key must be in it) and the folder path.";
inline constexpr std::string_view kSshNeedsTransport =
    "An ssh exchange needs ssh settings: choose the identity and known-hosts files first.";
inline constexpr std::string_view kRemoteNotExchange =
    "The folder at the ssh address exists but is not a Halvermoss exchange repository.";
inline constexpr std::string_view kRemoteMissing =
    "There is no exchange at the ssh address yet: publish the project to it first.";
inline constexpr std::string_view kRemoteMoved =
    "The ssh exchange changed while publishing: another publication may have reached it first. "
    "Check the exchange and try again.";
inline constexpr std::string_view kMissingExchangeNext =
    "The exchange is not there: connect the drive that holds it, or choose the exchange's new "
    "place.";

// One exchange as this computer reaches it.
struct ExchangeAccess {
  ExchangeLocation location;
  std::optional<SshTransport> ssh;  // needed for an ssh location, unused for a folder
};

// One published revision, as the exchange's history lists it. Every commit carries the same
// fixed time, so a revision's place in the history is its "when".
struct PublishedRevision {
  std::uint64_t position = 0;  // 1 for the first
  std::string id;
  std::string by;
  std::string action;  // "created", "merged", "merged together" or "restored"
  friend bool operator==(const PublishedRevision&, const PublishedRevision&) = default;
};

// How a project stands against its exchange.
struct ExchangeStanding {
  std::optional<std::string> tip;          // the exchange's tip, none when nothing is published
  std::uint64_t local = 0;                 // revisions of the project
  std::uint64_t published = 0;             // revisions on the exchange
  std::uint64_t not_published = 0;         // local revisions after the last shared one
  std::uint64_t not_brought_in = 0;        // published revisions after the last shared one
  bool divergent = false;                  // both of the above are above zero
  std::vector<PublishedRevision> history;  // the exchange's, oldest first
  friend bool operator==(const ExchangeStanding&, const ExchangeStanding&) = default;
};

// The standing of `local` against `published` (both oldest first, compared by revision id).
[[nodiscard]] ExchangeStanding compare_histories(std::span<const records::Revision> local,
                                                 std::span<const records::Revision> published);

// The steps that `publish_to_exchange` and `bring_in_from_exchange` tell their observer, in
// this order where they happen. A local exchange also tells `publish`'s own steps.
enum class ExchangeStep : std::uint8_t {
  fetched = 1,      // ssh: the mirror holds the remote's branch
  read,             // the published history is verified and read
  created,          // the first publish made the exchange repository
  mirror_pushed,    // ssh: the mirror holds the new history
  remote_checked,   // ssh: the remote's tip is still the mirror's old one
  remote_pushed,    // ssh: the push over ssh returned
  remote_verified,  // ssh: the remote's tip is the new one
  integrated,       // bring-in: the project store saved the new head
};
struct ExchangeObserver {
  std::function<void(ExchangeStep)> step;
  std::function<void(PublishStep)> publish;
};

// Fetches (ssh), reads the published history and compares it with the project's.
[[nodiscard]] std::expected<ExchangeStanding, records::ProjectError> check_exchange(
    workflow::ProjectStore& store, const ExchangeAccess& access);

// The plan of publishing the project into the exchange; a folder that does not exist yet is
// planned as a new exchange (no tip). Refused with kNothingToPublish when the exchange holds
// the project's head, and with kDivergentHistory when its history is not a beginning of the
// project's, kExchangeAhead when it holds revisions after the project's head.
[[nodiscard]] std::expected<PublicationPlan, records::ProjectError> plan_exchange_publication(
    workflow::ProjectStore& store, const ExchangeAccess& access);

// Publishes when `confirmed` is the digest of the plan made now; the exchange's new tip. A
// publication that lost a race to another gives kDivergentHistory when that one's history is
// not a beginning of this project's, else `StaleApproval`.
[[nodiscard]] std::expected<std::string, records::ProjectError> publish_to_exchange(
    workflow::ProjectStore& store, const ExchangeAccess& access, std::string_view confirmed,
    const ExchangeObserver& observer = {});

// A new project folder, `store`'s (which must not exist), from the exchange's published
// history, with its exchange record naming `link`; its head revision id. Nothing is written
// when the history is refused.
[[nodiscard]] std::expected<std::string, records::ProjectError> clone_from_exchange(
    const ExchangeAccess& access, const ExchangeLink& link, workflow::ProjectStore& store);

// What a bring-in did.
struct BroughtIn {
  std::string head;         // the project's head afterwards
  std::uint64_t added = 0;  // revisions brought in
  friend bool operator==(const BroughtIn&, const BroughtIn&) = default;
};

// Brings the project, whose head must be `expected_head`, forward to the published head
// (fast-forward only, through the store's transaction). With nothing to bring in (the project
// holds every published revision) nothing is written and `added` is 0; kDivergentHistory when
// the histories have diverged, and nothing changes.
[[nodiscard]] std::expected<BroughtIn, records::ProjectError> bring_in_from_exchange(
    workflow::ProjectStore& store, const ExchangeAccess& access, std::string_view expected_head,
    const ExchangeObserver& observer = {});

}  // namespace hv::exchange
