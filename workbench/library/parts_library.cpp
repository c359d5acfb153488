#include "workbench/library/parts_library.hpp"

#include "platform/paths.hpp"
#include "workbench/library/parts_site.hpp"

namespace hv::library {

PartsLibrary::PartsLibrary(LibrarySetup client, std::optional<std::string> site,
                           std::optional<std::string> project)
    : client_(std::move(client)),
      site_(std::move(site)),
      project_(std::move(project)),
      project_exists_(project_ && platform::is_existing_folder(*project_)) {}

std::optional<std::string> PartsLibrary::refusal() const {
  if (const auto* r = std::get_if<RefusingClient>(&client_)) return r->sentence;
  return std::nullopt;
}

void PartsLibrary::scan_pins_at_start() {
  if (project_ && !request_running()) pin_scan_ = PinScan::scanning;
}

}  // namespace hv::library
