#include "workbench/library/parts_library.hpp"

#include "platform/paths.hpp"
#include "workbench/library/parts_site.hpp"

namespace hv::library {

std::expected<ProcessClientSettings, std::string> ProcessClientSettings::check() const {
  if (!platform::is_absolute_path(interpreter) || !platform::is_absolute_path(script)) {
    return std::unexpected(std::string("The parts client needs absolute interpreter and script paths."));
  }
  if (project && !platform::is_absolute_path(*project)) {
    return std::unexpected(std::string("The project folder must be an absolute path."));
  }
  if (site) {
    if (auto valid = validate_parts_site(*site); !valid) return std::unexpected(valid.error());
  }
  return *this;
}

PartsLibrary::PartsLibrary(LibraryClient client, std::optional<std::string> site,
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
