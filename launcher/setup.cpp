/*
 * Holds the fixed values a shipped launcher starts from, and cuts the host name out of an origin;
 * neither function keeps state.
 */
#include "launcher/setup.hpp"

namespace hv::launcher {

LauncherSetup LauncherSetup::built_in() {
  LauncherSetup s;
  s.primary_base = "https://beta.halvermoss.io";
  s.backup_base = "https://beta-backup.halvermoss.io";
  // The release key; its private half is kept offline by the release process.
  s.server_key_pem =
      "-----BEGIN PUBLIC KEY-----\n"
      "MCowBQYDK2VwAyEAjZvp49cJlTl36u4gcX1P4qzLN2fjiwWIA9cotLY7EGE=\n"
      "-----END PUBLIC KEY-----\n";
  s.verify_key_hex = "8d9be9e3d709953977eaee20717d4fe2accb3767e38b058803d728b4b63b1061\n";
  s.curl_program = "/usr/bin/curl";
  s.built_in_build = 2026121704;
  return s;
}

std::string host_of(std::string_view base) {
  if (const auto scheme = base.find("://"); scheme != std::string_view::npos) {
    base.remove_prefix(scheme + 3);
  }
  // With no "/" or ":" left, find_first_of gives npos and substr keeps the rest, so a bare host
  // name comes back unchanged.
  base = base.substr(0, base.find_first_of("/:"));
  return std::string(base);
}

}  // namespace hv::launcher
