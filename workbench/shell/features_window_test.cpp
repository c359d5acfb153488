// The plate's features made in the real window on a private Xvfb display, only through its
// controls: the Features tab's commands clicked, the sketch's circles, loops and corners picked
// in the properties panel and the values typed as the X server delivers them, each rebuilt on the
// built worker and its solid in the viewport compared with a golden in both themes; a refused
// pocket's red mark and sentence; then the feature tree's rows, suppress, the dependency
// sentence of a refused delete, the rollback bar, Edit Feature, Undo and Redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/commands.hpp"
#include "workbench/shell/testing/run_harness.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
#include "workbench/shell/testing/window_pictures.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::shell {
namespace {

using namespace testing;  // the window script and its pictures

const std::filesystem::path kGoldens = HV_SHELL_TESTDATA "/features";

// An 80 × 40 × 10 plate with the circles C2 (15, 20) Ø6, C3 (47, 14) Ø3 and the 20 × 8 pocket
// outline R4 at (30, 28).
sketch::Content plate() {
  sketch::Content c;
  c.sketch.entities = {
      {1, sketch::Rectangle{{0, 0}, {80 * kMm}, {40 * kMm}}},
      {2, sketch::Circle{{15 * kMm, 20 * kMm}, 6 * kMm}},
      {3, sketch::Circle{{47 * kMm, 14 * kMm}, 3 * kMm}},
      {4, sketch::Rectangle{{30 * kMm, 28 * kMm}, {20 * kMm}, {8 * kMm}}},
  };
  c.sketch.last_id = 4;
  c.extrusion = sketch::PartExtrusion{10 * kMm};
  return c;
}

std::vector<std::string> feature_names(const WorkbenchApp& app) {
  std::vector<std::string> names;
  for (const auto& f : app.session().part().content.features.features) names.push_back(f.name);
  return names;
}


bool panel_open(const WorkbenchApp& app) {
  return std::holds_alternative<PlateFeatureEditor>(app.open_command);
}

TEST(FeaturesUnderX, EachFeatureByClicksAndTypedValuesWithTheTreesRows) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::vector<std::string> status_after_delete;
    const Outcome out = run_script(testing::run_start(), dark, [&](const Input& input) {
      const auto click = [input](std::string label) { return testing::click_on(input, label); };
      // A click into the field, its text selected, the value typed over it.
      const auto type_into = [input](std::string label, std::string text) {
        return [input, label, text](WorkbenchApp& app, desktop::WindowPass&) {
          const auto c = app.registry().find(label);
          if (!c) return;
          input.click((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
          input.keys({"ctrl+a"});
          input.type(text);
        };
      };
      const auto shown = [](std::string label) {
        return [label](WorkbenchApp& app) { return has_control(app, label); };
      };
      const auto named = [](std::vector<std::string> names) {
        return
            [names](WorkbenchApp& app) { return !panel_open(app) && feature_names(app) == names; };
      };
      const auto picked = [](std::string label) {
        return [label](WorkbenchApp& app) {
          const auto c = app.registry().find(label);
          return c && c->selected;
        };
      };
      using F = panels::FeatureField;
      const auto typed = [](F field, std::string text) {
        return [field, text](WorkbenchApp& app) {
          const auto* e = std::get_if<PlateFeatureEditor>(&app.open_command);
          return e != nullptr && e->text(field) == text;
        };
      };
      // The solid of the part's present revision is on screen.
      const auto rebuilt = [](WorkbenchApp& app) {
        const auto& shown = app.session().displayed();
        return !panel_open(app) && shown && shown->part_revision == app.session().part().revision &&
               !app.session().pending_job();
      };
      return std::vector<Step>{
          {"the plate opens",
           [](WorkbenchApp& app, desktop::WindowPass&) {
             app.session().open_part(app.session().part().id, 1, plate());
           },
           shown("Boss-Extrude1")},
          // Hole1: C2 picked, through with a counterbore Ø10 × 4 from the top.
          {"Hole opens its panel", click("Hole"), shown("Hole (new)")},
          {"C2 picked", click("Pick C2 \u00b7 \u00d86 at (15, 20) mm"),
           picked("Pick C2 \u00b7 \u00d86 at (15, 20) mm")},
          {"counterbore chosen", click("Counterbore"), shown("Counterbore \u00d8")},
          {"counterbore diameter typed", type_into("Counterbore \u00d8", "10"),
           typed(F::counterbore_diameter, "10")},
          {"counterbore depth typed", type_into("Counterbore depth", "4"),
           typed(F::counterbore_depth, "4")},
          {"Hole1 made", click("OK"), named({"Hole1"})},
          {"Hole1 rebuilt", {}, rebuilt},
          // Cut-Extrude1: R4 3 mm deep with 1 mm corners.
          {"Cut-Extrude opens its panel", click("Cut-Extrude"), shown("Cut-Extrude (new)")},
          {"R4 picked", click("Pick Loop R4"), picked("Pick Loop R4")},
          {"pocket depth typed", type_into("Pocket depth", "3"), typed(F::depth, "3")},
          {"corner radius typed", type_into("Corner radius", "1"), typed(F::radius, "1")},
          {"Cut-Extrude1 made", click("OK"), named({"Hole1", "Cut-Extrude1"})},
          // Rounded corners stop a blind pocket: the red mark, then the radius taken away.
          {"Cut-Extrude1 refused", {}, shown("Refused: Cut-Extrude1")},
          {"Cut-Extrude1 picked in the tree", click("Cut-Extrude1"),
           [](WorkbenchApp& app) { return app.selected_feature == "Cut-Extrude1"; }},
          {"its sentence in the details",
           {},
           shown("Cut-Extrude1 cannot be built: corners are rounded only on walls through the "
                 "whole plate, not on a cut that stops inside it.")},
          {"Cut-Extrude1 opened again", click("Edit Feature"), shown("Cut-Extrude1 (editing)")},
          {"sharp corners typed", type_into("Corner radius", "0"), typed(F::radius, "0")},
          {"Cut-Extrude1 sharp", click("OK"),
           [](WorkbenchApp& app) { return !panel_open(app) && !app.session().feature_problem(); }},
          {"Cut-Extrude1 rebuilt", {}, rebuilt},
          // Fillet1: two corners R5.
          {"Fillet opens its panel", click("Fillet"), shown("Fillet (new)")},
          {"SW corner picked", click("Corner R1.sw at (0, 0) mm"),
           picked("Corner R1.sw at (0, 0) mm")},
          {"NE corner picked", click("Corner R1.ne at (80, 40) mm"),
           picked("Corner R1.ne at (80, 40) mm")},
          {"fillet radius typed", type_into("Fillet radius", "5"), typed(F::radius, "5")},
          {"Fillet1 made", click("OK"), named({"Hole1", "Cut-Extrude1", "Fillet1"})},
          {"Fillet1 rebuilt", {}, rebuilt},
          // A hole at C3 for the circular pattern, Enter taking OK.
          {"Hole again", click("Hole"), shown("Hole (new)")},
          {"C3 picked", click("Pick C3 \u00b7 \u00d83 at (47, 14) mm"),
           picked("Pick C3 \u00b7 \u00d83 at (47, 14) mm")},
          {"Hole2 made", click("OK"), named({"Hole1", "Cut-Extrude1", "Fillet1", "Hole2"})},
          {"Circular Pattern opens its panel", click("Circular Pattern"),
           shown("CirPattern (new)")},
          {"Hole2 picked", click("Copy Hole2"), picked("Copy Hole2")},
          {"positions typed", type_into("Positions", "6"), typed(F::count, "6")},
          {"centre X typed", type_into("Centre X", "40"), typed(F::center_x, "40")},
          {"centre Y typed", type_into("Centre Y", "14"), typed(F::center_y, "14")},
          {"CirPattern1 made", click("OK"),
           named({"Hole1", "Cut-Extrude1", "Fillet1", "Hole2", "CirPattern1"})},
          {"CirPattern1 rebuilt", {}, rebuilt},
          {"Linear Pattern opens its panel", click("Linear Pattern"), shown("LPattern (new)")},
          {"Hole1 picked to copy", click("Copy Hole1"), picked("Copy Hole1")},
          {"spacing typed", type_into("Spacing 1 Y", "12"), typed(F::step1_y, "12")},
          {"LPattern1 made", click("OK"),
           named({"Hole1", "Cut-Extrude1", "Fillet1", "Hole2", "CirPattern1", "LPattern1"})},
          {"LPattern1 rebuilt", {}, rebuilt},
          {"Mirror opens its panel", click("Mirror"), shown("Mirror (new)")},
          {"Hole1 picked to mirror", click("Copy Hole1"), picked("Copy Hole1")},
          {"mirror line typed", type_into("Mirror at", "40"), typed(F::at, "40")},
          {"Mirror1 made", click("OK"),
           named({"Hole1", "Cut-Extrude1", "Fillet1", "Hole2", "CirPattern1", "LPattern1",
                  "Mirror1"})},
          {"Mirror1 rebuilt", {}, rebuilt},
          // The tree: select Hole2, delete is refused with the sentence; suppress it; roll back.
          {"Hole2 selected", click("Hole2"),
           [](WorkbenchApp& app) {
             return app.selection == Selection::feature && app.selected_feature == "Hole2";
           }},
          {"Delete Feature refused", click("Delete Feature"),
           [&status_after_delete](WorkbenchApp& app) {
             const auto& text = app.status_line.text();
             if (!text || !text->starts_with("Hole2 ")) return false;
             status_after_delete.push_back(*text);
             // Nothing changed: Hole2 and the pattern that copies it stay.
             return feature_names(app).size() == 7;
           }},
          {"Hole2 suppressed", click("Suppress/Unsuppress"), shown("Hole2 (suppressed)")},
          {"Fillet1 selected", click("Fillet1"),
           [](WorkbenchApp& app) { return app.selected_feature == "Fillet1"; }},
          {"rolled back before Fillet1", click("Roll Back to Here"),
           [](WorkbenchApp& app) { return app.session().part().content.features.rollback == 2u; }},
          {"rolled forward", click("Roll Forward"),
           [](WorkbenchApp& app) { return !app.session().part().content.features.rollback; }},
          // Edit Feature on a double click: the pocket's panel with its values.
          {"Cut-Extrude1 selected", click("Cut-Extrude1"),
           [](WorkbenchApp& app) { return app.selected_feature == "Cut-Extrude1"; }},
          {"Cut-Extrude1 edited", click("Edit Feature"), shown("Cut-Extrude1 (editing)")},
          {"deeper pocket typed", type_into("Pocket depth", "4"), typed(F::depth, "4")},
          {"Cut-Extrude1 changed", click("OK"),
           [](WorkbenchApp& app) {
             const auto* f =
                 sketch::find_feature(app.session().part().content.features, "Cut-Extrude1");
             return !panel_open(app) && f != nullptr &&
                    std::get<sketch::CutExtrude>(f->shape).depth_nm == 4 * kMm;
           }},
          // Undo and Redo walk the feature edits and say which step they took.
          {"Undo", [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"ctrl+z"}); },
           [](WorkbenchApp& app) {
             const auto& text = app.status_line.text();
             return text && text->starts_with("Undo: Edit Cut-Extrude1 (revision ");
           }},
          {"Redo", [input](WorkbenchApp&, desktop::WindowPass&) { input.keys({"ctrl+shift+z"}); },
           [](WorkbenchApp& app) {
             const auto& text = app.status_line.text();
             return text && text->starts_with("Redo: Edit Cut-Extrude1 (revision ");
           }},
      };
    });
    ASSERT_EQ(out.steps_done.size(), 58u) << (out.steps_done.empty() ? "" : out.steps_done.back());
    ASSERT_EQ(status_after_delete.size(), 1u);
    EXPECT_EQ(status_after_delete.front(),
              "Hole2 cannot be deleted: CirPattern1 copies it. Delete CirPattern1 first.");
    // The rebuilt solid after each feature, against its golden.
    const std::string theme = dark ? "dark" : "light";
    int compared = 0;
    for (const auto& capture : out.captures) {
      if (!capture.after.ends_with(" rebuilt")) continue;
      const std::string feature = capture.after.substr(0, capture.after.size() - 8);
      EXPECT_TRUE(viewport::golden::matches_golden_image(
          "features_" + feature + "_" + theme, kGoldens / (feature + "_" + theme + ".pam"),
          testing::half_viewport_of(capture.frame, capture.viewport)));
      ++compared;
    }
    EXPECT_EQ(compared, 6);
  }
}

}  // namespace
}  // namespace hv::shell
