/*
 * Pins down which addresses are accepted, which reason each refused one gets and what origin is
 * cut from an address. The table test compares only the end of the message, so its rows stay
 * short, while the later tests compare whole messages and so also fix how the value is quoted.
 */
#include "workbench/library/parts_site.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hv::library {
namespace {

TEST(ValidatePartsSite, Table) {
  const std::string https = "use HTTPS, or plain HTTP only to 127.0.0.1 or [::1] for a local test site";
  struct Case {
    std::string text;
    std::string reason;  // empty: accepted
  };
  const Case cases[] = {
      {"https://parts.example.com:8443/catalogue/v2", ""},
      {"https://parts.example.com/", ""},
      {"https://parts.example.com", ""},
      {"http://127.0.0.1:8000", ""},
      {"http://127.0.0.1", ""},
      {"http://[::1]:8000/x", ""},
      {"http://[127.0.0.1]:8000", ""},
      {"https://h/users/a@b", ""},
      {"http://localhost:8000", https},
      {"http://10.0.0.2", https},
      {"http://[::2]:8000", https},
      {"HTTPS://parts.example.com", https},
      {"ftp://parts.example.com", https},
      {"https://user@parts.example.com", "must not contain credentials"},
      {"https://user:pw@parts.example.com/x", "must not contain credentials"},
      {"https://parts.example.com ", "contains whitespace or a backslash"},
      {"https://a b?q", "contains whitespace or a backslash"},
      {"https://a\\b", "contains whitespace or a backslash"},
      {"https://a\tb", "contains whitespace or a backslash"},
      {"https://a\x01z", "contains whitespace or a backslash"},
      {"https://a\xc2\x85z", "contains whitespace or a backslash"},
      {"https://a\xe3\x80\x80z", "contains whitespace or a backslash"},
      {"https://a.test/?q=1", "must not have a query or fragment"},
      {"https://a.test/#top", "must not have a query or fragment"},
      {"https://", "has no host"},
      {"https:///path", "has no host"},
      {"parts.example.com", "is not an absolute URL"},
      {"", "is not an absolute URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = validate_parts_site(c.text);
    if (c.reason.empty()) {
      // The streamed text is evaluated only when the check fails, which is just when error() may
      // be read.
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      // Must be an ASSERT, since error() on an accepted result is undefined behaviour; a failure
      // here also ends the remaining rows.
      ASSERT_FALSE(r.has_value());
      EXPECT_TRUE(r.error().ends_with(": " + c.reason)) << r.error();
    }
  }
}

TEST(ValidatePartsSite, QuotesTheValue) {
  EXPECT_EQ(validate_parts_site("http://localhost:8000").error(),
            "--parts-site \"http://localhost:8000\": use HTTPS, or plain HTTP only to 127.0.0.1 "
            "or [::1] for a local test site");
  // The value holds one backslash and one quote after the "a"; quoting escapes both, which gives
  // three backslashes and a quote in the message.
  EXPECT_EQ(validate_parts_site("https://a\\\"b").error(),
            "--parts-site \"https://a\\\\\\\"b\": contains whitespace or a backslash");
  EXPECT_EQ(validate_parts_site("https://a\nb").error(),
            "--parts-site \"https://a\\nb\": contains whitespace or a backslash");
}

TEST(ValidatePartsSite, Origin) {
  const struct {
    std::string text;
    std::string origin;
  } cases[] = {
      {"https://h:8443/x/", "https://h:8443"},
      {"https://h", "https://h"},
      {"http://[::1]:8000/a", "http://[::1]:8000"},
      {"https://h?q#f", "https://h"},
      {"https://h#f/x", "https://h"},
      {"https://", "https://"},
      {"h", "h"},
      {"a://b://c/d", "a://b:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parts_site_origin(c.text), c.origin);
  }
  EXPECT_EQ(validate_parts_site("https://u@h").error(),
            "--parts-site \"https://u@h\": must not contain credentials");
  EXPECT_EQ(validate_parts_site("https://h ?x").error(),
            "--parts-site \"https://h ?x\": contains whitespace or a backslash");
  EXPECT_EQ(validate_parts_site("h").error(), "--parts-site \"h\": is not an absolute URL");
  EXPECT_EQ(validate_parts_site("https://h/a#b").error(),
            "--parts-site \"https://h/a#b\": must not have a query or fragment");
  EXPECT_EQ(validate_parts_site("https://\x01").error(),
            "--parts-site \"https://\\u{1}\": contains whitespace or a backslash");
}

}  // namespace
}  // namespace hv::library
