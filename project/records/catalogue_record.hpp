// `PartRecord`: the catalogue record of one published revision of a part, as the parts client
// prints it (one per line) and as a pin's "part.json" holds it, and its strict reader.
//
// The reader checks the JSON form only: seven strings, each key exactly once and no other key,
// or an array of exactly seven strings; what the values must look like is checked by the parts
// library afterwards. Refusals are the record layer's texts followed by " at line L column C",
// for example "unknown field `x`, expected one of `id`, `revision`, `name`, `sha256`,
// `license`, `notice`, `source`", "duplicate field `id`", "missing field `name`",
// "invalid length 6, expected struct PartRecord with 7 elements",
// "invalid type: null, expected a string" and "trailing characters".
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"

namespace hv::records {

struct PartRecord {
  std::string id;        // the part id
  std::string revision;  // the revision id
  std::string name;      // the display name
  std::string sha256;    // of the revision's STEP model, 64 hexadecimal digits
  std::string license;   // the licence identifier
  std::string notice;    // the licence notice shown with the part
  std::string source;    // the link to the part's page
  friend bool operator==(const PartRecord&, const PartRecord&) = default;
};

constexpr auto json_shape(std::type_identity<PartRecord>) {
  using namespace platform::json;
  using P = PartRecord;
  return record<P>("PartRecord", field("id", &P::id), field("revision", &P::revision),
                   field("name", &P::name), field("sha256", &P::sha256),
                   field("license", &P::license), field("notice", &P::notice),
                   field("source", &P::source));
}

// One whole text (a catalogue line, or a "part.json"): one record, then only white space.
[[nodiscard]] std::expected<PartRecord, platform::JsonError> read_part_record(
    std::string_view text);

}  // namespace hv::records
