/*
 * Drives `Transfers` against test servers and checks a transfer from several sides: the command
 * handed to curl, the requests that reached a server, and the returned answer or saved file. The
 * fixture's observer appends to `runs`, so a test that loops over a table empties that list before
 * each row. One test swaps curl for a shell script to see the arguments and environment a child
 * process really receives. Tests that change the process environment put the saved values back
 * after the probe, since later tests in the same process read it too.
 */
#include "launcher/transfer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launcher/testing/fixtures.hpp"

namespace hv::launcher {
namespace {

using testing::TempDir;
using testing::TestServer;

// Spelled out here instead of taken from common_curl_arguments(), so that a change to that list
// shows up as a failing comparison. The probe appends a second --max-time: curl lets the later
// value win, so a probe gets 5 seconds where a download keeps these 90.
const std::vector<std::string> kCommon = {"--disable", "--silent",   "--fail",
                                          "--proto",   "=https",     "--connect-timeout",
                                          "4",         "--max-time", "90"};

struct Logged {
  std::string program;
  std::vector<std::string> arguments;
};

// The test authority is set up once for the suite, before the first run, because curl would
// otherwise refuse the test servers' certificates.
class launcher_transfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::trust_test_authority(); }

  // The result keeps a reference to `setup` and its observer captures this fixture, so both must
  // outlive it. Passing a temporary setup and keeping the result would leave a dangling reference.
  Transfers transfers(const LauncherSetup& setup) {
    return Transfers(setup, [this](const platform::ChildCommand& command) {
      runs.push_back({command.program, command.arguments});
    });
  }

  // Runs in the order they were started, across all Transfers objects made in one test.
  std::vector<Logged> runs;
};

std::vector<std::string> with_common(std::vector<std::string> tail) {
  std::vector<std::string> all = kCommon;
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

TEST_F(launcher_transfer, ProbeRunsCurlWithTheFixedArguments) {
  TestServer primary, backup;
  const LauncherSetup setup = testing::test_setup(primary.base(), backup.base());
  primary.put("downloads/beta-public.pem", setup.server_key_pem);
  EXPECT_EQ(transfers(setup).probe_server(), primary.base());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, "/usr/bin/curl");
  EXPECT_EQ(runs[0].arguments, with_common({"--max-time", "5", "--max-filesize", "512",
                                            primary.base() + "/downloads/beta-public.pem"}));
  const auto got = primary.requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].path, "/downloads/beta-public.pem");
  // A right key on the primary ends the probe, so the backup must see no traffic at all.
  EXPECT_TRUE(backup.requests().empty());
}

TEST_F(launcher_transfer, ProbeTable) {
  struct Row {
    const char* name;
    const char* primary_key;  // what the primary serves (nullptr: nothing, a 404)
    const char* backup_key;
    bool primary_closed;
    // The servers keep speaking HTTPS; only the scheme in the setup changes. Curl is started for
    // both addresses, but "--proto =https" makes it refuse before connecting, hence two runs and
    // zero requests.
    bool plain_http;
    int answer;  // 0 primary, 1 backup, -1 none
    std::size_t primary_requests, backup_requests;
  };
  const std::string pem = testing::test_key().pem;
  // One byte more than the built-in key. The comparison is byte for byte, so even a trailing line
  // feed disqualifies a server and moves the probe on to the backup.
  const std::string pem_lf = pem + "\n";
  const Row rows[] = {
      {"primary right", pem.c_str(), pem.c_str(), false, false, 0, 1, 0},
      {"extra line feed", pem_lf.c_str(), pem.c_str(), false, false, 1, 1, 1},
      {"primary closed", pem.c_str(), pem.c_str(), true, false, 1, 0, 1},
      {"both wrong", pem_lf.c_str(), nullptr, false, false, -1, 1, 1},
      {"plain http", pem.c_str(), pem.c_str(), false, true, -1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    runs.clear();
    TestServer primary, backup;
    if (row.primary_key) primary.put("downloads/beta-public.pem", row.primary_key);
    if (row.backup_key) backup.put("downloads/beta-public.pem", row.backup_key);
    // Read before the server may be stopped, so the setup still points at the address where
    // nothing listens any more.
    const std::string primary_base = primary.base();
    if (row.primary_closed) primary.stop();
    auto base_of = [&](const std::string& b) {
      return row.plain_http ? "http://" + b.substr(8) : b;
    };
    const LauncherSetup setup = testing::test_setup(base_of(primary_base), base_of(backup.base()));
    const auto answer = transfers(setup).probe_server();
    if (row.answer < 0) {
      EXPECT_FALSE(answer.has_value());
    } else {
      EXPECT_EQ(answer, row.answer == 0 ? setup.primary_base : setup.backup_base);
    }
    // The backup is asked only after the primary failed, and nothing follows the probe.
    EXPECT_EQ(runs.size(), row.answer == 0 ? 1u : 2u);
    // A stopped primary is not asked for its request list; the count of runs above already shows
    // that it was tried.
    if (!row.primary_closed) {
      EXPECT_EQ(primary.requests().size(), row.primary_requests);
    }
    EXPECT_EQ(backup.requests().size(), row.backup_requests);
  }
}

TEST_F(launcher_transfer, CurlrcInHomeIsNeverRead) {
  TestServer server;
  const LauncherSetup setup = testing::test_setup(server.base(), server.base());
  server.put("downloads/beta-public.pem", setup.server_key_pem);
  TempDir home;
  testing::write_file(home.path / ".curlrc", "header = \"X-From-Curlrc: yes\"\n");
  const char* old_home = std::getenv("HOME");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.str().c_str(), 1);
  ::unsetenv("CURL_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  // Without --disable the file is read: the header arrives, so the check below means something.
  (void)testing::run_tool({"/usr/bin/curl", "--silent", server.base() + "/control"});
  EXPECT_TRUE(transfers(setup).probe_server().has_value());
  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  const auto got = server.requests();
  // Two requests are expected: the control run first, which must carry the header, then the
  // probe's, which must not.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].header("X-From-Curlrc"), "yes");
  EXPECT_EQ(got[1].path, "/downloads/beta-public.pem");
  EXPECT_EQ(got[1].header("X-From-Curlrc"), std::nullopt);
}

// A fake curl that writes its arguments, a "--" line and its environment as it started to a file:
// curl gets a cleared environment with only the proxy and certificate variables that are set.
TEST_F(launcher_transfer, CurlGetsOnlyTheProxyAndCertificateVariables) {
  TempDir folder;
  const std::string log = folder.at("curl.log");
  const std::string fake = folder.at("curl");
  // The script reads /proc/$$/environ, the environment as the shell was started with, so variables
  // the shell sets for itself do not appear. It ends with 1, which the probe takes as a failed
  // server. Each run overwrites the log, so only the backup's run is left in it.
  testing::write_file(fake,
                      "#!/bin/sh\n"
                      "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --;\n"
                      "  /usr/bin/tr '\\000' '\\n' < /proc/$$/environ; } > '" +
                          log + "'\nexit 1\n");
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  // Both servers have the same address, so the run for the backup logs the same lines as the run
  // for the primary.
  LauncherSetup setup = testing::test_setup("https://127.0.0.1:9", "https://127.0.0.1:9");
  setup.curl_program = fake;
  // Set for this test: the two kept below, and some that must not reach curl.
  const std::vector<std::pair<std::string, std::string>> set = {
      {"https_proxy", "http://proxy.example:3128"},
      {"NO_PROXY", "127.0.0.1,localhost"},
      {"HOME", folder.str()},
      {"CURL_HOME", folder.str()},
      {"HV_NOT_FOR_CURL", "secret"}};
  // These eight, the two proxy variables set above and CURL_CA_BUNDLE make up the eleven names in
  // kCurlVariables. Clearing them keeps the expected lines independent of the machine's own proxy
  // settings.
  const std::vector<std::string> cleared = {"http_proxy",    "HTTP_PROXY",  "HTTPS_PROXY",
                                            "ALL_PROXY",     "all_proxy",   "no_proxy",
                                            "SSL_CERT_FILE", "SSL_CERT_DIR"};
  const char* bundle = std::getenv("CURL_CA_BUNDLE");
  ASSERT_NE(bundle, nullptr);  // set by the suite's test authority
  const std::string bundle_line = std::string("CURL_CA_BUNDLE=") + bundle;
  // An absent value records that the variable was not set, so that it is unset again afterwards
  // rather than left as an empty string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const auto& [name, value] : set) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  for (const std::string& name : cleared) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::unsetenv(name.c_str());
  }
  // A non-fatal check, so the restoring loop below runs even when it fails.
  EXPECT_FALSE(transfers(setup).probe_server().has_value());
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::string> lines;
  std::istringstream in(testing::read_file(log));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<std::string> expected =
      with_common({"--max-time", "5", "--max-filesize", "512",
                   "https://127.0.0.1:9/downloads/beta-public.pem"});
  // In the order of kCurlVariables, not the order in which they were set: https_proxy stands
  // second there, NO_PROXY seventh and CURL_CA_BUNDLE ninth.
  expected.insert(expected.end(), {"--", "https_proxy=http://proxy.example:3128",
                                   "NO_PROXY=127.0.0.1,localhost", bundle_line});
  // The arguments begin with --disable (curl's -q), which keeps it from reading any
  // configuration file.
  EXPECT_EQ(lines, expected);
}

// The limit is 1024 bytes in each row, and a file of exactly that size passes. A chunked answer
// announces no length, so those rows show that size is judged by the bytes that arrive.
TEST_F(launcher_transfer, Downloads) {
  struct Row {
    const char* name;
    std::size_t served;  // 0: nothing served (404)
    bool chunked;
    bool ok;
  };
  const Row rows[] = {
      {"1024 bytes", 1024, false, true},
      {"1025 bytes with a length", 1025, false, false},
      {"2000 bytes chunked", 2000, true, false},
      {"1000 bytes chunked", 1000, true, true},
      {"404", 0, false, false},
  };
  TestServer server;
  const LauncherSetup setup = testing::test_setup(server.base(), server.base());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    runs.clear();
    TempDir folder;
    std::string body(row.served, 'f');
    // The server is shared by the rows; without this, the 404 row would be served the previous
    // row's body. Removing a file that does not exist is harmless on the first pass.
    std::filesystem::remove(server.root() / "updates/linux-x64/feed.json");
    if (row.served != 0) server.put("updates/linux-x64/feed.json", body);
    server.configure(row.chunked ? R"({"chunked":true})" : "{}");
    EXPECT_EQ(transfers(setup).curl_download(server.base(), "", "feed.json", folder.str(), 1024),
              row.ok);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments,
              with_common({"--max-filesize", "1024", "--output", folder.at("feed.json"),
                           server.base() + "/updates/linux-x64/feed.json"}));
    if (row.ok) {
      EXPECT_EQ(testing::read_file(folder.path / "feed.json"), body);
    }
  }
}

TEST_F(launcher_transfer, ProgramOfABuild) {
  TestServer server;
  const LauncherSetup setup = testing::test_setup(server.base(), server.base());
  server.put("updates/linux-x64/2026121705/halvermoss-worker", "worker program");
  // The prefix must bring its own trailing slash, since it is joined to the name as it stands.
  TempDir folder;
  EXPECT_TRUE(transfers(setup).curl_download(server.base(), "2026121705/", "halvermoss-worker",
                                             folder.str(), 100000000));
  EXPECT_EQ(testing::read_file(folder.path / "halvermoss-worker"), "worker program");
  const auto got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].path, "/updates/linux-x64/2026121705/halvermoss-worker");
  ASSERT_EQ(runs.size(), 1u);
  // The nine common arguments fill indexes 0 to 8, "--max-filesize" is 9 and its value 10.
  EXPECT_EQ(runs[0].arguments[10], "100000000");
}

TEST_F(launcher_transfer, OversizedDownloadWithoutLengthIsStoppedWhileItRuns) {
  TestServer server;
  const LauncherSetup setup = testing::test_setup(server.base(), server.base());
  // 2 MB at 200 kB/s would take ten seconds; the size check stops it within the first second.
  server.put("updates/linux-x64/feed.json", std::string(2'000'000, 'x'));
  // Chunked, so that curl cannot refuse the file up front by its length. At this rate about 20,000
  // bytes arrive in 100 ms, far beyond the 1024 allowed.
  server.configure(R"({"chunked":true,"rate":200000})");
  TempDir folder;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(transfers(setup).curl_download(server.base(), "", "feed.json", folder.str(), 1024));
  // Five seconds is half of the unhindered transfer time: wide enough for a slow machine, yet out
  // of reach if the run were left to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace hv::launcher
