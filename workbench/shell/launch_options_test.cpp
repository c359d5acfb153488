/*
 * Checks the option parser by running whole argument lists through it and comparing either the
 * exact refusal sentence or fields of the result. The rows of the large table pair an argument
 * list with a refusal or with a small check function, and one loop parses and judges them. Small
 * helpers build the remote argument list and variants of it, so a row can break one thing and
 * leave the rest valid. Since the full sentence is compared, a row with two conflicts also fixes
 * which check comes first, and rewording a refusal means changing its rows here.
 */
#include "workbench/shell/launch_options.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace hv::shell {
namespace {

using Args = std::vector<std::string>;
constexpr const char* kExe = "/opt/hv/bin/halvermoss-workbench";

// A complete set the parser accepts, laid out as name and value in turn. The helpers below rely on
// that layout, and the rows that expect success rely on each value passing the remote checks.
Args remote_args() {
  return {"--remote-ssh",         "/usr/bin/ssh",
          "--remote-host",        "build.example.org",
          "--remote-port",        "22",
          "--remote-account",     "runner",
          "--remote-identity",    "/home/u/.ssh/id",
          "--remote-known-hosts", "/home/u/.ssh/known_hosts",
          "--remote-worker-path", "/opt/hv/halvermoss-worker",
          "--remote-worker-id",   "remote-1"};
}

// Takes the first list by value, so the extended copy is returned and the caller's list stays as
// it was.
Args with(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The remote arguments with one option's value replaced.
Args remote_with(const std::string& option, const std::string& value) {
  Args a = remote_args();
  // Stops one short of the end so that a[i + 1] exists. For --remote-port the match is at index 4
  // and a[5] changes; an option that is not in the list leaves the arguments as they were, and a
  // row built on it would then test the unmodified set.
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    if (a[i] == option) a[i + 1] = value;
  }
  return a;
}

// The remote arguments without one option.
Args remote_without(const std::string& option) {
  Args a;
  const Args all = remote_args();
  // Steps by pairs, so a name goes together with its value. Leaving the value behind would make
  // the parser stop at an unknown argument instead of reporting the missing option.
  for (std::size_t i = 0; i + 1 < all.size(); i += 2) {
    if (all[i] != option) {
      a.push_back(all[i]);
      a.push_back(all[i + 1]);
    }
  }
  return a;
}

const std::string kUseOne =
    "use one of --smoke, --smoke-parts, --smoke-collab, --smoke-part, --smoke-profile, "
    "--smoke-dimensions, --smoke-arcs, --smoke-features or --smoke-turned";

// Rows are independent: each parse starts from a fresh LaunchOptions. To add a case, give a name,
// the arguments and the refusal, plus a check when the arguments are accepted. Rows with several
// conflicts record the order of the parser's checks: --smoke, --smoke-parts and --smoke-part
// together expect the sentence about the first two, as that test runs before the count of runs.
TEST(ParseLaunchOptions, Table) {
  using Check = std::function<void(const LaunchOptions&)>;
  struct Case {
    const char* name;
    Args args;
    std::string refusal;  // empty: parsed, then `check`
    // Lets a row leave the check out: a refused row never calls it, and an accepted one, such as
    // the part ID of 64 characters, then only asserts that the parse succeeds.
    Check check = [](const LaunchOptions&) {};
  };
  const Case cases[] = {
      {"no arguments: all defaults", {}, "", [](const LaunchOptions& o) {
         EXPECT_EQ(o.worker_program, "/opt/hv/bin/halvermoss-worker");
         // Stays false although worker_program is filled: the path alone does not tell a default
         // from a typed one.
         EXPECT_FALSE(o.worker_given);
         EXPECT_EQ(o.worker_timeout, std::chrono::seconds(10));
         EXPECT_FALSE(o.help || o.smoke || o.simulated || o.smoke_remote);
         EXPECT_FALSE(o.remote || o.project || o.account_root || o.smoke_parts);
       }},
      {"help with an unknown argument", {"--help", "--bogus"}, "unknown argument --bogus"},
      {"help with valid options", {"-h", "--smoke-part", "/x"}, "", [](const LaunchOptions& o) {
         EXPECT_TRUE(o.help);
         // An optional compared with a plain value is equal only when it holds one, so this tests
         // presence and content together.
         EXPECT_EQ(o.smoke_part, "/x");
       }},
      {"help keeps the later checks", {"--help", "--smoke", "--smoke-part", "/x"}, kUseOne},
      {"name=value form", {"--worker=/w"}, "unknown argument --worker=/w"},
      {"another case", {"--Worker", "/w"}, "unknown argument --Worker"},
      {"single dash", {"-x"}, "unknown argument -x"},
      {"bare value", {"value"}, "unknown argument value"},
      {"empty argument", {""}, "unknown argument "},
      {"worker relative", {"--worker", "relative/w"},
       "--worker must be an absolute path, not relative/w"},
      {"worker last", {"--worker"}, "--worker needs an absolute path"},
      {"worker given", {"--worker", "/w/halvermoss-worker"}, "", [](const LaunchOptions& o) {
         // The directory differs from kExe's, so a default slipping in would be noticed.
         EXPECT_EQ(o.worker_program, "/w/halvermoss-worker");
         EXPECT_TRUE(o.worker_given);
       }},
      {"a value that looks like an option", {"--project", "--smoke"},
       "--project must be an absolute path, not --smoke"},
      {"timeout with a plus", {"--worker-timeout-ms", "+600000"}, "", [](const LaunchOptions& o) {
         EXPECT_EQ(o.worker_timeout, std::chrono::seconds(600));
       }},
      {"timeout with leading zeros", {"--worker-timeout-ms", "0042"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.worker_timeout, std::chrono::milliseconds(42)); }},
      {"timeout 1", {"--worker-timeout-ms", "1"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.worker_timeout, std::chrono::milliseconds(1)); }},
      {"timeout 600001", {"--worker-timeout-ms", "600001"},
       "--worker-timeout-ms must be between 1 and 600000"},
      {"timeout 0", {"--worker-timeout-ms", "0"}, "--worker-timeout-ms must be between 1 and 600000"},
      {"timeout 2^64 - 1", {"--worker-timeout-ms", "18446744073709551615"},
       "--worker-timeout-ms must be between 1 and 600000"},
      {"timeout negative", {"--worker-timeout-ms", "-5"}, "--worker-timeout-ms: -5 is not a whole number"},
      {"timeout decimal", {"--worker-timeout-ms", "1.5"}, "--worker-timeout-ms: 1.5 is not a whole number"},
      {"timeout exponent", {"--worker-timeout-ms", "1e3"}, "--worker-timeout-ms: 1e3 is not a whole number"},
      {"timeout 21 digits", {"--worker-timeout-ms", "100000000000000000000"},
       "--worker-timeout-ms: 100000000000000000000 is not a whole number"},
      {"timeout empty", {"--worker-timeout-ms", ""}, "--worker-timeout-ms:  is not a whole number"},
      {"timeout lone plus", {"--worker-timeout-ms", "+"}, "--worker-timeout-ms: + is not a whole number"},
      {"timeout last", {"--worker-timeout-ms"}, "--worker-timeout-ms needs a number of milliseconds"},
      {"every remote option", remote_args(), "", [](const LaunchOptions& o) {
         // ASSERT stops this lambda before the dereferences below if there are no settings; it
         // does not end the table loop.
         ASSERT_TRUE(o.remote.has_value());
         EXPECT_EQ(o.remote->host, "build.example.org");
         EXPECT_EQ(o.remote->port, 22);
         EXPECT_EQ(o.remote->remote_worker_id, "remote-1");
         EXPECT_FALSE(o.simulated);
       }},
      {"port 65536", remote_with("--remote-port", "65536"),
       "--remote-port must be a whole number between 1 and 65535"},
      {"port 0", remote_with("--remote-port", "0"),
       "--remote-port must be a whole number between 1 and 65535"},
      {"port text", remote_with("--remote-port", "ssh"),
       "--remote-port must be a whole number between 1 and 65535"},
      {"port with leading zero", remote_with("--remote-port", "022"), "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.remote->port, 22); }},
      {"port with a plus", remote_with("--remote-port", "+65535"), "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.remote->port, 65535); }},
      {"remote host twice", with(remote_args(), {"--remote-host", "other"}),
       "--remote-host is given twice"},
      {"remote option last", {"--remote-host"}, "--remote-host needs a value"},
      {"project twice keeps the second", {"--project", "/a", "--project", "/b"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.project, "/b"); }},
      {"repeated flag", {"--smoke", "--smoke"}, "", [](const LaunchOptions& o) {
         EXPECT_TRUE(o.smoke);
         // Set by --smoke itself, without --simulated-remote; giving the flag twice changes
         // nothing.
         EXPECT_TRUE(o.simulated);
       }},
      {"part ID with a capital", {"--smoke-parts", "Abc"}, "--smoke-parts: Abc is not a valid part ID"},
      {"part ID with a bad first character", {"--smoke-parts", "-x"},
       "--smoke-parts: -x is not a valid part ID"},
      {"part ID of 65", {"--smoke-parts", std::string(65, 'a')},
       "--smoke-parts: " + std::string(65, 'a') + " is not a valid part ID"},
      {"part ID of 64", {"--smoke-parts", std::string(64, 'a')}, ""},
      {"part ID with a period", {"--smoke-parts", "a.b"}, "--smoke-parts: a.b is not a valid part ID"},
      {"part ID alone searches for itself", {"--smoke-parts", "abc"}, "", [](const LaunchOptions& o) {
         // The second "abc" is the fallback from the part ID. The outer parentheses keep the comma
         // inside the braces from splitting the macro's arguments.
         EXPECT_EQ(o.smoke_parts, (PartsSmokeOption{"abc", "abc"}));
       }},
      {"empty search text", {"--smoke-parts-search", "", "--smoke-parts", "m3-bolt_2"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.smoke_parts, (PartsSmokeOption{"m3-bolt_2", ""})); }},
      {"part ID last", {"--smoke-parts"}, "--smoke-parts needs a part ID"},
      {"search text last", {"--smoke-parts-search"}, "--smoke-parts-search needs search text"},
      {"search without parts", {"--smoke-parts-search", "x"}, "--smoke-parts-search needs --smoke-parts"},
      {"smoke with parts", {"--smoke", "--smoke-parts", "abc", "--smoke-part", "/x"},
       "use either --smoke or --smoke-parts, not both"},
      {"two smoke runs", {"--smoke-collab", "/c", "--smoke-dimensions", "/d"}, kUseOne},
      {"arcs with another run", {"--smoke-arcs", "/a", "--smoke-profile", "/p"}, kUseOne},
      {"smoke-arcs", {"--smoke-arcs", "/a"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.smoke_arcs, "/a"); }},
      {"smoke-arcs relative", {"--smoke-arcs", "a"}, "--smoke-arcs must be an absolute path, not a"},
      {"features with another run", {"--smoke-features", "/f", "--smoke-arcs", "/a"}, kUseOne},
      {"smoke-features", {"--smoke-features", "/f"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.smoke_features, "/f"); }},
      {"smoke-features relative", {"--smoke-features", "f"},
       "--smoke-features must be an absolute path, not f"},
      {"turned with another run", {"--smoke-turned", "/t", "--smoke-features", "/f"}, kUseOne},
      {"smoke-turned", {"--smoke-turned", "/t"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.smoke_turned, "/t"); }},
      {"smoke-turned relative", {"--smoke-turned", "t"},
       "--smoke-turned must be an absolute path, not t"},
      {"smoke with the quit log", {"--smoke", "--smoke-quit", "/q.log"}, "", [](const LaunchOptions& o) {
         EXPECT_TRUE(o.smoke);
         EXPECT_EQ(o.smoke_quit, "/q.log");
       }},
      {"remote smoke with everything",
       with(remote_args(), {"--smoke-remote", "--worker", "/w", "--account-root", "/acc",
                            "--smoke-quit", "/q.log"}),
       "", [](const LaunchOptions& o) {
         // This row supplies all that --smoke-remote asks for: the eight remote options, a worker
         // and an account root. Leaving one out gives the refusals tested further down. The quit
         // log is allowed here too.
         EXPECT_TRUE(o.smoke_remote);
         EXPECT_EQ(o.account_root, "/acc");
       }},
      {"simulated with one remote option", {"--simulated-remote", "--remote-ssh", "/usr/bin/ssh"},
       "the remote options are all required together; missing --remote-host, --remote-port, "
       "--remote-account, --remote-identity, --remote-known-hosts, --remote-worker-path, "
       "--remote-worker-id"},
      {"one remote option missing", remote_without("--remote-worker-id"),
       "the remote options are all required together; missing --remote-worker-id"},
      {"simulated with the remote options", with(remote_args(), {"--simulated-remote"}),
       "use either the --remote-\u2026 options or --simulated-remote, not both"},
      {"simulated and smoke with the remote options",
       with(remote_args(), {"--simulated-remote", "--smoke"}),
       "use either the --remote-\u2026 options or --simulated-remote, not both"},
      {"smoke with the remote options", with(remote_args(), {"--smoke"}),
       "--smoke runs the reference demo on the simulated remote; it cannot be combined with the "
       "--remote-\u2026 options (use --smoke-remote)"},
      {"remote smoke without remote options", {"--smoke-remote"},
       "--smoke-remote needs the remote options: --remote-ssh, --remote-host, --remote-port, "
       "--remote-account, --remote-identity, --remote-known-hosts, --remote-worker-path, "
       "--remote-worker-id"},
      {"remote smoke without worker", with(remote_args(), {"--smoke-remote", "--account-root", "/a"}),
       "--smoke-remote needs --worker <ABSOLUTE PATH> for the local steps"},
      {"remote smoke without account root", with(remote_args(), {"--smoke-remote", "--worker", "/w"}),
       "--smoke-remote needs --account-root <ABSOLUTE DIR>: it records \"Allow remote compute\" "
       "there, never in this account's own settings"},
      {"remote smoke with another run",
       with(remote_args(), {"--smoke-remote", "--worker", "/w", "--account-root", "/a",
                            "--smoke-part", "/p"}),
       "use --smoke-remote on its own, without another smoke run"},
      {"ssh relative", remote_with("--remote-ssh", "ssh"), "--remote-ssh must be an absolute path"},
      {"identity relative", remote_with("--remote-identity", "id"),
       "--remote-identity must be an absolute path"},
      {"known hosts relative", remote_with("--remote-known-hosts", "kh"),
       "--remote-known-hosts must be an absolute path"},
      {"remote check refuses", remote_with("--remote-worker-id", "local"),
       "--remote-worker-id must differ from the local worker ID (local)"},
      {"remote check refuses the host", remote_with("--remote-host", "u@h"),
       "--remote-host must be ASCII DNS labels or a dotted IPv4 address (no user, port, spaces or "
       "IPv6)"},
      {"plain HTTP to localhost", {"--parts-site", "http://localhost:8000"},
       "--parts-site \"http://localhost:8000\": use HTTPS, or plain HTTP only to 127.0.0.1 or "
       "[::1] for a local test site"},
      {"site kept as typed", {"--parts-site", "https://parts.example.com:8443/v2/"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.parts_site, "https://parts.example.com:8443/v2/"); }},
      {"site last", {"--parts-site"}, "--parts-site needs a URL"},
      {"actor with a space", {"--collab-actor", "a b"},
       "--collab-actor a b: use 1-128 ASCII letters, digits, hyphens, underscores or periods"},
      {"actor last", {"--collab-actor"}, "--collab-actor needs a label"},
      {"actor", {"--collab-actor", "lead.2"}, "",
       [](const LaunchOptions& o) { EXPECT_EQ(o.collab_actor, "lead.2"); }},
      {"python relative", {"--parts-python", "python3"},
       "--parts-python must be an absolute path, not python3"},
      {"quit log last", {"--smoke-quit"}, "--smoke-quit needs an absolute path"},
      {"drive form is not absolute", {"--smoke-collab", "C:\\x"},
       "--smoke-collab must be an absolute path, not C:\\x"},
      {"account root relative", {"--account-root", "acc"},
       "--account-root must be an absolute path, not acc"},
      {"the first refusal ends the parse", {"--worker", "w", "--bogus"},
       "--worker must be an absolute path, not w"},
      {"simulated remote", {"--simulated-remote"}, "",
       [](const LaunchOptions& o) { EXPECT_TRUE(o.simulated); }},
      {"every path option",
       {"--parts-python", "/py", "--parts-client", "/pc", "--project", "/pr", "--collab-project",
        "/cp", "--smoke-profile", "/sp", "--smoke-quit", "/sq", "--account-root", "/ar"},
       "", [](const LaunchOptions& o) {
         // Each of these options has its own value, so an entry of the parser's path table that
         // pointed at another field would show up as a wrong or missing string.
         EXPECT_EQ(o.parts_python, "/py");
         EXPECT_EQ(o.parts_client, "/pc");
         EXPECT_EQ(o.project, "/pr");
         EXPECT_EQ(o.collab_project, "/cp");
         EXPECT_EQ(o.smoke_profile, "/sp");
         EXPECT_EQ(o.smoke_quit, "/sq");
         EXPECT_EQ(o.account_root, "/ar");
       }},
  };
  for (const auto& c : cases) {
    // The rows share the assertions below, so without the row's name a failure would not tell
    // which arguments caused it.
    SCOPED_TRACE(c.name);
    const auto parsed = parse_launch_options(c.args, kExe);
    if (c.refusal.empty()) {
      // error() is evaluated only when the assertion fails, which matters because it may not be
      // called on a result that holds a value. A failed ASSERT here leaves the whole test, so
      // later rows are not run.
      ASSERT_TRUE(parsed.has_value()) << parsed.error();
      c.check(*parsed);
    } else {
      // Must come before error(), for the same reason: an unexpected success ends the test here
      // rather than reading an error that does not exist.
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), c.refusal);
    }
  }
}

// Checks the start, the end and one stretch from the middle rather than the whole text. The
// expected pieces are split at other points than the parser's literals, so a space lost or doubled
// where two literals join in these stretches would break the match.
TEST(ParseLaunchOptions, UsageText) {
  const auto usage = usage_text();
  EXPECT_TRUE(usage.starts_with("usage: halvermoss-workbench [--worker <ABSOLUTE PATH>] "));
  EXPECT_TRUE(usage.ends_with(
      "| --smoke-quit <ABSOLUTE LOG FILE> | --smoke-remote] | --export <ABSOLUTE PART FILE> "
      "<ABSOLUTE OUTPUT .step|.stl|.dxf> [--worker <ABSOLUTE PATH>] [--worker-timeout-ms <N>] "
      "[--replace]"));
  EXPECT_NE(usage.find("| --smoke-dimensions <ABSOLUTE DIR> | --smoke-arcs <ABSOLUTE DIR> | "
                       "--smoke-features <ABSOLUTE DIR> | --smoke-turned <ABSOLUTE DIR> | "),
            std::string_view::npos);
  // Stricter than the header, which rules out only a final line feed: none may stand inside
  // either.
  EXPECT_EQ(usage.find('\n'), std::string_view::npos);
}

// One accepted command line comes first, then rows of refusals: missing values, relative paths, an
// unsupported ending, a repeated --export, --replace on its own, and options that do not go with
// an export.
TEST(ParseLaunchOptions, ExportTakesTwoPathsAndOnlyTheWorkerOptions) {
  // Another directory than kExe's, so the expected default worker is /opt/hv/halvermoss-worker.
  const std::string exe = "/opt/hv/halvermoss-workbench";
  const auto parse = [&](std::vector<std::string> args) { return parse_launch_options(args, exe); };
  // Shows that an upper-case ending is accepted and that --export takes exactly the two arguments
  // after it, with --replace read as a flag of its own.
  auto ok = parse({"--export", "/a/p.hvpart", "/b/o.STL", "--replace", "--worker-timeout-ms", "5"});
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(ok->export_paths, (ExportPaths{"/a/p.hvpart", "/b/o.STL"}));
  EXPECT_TRUE(ok->replace);
  // --worker-timeout-ms alone does not count as naming a worker, so the default path is still
  // filled in.
  EXPECT_EQ(ok->worker_program, "/opt/hv/halvermoss-worker");
  struct Row {
    std::vector<std::string> args;
    std::string refusal;
  };
  // Unlike in the large table, refusal is filled in every row, as the loop below expects a refusal
  // each time. The --smoke row is caught by the count of smoke runs and the --project row by its
  // own field, yet both give the same sentence.
  const std::vector<Row> rows = {
      {{"--export"}, "--export needs the part file and the output file, two absolute paths"},
      {{"--export", "/a/p"}, "--export needs the part file and the output file, two absolute paths"},
      {{"--export", "p", "/b/o.dxf"}, "--export: p is not an absolute path"},
      {{"--export", "/a/p", "o.dxf"}, "--export: o.dxf is not an absolute path"},
      {{"--export", "/a/p", "/b/o.obj"},
       "--export: the output /b/o.obj must end with .step, .stp, .stl or .dxf"},
      {{"--export", "/a/p", "/b/o.dxf", "--export", "/a/p", "/b/o.dxf"}, "--export is given twice"},
      {{"--replace"}, "--replace needs --export"},
      {{"--export", "/a/p", "/b/o.dxf", "--smoke"},
       "--export runs without a window: give it only with --worker, --worker-timeout-ms and "
       "--replace"},
      {{"--export", "/a/p", "/b/o.dxf", "--project", "/p"},
       "--export runs without a window: give it only with --worker, --worker-timeout-ms and "
       "--replace"},
  };
  for (const Row& row : rows) {
    const auto refused = parse(row.args);
    // The expected sentence stands in for a row name when a list is wrongly accepted. Two rows may
    // share a sentence, so it narrows the search rather than settling it.
    ASSERT_FALSE(refused.has_value()) << row.refusal;
    EXPECT_EQ(refused.error(), row.refusal);
  }
}

// The second path has its executable directly under the root, where the leading slash must survive
// the replacement.
TEST(ParseLaunchOptions, DefaultWorkerPath) {
  EXPECT_EQ(default_worker_path("/a/b/halvermoss-workbench"), "/a/b/halvermoss-worker");
  EXPECT_EQ(default_worker_path("/halvermoss-workbench"), "/halvermoss-worker");
}

}  // namespace
}  // namespace hv::shell
