#pragma once

// A JSON array read with a bound on its length, for the list types that read themselves
// (`json::pull_reader`).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/json_record.hpp"

namespace hv::platform {

// Reads a JSON array of at most `limit` elements into `out` (a std::vector or a type derived from
// one), for the readers of their own: another type is refused as "a list of at most {limit}
// {what}", and the element past the limit is refused where it stands, "more than {limit}
// {what}". Each element is read before it is counted, so a malformed one reports its own fault.
template <class List>
[[nodiscard]] bool read_bounded_list_at(JsonReader& reader, List& out, std::size_t limit,
                                        std::string_view what) {
  JsonReader::Next next = JsonReader::Next::null;
  if (!reader.peek(next)) return false;
  const std::string bound = std::to_string(limit) + " " + std::string(what);
  if (next != JsonReader::Next::array) {
    return refuse_json_type(reader, "a list of at most " + bound);
  }
  if (!reader.begin_array()) return false;
  out.clear();
  for (;;) {
    bool more = false;
    if (!reader.next_element(more)) return false;
    if (!more) return true;
    if (!read_json_at(reader, out.emplace_back())) return false;
    if (out.size() > limit) return reader.fail("more than " + bound);
  }
}

}  // namespace hv::platform
