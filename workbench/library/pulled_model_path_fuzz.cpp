// Bytes as the reply of a pull, against a fixed project in a temporary folder that holds the pin
// of bracket-12 r3 and one of another part: an accepted reply gives exactly the pin's built path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "platform/file.hpp"
#include "workbench/library/part_record.hpp"

namespace {

struct Project {
  std::string folder;
  std::string model;
  Project() {
    namespace fs = std::filesystem;
    auto made = hv::platform::make_temporary_folder(hv::platform::temporary_root(), "pulled-fuzz-");
    HV_CHECK(made.has_value(), "the fuzz project folder is made");
    folder = *made;
    model = folder + "/parts/part-bracket-12/rev-r3/model.step";
    fs::create_directories(fs::path(model).parent_path());
    fs::create_directories(folder + "/parts/part-b/rev-1");
    std::ofstream(model) << "ISO-10303-21;";
    std::ofstream(folder + "/parts/part-b/rev-1/model.step") << "ISO-10303-21;";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::library;
  static const Project project;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto path = read_pulled_model_path(text, project.folder, PartKey{"bracket-12", "r3"});
  if (!path) {
    HV_CHECK(std::holds_alternative<PartsClientError::UnexpectedOutput>(path.error()),
             "a refused reply is unexpected output");
    return 0;
  }
  HV_CHECK(*path == project.model, "an accepted reply gives the pin's model path");
  return 0;
}
