/*
 * Runs publishing, cloning and bringing in against local exchange folders, using real Git
 * repositories under the fixture's `root_`. Most tests make a project state, publish it to get an
 * exchange, then compare the two sides by revision ids, by Git's tip and by the bytes of
 * `project.json`. The race and kill tests start `ExchangeHelper.Run` in a child process, steered
 * only by HV_X_ environment variables, and judge it by its exit status, its report file and what
 * it left on disk. Both sides of that contract, variable names and step numbers alike, live here
 * and must change together.
 */
#include "project/exchange/exchange_sync.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/this_process.hpp"
#include "project/exchange/published.hpp"
#include "project/exchange/testing/exchange_testing.hpp"
#include "project/exchange/testing/git_testing.hpp"

namespace hv::exchange {
namespace {

namespace fs = std::filesystem;
using internal::expect_clean_and_linear;
using internal::getenv_text;
using internal::merge_pin;
using internal::plain_git;
using internal::project_of;
using internal::slurp;
using internal::spit;
using internal::store_new;
using ::testing::HasSubstr;

// Folds a result into one string, so that a single comparison covers both outcomes: "ok" for
// success, whose value is dropped, else the error's sentence. An expected sentence must therefore
// not contain "ok" where it is matched by substring.
template <class T>
std::string message(const std::expected<T, records::ProjectError>& result) {
  return result ? "ok" : result.error().message();
}

// Precondition: `folder` is a path that `parse_exchange_location` accepts, since the result is
// dereferenced at once. No transport is given, because a folder location does not use one.
ExchangeAccess local_access(const fs::path& folder) {
  return {*parse_exchange_location(folder.string()), std::nullopt};
}

// Git's output without its trailing newlines, so that a printed id compares equal to a stored one.
// Newlines inside the output stay. Text that must keep its last newline has to come from
// `plain_git` directly.
std::string git_line(const fs::path& repository, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-C", repository.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::string out = plain_git(all).output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Adds the two steps that the tests share to the folder fixture. The aliases below give the same
// fixture other suite names, so that clone, bring-in and kill tests can be filtered apart.
class Exchange : public internal::ExchangeFolderTest {
 protected:
  // Plans and publishes the project at `project` into `exchange`.
  std::expected<std::string, records::ProjectError> publish_now(const fs::path& project,
                                                                const ExchangeAccess& access) {
    // A store of its own is opened on the folder, so the call sees what is on disk and not the
    // state of a store that the test already holds.
    workflow::ProjectStore store(project.string());
    const auto plan = plan_exchange_publication(store, access);
    // A refusal to plan is passed on as it is; callers that expect kNothingToPublish get it from
    // here, before any publishing starts.
    if (!plan) return std::unexpected(plan.error());
    // The digest of the plan just made serves as the confirmation. It holds only while neither the
    // project nor the exchange changes between the two calls.
    return publish_to_exchange(store, access, plan->digest);
  }

  // An exchange at `name` holding `state`'s history, published from a project folder beside it.
  fs::path published(const std::string& name, const records::State& state) {
    // The folder does not exist yet, so the publication below is a first one and creates it. The
    // owner's project stays at `<name>-owner`; tests reopen it under that name to publish more,
    // for example "exchange.git-owner".
    const fs::path exchange = root_ / name;
    store_new(root_ / (name + "-owner"), state);
    const auto tip = publish_now(root_ / (name + "-owner"), local_access(exchange));
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function must return a path. A failure is recorded and the test goes on.
    EXPECT_TRUE(tip.has_value()) << message(tip);
    checked_.push_back(exchange);
    return exchange;
  }
};

using ExchangeClone = Exchange;
using ExchangeBringIn = Exchange;
using ExchangeKill = Exchange;

// Follows one history through the whole round trip: plan, first publish, clone, then a standing in
// which neither side has anything the other lacks.
TEST_F(ExchangeClone, PublishIntoANewFolderThenOpenTheSameRevisionsFromIt) {
  const records::State state = project_of(3);
  store_new(root_ / "owner", state);
  workflow::ProjectStore owner((root_ / "owner").string());
  const fs::path exchange = root_ / "shared" / "exchange";
  // Only the parent folder is made. The exchange folder itself must stay absent, or the plan would
  // not be one for a new exchange.
  fs::create_directory(root_ / "shared");
  const ExchangeAccess access = local_access(exchange);

  const auto plan = plan_exchange_publication(owner, access);
  ASSERT_TRUE(plan.has_value()) << message(plan);
  // Four revisions for `project_of(3)`: the creating one and three after it.
  EXPECT_EQ(plan->revisions, 4u);
  EXPECT_EQ(plan->tip, std::nullopt);
  EXPECT_EQ(plan->head, state.history.head.id);
  EXPECT_EQ(plan->repository, exchange.string());
  EXPECT_FALSE(fs::exists(exchange)) << "planning writes nothing";
  std::vector<ExchangeStep> steps;
  // The observer's second member is left empty, so the steps of `publish` itself are not recorded.
  // What remains for a local first publish is `created` alone: the other steps belong to ssh or to
  // a bring-in.
  const auto tip = publish_to_exchange(owner, access, plan->digest,
                                       {[&steps](ExchangeStep s) { steps.push_back(s); }, {}});
  ASSERT_TRUE(tip.has_value()) << message(tip);
  EXPECT_EQ(steps, std::vector<ExchangeStep>{ExchangeStep::created});
  checked_.push_back(exchange);
  expect_clean_and_linear(exchange);
  // The config is compared byte for byte, as an exchange is recognised by its fixed configuration.
  EXPECT_EQ(slurp(exchange / "config"), kRepositoryConfig);

  const ExchangeLink link{exchange.string(), "", ""};
  workflow::ProjectStore clone((root_ / "clone").string());
  const auto head = clone_from_exchange(access, link, clone);
  ASSERT_TRUE(head.has_value()) << message(head);
  EXPECT_EQ(*head, state.history.head.id);
  // Equal heads would not show that the older revisions came along, so the full lists of snapshots
  // are compared.
  EXPECT_EQ(*clone.snapshots(), *state.history.snapshots());
  EXPECT_EQ(read_exchange_link(clone.folder()).value(), link);

  // Publishing again with nothing new is refused with its sentence, from either folder.
  EXPECT_EQ(message(plan_exchange_publication(owner, access)), kNothingToPublish);
  // The clone ends at the same head as the exchange, so it has no more to publish than the owner
  // has.
  EXPECT_EQ(message(plan_exchange_publication(clone, access)), kNothingToPublish);
  const auto standing = check_exchange(clone, access);
  ASSERT_TRUE(standing.has_value()) << message(standing);
  EXPECT_EQ(standing->tip, *tip);
  EXPECT_EQ(standing->not_published, 0u);
  EXPECT_EQ(standing->not_brought_in, 0u);

  // A clone over an existing folder is refused before anything is read.
  EXPECT_EQ(message(clone_from_exchange(access, link, clone)), "project I/O: already exists");
}

// Two different failures: a folder that exists but holds something else, and a path where nothing
// exists. The second must name the path and tell the user what to do next.
TEST_F(ExchangeClone, AFolderThatIsNotAnExchangeOrIsGoneGivesASentence) {
  store_new(root_ / "owner", project_of(1));
  workflow::ProjectStore owner((root_ / "owner").string());
  fs::create_directory(root_ / "plain");
  // A config file that differs from the fixed one makes this an existing folder of another kind,
  // not a missing or an empty one.
  spit(root_ / "plain" / "config", "[core]\n");
  const std::string not_exchange = "expected an unchanged Halvermoss bare repository";
  EXPECT_EQ(message(plan_exchange_publication(owner, local_access(root_ / "plain"))), not_exchange);
  const fs::path gone = root_ / "gone" / "exchange";
  // "x" is not the project's head, yet the expected message is about the missing exchange: that
  // failure is reported ahead of a head that does not match.
  for (const auto& result : {message(check_exchange(owner, local_access(gone))),
                             message(bring_in_from_exchange(owner, local_access(gone), "x"))}) {
    EXPECT_NE(result.find(gone.string()), std::string::npos) << result;
    EXPECT_NE(result.find(kMissingExchangeNext), std::string::npos) << result;
  }
  workflow::ProjectStore clone((root_ / "clone").string());
  EXPECT_NE(message(clone_from_exchange(local_access(gone), {gone.string(), "", ""}, clone))
                .find(kMissingExchangeNext),
            std::string::npos);
  // The refused clone must not leave a project folder behind, since a clone refuses a folder that
  // exists and a second try would then fail.
  EXPECT_FALSE(fs::exists(root_ / "clone"));
}

// The tampered exchanges of the table below: each edit runs Git in a copy of a good exchange.
struct Tamper {
  // Shown by SCOPED_TRACE, so that a failure names its row.
  const char* name;
  // Changes the repository in place and must leave `main` at another commit; the test asserts this
  // before it uses the copy.
  std::function<void(const fs::path&)> edit;
  // The message must be found inside this text, not the other way round, so one row can list
  // several acceptable messages. A clone that wrongly succeeds gives "ok", which none of the rows
  // contains.
  std::string expected;
};

// A commit made by hand in `repository` with `tree`, `parent` and `message`, as publishing
// would stamp it.
std::string hand_commit(const fs::path& repository, const std::string& tree,
                        const std::string& parent, const std::string& message,
                        const std::string& time = "946684800 +0000") {
  const std::string identity = "Halvermoss";
  const std::string email = "exchange@halvermoss.io";
  // The raw form of a commit object: header lines, one blank line, then the message. Author and
  // committer get the same identity and time, so a commit built here differs from another only in
  // the arguments.
  const std::string text =
      fmt::format("tree {}\nparent {}\nauthor {} <{}> {}\ncommitter {} <{}> {}\n\n{}", tree, parent,
                  identity, email, time, identity, email, time, message);
  // `-w` stores the object and prints its id; the first 40 characters are the id without the
  // newline. No branch moves here: the commit joins the history only when the caller runs
  // `update-ref`.
  return internal::plain_git(
             {"-C", repository.string(), "hash-object", "-t", "commit", "-w", "--stdin"}, text)
      .output.substr(0, 40);
}

// The tip's tree with the blob at `path` replaced by `mode` and `object`.
std::string tree_with(const fs::path& repo, const std::string& path, const std::string& mode,
                      const std::string& object) {
  // Rebuilt from the leaves: parts/<d0d1>/<rest>.json.
  const std::string dir = path.substr(0, path.rfind('/'));
  // For "parts/ab/cd.json", `dir` is "parts/ab", `top` is "parts", `leaf_dir` is "ab" and `file`
  // is "cd.json". The path must have exactly two folders, because just three trees are rebuilt
  // below.
  const std::string top = dir.substr(0, dir.find('/'));
  const std::string leaf_dir = dir.substr(dir.find('/') + 1);
  const std::string file = path.substr(path.rfind('/') + 1);
  // Writes a copy of one tree in which the entry called `name` is replaced by `entry`, and returns
  // the new tree's id. The old tree is untouched, as Git objects do not change.
  const auto rebuilt = [&](const std::string& listing_of, const std::string& name,
                           const std::string& entry) {
    // The listing must keep its final newline, so `git_line` would not do here: without it `find`
    // gives npos on the last line, `end + 1` wraps to 0 and the loop starts over without end.
    std::string listing = internal::plain_git({"-C", repo.string(), "ls-tree", listing_of}).output;
    std::string out;
    std::size_t start = 0;
    while (start < listing.size()) {
      const std::size_t end = listing.find('\n', start);
      const std::string line = listing.substr(start, end - start);
      start = end + 1;
      // In a line of `ls-tree` the name follows the tab. Every line but the one being replaced is
      // kept as it is.
      if (line.substr(line.find('\t') + 1) != name) out += line + "\n";
    }
    // The new entry can go last whatever its name, since `mktree` sorts the entries itself.
    out += entry + "\t" + name + "\n";
    return internal::plain_git({"-C", repo.string(), "mktree"}, out).output.substr(0, 40);
  };
  // Works from the leaf up, because a tree names its children by id: a new blob changes the leaf
  // tree, that changes the middle one, and that the root. A symlink, mode 120000, is stored as a
  // blob too, so only 040000 is written as a tree.
  const std::string leaf = rebuilt(
      "main:" + dir, file, mode + " " + (mode == "040000" ? "tree" : "blob") + " " + object);
  const std::string middle = rebuilt("main:" + top, leaf_dir, "040000 tree " + leaf);
  return rebuilt("main", top, "040000 tree " + middle);
}

// Each row damages a fresh copy of one good exchange, and a clone and a bring-in must both refuse
// it with the row's message. The project file is compared after each refusal, and the good
// exchange is brought in at the end to show that the contributor was still usable.
TEST_F(ExchangeClone, TamperedExchangesAreRefusedOnCloneAndOnBringInWithNothingWritten) {
  const records::State state = project_of(3);
  const fs::path good = published("good.git", state);
  const std::string pin = slot_path("p");
  const auto tip_of = [](const fs::path& r) { return git_line(r, {"rev-parse", "main"}); };
  const auto blob = [](const fs::path& r, std::string_view bytes) {
    return internal::plain_git({"-C", r.string(), "hash-object", "-w", "--stdin"},
                               std::string(bytes))
        .output.substr(0, 40);
  };
  // The header ends at the first blank line; the two characters skipped are its newlines. Reusing
  // the real message leaves the row's own change as the thing to be caught.
  const auto message_of = [](const fs::path& r, const std::string& commit) {
    const std::string raw = git_line(r, {"cat-file", "commit", commit});
    return raw.substr(raw.find("\n\n") + 2);
  };
  const std::string history = "project history or checksum failed validation";
  // Git is stopped once its output passes the budget, or ends first and its output is refused.
  const std::string kBudget =
      "Git process exceeded time or transfer limit | Git transfer too large";
  const std::vector<Tamper> rows = {
      {"a changed component file",
       [&](const fs::path& r) {
         std::string text = git_line(r, {"cat-file", "blob", "main:" + pin});
         const std::size_t at = text.find("5978");
         // ASSERT leaves only this lambda, not the test. `main` then stays at the good tip, and
         // the check of the tips after the edit stops the test.
         ASSERT_NE(at, std::string::npos) << text;
         // Both numbers have four digits and only the value changes, so the file still parses and
         // the refusal has to come from validation.
         text.replace(at, 4, "5977");
         const std::string tree = tree_with(r, pin, "100644", blob(r, text));
         // Built on the tip's parent, the commit takes the tip's place: the history keeps its
         // length and its message, and only the tree differs.
         const std::string parent = git_line(r, {"rev-parse", "main^"});
         const std::string c = hand_commit(r, tree, parent, message_of(r, tip_of(r)));
         plain_git({"-C", r.string(), "update-ref", "refs/heads/main", c});
       },
       history},
      {"an extra commit",
       [&](const fs::path& r) {
         // Here the parent is the tip itself, with the same tree and message: one commit more than
         // there are revisions.
         const std::string c = hand_commit(r, git_line(r, {"rev-parse", "main^{tree}"}), tip_of(r),
                                           message_of(r, tip_of(r)));
         plain_git({"-C", r.string(), "update-ref", "refs/heads/main", c});
       },
       history},
      {"a rewritten ref (the tip a second later)",
       [&](const fs::path& r) {
         // Tree, parent and message are those of the real tip. One second, 946684801 instead of
         // 946684800, is the whole difference, and it is enough to give the commit another id.
         const std::string c = hand_commit(r, git_line(r, {"rev-parse", "main^{tree}"}),
                                           git_line(r, {"rev-parse", "main^"}),
                                           message_of(r, tip_of(r)), "946684801 +0000");
         plain_git({"-C", r.string(), "update-ref", "refs/heads/main", c});
       },
       history},
      {"a symlink in a tree",
       [&](const fs::path& r) {
         // A symlink's blob holds the path it points to. That text is not JSON, hence the parser's
         // message about the very first character.
         const std::string tree = tree_with(r, pin, "120000", blob(r, "/etc/passwd"));
         const std::string parent = git_line(r, {"rev-parse", "main^"});
         const std::string c = hand_commit(r, tree, parent, message_of(r, tip_of(r)));
         plain_git({"-C", r.string(), "update-ref", "refs/heads/main", c});
       },
       "invalid JSON: expected value at line 1 column 1"},
      {"a huge blob",
       [&](const fs::path& r) {
         // Sixteen bytes over the budget. Spaces compress well, so the stored object is small and
         // only its expanded output passes the limit.
         const std::string tree =
             tree_with(r, pin, "100644", blob(r, std::string(kGitTransferBudget + 16, ' ')));
         const std::string parent = git_line(r, {"rev-parse", "main^"});
         const std::string c = hand_commit(r, tree, parent, message_of(r, tip_of(r)));
         plain_git({"-C", r.string(), "update-ref", "refs/heads/main", c});
       },
       kBudget},
  };
  // A contributor at the first revision, to bring the tampered history in.
  records::State first = state;
  // A journal with the oldest snapshot as its head and nothing else, so the contributor is three
  // revisions behind the exchange.
  first.history = records::Journal{state.history.snapshots()->front(), {}};
  store_new(root_ / "contributor", first);
  workflow::ProjectStore contributor((root_ / "contributor").string());
  const std::string before = slurp(root_ / "contributor" / "project.json");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const fs::path copy = root_ / fmt::format("tampered-{}.git", i);
    // A new copy for each row keeps the edits from adding up and leaves `good` as the reference.
    fs::copy(good, copy, fs::copy_options::recursive);
    rows[i].edit(copy);
    // Guards the table itself: an edit that did nothing would leave a valid exchange, and the row
    // would no longer test a refusal.
    ASSERT_NE(tip_of(copy), tip_of(good));
    const ExchangeAccess access = local_access(copy);
    workflow::ProjectStore clone((root_ / fmt::format("clone-{}", i)).string());
    EXPECT_THAT(rows[i].expected,
                HasSubstr(message(clone_from_exchange(access, {copy.string(), "", ""}, clone))));
    EXPECT_FALSE(fs::exists(clone.folder()));
    // All rows share this contributor. That works only because a refused bring-in leaves it at the
    // first revision, which the comparison below confirms, so the same expected head fits the next
    // row.
    EXPECT_THAT(
        rows[i].expected,
        HasSubstr(message(bring_in_from_exchange(contributor, access, first.history.head.id))));
    EXPECT_EQ(slurp(root_ / "contributor" / "project.json"), before);
    // A local exchange is read where it stands, so no mirror may appear in the project folder.
    EXPECT_FALSE(fs::exists(root_ / "contributor" / std::string(kMirrorFolder)));
    fs::remove_all(copy);
  }
  // The untouched exchange still brings the contributor forward.
  const auto brought =
      bring_in_from_exchange(contributor, local_access(good), first.history.head.id);
  ASSERT_TRUE(brought.has_value()) << message(brought);
  EXPECT_EQ(brought->added, 3u);
}

// The contributor stays at two revisions while the owner publishes up to four. The standing is
// checked first, then a bring-in with a wrong head, one with the right head, and one with nothing
// left to do.
TEST_F(ExchangeBringIn, BringsThePublishedRevisionsInAndTellsTheStanding) {
  records::State state = project_of(1);
  const fs::path exchange = published("exchange.git", state);
  const ExchangeAccess access = local_access(exchange);
  store_new(root_ / "contributor", state);
  workflow::ProjectStore contributor((root_ / "contributor").string());
  // The owner goes on and publishes two more revisions.
  merge_pin(state, "t2", "carol", 5970);
  merge_pin(state, "t3", "dave", 5960);
  workflow::ProjectStore owner((root_ / "exchange.git-owner").string());
  // The owner's store takes the longer history against its own current head, so the owner is ahead
  // of the exchange by two and the publication after it is a plain continuation.
  ASSERT_TRUE(owner.integrate(*state.history.snapshots(), owner.load_locked()->history.head.id));
  ASSERT_TRUE(publish_now(owner.folder(), access).has_value());

  const auto standing = check_exchange(contributor, access);
  ASSERT_TRUE(standing.has_value()) << message(standing);
  // Worked through: the project has revisions 1 and 2, the exchange 1 to 4. The last shared one is
  // 2, so nothing is unpublished, 4 - 2 = 2 are not brought in, and the sides do not diverge.
  EXPECT_EQ(standing->local, 2u);
  EXPECT_EQ(standing->published, 4u);
  EXPECT_EQ(standing->not_published, 0u);
  EXPECT_EQ(standing->not_brought_in, 2u);
  EXPECT_FALSE(standing->divergent);
  const auto revisions = *state.history.snapshots();
  ASSERT_EQ(standing->history.size(), 4u);
  EXPECT_EQ(standing->history[0], (PublishedRevision{1, revisions[0].id, "alice", "created"}));
  // Positions count from 1, so index 3 is position 4. `by` is not the name handed to `merge_pin`:
  // this revision was made with "dave" and lists "owner".
  EXPECT_EQ(standing->history[3], (PublishedRevision{4, revisions[3].id, "owner", "merged"}));
  EXPECT_EQ(message(plan_exchange_publication(contributor, access)), kExchangeAhead);

  const std::string head = revisions[1].id;
  // revisions[0] belongs to this project but is no longer its head. An older head is refused like
  // an unknown one, even though the exchange could be followed from it.
  EXPECT_EQ(message(bring_in_from_exchange(contributor, access, revisions[0].id)),
            "approval does not match the current head, reviewer and proposed result \u2014 "
            "review again");
  const auto brought = bring_in_from_exchange(contributor, access, head);
  ASSERT_TRUE(brought.has_value()) << message(brought);
  EXPECT_EQ(*brought, (BroughtIn{revisions[3].id, 2}));
  EXPECT_EQ(*contributor.snapshots(), revisions);
  // Nothing more to bring in: nothing is written.
  const std::string saved = slurp(root_ / "contributor" / "project.json");
  // The expected head is the new one now; the old `head` would no longer match the project.
  EXPECT_EQ(bring_in_from_exchange(contributor, access, revisions[3].id).value(),
            (BroughtIn{revisions[3].id, 0}));
  EXPECT_EQ(slurp(root_ / "contributor" / "project.json"), saved);
  expect_clean_and_linear(exchange);
}

// Both sides start from the same two revisions and add a different third. The last shared revision
// is 2, which leaves one revision on each side and makes the standing divergent.
TEST_F(ExchangeBringIn, ADivergentHistoryIsRefusedWithItsSentenceAndNothingChanges) {
  records::State base = project_of(1);
  const fs::path exchange = published("exchange.git", base);
  const ExchangeAccess access = local_access(exchange);
  records::State owner_state = base;
  merge_pin(owner_state, "t2", "carol", 5970);
  workflow::ProjectStore owner((root_ / "exchange.git-owner").string());
  ASSERT_TRUE(owner.integrate(*owner_state.history.snapshots(), base.history.head.id));
  ASSERT_TRUE(publish_now(owner.folder(), access).has_value());

  records::State other = base;
  merge_pin(other, "t9", "erin", 5950);
  store_new(root_ / "other", other);
  workflow::ProjectStore project((root_ / "other").string());
  const std::string before = slurp(root_ / "other" / "project.json");
  const auto standing = check_exchange(project, access);
  ASSERT_TRUE(standing.has_value()) << message(standing);
  EXPECT_TRUE(standing->divergent);
  EXPECT_EQ(standing->not_published, 1u);
  EXPECT_EQ(standing->not_brought_in, 1u);
  // The expected head is correct here, so the refusal can only come from comparing the histories.
  EXPECT_EQ(message(bring_in_from_exchange(project, access, other.history.head.id)),
            kDivergentHistory);
  EXPECT_EQ(message(plan_exchange_publication(project, access)), kDivergentHistory);
  EXPECT_EQ(slurp(root_ / "other" / "project.json"), before);
  // The store's own refusal, reached by the library's older call, keeps its words.
  EXPECT_EQ(message(integrate_published(exchange.string(), project, other.history.head.id)),
            "divergent project \u2014 review the changes before integration");
}

// Run in a child by the tests below: publishes the project HV_X_PROJECT into the exchange
// HV_X_EXCHANGE with HV_X_DIGEST once HV_X_GO exists (or brings the exchange in, with
// HV_X_BRING_IN set to the expected head), killing itself at step HV_X_KILL_AT ("p<n>" for a
// step of `publish`, "x<n>" for an exchange step, "rename" and "flush" for the store's save),
// and writes the result to HV_X_REPORT.
class KillingFiles : public workflow::StoreFiles {
 public:
  // Without a value `at_` equals none of the names below, and the store saves as usual.
  explicit KillingFiles(std::optional<std::string> at) : at_(std::move(at)) {}
  // Dies with the new content not yet in place, so the old project file must still be the one that
  // loads.
  void before_rename() override {
    if (at_ == "rename") platform::kill_self();
  }
  std::expected<void, platform::FileError> sync_folder(const std::string& path) override {
    // Dies before the base class is called, so the flush of the folder does not happen. The kill
    // test accepts the old and the new head for this point.
    if (at_ == "flush") platform::kill_self();
    return workflow::StoreFiles::sync_folder(path);
  }

 private:
  std::optional<std::string> at_;
};

// In an ordinary run HV_X_PROJECT is unset and the test skips itself. In a child it is the whole
// program: it performs one publication or one bring-in and leaves the outcome as text.
TEST(ExchangeHelper, Run) {
  const auto project = getenv_text("HV_X_PROJECT");
  if (!project) GTEST_SKIP() << "run by the exchange's kill and race tests";
  const auto kill_at = getenv_text("HV_X_KILL_AT");
  KillingFiles files(kill_at);
  workflow::ProjectStore store(*project, files);
  const ExchangeAccess access = local_access(*getenv_text("HV_X_EXCHANGE"));
  const ExchangeObserver observer{[&kill_at](ExchangeStep s) {
                                    // The step's number is part of the name, so "x2" is `read`,
                                    // "x3" is `created` and "x8" is `integrated`. Reordering
                                    // ExchangeStep would silently move the kill points that the
                                    // tests below ask for.
                                    if (kill_at == fmt::format("x{}", static_cast<int>(s)))
                                      platform::kill_self();
                                  },
                                  [&kill_at](PublishStep s) {
                                    if (kill_at == fmt::format("p{}", static_cast<int>(s)))
                                      platform::kill_self();
                                  }};
  // A starting gate: the child waits until the parent creates the file. Without HV_X_GO it starts
  // at once.
  const auto go = getenv_text("HV_X_GO");
  while (go && !fs::exists(*go)) std::this_thread::yield();
  std::string report;
  if (const auto head = getenv_text("HV_X_BRING_IN")) {
    const auto brought = bring_in_from_exchange(store, access, *head, observer);
    report = brought ? brought->head : brought.error().message();
  } else {
    const auto tip = publish_to_exchange(store, access, *getenv_text("HV_X_DIGEST"), observer);
    report = tip ? *tip : tip.error().message();
  }
  // Written last, so a report exists only if the child got through its work. The kill tests take a
  // missing report as a sign that it did not.
  spit(*getenv_text("HV_X_REPORT"), report);
}

// Both owners plan against the same tip and are then released together. Whichever wins, the
// exchange must hold exactly that owner's history, the other must be told of the divergence, and
// neither project file may change. Three rounds give the race more than one chance to fall
// differently.
TEST_F(ExchangeBringIn, TwoOwnersPublishingAtOnceOneWinsTheOtherIsToldOfTheDivergence) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    records::State base = project_of(1);
    const fs::path exchange = published(fmt::format("exchange-{}.git", round), base);
    const fs::path go = root_ / fmt::format("go-{}", round);
    std::vector<platform::Child> children;
    std::vector<std::string> tips;
    std::vector<std::string> saved;
    for (int i = 0; i < 2; ++i) {
      records::State mine = base;
      // t10 with 5900 for one owner and t11 with 5901 for the other: each adds its own third
      // revision to the shared two, so one history cannot follow the other.
      merge_pin(mine, fmt::format("t{}", 10 + i), "bob", static_cast<std::uint32_t>(5900 + i));
      const fs::path folder = root_ / fmt::format("owner-{}-{}", round, i);
      store_new(folder, mine);
      saved.push_back(slurp(folder / "project.json"));
      workflow::ProjectStore store(folder.string());
      // Planned before either child may publish, so both digests fit the exchange as it is when
      // the gate opens. What the loser meets is a changed exchange, not a wrong plan.
      const auto plan = plan_exchange_publication(store, local_access(exchange));
      ASSERT_TRUE(plan.has_value()) << message(plan);
      // The commits follow from the history alone, since they carry a fixed time, so the tip each
      // owner would publish is known beforehand.
      tips.push_back(build_replica(*mine.history.snapshots())->tip().text());
      children.push_back(
          helper("ExchangeHelper.Run",
                 {"HV_X_PROJECT=" + folder.string(), "HV_X_EXCHANGE=" + exchange.string(),
                  "HV_X_DIGEST=" + plan->digest, "HV_X_GO=" + go.string(),
                  fmt::format("HV_X_REPORT={}/report-{}-{}", root_.string(), round, i)}));
    }
    spit(go, "");
    for (auto& child : children) EXPECT_TRUE(child.wait()->success());
    const std::string reports[2] = {slurp(root_ / fmt::format("report-{}-0", round)),
                                    slurp(root_ / fmt::format("report-{}-1", round))};
    // Owner 1 is only assumed to have won when owner 0 did not. The next check proves it, and so
    // fails if neither published; the one after it fails if both claim success.
    const int winner = reports[0] == tips[0] ? 0 : 1;
    EXPECT_EQ(reports[winner], tips[winner]);
    EXPECT_EQ(reports[1 - winner], kDivergentHistory);
    EXPECT_EQ(git_line(exchange, {"rev-parse", "main"}), tips[winner]);
    // The two shared revisions and the winner's one.
    EXPECT_EQ(git_line(exchange, {"rev-list", "--count", "main"}), "3");
    expect_clean_and_linear(exchange);
    for (int i = 0; i < 2; ++i) {
      const fs::path folder = root_ / fmt::format("owner-{}-{}", round, i);
      EXPECT_EQ(slurp(folder / "project.json"), saved[i]);
      workflow::ProjectStore store(folder.string());
      EXPECT_TRUE(store.load_locked().has_value());
    }
  }
}

// The replicas that killed publishers leave in the private TMPDIR, removed.
void clear_replicas(const fs::path& tmp) {
  for (const auto& e : fs::directory_iterator(tmp)) {
    // Also checks that a killed publisher left nothing else there. The entry is removed even when
    // this check fails, so later steps start with an empty folder.
    EXPECT_TRUE(e.path().filename().string().starts_with("hv-replica-")) << e.path();
    fs::remove_all(e.path());
  }
}

// Kills a publisher at each step number up to `tip_verified`. The exchange must be at the old or
// the new tip, with nothing between, and a later publication must reach the new tip from either.
TEST_F(ExchangeKill, AKilledPublishLeavesTheProjectWholeAndTheExchangeAtTheOldOrTheNewTip) {
  records::State state = project_of(1);
  const fs::path exchange = published("exchange.git", state);
  const std::string old_tip = git_line(exchange, {"rev-parse", "main"});
  merge_pin(state, "t2", "carol", 5970);
  const std::string new_tip = build_replica(*state.history.snapshots())->tip().text();
  for (int step = 1; step <= static_cast<int>(PublishStep::tip_verified); ++step) {
    SCOPED_TRACE(step);
    const fs::path target = root_ / fmt::format("target-{}.git", step);
    // Every step gets its own copy at the old tip; with a shared one, a step that got through
    // would leave the next nothing to publish.
    fs::copy(exchange, target, fs::copy_options::recursive);
    const fs::path folder = root_ / fmt::format("owner-{}", step);
    store_new(folder, state);
    const std::string saved = slurp(folder / "project.json");
    workflow::ProjectStore store(folder.string());
    const auto plan = plan_exchange_publication(store, local_access(target));
    ASSERT_TRUE(plan.has_value()) << message(plan);
    auto child = helper("ExchangeHelper.Run",
                        {"HV_X_PROJECT=" + folder.string(), "HV_X_EXCHANGE=" + target.string(),
                         "HV_X_DIGEST=" + plan->digest, fmt::format("HV_X_KILL_AT=p{}", step),
                         "HV_X_REPORT=" + (root_ / "report").string()});
    // Requires death by the kill. A child that did not reach its step would finish normally and
    // fail here instead of passing unnoticed.
    EXPECT_EQ(child.wait(), (platform::ExitStatus{true, 9}));
    EXPECT_FALSE(fs::exists(root_ / "report"));
    EXPECT_EQ(slurp(folder / "project.json"), saved);
    const std::string left = git_line(target, {"rev-parse", "main"});
    EXPECT_TRUE(left == old_tip || left == new_tip) << left;
    // The outcome is certain only at the ends: the new tip once it is verified, the old one before
    // `pushed`. At `pushed` and up to the verification either is accepted.
    if (step >= static_cast<int>(PublishStep::tip_verified)) {
      EXPECT_EQ(left, new_tip);
    }
    if (step < static_cast<int>(PublishStep::pushed)) {
      EXPECT_EQ(left, old_tip);
    }
    expect_clean_and_linear(target);
    clear_replicas(root_ / "tmp");
    // The next publication finishes the work, or finds nothing left to do.
    const auto again = publish_now(folder, local_access(target));
    // Both branches are successes: what the killed run had finished is recognised and not
    // published twice, and what it had not finished is done now.
    if (left == new_tip) {
      EXPECT_EQ(message(again), kNothingToPublish);
    } else {
      EXPECT_EQ(message(again), "ok");
    }
    EXPECT_EQ(git_line(target, {"rev-parse", "main"}), new_tip);
    checked_.push_back(target);
  }
}

TEST_F(ExchangeKill, AKilledFirstPublishLeavesNoExchangeOrOneThatIsRefusedOrWhole) {
  const records::State state = project_of(2);
  store_new(root_ / "owner", state);
  workflow::ProjectStore store((root_ / "owner").string());
  const std::string tip = build_replica(*state.history.snapshots())->tip().text();
  // "x3" stops right after the repository is created; the others stop inside `publish`. At each
  // point the folder must open as an exchange, either without a tip or with the complete one.
  for (const std::string at : {"x3", "p1", "p6", "p8"}) {
    SCOPED_TRACE(at);
    const fs::path target = root_ / ("new-" + at + ".git");
    const auto plan = plan_exchange_publication(store, local_access(target));
    ASSERT_TRUE(plan.has_value()) << message(plan);
    auto child = helper("ExchangeHelper.Run",
                        {"HV_X_PROJECT=" + store.folder(), "HV_X_EXCHANGE=" + target.string(),
                         "HV_X_DIGEST=" + plan->digest, "HV_X_KILL_AT=" + at,
                         "HV_X_REPORT=" + (root_ / "report").string()});
    EXPECT_EQ(child.wait(), (platform::ExitStatus{true, 9}));
    clear_replicas(root_ / "tmp");
    ASSERT_TRUE(store.load_locked().has_value());
    const auto left = Repository::open(target.string());
    ASSERT_TRUE(left.has_value()) << message(left);
    const auto left_tip = left->tip();
    ASSERT_TRUE(left_tip.has_value());
    // The outer result says that the tip could be read, the inner optional whether there is one.
    // None is fine after an early kill; any other tip than the full history's is not.
    if (*left_tip) {
      EXPECT_EQ((*left_tip)->text(), tip);
    }
    expect_clean_and_linear(target);
    checked_.push_back(target);
  }
}

TEST_F(ExchangeKill, AKilledBringInLeavesTheOldOrTheNewHead) {
  records::State state = project_of(1);
  // Copied before the merges below change `state`, so it keeps the contributor's starting head.
  const records::State start = state;
  merge_pin(state, "t2", "carol", 5970);
  merge_pin(state, "t3", "dave", 5960);
  const fs::path exchange = published("exchange.git", state);
  // In order of progress: after the history is read, before the rename, at the folder's flush, and
  // after the store has saved.
  for (const std::string at : {"x2", "rename", "flush", "x8"}) {
    SCOPED_TRACE(at);
    const fs::path folder = root_ / ("contributor-" + at);
    store_new(folder, start);
    auto child = helper("ExchangeHelper.Run",
                        {"HV_X_PROJECT=" + folder.string(), "HV_X_EXCHANGE=" + exchange.string(),
                         "HV_X_BRING_IN=" + start.history.head.id, "HV_X_KILL_AT=" + at,
                         "HV_X_REPORT=" + (root_ / "report").string()});
    EXPECT_EQ(child.wait(), (platform::ExitStatus{true, 9}));
    EXPECT_FALSE(fs::exists(root_ / "report"));
    workflow::ProjectStore store(folder.string());
    const auto loaded = store.load_locked();
    ASSERT_TRUE(loaded.has_value()) << message(loaded);
    const std::string head = loaded->history.head.id;
    EXPECT_TRUE(head == start.history.head.id || head == state.history.head.id);
    // Nothing has replaced the project file at these two points, so the head must be the old one.
    // "flush" is left out of both checks and may show either.
    if (at == "x2" || at == "rename") {
      EXPECT_EQ(head, start.history.head.id);
    }
    if (at == "x8") {
      EXPECT_EQ(head, state.history.head.id);
    }
    // Bringing in again ends at the published head either way.
    const auto again = bring_in_from_exchange(store, local_access(exchange), head);
    ASSERT_TRUE(again.has_value()) << message(again);
    EXPECT_EQ(again->head, state.history.head.id);
    expect_clean_and_linear(exchange);
  }
}

}  // namespace
}  // namespace hv::exchange
