#include "platform/unicode_icu.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace hv::platform {

std::vector<Utf8Char> decode_utf8(std::string_view text) {
  std::vector<Utf8Char> chars;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto size = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < size) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, size, c);
    if (c < 0) {
      // One invalid byte at a time, so the next byte is read afresh.
      chars.push_back({U'\uFFFD', static_cast<std::size_t>(start), 1, false});
      i = start + 1;
      continue;
    }
    chars.push_back({static_cast<char32_t>(c), static_cast<std::size_t>(start),
                     static_cast<std::size_t>(i - start), true});
  }
  return chars;
}

bool is_white_space(char32_t code_point) noexcept {
  return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0;
}

bool is_alphabetic(char32_t code_point) noexcept {
  return u_isUAlphabetic(static_cast<UChar32>(code_point)) != 0;
}

std::string lower_case(std::string_view text) {
  std::string lowered;
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);  // "" is the root locale
  const auto lower_run = [&](std::string_view run) {
    if (run.empty()) {
      return;
    }
    std::string out(run.size() * 3 + 16, '\0');
    UErrorCode run_status = U_ZERO_ERROR;
    const std::int32_t n =
        map == nullptr ? -1
                       : ucasemap_utf8ToLower(map, out.data(), static_cast<std::int32_t>(out.size()),
                                              run.data(), static_cast<std::int32_t>(run.size()),
                                              &run_status);
    if (U_FAILURE(run_status) || n < 0 || static_cast<std::size_t>(n) > out.size()) {
      lowered += run;  // cannot happen for valid text within the buffer; keep it as typed
      return;
    }
    lowered.append(out.data(), static_cast<std::size_t>(n));
  };
  // Valid runs go to ICU whole, so context such as a final sigma is seen; invalid bytes are
  // copied as they are.
  std::size_t run_start = 0;
  for (const Utf8Char& c : decode_utf8(text)) {
    if (!c.valid) {
      lower_run(text.substr(run_start, c.offset - run_start));
      lowered += text.substr(c.offset, 1);
      run_start = c.offset + 1;
    }
  }
  lower_run(text.substr(run_start));
  if (map != nullptr) {
    ucasemap_close(map);
  }
  return lowered;
}

}  // namespace hv::platform
