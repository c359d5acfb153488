// HTTPS transfers: every request is one run of the curl program with a fixed argument list, in
// an environment that holds only the proxy and certificate variables.
//
// `probe_server` picks the primary or the backup server: the first whose key file equals the
// built-in key text. `curl_download` saves one update file. Both are silent: they answer only
// success or failure. The launcher enforces every size limit itself besides passing it to curl
// (curl lets an answer without a length pass its limit): the probe keeps at most 513 bytes of
// curl's output, and a download's file is measured every 100 ms and once at the end, a file
// over its limit stopping the run and failing it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/setup.hpp"
#include "platform/process.hpp"

namespace hv::launcher {

// The nine arguments that begin every run, "--disable" first.
[[nodiscard]] const std::vector<std::string>& common_curl_arguments();

// The variables of the launcher's environment that curl gets, when set: the proxies and the
// certificate authorities. Nothing else reaches it.
inline constexpr std::string_view kCurlVariables[] = {
    "http_proxy", "https_proxy", "HTTP_PROXY",     "HTTPS_PROXY",   "ALL_PROXY",   "all_proxy",
    "NO_PROXY",   "no_proxy",    "CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR"};

// curl's environment: a cleared one with the variables above that this process has, in that
// order.
[[nodiscard]] std::vector<std::string> curl_environment();

// The update files' platform in URL paths and feeds.
inline constexpr std::string_view kUpdatePlatform = "linux-x64";

// Sees every curl run just before it starts (tests log them).
using CurlObserver = std::function<void(const platform::ChildCommand&)>;

class Transfers {
 public:
  explicit Transfers(const LauncherSetup& setup, CurlObserver observer = {})
      : setup_(setup), observer_(std::move(observer)) {}

  // The base address of the first server that serves the built-in key text byte for byte, the
  // primary first; absent when neither does.
  [[nodiscard]] std::optional<std::string> probe_server() const;

  // Saves base + "/updates/linux-x64/" + prefix + name as folder/name, with `limit` bytes at
  // most; true when curl ended with 0 and the file is within the limit.
  [[nodiscard]] bool curl_download(std::string_view base, std::string_view prefix,
                                   std::string_view name, const std::string& folder,
                                   std::uint64_t limit) const;

  // Runs curl with the common arguments followed by `arguments`; curl_environment(), the
  // launcher's working folder, the streams and limits as given. Absent when curl could not be
  // started or the run was stopped.
  [[nodiscard]] std::optional<platform::RunResult> run(std::vector<std::string> arguments,
                                                       platform::ChildCommand streams,
                                                       const platform::RunOptions& options) const;

 private:
  const LauncherSetup& setup_;
  CurlObserver observer_;
};

}  // namespace hv::launcher
