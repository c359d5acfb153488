// The ID source: document IDs "D-<tag>-001" and request IDs "R-<tag>-0001" of one run.
//
// Each counter is raised before it is used, so the first numbers are 001 and 0001; the padding
// is a minimum width (the thousandth document is -1000).
#pragma once

#include <cstdint>
#include <string>

namespace hv::session {

class IdSource {
 public:
  explicit IdSource(std::string tag) : tag_(std::move(tag)) {}

  [[nodiscard]] std::string next_document_id();
  [[nodiscard]] std::string next_request_id();

 private:
  std::string tag_;
  std::uint64_t requests_ = 0;
  std::uint32_t documents_ = 0;
};

}  // namespace hv::session
