// Bytes as a work file and as a model file: the packet reader and the checks of an opened work
// file refuse them with a sentence or accept them, and an accepted packet written in its file
// form reads back to the same packet, whose file form is the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "workbench/collaboration/work_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::collaboration;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = "/w/a.json";
  if (size <= kMaxWorkFileBytes) {
    const auto packet = parse_packet_file(path, bytes);
    if (packet) {
      (void)check_work_file(*packet);
      const std::string written = packet_file_bytes(*packet);
      const auto again = parse_packet_file(path, written);
      HV_CHECK(again.has_value() && *again == *packet, "a written packet reads back the same");
      HV_CHECK(packet_file_bytes(*again) == written, "a packet's file form is stable");
    } else {
      HV_CHECK(packet.error().text.starts_with(path + " is not a valid file of this kind ("),
               "a packet refusal names the file");
    }
    const auto model = parse_model_bytes(path, bytes);
    HV_CHECK(model.has_value() ||
                 model.error().text.ends_with("); refused whole."),
             "a model refusal is whole");
  }
  return 0;
}
