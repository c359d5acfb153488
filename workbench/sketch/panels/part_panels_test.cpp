/*
 * Tests the panels by drawing them without a screen and reading the controls they record: labels,
 * hover texts, rectangles and selection. Each test brings a session into some state, draws, and
 * then looks up texts; after a direct change to the session or host it must call frame() before
 * the controls show it. Clicks, keys and typing go through the same harness, whose host notes the
 * commands run instead of carrying them out. The pure text functions are also called directly,
 * which checks them apart from the drawing.
 */
#include "workbench/sketch/panels/part_panels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "workbench/session/testing/session_access.hpp"
#include "workbench/sketch/panels/shared_pieces.hpp"
#include "workbench/sketch/panels/testing/panels_testing.hpp"

namespace hv::panels {
namespace {

using namespace hv::panels::testing;
using ui::PaletteEntry;

bool starts_with(const std::string& text, std::string_view head) { return text.starts_with(head); }

// The label that follows `label` in drawing order: a details row's value.
std::string value_after(const ui::AccessibilityRegistry& registry, std::string_view label) {
  // Relies on a details row recording its label immediately before its value. The first match
  // wins, and the last control is never taken as a label because nothing follows it. Writing the
  // bound as i + 1 < size also copes with an empty list, where size - 1 would wrap around.
  const auto& cs = registry.controls();
  for (std::size_t i = 0; i + 1 < cs.size(); ++i) {
    if (cs[i].label == label) return cs[i + 1].label;
  }
  // A missing row marks the test as failed but lets it go on; the empty string returned then fails
  // the caller's comparison too.
  ADD_FAILURE() << "no row " << label;
  return {};
}

// No frame is asked for here: constructing the panels already draws them once, so the controls can
// be read straight away.
TEST(PartPanels, NewEmptyPart) {
  session::Session s = probed_session();
  HeadlessPanels p(s);
  const std::string part = "Part " + s.part().id;
  ASSERT_TRUE(starts_with(s.part().id, "D-"));
  for (const char* label : {"Origin", "Front Plane", "Top Plane", "Right Plane",
                            "Start with Sketch on the Front Plane, or search commands (Cmd/Ctrl+K)."}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(p.has(label));
  }
  EXPECT_FALSE(p.has("Sketch1"));
  EXPECT_FALSE(p.has("Boss-Extrude1"));
  // The tree's part row, then the details' heading.
  int parts = 0;
  // Exact comparison of labels, so only controls that consist of the part's name alone are
  // counted.
  for (const auto& c : p.host.registry.controls()) parts += c.label == part ? 1 : 0;
  EXPECT_EQ(parts, 2);
  EXPECT_EQ(p.control(part).hover_text, part);
  EXPECT_EQ(value_after(p.host.registry, "Volume"), "no solid");
  // A part without a solid has no status line at all, whichever of the wordings one might expect
  // at revision 0.
  for (const char* absent : {"Computing revision 0", "Revision 0 has no result", "Current · revision 0"}) {
    EXPECT_FALSE(p.has(absent)) << absent;
  }
  // With nothing selected and no sketch yet, the details offer the Sketch command.
  EXPECT_EQ(p.control("Sketch").kind, ui::ControlKind::button);
  EXPECT_EQ(p.control("Top Plane").hover_text,
            "Sketching on this plane is not implemented in this prototype");
  EXPECT_EQ(p.control("Right Plane").hover_text,
            "Sketching on this plane is not implemented in this prototype");
  EXPECT_EQ(p.control("Front Plane").hover_text, "Select, then Sketch to draw on it");
}

// A rectangle without a depth gives a part that has a sketch but no feature, the one state in
// which Sketch1 has a row of its own at the outer level.
TEST(PartPanels, SketchWithoutFeatureSitsAtIndentTen) {
  session::Session s = probed_session();
  ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
  ASSERT_FALSE(s.has_extrusion());
  HeadlessPanels p(s);
  // Equal left edges show the shared indent of 10; beneath a feature the row would start 18
  // further right.
  EXPECT_EQ(p.control("Sketch1").rect.x0, p.control("Front Plane").rect.x0);
  EXPECT_FALSE(p.has("Boss-Extrude1"));
  EXPECT_FALSE(p.has("Start with Sketch on the Front Plane, or search commands (Cmd/Ctrl+K)."));
  EXPECT_EQ(value_after(p.host.registry, "Volume"), "no solid");
  // The edit moved the part to revision 1, but without a solid there is still no line about
  // computing.
  EXPECT_FALSE(p.has("Computing revision 1"));
  // Nothing selected and a sketch that is not empty: no button.
  EXPECT_FALSE(p.has("Sketch"));
}

TEST(PartPanels, TreeRowsIndentSelectAndRun) {
  session::Session s = probed_session();
  open_box(s);
  HeadlessPanels p(s);
  const auto feature = p.control("Boss-Extrude1");
  const auto sketch1 = p.control("Sketch1");
  // The sketch is indented by 28 and its feature by 10, hence 18.
  EXPECT_FLOAT_EQ(sketch1.rect.x0 - feature.rect.x0, 18);
  EXPECT_EQ(feature.hover_text, "Double-click or Enter: Edit Feature");
  EXPECT_EQ(sketch1.hover_text, "Double-click or Enter: Edit Sketch");

  // A click on a plane selects it and runs nothing; the details follow.
  p.click("Top Plane");
  // Index 1 is the Top Plane. The heading, the highlight and the value row must all follow from
  // this one selected item.
  EXPECT_EQ(p.host.selected, TreeItem(tree_item::Plane{1}));
  EXPECT_TRUE(p.control("Top Plane").selected);
  EXPECT_EQ(value_after(p.host.registry, "Plane"), "XZ, not sketchable here");
  EXPECT_TRUE(p.host.ran.empty());
  // The clicked row has the focus, so Enter does reach it; nothing runs because planes have no row
  // command.
  p.press(ImGuiKey_Enter);
  EXPECT_TRUE(p.host.ran.empty());

  // A double click on Sketch1 runs Edit Sketch once.
  const ui::Rect r = p.control("Sketch1").rect;
  // The first click only selects. The second press completes the double click, and the release
  // gets a frame of its own, so the comparison with a single command also shows that letting go
  // does not run it again.
  p.click("Sketch1");
  p.window.set_mouse_button(0, true);
  p.frame();
  p.window.set_mouse_button(0, false);
  p.frame();
  EXPECT_EQ(p.host.ran, std::vector<CommandId>{command::edit_sketch});
  EXPECT_EQ(p.host.selected, TreeItem(tree_item::Sketch1{}));
  EXPECT_TRUE(p.has("Edit Sketch"));
  (void)r;

  // Enter on the focused Boss-Extrude1 row runs Edit Feature.
  p.host.ran.clear();
  // A single click gives the row the focus without running anything, which is the state Enter
  // needs. The list of commands was cleared before, so what it holds afterwards comes from the key
  // alone.
  p.click("Boss-Extrude1");
  EXPECT_TRUE(p.host.ran.empty());
  p.press(ImGuiKey_Enter);
  EXPECT_EQ(p.host.ran, std::vector<CommandId>{command::edit_feature});
  EXPECT_TRUE(p.has("Edit Feature"));
}

// Walks one session through the modes in the order a user meets them: computing with nothing to
// show, current, stale while computing, stale without a job. Each stage builds on the previous
// one, so the blocks cannot be reordered. The status line is checked twice, as a value with its
// colour and as a text on the panel.
TEST(PartPanels, DetailsFollowTheSessionStates) {
  session::Session s = probed_session();
  open_box(s);
  HeadlessPanels p(s);
  const auto& reg = p.host.registry;

  SCOPED_TRACE("a pending job, no result");
  // Opening the box already queues a job; this makes sure that the first stage really is the
  // computing one.
  ASSERT_TRUE(s.pending_job().has_value());
  p.frame();
  EXPECT_TRUE(p.has("Computing revision 1"));
  EXPECT_EQ(result_status_line(s, result_view(s)),
            (ColouredText{"Computing revision 1", PaletteEntry::busy}));
  EXPECT_EQ(value_after(reg, "Volume"), "not computed");

  SCOPED_TRACE("the analytic prism at revision 1");
  // Finishes the pending job, so the session now holds a result of revision 1.
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  p.frame();
  EXPECT_EQ(result_status_line(s, result_view(s)),
            (ColouredText{"Current · revision 1", PaletteEntry::ready}));
  EXPECT_TRUE(p.has("Current · revision 1"));
  EXPECT_EQ(value_after(reg, "Width"), "40 mm");
  EXPECT_EQ(value_after(reg, "Height"), "20 mm");
  EXPECT_EQ(value_after(reg, "Depth"), "10 mm");
  // 40 × 20 × 10 = 8000, printed with a grouping comma.
  EXPECT_EQ(value_after(reg, "Volume"), "8,000 mm³");
  const std::string provenance =
      client::analytic_prism_provenance(client::ComputeRoute::Local{});
  const auto line = p.control(provenance);
  EXPECT_EQ(line.hover_text,
            "Ran on Local native worker · evaluator " + s.displayed()->stamp.target.evaluator);
  EXPECT_FALSE(s.displayed()->stamp.target.evaluator.empty());
  EXPECT_TRUE(p.has(s.displayed()->stamp.request + " · revision 1 · job revision " +
                    std::to_string(s.displayed()->stamp.revision)));
  EXPECT_FALSE(p.has("Remote job details…"));

  SCOPED_TRACE("revision 2 computing");
  // The new depth raises the part to revision 2 and queues a job, while the result of revision 1
  // stays on show.
  ASSERT_TRUE(s.edit(sketch::part_edit::SetDepth{{15 * kMm}}));
  ASSERT_TRUE(s.pending_job().has_value());
  p.frame();
  EXPECT_EQ(result_status_line(s, result_view(s)),
            (ColouredText{"Stale · showing revision 1; revision 2 computing", PaletteEntry::busy}));
  EXPECT_TRUE(p.has("Stale · showing revision 1; revision 2 computing"));
  // Still 10 and not 15: the row shows what was computed, not what was typed.
  EXPECT_EQ(value_after(reg, "Depth"), "10 mm");

  SCOPED_TRACE("revision 2 without a job");
  (void)s.retire_pending_job("the test stopped it");
  // With the job retired and no new result, the same old values stay, but the line changes from
  // computing to having no result.
  p.frame();
  EXPECT_EQ(result_status_line(s, result_view(s)),
            (ColouredText{"Stale · showing revision 1; revision 2 has no result",
                          PaletteEntry::attention}));
  EXPECT_TRUE(p.has("Stale · showing revision 1; revision 2 has no result"));
}

TEST(PartPanels, StatusLineTable) {
  // The pure table: shown or not, by mode.
  session::Session s = probed_session();
  // The settled session supplies a real result to point at and fixes both revisions at 1; the
  // modes are then set by hand for each row.
  open_box(s);
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  struct Row {
    const char* name;
    bool shown;
    ResultMode mode;
    std::optional<ColouredText> line;
  };
  // Some pairs are ones result_view would not produce here. A result of revision 1 for a part at
  // revision 1 would count as current, yet passed with no_result it must read as stale, since the
  // function follows the mode it is given. The first row shows that no_solid silences the line
  // even with a result present.
  const Row rows[] = {
      {"no solid", true, ResultMode::no_solid, std::nullopt},
      {"shown, no result", true, ResultMode::no_result,
       ColouredText{"Stale · showing revision 1; revision 1 has no result", PaletteEntry::attention}},
      {"none, computing", false, ResultMode::computing,
       ColouredText{"Computing revision 1", PaletteEntry::busy}},
      {"none, no result", false, ResultMode::no_result,
       ColouredText{"Revision 1 has no result", PaletteEntry::attention}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(result_status_line(s, {row.shown ? &*s.displayed() : nullptr, row.mode}), row.line);
  }
}

// The revision still matches, so only the comparison of documents can make the result disappear.
TEST(PartPanels, ResultOfAnotherDocumentIsNotShown) {
  session::Session s = probed_session();
  open_box(s);
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  // The session's state is altered directly, leaving everything but the document name as the job
  // left it.
  session::testing::writable(s).displayed->stamp.document = "D-other";
  const ResultView v = result_view(s);
  EXPECT_EQ(v.shown, nullptr);
  // The job has settled, so no pending job can turn the mode into computing.
  EXPECT_EQ(v.mode, ResultMode::no_result);
}

// Hands the session a result as if a remote worker had sent it, which brings up the rows that a
// local box never shows: area, extent and the button for the job's details.
TEST(PartPanels, RemoteResultOffersJobDetails) {
  session::Session s = probed_session();
  open_box(s);
  (void)s.retire_pending_job("the remote worker answers instead");
  // A remote worker's extruded profile of the part at revision 1.
  const jobs::Stamp stamp{1,
                          s.part().id,
                          9,
                          "R-s1-0009",
                          {"ada", "hv-remote-cpu", jobs::Backend::cpu},
                          std::string(64, 'e')};
  const client::ComputeRoute route = client::ComputeRoute::Remote{"ada@lab:22"};
  // The measurements are in nanometres, and the area is given doubled: 1.6e15 nm² halves to 8e14,
  // and at 1e12 nm² to the square millimetre that is 800 mm². Two opposite corners are enough for
  // an extent of 40 × 20 × 10 mm.
  profiles::Extrusion e;
  e.measure.polygon_twice_nm2.value = profiles::Int128{1'600'000'000'000'000};
  e.measure.depth_nm = 10'000'000;
  e.vertices_nm = {{0, 0, 10'000'000}, {40'000'000, 20'000'000, 0}};
  // The job is entered for part revision 1 while its stamp says revision 9. Keeping the two apart
  // shows that the panel puts each number in its proper place, and that the status compares the
  // part's revision, not the job's.
  s.accept_job_result(session::JobRoute::remote, stamp,
                      session::PendingJob{jobs::Job{stamp, {}}, route, 1, 0,
                                          session::JobRoute::remote, std::nullopt},
                      jobs::make_output<jobs::OperationKind::profile>(std::move(e)));
  ASSERT_TRUE(s.displayed().has_value());
  HeadlessPanels p(s);
  EXPECT_TRUE(p.has("Current · revision 1"));
  EXPECT_EQ(value_after(p.host.registry, "Area"), "800 mm²");
  EXPECT_EQ(value_after(p.host.registry, "Extent"), "40 × 20 × 10 mm");
  // The rows for the sides of a box and those of a profile exclude each other.
  EXPECT_FALSE(p.has("Width"));
  EXPECT_EQ(p.control(client::extruded_profile_provenance(route)).hover_text,
            "Ran on remote worker ada@lab:22 · evaluator hv-remote-cpu");
  EXPECT_TRUE(p.has("R-s1-0009 · revision 1 · job revision 9"));
  const auto button = p.control("Remote job details…");
  EXPECT_EQ(button.hover_text, "The destination and every field of the job that was sent");
  p.click("Remote job details…");
  // Counts the calls, so a click that opened the details twice would fail as well.
  EXPECT_EQ(p.host.remote_details_opened, 1);
}

// The selection may outlive the entity it names. First an existing id is selected, then one that
// the sketch does not contain.
TEST(PartPanels, DeletedEntityHeadsAsSketch1) {
  session::Session s = probed_session();
  open_box(s);
  HeadlessPanels p(s);
  const sketch::Entity& r1 = s.part().content.sketch.entities.at(0);
  p.host.selected = tree_item::SketchEntity{r1.id};
  p.frame();
  const std::string line = sketch::sketch_entity_text(s.part().content.sketch.entities, r1);
  EXPECT_TRUE(p.has(line));
  EXPECT_TRUE(p.has("Edit Sketch"));
  // Going 100 past the first id stands in for a deleted entity, without having to edit the sketch.
  p.host.selected = tree_item::SketchEntity{r1.id + 100};
  p.frame();
  // The tree has a Sketch1 row too, so the search also asks for the kind label, which picks out
  // the heading. If there is no such label, at() throws past the end and the test fails there.
  EXPECT_EQ(p.host.registry.controls().at(
                [&] {
                  // The details' heading is the first label after the tree's controls.
                  std::size_t i = 0;
                  while (p.host.registry.controls().at(i).label != "Sketch1" ||
                         p.host.registry.controls().at(i).kind != ui::ControlKind::label) {
                    ++i;
                  }
                  return i;
                }())
                .label,
            "Sketch1");
}

// Follows the depth field through its states: a depth that reads, one that does not, one that OK
// refused, and one that reads again. The command state lives in the host, so the test can set it
// and inspect it between frames.
TEST(PartPanels, ExtrudePanelReadsTheDepth) {
  session::Session s = probed_session();
  HeadlessPanels p(s);
  // In order: the text in the field, no refusal, the preview depth in mm, and not existing before,
  // which gives the heading "(new)".
  p.host.extrude = ExtrudeCommandState{"10", std::nullopt, 10, false};
  p.frame();
  EXPECT_TRUE(p.has("Boss-Extrude1 (new)"));
  EXPECT_EQ(p.control("OK").hover_text, "Apply and start the compute job (Enter)");
  EXPECT_EQ(p.control("Cancel").hover_text, "Close without changing the part (Esc)");
  EXPECT_TRUE(p.has("Reads as 10 mm."));
  EXPECT_DOUBLE_EQ(p.host.extrude->depth_mm, 10.0);
  EXPECT_TRUE(p.host.ran.empty());

  p.type_into("Depth", "12.5");
  EXPECT_EQ(p.host.extrude->depth_text, "12.5");
  EXPECT_TRUE(p.has("Reads as 12.5 mm."));
  EXPECT_DOUBLE_EQ(p.host.extrude->depth_mm, 12.5);

  p.type_into("Depth", "abc");
  // The parse error alone, in the busy colour; the advice to fix it or cancel is added only once
  // OK has refused the depth.
  const std::string refusal = "Depth: Not a number. Type a length such as 40 or 12.5.";
  EXPECT_TRUE(p.has(refusal));
  EXPECT_EQ(depth_line("abc", std::nullopt), (ColouredText{refusal, PaletteEntry::busy}));
  EXPECT_DOUBLE_EQ(p.host.extrude->depth_mm, 12.5);  // the preview keeps the last depth read

  // Enter in the field runs OK.
  p.press(ImGuiKey_Enter);
  // Enter asks for OK although "abc" does not read: the panel passes the request on and does not
  // judge it.
  EXPECT_EQ(p.host.ran, std::vector<CommandId>{command::ok});

  // OK refused it: its text with the way out, in the error colour; a depth that reads clears it.
  p.host.extrude->refusal = "Not a number. Type a length such as 40 or 12.5.";
  p.frame();
  const std::string stored =
      "Depth: Not a number. Type a length such as 40 or 12.5. Fix it to continue, or Cancel.";
  EXPECT_TRUE(p.has(stored));
  EXPECT_EQ(depth_line("abc", p.host.extrude->refusal), (ColouredText{stored, PaletteEntry::attention}));
  // The field parses the new text in the frame that receives it, which clears the refusal and
  // brings back the line "Reads as".
  p.type_into("Depth", "7");
  EXPECT_EQ(p.host.extrude->refusal, std::nullopt);
  EXPECT_TRUE(p.has("Reads as 7 mm."));

  p.host.ran.clear();
  p.click("Cancel");
  EXPECT_EQ(p.host.ran, std::vector<CommandId>{command::cancel});
  // The same state, marked as existing before, changes only the heading.
  p.host.extrude->existed = true;
  p.frame();
  EXPECT_TRUE(p.has("Boss-Extrude1 (editing)"));
  // The details read "Result" while a command is open.
  EXPECT_TRUE(p.has("Result"));
}

// Checks the two rows before, during and after a job. The active row goes back to "none" when the
// job ends, and the last accepted row appears in its place.
TEST(PartPanels, DrawerRows) {
  session::Session s = probed_session();
  HeadlessPanels p(s);
  EXPECT_TRUE(p.has("Active request: none"));
  open_box(s);
  p.frame();
  // A reference into the pending job, so it is used only before settle() ends that job; the
  // expected text is a copy and may be kept.
  const jobs::Stamp& stamp = s.pending_job()->job.stamp;
  // The digest is pinned to its first 12 characters. It depends on the job's input, so a change to
  // what goes into that input shows up here.
  const std::string active = "Active request: " + stamp.request + " · document " + s.part().id +
                             " · revision 1 · job revision 1 · digest d7da1b8da02b · queued for "
                             "Local native worker";
  EXPECT_EQ(compute_status_texts(s).active, active);
  EXPECT_TRUE(starts_with(stamp.request, "R-"));
  settle(s);
  p.frame();
  const std::string last =
      "Last accepted: 8,000 mm³ at revision 1 · ran on Local native worker · "
      "evaluator " +
      s.displayed()->stamp.target.evaluator;
  EXPECT_EQ(p.control(last).hover_text, last);
  EXPECT_TRUE(p.has("Active request: none"));
  EXPECT_FALSE(compute_status_texts(s).last_from_simulated);
  // Changing nothing but the route is enough to set the flag that selects the second colour.
  session::testing::writable(s).displayed->compute_route = client::ComputeRoute::Simulated{};
  EXPECT_TRUE(compute_status_texts(s).last_from_simulated);
}

// A drawer from x 300 to x 500 leaves 200 points, too few for the long active row. The label
// recorded must still be the whole text, while its rectangle stays within the drawer.
TEST(PartPanels, ActiveRowIsCutInANarrowDrawer) {
  session::Session s = probed_session();
  open_box(s);
  HeadlessPanels p(s);
  p.host.drawer = {300, 0, 500, 80};
  p.frame();
  const std::string active = compute_status_texts(s).active;
  const auto row = p.control(active);
  EXPECT_EQ(row.hover_text, active);  // cut, so the whole text shows on hover
  EXPECT_LE(row.rect.x1, 500);
}

TEST(PartPanels, NarrowDetailsPutTheValueUnderItsLabel) {
  session::Session s = probed_session();
  HeadlessPanels p(s);
  // The width one line needs: both texts and a gap of 16 between them.
  const float need = text_width("Volume") + text_width("no solid") + 16;
  struct Row {
    const char* name;
    float width;  // of the details' content
    bool one_line;
  };
  // The toolkit sizes areas in whole points.
  const Row rows[] = {{"wide", std::ceil(need) + 40, true},
                      {"just enough", std::ceil(need), true},
                      {"a point narrower", std::ceil(need) - 1, false}};
  // The limit itself belongs to the fitting side, and a hundredth of a point less is already too
  // narrow.
  EXPECT_TRUE(details_row_fits(need, "Volume", "no solid"));
  EXPECT_FALSE(details_row_fits(need - 0.01f, "Volume", "no solid"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Checks the rule by itself first, so a failure further down points at the drawing and not at
    // the measuring.
    EXPECT_EQ(details_row_fits(row.width, "Volume", "no solid"), row.one_line);
    // The host's details area has 10 points of padding each side.
    p.host.details = {0, 420, row.width + 20, 720};
    p.frame();
    const auto label = p.control("Volume");
    const auto value = p.control("no solid");
    // On one line the two share their top edge and the value starts to the right of the label.
    // Otherwise the value starts at or below the label's bottom edge and lines up with its left
    // side.
    if (row.one_line) {
      EXPECT_EQ(value.rect.y0, label.rect.y0);
      EXPECT_GT(value.rect.x0, label.rect.x1);
    } else {
      EXPECT_GE(value.rect.y0, label.rect.y1);
      EXPECT_EQ(value.rect.x0, label.rect.x0);
    }
  }
}

}  // namespace
}  // namespace hv::panels
