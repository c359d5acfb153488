/*
 * Runs the exchange library through accesses built from exchange records, first over a loopback
 * ssh server and then without one. The fixture keeps the project folders and the remote
 * repositories under one root, so a test can publish over ssh and then look at the remote directly
 * with plain git. The race starts its two publishers as child processes, which meet through files
 * and leave their results in files. The tests at the end need no server: they check which records
 * and questions are refused, in which words, and what is written to the known-hosts file.
 */
#include "workbench/session/remote/exchange_ssh.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/testing/loopback_sshd.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/testing/scratch_files.hpp"
#include "project/exchange/published.hpp"
#include "project/exchange/testing/exchange_testing.hpp"
#include "project/exchange/testing/git_testing.hpp"

namespace hv::remote {
namespace {

namespace fs = std::filesystem;
using exchange::ExchangeAccess;
using exchange::ExchangeLink;
using exchange::internal::expect_clean_and_linear;
using exchange::internal::merge_pin;
using exchange::internal::plain_git;
using exchange::internal::project_of;
using exchange::internal::slurp;
using exchange::internal::store_new;

// Gives success and failure as one string, "ok" or the error's text, so that a single comparison
// covers both and a mismatch prints the actual refusal.
template <class T>
std::string message(const std::expected<T, records::ProjectError>& result) {
  return result ? "ok" : result.error().message();
}

class ExchangeOverSsh : public exchange::internal::ExchangeFolderTest {
 protected:
  // The record of the exchange `name` in the root, reached through the loopback server with the
  // known-hosts file `known_hosts` of the fixture.
  ExchangeLink link_to(const std::string& name, std::string_view known_hosts = "known_hosts") {
    const client::SshSettings s = client::testing::loopback(known_hosts);
    const fs::path remote = root_ / "remote" / name;
    // The path goes into the location unescaped, and a root with a space in it would be refused as
    // a bad ssh address.
    EXPECT_TRUE(platform::is_plain_absolute_path(remote.string())) << remote;
    // The path brings its own leading slash, so the format puts none between the port and the
    // path.
    return {fmt::format("ssh://{}@{}:{}{}", s.account, s.host, s.port, remote.string()),
            s.identity_file, s.known_hosts_file};
  }
  // Gives the access without reaching the server: the record is parsed and its settings checked,
  // so a host key missing from the file does not show until a command runs.
  ExchangeAccess access_of(const ExchangeLink& link) {
    auto access = exchange_access(link);
    EXPECT_TRUE(access.has_value()) << message(access);
    return std::move(*access);
  }
  // Plans and publishes in one go, handing the plan's digest on to the publication. A refused plan
  // is returned in the same form as a refused publication, so callers need to compare just one
  // message.
  std::expected<std::string, records::ProjectError> publish_now(
      const fs::path& project, const ExchangeAccess& access,
      const exchange::ExchangeObserver& observer = {}) {
    workflow::ProjectStore store(project.string());
    const auto plan = exchange::plan_exchange_publication(store, access);
    if (!plan) return std::unexpected(plan.error());
    return exchange::publish_to_exchange(store, access, plan->digest, observer);
  }
  // The base set-up goes first, since the folder is made under its root_. The repositories inside
  // that folder are left for the publications to create.
  void SetUp() override {
    ExchangeFolderTest::SetUp();
    fs::create_directory(root_ / "remote");
  }
};

TEST_F(ExchangeOverSsh, PublishOpenAndBringInThroughTheLoopbackServer) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  records::State state = project_of(1);
  store_new(root_ / "owner", state);
  workflow::ProjectStore owner((root_ / "owner").string());
  const ExchangeLink link = link_to("exchange.git");
  const ExchangeAccess access = access_of(link);
  ASSERT_TRUE(access.ssh.has_value());

  // Nothing has been published to this address yet, so the plan has no tip.
  const auto plan = exchange::plan_exchange_publication(owner, access);
  ASSERT_TRUE(plan.has_value()) << message(plan);
  EXPECT_EQ(plan->repository, link.location);
  EXPECT_EQ(plan->tip, std::nullopt);
  std::vector<exchange::ExchangeStep> steps;
  const auto tip = exchange::publish_to_exchange(
      owner, access, plan->digest,
      {[&steps](exchange::ExchangeStep s) { steps.push_back(s); }, {}});
  ASSERT_TRUE(tip.has_value()) << message(tip);
  using enum exchange::ExchangeStep;
  // In a first publication the repository is created after the push to the mirror and before the
  // check of the remote. The tests below rely on this order when they act at mirror_pushed or
  // remote_checked.
  EXPECT_EQ(steps, (std::vector{fetched, mirror_pushed, created, remote_checked, remote_pushed,
                                remote_verified}));
  const fs::path remote = root_ / "remote" / "exchange.git";
  checked_.push_back(remote);
  // The server runs on this machine, so the repository's files can be read from the disk,
  // independently of the code that wrote them over ssh.
  EXPECT_EQ(slurp(remote / "config"), exchange::kRepositoryConfig);
  EXPECT_EQ(slurp(remote / "halvermoss"), exchange::kRepositoryMarker);
  expect_clean_and_linear(remote);
  // rev-parse ends its output with a newline, hence the one added to the tip.
  EXPECT_EQ(plain_git({"-C", remote.string(), "rev-parse", "main"}).output, *tip + "\n");

  // A second project folder opened from the exchange holds the same revisions.
  workflow::ProjectStore clone((root_ / "clone").string());
  const auto head = exchange::clone_from_exchange(access, link, clone);
  ASSERT_TRUE(head.has_value()) << message(head);
  EXPECT_EQ(*clone.snapshots(), *state.history.snapshots());
  // Cloning also writes the exchange's record into the new folder, so the project can find its
  // exchange again later.
  EXPECT_EQ(exchange::read_exchange_link(clone.folder()).value(), link);
  EXPECT_EQ(message(exchange::plan_exchange_publication(clone, access)),
            exchange::kNothingToPublish);

  // The owner goes on; the clone's folder sees it and brings it in.
  merge_pin(state, "t2", "carol", 5970);
  ASSERT_TRUE(owner.integrate(*state.history.snapshots(), owner.load_locked()->history.head.id));
  ASSERT_TRUE(publish_now(owner.folder(), access).has_value());
  const auto standing = exchange::check_exchange(clone, access);
  ASSERT_TRUE(standing.has_value()) << message(standing);
  // One revision was added since the clone, so one is waiting. Bringing it in adds that one, after
  // which both histories are equal.
  EXPECT_EQ(standing->not_brought_in, 1u);
  EXPECT_EQ(standing->history.back().by, "owner");
  // *head is still the clone's head, because the check above looked at the exchange without
  // changing the project's history.
  const auto brought = exchange::bring_in_from_exchange(clone, access, *head);
  ASSERT_TRUE(brought.has_value()) << message(brought);
  EXPECT_EQ(brought->added, 1u);
  EXPECT_EQ(*clone.snapshots(), *state.history.snapshots());
  expect_clean_and_linear(remote);
}

TEST_F(ExchangeOverSsh, TheRemoteRefusesAPushThatIsNotAFastForward) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  const records::State base = project_of(1);
  const ExchangeAccess access = access_of(link_to("exchange.git"));
  const fs::path remote = root_ / "remote" / "exchange.git";
  // The base is published first, so that both later histories continue a revision the remote
  // already holds.
  store_new(root_ / "first", base);
  ASSERT_TRUE(publish_now(root_ / "first", access).has_value());
  checked_.push_back(remote);
  const std::string published = plain_git({"-C", remote.string(), "rev-parse", "main"}).output;

  // Two owners, each with a revision of their own on the published one.
  records::State a = base;
  records::State b = base;
  merge_pin(a, "t5", "bob", 5900);
  merge_pin(b, "t6", "bob", 5901);
  store_new(root_ / "a", a);
  store_new(root_ / "b", b);
  // b's publication reaches the remote while a's push is under way: a's push is then no
  // fast-forward, which the remote refuses.
  bool raced = false;
  // The whole of b's publication runs inside a's callback, after a's check of the remote and
  // before its push, so the order is fixed and does not depend on timing.
  const auto result = publish_now(root_ / "a", access,
                                  {[&](exchange::ExchangeStep s) {
                                     // `raced` lets the callback act once. The publication of b is
                                     // given no observer, so it cannot start a further one.
                                     if (s != exchange::ExchangeStep::remote_checked || raced) {
                                       return;
                                     }
                                     raced = true;
                                     EXPECT_EQ(message(publish_now(root_ / "b", access)), "ok");
                                   },
                                   {}});
  EXPECT_TRUE(raced);
  // Both histories begin with the base, but a goes on with t5 and b with t6, so neither contains
  // the other.
  EXPECT_EQ(message(result), exchange::kDivergentHistory);
  const std::string tip = plain_git({"-C", remote.string(), "rev-parse", "main"}).output;
  // The tip is worked out again from b's snapshots alone. The same history gives the same commit
  // id, so equality shows that the branch holds exactly b's revisions.
  EXPECT_EQ(tip, exchange::build_replica(*b.history.snapshots())->tip().text() + "\n");
  expect_clean_and_linear(remote);
  EXPECT_NE(tip, published);
  // A forced push straight into the remote is refused by its own configuration.
  const fs::path a_mirror = root_ / "a" / std::string(exchange::kMirrorFolder);
  const auto replica = exchange::build_replica(*a.history.snapshots());
  // This push uses git directly, from a repository rebuilt out of a's history, so the exchange
  // library's own checks play no part. The tip read afterwards must be the one from before.
  const auto forced = plain_git({"-C", replica->repository().path(), "push", "--force",
                                 remote.string(), "refs/heads/main:refs/heads/main"});
  EXPECT_FALSE(forced.status.success());
  EXPECT_EQ(plain_git({"-C", remote.string(), "rev-parse", "main"}).output, tip);
  // Both project folders are whole.
  for (const char* name : {"a", "b"}) {
    workflow::ProjectStore store((root_ / name).string());
    // Loading the stored project again shows that the refused publication did no harm to a's
    // folder, and b's is checked the same way.
    EXPECT_TRUE(store.load_locked().has_value()) << name;
  }
  (void)a_mirror;
}

TEST_F(ExchangeOverSsh, AHostKeyOutsideTheKnownHostsFileIsRefusedAndNothingIsWritten) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  store_new(root_ / "owner", project_of(1));
  const ExchangeAccess good = access_of(link_to("exchange.git"));
  // A publication with the right key comes first, so that the refusals below are due to the key
  // and not to an exchange that does not exist.
  ASSERT_TRUE(publish_now(root_ / "owner", good).has_value());
  checked_.push_back(root_ / "remote" / "exchange.git");

  const ExchangeLink untrusted = link_to("exchange.git", "other_known_hosts");
  // Building this access succeeds, since the settings are well formed and the file's keys are not
  // looked at. The refusal comes from ssh itself, in each of the three operations that follow.
  const ExchangeAccess access = access_of(untrusted);
  workflow::ProjectStore clone((root_ / "clone").string());
  EXPECT_EQ(message(exchange::clone_from_exchange(access, untrusted, clone)),
            exchange::kSshUnreachable);
  // A failed clone must not leave even an empty project folder, which a later attempt would run
  // into.
  EXPECT_FALSE(fs::exists(root_ / "clone"));
  workflow::ProjectStore owner((root_ / "owner").string());
  EXPECT_EQ(message(exchange::check_exchange(owner, access)), exchange::kSshUnreachable);
  EXPECT_EQ(message(exchange::plan_exchange_publication(owner, access)), exchange::kSshUnreachable);
}

TEST_F(ExchangeOverSsh, ATamperedRemoteIsRefusedOnCloneAndBringInAndLeavesNoMirror) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  records::State state = project_of(2);
  store_new(root_ / "owner", state);
  const ExchangeLink link = link_to("exchange.git");
  const ExchangeAccess access = access_of(link);
  ASSERT_TRUE(publish_now(root_ / "owner", access).has_value());
  const fs::path remote = root_ / "remote" / "exchange.git";
  // An extra commit on the remote's branch, made there by hand.
  const std::string tree =
      plain_git({"-C", remote.string(), "rev-parse", "main^{tree}"}).output.substr(0, 40);
  // commit-tree puts a commit with main's own tree on top of main, so the files are unchanged and
  // the message is what makes it no revision. The first 40 characters are the SHA-1 id without the
  // newline.
  const std::string extra =
      plain_git({"-C", remote.string(), "-c", "user.name=someone", "-c",
                 "user.email=someone@localhost", "commit-tree", tree, "-p", "main", "-m",
                 "not a revision"})
          .output.substr(0, 40);
  // update-ref moves the branch in place. No push takes place, so the remote's rules for pushes do
  // not apply.
  ASSERT_TRUE(
      plain_git({"-C", remote.string(), "update-ref", "refs/heads/main", extra}).status.success());

  workflow::ProjectStore clone((root_ / "clone").string());
  // The commit's message is read as JSON. "not a revision" begins with n, as null does, and the o
  // in column 2 breaks that off, which gives this text.
  EXPECT_EQ(message(exchange::clone_from_exchange(access, link, clone)),
            "invalid JSON: expected ident at line 1 column 2");
  EXPECT_FALSE(fs::exists(root_ / "clone"));
  records::State first = state;
  // The contributor's journal holds just the first snapshot, so the exchange has something for it
  // to bring in and the operation gets as far as reading the remote's commits.
  first.history = records::Journal{state.history.snapshots()->front(), {}};
  store_new(root_ / "contributor", first);
  workflow::ProjectStore contributor((root_ / "contributor").string());
  const std::string before = slurp(root_ / "contributor" / "project.json");
  EXPECT_EQ(message(exchange::bring_in_from_exchange(contributor, access, first.history.head.id)),
            "invalid JSON: expected ident at line 1 column 2");
  // The project file must be the same byte for byte: the remote's history is refused as a whole,
  // before a part of it is stored.
  EXPECT_EQ(slurp(root_ / "contributor" / "project.json"), before);
  EXPECT_FALSE(fs::exists(root_ / "contributor" / std::string(exchange::kMirrorFolder)));
}

// Run in a child by the race below: plans the publication of the project HV_X_PROJECT to the
// ssh exchange HV_X_LOCATION, publishes it once HV_X_GO exists and writes the tip or the
// refusal to HV_X_REPORT. Before the remote's check it waits for the other publisher
// (HV_X_ME, HV_X_OTHER).
TEST(ExchangeSshHelper, Publish) {
  // In an ordinary run of the tests the variable is not set, and the test skips itself.
  const auto project = exchange::internal::getenv_text("HV_X_PROJECT");
  if (!project) GTEST_SKIP() << "run by the race of two first publishers";
  const client::SshSettings s = client::testing::loopback();
  const ExchangeLink link{*exchange::internal::getenv_text("HV_X_LOCATION"), s.identity_file,
                          s.known_hosts_file};
  const auto access = exchange_access(link);
  ASSERT_TRUE(access.has_value()) << message(access);
  workflow::ProjectStore store(*project);
  const auto plan = exchange::plan_exchange_publication(store, *access);
  std::string report = message(plan);
  if (plan) {
    const fs::path go = *exchange::internal::getenv_text("HV_X_GO");
    while (!fs::exists(go)) std::this_thread::yield();
    // Both publishers reach the remote's check together: each marks its arrival and waits for
    // the other's (a minute at most).
    const fs::path meet = go.string() + "-" + *exchange::internal::getenv_text("HV_X_ME");
    const fs::path other = go.string() + "-" + *exchange::internal::getenv_text("HV_X_OTHER");
    const exchange::ExchangeObserver observer{
        [&](exchange::ExchangeStep step) {
          // Neither publisher goes on from mirror_pushed until the other is there too, so both
          // plans were made while the remote had no exchange.
          if (step != exchange::ExchangeStep::mirror_pushed) return;
          exchange::internal::spit(meet, "");
          // 60,000 waits of a millisecond. If the other child fails early, this one goes on alone
          // after that and does not hang.
          for (int i = 0; i < 60'000 && !fs::exists(other); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        },
        {}};
    const auto tip = exchange::publish_to_exchange(store, *access, plan->digest, observer);
    // A refusal is no failure of this child: either result goes into the report, and the parent
    // decides whether the two fit together.
    report = tip ? *tip : tip.error().message();
  }
  exchange::internal::spit(*exchange::internal::getenv_text("HV_X_REPORT"), report);
}

// Two owners publish to the same new ssh exchange at once: one makes it and publishes, the
// other finds it whole (never half made, so never "not an exchange") and is refused.
TEST_F(ExchangeOverSsh, TwoFirstPublishersAtOnceOneMakesTheExchangeTheOtherIsRefused) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  // Which of these two refusals the loser meets depends on how far it has come when the winner's
  // push lands, so both are accepted.
  const std::vector<std::string> losing = {std::string(exchange::kDivergentHistory),
                                           std::string(exchange::kRemoteMoved)};
  // Each round has its own exchange, start file and reports, so each is a first publication again
  // and files from an earlier round cannot release its children. Several rounds give the timing a
  // chance to fall differently.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const std::string name = fmt::format("first-{}.git", round);
    const ExchangeLink link = link_to(name);
    const fs::path go = root_ / fmt::format("go-{}", round);
    std::vector<platform::Child> children;
    for (int i = 0; i < 2; ++i) {
      records::State mine = project_of(1);
      // Child 0 adds t10 with 5900 and child 1 adds t11 with 5901, so the histories part after a
      // common start and one exchange cannot take both.
      merge_pin(mine, fmt::format("t{}", 10 + i), "bob", static_cast<std::uint32_t>(5900 + i));
      const fs::path folder = root_ / fmt::format("owner-{}-{}", round, i);
      store_new(folder, mine);
      children.push_back(
          helper("ExchangeSshHelper.Publish",
                 {"HV_X_PROJECT=" + folder.string(), "HV_X_LOCATION=" + link.location,
                  "HV_X_GO=" + go.string(), fmt::format("HV_X_ME={}", i),
                  fmt::format("HV_X_OTHER={}", 1 - i),
                  fmt::format("HV_X_REPORT={}/report-{}-{}", root_.string(), round, i)}));
    }
    // The start file is written once both children have been started. Waiting for them to end
    // makes the reports complete before they are read.
    exchange::internal::spit(go, "");
    for (auto& child : children) EXPECT_TRUE(child.wait()->success());
    const fs::path remote = root_ / "remote" / name;
    checked_.push_back(remote);
    const std::string tip = plain_git({"-C", remote.string(), "rev-parse", "main"}).output;
    const std::string reports[2] = {slurp(root_ / fmt::format("report-{}-0", round)),
                                    slurp(root_ / fmt::format("report-{}-1", round))};
    // Child 1 is taken as the winner whenever report 0 is not the tip. If report 1 is not the tip
    // either, the next expectation fails, so a round without a winner is noticed.
    const int winner = reports[0] + "\n" == tip ? 0 : 1;
    EXPECT_EQ(reports[winner] + "\n", tip);
    EXPECT_NE(std::find(losing.begin(), losing.end(), reports[1 - winner]), losing.end())
        << reports[1 - winner];
    EXPECT_EQ(slurp(remote / "halvermoss"), exchange::kRepositoryMarker);
    // The loser's push, when it got that far, was refused and left its objects unreferenced.
    expect_clean_and_linear(remote, true);
  }
  // Nothing made beside the exchanges is left.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(root_ / "remote")) {
    left.push_back(e.path().filename().string());
  }
  // The order of a directory listing is not specified, so the names are sorted before they are
  // compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"first-0.git", "first-1.git", "first-2.git", "first-3.git"}));
}

// Checks the words and the refusals of exchange_access without a server. The host and the key
// files need not exist, because the rules concern the form of the settings.
TEST(ExchangeSshAccess, SettingsOutsideTheRemoteWorkerRulesAreRefused) {
  const ExchangeLink good{"ssh://ann@host.example:2200/srv/p.git", "/home/ann/.ssh/id",
                          "/home/ann/.ssh/known_hosts"};
  const auto access = exchange_access(good);
  ASSERT_TRUE(access.has_value()) << message(access);
  const std::vector<std::string>& words = access->ssh->words();
  EXPECT_EQ(access->ssh->program(), "/usr/bin/ssh");
  // The client's fixed options with the settings, and neither the host nor a remote command.
  std::vector<std::string> expected;
  client::SshSettings s{"host.example", "ann", good.identity_file, good.known_hosts_file, "", 2200};
  // The expected words come from the same function that exchange_access calls, so equality shows
  // that each field of the record arrived. The two checks after it hold on their own: no host
  // among the words, and strict key checking switched on.
  client::append_ssh_option_args(s, expected);
  EXPECT_EQ(words, expected);
  EXPECT_EQ(std::count(words.begin(), words.end(), "host.example"), 0);
  EXPECT_NE(std::find(words.begin(), words.end(), "StrictHostKeyChecking=yes"), words.end());

  const auto local = exchange_access({"/mnt/shared/p.git", "", ""});
  ASSERT_TRUE(local.has_value());
  // A folder needs no transport, and its empty key files are not held against it.
  EXPECT_FALSE(local->ssh.has_value());
  struct Row {
    ExchangeLink link;
    std::string_view expected;
  };
  // In turn: no identity file, a relative one, one file used for both parts, a space in a name,
  // and a path with `..` in it. The last record has good key files but a space in its location,
  // which is parsed first and so gives the location's own sentence.
  const std::vector<Row> rows = {
      {{good.location, "", good.known_hosts_file}, kBadExchangeSshSettings},
      {{good.location, "id", good.known_hosts_file}, kBadExchangeSshSettings},
      {{good.location, good.identity_file, good.identity_file}, kBadExchangeSshSettings},
      {{good.location, "/home/ann/my key", good.known_hosts_file}, kBadExchangeSshSettings},
      {{good.location, good.identity_file, "/home/ann/../etc/hosts"}, kBadExchangeSshSettings},
      {{"ssh://ann@host/srv/p q", good.identity_file, good.known_hosts_file},
       exchange::kBadSshAddress},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link.location + " " + row.link.identity_file);
    EXPECT_EQ(message(exchange_access(row.link)), row.expected);
  }
  // The record is good here, but "ssh" is not an absolute path, so the refusal is the transport's
  // and not the one about settings.
  EXPECT_EQ(message(exchange_access(good, "ssh")), exchange::kBadSshWord);
}

TEST(ExchangeHostKey, AFolderRunsNoToolAndBadSettingsAreRefusedFirst) {
  // Both tools point to programs that do not exist, so an attempt to run one would show up as an
  // error. That makes a result without such an error proof that no tool was started.
  client::HostKeyTools missing;
  missing.keygen = "/nonexistent/ssh-keygen";
  missing.keyscan = "/nonexistent/ssh-keyscan";
  const auto folder = check_exchange_host_key({"/mnt/shared/p.git", "", ""}, missing);
  ASSERT_TRUE(folder.has_value()) << folder.error().message();
  EXPECT_EQ(*folder, std::nullopt);
  EXPECT_EQ(message(check_exchange_host_key(
                {"ssh://ann@host.example/srv/p.git", "", "/home/ann/.ssh/known_hosts"}, missing)),
            kBadExchangeSshSettings);
  // The settings are good this time, so the check gets as far as the tools. The text names
  // ssh-keyscan although ssh-keygen is just as absent: the look into the known-hosts file, which
  // comes first, needed no tool here.
  EXPECT_EQ(
      message(check_exchange_host_key(
          {"ssh://ann@host.example/srv/p.git", "/home/ann/.ssh/id", "/home/ann/kh"}, missing)),
      "/nonexistent/ssh-keyscan could not be started (entity not found): the OpenSSH client "
      "tools are needed.");
}

TEST(ExchangeHostKey, TrustAddsOnlyTheQuestionsOwnLinesAndNothingOnceTheFileNamesTheHost) {
  platform::testing::ScratchFolder t("host-key");
  const std::string file = t.at("known_hosts");
  const std::string key =
      "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJimvw5FjvGLutYlv71EDtnz54JasKtYtJD5/znHOWWY";
  // The line starts with the host's name as known_hosts files write it for a port other than 22,
  // the address in brackets and then the port. trust_host_key builds that name again from host and
  // port and compares.
  const HostKeyQuestion good{
      "127.0.0.1", 2222, file, {{"[127.0.0.1]:2222 " + key, "ED25519", "SHA256:x"}}};
  struct Row {
    const char* name;
    void (*edit)(HostKeyQuestion&);
  };
  // Each row spoils one thing. The first swaps the nine characters of the address inside the
  // brackets for another address; the second leaves the line alone but moves the question to port
  // 2223, so the name it expects no longer matches the 2222 in the line. The third hides a second
  // line behind a line break, and the last two empty the key list and make the file's path
  // relative.
  const Row rows[] = {
      {"another host's line",
       [](HostKeyQuestion& q) { q.keys[0].line.replace(1, 9, "10.0.0.10"); }},
      {"another port's line", [](HostKeyQuestion& q) { q.port = 2223; }},
      {"a second line inside", [](HostKeyQuestion& q) { q.keys[0].line += "\n* ssh-rsa AAAA"; }},
      {"no key", [](HostKeyQuestion& q) { q.keys.clear(); }},
      {"a relative file", [](HostKeyQuestion& q) { q.known_hosts_file = "known_hosts"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from a fresh copy, so the faults do not add up and each refusal has a
    // single cause.
    HostKeyQuestion question = good;
    row.edit(question);
    EXPECT_EQ(message(trust_host_key(question)), kBadExchangeSshSettings);
    // The refusal has to come before the file is opened for writing, so it must not have been
    // created, not even empty.
    EXPECT_FALSE(fs::exists(file));
  }
  ASSERT_EQ(message(trust_host_key(good)), "ok");
  // The file did not exist, so it now holds the trusted line and its newline and nothing else.
  EXPECT_EQ(slurp(file), good.keys[0].line + "\n");
  // A newly made file must be readable and writable for its owner alone.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The file came to name the host meanwhile: nothing is added, and the next check decides.
  const std::string other =
      "[127.0.0.1]:2222 ssh-ed25519 "
      "AAAAC3NzaC1lZDI1NTE5AAAAIBifYsXxbHquAGbNA4IswiFRdtSexjpvWysZ14ltsh9Q\n";
  // This line names the same host and port with a different key, as if another program had written
  // it after the question was asked.
  platform::testing::write_file(file, other);
  // The result is "ok" although the key was not added. Success here therefore does not mean that
  // the host's key is now in the file, and the caller has to run the check again.
  ASSERT_EQ(message(trust_host_key(good)), "ok");
  EXPECT_EQ(slurp(file), other);
}

}  // namespace
}  // namespace hv::remote
