/*
 * Looks up, scans and stores ssh host keys by running the key tools and parsing the text they
 * print. Both kinds of query go through run_tool, which bounds output and time; lines_of and
 * fields_of then cut the output into views that live no longer than the run's result. A scan
 * passes its accepted lines to a second tool run, which pairs them with fingerprints by position.
 * Comparing reduces both sides to key type and key text. Adding runs no tool: it reads the file,
 * appends in memory and replaces the file.
 */
#include "client/known_hosts.hpp"

#include <cerrno>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/staged_publish.hpp"

namespace hv::client {
namespace {

constexpr std::size_t kToolOutputCap = 65536;
constexpr std::uint32_t kNewFileMode = 0600;
// Exit status of a lookup that finds no line for the host; known_host_lines takes it as an empty
// answer, not as a failure.
constexpr int kNotFound = 1;
// The scan's own time-out covers each connection step; the whole run gets this much more.
constexpr std::chrono::seconds kRunMargin{5};
// Scanned lines of other types are dropped. The single "ecdsa" of the scan request appears here
// under three names, one for each curve.
constexpr std::string_view kKeyTypes[] = {"ssh-ed25519", "ecdsa-sha2-nistp256",
                                          "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521", "ssh-rsa"};

// Splits at runs of blanks and tabs and yields no empty fields: "h  a\tb " gives "h", "a" and "b".
// The views point into the line's text, which must outlive them.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // find_first_of gives npos for a field that runs to the end of the line; the minimum turns
    // that into the line's size.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// A last line without a newline still counts, and a final newline adds no empty line: "a\n\nb" and
// "a\n\nb\n" both give "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // npos + 1 wraps to zero, so without this break nothing would be removed and the last line
    // would be added without end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_key_type(std::string_view type) noexcept {
  for (const std::string_view known : kKeyTypes) {
    if (type == known) return true;
  }
  return false;
}

// Checks the alphabet only, not the length or the place of the padding.
bool is_base64(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter && c != '+' && c != '/' && c != '=') return false;
  }
  return true;
}

std::expected<platform::RunResult, platform::RunError> run_tool(const std::string& program,
                                                                std::vector<std::string> arguments,
                                                                std::string input,
                                                                std::chrono::seconds limit) {
  platform::ChildCommand child;
  child.program = program;
  child.arguments = std::move(arguments);
  // The C locale keeps the tools' text the same whatever language the user has set, which the
  // parsing below relies on.
  child.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "LC_ALL=C"};
  // With no input the child reads a null stream and meets its end at once, instead of waiting for
  // data.
  child.input = input.empty() ? platform::StreamMode::null : platform::StreamMode::pipe;
  child.output = platform::StreamMode::pipe;
  platform::RunOptions options;
  options.input = std::move(input);
  options.output_cap = kToolOutputCap;
  // The limit becomes a fixed point in time before the child starts, so start-up counts towards
  // it.
  options.deadline = std::chrono::steady_clock::now() + limit;
  return platform::run_child(child, options);
}

// Only a failed start points the user to the missing tools; every other run error, a passed
// deadline included, gets the short sentence.
std::string tool_failure(std::string_view program, const platform::RunError& error) {
  if (error.fault == platform::RunErrorKind::start) {
    return fmt::format("{} could not be started ({}): the OpenSSH client tools are needed.",
                       program,
                       platform::FileError{platform::FileErrorKind::system, error.error}.text());
  }
  return fmt::format("{} did not finish.", program);
}

// The fingerprints of the scanned lines, in their order.
std::expected<std::vector<HostKey>, std::string> fingerprinted(const HostKeyTools& tools,
                                                               std::vector<std::string> lines) {
  // The lines go in on standard input ("-f -"), so no temporary file is needed. The output is
  // matched to them by position alone, which is why the counts must agree at the end.
  std::string input;
  for (const std::string& line : lines) input += line + '\n';
  const auto run = run_tool(tools.keygen, {"-l", "-E", "sha256", "-f", "-"}, std::move(input),
                            std::chrono::seconds(10));
  if (!run) return std::unexpected(tool_failure(tools.keygen, run.error()));
  std::vector<HostKey> keys;
  for (const std::string_view out : lines_of(run->output)) {
    // A line reads like "256 SHA256:… [h]:2 (ED25519)". The comment in the middle may have several
    // words, so the type is taken from the back and the fingerprint from the second place.
    const auto fields = fields_of(out);
    if (fields.size() < 3) continue;
    const std::string_view type = fields.back();
    if (!fields[1].starts_with("SHA256:") || !type.starts_with('(') || !type.ends_with(')')) {
      continue;
    }
    // Keeps the index below within the scanned lines when the tool prints more fingerprints than
    // were asked for.
    if (keys.size() == lines.size()) break;
    // keys.size() is the index of the next line still without a fingerprint. Moving a string out
    // leaves the size of lines unchanged, so the count checks still hold. "(ED25519)" has 9
    // characters, and substr(1, 7) leaves "ED25519".
    keys.push_back({std::move(lines[keys.size()]), std::string(type.substr(1, type.size() - 2)),
                    std::string(fields[1])});
  }
  // One skipped line would pair every later key with the wrong fingerprint, so a short count
  // refuses the whole set.
  if (!run->status.success() || keys.size() != lines.size()) {
    return std::unexpected(
        fmt::format("{} could not read the fingerprints of the host's keys.", tools.keygen));
  }
  return keys;
}

}  // namespace

// The lookup and the filter on scan output both use this form, so a key saved from a scan is found
// again by a later lookup.
std::string known_host_name(std::string_view host, std::uint16_t port) {
  if (port == 22) return std::string(host);
  return fmt::format("[{}]:{}", host, port);
}

std::string host_key_of_line(std::string_view line) {
  const auto fields = fields_of(line);
  // A marker is the first field and pushes the others along by one, so such a line has to be
  // caught before the fields are read by position.
  if (fields.size() < 3 || fields[0].starts_with('#') || fields[0].starts_with('@')) return {};
  if (fields[1].empty() || !is_base64(fields[2])) return {};
  return fmt::format("{} {}", fields[1], fields[2]);
}

std::expected<std::vector<std::string>, std::string> known_host_lines(const HostKeyTools& tools,
                                                                      const std::string& file,
                                                                      std::string_view host,
                                                                      std::uint16_t port) {
  const auto info = platform::inspect_path(file, true);
  if (!info) {
    // Only a file that does not exist counts as empty. Any other error is reported, since an empty
    // answer would read as a host not seen before.
    if (info.error().fault == platform::FileErrorKind::system && info.error().error == ENOENT) {
      return std::vector<std::string>{};
    }
    return std::unexpected(
        fmt::format("The known-hosts file {} could not be read: {}.", file, info.error().text()));
  }
  if (info->kind != platform::EntryKind::regular) {
    return std::unexpected(
        fmt::format("The known-hosts file {} is not a regular file: choose another.", file));
  }
  const auto run = run_tool(tools.keygen, {"-F", known_host_name(host, port), "-f", file}, {},
                            std::chrono::seconds(10));
  if (!run) return std::unexpected(tool_failure(tools.keygen, run.error()));
  // Status 1 is accepted only from a child that exited by itself, not from one ended by a signal.
  if (!run->status.success() && !(run->status.value == kNotFound && !run->status.signalled)) {
    return std::unexpected(fmt::format(
        "The known-hosts file {} could not be read by {}: check that it is a known-hosts file.",
        file, tools.keygen));
  }
  std::vector<std::string> lines;
  for (const std::string_view line : lines_of(run->output)) {
    // ssh-keygen -F prints a "# Host … found" line with a match; only the entries themselves are
    // kept.
    if (!line.empty() && !line.starts_with('#')) lines.emplace_back(line);
  }
  return lines;
}

std::expected<std::vector<HostKey>, std::string> scan_host_keys(const HostKeyTools& tools,
                                                                std::string_view host,
                                                                std::uint16_t port) {
  const std::string timeout = fmt::format("{}", tools.scan_timeout.count());
  // "--" ends the options, so a host that begins with a dash is still read as a host. The run gets
  // 5 s + 5 s with the default time-out, which lets the tool give up by itself before it is cut
  // off.
  const auto run = run_tool(tools.keyscan,
                            {"-T", timeout, "-p", fmt::format("{}", port), "-t",
                             std::string(kScannedKeyTypes), "--", std::string(host)},
                            {}, tools.scan_timeout + kRunMargin);
  // Built ahead because two paths return it: a run that hit its deadline and a run that left no
  // usable line.
  const std::string silent = fmt::format(
      "The host {} did not show its key on port {} within {} s: check the host, the "
      "port and the network, then try again.",
      host, port, tools.scan_timeout.count());
  if (!run) {
    if (run.error().fault == platform::RunErrorKind::deadline) return std::unexpected(silent);
    return std::unexpected(tool_failure(tools.keyscan, run.error()));
  }
  const std::string name = known_host_name(host, port);
  std::vector<std::string> lines;
  for (const std::string_view line : lines_of(run->output)) {
    const auto fields = fields_of(line);
    // The tool's comment lines fail this test too. The name must equal the one asked for, so no
    // key is accepted under another host's name.
    if (fields.size() != 3 || fields[0] != name || !is_key_type(fields[1]) ||
        !is_base64(fields[2])) {
      continue;
    }
    // Rebuilt from the three checked fields with single blanks, so nothing else from the host's
    // output reaches the file.
    lines.push_back(fmt::format("{} {} {}", fields[0], fields[1], fields[2]));
  }
  if (lines.empty()) return std::unexpected(silent);
  return fingerprinted(tools, std::move(lines));
}

bool holds_any_key(const std::vector<std::string>& lines, const std::vector<HostKey>& keys) {
  for (const std::string& line : lines) {
    const std::string known = host_key_of_line(line);
    // Without this, a line that gives no key would equal a scanned key that gives none, as both
    // come out empty.
    if (known.empty()) continue;
    for (const HostKey& key : keys) {
      if (host_key_of_line(key.line) == known) return true;
    }
  }
  return false;
}

std::expected<void, std::string> add_known_host_keys(const std::string& file,
                                                     const std::vector<HostKey>& keys) {
  const std::optional<std::string> folder = platform::parent_folder_of(file);
  const std::optional<std::string> name = platform::file_name_of(file);
  if (!folder || !name) {
    return std::unexpected(fmt::format("The known-hosts file {} is not a file path.", file));
  }
  std::string bytes;
  std::uint32_t mode = kNewFileMode;
  const auto info = platform::inspect_path(file, false);
  if (info) {
    auto old = platform::read_regular_file(file, kKnownHostsLimit);
    if (!old) {
      return std::unexpected(
          fmt::format("The known-hosts file {} could not be read: {}.", file, old.error().text()));
    }
    bytes = std::move(*old);
    // The replacement is a new file, so the old mode has to be carried over by hand.
    mode = info->mode;
    // Without the newline the first added key would run on from the last entry and spoil both. An
    // empty file gets none, so it does not start with a blank line.
    if (!bytes.empty() && !bytes.ends_with('\n')) bytes += '\n';
  } else if (!(info.error().fault == platform::FileErrorKind::system &&
               info.error().error == ENOENT)) {
    // Taking such an error for a missing file would replace the existing entries with the new keys
    // alone.
    return std::unexpected(
        fmt::format("The known-hosts file {} could not be read: {}.", file, info.error().text()));
  }
  // Keys are appended as given, whether or not the file holds them already.
  for (const HostKey& key : keys) bytes += key.line + '\n';
  auto written =
      platform::replace_file_synced(*folder, *name, bytes, platform::kStagedPrefix, mode);
  if (!written) {
    return std::unexpected(fmt::format("The known-hosts file {} could not be written: {}. {}", file,
                                       written.error().text(),
                                       platform::file_error_advice(written.error(), "try again")));
  }
  return {};
}

}  // namespace hv::client
