// Arbitrary text as a search and as a record's name: no term holds White_Space, lower-casing a
// term again changes nothing, and matching never fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "platform/desktop/unicode_icu.hpp"
#include "platform/unicode.hpp"
#include "workbench/library/library_texts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::library;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The properties below are checked for valid UTF-8 only; other input ends the run normally.
  if (!hv::platform::is_valid_utf8(text)) return 0;
  const auto terms = search_terms(text);
  for (const std::string& term : terms) {
    HV_CHECK(!term.empty(), "no term is empty");
    for (std::size_t i = 0; i < term.size();) {
      const auto d = hv::platform::decode_utf8_at(term, i);
      HV_CHECK(!hv::platform::is_white_space(d.code_point), "no term holds White_Space");
      i += d.length;
    }
    HV_CHECK(hv::desktop::lower_case(term) == term, "a term is lower case already");
  }
  // The input that gave the terms is also the record's name, so terms and record come from the
  // same text.
  const PartRecord record{"part-1", "1", std::string(text), std::string(64, 'a'), "MIT", "N",
                          "https://s"};
  const bool matches = part_matches_search(record, terms);
  // Whether the record matches is left open; what counts is that matching on the record and
  // matching on its search key give the same answer.
  HV_CHECK(matches == key_matches_search(record_search_key(record), terms),
           "both matchers agree");
  HV_CHECK(part_matches_search(record, {}), "no terms match every record");
  return 0;
}
