/*
 * Checks the decimal reader against a table of accepted and refused texts, then the crash report's
 * body and the rule that tells a crash from an ordinary exit.
 */
#include "launcher/decimal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launcher/crash.hpp"
#include "launcher/run.hpp"

namespace hv::launcher {
namespace {

TEST(launcher_decimal, Table) {
  struct Row {
    // A std::string and not a C string, so that the row with an embedded NUL reaches the reader
    // with all three characters.
    std::string text;
    std::optional<std::uint64_t> value;
  };
  const Row rows[] = {
      {"0", 0},
      {"2026121705", 2026121705},
      {"+2026121705", 2026121705},
      {"02026121705", 2026121705},
      {"18446744073709551615", 18446744073709551615ull},
      {"+18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {"123\n", std::nullopt},
      {" 123", std::nullopt},
      {"12a", std::nullopt},
      {"1e3", std::nullopt},
      {".fetch-12-34", std::nullopt},
      {std::string("12\0", 3), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_decimal(row.text), row.value);
  }
}

TEST(launcher_decimal, CrashBodyAndCrashCodes) {
  EXPECT_EQ(crash_body(2026121704, 101),
            R"({"build":2026121704,"code":101,"platform":"linux-x64"})");
  // The code is printed signed: 0xC0000005 is 3221225477, and less 2^32 that gives -1073741819.
  EXPECT_EQ(crash_body(2026121704, static_cast<std::int32_t>(0xC0000005u)),
            R"({"build":2026121704,"code":-1073741819,"platform":"linux-x64"})");
  struct Row {
    std::uint32_t code;
    bool signalled;
    bool crash;
  };
  // 139 appears twice because the number alone does not decide: it is a crash when a signal ended
  // the program and a plain exit code otherwise.
  for (const Row row :
       {Row{101, false, true}, Row{0xC0000005u, false, true}, Row{0xBFFFFFFFu, false, false},
        Row{0, false, false}, Row{2, false, false}, Row{139, false, false}, Row{139, true, true}}) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(is_crash(row.code, row.signalled), row.crash);
  }
}

}  // namespace
}  // namespace hv::launcher
