/*
 * Runs the launcher as a whole against a test server and judges the update check by what it leaves
 * behind: the paths requested, the names in the data folder and whether a numbered folder
 * verifies. The fixture fixes the clock, points both server addresses at one server and switches
 * updates on; tests copy or reuse that `base` launch. Files written into the data folder before a
 * launch set its starting state. Several tests launch again afterwards, because the build that
 * then starts is the real proof of an install.
 */
#include "launcher/update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "launcher/feed.hpp"
#include "launcher/testing/fixtures.hpp"
#include "platform/sha256.hpp"

namespace hv::launcher {
namespace {

using namespace testing;

// The launcher's clock in these tests. It stands still between launches, so a second launch is
// within the two-hour interval unless last-check is removed or rewritten.
constexpr std::uint64_t kNow = 1'800'000'000;

class launcher_update : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    base.now = kNow;
    // With one server in both roles, a failed key probe would show up as two requests for the key.
    base.primary = base.backup = server.base();
    server.put("downloads/beta-public.pem", test_key().pem);
    set_prefs(R"({"crashes":false,"updates":true})");
  }
  // The GET paths the server saw since `from`.
  std::vector<std::string> gets(std::size_t from = 0) const {
    std::vector<std::string> out;
    const auto all = server.requests();
    // The server's list grows over the whole test, so a caller passes the earlier count to see
    // just the requests of its own launch.
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].method == "GET") out.push_back(all[i].path);
    }
    return out;
  }
  // The data folder's names, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // Names that begin with a dot are listed too, so a forgotten ".fetch-" folder makes the
    // comparison fail.
    for (const auto& e : fs::directory_iterator(data()))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  bool verifies(std::uint64_t build) const {
    return verify_installation((data() / std::to_string(build)).string(), build, test_key().hex)
        .has_value();
  }

  TestServer server;
};

// The requests of a check that stops after the feed, in order: the key probe chooses the server
// before anything else is fetched.
const std::vector<std::string> kFeedOnly = {
    "/downloads/beta-public.pem", "/updates/linux-x64/feed.json", "/updates/linux-x64/feed.sig"};

// The worker comes before the workbench, the order in which the check downloads them.
std::vector<std::string> full_fetch(std::uint64_t build) {
  std::vector<std::string> all = kFeedOnly;
  all.push_back(fmt::format("/updates/linux-x64/{}/halvermoss-worker", build));
  all.push_back(fmt::format("/updates/linux-x64/{}/halvermoss-workbench", build));
  return all;
}

TEST_F(launcher_update, LastCheckTable) {
  publish_build(server, 2026121704);  // the running build: nothing newer
  struct Row {
    const char* name;
    std::optional<std::string> last_check;  // absent: no file
    bool checks;
  };
  // A check is skipped while last <= now < last + 7200. With now - 7199 the interval ends one
  // second from now, so it is skipped; with now - 7200 it ends exactly now, so the check runs. A
  // time in the future fails the first half and cannot block checks until the clock catches up.
  const Row rows[] = {
      {"now - 7199", std::to_string(kNow - 7199), false},      {"now", std::to_string(kNow), false},
      {"now - 7200", std::to_string(kNow - 7200), true},       {"a line feed", "123\n", true},
      {"in the future", std::to_string(kNow + 1), true},       {"no file", std::nullopt, true},
      {"with a plus", "+" + std::to_string(kNow - 10), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(data() / "last-check");
    if (row.last_check) write_file(data() / "last-check", *row.last_check);
    const auto before = server.requests().size();
    const auto r = run(base);
    EXPECT_EQ(r.status.text(), "exit code: 0");
    if (row.checks) {
      EXPECT_EQ(gets(before), kFeedOnly);
      EXPECT_EQ(read_file(data() / "last-check"), std::to_string(kNow));
    } else {
      EXPECT_TRUE(gets(before).empty());
      EXPECT_EQ(read_file(data() / "last-check"), *row.last_check);
    }
    // The feed offers the running build, so the temporary folder must be gone again even where a
    // check ran.
    EXPECT_EQ(names(), (std::vector<std::string>{"last-check", "preferences.json"}));
  }
}

TEST_F(launcher_update, BothProbesFailingStillSetLastCheck) {
  Launch l = base;
  TestServer other;  // serves no key
  l.primary = l.backup = other.base();
  const auto r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  // last-check is written before the probe, so an unreachable server is also left alone for two
  // hours.
  EXPECT_EQ(read_file(data() / "last-check"), std::to_string(kNow));
  EXPECT_EQ(other.requests().size(), 2u);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(names(), (std::vector<std::string>{"last-check", "preferences.json"}));
}

TEST_F(launcher_update, NewerBuildIsInstalledAndOlderOnesPruned) {
  // Another launcher runs 2026121701 and holds it while its workbench sleeps. Its own update
  // check (on another clock, against no server) leaves nothing that this launch would see.
  make_fake_build(data() / "2026121701", 2026121701);
  Launch holder = base;
  holder.env = {"HV_FAKE_SLEEP_MS=6000"};
  // Lower than 2026121701, so the holder starts the numbered folder and not its own programs.
  holder.built_in = 2026121700;
  // Its check writes this time to last-check. That is far more than 7200 seconds before kNow, so
  // the launch under test still makes its own check.
  holder.now = kNow - 100'000;
  holder.primary = holder.backup = "https://127.0.0.1:1";
  std::thread other([&] { (void)run(holder, "holder"); });
  // Wait until its workbench runs.
  for (int i = 0; i < 500 && read_file(dir.path / "holder/fake.jsonl").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The remaining builds are made only now, after the holder has chosen 2026121701; a newer folder
  // present earlier could have been started instead. The changed worker stops 2026121702 from
  // verifying, so pruning must leave it. 2026121703 is intact and unlocked, the one build that
  // should go.
  make_fake_build(data() / "2026121702", 2026121702);
  write_file(data() / "2026121702/halvermoss-worker", "changed");
  make_fake_build(data() / "2026121703", 2026121703);
  make_fake_build(data() / "2026121705", 2026121705);
  publish_build(server, 2026121706);

  const auto r = run(base);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  ASSERT_EQ(r.runs.size(), 1u);
  EXPECT_EQ(r.runs[0].exe, (data() / "2026121705/halvermoss-workbench").string());
  EXPECT_EQ(gets(), full_fetch(2026121706));
  other.join();
  // 2026121701 survives through the holder's shared lock, 2026121702 because it does not verify,
  // and 2026121705 because it is the running build.
  EXPECT_EQ(names(), (std::vector<std::string>{"2026121701", "2026121702", "2026121705",
                                               "2026121706", "last-check", "preferences.json"}));
  EXPECT_TRUE(verifies(2026121706));
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(data() / "2026121706")) {
    files.push_back(e.path().filename().string());
    const auto perms = fs::status(e.path()).permissions();
    // Only the two programs may be executable; the feed and its signature keep the plain mode they
    // were saved with.
    const bool program = e.path().filename().string().starts_with("halvermoss-");
    EXPECT_EQ((perms & fs::perms::owner_exec) != fs::perms::none, program) << e.path();
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"feed.json", "feed.sig", "halvermoss-workbench",
                                             "halvermoss-worker"}));
  EXPECT_TRUE(verifies(2026121701));
  EXPECT_TRUE(verifies(2026121705));

  // The next launch starts the new build.
  write_file(data() / "preferences.json", R"({"crashes":false,"updates":false})");
  const auto next = run(base);
  ASSERT_EQ(next.runs.size(), 1u);
  EXPECT_EQ(next.runs[0].exe, (data() / "2026121706/halvermoss-workbench").string());
}

// An equal number is not newer: the check ends once the feed is verified, before any program is
// requested.
TEST_F(launcher_update, FeedOfTheRunningBuildFetchesNoProgram) {
  make_fake_build(data() / "2026121705", 2026121705);
  publish_build(server, 2026121705);
  const auto r = run(base);
  ASSERT_EQ(r.runs.size(), 1u);
  EXPECT_EQ(r.runs[0].exe, (data() / "2026121705/halvermoss-workbench").string());
  EXPECT_EQ(gets(), kFeedOnly);
  EXPECT_EQ(names(), (std::vector<std::string>{"2026121705", "last-check", "preferences.json"}));
}

TEST_F(launcher_update, UpdatesSwitchedOffDuringTheDownload) {
  publish_build(server, 2026121705);
  server.configure(R"({"rate":400000})");  // the programs take a few seconds
  Launch l = base;
  // The fake workbench switches updates off while the slow download runs. The check reads the
  // preferences again after verifying, so everything is fetched, yet nothing is installed.
  l.env = {"HV_FAKE_WRITE_FILE=" + (data() / "preferences.json").string(),
           R"(HV_FAKE_WRITE_TEXT={"crashes":false,"updates":false})"};
  const auto r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_EQ(gets(), full_fetch(2026121705));
  EXPECT_EQ(names(), (std::vector<std::string>{"last-check", "preferences.json"}));
}

// The rename cannot replace a folder that has content. The downloaded build is dropped, the
// leftover stays untouched, and as it does not verify, the launcher's own programs are started.
TEST_F(launcher_update, LeftoverFolderOfTheNewNumberBlocksTheInstall) {
  fs::create_directories(data() / "2026121705");
  write_file(data() / "2026121705/leftover", "x");
  publish_build(server, 2026121705);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // Without this the second attempt would find a last-check equal to now and fetch nothing.
    fs::remove(data() / "last-check");
    const auto r = run(base);
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].exe, (base.launcher_folder / "halvermoss-workbench").string());
    EXPECT_EQ(names(), (std::vector<std::string>{"2026121705", "last-check", "preferences.json"}));
    EXPECT_EQ(read_file(data() / "2026121705/leftover"), "x");
  }
  // Nothing is kept from a blocked install, so both attempts fetch all five paths: ten requests.
  EXPECT_EQ(gets().size(), 2 * full_fetch(2026121705).size());
}

// What a numbered folder holds, for comparing before and after.
std::string folder_listing(const fs::path& folder) {
  // Sorted below, because a directory is listed in no fixed order.
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    out.push_back(e.path().filename().string() + " " + platform::sha256_hex(read_file(e.path())));
  }
  std::sort(out.begin(), out.end());
  std::string all;
  for (const auto& s : out) all += s + "\n";
  return all;
}

TEST_F(launcher_update, KilledAtEveryStep) {
  std::vector<std::string> steps;
  for (int i = 3; i <= 13; ++i) steps.push_back(std::to_string(i));
  // Pruning 2026121703 takes five removals: its four files, then the folder.
  for (int i = 1; i <= 5; ++i) steps.push_back(fmt::format("prune {}", i));
  publish_build(server, 2026121706);
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    // Each round starts from the same state; an installed 2026121706 or a last-check from the
    // round before would change which steps are reached.
    fs::remove_all(data());
    fs::create_directories(data());
    write_file(data() / "preferences.json", R"({"crashes":false,"updates":true})");
    make_fake_build(data() / "2026121703", 2026121703);
    make_fake_build(data() / "2026121705", 2026121705);
    const std::string running_before = folder_listing(data() / "2026121705");
    Launch l = base;
    l.kill_after = step;
    const auto killed = run(l);
    EXPECT_EQ(killed.status.text(), "signal 9");
    // The next launch, without updates, starts a build that verifies.
    write_file(data() / "preferences.json", R"({"crashes":false,"updates":false})");
    const auto next = run(base);
    ASSERT_EQ(next.runs.size(), 1u);
    const fs::path started = fs::path(next.runs[0].exe).parent_path();
    const std::uint64_t build = std::stoull(started.filename().string());
    // Step 12 is reported after the rename. A kill at steps 3 to 11 therefore leaves 2026121705 as
    // the newest build, and a later one, pruning included, finds 2026121706 in place.
    EXPECT_TRUE(build == 2026121705 || build == 2026121706) << build;
    EXPECT_TRUE(verifies(build));
    EXPECT_EQ(folder_listing(data() / "2026121705"), running_before);
    if (fs::exists(data() / "2026121706")) {
      EXPECT_TRUE(verifies(2026121706));
      EXPECT_EQ(build, 2026121706u);
    }
  }
}

// The temporary names contain the process id, so the two do not share a folder. If both get as far
// as the rename, the later one finds a filled target, fails and removes its own download. If one
// sees the other's last-check first, it skips its check. Each way ends with the same names, which
// is why the requests are not counted.
TEST_F(launcher_update, TwoLaunchersAtOnce) {
  publish_build(server, 2026121705);
  server.configure(R"({"rate":2000000})");
  std::thread second([&] { (void)run(base, "second"); });
  const auto r = run(base);
  second.join();
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_EQ(names(), (std::vector<std::string>{"2026121705", "last-check", "preferences.json"}));
  EXPECT_TRUE(verifies(2026121705));
}

}  // namespace
}  // namespace hv::launcher
