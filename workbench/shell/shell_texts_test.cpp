/*
 * Checks which account store a start record leads to and how stores load and save, then the label,
 * path and time-limit texts, and last the parts library as built at start. The choice tests build
 * a start record and a fake environment, so no real variable is read for the lookup. Tables drive
 * the larger tests, with each row named in the failure trace. Expected values are written out by
 * hand rather than computed with the code under test.
 */
#include "workbench/shell/shell_texts.hpp"

#include <gtest/gtest.h>

#include <map>

namespace hv::shell {
namespace {

// The run identity and the local worker are fixed fillers here, since the store tests vary the
// account, the remote and the environment.
StartOptions start_with(AccountChoice account, RemoteChoice remote) {
  StartOptions s("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
  s.account = std::move(account);
  s.remote = std::move(remote);
  return s;
}

// The map is moved into the returned function, so the lookup stays usable after the caller's map
// is gone. A name that is not in the map gives nullopt, which stands for an unset variable and not
// for an empty one.
client::EnvironmentLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The keys of the two locations the workbench builds, from an independent SHA-256.
constexpr const char* kThisComputerKey =
    "0a617a6456e3fdcb7ffd91014e4ceb352fa5ef4a7ed5f4d0cbef5fc4d58f5b57";
// Expected for the isolated root. The other key is expected under /la, /x and /h/.local/share
// alike, so this computer's key must not change with the settings folder.
constexpr const char* kIsolatedKey =
    "1ddd8f21f8ee6c0619ede7a344afe76ab737c2c9577952cb0b04769c1693eed8";

// One row per path through the choice. The simulated remote turns this computer's account into a
// session-only store, yet leaves an isolated root in place, so the rows pair accounts with remotes
// instead of testing each alone.
TEST(AccountStoreChoice, ChoiceToStore) {
  struct Case {
    const char* name;
    AccountChoice account;
    RemoteChoice remote;
    std::map<std::string, std::string> env;
    std::string label;
    // nullopt both for a session-only store and for one that cannot be opened; the label tells the
    // two apart.
    std::optional<client::AccountLocation> location;
  };
  // Both variables are set and the rows expect /la, so LOCALAPPDATA must win over HOME. The later
  // rows drop it: XDG_DATA_HOME then wins over HOME, its trailing slash must not be doubled, and
  // HOME alone gains .local/share.
  const std::map<std::string, std::string> local{{"LOCALAPPDATA", "/la"}, {"HOME", "/h"}};
  const Case cases[] = {
      {"this computer, no remote", AccountThisComputer{}, RemoteNone{}, local,
       "this computer's account",
       client::AccountLocation{"/la/halvermoss.io/compute-access", kThisComputerKey}},
      {"this computer, ssh remote", AccountThisComputer{}, remote::SshSettings{}, local,
       "this computer's account",
       client::AccountLocation{"/la/halvermoss.io/compute-access", kThisComputerKey}},
      {"this computer, simulated", AccountThisComputer{}, RemoteSimulated{}, local, "session only",
       std::nullopt},
      {"smoke", AccountSessionOnly{}, RemoteSimulated{}, local, "session only", std::nullopt},
      {"account root, simulated", AccountIsolatedRoot{"/r"}, RemoteSimulated{}, local,
       "isolated account root", client::AccountLocation{"/r/compute-access", kIsolatedKey}},
      {"XDG_DATA_HOME without LOCALAPPDATA",
       AccountThisComputer{},
       RemoteNone{},
       {{"XDG_DATA_HOME", "/x/"}, {"HOME", "/h"}},
       "this computer's account",
       client::AccountLocation{"/x/halvermoss.io/compute-access", kThisComputerKey}},
      {"HOME alone",
       AccountThisComputer{},
       RemoteNone{},
       {{"HOME", "/h"}},
       "this computer's account",
       client::AccountLocation{"/h/.local/share/halvermoss.io/compute-access", kThisComputerKey}},
      {"no settings folder", AccountThisComputer{}, RemoteNone{}, {}, "custom", std::nullopt},
      {"a relative account root", AccountIsolatedRoot{"r"}, RemoteNone{}, local, "custom",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto store = choose_account_store(start_with(c.account, c.remote), env_of(c.env));
    EXPECT_EQ(store.label, c.label);
    EXPECT_EQ(store.location, c.location);
  }
}

// An empty environment gives no folder to build a location from. The choice still returns a store
// with a backend, so callers meet the problem as an error value from load or save and not as a
// null pointer.
TEST(AccountStoreChoice, UnopenableStoreRefusesLoadAndSave) {
  const auto store = choose_account_store(start_with(AccountThisComputer{}, RemoteNone{}), env_of({}));
  const client::AccountError expected{client::AccountErrorKind::other,
                                      "the account settings could not be opened"};
  const auto loaded = store.backend->load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), expected);
  // Undecided to a real choice is an ordinary first save, so the refusal has to come from the
  // store and not from the arguments.
  const auto saved =
      store.backend->save(client::ComputeAccess::undecided, client::ComputeAccess::allow_remote);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), expected);
}

// save takes the value the caller believes is stored and then the new one. The steps run on one
// store in sequence, so the order matters: both refused saves must leave it undecided for the
// third to succeed.
TEST(AccountStoreChoice, SessionOnlyStoreStartsUndecidedAndComparesBeforeItSets) {
  const auto store = client::AccountStore::session_only();
  EXPECT_EQ(store.backend->load(), client::ComputeAccess::undecided);
  // The store holds undecided while the caller claims local_only, so the comparison fails and
  // allow_remote is not stored.
  const auto stale =
      store.backend->save(client::ComputeAccess::local_only, client::ComputeAccess::allow_remote);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().text, "account choice changed, reload settings");
  // Here the comparison would match, but undecided is not accepted as a new choice. The error is
  // told by its kind, as its text is empty.
  const auto unmade =
      store.backend->save(client::ComputeAccess::undecided, client::ComputeAccess::undecided);
  ASSERT_FALSE(unmade.has_value());
  EXPECT_EQ(unmade.error(), (client::AccountError{client::AccountErrorKind::invalid_input, ""}));
  // Succeeds only if the two refusals above changed nothing, because it again names undecided as
  // the stored value.
  EXPECT_TRUE(store.backend->save(client::ComputeAccess::undecided, client::ComputeAccess::local_only));
  EXPECT_EQ(store.backend->load(), client::ComputeAccess::local_only);
  // A copy of the store shares the choice.
  const auto copy = store;
  EXPECT_EQ(copy.backend->load(), client::ComputeAccess::local_only);
}

// The root is a valid absolute path throughout, so the account text alone decides each result.
TEST(AccountStoreChoice, AccountTextsTheLocationRefuses) {
  // In turn: empty, a leading space, a control character inside, and a control character that
  // takes two bytes in UTF-8, which a check for single bytes below 32 would let through.
  for (const char* text : {"", " padded", "tab\tinside", "c1\xc2\x85"}) {
    SCOPED_TRACE(text);
    const auto location = client::AccountStore::for_account("/r", text);
    ASSERT_FALSE(location.has_value());
    EXPECT_EQ(location.error().text, "invalid account or settings root");
  }
  // The limit is inclusive: 1024 bytes pass and 1025 are refused.
  EXPECT_TRUE(client::AccountStore::for_account("/r", std::string(1024, 'a')).has_value());
  EXPECT_FALSE(client::AccountStore::for_account("/r", std::string(1025, 'a')).has_value());
}

// 1500 ms is in the table because a label that went through whole seconds would show 1000 or 2000
// instead.
TEST(ShellTexts, LocalWorkerLabel) {
  using std::chrono::milliseconds;
  EXPECT_EQ(local_worker_label({"/abs/halvermoss-worker", milliseconds(10000)}),
            "/abs/halvermoss-worker (deadline 10000 ms)");
  EXPECT_EQ(local_worker_label({"/abs/halvermoss-worker", milliseconds(1500)}),
            "/abs/halvermoss-worker (deadline 1500 ms)");
}

// The client text shows the -I flag between interpreter and script and leaves the time limits out.
// The folder is given with and without its trailing slash, and both must give a single separator.
TEST(ShellTexts, PartsClientTextAndFixturePath) {
  EXPECT_EQ(parts_client_text(PartsClientNotConfigured{}), "NotConfigured");
  EXPECT_EQ(parts_client_text(PartsClientProcess{"/usr/bin/python3", "/opt/pc.py"}),
            "Process(/usr/bin/python3 -I /opt/pc.py)");
  EXPECT_EQ(fixture_path("/d"), "/d/fixture-a.hvpart");
  EXPECT_EQ(fixture_path("/d/"), "/d/fixture-a.hvpart");
}

// The parts smoke run outlasts every client request it may make, whatever their limits.
TEST(ShellTexts, PartsSmokeTimeLimitCoversTheClientLimits) {
  using std::chrono::seconds;
  // Three limits that differ from each other and from the defaults, so that counting the wrong one
  // twice changes the sum.
  PartsClientProcess slow{"/usr/bin/python3", "/opt/pc.py"};
  slow.search_limit = seconds(40);
  slow.pull_limit = seconds(300);
  slow.open_limit = seconds(20);
  // No client and a custom client have no limits of their own, so both fall back to the defaults,
  // 210 s in total.
  EXPECT_EQ(parts_smoke_time_limit(PartsClientNotConfigured{}), seconds(15 + 30 + 120 + 15 + 30));
  EXPECT_EQ(parts_smoke_time_limit(PartsClientCustom{}), seconds(210));
  EXPECT_EQ(parts_smoke_time_limit(PartsClientProcess{"/usr/bin/python3", "/opt/pc.py"}),
            seconds(210));
  // The open limit counts twice, for the check before and the check after the pull: 20 + 40 + 300
  // + 20 + 30 = 410 s.
  EXPECT_EQ(parts_smoke_time_limit(slow), seconds(20 + 40 + 300 + 20 + 30));
}

// A refused client still yields a library, which carries the sentence to show. Each refusing row
// after the first breaks one setting and keeps the others acceptable, so its sentence can come
// from that setting alone.
TEST(ShellTexts, PartsLibraryClientAtStart) {
  struct Case {
    const char* name;
    PartsClientSettings settings;
    std::optional<std::string> refusal;  // none: a working client
  };
  // The settings are given in the order site, project, client. The last row names a project folder
  // that need not exist, as the check at start is expected to accept it by its form.
  const Case cases[] = {
      {"not configured", {std::nullopt, std::nullopt, PartsClientNotConfigured{}},
       "The parts client is not configured: set it in the Parts Library's Settings\u2026, or "
       "start with --parts-python and --parts-client."},
      {"a relative client script",
       {std::nullopt, std::nullopt, PartsClientProcess{"/usr/bin/python3", "pc.py"}},
       "The parts client needs absolute interpreter and script paths."},
      {"a relative project folder",
       {std::nullopt, "proj", PartsClientProcess{"/usr/bin/python3", "/opt/pc.py"}},
       "The project folder must be an absolute path."},
      {"a site the check refuses",
       {"http://example.com", std::nullopt, PartsClientProcess{"/usr/bin/python3", "/opt/pc.py"}},
       "--parts-site \"http://example.com\": use HTTPS, or plain HTTP only to 127.0.0.1 or [::1] "
       "for a local test site"},
      {"configured", {"https://parts.example", "/nonexistent/p",
                      PartsClientProcess{"/usr/bin/python3", "/opt/pc.py"}},
       std::nullopt},
  };
  // Only the last row expects a scan in flight. The relative project row has a project too, but
  // its client is refused, so nothing may start.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lib = build_parts_library(c.settings);
    EXPECT_EQ(lib.refusal(), c.refusal);
    // The pin scan starts only with a project folder and a client.
    EXPECT_EQ(lib.in_flight.has_value() && lib.in_flight->kind == library::InFlightKind::scan_pins,
              c.settings.project.has_value() && !c.refusal.has_value());
  }
}

}  // namespace
}  // namespace hv::shell
