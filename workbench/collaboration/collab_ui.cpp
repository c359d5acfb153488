#include "workbench/collaboration/collab_ui.hpp"

namespace hv::collaboration {

std::expected<CollabUi, std::string> CollabUi::start(std::string actor,
                                                     std::optional<std::string> project) {
  return CollabUi(std::move(actor), std::move(project));
}

}  // namespace hv::collaboration
