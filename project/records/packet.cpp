/*
 * Entry points that pass packets and interfaces to the JSON record layer, where the json_shape
 * declared for each type fixes its keys and their order.
 */
#include "project/records/packet.hpp"

#include "project/records/internal/read_at.hpp"

namespace hv::records {

using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

void serialize_packet(JsonWriter& writer, const Packet& packet) {
  platform::write_json(writer, packet);
}

void serialize_interface(JsonWriter& writer, const Interface& interface) {
  platform::write_json(writer, interface);
}

std::expected<Packet, JsonError> deserialize_packet(std::span<const std::uint8_t> bytes) {
  // Bytes and text are read as the same type, so both overloads accept and refuse alike.
  return platform::read_json<Packet>(bytes);
}

std::expected<Packet, JsonError> deserialize_packet(std::string_view text) {
  return platform::read_json<Packet>(text);
}

std::expected<Interface, JsonError> deserialize_interface(JsonReader& reader) {
  return internal::read_at<Interface>(reader);
}

}  // namespace hv::records
