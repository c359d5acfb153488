/*
 * Tests the conversion of dimensions in each direction and then both together. Tables pin exact
 * texts, values and refusal sentences, while the round trips format a number, parse the text and
 * expect the same number back. They stay within 1 to kMaxDimensionUm, because parsing refuses what
 * formatting gives outside that range.
 */
#include "workbench/ui/micrometre_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace hv::ui {
namespace {

using E = MicrometreTextError;

// Includes 0 and the largest 32-bit number, neither of which parsing would accept, because
// formatting takes every input.
TEST(MicrometreText, Format) {
  const struct {
    std::uint32_t um;
    const char* text;
  } cases[] = {
      {0, "0"},          {8000, "8"},       {8200, "8.2"},          {1, "0.001"},
      {1050, "1.05"},    {10, "0.01"},      {1000000000, "1000000"}, {4294967295, "4294967.295"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.um);
    EXPECT_EQ(format_um_as_mm(c.um), c.text);
  }
  EXPECT_EQ(format_um_with_unit(8200), "8.2 mm");
}

// The sentences are spelled out here in full, so a change of wording in the source fails the table
// below.
constexpr const char* kEmpty = "Enter a value in mm.";
constexpr const char* kNotANumber = "Enter a plain number of millimetres, such as 8.2.";
constexpr const char* kTooManyDecimals =
    "At most three decimals (1 \xc2\xb5m). Finer values are refused, not rounded.";
constexpr const char* kBelowMinimum = "Must be at least 0.001 mm (1 \xc2\xb5m).";
constexpr const char* kTooLarge = "Too large. The maximum is 1000000 mm.";

// A null refusal marks an accepted row; in refused rows the 0 is only a filler and is not
// compared. Some rows fix which refusal wins: "99999999.0001" is both too large and too fine, and
// must report the decimals.
TEST(MicrometreText, Parse) {
  const struct {
    std::string text;
    std::uint32_t um;         // when accepted
    const char* refusal;      // when refused
  } cases[] = {
      {"8.2", 8200, nullptr},
      {"8.200", 8200, nullptr},
      {" 8.2 mm", 8200, nullptr},
      {"8.2mm", 8200, nullptr},
      {"8.2\tMM", 8200, nullptr},
      {"8.2Mm", 8200, nullptr},
      {"\t8.2 \n", 8200, nullptr},
      {"0001.5", 1500, nullptr},
      {"0.001", 1, nullptr},
      {"0.01", 10, nullptr},
      {"1000000", 1000000000, nullptr},
      {"1000000.000", 1000000000, nullptr},
      {"\xc2\xa0" "8.2\xe3\x80\x80", 8200, nullptr},  // no-break space, ideographic space
      {"", 0, kEmpty},
      {" ", 0, kEmpty},
      {" mm ", 0, kEmpty},
      {"mm", 0, kEmpty},
      {"MM", 0, kEmpty},
      {"8,2", 0, kNotANumber},
      {"-1", 0, kNotANumber},
      {"+1", 0, kNotANumber},
      {"1e3", 0, kNotANumber},
      {"8.2.1", 0, kNotANumber},
      {"8.2 cm", 0, kNotANumber},
      {"8.2mM", 0, kNotANumber},
      {"8.2 m m", 0, kNotANumber},
      {"8 2", 0, kNotANumber},
      {".5", 0, kNotANumber},
      {"5.", 0, kNotANumber},
      {".", 0, kNotANumber},
      {"m", 0, kNotANumber},
      {"8.2\xe2\x80\x8b", 0, kNotANumber},  // zero-width space is no White_Space
      {"\xef\xbc\x98", 0, kNotANumber},     // a full-width digit
      {std::string("8\0", 2), 0, kNotANumber},
      {"0.0001", 0, kTooManyDecimals},
      {"99999999.0001", 0, kTooManyDecimals},
      {"0", 0, kBelowMinimum},
      {"0.000", 0, kBelowMinimum},
      {"000", 0, kBelowMinimum},
      {"0mm", 0, kBelowMinimum},
      {"12345678", 0, kTooLarge},
      {"1000000.001", 0, kTooLarge},
      {"99999999999999999999999", 0, kTooLarge},
      {"00000001000000", 1000000000, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const auto got = parse_mm_to_um(c.text);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(got.has_value()) << micrometre_text_error_text(got.error());
      EXPECT_EQ(*got, c.um);
    } else {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(micrometre_text_error_text(got.error()), c.refusal);
    }
  }
}

// The micro sign U+00B5 and the Greek letter mu look alike but differ in bytes. "0.0001" has four
// decimals and so fetches a sentence that contains the sign.
TEST(MicrometreText, MicroSignIsTheMicroSign) {
  const auto got = parse_mm_to_um("0.0001");
  ASSERT_FALSE(got.has_value());
  const std::string_view text = micrometre_text_error_text(got.error());
  EXPECT_NE(text.find("(1 \xc2\xb5m)"), std::string_view::npos);
  EXPECT_EQ(text.find("\xce\xbc"), std::string_view::npos);  // U+03BC
}

// The fuzz check accepts any error up to too_large as one of the five kinds, which holds only
// while too_large has the highest number.
TEST(MicrometreText, ErrorOrder) {
  EXPECT_EQ(static_cast<int>(E::empty), 0);
  EXPECT_EQ(static_cast<int>(E::not_a_number), 1);
  EXPECT_EQ(static_cast<int>(E::too_many_decimals), 2);
  EXPECT_EQ(static_cast<int>(E::below_minimum), 3);
  EXPECT_EQ(static_cast<int>(E::too_large), 4);
}

// Reports only a mismatch, since RoundTrip calls this about five million times; the message shows
// the text and what it parsed to.
void expect_round_trip(std::uint32_t um) {
  const std::string text = format_um_as_mm(um);
  const auto back = parse_mm_to_um(text);
  if (!back.has_value() || *back != um) {
    ADD_FAILURE() << um << " gives \"" << text << "\", which reads back as "
                  << (back ? std::to_string(*back)
                           : std::string(micrometre_text_error_text(back.error())));
  }
}

TEST(MicrometreText, RoundTrip) {
  for (std::uint32_t v = 1; v <= 1'000'000; ++v) expect_round_trip(v);
  // Takes both neighbours of every whole millimetre, where the decimals change most: k = 8 gives
  // "7.999", "8" and "8.001".
  for (std::uint32_t k = 1; k <= 1'000'000; ++k) {
    expect_round_trip(1000 * k - 1);
    expect_round_trip(1000 * k);
    // At k = 1000000 the upper neighbour would be 1000000001, above the maximum and therefore
    // refused.
    if (k < 1'000'000) expect_round_trip(1000 * k + 1);
  }
  // Powers of ten up to the maximum itself. The next step, 10^10, wraps in 32 bits to 1410065408,
  // which is still above the maximum, so the loop ends.
  for (std::uint32_t p = 1; p <= kMaxDimensionUm; p *= 10) expect_round_trip(p);
  // The fixed seed makes the generator produce the same sequence on every run.
  std::mt19937 random(20261227);
  std::uniform_int_distribution<std::uint32_t> value(1, kMaxDimensionUm);
  for (int i = 0; i < 1'000'000; ++i) expect_round_trip(value(random));
}

TEST(MicrometreText, AboveTheMaximumDoesNotReadBack) {
  // "1000000.001" has only seven whole digits, so it passes the length check and is refused by the
  // final comparison.
  EXPECT_EQ(parse_mm_to_um(format_um_as_mm(kMaxDimensionUm + 1)), std::unexpected(E::too_large));
  EXPECT_EQ(parse_mm_to_um(format_um_as_mm(0)), std::unexpected(E::below_minimum));
}

}  // namespace
}  // namespace hv::ui
