/*
 * Checks that exchange locations print back as they were parsed, that ssh transports accept none
 * of the listed words a shell could read specially, and that the link record kept in a project
 * folder is refused once its bytes change. The location and transport tests call the parsers
 * directly. The record test works in a temporary folder that its fixture makes and removes,
 * writing a good record first and deriving the damaged ones from its bytes. Refusals are compared
 * by message text.
 */
#include "project/exchange/exchange_link.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/exchange/git.hpp"
#include "project/exchange/testing/git_testing.hpp"

namespace hv::exchange {
namespace {

namespace fs = std::filesystem;
using internal::slurp;
using internal::spit;

// Gives both outcomes as text, so a row that is accepted by mistake fails by showing "ok" against
// the expected refusal.
template <class T>
std::string message(const std::expected<T, records::ProjectError>& result) {
  return result ? "ok" : result.error().message();
}

TEST(ExchangeLink, LocationsReadBackAsWrittenAndUnsafeOnesAreRefused) {
  const auto ssh = parse_exchange_location("ssh://ann@build-1.example.org:2222/srv/ex/p.git");
  ASSERT_TRUE(ssh.has_value()) << message(ssh);
  EXPECT_EQ(std::get<SshAddress>(ssh->where),
            (SshAddress{"ann", "build-1.example.org", 2222, "/srv/ex/p.git"}));
  EXPECT_EQ(exchange_location_text(*ssh), "ssh://ann@build-1.example.org:2222/srv/ex/p.git");
  // Port 22 is filled in when parsing and left out again when printing, so an address without a
  // port keeps its text.
  const auto plain = parse_exchange_location("ssh://ann@host/srv/p.git");
  EXPECT_EQ(std::get<SshAddress>(plain->where).port, 22);
  EXPECT_EQ(exchange_location_text(*plain), "ssh://ann@host/srv/p.git");
  EXPECT_EQ(exchange_location_text(*parse_exchange_location("/mnt/shared drive/ex")),
            "/mnt/shared drive/ex");

  struct Row {
    std::string text;
    std::string_view expected;
  };
  // Ports 0 and 65536 lie just outside the range 1 to 65535, and 022 has a leading zero. A user or
  // host that begins with a dash could be taken for an option by ssh. The explicit length 4 keeps
  // the NUL byte inside its text, and the last row is one byte longer than kMaxLocationBytes.
  const std::vector<Row> rows = {
      {"", kBadLocation},
      {"relative/folder", kBadLocation},
      {"https://host/p.git", kBadLocation},
      {"ssh://host/p.git", kBadSshAddress},
      {"ssh://ann@host", kBadSshAddress},
      {"ssh://ann@host:0/p", kBadSshAddress},
      {"ssh://ann@host:022/p", kBadSshAddress},
      {"ssh://ann@host:65536/p", kBadSshAddress},
      {"ssh://-oProxyCommand=x@host/p", kBadSshAddress},
      {"ssh://ann@-host/p", kBadSshAddress},
      {"ssh://ann@host/p/../q", kBadSshAddress},
      {"ssh://ann@host/p;rm", kBadSshAddress},
      {"ssh://ann@host/p q", kBadSshAddress},
      {"ssh://ann@host/$(id)", kBadSshAddress},
      {"ssh://ann@host/p'q", kBadSshAddress},
      {std::string("/a\0b", 4), kBadLocation},
      {"/a\xff", kBadLocation},
      {"/" + std::string(kMaxLocationBytes, 'a'), kBadLocation},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(message(parse_exchange_location(row.text)), row.expected);
  }
}

TEST(ExchangeLink, OnlyPlainWordsMakeAnSshTransport) {
  const auto made =
      SshTransport::make("/usr/bin/ssh", {"-F", "none", "-o", "BatchMode=yes", "-o",
                                          "IdentityFile=/h/a/.ssh/id", "-p", "2222", "-l", "ann"});
  ASSERT_TRUE(made.has_value()) << message(made);
  EXPECT_EQ(made->command(),
            "/usr/bin/ssh -F none -o BatchMode=yes -o IdentityFile=/h/a/.ssh/id -p 2222 -l ann");
  // A plain "-o" was accepted above, so the refusal comes from the word after it.
  for (const std::string word : {"", "a b", "a;b", "$(id)", "`id`", "a'b", "a\"b", "a\\b", "a|b",
                                 "a&b", "a>b", "~", "*", "-oProxyCommand=x", "--", "a\nb"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(message(SshTransport::make("/usr/bin/ssh", {"-o", word})), kBadSshWord);
  }
  // The program must be an absolute path: a bare name would depend on the search path.
  EXPECT_EQ(message(SshTransport::make("ssh", {})), kBadSshWord);
  EXPECT_EQ(message(SshTransport::make("/usr/bin/my ssh", {})), kBadSshWord);
}

class ExchangeLinkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart.
    folder_ = fs::temp_directory_path() / ("hv-link-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ExchangeLinkFile, TheRecordIsChecksummedAndADamagedOneIsRefused) {
  // A folder without a record is a success that holds nullopt, not an error.
  EXPECT_EQ(read_exchange_link(folder_.string()).value(), std::nullopt);
  const ExchangeLink link{"ssh://ann@host/srv/p.git", "/home/ann/.ssh/id_ed25519",
                          "/home/ann/.ssh/known_hosts"};
  ASSERT_TRUE(write_exchange_link(folder_.string(), link).has_value());
  EXPECT_EQ(read_exchange_link(folder_.string()).value(), link);
  const std::string bytes = slurp(folder_ / "exchange.json");
  EXPECT_TRUE(bytes.starts_with(R"({"checksum":")")) << bytes;
  EXPECT_NE(bytes.find(R"(","version":1,"link":{"location":"ssh://ann@host/srv/p.git",)"),
            std::string::npos)
      << bytes;
  // Only the staged write's result is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  // Edits the good record but leaves its stored checksum alone.
  const auto damaged = [&](std::string from, std::string to) {
    std::string text = bytes;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    return text;
  };
  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;  // the beginning of the refusal
  };
  // The version row also carries the old checksum, yet must be refused for its version. The added
  // blank leaves the JSON values as they were, so that row shows that the bytes count and not just
  // the meaning.
  const std::vector<Row> rows = {
      {"a changed location", damaged("srv/p.git", "srv/q.git"),
       "project history or checksum failed validation"},
      {"another version", damaged("\"version\":1", "\"version\":2"),
       std::string(kUnsupportedLinkVersion)},
      {"blank added", damaged("{\"location\"", "{ \"location\""),
       "project history or checksum failed validation"},
      {"cut short", bytes.substr(0, bytes.size() - 2), "invalid JSON: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    spit(folder_ / "exchange.json", row.bytes);
    const std::string got = message(read_exchange_link(folder_.string()));
    EXPECT_TRUE(got.starts_with(row.expected)) << got;
  }
  // A folder takes the record's name, which reading must refuse without treating the record as
  // absent.
  fs::remove(folder_ / "exchange.json");
  fs::create_directory(folder_ / "exchange.json");
  EXPECT_EQ(message(read_exchange_link(folder_.string())), "expected a regular file");
  // The location is judged first, so the folder in the way does not decide the message.
  EXPECT_EQ(message(write_exchange_link(folder_.string(), {"nowhere", "", ""})), kBadLocation);
  const auto missing = write_exchange_link((folder_ / "gone").string(), link);
  EXPECT_NE(message(missing).find((folder_ / "gone" / "exchange.json").string()), std::string::npos)
      << message(missing);
}

}  // namespace
}  // namespace hv::exchange
