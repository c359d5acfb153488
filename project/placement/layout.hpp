// The assembly layout file: for every assembly of a model, one slot per child with the child's
// transform relative to the assembly, and the placement of the root in the world. The file is
// read strictly and never written; the compact text of a `Layout` is only the input of its
// "layout" digest.
//
// `read_layout_file` refuses with `Invalid` "expected a regular file" (a folder, FIFO, device or
// socket; links are followed), `Invalid` "file exceeds size limit" (more than 1 MiB, unparsed),
// `Io` for any other failure to open or read, and `InvalidJson` with the record layer's text for
// a refused text: "missing field `slots`", "duplicate field `slots`", "unknown field `name`,
// expected `parent` or `slots`", "invalid length 2, expected an array of length 3",
// "invalid value: integer `256`, expected u8", "trailing characters" and the like, each followed
// by " at line L column C". Reading checks no id, rotation range or graph: placement does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_record.hpp"
#include "project/records/error.hpp"
#include "project/records/transform_record.hpp"

namespace hv::placement {

// The largest layout file read.
inline constexpr std::size_t kMaxLayoutFileBytes = 1048576;

// One use of a child inside its parent assembly.
struct Slot {
  std::string id;
  std::string child;
  records::Transform transform;
  friend bool operator==(const Slot&, const Slot&) = default;
};

constexpr auto json_shape(std::type_identity<Slot>) {
  using namespace platform::json;
  return record<Slot>("Slot", field("id", &Slot::id), field("child", &Slot::child),
                      field("transform", &Slot::transform));
}

// The slots of one assembly, slot k placing the assembly's k-th child.
struct Group {
  std::string parent;
  std::vector<Slot> slots;
  friend bool operator==(const Group&, const Group&) = default;
};

constexpr auto json_shape(std::type_identity<Group>) {
  using namespace platform::json;
  return record<Group>("Group", field("parent", &Group::parent), field("slots", &Group::slots));
}

struct Layout {
  std::uint16_t version = 0;
  std::string graph_sha256;  // the model graph's fingerprint, compared byte for byte
  records::Transform root;
  std::vector<Group> groups;  // one per assembly, by ascending parent id
  friend bool operator==(const Layout&, const Layout&) = default;
};

constexpr auto json_shape(std::type_identity<Layout>) {
  using namespace platform::json;
  return record<Layout>("Layout", field("version", &Layout::version),
                        field("graph_sha256", &Layout::graph_sha256), field("root", &Layout::root),
                        field("groups", &Layout::groups));
}

// One whole layout text: one value, then only white space.
[[nodiscard]] std::expected<Layout, records::ProjectError> parse_layout(std::string_view text);

// The layout file at `path`, read within `kMaxLayoutFileBytes` and parsed.
[[nodiscard]] std::expected<Layout, records::ProjectError> read_layout_file(
    const std::string& path);

// The compact canonical text, members in declaration order.
[[nodiscard]] std::string layout_to_compact_text(const Layout& layout);

}  // namespace hv::placement
