/*
 * Checks the option rules through check_remote_options, plus the text form of a session tag. A
 * valid set of values is the starting point; the table applies one change per case and compares
 * the outcome with an exact message or with acceptance. Accepted cases run through the worker
 * client start as well, so the tests exercise more than text rules and depend on a few Unix paths.
 */
#include "workbench/session/remote/remote_options.hpp"
#include "workbench/session/remote/session_tag.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace hv::remote {
namespace {

// Converts implicitly to the nanoseconds that check_remote_options takes.
constexpr std::chrono::seconds kLimit{10};

// Builds a fresh set that passes all the checks, so a refusal in the table comes from the change
// made by its case. The values are matched to fields by position, with the port third.
RemoteOptionValues valid() {
  return {"/usr/bin/ssh",
          "build.example.org",
          22,
          "hv-runner",
          "/home/u/.ssh/id_ed25519",
          "/home/u/.ssh/known_hosts",
          "/opt/hv/halvermoss-worker",
          "remote-1"};
}

TEST(CheckRemoteOptions, AcceptsPlainValues) {
  const auto s = check_remote_options(valid(), kLimit);
  // Must be an ASSERT: the lines below dereference the result, which is undefined when it holds an
  // error.
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->host, "build.example.org");
  EXPECT_EQ(s->port, 22);
  EXPECT_EQ(s->remote_worker_path, "/opt/hv/halvermoss-worker");
  EXPECT_EQ(s->remote_worker_id, "remote-1");
}

// Limits are tested in pairs, the last accepted size and the first refused one, such as 253 and
// 254 bytes for the host. The message texts are written out again here, so a change of wording in
// the checks must be repeated in this test.
TEST(CheckRemoteOptions, Table) {
  const std::string host =
      "--remote-host must be ASCII DNS labels or a dotted IPv4 address (no "
      "user, port, spaces or IPv6)";
  const std::string account =
      "--remote-account must be 1 to 64 ASCII letters, digits, periods, "
      "hyphens or underscores, not starting with - or .";
  // Starts with a space because the option name is put in front, which lets the identity and
  // known-hosts cases share it.
  const std::string rule =
      " must be an absolute path whose folder and file names use only ASCII "
      "letters, digits, periods, hyphens and underscores";
  const std::string worker_path =
      "--remote-worker-path must be an absolute path on the host "
      "ending in /halvermoss-worker, with simple folder names";
  const std::string worker_id =
      "--remote-worker-id must be 1 to 128 ASCII letters, digits, "
      "hyphens, underscores or periods";
  struct Case {
    const char* name;
    // Edits the copy of the valid values in place. Taking the whole struct lets a case set two
    // fields, or copy one field into another as "same file" does.
    std::function<void(RemoteOptionValues&)> change;
    std::string error;  // empty: accepted
  };
  // The last group depends on the machine: "/tmp" must be a folder and "/etc/passwd" a file
  // without execute permission, and both must get past the text rules to be refused by the worker
  // client. A missing program is expected to be accepted, so acceptance does not show that the
  // program exists.
  const Case cases[] = {
      {"relative ssh", [](auto& v) { v.ssh_program = "usr/bin/ssh"; },
       "--remote-ssh must be an absolute path to the trusted OpenSSH program"},
      {"ssh in drive form", [](auto& v) { v.ssh_program = "C:\\ssh.exe"; },
       "--remote-ssh must be an absolute path to the trusted OpenSSH program"},
      {"host of 253 bytes",
       [](auto& v) {
         // Three labels of 63, three periods and one label of 61 make 189 + 3 + 61 = 253 bytes. No
         // label exceeds its own limit, so the total length alone is tested.
         v.host = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                  "." + std::string(61, 'd');
       },
       ""},
      {"host of 254 bytes",
       [](auto& v) {
         // One byte more in the last label gives 254, while that label, at 62, is still within its
         // limit.
         v.host = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                  "." + std::string(62, 'd');
       },
       host},
      {"label of 63", [](auto& v) { v.host = std::string(63, 'a') + ".test"; }, ""},
      {"label of 64", [](auto& v) { v.host = std::string(64, 'a') + ".test"; }, host},
      {"empty label", [](auto& v) { v.host = "a..test"; }, host},
      {"final dot", [](auto& v) { v.host = "a.test."; }, host},
      {"leading hyphen", [](auto& v) { v.host = "-a.test"; }, host},
      {"trailing hyphen", [](auto& v) { v.host = "a-.test"; }, host},
      {"dotted IPv4", [](auto& v) { v.host = "192.168.1.20"; }, ""},
      {"user in host", [](auto& v) { v.host = "u@h"; }, host},
      {"port in host", [](auto& v) { v.host = "h:22"; }, host},
      {"IPv6", [](auto& v) { v.host = "::1"; }, host},
      {"empty host", [](auto& v) { v.host = ""; }, host},
      {"port 0", [](auto& v) { v.port = 0; }, "--remote-port must be between 1 and 65535"},
      {"account of 64", [](auto& v) { v.account = std::string(64, 'a'); }, ""},
      {"account of 65", [](auto& v) { v.account = std::string(65, 'a'); }, account},
      {"account starts with a period", [](auto& v) { v.account = ".u"; }, account},
      {"account starts with a hyphen", [](auto& v) { v.account = "-u"; }, account},
      {"account with a space", [](auto& v) { v.account = "a b"; }, account},
      {"empty account", [](auto& v) { v.account = ""; }, account},
      {"relative identity", [](auto& v) { v.identity_file = "id"; }, "--remote-identity" + rule},
      {"identity with ..", [](auto& v) { v.identity_file = "/a/../id"; },
       "--remote-identity" + rule},
      {"identity with .", [](auto& v) { v.identity_file = "/a/./id"; }, "--remote-identity" + rule},
      {"identity with a space", [](auto& v) { v.identity_file = "/a b/id"; },
       "--remote-identity" + rule},
      {"identity is the root", [](auto& v) { v.identity_file = "/"; }, "--remote-identity" + rule},
      {"identity of 4097 bytes", [](auto& v) { v.identity_file = "/" + std::string(4096, 'a'); },
       "--remote-identity" + rule},
      {"identity not UTF-8", [](auto& v) { v.identity_file = "/a\xff"; },
       "--remote-identity" + rule},
      {"known hosts with a tilde", [](auto& v) { v.known_hosts_file = "/h/~/k"; },
       "--remote-known-hosts" + rule},
      {"known hosts with a percent", [](auto& v) { v.known_hosts_file = "/h/%k"; },
       "--remote-known-hosts" + rule},
      {"same file", [](auto& v) { v.known_hosts_file = v.identity_file; },
       "--remote-identity and --remote-known-hosts must be different files"},
      {"same file with a doubled separator",
       [](auto& v) {
         // Both paths are set so that they differ in nothing but the doubled separator. Each
         // passes the path rule by itself, so the refusal has to come from the comparison.
         v.identity_file = "/k//id";
         v.known_hosts_file = "/k/id";
       },
       "--remote-identity and --remote-known-hosts must be different files"},
      {"worker path with one folder",
       [](auto& v) { v.remote_worker_path = "/hv/halvermoss-worker"; }, ""},
      {"worker path at the root", [](auto& v) { v.remote_worker_path = "/halvermoss-worker"; }, ""},
      {"worker path with ..", [](auto& v) { v.remote_worker_path = "/hv/../halvermoss-worker"; },
       worker_path},
      {"worker path without the leading slash",
       [](auto& v) { v.remote_worker_path = "hv/halvermoss-worker"; }, worker_path},
      {"worker path with an empty name",
       [](auto& v) { v.remote_worker_path = "/hv//halvermoss-worker"; }, worker_path},
      {"worker path with another name", [](auto& v) { v.remote_worker_path = "/hv/worker"; },
       worker_path},
      {"worker path of 513 bytes",
       [](auto& v) { v.remote_worker_path = "/" + std::string(494, 'a') + "/halvermoss-worker"; },
       worker_path},
      {"worker path of 512 bytes",
       [](auto& v) { v.remote_worker_path = "/" + std::string(493, 'a') + "/halvermoss-worker"; },
       ""},
      {"worker id of 128", [](auto& v) { v.remote_worker_id = std::string(128, 'w'); }, ""},
      {"worker id of 129", [](auto& v) { v.remote_worker_id = std::string(129, 'w'); }, worker_id},
      {"worker id starts with a hyphen", [](auto& v) { v.remote_worker_id = "-w"; }, worker_id},
      {"worker id with a slash", [](auto& v) { v.remote_worker_id = "w/1"; }, worker_id},
      {"worker id local", [](auto& v) { v.remote_worker_id = "local"; },
       "--remote-worker-id must differ from the local worker ID (local)"},
      {"an ssh program that is a folder", [](auto& v) { v.ssh_program = "/tmp"; },
       kRefusedByWorkerClient},
      {"an ssh program that is not executable", [](auto& v) { v.ssh_program = "/etc/passwd"; },
       kRefusedByWorkerClient},
      {"a missing ssh program", [](auto& v) { v.ssh_program = "/nonexistent/ssh"; }, ""},
      {"the first refusal wins",
       [](auto& v) {
         // Both values are bad, and the host message is expected because the host is checked
         // before the port. Reordering the checks would break this case.
         v.host = "";
         v.port = 0;
       },
       host},
  };
  for (const auto& c : cases) {
    // Adds the case name to a failure message, since all cases share the same assertion lines.
    SCOPED_TRACE(c.name);
    // A new copy per case keeps one change from reaching the next.
    auto v = valid();
    c.change(v);
    const auto s = check_remote_options(v, kLimit);
    // An empty error text marks a case that must be accepted.
    if (c.error.empty()) {
      EXPECT_TRUE(s.has_value()) << s.error();
    } else {
      // error() may be read only when there is no value. A failure here leaves the whole test, so
      // later cases do not run, whereas a failed EXPECT goes on to the next case.
      ASSERT_FALSE(s.has_value());
      EXPECT_EQ(s.error(), c.error);
    }
  }
}

// Expects the first number, a hyphen and the second number. The first has 19 digits, more than a
// double can hold exactly, so a conversion through floating point would show up. A negative first
// number is expected to print as 0, which keeps a minus sign from adding a second hyphen.
TEST(SessionTag, Format) {
  EXPECT_EQ(format_session_tag(1766800000123456789, 4242), "1766800000123456789-4242");
  EXPECT_EQ(format_session_tag(-5, 7), "0-7");
}

}  // namespace
}  // namespace hv::remote
