// Test helpers of the launcher (linked only into the tests): temporary folders, a certificate
// authority and server certificate made with openssl, an Ed25519 key pair that signs through
// openssl, and HTTPS servers on 127.0.0.1 that log every request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/setup.hpp"
#include "platform/process.hpp"

namespace hv::launcher::testing {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] std::string at(std::string_view name) const { return (path / name).string(); }
  [[nodiscard]] std::string str() const { return path.string(); }
};

void write_file(const fs::path& path, std::string_view bytes);
[[nodiscard]] std::string read_file(const fs::path& path);

// The first line a child writes to its piped standard output, without the line feed (empty when
// it ends first).
std::string first_line(platform::Child& child);

// Runs a program (not through a shell) and returns its standard output; fails the test and
// returns nothing when it does not end with 0.
std::optional<std::string> run_tool(std::vector<std::string> argv, std::string input = {});

// One set of test credentials for the whole test binary, made on first use.
struct Pki {
  std::string ca_file;    // the authority's certificate, given to curl as CURL_CA_BUNDLE
  std::string cert_file;  // the server's certificate for 127.0.0.1
  std::string key_file;   // its key
};
const Pki& pki();

struct TestKey {
  std::string private_file;
  std::string pem;  // the public key as SubjectPublicKeyInfo PEM (113 bytes)
  std::string hex;  // 64 lower-case digits and a line feed
  // The 64-byte signature of `bytes`, made by `openssl pkeyutl -sign -rawin`.
  [[nodiscard]] std::string sign(std::string_view bytes) const;
};
const TestKey& test_key();

struct LoggedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

class TestServer {
 public:
  // Serves `root` (created when missing) on a free port of 127.0.0.1.
  TestServer();
  ~TestServer();
  [[nodiscard]] std::string base() const;
  [[nodiscard]] const fs::path& root() const { return root_.path; }
  // Puts a file under the served root ("updates/linux-x64/feed.json").
  void put(std::string_view rel, std::string_view bytes) const;
  // Writes the behaviour file (see https_server.py).
  void configure(std::string_view json) const;
  [[nodiscard]] std::vector<LoggedRequest> requests() const;
  // Ends the server; its port is then closed.
  void stop();

 private:
  TempDir root_;
  TempDir log_dir_;
  std::optional<platform::Child> child_;
  std::uint16_t port_ = 0;
};

// A setup that speaks to the two servers and trusts the test key; curl is /usr/bin/curl.
[[nodiscard]] LauncherSetup test_setup(std::string primary, std::string backup,
                                       std::uint64_t built_in = 2026121704);

// Sets CURL_CA_BUNDLE for this process (and so for curl) to the test authority.
void trust_test_authority();

// A signed build folder: both programs (given contents, mode 0755), feed.json and feed.sig.
struct BuildFiles {
  std::string workbench = "#!/bin/sh\nexit 0\n";
  std::string worker = "worker bytes";
  std::string feed;  // filled by make_feed
  std::string sig;
};
[[nodiscard]] std::string feed_text(std::uint64_t build, std::string_view workbench,
                                    std::string_view worker,
                                    std::string_view platform = "linux-x64");
// Writes the four files into `folder` (created) with a feed of `build`; returns them.
BuildFiles make_build_folder(const fs::path& folder, std::uint64_t build,
                             BuildFiles files = BuildFiles{});

// The test programs built beside the tests.
[[nodiscard]] std::string bin_path(std::string_view name);
// The fake workbench's bytes (it is also used as the worker: any file will do there).
[[nodiscard]] const std::string& fake_workbench_bytes();

// A launcher folder: the fake workbench as halvermoss-workbench, a worker file, and with
// `with_launcher` a copy of the shipped halvermoss-launcher.
fs::path make_launcher_folder(const fs::path& folder, bool with_launcher = false);

// A signed build folder whose workbench is the fake.
BuildFiles make_fake_build(const fs::path& folder, std::uint64_t build);

// Serves a build from `server`: its feed and signature and both programs under the build's
// number; the workbench is the fake.
BuildFiles publish_build(const TestServer& server, std::uint64_t build);

struct Box {
  std::string caption;
  std::uint32_t flags = 0;
  std::string text;
  friend bool operator==(const Box&, const Box&) = default;
};

// One start of the fake workbench: its arguments (decoded), argv[0], folder and own path.
struct FakeRun {
  std::vector<std::string> argv;
  std::string argv0;
  std::string cwd;
  std::string exe;
};

struct Launch {
  // The harness by default; with `program` set, that program (the shipped launcher) is run and
  // the setup fields below are not used.
  std::string program;
  fs::path launcher_folder;
  std::optional<std::string> data_root;  // LOCALAPPDATA; absent: not set
  std::vector<int> answers;
  std::string primary = "https://127.0.0.1:1";
  std::string backup = "https://127.0.0.1:1";
  std::uint64_t built_in = 2026121704;
  std::optional<std::uint64_t> now;
  std::optional<std::string> kill_after;
  std::vector<std::string> args;
  std::vector<std::string> env;  // more "NAME=value" texts (HV_FAKE_* and the like)
  std::string working_folder;
};

struct LaunchResult {
  platform::ExitStatus status;
  std::string out;
  std::string err;
  std::vector<Box> boxes;
  std::vector<FakeRun> runs;
};

// Runs one launch to its end, with an environment of only LOCALAPPDATA, CURL_CA_BUNDLE, the
// fake workbench's record file and `env`; `work` receives the setup, box log and record.
LaunchResult launch(const Launch& l, const fs::path& work);

// The data folder of a LOCALAPPDATA root.
[[nodiscard]] fs::path data_of(const std::string& root);

// A launcher folder with the fake workbench and a fresh LOCALAPPDATA root, for suites that run
// whole launches.
class LaunchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  [[nodiscard]] fs::path data() const { return data_of(*base.data_root); }
  // Writes preferences.json into the data folder (created).
  void set_prefs(std::string_view text) const;
  LaunchResult run(const Launch& l, std::string_view work = "work") {
    return launch(l, dir.path / work);
  }

  TempDir dir;
  Launch base;
};

}  // namespace hv::launcher::testing
