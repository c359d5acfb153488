// A contributor's open work file with one editable millimetre text per dimension, and the
// proposal built from it: the work file's packet with the changed dimensions set and nothing
// else changed.
//
// build_proposal refuses with one sentence: "{part}.{key}: {parse refusal}" for a text that is
// not a dimension value, "{part} is not in the work file" for a change of a part that is not
// found at or after the previous change's part, "{part}.{key} is not a dimension" for a key the
// part's kind has no dimension of, and "No dimension changed: there is nothing to propose." when
// every value is the work file's.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "project/records/packet.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kNothingToPropose =
    "No dimension changed: there is nothing to propose.";

// One editable dimension of a work file part.
struct DimensionEdit {
  std::string part;       // the component id
  std::string text;       // the millimetre text as typed
  std::string dimension;  // "width_um", "height_um", "depth_um", "bore_um", "diameter_um", "length_um"
  std::uint32_t file_um = 0;  // the value in the work file
  friend bool operator==(const DimensionEdit&, const DimensionEdit&) = default;
};

struct EditedWorkFile {
  std::string path;
  records::Packet packet;  // as read
  std::vector<DimensionEdit> edits;
  friend bool operator==(const EditedWorkFile&, const EditedWorkFile&) = default;
};

// One edit per dimension of each part, in the parts' order and each shape's dimension order,
// its text the value in millimetres.
[[nodiscard]] std::vector<DimensionEdit> work_file_edits(const records::Packet& packet);

// The proposal packet, or the sentence saying why there is none. The edits are checked in order
// and the first refusal decides; a part is looked up from the last changed part onward only.
[[nodiscard]] std::expected<records::Packet, std::string> build_proposal(
    const EditedWorkFile& work_file);

}  // namespace hv::collaboration
