/*
 * Decodes JSON tokens from a borrowed buffer through one cursor, `pos_`, which moves forward as
 * bytes are accepted. The scalar readers rely on `peek` having left the cursor on the value's
 * first byte and do not check that byte's kind again. Strings are scanned in place, and the first
 * backslash hands over to a slower path that builds the decoded text in `scratch_`. Container
 * calls share `depth_` and the per-level `first_` flags with the inline `next_item`, so every
 * opened level has to be closed through one of the closing calls. Refusals that carry a position
 * end in `fail_at`, which keeps the first one and stops later reads through `failed_`.
 */
#include "platform/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace hv::platform {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is no hex digit, which `read_hex4` turns into a refusal.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits the code into six-bit groups behind a lead byte that tells the length: 0x20AC becomes E2
// 82 AC. There is no range check here; `read_escape` passes neither a lone surrogate nor a code
// above 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // `need` is the number of continuation bytes. `lo` and `hi` narrow only the second byte,
    // because that byte alone decides whether a form is overlong (after E0 or F0), a surrogate
    // (after ED) or above U+10FFFF (after F4).
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The whole sequence must fit before any later byte is read; a lead byte with `need` 2 wants
    // at least 3 bytes left.
    if (static_cast<std::size_t>(end - p) <= need) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t k = 2; k <= need; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    }
    p += need + 1;
  }
  return true;
}

// Whether a float text that `from_chars` found out of range is too large (rather than too
// small): the decimal exponent of its first significant digit is positive.
bool overflows(std::string_view text) {
  // For "1e400" there is one integer digit and the first significant digit has index 0, so the sum
  // is 1 - 1 - 0 + 400 = 400: too large. For "0.001e-400" the index is 3, so it is 1 - 1 - 3 - 400
  // = -403: too small.
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  long long int_digits = 0;
  long long seen = 0;       // mantissa digits met so far
  long long first_nz = -1;  // index of the first significant digit among them
  bool after_point = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    if (first_nz < 0 && text[i] != '0') first_nz = seen;
    ++seen;
    if (!after_point) ++int_digits;
  }
  long long exponent = 0;
  bool negative = false;
  if (i < text.size()) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      // The cap keeps an exponent of any length from overflowing `long long`, while staying far
      // beyond what a double can hold.
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    }
  }
  // With only zeros in the mantissa the value is zero whatever the exponent says, so it cannot be
  // too large.
  if (first_nz < 0) return false;
  return int_digits - 1 - first_nz + (negative ? -exponent : exponent) > 0;
}

}  // namespace

std::string JsonError::text() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

// The text is not copied: it must outlive the reader, and also any `JsonNumber::text` or unescaped
// string view taken from it.
JsonReader::JsonReader(std::string_view text) noexcept : data_(text.data()), end_(text.size()) {}

// `offset` counts the bytes up to and including the one blamed, so its distance from the line
// start is already a column counted from 1. A blamed newline belongs to the line after it, at
// column 0. The constant false lets callers write `return fail(...)`.
bool JsonReader::fail_at(std::size_t offset, std::string message) {
  if (failed_) return false;
  failed_ = true;
  // `fail_at_next` passes `pos_ + 1`, which at the end of the text points one past it; there the
  // refusal lands on the last byte.
  offset = std::min(offset, end_);
  const char* line_start = data_;
  for (const char* p = data_ + offset; p > data_; --p) {
    if (p[-1] == '\n') {
      line_start = p;
      break;
    }
  }
  const auto start = static_cast<std::size_t>(line_start - data_);
  error_.message = std::move(message);
  error_.line = 1 + static_cast<std::size_t>(std::count(data_, line_start, '\n'));
  error_.column = offset - start;
  return false;
}

bool JsonReader::fail(std::string message) { return fail_at(pos_, std::move(message)); }

bool JsonReader::fail_at_next(std::string message) { return fail_at(pos_ + 1, std::move(message)); }

bool JsonReader::fail_unplaced(std::string message) {
  if (failed_) return false;
  failed_ = true;
  error_ = JsonError{std::move(message), 0, 0};
  return false;
}

bool JsonReader::read_literal(std::string_view rest) {
  for (const char expected : rest) {
    if (pos_ == end_) return fail("EOF while parsing a value");
    // The byte is consumed before the comparison, so the refusal is placed on the first wrong
    // letter: "nux" is refused at column 3.
    if (data_[pos_++] != expected) return fail("expected ident");
  }
  return true;
}

bool JsonReader::read_null() {
  if (failed_) return false;
  ++pos_;
  return read_literal("ull");
}

bool JsonReader::read_bool(bool& value) {
  if (failed_) return false;
  // Any first byte other than 't' counts as the start of "false", so the call is valid only after
  // `peek` reported a boolean.
  value = data_[pos_++] == 't';
  return read_literal(value ? "rue" : "alse");
}

bool JsonReader::read_number(JsonNumber& number) {
  if (failed_) return false;
  const std::size_t start = pos_;
  const bool negative = data_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ == end_) return fail("invalid number");
  std::uint64_t magnitude = 0;
  bool wide = false;  // beyond 64 bits: read as a float
  const char first = data_[pos_];
  if (first == '0') {
    ++pos_;
    // A leading zero stands alone, so "01" is refused at its second digit.
    if (pos_ < end_ && is_digit(data_[pos_])) return fail_at_next("invalid number");
  } else if (is_digit(first)) {
    // Nineteen digits always fit 64 bits; only a twentieth needs the overflow test.
    const std::size_t digits_start = pos_;
    while (pos_ < end_ && is_digit(data_[pos_]) && pos_ - digits_start < 19) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(data_[pos_] - '0');
      ++pos_;
    }
    while (pos_ < end_ && is_digit(data_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(data_[pos_] - '0');
      // Tests magnitude * 10 + digit against the maximum without overflowing. With magnitude
      // 1844674407370955161, a last digit 5 still fits and gives 2^64 - 1, while 6 sets `wide`.
      // Once set, the remaining digits are only stepped over, since the value is later read from
      // the text.
      if (wide || magnitude > (UINT64_MAX - digit) / 10) {
        wide = true;
      } else {
        magnitude = magnitude * 10 + digit;
      }
      ++pos_;
    }
  } else {
    ++pos_;
    return fail("invalid number");
  }
  bool floating = wide;
  if (pos_ < end_ && data_[pos_] == '.') {
    floating = true;
    ++pos_;
    if (pos_ == end_) return fail_at_next("EOF while parsing a value");
    if (!is_digit(data_[pos_])) return fail_at_next("invalid number");
    while (pos_ < end_ && is_digit(data_[pos_])) ++pos_;
  }
  if (pos_ < end_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    floating = true;
    ++pos_;
    if (pos_ < end_ && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    if (pos_ == end_) return fail("EOF while parsing a value");
    if (!is_digit(data_[pos_])) {
      ++pos_;
      return fail("invalid number");
    }
    while (pos_ < end_ && is_digit(data_[pos_])) ++pos_;
  }
  // Taken before the form is decided, because the float conversion below works on exactly this
  // span, sign included.
  number.text = std::string_view(data_ + start, pos_ - start);
  if (!floating) {
    if (!negative) {
      number.form = JsonNumber::Form::non_negative;
      number.u = magnitude;
      return true;
    }
    if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
      number.form = JsonNumber::Form::negative;
      // The unsigned negation wraps to the two's complement pattern, so 2^63 becomes the smallest
      // 64-bit integer without a signed overflow.
      number.i = static_cast<std::int64_t>(0 - magnitude);
      return true;
    }
    // "-0" and integers below -2^63 are floats.
  }
  number.form = JsonNumber::Form::floating;
  double value = 0.0;
  const auto [end, ec] =
      std::from_chars(number.text.data(), number.text.data() + number.text.size(), value);
  // `from_chars` reports too large and too small with the same code and leaves `value` untouched.
  // A number too small for a double, such as "-1e-400", is accepted as a zero that keeps its sign.
  if (ec == std::errc::result_out_of_range) {
    if (overflows(number.text)) return fail("number out of range");
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != number.text.data() + number.text.size()) {
    return fail("invalid number");
  }
  number.d = value;
  return true;
}

bool JsonReader::read_string(std::string_view& value) {
  if (failed_) return false;
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  bool ascii = true;
  while (pos_ < end_) {
    const auto c = static_cast<unsigned char>(data_[pos_]);
    if (c == '"') {
      // The UTF-8 check is put off to the closing quote and skipped for pure ASCII, so common
      // strings are passed over once. A refusal is therefore placed at the closing quote, not at
      // the bad byte.
      if (!ascii && check_utf8_ && !valid_utf8(reinterpret_cast<const unsigned char*>(data_ + start),
                                reinterpret_cast<const unsigned char*>(data_ + pos_))) {
        ++pos_;
        return fail("invalid unicode code point");
      }
      value = std::string_view(data_ + start, pos_ - start);
      ++pos_;
      return true;
    }
    // `pos_` still stands on the backslash, and the slow path counts on that.
    if (c == '\\') return read_string_slow(start, value);
    if (c < 0x20) {
      ++pos_;
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c >= 0x80) ascii = false;
    ++pos_;
  }
  return fail("EOF while parsing a string");
}

// Entered with `pos_` on the first backslash. Plain bytes are copied in runs: each escape first
// flushes the run before it, then appends its decoded form. The resulting view points into
// `scratch_`, so the next string with an escape overwrites it.
bool JsonReader::read_string_slow(std::size_t start, std::string_view& value) {
  scratch_.assign(data_ + start, pos_ - start);
  bool ascii = true;
  std::size_t run = pos_;  // start of the current run of plain bytes
  // The caller's `ascii` flag is not passed on, so the prefix is examined again.
  for (const char* p = data_ + start; p < data_ + pos_; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) ascii = false;
  }
  while (pos_ < end_) {
    const auto c = static_cast<unsigned char>(data_[pos_]);
    if (c == '"') {
      // Checks the raw input from the opening quote on, not the decoded text. Escapes are ASCII in
      // the input, so they cannot hide or complete a broken sequence.
      if (!ascii && check_utf8_ && !valid_utf8(reinterpret_cast<const unsigned char*>(data_ + start),
                                reinterpret_cast<const unsigned char*>(data_ + pos_))) {
        ++pos_;
        return fail("invalid unicode code point");
      }
      scratch_.append(data_ + run, pos_ - run);
      value = scratch_;
      ++pos_;
      return true;
    }
    if (c == '\\') {
      scratch_.append(data_ + run, pos_ - run);
      ++pos_;
      if (!read_escape()) return false;
      // The next run starts after the escape; otherwise its raw characters would be copied beside
      // the decoded ones.
      run = pos_;
      continue;
    }
    if (c < 0x20) {
      ++pos_;
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c >= 0x80) ascii = false;
    ++pos_;
  }
  return fail("EOF while parsing a string");
}

bool JsonReader::read_hex4(std::uint32_t& code) {
  if (end_ - pos_ < 4) {
    // Moving to the end places the refusal at the last byte of the text rather than at the escape.
    pos_ = end_;
    return fail("EOF while parsing a string");
  }
  code = 0;
  for (int k = 0; k < 4; ++k) {
    const int v = hex_value(data_[pos_++]);
    if (v < 0) return fail("invalid escape");
    code = code * 16 + static_cast<std::uint32_t>(v);
  }
  return true;
}

bool JsonReader::read_escape() {
  if (pos_ == end_) return fail("EOF while parsing a string");
  const char c = data_[pos_++];
  switch (c) {
    case '"':
      scratch_ += '"';
      return true;
    case '\\':
      scratch_ += '\\';
      return true;
    case '/':
      scratch_ += '/';
      return true;
    case 'b':
      scratch_ += '\b';
      return true;
    case 'f':
      scratch_ += '\f';
      return true;
    case 'n':
      scratch_ += '\n';
      return true;
    case 'r':
      scratch_ += '\r';
      return true;
    case 't':
      scratch_ += '\t';
      return true;
    case 'u': {
      std::uint32_t code = 0;
      if (!read_hex4(code)) return false;
      // The surrogate refusals name the pair as a whole: a trailing surrogate without its
      // leading one is as lone as a leading one without its partner.
      if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone leading surrogate in hex escape");
      if (code >= 0xD800 && code <= 0xDBFF) {
        // A leading surrogate must be followed by an escaped trailing one.
        if (pos_ == end_) return fail("EOF while parsing a string");
        if (data_[pos_] != '\\') return fail_at_next("unexpected end of hex escape");
        ++pos_;
        if (pos_ == end_) return fail("EOF while parsing a string");
        if (data_[pos_] != 'u') return fail("unexpected end of hex escape");
        ++pos_;
        std::uint32_t low = 0;
        if (!read_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
        // Each half carries ten bits: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      append_utf8(scratch_, code);
      return true;
    }
    default:
      return fail("invalid escape");
  }
}

bool JsonReader::open_container() {
  // Level 127 is the deepest that opens, which also keeps `depth_` a valid index into `first_`.
  // The bracket is not consumed yet, so the refusal points at it.
  if (depth_ + 1 >= kDepthLimit) return fail_at_next("recursion limit exceeded");
  ++depth_;
  // Must be set anew each time, since an earlier container at the same level has left its flag
  // cleared; `next_item` would then demand a comma before the first item.
  first_[depth_] = 1;
  ++pos_;
  return true;
}

bool JsonReader::begin_array() {
  if (failed_) return false;
  return open_container();
}

bool JsonReader::begin_object() {
  if (failed_) return false;
  return open_container();
}

bool JsonReader::next_key(std::string_view& key, bool& more) {
  char c = 0;
  if (!next_item('}', "EOF while parsing an object", "expected `,` or `}`", c, more)) return false;
  if (!more) return true;
  if (c != '"') return fail_at_next("key must be a string");
  // `next_item` left the cursor on the opening quote, as `read_string` requires. A key with an
  // escape lives in `scratch_`, so a caller must use or copy it before reading a string value.
  return read_string(key);
}

bool JsonReader::end_array() {
  if (failed_) return false;
  char c = 0;
  if (!skip_space_and_peek(c)) return fail_at_next("EOF while parsing a list");
  if (c == ']') {
    ++pos_;
    --depth_;
    return true;
  }
  if (c == ',') {
    ++pos_;
    // A comma directly before the bracket is a trailing comma. In other cases the cursor is now on
    // the extra value, or at the end of the text, and the refusal below is placed there.
    if (skip_space_and_peek(c) && c == ']') return fail_at_next("trailing comma");
  }
  return fail_at_next("trailing characters");
}

bool JsonReader::try_read_integer_array(std::uint64_t* values, std::size_t count,
                                        bool allow_negative, bool& done) {
  done = false;
  if (failed_) return false;
  // An empty array or one nested too deep is left to the general way, which gives the proper
  // recursion refusal.
  if (count == 0 || depth_ + 1 >= kDepthLimit) return true;
  // Works on a local pointer and stores `pos_` only on full success, so giving up needs no rewind.
  // `values` may already be partly written by then and means something only when `done` is true.
  const char* p = data_ + pos_;
  const char* const end = data_ + end_;
  if (p == end || *p != '[') return true;
  ++p;
  for (std::size_t i = 0; i < count; ++i) {
    bool negative = false;
    if (p < end && *p == '-') {
      if (!allow_negative) return true;
      negative = true;
      ++p;
    }
    const char* const digits = p;
    std::uint64_t magnitude = 0;
    while (p < end && is_digit(*p) && p - digits < 19) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
      ++p;
    }
    const std::ptrdiff_t n = p - digits;
    // No digit, a leading zero, a twentieth digit or the end of the text: the general way.
    if (n == 0 || (n > 1 && *digits == '0') || p == end || is_digit(*p)) return true;
    // The last element must be followed by the bracket and the others by a comma. This also turns
    // away white space, fractions, exponents and a wrong element count.
    if (*p != (i + 1 == count ? ']' : ',')) return true;
    ++p;
    if (negative) {
      // "-0" is a float, and below -2^63 no 64-bit integer.
      if (magnitude == 0 || magnitude > (std::uint64_t{1} << 63)) return true;
      // Stored as the two's complement pattern: -2 becomes 2^64 - 2, which the caller converts
      // back to a signed value.
      values[i] = 0 - magnitude;
    } else {
      // A signed element takes no value above 2^63 - 1.
      if (allow_negative && magnitude > (std::uint64_t{1} << 63) - 1) return true;
      values[i] = magnitude;
    }
  }
  pos_ = static_cast<std::size_t>(p - data_);
  done = true;
  return true;
}

bool JsonReader::try_end_array(bool& closed) {
  if (failed_) return false;
  char c = 0;
  // The end of the text also gives `closed` false; the next reading call then reports it.
  closed = skip_space_and_peek(c) && c == ']';
  if (closed) {
    ++pos_;
    --depth_;
  }
  return true;
}

bool JsonReader::end_object(bool& extra) {
  if (failed_) return false;
  char c = 0;
  if (!skip_space_and_peek(c)) return fail_at_next("EOF while parsing an object");
  if (c == '}') {
    ++pos_;
    --depth_;
    extra = false;
    return true;
  }
  if (c == ',') {
    // The comma stays unread, so that `next_key` can take it as the separator before the further
    // member.
    extra = true;
    return true;
  }
  return fail_at_next("expected `,` or `}`");
}

bool JsonReader::skip_value() {
  Next next = JsonReader::Next::null;
  if (!peek(next)) return false;
  switch (next) {
    case Next::null:
      return read_null();
    case Next::boolean: {
      bool b = false;
      return read_bool(b);
    }
    case Next::number: {
      JsonNumber n;
      return read_number(n);
    }
    case Next::string: {
      std::string_view s;
      return read_string(s);
    }
    case Next::array: {
      if (!begin_array()) return false;
      for (;;) {
        bool more = false;
        if (!next_element(more)) return false;
        if (!more) return true;
        // Recursion is bounded by the nesting limit that `begin_array` and `begin_object` enforce.
        if (!skip_value()) return false;
      }
    }
    case Next::object: {
      if (!begin_object()) return false;
      for (;;) {
        std::string_view key;
        bool more = false;
        if (!next_key(key, more)) return false;
        if (!more) return true;
        if (!begin_member_value() || !skip_value()) return false;
      }
    }
  }
  return false;
}

bool JsonReader::skip_value_any_bytes() {
  check_utf8_ = false;
  const bool ok = skip_value();
  // Restored after a failure too, and only after the whole recursive walk, so keys and nested
  // strings are covered by the relaxed check.
  check_utf8_ = true;
  return ok;
}

bool JsonReader::finish() {
  if (failed_) return false;
  char c = 0;
  // Here a false result is the good case: nothing but white space was left.
  if (skip_space_and_peek(c)) return fail_at_next("trailing characters");
  return true;
}

}  // namespace hv::platform
