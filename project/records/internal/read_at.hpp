// One record read at a reader's position, as a value: the shared body of the project records'
// `deserialize_*` entry points.
#pragma once

#include <expected>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"

namespace hv::records::internal {

// The record at the reader's position, or the reader's refusal; the reader then stands after the
// record's value (or at the refusal).
template <class T>
[[nodiscard]] std::expected<T, platform::JsonError> read_at(platform::JsonReader& reader) {
  T out{};
  if (!platform::read_json_at(reader, out)) return std::unexpected(reader.error());
  return out;
}

}  // namespace hv::records::internal
