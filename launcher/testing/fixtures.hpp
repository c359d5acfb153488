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
  [[nodiscard]] std::uint16_t port() const { return port_; }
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

}  // namespace hv::launcher::testing
