/*
 * Reads layouts from text or from a size-limited file and writes their compact text, reporting
 * both kinds of failure as one error type.
 */
#include "project/layout.hpp"

#include "project/store.hpp"

namespace hv::project {

std::expected<Layout, ProjectError> parse_layout(std::string_view text) {
  auto layout = platform::read_json<Layout>(text);
  if (!layout) return std::unexpected(ProjectError::InvalidJson{std::move(layout.error())});
  return std::move(*layout);
}

std::expected<Layout, ProjectError> read_layout_file(const std::string& path) {
  // The size limit applies before parsing, and a read error is passed on unchanged.
  auto bytes = read_limited(path, kMaxLayoutFileBytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return parse_layout(*bytes);
}

std::string layout_to_compact_text(const Layout& layout) {
  return platform::write_json_compact(layout);
}

}  // namespace hv::project
