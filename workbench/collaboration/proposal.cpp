/*
 * Turns a packet into one editable millimetre text per dimension, and turns the edited texts back
 * into a packet. Each edit keeps the file's whole micrometre value beside its text, so a change is
 * found by comparing numbers, not spellings. The result is built in a copy that is dropped at the
 * first refusal, so the packet handed in stays as it was.
 */
#include "workbench/collaboration/proposal.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "project/records/queries.hpp"
#include "workbench/ui/micrometre_text.hpp"

namespace hv::collaboration {

std::vector<DimensionEdit> work_file_edits(const records::Packet& packet) {
  std::vector<DimensionEdit> edits;
  for (const records::Component& part : packet.parts) {
    for (const records::Dimension& d : records::shape_dimensions(part.shape)) {
      edits.push_back({part.id, ui::format_um_as_mm(d.value), std::string(d.name), d.value});
    }
  }
  return edits;
}

std::expected<records::Packet, std::string> build_proposal(const EditedWorkFile& work_file) {
  records::Packet proposal = work_file.packet;
  auto& parts = proposal.parts;
  // The cursor only moves forward, so a change that names a part before the last changed part
  // is not found: the edits are made in the parts' order.
  auto cursor = parts.begin();
  std::size_t changes = 0;
  for (const DimensionEdit& edit : work_file.edits) {
    const auto value = ui::parse_mm_to_um(edit.text);
    if (!value) {
      return std::unexpected(fmt::format("{}.{}: {}", edit.part, edit.dimension,
                                         ui::micrometre_text_error_text(value.error())));
    }
    // Skipped before the part lookup, so an unchanged edit neither moves the cursor nor needs its
    // part to exist.
    if (*value == edit.file_um) continue;
    const auto found = std::find_if(cursor, parts.end(),
                                    [&](const records::Component& c) { return c.id == edit.part; });
    if (found == parts.end()) {
      return std::unexpected(fmt::format("{} is not in the work file", edit.part));
    }
    auto shape = records::set_shape_dimension(found->shape, edit.dimension, *value);
    if (!shape) {
      return std::unexpected(fmt::format("{}.{} is not a dimension", edit.part, edit.dimension));
    }
    found->shape = std::move(*shape);
    ++changes;
    // Stays on the found part instead of the next one, so a second changed dimension of the same
    // part is still found.
    cursor = found;
  }
  if (changes == 0) return std::unexpected(std::string(kNothingToPropose));
  return proposal;
}

}  // namespace hv::collaboration
