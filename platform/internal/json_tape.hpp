// The buffer that holds a tagged object's members while its tag decides how to read them.
//
// A tape is a flat list of nodes in document order: a container node is followed by its
// elements (an object's members as a key node and a value subtree each), and every node knows
// where its subtree ends, so a reader steps over a value in one move. Strings without escapes
// point into the input; decoded ones live in the tape. Float nodes keep their text so that a
// 32-bit float field reads them directly.
#pragma once

#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_reader.hpp"
#include "platform/json_value.hpp"

namespace hv::platform::internal {

struct TapeNode {
  JsonValue::Kind kind = JsonValue::Kind::null;
  bool flag = false;         // a boolean's value
  std::uint32_t count = 0;   // elements of an array, members of an object
  std::uint32_t end = 0;     // index one past this node's subtree
  std::uint32_t length = 0;  // bytes of a string or of a float's text
  const char* text = nullptr;
  union {
    std::uint64_t u;
    std::int64_t i;
    double d;
  };
  TapeNode() : u(0) {}

  [[nodiscard]] std::string_view str() const noexcept { return {text, length}; }
};

struct Tape {
  std::vector<TapeNode> nodes;
  std::forward_list<std::string> strings;  // decoded strings, at stable addresses

  // Appends a node of `kind` and returns its index.
  std::uint32_t add(JsonValue::Kind kind);
  // Appends a string node; `bytes` is kept by reference when `borrowed`, else copied.
  std::uint32_t add_string(std::string_view bytes, bool borrowed);
  // Closes the container node at `index` after its last element.
  void close(std::uint32_t index, std::uint32_t count);
};

// Reads one whole value at the reader's position onto the tape.
[[nodiscard]] bool capture_value(JsonReader& reader, Tape& tape);
// Copies a generic value onto the tape (its strings stay in `value`).
void tape_from_value(const JsonValue& value, Tape& tape);
// The generic value of the subtree at `index`; refuses a key given twice in one object
// ("duplicate field `k`") with the message in `error`.
[[nodiscard]] bool value_from_tape(const Tape& tape, std::uint32_t index, JsonValue& out,
                                   std::string& error);
// Whether `text` lies inside the reader's input (and so outlives the reader's scratch buffer).
[[nodiscard]] bool borrows_input(const JsonReader& reader, std::string_view text);

}  // namespace hv::platform::internal
