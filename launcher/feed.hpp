// The signed update feed and the installation check of a build folder.
//
// "feed.json" is one JSON object of at most 1024 bytes with exactly the members `build` (an
// unsigned 64-bit integer), `platform` ("linux-x64"), `workbench` and `worker` (the SHA-256
// digests of the two programs, 64 hexadecimal digits each); "feed.sig" is its 64-byte Ed25519
// signature, checked strictly against the update key. A build folder holds the feed, its
// signature and the two programs, each a regular, executable file of at most 100000000 bytes
// whose digest in lower-case hexadecimal equals the feed's text.
//
// Every check answers the feed or nothing: no reason is given and nothing is changed on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/setup.hpp"
#include "platform/desktop/ed25519.hpp"
#include "platform/file.hpp"

namespace hv::launcher {

struct Feed {
  std::uint64_t build = 0;
  std::string platform;
  std::string workbench;  // SHA-256 of halvermoss-workbench
  std::string worker;     // SHA-256 of halvermoss-worker
  friend bool operator==(const Feed&, const Feed&) = default;
};

inline constexpr std::string_view kWorkbenchProgram = "halvermoss-workbench";
inline constexpr std::string_view kWorkerProgram = "halvermoss-worker";
inline constexpr std::string_view kFeedName = "feed.json";
inline constexpr std::string_view kSignatureName = "feed.sig";
inline constexpr std::size_t kFeedLimit = 1024;
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::uint64_t kProgramLimit = 100'000'000;

// The key of a key text: surrounding white space trimmed, 64 hexadecimal digits, a valid point.
[[nodiscard]] std::optional<desktop::Ed25519PublicKey> decode_key_text(std::string_view text);

// The feed read from its bytes: one object with exactly the four members, `build` an integer.
[[nodiscard]] std::optional<Feed> parse_feed(std::string_view bytes);

// True when both digests are 64 characters of 0-9, a-f or A-F.
[[nodiscard]] bool digests_are_hex(const Feed& feed);

// The feed when it is at most 1024 bytes, the key text is a valid key, the signature is 64 bytes
// and verifies strictly, the bytes parse, the platform is "linux-x64" and the digests are hex.
[[nodiscard]] std::optional<Feed> verify_feed(std::string_view feed, std::string_view signature,
                                              std::string_view key_text);

// Counts what an installation check reads, for tests and benchmarks.
struct VerifyCounters {
  std::uint64_t bytes_hashed = 0;
};

// The folder's feed when its feed verifies, names `expected_build`, and both programs (the
// workbench first) are regular, executable, within the limit and match their digests.
[[nodiscard]] std::optional<Feed> verify_installation(const std::string& folder,
                                                      std::uint64_t expected_build,
                                                      std::string_view key_text,
                                                      VerifyCounters* counters = nullptr);
// The same check of a folder already opened (and perhaps locked) by the caller.
[[nodiscard]] std::optional<Feed> verify_installation_at(const platform::UniqueFd& folder,
                                                         std::uint64_t expected_build,
                                                         std::string_view key_text,
                                                         VerifyCounters* counters = nullptr);

}  // namespace hv::launcher
