/*
 * Decides whether SSH settings may be used and turns them into arguments for the OpenSSH client.
 * The checks build up from single characters to host labels, accounts and paths, and
 * validate_ssh_settings adds the remote worker's path to what validate_ssh_connection covers. The
 * append functions check nothing themselves, so settings have to be validated first. They add to
 * the end of the caller's list and keep what is already in it.
 */
#include "client/ssh_settings.hpp"

#include <array>

#include <fmt/format.h>

#include "platform/unicode.hpp"

namespace hv::client {
namespace {

// The separator is part of the text, so the name has to be a whole path component:
// "/opt/my-halvermoss-worker" does not match.
constexpr std::string_view kPosixWorkerName = "/halvermoss-worker";
constexpr std::string_view kWindowsWorkerName = "\\halvermoss-worker.exe";

bool is_ascii_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_name_byte(char c) noexcept {
  return is_ascii_letter(c) || is_digit(c) || c == '-' || c == '.' || c == '_';
}

// A label has 1 to 63 letters, digits or hyphens, with no hyphen at either end. Refusing the empty
// label is also what rejects an empty host, "a..b" and a trailing dot in is_host.
bool is_host_label(std::string_view label) noexcept {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (const char c : label) {
    if (!is_ascii_letter(c) && !is_digit(c) && c != '-') return false;
  }
  return true;
}

bool is_host(std::string_view host) noexcept {
  if (host.size() > 253) return false;
  for (;;) {
    const std::size_t dot = host.find('.');
    // On the last label `dot` is npos, and substr then takes all that remains: "build.example.org"
    // is checked as "build", "example" and "org".
    if (!is_host_label(host.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
  }
}

bool is_account(std::string_view account) noexcept {
  if (account.empty() || account.size() > 64) return false;
  if (account.front() == '-' || account.front() == '.') return false;
  for (const char c : account) {
    if (!is_name_byte(c)) return false;
  }
  return true;
}

char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Windows treats device names as reserved whatever their case or extension, so only the part
// before the first dot is compared: "nul.txt" and "com1" are reserved, "COM10" and "console" are
// not. The test for a final dot also catches "." and "..".
bool is_reserved(std::string_view component) noexcept {
  if (!component.empty() && component.back() == '.') return true;
  const std::string_view stem = component.substr(0, component.find('.'));
  std::string upper;
  for (const char c : stem) upper += ascii_upper(c);
  if (upper == "CON" || upper == "AUX" || upper == "NUL" || upper == "PRN") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         is_digit(upper[3]);
}

bool is_windows_worker_path(std::string_view path) noexcept {
  const std::size_t colon = path.find(':');
  // A colon at index 1 also guarantees that path[0] exists, so an empty path is refused before it
  // is read.
  if (colon != 1 || !is_ascii_letter(path[0])) return false;
  const std::string_view rest = path.substr(2);
  if (rest.size() < kWindowsWorkerName.size() || !rest.ends_with(kWindowsWorkerName)) return false;
  // Has to come before the backslashes are turned into slashes; afterwards a path mixing both
  // could no longer be told apart.
  if (rest.find('/') != std::string_view::npos) return false;
  std::string slashed(rest);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  return is_plain_absolute_path(slashed) && !has_reserved_component(rest);
}

}  // namespace

bool is_local_key_path(std::string_view path) noexcept {
  return platform::is_valid_utf8(path) && path.size() <= 4096 && is_plain_absolute_path(path);
}

bool has_reserved_component(std::string_view rest) noexcept {
  if (rest.starts_with('\\')) rest.remove_prefix(1);
  for (;;) {
    const std::size_t backslash = rest.find('\\');
    // An empty component is not reserved, so doubled backslashes pass here and are left to the
    // plain path check.
    if (is_reserved(rest.substr(0, backslash))) return true;
    if (backslash == std::string_view::npos) return false;
    rest.remove_prefix(backslash + 1);
  }
}

bool is_remote_worker_path(std::string_view path) noexcept {
  if (path.size() >= kPosixWorkerName.size() && path.ends_with(kPosixWorkerName) &&
      is_plain_absolute_path(path)) {
    return true;
  }
  return is_windows_worker_path(path);
}

bool validate_ssh_connection(const SshSettings& settings) noexcept {
  // Both key paths are plain absolute paths once checked, so equal files have equal texts.
  return is_host(settings.host) && settings.port != 0 && is_account(settings.account) &&
         is_local_key_path(settings.identity_file) &&
         is_local_key_path(settings.known_hosts_file) &&
         settings.identity_file != settings.known_hosts_file;
}

bool validate_ssh_settings(const SshSettings& settings) noexcept {
  return validate_ssh_connection(settings) && settings.remote_worker_path.size() <= 512 &&
         is_remote_worker_path(settings.remote_worker_path);
}

void append_ssh_args(const SshSettings& settings, std::vector<std::string>& arguments) {
  append_ssh_option_args(settings, arguments);
  // Ends the options, so the host cannot be read as one. What follows the host is the command ssh
  // runs remotely, so the worker's path must come last.
  arguments.emplace_back("--");
  arguments.push_back(settings.host);
  arguments.push_back(settings.remote_worker_path);
}

// The fixed options ignore the user's ssh configuration, forbid prompts and leave the given key as
// the only way to log in. The array's size must match its list: 5 single arguments and 19 pairs
// make 43, and a larger number would pass empty arguments to ssh.
void append_ssh_option_args(const SshSettings& settings, std::vector<std::string>& arguments) {
  // clang-format off
  static constexpr std::array<std::string_view, 43> kFixed = {
      "-F", "none", "-T", "-x", "-a",
      "-o", "BatchMode=yes",
      "-o", "StrictHostKeyChecking=yes",
      "-o", "UpdateHostKeys=no",
      "-o", "CheckHostIP=no",
      "-o", "VerifyHostKeyDNS=no",
      "-o", "GlobalKnownHostsFile=/dev/null",
      "-o", "ForwardAgent=no",
      "-o", "ClearAllForwardings=yes",
      "-o", "ControlMaster=no",
      "-o", "ControlPath=none",
      "-o", "PreferredAuthentications=publickey",
      "-o", "PasswordAuthentication=no",
      "-o", "KbdInteractiveAuthentication=no",
      "-o", "IdentityAgent=none",
      "-o", "IdentitiesOnly=yes",
      "-o", "ConnectionAttempts=1",
      "-o", "ConnectTimeout=8",
      "-o", "ServerAliveInterval=5",
      "-o", "ServerAliveCountMax=1",
  };
  // clang-format on
  arguments.insert(arguments.end(), kFixed.begin(), kFixed.end());
  arguments.emplace_back("-o");
  arguments.push_back("IdentityFile=" + settings.identity_file);
  arguments.emplace_back("-o");
  arguments.push_back("UserKnownHostsFile=" + settings.known_hosts_file);
  arguments.emplace_back("-p");
  arguments.push_back(fmt::format("{}", settings.port));
  arguments.emplace_back("-l");
  arguments.push_back(settings.account);
}

}  // namespace hv::client
