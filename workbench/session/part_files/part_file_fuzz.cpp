// Bytes as a part file: parse_part_file must refuse them cleanly or accept them, and an accepted
// file written again must give exactly the input's bytes, whatever its version. A file of version
// 4, 5 or 6 is the lowest version of its part (arcs and slots, features, a centerline), so its
// part saved again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "workbench/session/part_files/part_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto file = hv::part_files::parse_part_file(bytes);
  if (file) {
    const std::string written = hv::part_files::write_part_file(*file);
    HV_CHECK(written == std::string_view(reinterpret_cast<const char*>(data), size),
             "an accepted part file is written again byte for byte");
    (void)hv::part_files::part_file_summary(*file);
    const hv::sketch::Content part = hv::part_files::part_from_file(*file);
    if (file->index() >= 3) {
      const auto saved = hv::part_files::part_file_for_save(
          hv::part_files::part_file_id(*file), hv::part_files::part_file_revision(*file), part);
      HV_CHECK(saved.has_value() && *saved == *file,
               "an accepted version 4, 5 or 6 file is saved again as itself");
    }
  } else {
    HV_CHECK(!hv::part_files::part_file_error_text(file.error()).empty(),
             "every refusal of a part file has its text");
  }
  return 0;
}
