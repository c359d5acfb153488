#include "platform/random.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace hv::platform {
namespace {

TEST(SystemRandom, FillsLargeBuffersWithFreshBytes) {
  // A request beyond getrandom's 256-byte single-call guarantee still comes back whole; two
  // draws of 32 bytes agreeing would mean the buffer was not written.
  std::vector<std::uint8_t> big(70000, 0);
  ASSERT_TRUE(system_random().fill(big));
  std::array<std::uint8_t, 32> a{};
  std::array<std::uint8_t, 32> b{};
  ASSERT_TRUE(system_random().fill(a));
  ASSERT_TRUE(system_random().fill(b));
  EXPECT_NE(a, b);
  std::size_t zeros = 0;
  for (std::uint8_t v : big) zeros += v == 0 ? 1 : 0;
  EXPECT_LT(zeros, 1000u);  // about 273 expected
}

TEST(ScriptedRandom, GivesItsBytesInOrderThenFails) {
  ScriptedRandom source({1, 2, 3, 4, 5});
  std::array<std::uint8_t, 2> two{};
  ASSERT_TRUE(source.fill(two));
  EXPECT_EQ(two, (std::array<std::uint8_t, 2>{1, 2}));
  std::array<std::uint8_t, 4> four{};
  EXPECT_FALSE(source.fill(four));  // only three left: nothing is taken
  EXPECT_EQ(source.remaining(), 3u);
  std::array<std::uint8_t, 3> three{};
  ASSERT_TRUE(source.fill(three));
  EXPECT_EQ(three, (std::array<std::uint8_t, 3>{3, 4, 5}));
  std::array<std::uint8_t, 1> one{};
  EXPECT_FALSE(source.fill(one));
  ScriptedRandom empty;
  EXPECT_FALSE(empty.fill(one));
}

TEST(RandomAlphanumeric, EveryCharacterIsEquallyLikely) {
  // Each of the 248 usable byte values once, then the eight that are skipped: every one of the
  // 62 characters comes out exactly four times.
  std::vector<std::uint8_t> bytes;
  for (int v = 0; v < 256; ++v) bytes.push_back(static_cast<std::uint8_t>(v));
  ScriptedRandom source(bytes);
  const auto text = random_alphanumeric(source, 248);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->substr(0, 3), "ABC");
  EXPECT_EQ(text->substr(60, 4), "89AB");
  std::array<int, 256> counts{};
  for (char c : *text) ++counts[static_cast<unsigned char>(c)];
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
    EXPECT_EQ(counts[static_cast<unsigned char>(c)], 4) << c;
  }
  // The eight skipped bytes are still taken, and a source that runs dry gives nothing.
  EXPECT_EQ(source.remaining(), 8u);
  EXPECT_EQ(random_alphanumeric(source, 1), std::nullopt);
}

}  // namespace
}  // namespace hv::platform
