/*
 * Decides whether a build folder may be used by following a chain from the key text to the program
 * bytes. The key vouches for the feed's exact bytes, the feed names a build and two digests, and
 * the digests vouch for the programs. verify_installation opens the folder and hands it to
 * verify_installation_at, which reads the feed and signature, passes them through verify_feed and
 * then hashes each program. The cheap checks come before the costly ones, and the first failure
 * ends the whole check with nothing.
 */
#include "launcher/feed.hpp"

#include <array>
#include <span>
#include <type_traits>

#include "launcher/transfer.hpp"
#include "platform/file.hpp"
#include "platform/hex.hpp"
#include "platform/json_record.hpp"
#include "platform/sha256.hpp"

namespace hv::launcher {

// These strings are the member names inside the signed feed, so changing one changes the file
// format and feeds already signed would stop parsing.
constexpr auto json_shape(std::type_identity<Feed>) {
  using namespace hv::platform::json;
  return record<Feed>("Feed", field("build", &Feed::build), field("platform", &Feed::platform),
                      field("workbench", &Feed::workbench), field("worker", &Feed::worker));
}

namespace {

// Programs are hashed in pieces of 1 MiB, so memory use does not grow with their size.
constexpr std::size_t kHashChunk = 1 << 20;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_hex_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (hex_value(c) < 0) return false;
  }
  return true;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Hashes the opened program and compares the lower-case digest with `expected`.
bool program_matches(platform::RegularFile& file, std::string_view expected,
                     VerifyCounters* counters) {
  platform::Sha256 hasher;
  std::string buffer(kHashChunk, '\0');
  std::uint64_t total = 0;
  for (;;) {
    const auto got = platform::read_some(file.fd, buffer);
    if (!got) return false;
    if (*got == 0) break;
    // Counted before hashing, so a read that goes past the checked size is neither hashed nor
    // added to the counters. A file that shrinks gets no check of its own here; its digest
    // decides.
    total += *got;
    // A file that grows while it is read is not the file whose size was checked.
    if (total > file.size) return false;
    hasher.update(std::string_view(buffer.data(), *got));
    if (counters != nullptr) counters->bytes_hashed += *got;
  }
  // The computed digest is lower case and the comparison is exact, so an upper-case digest passes
  // digests_are_hex but fails here.
  return platform::lower_hex(hasher.finish()) == expected;
}

}  // namespace

std::optional<desktop::Ed25519PublicKey> decode_key_text(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.size() != 64) return std::nullopt;
  desktop::Ed25519PublicKey key{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = hex_value(text[2 * i]);
    const int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Two digits make one byte, high half first: "7d" gives 7 * 16 + 13 = 125.
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  // 64 good digits can still name no usable curve point, so the form of the text is not enough.
  if (!desktop::ed25519_valid_public_key(key)) return std::nullopt;
  return key;
}

std::optional<Feed> parse_feed(std::string_view bytes) {
  // The record reader would also take the array form; a feed is an object.
  platform::JsonReader probe(bytes);
  platform::JsonReader::Next next = platform::JsonReader::Next::null;
  if (!probe.peek(next) || next != platform::JsonReader::Next::object) return std::nullopt;
  auto feed = platform::read_json<Feed>(bytes);
  if (!feed) return std::nullopt;
  return std::move(*feed);
}

bool digests_are_hex(const Feed& feed) {
  return is_hex_digest(feed.workbench) && is_hex_digest(feed.worker);
}

std::optional<Feed> verify_feed(std::string_view feed, std::string_view signature,
                                std::string_view key_text) {
  if (feed.size() > kFeedLimit) return std::nullopt;
  const auto key = decode_key_text(key_text);
  if (!key) return std::nullopt;
  // Must come before the fixed 64-byte span below, which takes the length on trust and would read
  // past a shorter signature.
  if (signature.size() != kSignatureSize) return std::nullopt;
  const auto* sig = reinterpret_cast<const std::uint8_t*>(signature.data());
  if (!desktop::ed25519_verify_strict(std::span<const std::uint8_t, 64>(sig, 64), feed, *key)) {
    return std::nullopt;
  }
  // Parsing waits until the signature has verified, so within this function the JSON reader sees
  // just bytes the key holder signed, at most 1024 of them.
  auto parsed = parse_feed(feed);
  if (!parsed) return std::nullopt;
  if (parsed->platform != kUpdatePlatform) return std::nullopt;
  if (!digests_are_hex(*parsed)) return std::nullopt;
  return parsed;
}

std::optional<Feed> verify_installation(const std::string& folder, std::uint64_t expected_build,
                                        std::string_view key_text, VerifyCounters* counters) {
  const auto dir = platform::open_folder(folder);
  if (!dir) return std::nullopt;
  return verify_installation_at(*dir, expected_build, key_text, counters);
}

std::optional<Feed> verify_installation_at(const platform::UniqueFd& folder,
                                           std::uint64_t expected_build, std::string_view key_text,
                                           VerifyCounters* counters) {
  const platform::UniqueFd* dir = &folder;
  // One byte over each limit is enough to fail the feed check without reading a huge file.
  const auto feed_bytes = platform::read_regular_file(std::string(kFeedName), kFeedLimit + 1, dir);
  if (!feed_bytes) return std::nullopt;
  const auto sig_bytes =
      platform::read_regular_file(std::string(kSignatureName), kSignatureSize + 1, dir);
  if (!sig_bytes) return std::nullopt;
  auto feed = verify_feed(*feed_bytes, *sig_bytes, key_text);
  // A genuine feed for another build is refused too, before any program is opened; otherwise an
  // older signed build could stand in for the expected one.
  if (!feed || feed->build != expected_build) return std::nullopt;

  // The pairs point into `feed`, which must stay unchanged until the loop ends. Their order is the
  // order of checking: the workbench, then the worker.
  const std::array<std::pair<std::string_view, const std::string*>, 2> programs = {
      std::pair{kWorkbenchProgram, &feed->workbench}, std::pair{kWorkerProgram, &feed->worker}};
  for (const auto& [name, digest] : programs) {
    auto file = platform::open_regular(std::string(name), dir);
    if (!file) return std::nullopt;
    // A program that cannot be started could never run from this folder.
    if ((file->mode & 0111) == 0) return std::nullopt;
    // Checked before hashing to bound the work: 100000000 bytes pass, 100000001 do not.
    if (file->size > kProgramLimit) return std::nullopt;
    if (!program_matches(*file, *digest, counters)) return std::nullopt;
  }
  return feed;
}

}  // namespace hv::launcher
