/*
 * Each call raises its own counter and formats it after the shared tag, so the two series advance
 * independently.
 */
#include "workbench/session/id_source.hpp"

#include <fmt/format.h>

namespace hv::session {

std::string IdSource::next_document_id() {
  ++documents_;
  return fmt::format("D-{}-{:03}", tag_, documents_);
}

std::string IdSource::next_request_id() {
  ++requests_;
  return fmt::format("R-{}-{:04}", tag_, requests_);
}

}  // namespace hv::session
