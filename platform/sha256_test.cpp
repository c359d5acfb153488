/*
 * Compares digests and hexadecimal text with fixed values, and checks that streamed input hashes
 * like the same bytes given at once.
 */
#include "platform/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/hex.hpp"

namespace hv::platform {
namespace {

struct Case {
  std::string name;
  std::string input;
  std::string hex;
};

// FIPS 180-4 example values.
TEST(Sha256, KnownDigests) {
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sha256_hex(c.input), c.hex);
    // The stream gives the same digest however the input is split.
    Sha256 stream;
    // An empty input skips the loop, so finish() then works on a stream without updates. The
    // million bytes go in as 245 pieces; 4093 is no multiple of the 64-byte block, so pieces end
    // inside blocks.
    for (std::size_t i = 0; i < c.input.size(); i += 4093) {
      stream.update(std::string_view(c.input).substr(i, 4093));
    }
    EXPECT_EQ(lower_hex(stream.finish()), c.hex);
  }
}

TEST(Sha256, LittleEndianIntegers) {
  Sha256 a;
  a.update_u32_le(0x04030201u);
  a.update_u64_le(0x0c0b0a0908070605ull);
  // -1 becomes eight 0xff bytes in two's complement, after the 4 + 8 bytes counting from 1 to 12.
  a.update_i64_le(-1);
  a.update_u8(0x2a);
  const std::uint8_t bytes[] = {1,  2,    3,    4,    5,    6,    7,    8,    9,    10,  11,
                                12, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x2a};
  EXPECT_EQ(a.finish(), sha256(bytes));
}

TEST(LowerHex, DigitsInByteOrder) {
  // 0x00 and 0x0f show that leading zeros are kept, two digits per byte.
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(lower_hex(bytes), "000fa0ff");
  EXPECT_EQ(lower_hex({}), "");
}

}  // namespace
}  // namespace hv::platform
