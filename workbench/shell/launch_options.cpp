/*
 * Turns the argument list into LaunchOptions in two stages. One left-to-right loop recognises each
 * argument, takes the value that follows it where it needs one, and checks what can be judged from
 * that option alone; then a fixed sequence of checks judges how the options combine. The first
 * refusal returns at once, so the order of the checks decides which sentence the user gets. Remote
 * values and the search text wait in locals until the loop has ended, which lets their options
 * stand in any order.
 */
#include "workbench/shell/launch_options.hpp"

#include <array>
#include <limits>
#include <vector>

#include "curves/identifier.hpp"
#include "platform/paths.hpp"
#include "workbench/session/exports/part_export.hpp"
#include "workbench/library/parts_site.hpp"

namespace hv::shell {
namespace {

using Refusal = std::unexpected<std::string>;

constexpr std::string_view kUsage =
    "usage: halvermoss-workbench [--worker <ABSOLUTE PATH>] [--worker-timeout-ms <N>] "
    "[--parts-python <ABSOLUTE PATH>] [--parts-client <ABSOLUTE PATH>] [--parts-site <URL>] "
    "[--project <ABSOLUTE DIR>] [--collab-project <ABSOLUTE DIR>] [--collab-actor <LABEL>] "
    "[--remote-ssh <ABSOLUTE PATH> --remote-host <HOST> --remote-port <PORT> --remote-account "
    "<NAME> --remote-identity <ABSOLUTE FILE> --remote-known-hosts <ABSOLUTE FILE> "
    "--remote-worker-path <ABSOLUTE REMOTE PATH> --remote-worker-id <ID> | --simulated-remote] "
    "[--account-root <ABSOLUTE DIR>] [--smoke | --smoke-parts <ID> [--smoke-parts-search "
    "<TEXT>] | --smoke-collab <ABSOLUTE DIR> | --smoke-part <ABSOLUTE DIR> | --smoke-profile "
    "<ABSOLUTE DIR> | --smoke-dimensions <ABSOLUTE DIR> | --smoke-arcs <ABSOLUTE DIR> | "
    "--smoke-features <ABSOLUTE DIR> | --smoke-turned <ABSOLUTE DIR> | --smoke-quit <ABSOLUTE LOG "
    "FILE> | "
    "--smoke-remote] | --export <ABSOLUTE PART FILE> <ABSOLUTE OUTPUT .step|.stl|.dxf> "
    "[--worker <ABSOLUTE PATH>] [--worker-timeout-ms <N>] [--replace]";

// The eight remote options in their fixed order, which the refusals list them in.
constexpr std::array<std::string_view, 8> kRemoteNames = {
    "--remote-ssh",      "--remote-host",        "--remote-port",        "--remote-account",
    "--remote-identity", "--remote-known-hosts", "--remote-worker-path", "--remote-worker-id",
};

std::string join(std::span<const std::string_view> names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// An optional '+' and one or more decimal digits, fitting in 64 bits.
std::optional<std::uint64_t> whole_number(std::string_view text) {
  // Only one '+' is dropped: "++5" still fails the digit test, and a lone "+" is left empty and
  // refused below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently. With
    // value 1844674407370955161, digit 5 gives the limit 1844674407370955161 and passes, making
    // 2^64 - 1; digit 6 gives the limit 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// 1 to 64 characters from a-z, 0-9, '-' and '_', the first a letter or digit: "m3-bolt_2" passes,
// "-x" and "Abc" do not.
bool is_part_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  const auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!lower_or_digit(id.front())) return false;
  for (char c : id) {
    if (!lower_or_digit(c) && c != '-' && c != '_') return false;
  }
  return true;
}

// A null next means the option stood last. Whatever follows an option is taken as its value, even
// another option's name, so "--project --smoke" is refused here as a path that is not absolute.
std::expected<std::string, std::string> absolute_path_value(std::string_view option,
                                                            const std::string* next) {
  if (next == nullptr) return Refusal(std::string(option) + " needs an absolute path");
  if (!platform::is_absolute_path(*next)) {
    return Refusal(std::string(option) + " must be an absolute path, not " + *next);
  }
  return *next;
}

// The position is shared by the loop and the value readers: with an option at 0, next() returns
// args[1] and leaves i at 1, and the loop's ++ then goes on to 2. At the end of the list i stays
// put. The pointer refers to the caller's string, not a copy.
struct Reader {
  std::span<const std::string> args;
  std::size_t i = 0;
  // The value of the option at args[i], or none at the end of the list.
  const std::string* next() { return i + 1 < args.size() ? &args[++i] : nullptr; }
};

}  // namespace

std::string_view usage_text() { return kUsage; }

std::string default_worker_path(std::string_view executable_path) {
  return platform::sibling_path(executable_path, kWorkerFileName);
}

std::expected<LaunchOptions, std::string> parse_launch_options(
    std::span<const std::string> arguments, std::string_view executable_path) {
  LaunchOptions o;
  // Indexed like kRemoteNames, so remote[2] is the port; the two orders must change together. An
  // empty string counts as given, an empty optional does not.
  std::array<std::optional<std::string>, 8> remote;
  std::optional<std::string> parts_search;
  // Kept apart from o.simulated, which --smoke sets as well: the checks below must know whether
  // --simulated-remote itself was given.
  bool simulated_remote = false;

  // The thirteen options whose value is an absolute path, and where each value goes.
  const std::array<std::pair<std::string_view, std::optional<std::string>*>, 13> path_options = {{
      {"--parts-python", &o.parts_python},
      {"--parts-client", &o.parts_client},
      {"--project", &o.project},
      {"--collab-project", &o.collab_project},
      {"--account-root", &o.account_root},
      {"--smoke-collab", &o.smoke_collab},
      {"--smoke-part", &o.smoke_part},
      {"--smoke-profile", &o.smoke_profile},
      {"--smoke-dimensions", &o.smoke_dimensions},
      {"--smoke-arcs", &o.smoke_arcs},
      {"--smoke-features", &o.smoke_features},
      {"--smoke-turned", &o.smoke_turned},
      {"--smoke-quit", &o.smoke_quit},
  }};

  Reader r{arguments};
  for (; r.i < arguments.size(); ++r.i) {
    const std::string& arg = arguments[r.i];
    if (arg == "-h" || arg == "--help") {
      // Parsing goes on after help, so a later bad argument or a conflict is still refused.
      o.help = true;
      continue;
    }
    if (arg == "--simulated-remote") {
      o.simulated = true;
      simulated_remote = true;
      continue;
    }
    if (arg == "--smoke") {
      o.smoke = true;
      o.simulated = true;
      continue;
    }
    if (arg == "--smoke-remote") {
      o.smoke_remote = true;
      continue;
    }
    if (arg == "--replace") {
      o.replace = true;
      continue;
    }
    if (arg == "--export") {
      if (o.export_paths) return Refusal("--export is given twice");
      const std::string* part = r.next();
      // Reads the second value only when there was a first, so one null test covers both
      // shortages.
      const std::string* output = part == nullptr ? nullptr : r.next();
      if (output == nullptr) {
        return Refusal("--export needs the part file and the output file, two absolute paths");
      }
      for (const std::string* path : {part, output}) {
        if (!platform::is_absolute_path(*path)) {
          return Refusal("--export: " + *path + " is not an absolute path");
        }
      }
      if (!exports::format_of_path(*output)) {
        return Refusal("--export: the output " + *output + " must end with .step, .stp, .stl or .dxf");
      }
      o.export_paths = ExportPaths{*part, *output};
      continue;
    }
    if (arg == "--worker") {
      auto value = absolute_path_value(arg, r.next());
      if (!value) return Refusal(value.error());
      o.worker_program = std::move(*value);
      o.worker_given = true;
      continue;
    }
    if (arg == "--worker-timeout-ms") {
      const std::string* value = r.next();
      if (value == nullptr) return Refusal("--worker-timeout-ms needs a number of milliseconds");
      const auto ms = whole_number(*value);
      if (!ms) return Refusal("--worker-timeout-ms: " + *value + " is not a whole number");
      // A number that fits in 64 bits but is too large, such as 600001, is refused here with the
      // range; one that overflows is refused above as not a whole number. The bound also keeps the
      // signed cast below exact.
      if (*ms == 0 || *ms > kMaxWorkerTimeoutMs) {
        return Refusal("--worker-timeout-ms must be between 1 and " +
                       std::to_string(kMaxWorkerTimeoutMs));
      }
      o.worker_timeout = std::chrono::milliseconds(static_cast<std::int64_t>(*ms));
      continue;
    }
    if (arg == "--parts-site") {
      const std::string* value = r.next();
      if (value == nullptr) return Refusal("--parts-site needs a URL");
      if (auto ok = library::validate_parts_site(*value); !ok) return Refusal(ok.error());
      o.parts_site = *value;
      continue;
    }
    if (arg == "--collab-actor") {
      const std::string* value = r.next();
      if (value == nullptr) return Refusal("--collab-actor needs a label");
      if (!curves::is_valid_id(*value)) {
        return Refusal("--collab-actor " + *value +
                       ": use 1-128 ASCII letters, digits, hyphens, underscores or periods");
      }
      o.collab_actor = *value;
      continue;
    }
    if (arg == "--smoke-parts") {
      const std::string* value = r.next();
      if (value == nullptr) return Refusal("--smoke-parts needs a part ID");
      if (!is_part_id(*value)) return Refusal("--smoke-parts: " + *value + " is not a valid part ID");
      o.smoke_parts = PartsSmokeOption{*value, {}};
      continue;
    }
    if (arg == "--smoke-parts-search") {
      const std::string* value = r.next();
      if (value == nullptr) return Refusal("--smoke-parts-search needs search text");
      parts_search = *value;
      continue;
    }
    // A continue inside the inner loops would only move to the next table entry, so this flag
    // carries the match out to the argument loop.
    bool matched = false;
    for (const auto& [name, field] : path_options) {
      if (arg != name) continue;
      auto value = absolute_path_value(name, r.next());
      if (!value) return Refusal(value.error());
      *field = std::move(*value);
      matched = true;
      break;
    }
    if (matched) continue;
    for (std::size_t k = 0; k < kRemoteNames.size(); ++k) {
      if (arg != kRemoteNames[k]) continue;
      const std::string* value = r.next();
      if (value == nullptr) return Refusal(arg + " needs a value");
      // Checked after the value is read, so a repeated option standing last is refused for its
      // missing value. A repeated path option, in contrast, replaces the earlier value.
      if (remote[k]) return Refusal(arg + " is given twice");
      remote[k] = *value;
      matched = true;
      break;
    }
    if (matched) continue;
    return Refusal("unknown argument " + arg);
  }

  // How the options combine, in this order.
  if (o.smoke_parts && o.smoke) return Refusal("use either --smoke or --smoke-parts, not both");
  if (parts_search && !o.smoke_parts) return Refusal("--smoke-parts-search needs --smoke-parts");
  // "--smoke-parts abc" alone searches for "abc"; an empty search text that was given stays empty,
  // because presence is tested, not length.
  if (o.smoke_parts) o.smoke_parts->search_text = parts_search ? *parts_search : o.smoke_parts->part_id;
  // --smoke-quit is not counted, so it may go with any of these runs; --smoke-remote is not
  // counted either and is held against this sum further down.
  const int smoke_runs = int{o.smoke} + int{o.smoke_parts.has_value()} +
                         int{o.smoke_collab.has_value()} + int{o.smoke_part.has_value()} +
                         int{o.smoke_profile.has_value()} + int{o.smoke_dimensions.has_value()} +
                         int{o.smoke_arcs.has_value()} + int{o.smoke_features.has_value()} +
                         int{o.smoke_turned.has_value()};
  if (smoke_runs > 1) {
    return Refusal(
        "use one of --smoke, --smoke-parts, --smoke-collab, --smoke-part, --smoke-profile, "
        "--smoke-dimensions, --smoke-arcs, --smoke-features or --smoke-turned");
  }

  bool any_remote = false;
  for (const auto& v : remote) any_remote = any_remote || v.has_value();
  if (o.replace && !o.export_paths) return Refusal("--replace needs --export");
  // Stands before the remote checks, so an export with a single remote option gets this sentence
  // rather than a list of missing ones.
  if (o.export_paths) {
    // The export runs without a window: only the worker's options go with it.
    const bool windowed = smoke_runs > 0 || o.smoke_quit || o.smoke_remote || any_remote ||
                          simulated_remote || o.parts_python || o.parts_client || o.parts_site ||
                          o.project || o.collab_project || o.collab_actor || o.account_root;
    if (windowed) {
      return Refusal(
          "--export runs without a window: give it only with --worker, --worker-timeout-ms and "
          "--replace");
    }
  }
  if (any_remote) {
    std::vector<std::string_view> missing;
    for (std::size_t k = 0; k < remote.size(); ++k) {
      if (!remote[k]) missing.push_back(kRemoteNames[k]);
    }
    if (!missing.empty()) {
      return Refusal("the remote options are all required together; missing " + join(missing));
    }
    // From here every entry of remote holds a value, so the dereferences below are valid. The
    // range 1 to 65535 keeps the cast to 16 bits exact; "022" reads as 22.
    const auto port = whole_number(*remote[2]);
    if (!port || *port == 0 || *port > 65535) {
      return Refusal("--remote-port must be a whole number between 1 and 65535");
    }
    if (!platform::is_absolute_path(*remote[0])) return Refusal("--remote-ssh must be an absolute path");
    if (!platform::is_absolute_path(*remote[4])) {
      return Refusal("--remote-identity must be an absolute path");
    }
    if (!platform::is_absolute_path(*remote[5])) {
      return Refusal("--remote-known-hosts must be an absolute path");
    }
    // Takes the values in kRemoteNames order plus the worker timeout, which is final only now that
    // the loop has ended. The settings it returns are stored, not the raw values.
    auto settings =
        remote::check_remote_options({*remote[0], *remote[1], static_cast<std::uint16_t>(*port),
                                      *remote[3], *remote[4], *remote[5], *remote[6], *remote[7]},
                                     o.worker_timeout);
    if (!settings) return Refusal(settings.error());
    o.remote = std::move(*settings);
  }
  // Comes after the completeness check: --simulated-remote with only --remote-ssh is told of the
  // seven missing options, not of this conflict. Testing simulated_remote rather than o.simulated
  // leaves --smoke with the remote options to the next check.
  if (any_remote && simulated_remote) {
    return Refusal("use either the --remote-\u2026 options or --simulated-remote, not both");
  }
  if (any_remote && o.smoke) {
    return Refusal(
        "--smoke runs the reference demo on the simulated remote; it cannot be combined with the "
        "--remote-\u2026 options (use --smoke-remote)");
  }
  if (o.smoke_remote) {
    if (!any_remote) {
      return Refusal("--smoke-remote needs the remote options: " + join(kRemoteNames));
    }
    if (!o.worker_given) return Refusal("--smoke-remote needs --worker <ABSOLUTE PATH> for the local steps");
    if (!o.account_root) {
      return Refusal(
          "--smoke-remote needs --account-root <ABSOLUTE DIR>: it records \"Allow remote "
          "compute\" there, never in this account's own settings");
    }
    if (smoke_runs > 0) return Refusal("use --smoke-remote on its own, without another smoke run");
  }
  // Every accepted result thus has a worker program: the typed one, or one beside the executable,
  // as /opt/hv/bin/halvermoss-worker for /opt/hv/bin/halvermoss-workbench.
  if (!o.worker_given) o.worker_program = default_worker_path(executable_path);
  return o;
}

}  // namespace hv::shell
