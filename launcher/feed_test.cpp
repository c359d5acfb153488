/*
 * Tests the feed check from the signature up to a whole build folder. Feeds are built as text,
 * signed with the fixture's test key and passed to verify_feed, with rows that each break one
 * rule. Published Ed25519 vectors test the verifier apart from feeds, and the two built-in key
 * texts are compared byte for byte. The last test makes real folders, damages them and uses the
 * count of hashed bytes to see how far the check went before it stopped.
 */
#include "launcher/feed.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "launcher/testing/fixtures.hpp"
#include "platform/desktop/ed25519.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"

namespace hv::launcher {
namespace {

namespace fs = std::filesystem;
using testing::test_key;

// Reads two digits at a time; a last odd digit is dropped, and std::stoi throws on a pair that
// does not start with a hexadecimal digit.
std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string hex_of(std::string_view bytes) {
  return platform::lower_hex(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The group order L, little-endian, and S + L for a scalar S below it.
const std::string kOrderL =
    unhex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");

// Adds byte by byte from the least significant end: 0x20 + 0xed is 0x10d, which stores 0x0d and
// carries 1. The casts keep bytes above 0x7f from turning negative. No carry is lost at the end,
// since for S below L both top bytes are at most 0x10.
std::string add_order(std::string_view s) {
  std::string out(32, '\0');
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    const unsigned v =
        static_cast<std::uint8_t>(s[i]) + static_cast<std::uint8_t>(kOrderL[i]) + carry;
    out[i] = static_cast<char>(v & 0xff);
    carry = v >> 8;
  }
  return out;
}

std::string flip_bit(std::string s, std::size_t byte, int bit) {
  s[byte] = static_cast<char>(s[byte] ^ (1 << bit));
  return s;
}

// verify_feed looks at the form of a digest and not at any program, so one digest serves for both
// members.
const std::string kDigest = platform::sha256_hex("program");

// `build` goes in without quotes, so a row can supply any JSON value, such as 1.0 or a quoted "5".
// `extra` lands after the last member and must bring its own comma.
std::string feed_with(std::string_view build, std::string_view platform, std::string_view wb,
                      std::string_view wk, std::string_view extra = "") {
  return "{\"build\":" + std::string(build) + ",\"platform\":\"" + std::string(platform) +
         "\",\"workbench\":\"" + std::string(wb) + "\",\"worker\":\"" + std::string(wk) + "\"" +
         std::string(extra) + "}";
}

TEST(launcher_feed, VerifyTable) {
  const std::string key = test_key().hex;
  const std::string feed = feed_with("2026121705", "linux-x64", kDigest, kDigest);
  const std::string sig = test_key().sign(feed);
  ASSERT_EQ(sig.size(), 64u);
  // White space after the object is valid JSON, so padding moves the size alone: 1024 bytes must
  // pass and 1025 must fail, though both are properly signed.
  const std::string full = feed + std::string(1024 - feed.size(), ' ');
  const std::string over = feed + std::string(1025 - feed.size(), ' ');
  const std::string lines =
      "{\n  \"build\": 2026121705,\n  \"platform\": \"linux-x64\",\n"
      "  \"workbench\": \"" +
      kDigest + "\",\n  \"worker\": \"" + kDigest + "\"\n}\n";
  // The CRLF row carries the signature of the LF text. The JSON means the same, but the signature
  // covers bytes, so it must fail.
  std::string crlf;
  for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // An Ed25519 signature is the point R followed by the scalar S, 32 bytes each. Adding the group
  // order to S leaves the verification equation true, so a verifier that did not insist on S below
  // L would accept a second signature for the same feed.
  const std::string r = sig.substr(0, 32), s = sig.substr(32);
  // The encoding of y = 1, the neutral point. With it as both key and R, and S zero, the equation
  // holds for any message, so the row fails just because such points are refused.
  const std::string identity = unhex("01" + std::string(62, '0'));
  const std::string small_r =
      unhex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05");
  const std::string upper = [&] {
    std::string u = kDigest;
    for (char& c : u) c = static_cast<char>(std::toupper(c));
    return u;
  }();
  // Still 64 characters long, so the length check passes and the character check has to catch it.
  const std::string g_digest = "g" + kDigest.substr(1);

  struct Row {
    std::string name;
    std::string feed;
    std::string sig;  // empty: the test key's signature of the feed
    std::string key;  // empty: the test key
    bool ok;
  };
  std::vector<Row> rows = {
      {"compact feed", feed, sig, "", true},
      {"1024 bytes", full, "", "", true},
      {"1025 bytes", over, "", "", false},
      {"63-byte signature", feed, sig.substr(0, 63), "", false},
      {"65-byte signature", feed, sig + "\n", "", false},
      {"re-saved with CRLF", crlf, test_key().sign(lines), "", false},
      {"lines as signed", lines, "", "", true},
      {"flipped feed bit", flip_bit(feed, 20, 0), sig, "", false},
      {"flipped signature bit", feed, flip_bit(sig, 5, 3), "", false},
      {"S + L", feed, r + add_order(s), "", false},
      {"S = L", feed, r + kOrderL, "", false},
      {"identity key and signature", feed, identity + std::string(32, '\0'),
       "01" + std::string(62, '0') + "\n", false},
      {"small-order R", feed, small_r + s, "", false},
      {"fifth member", feed_with("2026121705", "linux-x64", kDigest, kDigest, ",\"x\":1"), "", "",
       false},
      {"repeated member",
       feed_with("2026121705", "linux-x64", kDigest, kDigest, ",\"build\":2026121705"), "", "",
       false},
      {"build as text", feed_with("\"5\"", "linux-x64", kDigest, kDigest), "", "", false},
      {"build 1.0", feed_with("1.0", "linux-x64", kDigest, kDigest), "", "", false},
      {"build 1e3", feed_with("1e3", "linux-x64", kDigest, kDigest), "", "", false},
      {"build -1", feed_with("-1", "linux-x64", kDigest, kDigest), "", "", false},
      {"build 2^64", feed_with("18446744073709551616", "linux-x64", kDigest, kDigest), "", "",
       false},
      {"build 2^64 - 1", feed_with("18446744073709551615", "linux-x64", kDigest, kDigest), "", "",
       true},
      {"platform windows-x64", feed_with("5", "windows-x64", kDigest, kDigest), "", "", false},
      {"63-character digest", feed_with("5", "linux-x64", kDigest.substr(1), kDigest), "", "",
       false},
      {"g in a digest", feed_with("5", "linux-x64", kDigest, g_digest), "", "", false},
      {"upper-case digest", feed_with("5", "linux-x64", upper, kDigest), "", "", true},
      {"array form", "[5,\"linux-x64\",\"" + kDigest + "\",\"" + kDigest + "\"]", "", "", false},
      {"trailing text", feed + " x", "", "", false},
      {"key with spaces around", feed, sig, "  \t" + key.substr(0, 64) + "\r\n\n", true},
      {"key of 63 digits", feed, sig, key.substr(1), false},
  };
  // Every small-order point with either sign bit, and a non-canonical encoding of 1.
  for (const char* y : {"0100000000000000000000000000000000000000000000000000000000000000",
                        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                        "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
                        "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
                        "0000000000000000000000000000000000000000000000000000000000000000"}) {
    // The sign of x is the top bit of the last byte, which is the last two digits of the text:
    // "00" becomes "80" and "7f" becomes "ff".
    for (bool sign : {false, true}) {
      std::string k = y;
      const int top = std::stoi(k.substr(62), nullptr, 16) | (sign ? 0x80 : 0);
      k.replace(62, 2, fmt::format("{:02x}", top));
      rows.push_back({"small-order key " + k, feed, sig, k + "\n", false});
    }
  }
  // Read little-endian this is 2^255 - 18, one more than the field prime, so it stands for y = 1
  // without being reduced.
  rows.push_back({"non-canonical key", feed, sig, "ee" + std::string(60, 'f') + "7f\n", false});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows without a signature are signed as they stand, so a refusal comes from the feed's size
    // or content and not from a bad signature.
    const std::string signature = row.sig.empty() ? test_key().sign(row.feed) : row.sig;
    const auto got = verify_feed(row.feed, signature, row.key.empty() ? key : row.key);
    EXPECT_EQ(got.has_value(), row.ok);
  }
  // The table compares just the outcome; this checks that the members arrive in the right fields.
  const auto ok = verify_feed(feed, sig, key);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (Feed{2026121705, "linux-x64", kDigest, kDigest}));
}

// Runs known keys, messages and signatures through decode_key_text and the strict verifier. The
// keys have no line feed here, which shows that the trimmed white space is optional.
TEST(launcher_feed, Rfc8032Vectors) {
  struct Row {
    const char* name;
    const char* key;
    const char* message;
    const char* signature;
  };
  const Row rows[] = {
      {"TEST 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf"
       "9"
       "b46bd25bf5f0595bbe24655141438e7a100b"},
      {"TEST 2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f"
       "1"
       "1d8c387b2eaeb4302aeeb00d291612bb0c00"},
      {"TEST 3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f76098"
       "4dc6594a7c15e9716ed28dc027beceea1ec40a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto key = decode_key_text(row.key);
    ASSERT_TRUE(key.has_value());
    const std::string message = unhex(row.message);
    const std::string sig = unhex(row.signature);
    auto verify = [&](const std::string& m, const std::string& s) {
      return desktop::ed25519_verify_strict(
          std::span<const std::uint8_t, 64>(reinterpret_cast<const std::uint8_t*>(s.data()), 64), m,
          *key);
    };
    EXPECT_TRUE(verify(message, sig));
    // Byte 40 lies in the S half and byte 3, below, in the R half, so damage to either half is
    // covered.
    EXPECT_FALSE(verify(message, flip_bit(sig, 40, 1)));
    EXPECT_FALSE(verify(message, flip_bit(sig, 3, 6)));
    // The first vector has an empty message, which has no byte to flip.
    if (!message.empty()) {
      EXPECT_FALSE(verify(flip_bit(message, 0, 0), sig));
    }
  }
}

// Characters outside the alphabet, such as line feeds and "=", are skipped. Each character adds
// six bits, and a byte is taken once eight are waiting: "MCow" gives 30 2a 30. Old bits shift out
// of the top of `acc` harmlessly, and bits left at the end are dropped.
std::string base64_decode(std::string_view text) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    const auto v = alphabet.find(c);
    if (v == std::string_view::npos) continue;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

TEST(launcher_feed, BuiltInKeyTextsAreOneKey) {
  const LauncherSetup s = LauncherSetup::built_in();
  // 27 characters of first line, 60 of base64 with a line feed, and 25 of last line make 113.
  // Asserted first because the substr calls below subtract from this size.
  ASSERT_EQ(s.server_key_pem.size(), 113u);
  const std::string prefix = "-----BEGIN PUBLIC KEY-----\n";
  const std::string suffix = "-----END PUBLIC KEY-----\n";
  ASSERT_EQ(s.server_key_pem.substr(0, prefix.size()), prefix);
  ASSERT_EQ(s.server_key_pem.substr(s.server_key_pem.size() - suffix.size()), suffix);
  const std::string der = base64_decode(s.server_key_pem.substr(
      prefix.size(), s.server_key_pem.size() - prefix.size() - suffix.size()));
  // 12 bytes of fixed header, which name the Ed25519 algorithm, and then the 32 key bytes.
  ASSERT_EQ(der.size(), 44u);
  EXPECT_EQ(hex_of(der.substr(0, 12)), "302a300506032b6570032100");
  // Compared as text, so the hexadecimal form must be lower case and end in exactly one line feed,
  // 65 characters in all.
  EXPECT_EQ(hex_of(der.substr(12)) + "\n", s.verify_key_hex);
  EXPECT_EQ(s.verify_key_hex.size(), 65u);
  EXPECT_TRUE(decode_key_text(s.verify_key_hex).has_value());
}

// What a check must leave alone: every entry's name, size, mode and modification time.
std::vector<std::string> snapshot(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const auto st = fs::symlink_status(e.path());
    // A link is recorded with size and time 0, because file_size and last_write_time would follow
    // it to its target.
    std::uintmax_t size = fs::is_regular_file(st) ? fs::file_size(e.path()) : 0;
    const auto time =
        fs::is_symlink(st) ? 0 : fs::last_write_time(e.path()).time_since_epoch().count();
    out.push_back(fmt::format("{} {} {:o} {}", e.path().filename().string(), size,
                              static_cast<unsigned>(st.permissions()), time));
  }
  // Directory order is unspecified, so two snapshots are comparable only once sorted.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(launcher_feed, VerifyInstallation) {
  const std::string key = test_key().hex;
  struct Row {
    const char* name;
    std::uint64_t expected;
    void (*damage)(const fs::path& folder, testing::BuildFiles& files);
    bool ok;
    std::uint64_t hashed;  // bytes hashed
  };
  // `hashed` pins down where the check stopped: 0 is before any program was read, 17 is after the
  // workbench, and 34 is after both.
  const Row rows[] = {
      {"made by the test", 2026121705, nullptr, true, 2 * 17},
      {"another name", 2026121706, nullptr, false, 0},
      {"missing worker", 2026121705,
       [](const fs::path& f, testing::BuildFiles&) { fs::remove(f / "halvermoss-worker"); }, false,
       17},
      {"upper-case digest", 2026121705,
       [](const fs::path& f, testing::BuildFiles& files) {
         std::string digest = platform::sha256_hex(files.workbench);
         for (char& c : digest) c = static_cast<char>(std::toupper(c));
         // The feed is signed again after the change, so it verifies and the workbench is hashed;
         // the letter case of the digest is then the one thing that does not match.
         files.feed =
             feed_with("2026121705", "linux-x64", digest, platform::sha256_hex(files.worker));
         testing::write_file(f / "feed.json", files.feed);
         testing::write_file(f / "feed.sig", test_key().sign(files.feed));
       },
       false, 17},
      {"symlinked workbench", 2026121705,
       [](const fs::path& f, testing::BuildFiles&) {
         // The link leads to the intact program in the same folder, so the refusal is due to the
         // link itself.
         fs::rename(f / "halvermoss-workbench", f / "real-workbench");
         fs::create_symlink("real-workbench", f / "halvermoss-workbench");
       },
       false, 0},
      {"workbench not executable", 2026121705,
       [](const fs::path& f, testing::BuildFiles&) {
         fs::permissions(f / "halvermoss-workbench",
                         fs::perms::owner_read | fs::perms::owner_write);
       },
       false, 0},
      {"worker is a folder", 2026121705,
       [](const fs::path& f, testing::BuildFiles&) {
         fs::remove(f / "halvermoss-worker");
         fs::create_directory(f / "halvermoss-worker");
       },
       false, 17},
      {"sparse 100000001-byte workbench", 2026121705,
       [](const fs::path& f, testing::BuildFiles&) {
         // Growing the file this way needs no 100 MB of writes. It is one byte over the limit, and
         // the expected count of 0 shows that the size is refused before any reading.
         fs::resize_file(f / "halvermoss-workbench", 100'000'001);
       },
       false, 0},
      {"feed signature missing", 2026121705,
       [](const fs::path& f, testing::BuildFiles&) { fs::remove(f / "feed.sig"); }, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempDir dir;
    // The folder is named after the expected build while the feed inside names 2026121705, so the
    // "another name" row has a valid feed in the wrong place.
    const fs::path folder = dir.path / std::to_string(row.expected);
    testing::BuildFiles files;
    files.workbench = "workbench program";  // 17 bytes
    files.worker = "worker program...";     // 17 bytes
    files = testing::make_build_folder(folder, 2026121705, files);
    if (row.damage) row.damage(folder, files);
    // Taken after the damage, so a later difference can come from the check alone.
    const auto before = snapshot(folder);
    VerifyCounters counters;
    const auto got = verify_installation(folder.string(), row.expected, key, &counters);
    EXPECT_EQ(got.has_value(), row.ok);
    if (got) {
      EXPECT_EQ(got->build, 2026121705u);
    }
    EXPECT_EQ(counters.bytes_hashed, row.hashed);
    EXPECT_EQ(snapshot(folder), before);
  }
}

}  // namespace
}  // namespace hv::launcher
