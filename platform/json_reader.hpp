// The strict JSON pull reader.
//
// `JsonReader` walks one JSON text held in memory, token by token, and keeps the byte offset it
// has reached so that every refusal can name its line and column. It refuses what a strict
// reader must: anything but JSON syntax, a leading byte-order mark (it is not a value), invalid
// UTF-8 in strings, raw control characters in strings, nesting deeper than 127 arrays and
// objects, and anything but white space after the top-level value (`finish`). Numbers keep their
// form: a non-negative integer, a negative integer or a float (a fraction, an exponent, the text
// "-0", or an integer beyond the 64-bit range); floats are read with `std::from_chars`, so they
// are correctly rounded.
//
// Every reading call returns false once the reader has failed; the first failure is kept in
// `error()` and later calls do nothing. The syntax refusals are:
//   "EOF while parsing a value", "EOF while parsing a list", "EOF while parsing an object",
//   "EOF while parsing a string", "expected value", "expected ident", "expected `:`",
//   "expected `,` or `}`", "expected `,` or `]`", "key must be a string", "trailing comma",
//   "trailing characters", "invalid number", "number out of range", "invalid escape",
//   "invalid unicode code point", "lone leading surrogate in hex escape",
//   "unexpected end of hex escape",
//   "control character (\u0000-\u001F) found while parsing a string",
//   "recursion limit exceeded".
// A refusal is placed at the last byte the reader consumed (`fail`) or at the byte it looked at
// without consuming it (`fail_at_next`); its text is the message followed by
// " at line L column C", lines counted from 1 and columns in bytes within the line.
//
// The record layer (platform/json_record.hpp) reads typed records through this class; most code
// should use `read_json<T>` from there rather than this class directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hv::platform {

// A refusal of the reader or of the record layer above it.
struct JsonError {
  std::string message;     // the refusal text, e.g. "missing field `kind`"
  std::size_t line = 0;    // from 1; 0 when the refusal has no position
  std::size_t column = 0;  // bytes within the line

  // The message followed by " at line L column C" (the message alone when line is 0).
  [[nodiscard]] std::string text() const;
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

// One JSON number in the form in which it was written.
struct JsonNumber {
  enum class Form : std::uint8_t {
    non_negative,  // an integer from 0 to 2^64 - 1 without fraction or exponent
    negative,      // an integer from -2^63 to -1 without fraction or exponent
    floating,      // anything else: fraction, exponent, "-0", or an integer beyond 64 bits
  };
  Form form = Form::non_negative;
  std::uint64_t u = 0;    // the value of a non-negative integer
  std::int64_t i = 0;     // the value of a negative integer
  double d = 0.0;         // the value of a float (always finite)
  std::string_view text;  // the number's bytes in the input (valid while the input lives)
};

class JsonReader {
 public:
  // What the next value is, judged by its first byte.
  enum class Next : std::uint8_t { null, boolean, number, string, array, object };

  // The maximum nesting: an array or object opened at this level is refused.
  static constexpr int kDepthLimit = 128;

  explicit JsonReader(std::string_view text) noexcept;

  // Settings the caller chooses before reading (the record layer applies them).
  struct Settings {
    // Refusals name a found null "unit value" (the worker protocol) instead of "null".
    bool null_is_unit_value = false;
    // A refusal found in the held members of the top-level tagged object carries no position
    // (an operation read on its own).
    bool unplaced_held_refusals = false;
    // A tagged object whose first key is its tag has a record payload read in one pass (the
    // same records and refusals as the held reading, which a refusal falls back to); off, every
    // tagged object is read as held content.
    bool one_pass_when_tag_first = true;
    // Where a signed integer is expected, the text "-0" reads as 0 instead of being refused as a
    // floating point number (part files, whose exact rewrite then tells the form apart).
    bool minus_zero_is_signed = false;
  };
  void set_settings(Settings settings) noexcept { settings_ = settings; }
  [[nodiscard]] const Settings& settings() const noexcept { return settings_; }

  [[nodiscard]] bool failed() const noexcept { return failed_; }
  [[nodiscard]] const JsonError& error() const noexcept { return error_; }

  // Skips white space and tells what the next value is. Refuses the end of the text ("EOF while
  // parsing a value") and a byte that starts no value ("expected value").
  [[nodiscard]] bool peek(Next& next);

  // Each reads one value of its kind after `peek` said so; the literals are checked whole.
  [[nodiscard]] bool read_null();
  [[nodiscard]] bool read_bool(bool& value);
  [[nodiscard]] bool read_number(JsonNumber& number);
  // The decoded string; the view is valid until the next call on this reader.
  [[nodiscard]] bool read_string(std::string_view& value);

  // Containers. `begin_*` consumes the opening bracket (refusing the 128th level); `next_*`
  // moves to the next element or member and sets `more` to false after consuming the closing
  // bracket. After `next_key` gives a key, `begin_member_value` consumes the colon; the member's
  // value is then read with the calls above.
  [[nodiscard]] bool begin_array();
  [[nodiscard]] bool next_element(bool& more);
  [[nodiscard]] bool begin_object();
  [[nodiscard]] bool next_key(std::string_view& key, bool& more);
  [[nodiscard]] bool begin_member_value();
  // Ends an array of which a fixed number of elements was read: the closing bracket must come
  // next ("trailing comma" or "trailing characters" at the extra value otherwise).
  [[nodiscard]] bool end_array();
  // Ends an object after a fixed member (the one-key object of an enumeration).
  [[nodiscard]] bool end_object(bool& extra);
  // Reads a compact array of exactly `count` integers ("[1,-2,3]": no white space, each at most
  // 19 digits; with `allow_negative` signed 64-bit values, else unsigned ones) into `values`
  // (two's complement for negatives) and sets `done`; anything else sets `done` false and consumes
  // nothing, so that the caller reads the array the general way. Refuses nothing.
  [[nodiscard]] bool try_read_integer_array(std::uint64_t* values, std::size_t count,
                                            bool allow_negative, bool& done);
  // Consumes the closing bracket of an array when it comes next (`closed`); refuses nothing and
  // consumes nothing else.
  [[nodiscard]] bool try_end_array(bool& closed);

  // A place in the text to come back to: a reader that has not failed may be rewound to a mark
  // taken at a shallower or equal nesting and reads on from there as before.
  struct Mark {
    std::size_t pos = 0;
    int depth = 0;
  };
  [[nodiscard]] Mark mark() const noexcept { return {pos_, depth_}; }
  void rewind(Mark m) noexcept {
    pos_ = m.pos;
    depth_ = m.depth;
  }

  // Reads over one whole value of any kind, checking its syntax.
  [[nodiscard]] bool skip_value();
  // The same, except that the bytes of its strings need not be UTF-8 (the escapes, the quotes
  // and the refusal of raw control characters stay): for values that a lenient document skips
  // unread.
  [[nodiscard]] bool skip_value_any_bytes();

  // Accepts only white space up to the end of the text ("trailing characters" otherwise).
  [[nodiscard]] bool finish();

  // Ends reading with `message` placed at the last consumed byte; returns false.
  bool fail(std::string message);
  // Ends reading with `message` placed at the next byte; returns false.
  bool fail_at_next(std::string message);
  // Ends reading with `message` and no position; returns false.
  bool fail_unplaced(std::string message);

  // The whole input.
  [[nodiscard]] std::string_view input() const noexcept { return {data_, end_}; }
  // Byte offset of the next unread byte.
  [[nodiscard]] std::size_t offset() const noexcept { return pos_; }
  // How many arrays and objects are open.
  [[nodiscard]] int depth() const noexcept { return depth_; }

 private:
  [[nodiscard]] bool skip_space_and_peek(char& c);
  [[nodiscard]] bool read_literal(std::string_view rest);
  [[nodiscard]] bool read_string_slow(std::size_t start, std::string_view& value);
  [[nodiscard]] bool read_escape();
  [[nodiscard]] bool read_hex4(std::uint32_t& code);
  [[nodiscard]] bool open_container();
  // Steps to the next item of the open container that `close` ends: consumes `close` and sets
  // `more` to false, or consumes the comma before every item but the first and leaves `c` on the
  // item's first byte. `eof_message` and `separator_message` name the container's refusals.
  [[nodiscard]] bool next_item(char close, const char* eof_message, const char* separator_message,
                               char& c, bool& more);
  bool fail_at(std::size_t offset, std::string message);

  const char* data_;
  std::size_t end_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  bool check_utf8_ = true;  // off only while skip_value_any_bytes runs
  Settings settings_;
  // Per container level: whether the first element or member has been met.
  std::uint8_t first_[kDepthLimit + 1] = {};
  std::string scratch_;
  JsonError error_;
};

// The stepping calls run once per token; they live here so that they inline.

inline bool JsonReader::skip_space_and_peek(char& c) {
  while (pos_ < end_ &&
         (data_[pos_] == ' ' || data_[pos_] == '\n' || data_[pos_] == '\r' || data_[pos_] == '\t'))
    ++pos_;
  if (pos_ == end_) return false;
  c = data_[pos_];
  return true;
}

inline bool JsonReader::peek(Next& next) {
  if (failed_) return false;
  char c = 0;
  if (!skip_space_and_peek(c)) return fail_at_next("EOF while parsing a value");
  switch (c) {
    case 'n':
      next = Next::null;
      return true;
    case 't':
    case 'f':
      next = Next::boolean;
      return true;
    case '"':
      next = Next::string;
      return true;
    case '[':
      next = Next::array;
      return true;
    case '{':
      next = Next::object;
      return true;
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        next = Next::number;
        return true;
      }
      return fail_at_next("expected value");
  }
}

inline bool JsonReader::next_item(char close, const char* eof_message,
                                  const char* separator_message, char& c, bool& more) {
  if (failed_) return false;
  if (!skip_space_and_peek(c)) return fail_at_next(eof_message);
  if (c == close) {
    ++pos_;
    --depth_;
    more = false;
    return true;
  }
  if (first_[depth_] != 0) {
    first_[depth_] = 0;
  } else {
    if (c != ',') return fail_at_next(separator_message);
    ++pos_;
    if (!skip_space_and_peek(c)) return fail_at_next("EOF while parsing a value");
    if (c == close) return fail_at_next("trailing comma");
  }
  more = true;
  return true;
}

inline bool JsonReader::next_element(bool& more) {
  char c = 0;
  return next_item(']', "EOF while parsing a list", "expected `,` or `]`", c, more);
}

inline bool JsonReader::begin_member_value() {
  if (failed_) return false;
  char c = 0;
  if (!skip_space_and_peek(c)) return fail_at_next("EOF while parsing an object");
  if (c != ':') return fail_at_next("expected `:`");
  ++pos_;
  return true;
}

}  // namespace hv::platform
