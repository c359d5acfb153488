// The assembly layout editor in the real window on a private Xvfb display: the hinge project
// laid out by clicks and typed values, saved, and shown by the assembly view, in both themes.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "project/placement/layout.hpp"
#include "project/placement/layout_table.hpp"
#include "workbench/collaboration/assembly_preview.hpp"
#include "workbench/collaboration/layout_editor.hpp"
#include "workbench/collaboration/project_view_switch.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
#include "workbench/smoke/collab_smoke.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/assembly_view.hpp"

namespace hv::shell {
namespace {

using testing::click_on;
using testing::Input;
using testing::Step;

// One millimetre in nanometres, the unit of the saved layout's translation_nm: 20 typed in a field
// is compared with 20 * kMm, which is 20'000'000.
constexpr std::int64_t kMm = 1'000'000;

// The hinge's rows: the root, the leaves and the pin in the hinge, the two leaves.
constexpr std::size_t kPinRow = 2;
// In the saved layout this row is the second slot of the second group, and kPinRow the second slot
// of the first; the checks at the end of the test index them that way.
constexpr std::size_t kMovingLeafRow = 4;

// Null while no layout editor is open. The pointer leads into the app's own optional, so each step
// fetches it again instead of keeping it from one pass to the next.
const collaboration::LayoutEditorState* editor_of(const WorkbenchApp& app) {
  return app.project_screen.layout_editor ? &*app.project_screen.layout_editor : nullptr;
}

// Two steps: a click on the field of `row` and `column`, then its text erased and `text` typed.
std::vector<Step> type_into(const Input& input, std::size_t row, std::size_t column,
                            std::string text) {
  // Columns 0 to 2 are the position in millimetres, 3 to 5 the turns in degrees: column 5 reads
  // turn_deg[2], the turn about Z. With the editor closed or the row out of range it gives a text
  // that no typed value equals, so the waiting condition stays false instead of reading past the
  // rows.
  const auto field_text = [row, column](const WorkbenchApp& app) -> std::string {
    const auto* editor = editor_of(app);
    if (editor == nullptr || row >= editor->rows.size()) return "<no editor>";
    const auto& r = editor->rows[row];
    return column < 3 ? r.position_mm[column] : r.turn_deg[column - 3];
  };
  // Reads the editor and the row unchecked, so it may run only once the editor is open.
  const auto name = [row, column](WorkbenchApp& app) {
    return collaboration::layout_field_name(app.project_screen.layout_editor->rows[row], column);
  };
  // The lambdas capture by value because the steps run long after this call has returned and its
  // arguments are gone.
  return {
      {"click a field",
       [input, name](WorkbenchApp& app, desktop::WindowPass& pass) {
         // The field's name comes from the app's rows, which don't exist yet when the script is
         // put together; the click is therefore built and carried out within the step.
         click_on(input, name(app))(app, pass);
       },
       [row, column](const WorkbenchApp& app) {
         // Typing goes to whichever field is being edited, so the click counts as done only when
         // the editor names exactly this row and column.
         const auto* editor = editor_of(app);
         return editor != nullptr && editor->editing == std::pair{row, column};
       }},
      {"type " + text,
       [input, text, field_text](WorkbenchApp& app, desktop::WindowPass&) {
         // The old text erased from its end, then the new one typed.
         std::vector<std::string> erase{"End"};
         // One BackSpace for each character the field holds now; an empty field gets none.
         erase.insert(erase.end(), field_text(app).size(), "BackSpace");
         // xdotool would take a typed "-15" for an option: the sign goes as a key.
         if (text.starts_with('-')) erase.emplace_back("minus");
         // The keys go before the typed text: "-15" is sent as End, the BackSpaces and minus, then
         // "15".
         input.keys(erase);
         input.type(text.starts_with('-') ? text.substr(1) : text);
       },
       [field_text, text](const WorkbenchApp& app) { return field_text(app) == text; }},
  };
}

// True once the editor has closed and the assembly view has settled. An image alone is not enough:
// its key must equal the view's current one with no request in flight, or a picture of an earlier
// layout could pass. The control must also be recorded, because the next step reads its rectangle.
bool view_shown(const WorkbenchApp& app) {
  const auto& view = app.project_screen.preview.view;
  return !editor_of(app) && view && view->summary && view->displayed && !view->in_flight &&
         view->displayed->key == view->key && app.registry().find(viewport::kAssemblyControlName);
}

// The part of the frame inside the rectangle (points are pixels in this window).
viewport::golden::PamImage crop(const desktop::FrameImage& frame, const ui::Rect& r) {
  // The rectangle is cut to the frame, so one that reaches past an edge gives a smaller image and
  // no read outside the pixels.
  const auto x0 = static_cast<int>(std::max(0.0f, r.x0));
  const auto y0 = static_cast<int>(std::max(0.0f, r.y0));
  const int x1 = std::min(frame.width, static_cast<int>(r.x1));
  const int y1 = std::min(frame.height, static_cast<int>(r.y1));
  viewport::golden::PamImage out{static_cast<std::uint64_t>(std::max(0, x1 - x0)),
                                 static_cast<std::uint64_t>(std::max(0, y1 - y0)),
                                 {}};
  for (int y = y0; y < y1; ++y) {
    // Four bytes a pixel, rows without gaps: in a frame 100 wide, x0 = 10 and y = 2 start at byte
    // (2 * 100 + 10) * 4 = 840.
    const auto* row = frame.rgba.data() + (static_cast<std::size_t>(y) * frame.width + x0) * 4;
    out.rgba.insert(out.rgba.end(), row, row + static_cast<std::size_t>(x1 - x0) * 4);
  }
  return out;
}

TEST(LayoutEditorWindow, TypedPositionsAndTurnsAreSavedAndShownByTheAssemblyView) {
  // Each theme gets its own scratch folder and window, so the second round also starts without a
  // project or a saved layout.
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::testing::ScratchFolder scratch{"hv-layout-window-"};
    const std::string project = scratch.at("hinge");
    const std::string layout_path = project + "/layout.json";
    StartOptions start = testing::plain_start();
    start.collab_project = project;
    // Filled in by the last step and used after the script has ended, hence declared outside it.
    std::optional<ui::Rect> area;
    const testing::Outcome out = testing::run_script(
        std::move(start), dark,
        [&](const Input& input) {
          std::vector<Step> steps{
              {"the Project panel",
               [](WorkbenchApp& app, desktop::WindowPass& pass) {
                 (void)run_command(app, pass, cmd::project);
               },
               [](WorkbenchApp& app) {
                 // The folder holds no project yet, and the app has to have found that out before
                 // the next step creates one.
                 return !app.collab().busy() && app.collab().no_project.has_value();
               }},
              {"the hinge project",
               [](WorkbenchApp& app, desktop::WindowPass&) {
                 (void)app.collab().create_project(smoke::hinge_model_path());
               },
               [](WorkbenchApp& app) {
                 // Waits for the first revision and for the preview button, which the following
                 // step clicks.
                 return !app.collab().busy() && app.collab().view &&
                        !app.collab().view->revisions.empty() &&
                        app.registry().find(collaboration::kShowPreviewCaption);
               }},
              {"3D view", click_on(input, collaboration::kShowPreviewCaption),
               [](const WorkbenchApp& app) {
                 return app.registry().find(std::string(collaboration::kEditLayoutText)).has_value();
               }},
              {"Edit Layout\u2026", click_on(input, std::string(collaboration::kEditLayoutText)),
               [](const WorkbenchApp& app) {
                 const auto* editor = editor_of(app);
                 // No hash is expected because nothing has saved a layout in this new project.
                 return editor != nullptr && !editor->expected_sha256 &&
                        app.registry().find("pin in hinge X").has_value();
               }},
          };
          // Five fields at two steps each. The pin gets X 20, Z -15 and 90 degrees about X; the
          // moving leaf gets X 45.5 and 180 degrees about Z.
          for (auto s : {type_into(input, kPinRow, 0, "20"), type_into(input, kPinRow, 2, "-15"),
                         type_into(input, kPinRow, 3, "90"),
                         type_into(input, kMovingLeafRow, 0, "45.5"),
                         type_into(input, kMovingLeafRow, 5, "180")}) {
            steps.insert(steps.end(), s.begin(), s.end());
          }
          steps.push_back({"Save layout",
                           click_on(input, std::string(collaboration::kSaveLayoutText)),
                           view_shown});
          // Has no action of its own; it records where the view was drawn, for cutting it out of
          // the frame.
          steps.push_back({"a frame later", {}, [&](const WorkbenchApp& app) {
                             area = app.registry().find(viewport::kAssemblyControlName)->rect;
                             return true;
                           }});
          return steps;
        },
        [&](const WorkbenchApp& app) {
          EXPECT_EQ(app.project_screen.layout_path, layout_path);


        });
    // Four opening steps, ten for the five fields, then the save and the extra frame make 16. On
    // failure the message names the last step that was completed.
    ASSERT_EQ(out.steps_done.size(), 16u) << (out.steps_done.empty() ? "" : out.steps_done.back());

    // The file holds what was typed, in the reader's form.
    const auto layout = placement::read_layout_file(layout_path);
    ASSERT_TRUE(layout.has_value()) << layout.error().message();
    ASSERT_EQ(layout->groups.size(), 2u);
    const placement::Slot& pin = layout->groups[0].slots[1];
    EXPECT_EQ(pin.child, "pin");
    EXPECT_EQ(pin.transform.translation_nm, (std::array<std::int64_t, 3>{20 * kMm, 0, -15 * kMm}));
    // Rotations are given in quarter turns: the typed 90 degrees is 1 about X, and the leaf's 180
    // degrees below is 2 about Z.
    EXPECT_EQ(pin.transform.rotation, *placement::rotation_of_turns({1, 0, 0}));
    const placement::Slot& leaf = layout->groups[1].slots[1];
    EXPECT_EQ(leaf.transform.translation_nm, (std::array<std::int64_t, 3>{45'500'000, 0, 0}));
    EXPECT_EQ(leaf.transform.rotation, *placement::rotation_of_turns({0, 0, 2}));

    // The view shows the saved layout.
    ASSERT_TRUE(out.frame.has_value());
    ASSERT_TRUE(area.has_value());
    // Only the view is compared with the golden image, so changes elsewhere in the window don't
    // affect it; the contrast check below takes the whole frame.
    const auto shown = crop(*out.frame, *area);
    const std::string name = ui::testing::themed_golden("layout_editor_saved_view", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), shown));
    EXPECT_EQ(ui::testing::low_contrast_texts(testing::pam_of(*out.frame), out.texts),
              std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace hv::shell
