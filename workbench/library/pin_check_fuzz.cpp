// The check of one pin on bytes: the first line gives the folder names "ID REV", the rest is
// written as the pin's part.json (and, from its third line on, as model.step) in a fixed
// temporary project. A pin is Verified only with a key that keeps the identifier rule, a record
// that passes every check and names that key, and a model whose SHA-256 the record holds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/sha256.hpp"
#include "workbench/library/library_requests.hpp"

namespace {

struct Project {
  std::string folder;
  Project() {
    auto made = hv::platform::make_temporary_folder(hv::platform::temporary_root(), "pin-fuzz-");
    HV_CHECK(made.has_value(), "the fuzz project folder is made");
    folder = *made;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::library;
  namespace fs = std::filesystem;
  static const Project project;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = text.find('\n');
  const std::string_view names = text.substr(0, first);
  const std::string_view record = first == std::string_view::npos ? "" : text.substr(first + 1);
  const auto space = names.find(' ');
  const PartKey key{std::string(names.substr(0, space)),
                    space == std::string_view::npos ? "" : std::string(names.substr(space + 1))};
  // Only names that keep the identifier rule become folders, as in a scan.
  if (!is_part_id(key.id) || !is_part_id(key.revision)) return 0;
  const std::string pin = project.folder + "/parts/part-" + key.id + "/rev-" + key.revision;
  fs::create_directories(pin);
  const auto second = record.find('\n');
  const std::string model(second == std::string_view::npos ? "" : record.substr(second + 1));
  std::ofstream(pin + "/part.json", std::ios::binary | std::ios::trunc) << record;
  std::ofstream(pin + "/model.step", std::ios::binary | std::ios::trunc) << model;
  const PinCheck check = check_pin_files(key, pin + "/model.step");
  if (const auto* verified = std::get_if<PinCheck::Verified>(&check)) {
    HV_CHECK(check_part_record(verified->record).has_value(), "a verified record is valid");
    HV_CHECK(record_key(verified->record) == key, "a verified record names its pin");
    HV_CHECK(verified->record.sha256 == hv::platform::sha256_hex(model),
             "a verified model has the record's SHA-256");
  } else {
    HV_CHECK(!std::get<PinCheck::Failed>(check).message.empty(), "a failed pin says why");
  }
  std::error_code ignored;
  fs::remove_all(project.folder + "/parts", ignored);
  return 0;
}
