// The work packet: the one file through which an assignment travels between the owner and an
// assignee (work file, proposal, returned file). A `Packet` carries the assignment, the
// read-only `Interface`s of the declared fits that touch the assigned parts, and the assigned
// parts' definitions, all as they stood at the assignment's base revision.
//
// A packet file is the pretty text of the packet object followed by one line feed (the caller
// adds it). Every key is always written and required on reading; lists keep their order. The
// reader checks the JSON form only ("version" is any u16; its value, the parts and the
// interfaces are checked against the project by the caller). Refusals are the record layer's
// texts (platform/json_record.hpp) followed by " at line L column C", for example
// "missing field `interfaces`" or "invalid length 3, expected struct Packet with 4 elements".
// Writing into memory does not fail.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_record.hpp"
#include "project/records/model.hpp"
#include "project/records/task.hpp"

namespace hv::records {

// A declared fit with the pin's diameter and the plate's bore at the base revision.
struct Interface {
  Fit fit;
  std::uint32_t pin_um = 0;
  std::uint32_t bore_um = 0;
  friend bool operator==(const Interface&, const Interface&) = default;
};

constexpr auto json_shape(std::type_identity<Interface>) {
  using namespace platform::json;
  return record<Interface>("Interface", field("fit", &Interface::fit),
                           field("pin_um", &Interface::pin_um),
                           field("bore_um", &Interface::bore_um));
}

struct Packet {
  std::uint16_t version = 0;  // 1 in every packet this system writes
  Assignment assignment;
  std::vector<Interface> interfaces;  // in the model's order of fits
  std::vector<Component> parts;       // in the model's order of components
  friend bool operator==(const Packet&, const Packet&) = default;
};

constexpr auto json_shape(std::type_identity<Packet>) {
  using namespace platform::json;
  return record<Packet>("Packet", field("version", &Packet::version),
                        field("assignment", &Packet::assignment),
                        field("interfaces", &Packet::interfaces), field("parts", &Packet::parts));
}

// Writes the packet object into the writer (pretty for a file), without a final line feed.
void serialize_packet(platform::JsonWriter& writer, const Packet& packet);
// Writes one interface object into the writer.
void serialize_interface(platform::JsonWriter& writer, const Interface& interface);

// A whole packet file: one packet, white space around it and nothing else.
[[nodiscard]] std::expected<Packet, platform::JsonError> deserialize_packet(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<Packet, platform::JsonError> deserialize_packet(std::string_view text);
// One interface at the reader's position; the reader then stands after its value.
[[nodiscard]] std::expected<Interface, platform::JsonError> deserialize_interface(
    platform::JsonReader& reader);

}  // namespace hv::records
