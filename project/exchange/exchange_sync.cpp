/*
 * Compares a project's revisions with those published in a Git repository, and on that basis plans
 * and makes publications, clones projects and brings revisions in. A local exchange folder is
 * opened directly; an ssh address is read through a mirror repository that is brought up to date
 * first, so the same history and plan code serves both. Publishing takes the digest of a plan made
 * earlier and goes on only while a plan rebuilt from the present state still has it. Over ssh the
 * revisions go into the mirror, then to the remote, whose tip is read before and after the push.
 * Histories that differ on both sides after their shared beginning are refused, not merged.
 */
#include "project/exchange/exchange_sync.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>
#include <variant>

#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "project/exchange/published.hpp"
#include "project/exchange/repository.hpp"

namespace hv::exchange {

namespace {

// Compared whole with the message of an error from store.integrate. If the two texts drift apart,
// bring_in_from_exchange passes the store's error on instead of kDivergentHistory.
constexpr std::string_view kStoreDivergent =
    "divergent project \u2014 review the changes before integration";
// Has two uses: publish_ssh tells it as its own refusal, and publish_local recognises it in an
// error from `publish` as a sign that another publication may have come first.
constexpr std::string_view kPushRefused =
    "Git push refused \u2014 check for concurrent or divergent history";
// Recognised by published_or_none, which turns this one error into an empty history.
constexpr std::string_view kNoRevisions = "no published revisions";
// The end of the line that `git ls-remote` prints after the object id; remote_tip cuts off exactly
// this much.
constexpr std::string_view kBranchLine = "\trefs/heads/main\n";
constexpr std::string_view kMirrorPrefix = "hv-mirror-";
constexpr std::string_view kRemoteLock = "remote.lock";
// ssh exits with 255 for its own failures and otherwise with the remote command's status, so a
// remote command that itself ended with 255 would also count as not connected.
constexpr int kSshConnectionFailed = 255;
// Counted anew for each remote command: check_remote may run three of them and so wait up to 90
// seconds.
constexpr std::chrono::seconds kSshDeadline{30};
constexpr std::size_t kSshOutputCap = 4096;

std::unexpected<records::ProjectError> refusal(std::string_view message) {
  return std::unexpected(records::invalid_error(std::string(message)));
}

std::unexpected<records::ProjectError> stale() {
  return std::unexpected(records::ProjectError(records::ProjectError::StaleApproval{}));
}

bool is_invalid(const records::ProjectError& error, std::string_view message) {
  const auto* invalid = error.get_if<records::ProjectError::Invalid>();
  return invalid != nullptr && invalid->message == message;
}

// An absent tip becomes empty text, so two absent tips compare equal and an absent one differs
// from a present one.
std::string tip_text(const std::optional<ObjectId>& tip) {
  return tip ? tip->text() : std::string();
}

// The last return takes whatever the three tests leave over, so a new kind of action needs a test
// of its own or it is shown as "restored".
std::string action_word(const records::Action& action) {
  if (std::holds_alternative<records::Action::Create>(action)) return "created";
  if (std::holds_alternative<records::Action::Merge>(action)) return "merged";
  if (std::holds_alternative<records::Action::MergeSet>(action)) return "merged together";
  return "restored";
}

}  // namespace

// Revisions are matched by id from the oldest on. With local a, b, c and published a, b, d, e, two
// are shared, one is not published and two are not brought in, which makes the histories
// divergent. If only one side goes on after the shared part, it is merely ahead.
ExchangeStanding compare_histories(std::span<const records::Revision> local,
                                   std::span<const records::Revision> published) {
  ExchangeStanding standing;
  standing.local = local.size();
  standing.published = published.size();
  std::size_t shared = 0;
  // Stops at the first difference; equal ids further on do not count as shared.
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
    // Positions start at 1, and the list describes the published side, not the local one.
    standing.history.push_back({k + 1, r.id, r.record.by, action_word(r.record.action)});
  }
  return standing;
}

// The only maker of the ssh address as one of Git's arguments: the address passed the plain
// rules when it was parsed.
class SshRemote {
 public:
  [[nodiscard]] static GitArg url(const SshAddress& address) {
    return GitArg(exchange_location_text(ExchangeLocation{address}));
  }
};

namespace {

// A local exchange folder, opened; a missing one is named with what to do next.
std::expected<Repository, records::ProjectError> open_local(const std::string& folder) {
  auto repository = Repository::open(folder);
  if (!repository) {
    const auto* io = repository.error().get_if<records::ProjectError::Io>();
    // Only a path that is not there gets the advice; other failures, such as a denied permission,
    // keep their own error.
    if (io != nullptr && io->error.fault == platform::FileErrorKind::system &&
        (io->error.error == ENOENT || io->error.error == ENOTDIR)) {
      return std::unexpected(records::ProjectError(
          records::ProjectError::Io{io->error, folder, std::string(kMissingExchangeNext)}));
    }
  }
  return repository;
}

// The remote's tip as `git ls-remote` prints it, none for an exchange without the branch.
std::expected<std::optional<ObjectId>, records::ProjectError> remote_tip(const std::string& folder,
                                                                         const SshAddress& address,
                                                                         const SshTransport& ssh) {
  const auto out =
      run_git_over_ssh(folder, {"ls-remote", SshRemote::url(address), "refs/heads/main"}, "", ssh);
  // A failed run does not tell a lost connection from a missing or unreadable path. sync_mirror
  // therefore asks the host again before it settles on a refusal.
  if (!out) return refusal(kSshUnreachable);
  // Git succeeds and prints nothing when no ref matches, so empty output means that the branch
  // does not exist yet.
  if (out->empty()) return std::optional<ObjectId>();
  // Other output came from a host that did answer, so it is reported as a bad history and not as
  // an unreachable exchange.
  if (!out->ends_with(kBranchLine)) {
    return std::unexpected(records::ProjectError(records::ProjectError::History{}));
  }
  auto id = parse_object_id(std::string_view(*out).substr(0, out->size() - kBranchLine.size()));
  if (!id) return std::unexpected(id.error());
  return std::optional<ObjectId>(std::move(*id));
}

// What a command on the remote host did; not connected when ssh itself failed.
struct RemoteRun {
  bool connected = false;
  // This and the output mean something only while `connected` is true.
  bool succeeded = false;
  std::string output;
};

// Runs `command` through the remote host's shell. The command is made of fixed words and the
// address's plain path alone.
RemoteRun run_remote(const SshAddress& address, const SshTransport& ssh,
                     const std::string& command) {
  platform::ChildCommand child;
  child.program = ssh.program();
  child.arguments = ssh.words();
  // Ends ssh's own options, so the host cannot be read as one. The command follows as a single
  // argument, which ssh hands to the remote shell as it stands.
  child.arguments.emplace_back("--");
  child.arguments.push_back(address.host);
  child.arguments.push_back(command);
  child.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "LC_ALL=C"};
  child.output = platform::StreamMode::pipe;
  platform::RunOptions options;
  options.output_cap = kSshOutputCap;
  options.deadline = std::chrono::steady_clock::now() + kSshDeadline;
  const auto run = platform::run_child(child, options);
  if (!run) return {};
  // A killed ssh leaves no status of the remote command, so it gives the same result as a failed
  // connection.
  if (run->status.signalled || run->status.value == kSshConnectionFailed) return {};
  return {true, run->status.success(), run->output};
}

// `text` as a printf format that prints it: line feeds and tabs escaped. The fixed texts hold
// no quote, per cent sign or backslash.
std::string printf_format(std::string_view text) {
  // The result stands between single quotes in a shell command and is then read by printf. A line
  // feed becomes the two characters backslash and n, which printf turns back into one byte.
  std::string out;
  for (const char c : text) {
    // A quote would end the shell's quoted word, and printf would interpret a per cent sign or
    // backslash; each would change the bytes written.
    HV_CHECK(c != '\'' && c != '%' && c != '\\', "a fixed repository text is printf-safe");
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// The remote exchange: its three fixed files must hold the fixed bytes; with `create`, a
// missing folder is made into a new exchange first (`created` tells).
std::expected<void, records::ProjectError> check_remote(const SshAddress& address,
                                                        const SshTransport& ssh, bool create,
                                                        bool& created) {
  // The path goes unquoted into the shell commands below, so it must hold nothing that the shell
  // would split or expand.
  HV_CHECK(platform::is_plain_absolute_path(address.path), "the remote path is plain");
  const std::string& p = address.path;
  // Joined in the order in which `cat` names the files, since its whole output is compared as one
  // text.
  const std::string expected = std::string(kRepositoryConfig) + std::string(kRepositoryMarker) +
                               std::string(kRepositoryHead);
  const std::string show = "cat -- " + p + "/config " + p + "/halvermoss " + p + "/HEAD";
  RemoteRun shown = run_remote(address, ssh, show);
  if (!shown.connected) return refusal(kSshUnreachable);
  if (shown.succeeded && shown.output == expected) return {};
  // A successful read with other bytes means that something else lives at the path, and it is left
  // alone even with `create`. Only a failed read leads on to making the exchange.
  if (shown.succeeded || !create) return refusal(kRemoteNotExchange);
  // Made whole beside the path and renamed onto it, so that another publisher making it at the
  // same time sees either no folder or a whole exchange; the rename fails when the path has
  // appeared meanwhile, and the folder made beside it is removed.
  const std::string make =
      "test ! -e " + p + " && t=$(mktemp -d " + p +
      ".new-XXXXXX) && { chmod -- \"$(umask -S)\" \"$t\" && git init --quiet --bare "
      "--template= --initial-branch=main \"$t\" && printf '" +
      printf_format(kRepositoryConfig) + "' > \"$t/config\" && printf '" +
      printf_format(kRepositoryMarker) + "' > \"$t/halvermoss\" && mv -T -- \"$t\" " + p +
      "; s=$?; rm -rf -- \"$t\"; exit $s; }";
  // mktemp makes a folder for its owner alone, so chmod first gives it the access that the remote
  // user's umask allows. `mv -T` takes the path as the target itself and does not move into a
  // folder already there. The status is kept in `s` across the clean-up, so the command reports
  // whether the whole chain up to the move worked; after a successful move, `rm -rf` finds nothing
  // to remove.
  const RemoteRun made = run_remote(address, ssh, make);
  if (!made.connected) return refusal(kSshUnreachable);
  // A failed command is not refused yet, because another publisher may have made the exchange
  // meanwhile. The files are read again, and their bytes decide.
  created = made.succeeded;
  shown = run_remote(address, ssh, show);
  if (!shown.connected) return refusal(kSshUnreachable);
  if (shown.succeeded && shown.output == expected) return {};
  return refusal(kRemoteNotExchange);
}

// A mirror folder, opened, or made anew when it is missing, damaged or must be emptied.
std::expected<Repository, records::ProjectError> fresh_mirror(const std::string& folder,
                                                              bool empty) {
  if (platform::path_exists(folder)) {
    if (!empty) {
      // A mirror that cannot be opened for whatever reason is replaced, not repaired: its contents
      // come from the remote or the project and can be had again.
      auto opened = Repository::open(folder);
      if (opened) return opened;
    }
    if (auto removed = platform::remove_tree(folder); !removed) {
      return std::unexpected(records::ProjectError(records::ProjectError::Io{removed.error()}));
    }
  }
  return Repository::create(folder);
}

// Whether the remote path exists at all, asked when Git cannot read it.
std::expected<bool, records::ProjectError> remote_path_exists(const SshAddress& address,
                                                              const SshTransport& ssh) {
  HV_CHECK(platform::is_plain_absolute_path(address.path), "the remote path is plain");
  // A failing `test` is an answer, not an error; only a lost connection is one.
  const RemoteRun run = run_remote(address, ssh, "test -e " + address.path);
  if (!run.connected) return refusal(kSshUnreachable);
  return run.succeeded;
}

// The mirror at `folder` made to hold the remote's branch as the remote has it now. With
// `absent_is_empty`, a remote path that does not exist yet gives an empty mirror.
std::expected<Repository, records::ProjectError> sync_mirror(const std::string& folder,
                                                             const SshAddress& address,
                                                             const SshTransport& ssh,
                                                             bool absent_is_empty = false) {
  auto mirror = fresh_mirror(folder, false);
  if (!mirror) return mirror;
  const auto tip = remote_tip(mirror->path(), address, ssh);
  // Tells three cases apart: the host cannot be reached, the path exists but Git cannot read a tip
  // there, or the path is missing. Only the last may go on, and only with `absent_is_empty`.
  if (!tip) {
    const auto exists = remote_path_exists(address, ssh);
    if (!exists) return std::unexpected(exists.error());
    if (*exists) return refusal(kRemoteNotExchange);
    if (!absent_is_empty) return refusal(kRemoteMissing);
  }
  // There is no branch to fetch, so the mirror must have none either. One that already has no tip
  // is kept; otherwise it is made anew, because an old branch left in it would pass for the
  // remote's history.
  if (!tip || !*tip) {
    const auto own = mirror->tip();
    if (own && !*own) return mirror;
    return fresh_mirror(folder, true);
  }
  // The leading plus lets the branch move to a commit that does not descend from the present one.
  // This is needed when an earlier publication reached the mirror but not the remote. Git also
  // checks the objects it receives.
  const auto fetched = run_git_over_ssh(
      mirror->path(),
      {"-c", "transfer.fsckObjects=true", "fetch", "--quiet", "--no-tags", "--no-write-fetch-head",
       "--", SshRemote::url(address), "+refs/heads/main:refs/heads/main"},
      "", ssh);
  if (!fetched) return refusal(kSshUnreachable);
  return mirror;
}

// The published history of a repository, none for one without the branch.
std::expected<std::vector<records::Revision>, records::ProjectError> published_or_none(
    const Repository& repository) {
  auto revisions = read_published_history(repository);
  if (!revisions && is_invalid(revisions.error(), kNoRevisions)) {
    return std::vector<records::Revision>();
  }
  return revisions;
}

const SshAddress* ssh_address(const ExchangeAccess& access) {
  return std::get_if<SshAddress>(&access.location.where);
}

// Checks, plans, publications and bringing in share this one folder; a clone builds its mirror
// elsewhere and then moves it here.
std::string mirror_folder(const workflow::ProjectStore& store) {
  return platform::join_path(store.folder(), kMirrorFolder);
}

// The exchange's repository as this project reads it: the local folder, or the project's
// mirror fetched anew.
std::expected<Repository, records::ProjectError> reach(const workflow::ProjectStore& store,
                                                       const ExchangeAccess& access,
                                                       bool absent_is_empty = false) {
  const SshAddress* address = ssh_address(access);
  if (address == nullptr) return open_local(std::get<std::string>(access.location.where));
  if (!access.ssh) return refusal(kSshNeedsTransport);
  return sync_mirror(mirror_folder(store), *address, *access.ssh, absent_is_empty);
}

// Reads the history; an ssh mirror that holds a refused one is removed whole.
std::expected<std::vector<records::Revision>, records::ProjectError> read_reached(
    const Repository& repository, const ExchangeAccess& access) {
  auto revisions = published_or_none(repository);
  // Limited to ssh because for a local exchange repository.path() is the exchange itself. The
  // reading error is returned whether or not the removal works, and the next fetch starts with a
  // new mirror.
  if (!revisions && access.location.is_ssh()) (void)platform::remove_tree(repository.path());
  return revisions;
}

// A refused publication's error, or the divergence when the exchange's history turns out to
// hold revisions that the project lacks.
records::ProjectError explain_refusal(records::ProjectError error,
                                      std::span<const records::Revision> local,
                                      const Repository& repository) {
  const auto published = published_or_none(repository);
  // If the history cannot be read either, the first error says more about what went wrong.
  if (!published) return error;
  if (compare_histories(local, *published).not_brought_in > 0) {
    return records::invalid_error(std::string(kDivergentHistory));
  }
  return error;
}

std::expected<void, records::ProjectError> plan_refusal(const ExchangeStanding& standing) {
  // Must come first, since divergent histories also have revisions not brought in and would
  // otherwise be told as an exchange that is merely ahead. Equal histories pass the first two
  // tests and stop at the third.
  if (standing.divergent) return refusal(kDivergentHistory);
  if (standing.not_brought_in > 0) return refusal(kExchangeAhead);
  if (standing.not_published == 0) return refusal(kNothingToPublish);
  return {};
}

std::expected<std::string, records::ProjectError> write_clone(
    workflow::ProjectStore& store, std::vector<records::Revision> revisions) {
  // front() below needs at least one revision.
  if (revisions.empty()) return refusal(kNoRevisions);
  records::State state;
  state.version = 2;
  state.history.head = std::move(revisions.front());
  for (std::size_t k = 1; k < revisions.size(); ++k) {
    // Revisions are added in published order and any of them may be refused; nothing is written
    // until all have been accepted.
    auto advanced = state.history.advance(std::move(revisions[k]));
    if (!advanced) return std::unexpected(advanced.error());
  }
  return store.write_new(state);
}

std::unexpected<records::ProjectError> already_exists() {
  // No system call has failed here; the error is built to look like the system's own for an
  // existing path.
  return std::unexpected(records::ProjectError(
      records::ProjectError::Io{platform::FileError{platform::FileErrorKind::system, EEXIST}}));
}

}  // namespace

// Publishes and integrates nothing, though over ssh it brings the mirror up to date.
std::expected<ExchangeStanding, records::ProjectError> check_exchange(
    workflow::ProjectStore& store, const ExchangeAccess& access) {
  const auto repository = reach(store, access);
  if (!repository) return std::unexpected(repository.error());
  const auto published = read_reached(*repository, access);
  if (!published) return std::unexpected(published.error());
  const auto local = store.snapshots();
  if (!local) return std::unexpected(local.error());
  ExchangeStanding standing = compare_histories(*local, *published);
  const auto tip = repository->tip();
  if (!tip) return std::unexpected(tip.error());
  // Stays unset for an exchange that has no branch yet.
  if (*tip) standing.tip = (*tip)->text();
  return standing;
}

// The digest of the plan returned here is what publish_to_exchange later takes as `confirmed`. For
// ssh, the location text and the tip must be put in just as publish_ssh does, or the digests could
// not agree.
std::expected<PublicationPlan, records::ProjectError> plan_exchange_publication(
    workflow::ProjectStore& store, const ExchangeAccess& access) {
  const SshAddress* address = ssh_address(access);
  if (address == nullptr) {
    const auto& folder = std::get<std::string>(access.location.where);
    if (!platform::path_exists(folder)) {
      // A new exchange: planned at the path it will have, with no tip.
      const std::size_t slash = folder.find_last_of('/');
      // Only the parent can be made canonical, as the folder itself does not exist yet.
      // "/mnt/ex/new" gives the parent "/mnt/ex" and the name "new"; for "/new" the slash is at 0,
      // and the parent must be "/" and not empty text.
      const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
      const auto canonical = platform::canonical_path(parent);
      if (!canonical) {
        return std::unexpected(records::ProjectError(records::ProjectError::Io{
            canonical.error(), parent,
            platform::file_error_advice(canonical.error(), "try again")}));
      }
      const auto state = store.load_locked();
      if (!state) return std::unexpected(state.error());
      return build_publication_plan(
          *state, platform::join_path(*canonical, folder.substr(slash + 1)), std::nullopt);
    }
  }
  // A remote path that does not exist yet counts as an empty exchange, so that a first publication
  // can be planned.
  const auto repository = reach(store, access, true);
  if (!repository) return std::unexpected(repository.error());
  const auto published = read_reached(*repository, access);
  if (!published) return std::unexpected(published.error());
  const auto state = store.load_locked();
  if (!state) return std::unexpected(state.error());
  const auto local = state->history.snapshots();
  if (!local) return std::unexpected(local.error());
  // Refused before a plan exists, so nobody is asked to confirm a publication that cannot go
  // through.
  if (auto refused = plan_refusal(compare_histories(*local, *published)); !refused) {
    return std::unexpected(refused.error());
  }
  if (address == nullptr) return plan_publication(*state, *repository);
  const auto tip = repository->tip();
  if (!tip) return std::unexpected(tip.error());
  // Names the remote's address and not the mirror folder, which is only a means of reaching it.
  return build_publication_plan(*state, exchange_location_text(access.location), *tip);
}

namespace {

std::expected<std::string, records::ProjectError> publish_local(workflow::ProjectStore& store,
                                                                const std::string& folder,
                                                                std::string_view confirmed,
                                                                const ExchangeObserver& observer) {
  if (!platform::path_exists(folder)) {
    const auto created = Repository::create(folder);
    // Another publisher may have made it first; `publish` opens and checks what is there.
    if (!created && !platform::path_exists(folder)) return std::unexpected(created.error());
    // Told only when this call made the folder, not when another publisher was quicker.
    if (created && observer.step) observer.step(ExchangeStep::created);
  }
  auto published = publish(folder, store, confirmed, observer.publish);
  if (published) return published;
  // These are the two errors that another publication in the meantime can cause; others are
  // returned without reading the exchange again.
  const bool raced = published.error().kind() == records::ProjectErrorKind::stale_approval ||
                     is_invalid(published.error(), kPushRefused);
  if (!raced) return published;
  const auto repository = open_local(folder);
  const auto local = store.snapshots();
  if (!repository || !local) return published;
  return std::unexpected(explain_refusal(std::move(published.error()), *local, *repository));
}

std::expected<std::string, records::ProjectError> publish_ssh(workflow::ProjectStore& store,
                                                              const ExchangeAccess& access,
                                                              const SshAddress& address,
                                                              std::string_view confirmed,
                                                              const ExchangeObserver& observer) {
  const auto tell = [&observer](ExchangeStep step) {
    if (observer.step) observer.step(step);
  };
  if (!access.ssh) return refusal(kSshNeedsTransport);
  const SshTransport& ssh = *access.ssh;
  const std::string folder = mirror_folder(store);
  // The lock file lies inside the mirror folder, so that folder must exist before the lock can be
  // taken.
  if (!platform::path_exists(folder)) {
    if (auto made = fresh_mirror(folder, false); !made) return std::unexpected(made.error());
  }
  // One publication at a time from this project folder to its remote.
  auto lock = platform::lock_file(platform::join_path(folder, kRemoteLock), true);
  if (!lock) {
    return std::unexpected(records::ProjectError(records::ProjectError::Io{lock.error()}));
  }
  // Fetched under the lock; the plan, the push into the mirror and the later comparison all rest
  // on the tip found here.
  const auto mirror = sync_mirror(folder, address, ssh, true);
  if (!mirror) return std::unexpected(mirror.error());
  tell(ExchangeStep::fetched);
  const auto state = store.load_locked();
  if (!state) return std::unexpected(state.error());
  const auto local = state->history.snapshots();
  if (!local) return std::unexpected(local.error());
  const auto before = mirror->tip();
  if (!before) return std::unexpected(before.error());
  // Rebuilt from the project and the remote as they are now. An equal digest shows that what was
  // confirmed still holds.
  const auto plan =
      build_publication_plan(*state, exchange_location_text(access.location), *before);
  if (!plan) return std::unexpected(plan.error());
  // When the remote has gained revisions that the project lacks, that is told as divergence; any
  // other change only makes the confirmation stale, and a new plan can be made.
  if (plan->digest != confirmed) {
    const auto published = read_reached(*mirror, access);
    if (!published) return std::unexpected(published.error());
    if (compare_histories(*local, *published).not_brought_in > 0) {
      return refusal(kDivergentHistory);
    }
    return stale();
  }
  // The confirmed digest belongs to a plan that names the remote's address. `publish` works on the
  // mirror here, so it gets the digest of a plan made for the mirror from the same state.
  const auto mirror_plan = plan_publication(*state, *mirror);
  if (!mirror_plan) return std::unexpected(mirror_plan.error());
  // Hands over the state already loaded instead of loading it again, so a change to the project in
  // between cannot enter the publication.
  auto pushed = publish(
      mirror->path(), [&state] { return *state; }, mirror_plan->digest, observer.publish);
  if (!pushed) {
    return std::unexpected(explain_refusal(std::move(pushed.error()), *local, *mirror));
  }
  tell(ExchangeStep::mirror_pushed);
  bool created = false;
  // A new exchange may be made only if the remote had no tip at the fetch; one that had a tip must
  // still be there with its fixed files.
  if (auto ready = check_remote(address, ssh, !*before, created); !ready) {
    return std::unexpected(ready.error());
  }
  if (created) tell(ExchangeStep::created);
  const auto remote_before = remote_tip(mirror->path(), address, ssh);
  if (!remote_before) return std::unexpected(remote_before.error());
  // The steps since the fetch took time, so the tip is read again. Anything but the same tip, or
  // again none, means that the plan no longer fits.
  if (tip_text(*remote_before) != tip_text(*before)) return refusal(kRemoteMoved);
  tell(ExchangeStep::remote_checked);
  // Without a leading plus, Git refuses a push that would drop commits from the remote's branch.
  // The result is not judged yet, because a connection can break after the push has arrived; the
  // tip read next decides.
  const auto out = run_git_over_ssh(
      mirror->path(),
      {"push", "--quiet", "--", SshRemote::url(address), "refs/heads/main:refs/heads/main"}, "",
      ssh);
  tell(ExchangeStep::remote_pushed);
  const auto remote_after = remote_tip(mirror->path(), address, ssh);
  if (!remote_after) return std::unexpected(remote_after.error());
  if (tip_text(*remote_after) == *pushed) {
    tell(ExchangeStep::remote_verified);
    return std::move(*pushed);
  }
  // The remote refused the push, or another publication reached it first: the mirror follows
  // the remote again before the refusal is told.
  const auto again = sync_mirror(folder, address, ssh);
  // A mirror that cannot be fetched again does not hide the outcome: the refusals below still
  // follow.
  if (again) {
    const auto published = read_reached(*again, access);
    if (published && compare_histories(*local, *published).not_brought_in > 0) {
      return refusal(kDivergentHistory);
    }
  }
  // Here the push itself failed; below, it was accepted but the branch already points elsewhere.
  if (!out) return refusal(kPushRefused);
  return refusal(kRemoteMoved);
}

}  // namespace

std::expected<std::string, records::ProjectError> publish_to_exchange(
    workflow::ProjectStore& store, const ExchangeAccess& access, std::string_view confirmed,
    const ExchangeObserver& observer) {
  if (const SshAddress* address = ssh_address(access)) {
    return publish_ssh(store, access, *address, confirmed, observer);
  }
  return publish_local(store, std::get<std::string>(access.location.where), confirmed, observer);
}

std::expected<std::string, records::ProjectError> clone_from_exchange(
    const ExchangeAccess& access, const ExchangeLink& link, workflow::ProjectStore& store) {
  // The store writes only into a folder it makes itself; refusing here keeps Git from running
  // for a clone that could never be stored.
  if (platform::path_exists(store.folder())) return already_exists();
  // Checked before any fetch, because write_exchange_link would refuse a bad location only after
  // the project had been stored.
  if (auto location = parse_exchange_location(link.location); !location) {
    return std::unexpected(location.error());
  }
  const SshAddress* address = ssh_address(access);
  std::optional<std::string> temporary;
  std::optional<Repository> repository;
  if (address == nullptr) {
    auto opened = open_local(std::get<std::string>(access.location.where));
    if (!opened) return std::unexpected(opened.error());
    repository = std::move(*opened);
  } else {
    if (!access.ssh) return refusal(kSshNeedsTransport);
    // The project folder must not exist before the store makes it, so the mirror is first built in
    // a temporary folder.
    auto made = platform::make_temporary_folder(platform::temporary_root(), kMirrorPrefix);
    if (!made) {
      return std::unexpected(records::ProjectError(records::ProjectError::Io{made.error()}));
    }
    temporary = std::move(*made);
    auto synced =
        sync_mirror(platform::join_path(*temporary, kMirrorFolder), *address, *access.ssh);
    if (!synced) {
      (void)platform::remove_tree(*temporary);
      return std::unexpected(synced.error());
    }
    repository = std::move(*synced);
  }
  // Read without published_or_none: an exchange with no revisions stays an error, as there is
  // nothing to clone.
  auto revisions = read_published_history(*repository);
  std::expected<std::string, records::ProjectError> head =
      revisions ? write_clone(store, std::move(*revisions))
                : std::expected<std::string, records::ProjectError>(
                      std::unexpected(std::move(revisions.error())));
  if (head) {
    // Has to follow write_clone, which makes the folder that the record goes into.
    if (auto linked = write_exchange_link(store.folder(), link); !linked) {
      head = std::unexpected(std::move(linked.error()));
    } else if (temporary) {
      // The mirror is a cache: a clone on another file system makes its own at the next fetch.
      (void)platform::rename_new(repository->path(), mirror_folder(store));
    }
  }
  // Reached on success and failure alike. A mirror that was moved into the project is no longer
  // under this folder and survives.
  if (temporary) (void)platform::remove_tree(*temporary);
  return head;
}

std::expected<BroughtIn, records::ProjectError> bring_in_from_exchange(
    workflow::ProjectStore& store, const ExchangeAccess& access, std::string_view expected_head,
    const ExchangeObserver& observer) {
  const auto tell = [&observer](ExchangeStep step) {
    if (observer.step) observer.step(step);
  };
  const auto repository = reach(store, access);
  if (!repository) return std::unexpected(repository.error());
  if (access.location.is_ssh()) tell(ExchangeStep::fetched);
  auto published = read_reached(*repository, access);
  if (!published) return std::unexpected(published.error());
  tell(ExchangeStep::read);
  const auto local = store.snapshots();
  if (!local) return std::unexpected(local.error());
  // The caller decided on the basis of `expected_head`; if the project has moved on since, or has
  // no revisions, that decision no longer applies.
  if (local->empty() || local->back().id != expected_head) return stale();
  const ExchangeStanding standing = compare_histories(*local, *published);
  if (standing.divergent) return refusal(kDivergentHistory);
  // Covers equal histories and a project that is ahead. The store is not touched, and the count is
  // 0.
  if (standing.not_brought_in == 0) return BroughtIn{std::string(expected_head), 0};
  auto head = store.integrate(std::move(*published), expected_head);
  if (!head) {
    // The store words divergence in its own way; it is told here as in the other exchange
    // operations.
    if (is_invalid(head.error(), kStoreDivergent)) return refusal(kDivergentHistory);
    return std::unexpected(std::move(head.error()));
  }
  tell(ExchangeStep::integrated);
  return BroughtIn{std::move(*head), standing.not_brought_in};
}

}  // namespace hv::exchange
