#include "platform/desktop/unicode_icu.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <cstdint>

#include "platform/unicode.hpp"

namespace hv::desktop {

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
    // Full lower-casing at most triples the bytes of a character.
    std::string out(run.size() * 3 + 16, '\0');
    UErrorCode run_status = U_ZERO_ERROR;
    const std::int32_t n =
        map == nullptr ? -1
                       : ucasemap_utf8ToLower(map, out.data(), static_cast<std::int32_t>(out.size()),
                                              run.data(), static_cast<std::int32_t>(run.size()),
                                              &run_status);
    if (U_FAILURE(run_status) || n < 0 || static_cast<std::size_t>(n) > out.size()) {
      lowered += run;  // not reached for well-formed text; keep it as typed
      return;
    }
    lowered.append(out.data(), static_cast<std::size_t>(n));
  };
  // Well-formed runs go to ICU whole, so that context such as a final sigma is seen; the other
  // bytes are copied as they are.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const platform::DecodedChar c = platform::decode_utf8_at(text, i);
    if (!c.valid) {
      lower_run(text.substr(run_start, i - run_start));
      lowered += text[i];
      run_start = i + 1;
    }
    i += c.length;
  }
  lower_run(text.substr(run_start));
  if (map != nullptr) {
    ucasemap_close(map);
  }
  return lowered;
}

}  // namespace hv::desktop
