// Bytes as a --parts-site value: a refusal names the value; an accepted value begins with its
// origin, which holds "://".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/check.hpp"
#include "workbench/library/parts_site.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::library;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto valid = validate_parts_site(text);
  const std::string origin = parts_site_origin(text);
  if (!valid) {
    HV_CHECK(valid.error().starts_with("--parts-site \""), "a refusal quotes the value");
    return 0;
  }
  HV_CHECK(text.starts_with(origin), "an accepted value begins with its origin");
  HV_CHECK(origin.find("://") != std::string::npos, "an accepted value's origin holds ://");
  return 0;
}
