/*
 * Checks equality, duplicate refusal and compact writing by way of parsed text.
 */
#include "platform/json_value.hpp"

#include <gtest/gtest.h>

namespace hv::platform {
namespace {

TEST(JsonValue, StructuralEquality) {
  struct Row {
    const char* a;
    const char* b;
    bool equal;
  };
  const Row rows[] = {
      {R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {"[1,2]", "[2,1]", false},
      {"1", "1.0", false},
      {"-1", "-1.0", false},
      {"10", "1e1", false},
      {"1e1", "10.0", true},
      {R"("\u00e9")", "\"\xC3\xA9\"", true},
      {"null", "false", false},
      {"[]", "{}", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    const auto a = parse_json_value(row.a);
    const auto b = parse_json_value(row.b);
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ(*a == *b, row.equal);
  }
}

// Forty members exceed the limit of 16, so this reaches the sorted comparison and the hashed key
// check, which small objects bypass.
TEST(JsonValue, LargeObjectsCompareAsKeySets) {
  std::string forward = "{";
  std::string backward = "{";
  for (int i = 0; i < 40; ++i) {
    forward += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
    backward += (i ? "," : "") + std::string("\"k") + std::to_string(39 - i) +
                "\":" + std::to_string(39 - i);
  }
  forward += "}";
  backward += "}";
  EXPECT_EQ(*parse_json_value(forward), *parse_json_value(backward));
  // Drops the closing brace and appends `k3` as a 41st member, with its old value, to show that
  // even an identical repeat is refused.
  const std::string repeated = forward.substr(0, forward.size() - 1) + ",\"k3\":3}";
  const auto refused = parse_json_value(repeated);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "duplicate field `k3`");
}

// Key `b` stands before `a`, so sorting the members on output would fail here.
TEST(JsonValue, WritesBackCompactly) {
  const std::string text = R"({"b":[1,-2,0.5,"x",null,true],"a":{}})";
  const auto value = parse_json_value(text);
  ASSERT_TRUE(value.has_value());
  JsonWriter w;
  write_json_value(w, *value);
  EXPECT_EQ(w.text(), text);
}

}  // namespace
}  // namespace hv::platform
