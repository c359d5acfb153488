/*
 * Checks that a packet's dimensions become edits in part order, and that edited texts become
 * either a whole packet or one exact refusal sentence. Both tests start from the same two-part
 * packet. The second runs a table of edits, each on a freshly opened work file, so no row can
 * affect another. Its rows pick edits by position and so rely on the order that the first test
 * fixes.
 */
#include "workbench/collaboration/proposal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hv::collaboration {
namespace {

using records::Shape;

// A work file of agent-1 for the plate and the pin of a hinge, the pin 8 mm in a bore of 8.5 mm.
records::Packet plate_and_pin() {
  return {1,
          {"a1b2c3d4e5f6a7b8", "r0", "agent-1", {"plate", "pin"}, {"hinge"}, {{"x9", "agent-2"}}},
          {{{"pin", "plate", 100}, 8000, 8500}},
          {{"plate", Shape::Plate{40000, 20000, 5000, 8500}}, {"pin", Shape::Pin{8000, 20000}}}};
}

EditedWorkFile opened(records::Packet packet) {
  // Taken before the packet is moved. Inside the braces below, which are evaluated left to right,
  // the edits would be read from a packet already moved from.
  std::vector<DimensionEdit> edits = work_file_edits(packet);
  return {"/w/pin.json", std::move(packet), std::move(edits)};
}

TEST(CollabProposal, OneEditPerDimensionInThePartsOrder) {
  const std::vector<DimensionEdit> expected = {
      {"plate", "40", "width_um", 40000}, {"plate", "20", "height_um", 20000},
      {"plate", "5", "depth_um", 5000},   {"plate", "8.5", "bore_um", 8500},
      {"pin", "8", "diameter_um", 8000},  {"pin", "20", "length_um", 20000},
  };
  EXPECT_EQ(work_file_edits(plate_and_pin()), expected);
  records::Packet with_assembly = plate_and_pin();
  // An assembly in front adds no edits, so the same six are expected and they still begin with the
  // plate.
  with_assembly.parts.insert(with_assembly.parts.begin(), {"hinge", Shape::Assembly{{"plate"}}});
  EXPECT_EQ(work_file_edits(with_assembly), expected);
}

TEST(CollabProposal, BuildProposal) {
  // Positions in the list the first test expects: the plate takes 0 to 3 with its width first, the
  // pin takes 4 and 5.
  constexpr std::size_t kWidth = 0;
  constexpr std::size_t kDiameter = 4;
  constexpr std::size_t kLength = 5;
  // The work file's packet with the pin's shape replaced.
  const auto with_pin = [](std::uint32_t diameter, std::uint32_t length,
                           std::uint32_t width = 40000) {
    records::Packet p = plate_and_pin();
    // Relies on the plate being the first part and the pin the second, as plate_and_pin builds
    // them.
    p.parts[0].shape = Shape::Plate{width, 20000, 5000, 8500};
    p.parts[1].shape = Shape::Pin{diameter, length};
    return p;
  };
  struct Row {
    const char* name;
    std::function<void(EditedWorkFile&)> edit;
    // Set when a packet is expected; otherwise refusal holds the exact sentence.
    std::optional<records::Packet> proposal;
    std::string refusal;
  };
  const Row rows[] = {
      {"the pin's diameter", [&](EditedWorkFile& w) { w.edits[kDiameter].text = "8.2"; },
       with_pin(8200, 20000), ""},
      {"the same value written otherwise",
       [&](EditedWorkFile& w) {
         w.edits[kDiameter].text = "8.000 mm";
         w.edits[kLength].text = " 20.0 ";
       },
       std::nullopt, "No dimension changed: there is nothing to propose."},
      {"nothing edited", [](EditedWorkFile&) {}, std::nullopt,
       "No dimension changed: there is nothing to propose."},
      {"an empty text after a valid change",
       [&](EditedWorkFile& w) {
         // This change is valid but is lost with the refusal of the next one: there is no partial
         // proposal.
         w.edits[kDiameter].text = "8.2";
         w.edits[kLength].text = "";
       },
       std::nullopt, "pin.length_um: Enter a value in mm."},
      {"four decimals", [&](EditedWorkFile& w) { w.edits[kDiameter].text = "8.2345"; },
       std::nullopt,
       "pin.diameter_um: At most three decimals (1 \u00b5m). Finer values are refused, not "
       "rounded."},
      {"both parts and two dimensions of one, in the parts' order",
       [&](EditedWorkFile& w) {
         w.edits[kWidth].text = "41";
         w.edits[kDiameter].text = "8.2";
         w.edits[kLength].text = "21.5mm";
       },
       with_pin(8200, 21500, 41000), ""},
      {"a change of a part before the last changed one",
       [&](EditedWorkFile& w) {
         // The pin's change puts the cursor on the second part, so the plate, although in the
         // packet, now lies behind it.
         w.edits = {{"pin", "8.2", "diameter_um", 8000}, {"plate", "41", "width_um", 40000}};
       },
       std::nullopt, "plate is not in the work file"},
      {"a part the work file does not hold",
       [&](EditedWorkFile& w) { w.edits.push_back({"stud", "3", "length_um", 2000}); },
       std::nullopt, "stud is not in the work file"},
      {"a dimension the kind does not have",
       [&](EditedWorkFile& w) { w.edits.push_back({"pin", "7", "bore_um", 8000}); },
       std::nullopt, "pin.bore_um is not a dimension"},
      {"no parts, a changed edit",
       [](EditedWorkFile& w) {
         w.packet.parts.clear();
         w.edits = {{"p", "8.2", "diameter_um", 8000}};
       },
       std::nullopt, "p is not in the work file"},
      {"no parts, an unchanged edit",
       [](EditedWorkFile& w) {
         w.packet.parts.clear();
         // 8 mm equals 8000, so the part is never looked up and its absence goes unmentioned.
         w.edits = {{"p", "8", "diameter_um", 8000}};
       },
       std::nullopt, "No dimension changed: there is nothing to propose."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EditedWorkFile work = opened(plate_and_pin());
    row.edit(work);
    // Copied after the row's edit, to show that building leaves its input unchanged.
    const EditedWorkFile before = work;
    const auto built = build_proposal(work);
    EXPECT_EQ(work, before);
    if (row.proposal) {
      // ASSERT leaves the test here, because the packet may be read only when there is one.
      ASSERT_TRUE(built.has_value()) << built.error();
      EXPECT_EQ(*built, *row.proposal);
    } else {
      ASSERT_FALSE(built.has_value());
      EXPECT_EQ(built.error(), row.refusal);
    }
  }
}

}  // namespace
}  // namespace hv::collaboration
