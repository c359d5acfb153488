/*
 * Pins the wording of the review texts and table rows by comparing results with literals.
 * Dimensions go in as whole micrometres and come out in millimetres, so 7990 reads "7.99 mm",
 * while long ids come out shortened. A `ChangeView` is filled in the order id, base, head,
 * proposed, and its rows keep that order after the name of the dimension. The inputs are built in
 * memory, so no project or returned file is needed.
 */
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/short_id.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv::collaboration {
namespace {

using records::Shape;

// 64 hex digits, as long as a SHA-256 digest in hex; the first 12 are the short form expected
// below.
const std::string kRevision = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The merge converts to an `Action` on return. The id is filler, since the expected text names the
// assignee alone.
records::Action merge_from(std::string assignee) {
  records::Action::Merge merge;
  merge.assignment.id = "a-77";
  merge.assignment.assignee = std::move(assignee);
  return merge;
}

TEST(ReviewTexts, Texts) {
  // Eleven one-byte letters and one two-byte letter make 12 characters in 13 bytes. A cut after 12
  // bytes would leave half a character, so this text must come back whole.
  const std::string e_acute = std::string(11, 'a') + "\xc3\xa9";
  records::Action::MergeSet two;
  // Two default contributions are enough, because the text gives just their number.
  two.returns.resize(2);
  const struct {
    std::string name;
    std::string got;
    std::string want;
  } cases[] = {
      {"short id of 64 digits", ui::short_id(kRevision), "0123456789ab"},
      {"short id of 8", ui::short_id("01234567"), "01234567"},
      {"short id of 12", ui::short_id("0123456789ab"), "0123456789ab"},
      {"short id of 13", ui::short_id("0123456789abc"), "0123456789ab"},
      {"short id cut inside a character", ui::short_id(e_acute), e_acute},
      {"short id of 12 then a character", ui::short_id("0123456789ab\xc3\xa9"), "0123456789ab"},
      {"open", task_outcome_text(records::Status::Open{}), "open"},
      {"revoked", task_outcome_text(records::Status::Revoked{}), "revoked"},
      {"merged", task_outcome_text(records::Status::Merged{kRevision}), "merged in 0123456789ab"},
      {"already current",
       task_outcome_text(records::Status::AlreadyCurrent{kRevision, "lead", "p", "q"}),
       "closed with a receipt (already current at 0123456789ab)"},
      {"created", history_action_text(records::Action::Create{"hinge"}), "created"},
      {"merge", history_action_text(merge_from("agent-1")), "merge from agent-1"},
      {"long assignee stays whole", history_action_text(merge_from("a-very-long-assignee-name")),
       "merge from a-very-long-assignee-name"},
      {"merge set", history_action_text(two), "combined merge of 2 returns"},
      {"restore", history_action_text(records::Action::Restore{kRevision}),
       "restore of 0123456789ab"},
      {"block", shape_dimensions_text(Shape::Block{10000, 20000, 5000}),
       "10 \xc3\x97 20 \xc3\x97 5 mm"},
      {"plate", shape_dimensions_text(Shape::Plate{10000, 20000, 5000, 6000}),
       "10 \xc3\x97 20 \xc3\x97 5 mm, bore 6"},
      {"pin", shape_dimensions_text(Shape::Pin{8000, 20000}), "\xc3\x98 8 \xc3\x97 20 mm"},
      {"fine pin", shape_dimensions_text(Shape::Pin{7990, 20001}),
       "\xc3\x98 7.99 \xc3\x97 20.001 mm"},
      {"assembly", shape_dimensions_text(Shape::Assembly{{"a", "b", "a"}}), "3 children"},
      {"block details", shape_details_text(Shape::Block{10000, 20000, 5000}),
       "width 10 mm, height 20 mm, depth 5 mm"},
      {"plate details", shape_details_text(Shape::Plate{10000, 20000, 5000, 6500}),
       "width 10 mm, height 20 mm, depth 5 mm, bore 6.5 mm"},
      {"pin details", shape_details_text(Shape::Pin{8000, 20000}), "diameter 8 mm, length 20 mm"},
      {"assembly details", shape_details_text(Shape::Assembly{{"a", "b"}}), "2 child references"},
  };
  // The calls already ran while the array was filled; the trace names the case that fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(ReviewTexts, ChangedDimensionRows) {
  // The proposal raises the diameter from 8000 to 8200. The length is 20000 in all three shapes,
  // so it gets no row.
  const ChangeView pin{"pin", Shape::Pin{8000, 20000}, Shape::Pin{8000, 20000},
                       Shape::Pin{8200, 20000}};
  EXPECT_EQ(changed_dimension_rows(pin),
            (std::vector<TableRow>{{"pin", "diameter", "8 mm", "8 mm", "8.2 mm"}}));

  const ChangeView unchanged{"b", Shape::Block{1, 2, 3}, Shape::Block{1, 2, 3},
                             Shape::Block{1, 2, 3}};
  EXPECT_TRUE(changed_dimension_rows(unchanged).empty());

  // The head moved away from the base and the proposal keeps the head's value.
  const ChangeView moved{"a", Shape::Plate{40000, 30000, 8000, 8000},
                         Shape::Plate{40000, 30000, 8000, 8100},
                         Shape::Plate{40000, 30000, 8000, 8100}};
  // A row needs one of the three values to differ, not the proposal to differ from the head: 8000,
  // 8100, 8100 still counts.
  EXPECT_EQ(changed_dimension_rows(moved),
            (std::vector<TableRow>{{"a", "bore", "8 mm", "8.1 mm", "8.1 mm"}}));

  // Two dimensions in list order; a kind change walks the shorter list.
  const ChangeView both{"p", Shape::Pin{8000, 20000}, Shape::Pin{8000, 21000},
                        Shape::Pin{7000, 20000}};
  // The length changed in the head alone; the proposal still has the base's 20000.
  EXPECT_EQ(changed_dimension_rows(both),
            (std::vector<TableRow>{{"p", "diameter", "8 mm", "8 mm", "7 mm"},
                                   {"p", "length", "20 mm", "21 mm", "20 mm"}}));
  const ChangeView kind{"k", Shape::Block{1000, 2000, 3000}, Shape::Pin{1000, 5000},
                        Shape::Block{1000, 2000, 3000}};
  // Dimensions are paired by position: 1000 against 1000 gives nothing, 2000 against the pin's
  // length of 5000 gives the row, and the block's depth has no partner. The label comes from the
  // block.
  EXPECT_EQ(changed_dimension_rows(kind),
            (std::vector<TableRow>{{"k", "height", "2 mm", "5 mm", "2 mm"}}));
  const ChangeView to_assembly{"s", Shape::Pin{1000, 5000}, Shape::Assembly{{"x"}},
                               Shape::Pin{2000, 5000}};
  // An assembly has no dimensions to pair, so there is no row although the diameter goes from 1000
  // to 2000.
  EXPECT_TRUE(changed_dimension_rows(to_assembly).empty());

  ReviewView view;
  view.changes = {unchanged, pin, both};
  // None from `unchanged`, one from `pin` and two from `both` make three, in the order of the
  // changes.
  EXPECT_EQ(review_changed_rows(view).size(), 3u);
  EXPECT_EQ(review_changed_rows(view)[0][0], "pin");
}

records::Interface fit(std::uint32_t pin_um, std::uint32_t bore_um, std::uint32_t min_um) {
  return {{"p", "a", min_um}, pin_um, bore_um};
}

TEST(ReviewTexts, InterfaceRows) {
  // The fits sit on the edges: 7990 - 8000 gives -10 µm, 200 meets a minimum of 200 but not 201,
  // and zero meets zero. 4294967295 is the largest 32-bit unsigned value; 0 minus it must come out
  // negative, where unsigned 32-bit arithmetic would wrap to 1.
  const std::vector<records::Interface> interfaces = {
      fit(8000, 7990, 100),  fit(7800, 8000, 200),           fit(7800, 8000, 201),
      fit(4294967295, 0, 0), fit(0, 4294967295, 4294967295), fit(8000, 8000, 0)};
  const std::vector<TableRow> want = {
      {"p", "a", "8 mm", "7.99 mm", "-0.01 mm", "min 0.1 mm", "fail"},
      {"p", "a", "7.8 mm", "8 mm", "0.2 mm", "min 0.2 mm", "pass"},
      {"p", "a", "7.8 mm", "8 mm", "0.2 mm", "min 0.201 mm", "fail"},
      {"p", "a", "4294967.295 mm", "0 mm", "-4294967.295 mm", "min 0 mm", "fail"},
      {"p", "a", "0 mm", "4294967.295 mm", "4294967.295 mm", "min 4294967.295 mm", "pass"},
      {"p", "a", "8 mm", "8 mm", "0 mm", "min 0 mm", "pass"},
  };
  const auto got = interface_rows(interfaces);
  // Stops the test on a wrong count, since the loop indexes both lists.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i], want[i]);
  }
}

TEST(ReviewTexts, MemberRows) {
  records::Contribution changed;
  changed.assignment.id = "4f1c2a9b0d3e4f5a6b7c8d9e0f1a2b3c";
  changed.assignment.assignee = "agent-1";
  changed.proposal = kRevision;
  changed.changed_parts = {"pin", "plate"};
  // The short id and proposal stay whole, and a contribution without changed parts gives an empty
  // cell.
  records::Contribution current;
  current.assignment.id = "a-2";
  current.assignment.assignee = "agent-2";
  current.proposal = "short";
  current.already_current = true;
  const std::vector<TableRow> want = {
      {"agent-1", "4f1c2a9b0d3e", "pin, plate", "0123456789ab", "changes"},
      {"agent-2", "a-2", "", "short", "already current"}};
  EXPECT_EQ(member_rows(records::Action::MergeSet{{changed, current}}), want);
  // Only a combined merge has members.
  EXPECT_TRUE(member_rows(records::Action::Restore{kRevision}).empty());
  EXPECT_EQ(contributor_row({"pin", "agent-1"}), (TableRow{"pin", "agent-1"}));
}

TEST(ReviewTexts, LimitsParagraph) {
  // Characters, not bytes: the paragraph is plain ASCII, so the two agree.
  EXPECT_EQ(kLimitsText.size(), 234u);
  // The cast matters where `char` is signed: a byte of 0x80 or more would be negative there and
  // pass the comparison.
  for (const char c : kLimitsText) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

}  // namespace
}  // namespace hv::collaboration
