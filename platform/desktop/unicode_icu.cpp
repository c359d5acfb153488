#include "platform/desktop/unicode_icu.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <cstdint>

#include "platform/unicode.hpp"

namespace hv::desktop {

bool is_alphabetic(char32_t code_point) noexcept {
  return u_isUAlphabetic(static_cast<UChar32>(code_point)) != 0;
}

namespace {

using CaseMapping = std::int32_t (*)(const UCaseMap*, char*, std::int32_t, const char*,
                                     std::int32_t, UErrorCode*);

std::string map_case(std::string_view text, CaseMapping mapping) {
  std::string mapped;
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);  // "" is the root locale
  const auto map_run = [&](std::string_view run) {
    if (run.empty()) {
      return;
    }
    // Full case mapping at most triples the bytes of a character.
    std::string out(run.size() * 3 + 16, '\0');
    UErrorCode run_status = U_ZERO_ERROR;
    const std::int32_t n =
        map == nullptr ? -1
                       : mapping(map, out.data(), static_cast<std::int32_t>(out.size()), run.data(),
                                 static_cast<std::int32_t>(run.size()), &run_status);
    if (U_FAILURE(run_status) || n < 0 || static_cast<std::size_t>(n) > out.size()) {
      mapped += run;  // not reached for well-formed text; keep it as typed
      return;
    }
    mapped.append(out.data(), static_cast<std::size_t>(n));
  };
  // Well-formed runs go to ICU whole, so that context such as a final sigma is seen; the other
  // bytes are copied as they are.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const platform::DecodedChar c = platform::decode_utf8_at(text, i);
    if (!c.valid) {
      map_run(text.substr(run_start, i - run_start));
      mapped += text[i];
      run_start = i + 1;
    }
    i += c.length;
  }
  map_run(text.substr(run_start));
  if (map != nullptr) {
    ucasemap_close(map);
  }
  return mapped;
}

}  // namespace

std::string lower_case(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }

std::string upper_case(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }

}  // namespace hv::desktop
