/*
 * Turns the parsed remote options into accepted settings or a one-sentence refusal. Small
 * predicates judge the text of one value each, without touching the file system or network, and
 * check_remote_options runs them in a fixed order, stopping at the first failure. Once the text
 * rules pass, it builds the settings and hands them to the worker client, whose refusal is
 * reported with a shared constant.
 */
#include "workbench/session/remote/remote_options.hpp"

#include <string_view>

#include "client/worker_client.hpp"
#include "curves/identifier.hpp"
#include "platform/paths.hpp"
#include "platform/unicode.hpp"

namespace hv::remote {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Leaves out the slash, space, tilde and percent sign. OpenSSH expands a tilde or percent token in
// file options, so a path holding one could name another file than the text compared here.
bool is_simple_name_char(char c) { return is_ascii_alnum(c) || c == '.' || c == '-' || c == '_'; }

bool is_valid_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  for (;;) {
    const auto dot = host.find('.', start);
    const auto label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    // The empty test comes first because front() and back() need a character. It also refuses a
    // final dot: after "a.test." the search starts at the end and yields an empty label.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label) {
      if (!is_ascii_alnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_valid_account(std::string_view account) {
  if (account.empty() || account.size() > 64) return false;
  // A leading hyphen could be read as an option on a command line.
  if (account.front() == '-' || account.front() == '.') return false;
  for (char c : account) {
    if (!is_simple_name_char(c)) return false;
  }
  return true;
}

// Every name between separators is non-empty (repeated separators aside), neither "." nor
// "..", and made of simple name characters.
bool has_simple_names(std::string_view rest, bool allow_repeated_separators) {
  std::size_t start = 0;
  for (;;) {
    const auto slash = rest.find('/', start);
    const auto name =
        rest.substr(start, slash == std::string_view::npos ? rest.npos : slash - start);
    if (name.empty()) {
      if (!allow_repeated_separators) return false;
    } else {
      // Both names consist of allowed characters, so the character test below would let them
      // through.
      if (name == "." || name == "..") return false;
      for (char c : name) {
        if (!is_simple_name_char(c)) return false;
      }
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = platform::decode_utf8_at(text, i);
    // Stops before using the length of an invalid sequence to advance.
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

// The rule for the identity and known-hosts files: absolute, valid UTF-8, at most 4096 bytes,
// and simple folder and file names. The names were checked as ASCII, so the UTF-8 test only
// matters for its order in the rule.
bool is_simple_file_path(std::string_view path) {
  if (!platform::is_absolute_path(path) || !is_valid_utf8(path) || path.size() > 4096) {
    return false;
  }
  // Components, as the comparison of the two files reads them: repeated and final separators
  // do not make a name. The root alone names no file.
  const auto rest = path.substr(1);
  // Needed because has_simple_names, when it allows repeated separators, would accept "/" or "//"
  // as a run of empty names.
  if (rest.find_first_not_of('/') == std::string_view::npos) return false;
  return has_simple_names(rest, true);
}

bool is_valid_remote_worker_path(std::string_view path) {
  constexpr std::string_view kTail = "/halvermoss-worker";
  // The lower bound of 18 is the length of kTail, so the tail alone, a worker at the root, is the
  // shortest path accepted.
  if (path.size() < 18 || path.size() > 512 || path.front() != '/' || !path.ends_with(kTail)) {
    return false;
  }
  return has_simple_names(path.substr(1), false);
}

}  // namespace

// The program and the worker ID are left out here; they go to start_ssh_worker_client as separate
// arguments.
client::SshSettings client_ssh_settings(const SshSettings& s) {
  return client::SshSettings{
      s.host, s.account, s.identity_file, s.known_hosts_file, s.remote_worker_path, s.port};
}

std::expected<SshSettings, std::string> check_remote_options(const RemoteOptionValues& v,
                                                             std::chrono::nanoseconds time_limit) {
  if (!platform::is_absolute_path(v.ssh_program)) {
    return std::unexpected("--remote-ssh must be an absolute path to the trusted OpenSSH program");
  }
  if (!is_valid_host(v.host)) {
    return std::unexpected(
        "--remote-host must be ASCII DNS labels or a dotted IPv4 address (no user, port, spaces "
        "or IPv6)");
  }
  // The 16-bit type already caps the port at 65535, so zero, also the default of an unset port, is
  // the one value left to refuse.
  if (v.port == 0) return std::unexpected("--remote-port must be between 1 and 65535");
  if (!is_valid_account(v.account)) {
    return std::unexpected(
        "--remote-account must be 1 to 64 ASCII letters, digits, periods, hyphens or "
        "underscores, not starting with - or .");
  }
  constexpr const char* kPathRule =
      " must be an absolute path whose folder and file names use only ASCII letters, digits, "
      "periods, hyphens and underscores";
  if (!is_simple_file_path(v.identity_file)) {
    return std::unexpected(std::string("--remote-identity") + kPathRule);
  }
  if (!is_simple_file_path(v.known_hosts_file)) {
    return std::unexpected(std::string("--remote-known-hosts") + kPathRule);
  }
  // Compares components, not raw text, so "/k//id" and "/k/id" count as the same file.
  if (platform::same_path_components(v.identity_file, v.known_hosts_file)) {
    return std::unexpected("--remote-identity and --remote-known-hosts must be different files");
  }
  if (!is_valid_remote_worker_path(v.remote_worker_path)) {
    return std::unexpected(
        "--remote-worker-path must be an absolute path on the host ending in "
        "/halvermoss-worker, with simple folder names");
  }
  // front() is reached only after is_valid_id has accepted the ID.
  if (!curves::is_valid_id(v.remote_worker_id) || v.remote_worker_id.front() == '-') {
    return std::unexpected(
        "--remote-worker-id must be 1 to 128 ASCII letters, digits, hyphens, underscores or "
        "periods");
  }
  if (v.remote_worker_id == kLocalWorkerId) {
    return std::unexpected(
        std::string("--remote-worker-id must differ from the local worker ID (") + kLocalWorkerId +
        ")");
  }
  // Filled by position: port comes last here but third in RemoteOptionValues. Two swapped strings
  // would still compile.
  SshSettings settings{v.ssh_program,      v.host,
                       v.account,          v.identity_file,
                       v.known_hosts_file, v.remote_worker_path,
                       v.remote_worker_id, v.port};
  // The client's own checks; the client goes at once, and its thread ends without a request.
  if (!client::start_ssh_worker_client(settings.ssh_program, client_ssh_settings(settings),
                                       settings.remote_worker_id, time_limit)) {
    return std::unexpected(kRefusedByWorkerClient);
  }
  return settings;
}

}  // namespace hv::remote
