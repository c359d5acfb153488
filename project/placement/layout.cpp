/*
 * Parses assembly layouts from text or from a size-limited file and gives their compact text,
 * turning JSON errors into the records' error type.
 */
#include "project/placement/layout.hpp"

#include "project/workflow/store.hpp"

namespace hv::placement {

std::expected<Layout, records::ProjectError> parse_layout(std::string_view text) {
  auto layout = platform::read_json<Layout>(text);
  if (!layout)
    return std::unexpected(records::ProjectError::InvalidJson{std::move(layout.error())});
  return std::move(*layout);
}

std::expected<Layout, records::ProjectError> read_layout_file(const std::string& path) {
  auto bytes = workflow::read_limited(path, kMaxLayoutFileBytes);
  // A refused read ends here with its own error, so only complete contents reach the parser.
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return parse_layout(*bytes);
}

std::string layout_to_compact_text(const Layout& layout) {
  return platform::write_json_compact(layout);
}

}  // namespace hv::placement
