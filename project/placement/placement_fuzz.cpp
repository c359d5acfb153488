// Feeds arbitrary bytes to the layout reader and places every layout it accepts against one fixed
// model, once as read and once with the model's own graph fingerprint put in, so that the checks
// of every group, slot and transform see outside data. A placement that succeeds is expanded. No
// input may abort; an accepted layout, written compact, must read back equal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "project/placement/layout.hpp"
#include "project/placement/placement.hpp"
#include "project/records/journal.hpp"

namespace {

using namespace hv::records;
using namespace hv::placement;

// "A" holds the sub-assembly "C" twice and the pin "P"; "C" holds "P" and the plate "L".
const Model& fixed_model() {
  static const Model model{"A",
                           {{"A", Shape::Assembly{{"C", "P", "C"}}},
                            {"C", Shape::Assembly{{"P", "L"}}},
                            {"L", Shape::Plate{10000, 10000, 2000, 6500}},
                            {"P", Shape::Pin{6000, 20000}}},
                           {}};
  return model;
}

void place(const Layout& layout) {
  auto placed = place_layout(fixed_model(), layout, "fuzz");
  if (!placed) return;
  HV_CHECK(placed->occurrences == 8, "the fixed model has eight occurrences");
  const auto list = expand_occurrences(*placed);
  if (list) HV_CHECK(list->size() == 8, "every occurrence is listed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto layout = parse_layout(text);
  if (!layout) return 0;
  const std::string compact = layout_to_compact_text(*layout);
  const auto back = parse_layout(compact);
  HV_CHECK(back.has_value() && *back == *layout, "a written layout reads back equal");
  place(*layout);
  static const std::string fingerprint = graph_fingerprint(fixed_model());
  layout->graph_sha256 = fingerprint;
  layout->version = 1;
  place(*layout);
  return 0;
}
