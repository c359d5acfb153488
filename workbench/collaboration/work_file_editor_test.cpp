/*
 * Exercises the work file editor at three levels: its paging and dimension text functions through
 * tables, the widget through scripted headless frames, and drawn windows through their pixels. The
 * frame tests put an edited work file into the collaboration state, run passes and read the
 * outcome back from the accessibility registry, which a pass clears and fills again. One test runs
 * against a real service and follows a work file from its assignment to a saved proposal.
 * Dimensions are whole micrometres in the records and millimetre text in the edits, so 8200
 * appears as 8.2.
 */
#include "workbench/collaboration/work_file_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/testing/frame_script.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::collaboration {
namespace {

using namespace std::chrono_literals;
using internal::read_file;
using internal::ScratchFolder;
using internal::write_file;
using records::Shape;

// The numbers are micrometres: the pin is 8 mm across and 20 mm long, the plate 40 by 30 by 8 mm
// with an 8.4 mm bore.
const records::Shape kPin = Shape::Pin{8000, 20000};
const records::Shape kPlate = Shape::Plate{40000, 30000, 8000, 8400};
const records::Shape kBlock = Shape::Block{10000, 20000, 30000};
const records::Shape kAssembly = Shape::Assembly{{"a"}};

TEST(WorkFileEditor, PartPagingTable) {
  // The expected costs follow 22 points for a part plus 26 for each of its dimensions: the plate's
  // four give 22 + 4 * 26 = 126, the pin's two give 74. An assembly has no dimension to edit and
  // costs the bare 22.
  EXPECT_EQ(work_file_part_cost(kBlock), 100);
  EXPECT_EQ(work_file_part_cost(kPlate), 126);
  EXPECT_EQ(work_file_part_cost(kPin), 74);
  EXPECT_EQ(work_file_part_cost(kAssembly), 22);

  // The rows below hold spans over these vectors, so both must outlive the table.
  const std::vector<float> pins(5, 74);
  const std::vector<float> plate_then_pins = {126, 74, 74};
  struct Row {
    const char* name;
    std::span<const float> costs;
    float space;
    std::uint64_t offset;
    // The index of the first part on the page, then the number of parts on it.
    PartPage page;
    bool buttons;
  };
  // Four pins would need 4 * 74 = 296 of the 320 points, yet the expected page has three: when the
  // parts do not fit together, some of the space is not given to parts. An offset of 7 among five
  // parts falls back to the last one. A part of 126 points in a space of 100 still gets a page of
  // its own, since an empty page would leave Next parts stuck.
  const Row rows[] = {
      {"five pins with 320 points", pins, 320, 0, {0, 3}, true},
      {"after Next parts", pins, 320, 3, {3, 2}, true},
      {"after Previous parts from there", pins, 320, 1, {1, 3}, true},
      {"an offset beyond the parts", pins, 320, 7, {4, 1}, true},
      {"a first part taller than the space", plate_then_pins, 100, 0, {0, 1}, true},
      {"every part fits", plate_then_pins, 1000, 0, {0, 3}, false},
      {"no parts", {}, 320, 0, {0, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PartPage page = work_file_part_page(row.costs, row.space, row.offset);
    EXPECT_EQ(page, row.page);
    EXPECT_EQ(part_page_buttons_shown(page, row.costs.size()), row.buttons);
  }
  // The steps: back by the parts on screen (not below 0), on to the part after the page.
  EXPECT_EQ(next_parts_offset({0, 3}), 3u);
  // The step back is the two parts on screen, 3 - 2 = 1, and not the three that the page before
  // may have shown. From offset 1 with three on screen the result is held at 0, as the offset is
  // unsigned and must not wrap.
  EXPECT_EQ(previous_parts_offset({3, 2}), 1u);
  EXPECT_EQ(previous_parts_offset({1, 3}), 0u);
  EXPECT_EQ(next_parts_offset({0, 1}), 1u);
}

TEST(WorkFileEditor, DimensionStatusTable) {
  struct Row {
    const char* text;
    std::string status;
    ui::PaletteEntry colour;
  };
  // The old value is 8200 µm, so 8.2 with spaces or a unit around it counts as unchanged: the
  // value is compared, not the text. A valid but different value takes the busy colour, and a
  // refused text takes attention whatever the reason.
  const Row rows[] = {
      {"8.2mm", "unchanged", ui::PaletteEntry::muted_text},
      {" 8.2 ", "unchanged", ui::PaletteEntry::muted_text},
      {"8.3", "was 8.2 mm", ui::PaletteEntry::busy},
      {"8.2345", "At most three decimals (1 \u00b5m). Finer values are refused, not rounded.",
       ui::PaletteEntry::attention},
      {"", "Enter a value in mm.", ui::PaletteEntry::attention},
      {"0", "Must be at least 0.001 mm (1 \u00b5m).", ui::PaletteEntry::attention},
      {"8,2", "Enter a plain number of millimetres, such as 8.2.", ui::PaletteEntry::attention},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(dimension_status({"pin", row.text, "diameter_um", 8200}),
              (DimensionStatus{row.status, row.colour}));
  }
  // The _um ending is dropped from the label; a name without it, such as gap, is kept whole.
  EXPECT_EQ(dimension_field_label("width_um"), "width (mm)");
  EXPECT_EQ(dimension_field_label("gap"), "gap (mm)");
}

// A work file of a plate and a pin, as the service reads it.
EditedWorkFile plate_and_pin() {
  // The first twelve characters of the assignment id are the same letter and the next ones differ,
  // so the header test sees where the id is cut. The interface's 8000 and 8400 repeat the pin's
  // diameter and the plate's bore.
  records::Packet packet{1,
                         {"aaaaaaaaaaaabbbbbbbbbbbbcccccccc",
                          "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                          "agent-1",
                          {"plate", "pin"},
                          {},
                          {}},
                         {{{"pin", "plate", 100}, 8000, 8400}},
                         {{"plate", kPlate}, {"pin", kPin}}};
  // The edits are built before the packet is moved into the result. They follow the parts and,
  // within a part, its dimensions: 0 to 3 are the plate's width, height, depth and bore, 4 and 5
  // the pin's diameter and length. The tests below index them by these numbers.
  std::vector<DimensionEdit> edits = work_file_edits(packet);
  return {"/w/work.json", std::move(packet), std::move(edits)};
}

// The editor in a headless window, in a padded child area as the review area opens it.
struct EditorFrames : internal::CollabFrames {
  // Two corners in screen coordinates, not a position and a size: the area is 1048 by 592 points.
  // A test can shrink it before a pass to force paging.
  ui::Rect area{232, 100, 1280, 692};

  EditorFrames() : CollabFrames("agent-1", std::nullopt) {}
  // For the test that needs a service to answer; it calls settle after a request before it looks
  // at the outcome.
  explicit EditorFrames(Real) : CollabFrames(Real{}, "agent-1", std::nullopt) {}

  void frame_pass(desktop::WindowPass&) override {
    // The controls of the last pass must go first, or find could return a label that is no longer
    // drawn.
    registry.clear();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    // ImGui reads the window padding at Begin, so each value is pushed just before its window and
    // popped right after. Left in place, it would also reach windows opened inside the editor.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos({area.x0, area.y0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {14, 10});
    // The border flag matters here: by default ImGui gives a child window without a border no
    // padding.
    ImGui::BeginChild("project-screen", {area.width(), area.height()}, true,
                      ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleVar();
    WorkFileEditorContext ctx{*collab, screen, registry, palette};
    // The second argument is the bottom edge in screen coordinates, not a height.
    work_file_editor(ctx, area.y1);
    ImGui::EndChild();
    ImGui::End();
  }
  void press(ImGuiKey key) { script.press(key); }
  // Replaces a field's text as a user would: click, clear with Backspace, type.
  void retype(std::string_view field, const std::string& text) {
    click(field);
    press(ImGuiKey_End);
    // Twelve deletions clear a text of up to twelve characters; a longer one would keep its start.
    for (int i = 0; i < 12; ++i) press(ImGuiKey_Backspace);
    window.add_text(text.c_str());
    // A frame runs before Tab, so that the field takes the text while it still has the focus.
    pass();
    press(ImGuiKey_Tab);
  }
};

TEST(WorkFileEditor, DimensionRows) {
  EditorFrames f;
  f.collab->work_file = plate_and_pin();
  f.collab->work_file->edits[4].text = "8.3";  // the pin's diameter
  f.pass();
  f.pass();
  for (const char* label : {"width (mm)", "height (mm)", "depth (mm)", "bore (mm)",
                            "diameter (mm)", "length (mm)"}) {
    SCOPED_TRACE(label);
    const auto box = f.registry.find(label);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->rect.width(), 96);
    EXPECT_EQ(box->rect.height(), 20);
  }
  // The field's own label starts with the part id, which keeps two parts with the same dimension
  // apart; the bare names looked up above are the captions, 96 points wide.
  EXPECT_EQ(f.registry.find("plate width (mm)")->kind, ui::ControlKind::text_field);
  EXPECT_EQ(f.registry.find("plate width (mm)")->rect.width(), 110);
  EXPECT_TRUE(f.registry.find("pin diameter (mm)").has_value());
  EXPECT_TRUE(f.registry.find("plate \u00b7 drilled plate").has_value());
  EXPECT_TRUE(f.registry.find("pin \u00b7 pin").has_value());
  EXPECT_TRUE(f.registry.find("was 8 mm").has_value());
  EXPECT_TRUE(f.registry.find("Work file for agent-1").has_value());
  EXPECT_TRUE(
      f.registry.find("/w/work.json \u00b7 assignment aaaaaaaaaaaa \u00b7 base revision 0123456789ab")
          .has_value());

  // Typing follows into the edit text, and the status with it.
  f.retype("plate bore (mm)", "8.5");
  EXPECT_EQ(f.collab->work_file->edits[3].text, "8.5");
  EXPECT_TRUE(f.registry.find("was 8.4 mm").has_value());
  EXPECT_EQ(f.collab->work_file->packet.parts[0].shape, kPlate);  // the file as read
}

TEST(WorkFileEditor, PagesOfParts) {
  EditorFrames f;
  EditedWorkFile file = plate_and_pin();
  for (int i = 0; i < 6; ++i) file.packet.parts.push_back({fmt::format("pin-{}", i), kPin});
  // The edits are rebuilt after the parts are added, as there is one for each dimension: 4 for the
  // plate and 2 for each of the seven pins, 18 together.
  file.edits = work_file_edits(file.packet);
  f.collab->work_file = std::move(file);
  // The parts cost 126 + 7 * 74 = 644 points and the area is now 400 high, so they need more than
  // one page.
  f.area = {232, 100, 1280, 500};
  f.pass();
  f.pass();
  std::vector<std::string> seen;
  // Eight rounds are enough for eight parts, since a page holds at least one; the bound ends the
  // loop even if Next parts stays enabled.
  for (int pages = 0; pages < 8; ++pages) {
    for (const auto& c : f.registry.controls()) {
      // Keeps the titles of the pins; the plate's title ends in "drilled plate" and is passed
      // over.
      if (c.label.find(" \u00b7 ") != std::string::npos && c.label.ends_with(" \u00b7 pin")) {
        seen.push_back(c.label);
      }
    }
    const auto next = f.registry.find("Next parts");
    ASSERT_TRUE(next.has_value());
    if (!next->enabled) break;
    f.click("Next parts");
  }
  std::vector<std::string> expected = {"pin \u00b7 pin"};
  for (int i = 0; i < 6; ++i) expected.push_back(fmt::format("pin-{} \u00b7 pin", i));
  // Comparing the whole list shows that turning pages neither skips nor repeats a pin and keeps
  // the order of the file.
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(f.registry.find("Previous parts")->enabled);
}

TEST(WorkFileEditor, SavingWaitsForTheFileService) {
  {
    // The block destroys this first set of frames before the second one is made.
    EditorFrames f;
    f.collab->work_file = plate_and_pin();
    // A changed value is at hand, so it is the running request that holds the save back.
    f.collab->work_file->edits[4].text = "8.2";
    ASSERT_TRUE(f.collab->open_work_file("/w/other.json"));  // a request runs
    f.pass();
    const auto save = f.registry.find("Save proposal");
    ASSERT_TRUE(save.has_value());
    EXPECT_FALSE(save->enabled);
    EXPECT_EQ(save->hover_text, kWaitingForFileService);
  }
  EditorFrames idle;
  idle.collab->work_file = plate_and_pin();
  idle.pass();
  // The button is enabled even without a change; it takes the click to find that there is nothing
  // to propose.
  EXPECT_TRUE(idle.registry.find("Save proposal")->enabled);
  // Nothing changed: the refusal goes to the status line and nothing is sent.
  idle.screen.proposal_path = "/w/proposal.json";
  idle.click("Save proposal");
  EXPECT_EQ(idle.collab->status, kNothingToPropose);
  EXPECT_FALSE(idle.collab->status_ok);
  EXPECT_FALSE(idle.collab->busy());
}

TEST(WorkFileEditor, SavesAProposalThroughTheService) {
  ScratchFolder t;
  const std::string work = t.at("work.json");
  {
    const CollabService owner{"owner", t.at("project")};
    records::Model model{
        "hinge",
        {{"hinge", Shape::Assembly{{"plate", "pin"}}}, {"plate", kPlate}, {"pin", kPin}},
        {{"pin", "plate", 100}}};
    write_file(t.at("model.json"), internal::model_file_text(model));
    ASSERT_EQ(internal::describe(owner.handle(requests::Create{t.at("model.json")})), "Created");
    // The project hands agent-1 a work file with the pin as its one assigned part, written at the
    // path in work.
    ASSERT_EQ(internal::describe(owner.handle(requests::Assign{"agent-1", {"pin"}, work, false})),
              "Assigned " + work);
  }
  // Kept as the reference for the proposal and, at the end, for the work file itself.
  const std::string work_text = read_file(work);
  EditorFrames f{EditorFrames::Real{}};
  ASSERT_TRUE(f.collab->open_work_file(work));
  f.settle();
  ASSERT_TRUE(f.collab->work_file.has_value()) << f.collab->status.value_or("");

  // Nothing changed yet: no file.
  f.screen.proposal_path = "  " + t.at("proposal.json") + " ";
  f.click("Save proposal");
  f.settle();
  EXPECT_EQ(f.collab->status, kNothingToPropose);
  EXPECT_FALSE(std::filesystem::exists(t.at("proposal.json")));

  f.retype("pin diameter (mm)", "8.2");
  EXPECT_TRUE(f.registry.find("was 8 mm").has_value());
  f.click("Save proposal");
  f.settle();
  ASSERT_TRUE(f.collab->status_ok) << f.collab->status.value_or("");
  const std::string proposal = read_file(t.at("proposal.json"));
  std::string expected = work_text;
  // The expected proposal is the work file with one number replaced. The match is 19 characters
  // long: 13 for the quoted key, 2 for the colon and space, 4 for 8000. A difference in layout or
  // key order would fail the comparison too.
  const std::size_t at = expected.find("\"diameter_um\": 8000");
  ASSERT_NE(at, std::string::npos) << work_text;
  expected.replace(at, 19, "\"diameter_um\": 8200");
  EXPECT_EQ(proposal, expected);
  EXPECT_TRUE(proposal.ends_with("}\n"));
  EXPECT_EQ(read_file(work), work_text);

  // The same path again: the service refuses, nothing is overwritten.
  f.click("Save proposal");
  f.settle();
  // The refusal of an unchanged file went to the status line; this one comes back from the service
  // and is kept in last_error.
  ASSERT_TRUE(f.collab->last_error.has_value());
  EXPECT_EQ(collab_error_text(*f.collab->last_error),
            t.at("proposal.json") + " already exists. Files are never overwritten: choose a new name.");
  EXPECT_EQ(read_file(t.at("proposal.json")), expected);
}

// Some pixel of the rectangle has the colour, within the text's smoothing.
bool holds_colour(const viewport::golden::PamImage& image, const ui::Rect& r, ui::Rgba colour) {
  // The bounds are cut to whole pixels and the far edges are left out. The rectangle must lie
  // inside the image, as the index is not checked against it.
  for (auto y = static_cast<std::size_t>(r.y0); y < static_cast<std::size_t>(r.y1); ++y) {
    for (auto x = static_cast<std::size_t>(r.x0); x < static_cast<std::size_t>(r.x1); ++x) {
      // Four bytes a pixel, row after row: in an image 720 wide, pixel (10, 2) starts at (2 * 720
      // + 10) * 4 = 5800.
      const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
      // Red, green and blue may each be off by 12 and alpha is not compared, so colours that a
      // caller wants to tell apart must differ by more than 12 in some channel.
      if (std::abs(p[0] - colour.r) <= 12 && std::abs(p[1] - colour.g) <= 12 &&
          std::abs(p[2] - colour.b) <= 12) {
        return true;
      }
    }
  }
  return false;
}

// The editor with one field at each status, in both themes: every text keeps its contrast.
TEST(ScreenContrast, WorkFileEditorInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The test keeps the far ends of both channels, so the editor has a handle to draw with while
    // no service reads a request or answers it.
    platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
    platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
    CollabUi collab("agent-1", std::nullopt,
                    CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver)));
    collab.work_file = plate_and_pin();
    // One changed value and one refused text; the other four fields stay unchanged, which brings
    // the three status colours on screen.
    collab.work_file->edits[1].text = "31";
    collab.work_file->edits[4].text = "8,2";
    // The editor's state lives outside the callback, so it carries over when the window is drawn
    // more than once.
    ProjectScreenState screen;
    ui::AccessibilityRegistry registry;
    const ui::Palette palette = ui::make_palette(dark);
    const auto shot = ui::testing::shoot_window_texts("work file editor", 720, 480, dark, [&] {
      registry.clear();
      WorkFileEditorContext ctx{collab, screen, registry, palette};
      work_file_editor(ctx, 480);
    });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    EXPECT_FALSE(shot->texts.empty());
    // Compared with an empty list instead of tested for emptiness, so that a failure prints the
    // texts at fault.
    EXPECT_EQ(ui::testing::low_contrast_texts(shot->image, shot->texts), std::vector<std::string>{});
  }
}

// The real window: a plate and a pin, one field at each status.
TEST(WorkFileEditor, StatusColoursUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
    platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
    CollabUi collab("agent-1", std::nullopt,
                    CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver)));
    collab.work_file = plate_and_pin();
    collab.work_file->edits[1].text = "31";   // plate height: was 30 mm
    collab.work_file->edits[4].text = "8,2";  // pin diameter: not a plain number
    ProjectScreenState screen;
    ui::AccessibilityRegistry registry;
    const ui::Palette palette = ui::make_palette(dark);
    const auto image = ui::testing::shoot_window(
        "work file editor", 720, 480,
        [&] {
          registry.clear();
          WorkFileEditorContext ctx{collab, screen, registry, palette};
          work_file_editor(ctx, 480);
        },
        std::nullopt, false, dark);
    ASSERT_TRUE(image.has_value()) << image.error();
    struct Row {
      const char* status;
      ui::PaletteEntry colour;
    };
    for (const Row& row :
         {Row{"unchanged", ui::PaletteEntry::muted_text}, Row{"was 30 mm", ui::PaletteEntry::busy},
          Row{"Enter a plain number of millimetres, such as 8.2.", ui::PaletteEntry::attention}}) {
      SCOPED_TRACE(row.status);
      // Four fields read "unchanged"; whichever is found will do, as they share the colour.
      const auto text = registry.find(row.status);
      ASSERT_TRUE(text.has_value());
      EXPECT_TRUE(holds_colour(*image, text->rect, palette[row.colour]));
      // The other two colours must be absent from the same rectangle, or a status drawn partly in
      // another's colour would pass.
      for (const ui::PaletteEntry other :
           {ui::PaletteEntry::muted_text, ui::PaletteEntry::busy, ui::PaletteEntry::attention}) {
        if (other != row.colour) {
          EXPECT_FALSE(holds_colour(*image, text->rect, palette[other]));
        }
      }
    }
    // The golden image is picked by theme and covers the whole window, after the checks that can
    // say which status is wrong.
    const std::string name = ui::testing::themed_golden("work_file_editor", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

}  // namespace
}  // namespace hv::collaboration
