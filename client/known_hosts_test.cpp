/*
 * Checks the line parser, the lookup, the appending writer and the refusals of a scan, using real
 * files, the system's ssh tools and loopback sockets. The files live in scratch folders, away from
 * the user's own known-hosts file. The scans run against two ports that show no key, so each must
 * end in a sentence and in good time.
 */
#include "client/known_hosts.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/testing/scratch_files.hpp"

namespace hv::client {
namespace {

using platform::testing::command_output;
using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::shell_quoted;
using platform::testing::write_file;

// The tests tell a match from a miss by these two keys, so they must differ.
constexpr const char* kKeyA =
    "AAAAC3NzaC1lZDI1NTE5AAAAIJimvw5FjvGLutYlv71EDtnz54JasKtYtJD5/znHOWWY";
constexpr const char* kKeyB =
    "AAAAC3NzaC1lZDI1NTE5AAAAIBifYsXxbHquAGbNA4IswiFRdtSexjpvWysZ14ltsh9Q";

// The mask keeps the permission bits and drops the file type. A failed stat gives 0, a mode that
// no row below expects, so a missing file fails the comparison.
std::uint32_t mode_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(KnownHosts, LinesAndNames) {
  EXPECT_EQ(known_host_name("host.example", 22), "host.example");
  EXPECT_EQ(known_host_name("127.0.0.1", 2222), "[127.0.0.1]:2222");
  // Each row pairs a line with the type and key text it must give, and empty text means no key.
  // The good rows vary the host field, the spacing and the trailing comment; the last row fails on
  // its semicolon, which is outside the base64 alphabet.
  const struct {
    std::string line;
    std::string key;
  } rows[] = {
      {fmt::format("[h]:2 ssh-ed25519 {}", kKeyA), fmt::format("ssh-ed25519 {}", kKeyA)},
      {fmt::format("h,10.0.0.1  ssh-ed25519\t{} comment words", kKeyA),
       fmt::format("ssh-ed25519 {}", kKeyA)},
      {fmt::format("|1|c2FsdA==|aGFzaA== ssh-ed25519 {}", kKeyB),
       fmt::format("ssh-ed25519 {}", kKeyB)},
      {fmt::format("@revoked h ssh-ed25519 {}", kKeyA), ""},
      {fmt::format("@cert-authority *.example ssh-ed25519 {}", kKeyA), ""},
      {fmt::format("# h ssh-ed25519 {}", kKeyA), ""},
      {"h ssh-ed25519", ""},
      {"h ssh-ed25519 not;base64", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(host_key_of_line(row.line), row.key);
  }
  const std::vector<HostKey> shown = {{fmt::format("[h]:2 ssh-ed25519 {}", kKeyA), "ED25519", ""}};
  // The host fields differ but the keys are the same, and only type and key text count.
  EXPECT_TRUE(holds_any_key({fmt::format("|1|x|y ssh-ed25519 {}", kKeyA)}, shown));
  // The same host field with another key must not match.
  EXPECT_FALSE(holds_any_key({fmt::format("[h]:2 ssh-ed25519 {}", kKeyB)}, shown));
  // A revoked key is no key the file trusts.
  EXPECT_FALSE(holds_any_key({fmt::format("@revoked [h]:2 ssh-ed25519 {}", kKeyA)}, shown));
}

TEST(KnownHosts, LookUpFindsPlainAndHashedLinesAndAMissingFileIsEmpty) {
  ScratchFolder t("known-hosts");
  const HostKeyTools tools;
  const std::string file = t.at("known_hosts");
  // The file has not been written yet, so the lookup returns its empty list before any tool runs.
  EXPECT_EQ(known_host_lines(tools, file, "127.0.0.1", 2222).value(), std::vector<std::string>{});
  const std::string ours = fmt::format("[127.0.0.1]:2222 ssh-ed25519 {}", kKeyA);
  write_file(file, fmt::format("other.example ssh-ed25519 {}\n{}\n", kKeyB, ours));
  EXPECT_EQ(known_host_lines(tools, file, "127.0.0.1", 2222).value(), std::vector{ours});
  EXPECT_EQ(known_host_lines(tools, file, "127.0.0.1", 22).value(), std::vector<std::string>{});
  // Hashed names are found too, and their key compared as it stands.
  ASSERT_TRUE(
      command_output(fmt::format("ssh-keygen -q -H -f {} 2>/dev/null", shell_quoted(file))));
  // The names in the file are now salted hashes, so the entry can no longer be found by its text,
  // only by the tool's own lookup.
  const auto hashed = known_host_lines(tools, file, "127.0.0.1", 2222);
  ASSERT_TRUE(hashed.has_value()) << hashed.error();
  ASSERT_EQ(hashed->size(), 1u);
  EXPECT_TRUE((*hashed)[0].starts_with("|1|")) << (*hashed)[0];
  EXPECT_TRUE(holds_any_key(*hashed, {{ours, "ED25519", ""}}));

  // A folder exists, so it passes the missing-file case and must be stopped by the check on the
  // kind of entry.
  std::filesystem::create_directory(t.at("folder"));
  EXPECT_EQ(known_host_lines(tools, t.at("folder"), "h", 22).error(),
            fmt::format("The known-hosts file {} is not a regular file: choose another.",
                        t.at("folder")));
}

TEST(KnownHosts, AddingWritesAWholeNewFileAndKeepsTheMode) {
  ScratchFolder t("known-hosts");
  const std::vector<HostKey> keys = {
      {fmt::format("[h]:2 ssh-ed25519 {}", kKeyA), "ED25519", "SHA256:a"},
      {fmt::format("[h]:2 ssh-ed25519 {}", kKeyB), "ED25519", "SHA256:b"}};
  // Both keys are expected in the order given, each closed by a newline.
  const std::string added = keys[0].line + "\n" + keys[1].line + "\n";
  struct Row {
    const char* name;
    std::optional<std::string> before;  // none: no file
    // Applied only when there is a file beforehand, so the 0 of the new-file row is never used.
    std::uint32_t mode;
    std::string after;
    std::uint32_t after_mode;
  };
  const Row rows[] = {
      {"a new file", std::nullopt, 0, added, 0600},
      {"an empty file", "", 0640, added, 0640},
      {"a last line without its end", "x ssh-rsa AAAA", 0644, "x ssh-rsa AAAA\n" + added, 0644},
      {"a whole file", "x ssh-rsa AAAA\n", 0600, "x ssh-rsa AAAA\n" + added, 0600},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's name is also the file name, so each row has its own file in the shared folder and
    // the final count must equal the number of rows. A staged file left behind would raise it.
    const std::string file = t.at(row.name);
    if (row.before) {
      write_file(file, *row.before);
      // chmod sets the mode outright, whereas the mode given at creation depends on the umask.
      ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
    }
    const auto result = add_known_host_keys(file, keys);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(read_file(file), row.after);
    EXPECT_EQ(mode_of(file), row.after_mode);
  }
  // No staged file is left behind.
  EXPECT_EQ(t.names().size(), std::size(rows));
  // The missing folder looks like a missing file at first, which is allowed. The refusal therefore
  // comes from the write, and the sentence says "written" and not "read".
  const std::string nowhere = t.at("missing/known_hosts");
  const auto refused = add_known_host_keys(nowhere, keys);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with(
      fmt::format("The known-hosts file {} could not be written: ", nowhere)))
      << refused.error();
}

// A port where nothing listens, and one that takes connections but never says a word: the scan
// gives a sentence, the second within its time-out.
TEST(KnownHosts, AHostThatDoesNotAnswerTheScanGivesASentence) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero, so the system picks a free one, and getsockname reads it back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes connections for a listening socket even though nothing here calls accept,
  // so the scan connects and then waits for a greeting that never comes.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::uint16_t silent = ntohs(address.sin_port);
  // Stays open until the scans are over, so the port is not handed to another program that might
  // listen on it.
  const int closed_socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in closed_address{};
  closed_address.sin_family = AF_INET;
  closed_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(
      ::bind(closed_socket, reinterpret_cast<sockaddr*>(&closed_address), sizeof closed_address),
      0);
  // getsockname reads the buffer size from this variable and writes the used size back, so it is
  // set again before the second call.
  size = sizeof closed_address;
  ASSERT_EQ(::getsockname(closed_socket, reinterpret_cast<sockaddr*>(&closed_address), &size), 0);
  const std::uint16_t closed = ntohs(closed_address.sin_port);  // bound, never listening

  HostKeyTools tools;
  tools.scan_timeout = std::chrono::seconds(1);
  for (const std::uint16_t port : {silent, closed}) {
    SCOPED_TRACE(port);
    const auto start = std::chrono::steady_clock::now();
    const auto scanned = scan_host_keys(tools, "127.0.0.1", port);
    // The run is cut off after the 1 s time-out plus the 5 s margin. Staying under 6 s shows that
    // the tool gave up by itself first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    ASSERT_FALSE(scanned.has_value());
    // Both ports must give the same sentence, because the scan judges by the key lines it received
    // and not by why there were none.
    EXPECT_EQ(scanned.error(),
              fmt::format("The host 127.0.0.1 did not show its key on port {} within 1 s: check "
                          "the host, the port and the network, then try again.",
                          port));
  }
  ::close(closed_socket);
  ::close(listener);
}

}  // namespace
}  // namespace hv::client
