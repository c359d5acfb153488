// The launcher's built-in values: update server addresses, the update key in its two texts, the
// curl program and the build number of the programs shipped beside the launcher.
//
// The shipped program uses `LauncherSetup::built_in()` and nothing else: no variable, file or
// option changes it, since a changed key or server would let an unchecked download run. Tests
// build their own setup. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hv::launcher {

struct LauncherSetup {
  std::string primary_base;  // an HTTPS origin without a trailing slash
  std::string backup_base;
  // The update key as a SubjectPublicKeyInfo PEM block: three lines, each with its line feed.
  std::string server_key_pem;
  // The same key as 64 lower-case hexadecimal digits and a line feed.
  std::string verify_key_hex;
  std::string curl_program;
  std::uint64_t built_in_build = 0;

  [[nodiscard]] static LauncherSetup built_in();
};

// The host name of an origin: "https://beta.halvermoss.io" gives "beta.halvermoss.io", and a
// port is left out ("https://127.0.0.1:8443" gives "127.0.0.1").
[[nodiscard]] std::string host_of(std::string_view base);

}  // namespace hv::launcher
