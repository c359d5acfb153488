/*
 * Checks the layout editor apart from its drawing: typed texts to rows and back, the choice of the
 * file, and opening and saving in a scratch folder. The tests change the text rows in the editor's
 * state, as typing would, then save, and judge the outcome by the bytes on disk as well as by the
 * returned sentence. The digest in the state links the steps: a save remembers what it wrote, and
 * the next save from that editor depends on it. Refused saves are followed by a check that the
 * disk holds what it held before.
 */
#include "workbench/collaboration/layout_editor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "project/placement/layout.hpp"

namespace hv::collaboration {
namespace {

using records::Shape;
using platform::testing::read_file;
using platform::testing::write_file;

// The order of the children fixes the order of the rows: the root, "leaves" and "pin" in the
// hinge, then the two slots of "leaves", five in all. Reordering them here moves the row that
// kPinRow names.
records::Model hinge_model() {
  return {"hinge",
          {{"hinge", Shape::Assembly{{"leaves", "pin"}}},
           {"leaves", Shape::Assembly{{"leaf-fixed", "leaf-moving"}}},
           {"leaf-fixed", Shape::Plate{40000, 30000, 3000, 8000}},
           {"leaf-moving", Shape::Plate{40000, 30000, 3000, 8000}},
           {"pin", Shape::Pin{7900, 60000}}},
          {}};
}

// Row 2 is the pin in the hinge.
constexpr std::size_t kPinRow = 2;

TEST(LayoutEditor, TypedTextsBecomeRowsOrASentence) {
  struct Case {
    const char* name;
    std::function<void(LayoutEditorRow&)> edit;
    std::string refusal;  // empty: taken; ending in ": ", the start of the sentence
  };
  const Case cases[] = {
      {"exact millimetres and a degree sign",
       [](LayoutEditorRow& r) {
         // 12.5 mm is 12,500,000 nm and -0.000001 mm is -1 nm. Surrounding spaces and a "mm"
         // suffix are taken.
         r.position_mm = {"12.5", " -0.000001 ", "40 mm"};
         // Turns are stored as a count of quarters, so -90 becomes 3, the same as 270, and 180
         // becomes 2.
         r.turn_deg = {"90\u00b0", "-90", "180"};
       },
       ""},
      {"out of range", [](LayoutEditorRow& r) { r.position_mm[1] = "1000000.000001"; },
       "pin in hinge, Y: Out of range: from -1,000,000 to 1,000,000 mm (a position lies within "
       "1,000 m of its assembly)."},
      {"not a number", [](LayoutEditorRow& r) { r.position_mm[0] = "twelve"; }, "pin in hinge, X: "},
      {"empty", [](LayoutEditorRow& r) { r.position_mm[2] = " "; }, "pin in hinge, Z: "},
      {"no quarter turn", [](LayoutEditorRow& r) { r.turn_deg[2] = "45"; },
       "pin in hinge, about Z: type 0, 90, 180 or 270 (degrees)."},
      {"a full turn", [](LayoutEditorRow& r) { r.turn_deg[0] = "360"; },
       "pin in hinge, about X: type 0, 90, 180 or 270 (degrees)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh rows for each case, so that one case's edit cannot cause the next one's refusal.
    std::vector<LayoutEditorRow> rows = editor_rows(placement::new_layout_rows(hinge_model()));
    c.edit(rows[kPinRow]);
    const auto typed = typed_rows(rows);
    if (c.refusal.empty()) {
      ASSERT_TRUE(typed.has_value()) << typed.error();
      EXPECT_EQ((*typed)[kPinRow].position_nm, (std::array<std::int64_t, 3>{12'500'000, -1, 40'000'000}));
      EXPECT_EQ((*typed)[kPinRow].turns, (placement::QuarterTurns{1, 3, 2}));
      // Written back as the table shows it.
      const auto shown = editor_rows(*typed)[kPinRow];
      EXPECT_EQ(shown.position_mm, (std::array<std::string, 3>{"12.5", "-0.000001", "40"}));
      continue;
    }
    ASSERT_FALSE(typed.has_value());
    if (!c.refusal.ends_with(": ")) {
      EXPECT_EQ(typed.error(), c.refusal);
      continue;
    }
    // The row and the field, then the length field's own sentence.
    EXPECT_TRUE(typed.error().starts_with(c.refusal)) << typed.error();
    // A bare prefix is not enough: more than five characters must follow it.
    EXPECT_GT(typed.error().size(), c.refusal.size() + 5);
  }
}

// A typed path of blanks counts as none, and a typed one loses its surrounding spaces before it is
// tested for being absolute.
TEST(LayoutEditor, PathIsTheTypedOneOrTheProjectsLayoutFile) {
  EXPECT_EQ(layout_editor_path("  ", std::string("/p/hinge")), "/p/hinge/layout.json");
  EXPECT_EQ(layout_editor_path(" /x/l.json ", std::string("/p/hinge")), "/x/l.json");
  EXPECT_EQ(layout_editor_path("l.json", std::string("/p")).error(),
            "Enter an absolute path to a layout JSON file.");
  EXPECT_EQ(layout_editor_path("", std::nullopt).error(), "Open a project first.");
}

TEST(LayoutEditor, ANewFileIsWrittenAsTheReaderTakesItAndThenReplacedOnlyUnchanged) {
  platform::testing::ScratchFolder scratch{"hv-layout-editor-"};
  const std::string path = scratch.at("layout.json");
  const records::Model model = hinge_model();

  auto editor = open_layout_editor(model, path);
  ASSERT_TRUE(editor.has_value()) << editor.error();
  // No digest marks the file as new, so the first save publishes it instead of replacing
  // something.
  EXPECT_FALSE(editor->expected_sha256.has_value());
  ASSERT_EQ(editor->rows.size(), 5u);
  EXPECT_EQ(editor->rows[kPinRow].position_mm, (std::array<std::string, 3>{"0", "0", "0"}));
  editor->rows[kPinRow].position_mm[0] = "20";
  editor->rows[kPinRow].turn_deg[1] = "90";
  ASSERT_TRUE(save_layout_editor(*editor, model).has_value());
  const std::string written = read_file(path);
  ASSERT_TRUE(placement::read_layout_file(path).has_value());
  // Only the file: no staged file is left beside it.
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"layout.json"});

  // Opened again: the same table, and saving it unchanged writes the same bytes.
  auto again = open_layout_editor(model, path);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->rows[kPinRow].position_mm[0], "20");
  EXPECT_EQ(again->rows[kPinRow].turn_deg[1], "90");
  ASSERT_TRUE(save_layout_editor(*again, model).has_value());
  EXPECT_EQ(read_file(path), written);

  // A second editor saves; the first, which read the older bytes, is refused and writes nothing.
  auto other = open_layout_editor(model, path);
  ASSERT_TRUE(other.has_value());
  other->rows[kPinRow].position_mm[2] = "7";
  // `other` was opened after the last save and holds the current digest; its save leaves `again`
  // with the digest of the older bytes.
  ASSERT_TRUE(save_layout_editor(*other, model).has_value());
  const std::string newer = read_file(path);
  // Differs from the 7 just saved, so a save that went through would show in the bytes compared at
  // the end.
  again->rows[kPinRow].position_mm[2] = "-7";
  const auto refused = save_layout_editor(*again, model);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), path + " changed on disk since the layout editor read it. Nothing "
                                    "was written: close the editor and open it again to edit the "
                                    "file as it is now.");
  EXPECT_EQ(read_file(path), newer);
}

TEST(LayoutEditor, RefusalsWriteNothing) {
  platform::testing::ScratchFolder scratch{"hv-layout-refusals-"};
  const records::Model model = hinge_model();
  const std::string path = scratch.at("layout.json");

  // A typed value out of range: no file.
  auto editor = open_layout_editor(model, path);
  ASSERT_TRUE(editor.has_value());
  // 2,000,000 mm is twice the limit of 1,000,000 mm, so the texts fail to become rows and there is
  // nothing to write.
  editor->rows[1].position_mm[0] = "2000000";
  ASSERT_FALSE(save_layout_editor(*editor, model).has_value());
  EXPECT_EQ(scratch.names(), std::vector<std::string>{});

  // A file that appeared after the editor opened on a new name is never replaced.
  editor->rows[1].position_mm[0] = "0";
  // The failed save left the state without a digest, so the editor still takes the name for a new
  // one and now meets a file there.
  write_file(path, "someone else's");
  const auto appeared = save_layout_editor(*editor, model);
  ASSERT_FALSE(appeared.has_value());
  EXPECT_EQ(appeared.error(),
            path + " already exists. Files are never overwritten: choose a new name.");
  EXPECT_EQ(read_file(path), "someone else's");

  // The table was saved for another model: the model changed since, the rows do not fit.
  records::Model changed = model;
  // Swapping the two children keeps the same components but changes which one belongs in each row.
  std::get<Shape::Assembly>(changed.components[0].shape).children = {"pin", "leaves"};
  const std::string fresh = scratch.at("fresh.json");
  auto stale = open_layout_editor(model, fresh);
  ASSERT_TRUE(stale.has_value());
  const auto mismatch = save_layout_editor(*stale, changed);
  ASSERT_FALSE(mismatch.has_value());
  // The sentence counts rows from 1: index 1 holds "leaves" where the changed model has "pin",
  // hence row 2.
  EXPECT_EQ(mismatch.error(),
            "The rows do not match this project's model: expected \"pin\" in \"hinge\" at row 2.");
  EXPECT_FALSE(platform::path_exists(fresh));

  // Files the editor does not open.
  struct Case {
    const char* name;
    std::string bytes;
    std::string starts;
  };
  // Its text is well-formed, so the refusal comes from the comparison with the model and lacks the
  // "Cannot read layout." start.
  const placement::Layout other_model{1, std::string(64, '0'), {}, {}};
  const Case cases[] = {
      {"not JSON", "{", "Cannot read layout. "},
      {"a layout of another model", placement::layout_file_text(other_model),
       "The layout does not fit this project's model: layout version or graph fingerprint "
       "mismatch."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, c.bytes);
    const auto opened = open_layout_editor(model, path);
    ASSERT_FALSE(opened.has_value());
    EXPECT_TRUE(opened.error().starts_with(c.starts)) << opened.error();
  }
  // The scratch folder itself has this name, so it must not be mistaken for a file still to be
  // made.
  const auto folder = open_layout_editor(model, scratch.path);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), scratch.path + " is not a regular file (it is a link or a folder).");
}

}  // namespace
}  // namespace hv::collaboration
