#include "workbench/sketch/internal/shared_check.hpp"

namespace hv::sketch::internal {

std::optional<SharedCheckRefusal> run_shared_checks(const compute::Profile& profile) {
  static_cast<void>(profile);
  return std::nullopt;
}

}  // namespace hv::sketch::internal
