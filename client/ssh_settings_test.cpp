/*
 * Tests the rules for ssh settings and the argument vector built from accepted ones. One good
 * record is the base: the table tests each apply a change to a fresh copy, so a wrong verdict
 * points at a single rule. The exact word list is compared once, and the option-only form is
 * checked as a slice of that same list. The last test draws random settings, lets
 * validate_ssh_settings filter them, and examines the words after "--" and the joined remote
 * command of those that pass.
 */
#include "client/ssh_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "curves/identifier.hpp"

namespace hv::client {
namespace {

// The initializer is positional, and five of the six fields are strings, so swapping two of them
// still compiles. Keep the order of SshSettings. Port 2222 differs from the default 22, so the
// argument test can tell that the port comes from the settings.
SshSettings good() {
  return SshSettings{"build.example.com",
                     "me",
                     "/home/me/.ssh/id_ed25519",
                     "/home/me/.ssh/known_hosts",
                     "/opt/hv/bin/halvermoss-worker",
                     2222};
}

// `total` must be at least 1, because back() needs a non-empty string.
std::string labels_of(std::size_t total) {
  // Labels of 63 letters joined by dots, the last one cut so that the host has `total` bytes.
  std::string host;
  // The loop adds whole labels and may overshoot: the sizes run 63, 127, 191, 255. For 253 it
  // stops at 255 and the cut leaves a fourth label of 61 letters; for 254 that label has 62. Each
  // label stays within 63 bytes, so the two hosts differ only in total length.
  while (host.size() < total) {
    if (!host.empty()) host += '.';
    host += std::string(63, 'a');
  }
  host.resize(total);
  // A cut right after a joining dot would leave a trailing dot, which the check refuses for its
  // own reason. The totals 253 and 254 end inside a label and don't reach this.
  if (host.back() == '.') host.back() = 'b';
  return host;
}

TEST(SshSettings, ValidationTable) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the row lambdas capture nothing; a lambda with a
    // capture would not convert to it.
    void (*edit)(SshSettings&);
    bool accepted;
  };
  const Row rows[] = {
      {"the base record", [](SshSettings&) {}, true},
      {"host of 253 bytes", [](SshSettings& s) { s.host = labels_of(253); }, true},
      {"host of 254 bytes", [](SshSettings& s) { s.host = labels_of(254); }, false},
      {"label of 63 bytes", [](SshSettings& s) { s.host = std::string(63, 'x') + ".io"; }, true},
      {"label of 64 bytes", [](SshSettings& s) { s.host = std::string(64, 'x') + ".io"; }, false},
      {"trailing dot", [](SshSettings& s) { s.host = "example.com."; }, false},
      {"underscore", [](SshSettings& s) { s.host = "a_b"; }, false},
      {"dotted address", [](SshSettings& s) { s.host = "192.168.0.10"; }, true},
      {"empty host", [](SshSettings& s) { s.host = ""; }, false},
      {"label beginning with -", [](SshSettings& s) { s.host = "-a.io"; }, false},
      {"label ending with -", [](SshSettings& s) { s.host = "a-.io"; }, false},
      {"host with a colon", [](SshSettings& s) { s.host = "::1"; }, false},
      {"port 0", [](SshSettings& s) { s.port = 0; }, false},
      {"port 65535", [](SshSettings& s) { s.port = 65535; }, true},
      {"account -x", [](SshSettings& s) { s.account = "-x"; }, false},
      {"account .x", [](SshSettings& s) { s.account = ".x"; }, false},
      {"empty account", [](SshSettings& s) { s.account = ""; }, false},
      {"account of 64 bytes", [](SshSettings& s) { s.account = std::string(64, 'u'); }, true},
      {"account of 65 bytes", [](SshSettings& s) { s.account = std::string(65, 'u'); }, false},
      {"account x-y.z_1", [](SshSettings& s) { s.account = "x-y.z_1"; }, true},
      {"account with a space", [](SshSettings& s) { s.account = "a b"; }, false},
      {"key with a space", [](SshSettings& s) { s.identity_file = "/home/me/Program Files/key"; },
       false},
      {"key //server/key", [](SshSettings& s) { s.identity_file = "//server/key"; }, false},
      {"key /keys/", [](SshSettings& s) { s.identity_file = "/keys/"; }, false},
      {"key with backslashes", [](SshSettings& s) { s.identity_file = "/home\\me\\key"; }, false},
      {"key ~/key", [](SshSettings& s) { s.identity_file = "~/key"; }, false},
      {"key with ..", [](SshSettings& s) { s.identity_file = "/home/../key"; }, false},
      {"key with .", [](SshSettings& s) { s.identity_file = "/home/./key"; }, false},
      {"key not UTF-8", [](SshSettings& s) { s.identity_file = "/home/\xff"; }, false},
      {"key of 4096 bytes", [](SshSettings& s) { s.identity_file = "/" + std::string(4095, 'k'); },
       true},
      {"key of 4097 bytes", [](SshSettings& s) { s.identity_file = "/" + std::string(4096, 'k'); },
       false},
      {"known hosts relative", [](SshSettings& s) { s.known_hosts_file = "known_hosts"; }, false},
      {"identity equal to known hosts",
       [](SshSettings& s) { s.known_hosts_file = s.identity_file; }, false},
      {"remote Windows path",
       [](SshSettings& s) { s.remote_worker_path = "D:\\hv\\halvermoss-worker.exe"; }, true},
      {"remote Windows path at the root",
       [](SshSettings& s) { s.remote_worker_path = "D:\\halvermoss-worker.exe"; }, true},
      {"remote path with forward slashes",
       [](SshSettings& s) { s.remote_worker_path = "D:/hv/halvermoss-worker.exe"; }, false},
      {"remote path through NUL",
       [](SshSettings& s) { s.remote_worker_path = "D:\\hv\\NUL\\halvermoss-worker.exe"; }, false},
      {"remote path through com1.x",
       [](SshSettings& s) { s.remote_worker_path = "D:\\hv\\com1.x\\halvermoss-worker.exe"; },
       false},
      {"remote path through lpt9",
       [](SshSettings& s) { s.remote_worker_path = "D:\\lpt9\\halvermoss-worker.exe"; }, false},
      {"remote path through com10 (not a device)",
       [](SshSettings& s) { s.remote_worker_path = "D:\\com10\\halvermoss-worker.exe"; }, true},
      {"remote component ending with a dot",
       [](SshSettings& s) { s.remote_worker_path = "D:\\hv.\\halvermoss-worker.exe"; }, false},
      {"remote path naming another file",
       [](SshSettings& s) { s.remote_worker_path = "/opt/hv/worker"; }, false},
      {"remote POSIX path at the root",
       [](SshSettings& s) { s.remote_worker_path = "/halvermoss-worker"; }, true},
      {"remote path of 512 bytes",
       [](SshSettings& s) {
         // The leading '/' is 1 byte and "/halvermoss-worker" is 18, so 1 + 493 + 18 = 512.
         s.remote_worker_path = "/" + std::string(493, 'p') + "/halvermoss-worker";
       },
       true},
      {"remote path of 513 bytes",
       [](SshSettings& s) {
         // One more filler byte gives 513. The ending and the characters stay acceptable, so
         // length alone decides this row.
         s.remote_worker_path = "/" + std::string(494, 'p') + "/halvermoss-worker";
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row edits its own copy; with a shared record, one refused edit would make the later
    // rows fail too.
    SshSettings settings = good();
    row.edit(settings);
    EXPECT_EQ(validate_ssh_settings(settings), row.accepted);
  }
  // The length rows prove something only if their inputs have the sizes they name, so the two
  // built strings are measured as well.
  EXPECT_EQ(labels_of(253).size(), 253u);
  EXPECT_EQ(("/" + std::string(493, 'p') + "/halvermoss-worker").size(), 512u);
}

// The comparison is word for word and in order, so adding, dropping or moving an option in
// append_ssh_args needs the same change here.
TEST(SshSettings, FixedArguments) {
  // An element already in the vector shows that the function appends and does not clear or
  // overwrite what the caller put there.
  std::vector<std::string> args{"before"};
  append_ssh_args(good(), args);
  // clang-format off
  const std::vector<std::string> expected{
      "before",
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
      "-o", "IdentityFile=/home/me/.ssh/id_ed25519",
      "-o", "UserKnownHostsFile=/home/me/.ssh/known_hosts",
      "-p", "2222",
      "-l", "me",
      "--", "build.example.com", "/opt/hv/bin/halvermoss-worker"};
  // clang-format on
  EXPECT_EQ(args, expected);
  // The 54 fixed arguments plus "before".
  EXPECT_EQ(args.size(), 55u);

  // The option words alone stop before "--": the caller adds the host and its command.
  std::vector<std::string> options;
  append_ssh_option_args(good(), options);
  // Dropping "before" at the front and the last three words ("--", host, worker path) leaves 51
  // option words, so both functions must agree on them.
  EXPECT_EQ(options, std::vector<std::string>(expected.begin() + 1, expected.end() - 3));
}

TEST(SshSettings, AConnectionWithoutAWorkerKeepsEveryOtherRule) {
  SshSettings s = good();
  // An empty worker path separates the two checks: the connection check ignores it, while the full
  // check refuses it.
  s.remote_worker_path.clear();
  EXPECT_TRUE(validate_ssh_connection(s));
  EXPECT_FALSE(validate_ssh_settings(s));
  // Every change starts from a record the connection check has just accepted, so each refusal
  // comes from the changed field. The host and account cases begin with '-', the form a client
  // could read as an option.
  for (const auto& change : std::vector<std::function<void(SshSettings&)>>{
           [](SshSettings& t) { t.host = "-oProxyCommand=x"; },
           [](SshSettings& t) { t.port = 0; },
           [](SshSettings& t) { t.account = "-l"; },
           [](SshSettings& t) { t.identity_file = "relative/key"; },
           [](SshSettings& t) { t.known_hosts_file = t.identity_file; }}) {
    SshSettings bad = s;
    change(bad);
    EXPECT_FALSE(validate_ssh_connection(bad));
  }
}

// Random settings built from the accepted character classes, kept when the check accepts them:
// after "--" no argument can be taken for a client option, and the command the remote shell runs
// (worker path, worker id and word) holds only characters no shell gives a meaning.
TEST(SshSettings, AcceptedSettingsCannotInjectOptionsOrShellSyntax) {
  // A fixed seed makes each run draw the same settings, so a failure can be repeated. Adding,
  // removing or reordering a draw changes all the settings after it.
  std::mt19937_64 rng(42);
  const std::string name_bytes =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";
  const std::string risky = "-. _/\\:;$`'\"|&*?~\n";
  auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
  // Gives 1 to `max` characters, never none, so worker_id[0] and front() below have a character to
  // read. About one character in eight comes from the risky set, few enough that many strings
  // still pass the check.
  auto text = [&](std::size_t max) {
    std::string t;
    const std::size_t n = 1 + rng() % max;
    for (std::size_t i = 0; i < n; ++i) t += rng() % 8 == 0 ? pick(risky) : pick(name_bytes);
    return t;
  };
  int accepted = 0;
  for (int i = 0; i < 100000; ++i) {
    SshSettings s;
    s.host = text(20);
    s.account = text(10);
    s.identity_file = "/" + text(12);
    s.known_hosts_file = "/" + text(12);
    // Half of the paths are POSIX and half are Windows, with the required file name already in
    // place. Random text alone would hardly ever end in it.
    s.remote_worker_path = rng() % 2 == 0 ? "/" + text(10) + "/halvermoss-worker"
                                          : "C:\\" + text(10) + "\\halvermoss-worker.exe";
    // The cast keeps the low 16 bits, so 0 can occur; the check then refuses the record.
    s.port = static_cast<std::uint16_t>(rng());
    const std::string worker_id = text(12);
    // An id with a leading '-' is left out here, since the loop below expects no word after "--"
    // to begin with one.
    if (!validate_ssh_settings(s) || !curves::is_valid_id(worker_id) || worker_id[0] == '-') {
      continue;
    }
    ++accepted;
    std::vector<std::string> args;
    append_ssh_args(s, args);
    args.push_back(worker_id);
    args.emplace_back("run");
    // Becomes the index of the first "--". The scan ends because append_ssh_args puts that word in
    // the vector.
    std::size_t dashes = 0;
    while (args[dashes] != "--") ++dashes;
    // Covers four words: host, worker path, worker id and "run".
    for (std::size_t k = dashes + 1; k < args.size(); ++k) {
      SCOPED_TRACE(args[k]);
      EXPECT_NE(args[k].front(), '-');
    }
    // The client joins the words after the host with spaces into one string for the remote shell,
    // so the test examines that joined form.
    const std::string command = s.remote_worker_path + " " + worker_id + " run";
    for (const char c : command) {
      // The backslash and colon are in the set for the Windows paths, the space for the joins
      // between words.
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '/' ||
                         c == '\\' || c == ':' || c == ' ';
      EXPECT_TRUE(plain) << command;
    }
  }
  // Without this floor the test would pass with nothing examined if the check refused every draw.
  // It asks for more than 1 in 100.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace hv::client
