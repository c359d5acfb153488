/*
 * Pins the exact display text and the number of the error kinds, the quoting of ids, and the
 * ownership of a blocked error's cause. One table drives the message checks, with a row for each
 * kind and extra rows for empty lists. The other tests build single errors and compare their text
 * or value.
 */
#include "project/records/error.hpp"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace hv::records {
namespace {

// The bore is 5 µm wider than the pin (6005 - 6000), short of the 10 µm required. It serves as an
// error of its own and as the cause inside blocked errors.
ProjectError clearance() { return ProjectError::Clearance{"p", 6000, "q", 6005, 10}; }

TEST(ProjectErrors, MessagesByteForByte) {
  struct MessageRow {
    std::string_view name;
    ProjectError error;
    ProjectErrorKind kind;
    std::string message;
  };
  // Three different letters, so that a message which swaps base, head and proposal fails. Each has
  // the 64 digits of a real digest.
  const std::string digit_a(64, 'a');
  const std::string digit_b(64, 'b');
  const std::string digit_c(64, 'c');
  // The io row asks `FileError` for its words instead of spelling them out, as the system's text
  // for an error number can vary. The rows with sets and maps are given out of order on purpose:
  // b, a, b, b must print as {"a", "b"}, and the contributors q, p as p, q.
  const MessageRow rows[] = {
      {"layout", ProjectError::LayoutInvalid{"A", "missing parent"},
       ProjectErrorKind::layout_invalid, R"(layout for "A" failed validation (missing parent))"},
      {"occurrences", ProjectError::TooManyOccurrences{65537},
       ProjectErrorKind::too_many_occurrences, "cannot expand 65537 occurrences, limit is 65536"},
      {"io", ProjectError::Io{{platform::FileErrorKind::system, ENOENT}}, ProjectErrorKind::io,
       "project I/O: " + platform::FileError{platform::FileErrorKind::system, ENOENT}.text()},
      {"json", ProjectError::InvalidJson{{"missing field `root`", 1, 12}},
       ProjectErrorKind::invalid_json, "invalid JSON: missing field `root` at line 1 column 12"},
      {"invalid", invalid_error("no proposed changes"), ProjectErrorKind::invalid,
       "no proposed changes"},
      {"missing", ProjectError::MissingComponent{"pin-a"}, ProjectErrorKind::missing_component,
       R"(missing component "pin-a")"},
      {"cycle", ProjectError::Cycle{"A"}, ProjectErrorKind::cycle, R"(cycle through "A")"},
      {"dimensions", ProjectError::InvalidDimensions{"B"}, ProjectErrorKind::invalid_dimensions,
       R"(invalid dimensions or empty assembly for "B")"},
      {"clearance", clearance(), ProjectErrorKind::clearance,
       "pin p (6000 \u00b5m) and plate q (6005 \u00b5m bore) require at least 10 \u00b5m "
       "diametral clearance"},
      {"already assigned", ProjectError::AlreadyAssigned{{{"a", "x"}, {"b", "x"}}},
       ProjectErrorKind::already_assigned,
       R"(already assigned (component, assignee): [("a", "x"), ("b", "x")])"},
      {"already assigned, none", ProjectError::AlreadyAssigned{},
       ProjectErrorKind::already_assigned, "already assigned (component, assignee): []"},
      {"out of scope", ProjectError::OutOfScope{{"b", "a", "b", "b"}},
       ProjectErrorKind::out_of_scope,
       R"(out of scope, missing, duplicate or changed definition type: {"a", "b"})"},
      {"out of scope, none", ProjectError::OutOfScope{}, ProjectErrorKind::out_of_scope,
       "out of scope, missing, duplicate or changed definition type: {}"},
      {"divergent", ProjectError::Divergent{{{"p", digit_a, digit_b, digit_c}}},
       ProjectErrorKind::divergent,
       "divergent edits to [Conflict { id: \"p\", base: \"" + digit_a + "\", head: \"" + digit_b +
           "\", proposal: \"" + digit_c +
           "\" }] \u2014 compare with head and submit a revised proposal"},
      {"blocked, combined review",
       ProjectError::Blocked{
           {{"q", Shape::Pin{6000, 20000}, Shape::Pin{6000, 20000}, Shape::Pin{6001, 20000}}},
           clearance(),
           {"top", "sub"},
           {{"q", "bob"}, {"p", "alice"}}},
       ProjectErrorKind::blocked,
       "pin p (6000 \u00b5m) and plate q (6005 \u00b5m bore) require at least 10 \u00b5m "
       "diametral clearance \u2014 affected assemblies {\"sub\", \"top\"}, dimensions "
       "[Difference { id: \"q\", base: Pin { diameter_um: 6000, length_um: 20000 }, head: Pin { "
       "diameter_um: 6000, length_um: 20000 }, proposed: Pin { diameter_um: 6001, length_um: "
       "20000 } }], contributors by part {\"p\": \"alice\", \"q\": \"bob\"}"},
      {"blocked, single review", ProjectError::Blocked{{}, ProjectError::Cycle{"A"}, {"A"}, {}},
       ProjectErrorKind::blocked,
       "cycle through \"A\" \u2014 affected assemblies {\"A\"}, dimensions [], contributors by "
       "part {}"},
      {"unknown assignment", ProjectError::UnknownAssignment{},
       ProjectErrorKind::unknown_assignment,
       "unknown, revoked, modified or already merged assignment"},
      {"stale approval", ProjectError::StaleApproval{}, ProjectErrorKind::stale_approval,
       "approval does not match the current head, reviewer and proposed result \u2014 review "
       "again"},
      {"part changed", ProjectError::PartChanged{}, ProjectErrorKind::part_changed,
       "the part changed on main \u2014 refresh and confirm your draft"},
      {"fit changed", ProjectError::FitChanged{}, ProjectErrorKind::fit_changed,
       "a declared fit changed on main \u2014 refresh and confirm your draft"},
      {"history", ProjectError::History{}, ProjectErrorKind::history,
       "project history or checksum failed validation"},
  };
  for (const MessageRow& row : rows) {
    // Adds the row's name to a failure in this pass. The checks below do not stop the loop, so one
    // run reports all the rows that differ.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.error.kind(), row.kind);
    EXPECT_EQ(row.error.message(), row.message);
  }
  // The kinds keep their fixed places.
  EXPECT_EQ(static_cast<int>(ProjectErrorKind::history), 17);
  // `kind()` casts the variant's index to the enum, so both lists must keep the same order. These
  // numbers catch a shift of the enum, and the size of 18 matches a last index of 17.
  EXPECT_EQ(static_cast<int>(ProjectErrorKind::clearance), 8);
  EXPECT_EQ(std::variant_size_v<ProjectError::Payload>, 18u);
}

TEST(ProjectErrors, QuotedIdsEscapeEveryControlCharacter) {
  const std::string id = std::string("a\"\\\n\r\t") + '\0' + "\x01\x1f" + "\u00e9";
  EXPECT_EQ(ProjectError(ProjectError::MissingComponent{id}).message(),
            "missing component \"a\\\"\\\\\\n\\r\\t\\0\\u{1}\\u{1f}\u00e9\"");
}

TEST(ProjectErrors, BlockedOwnsACopyOfItsCause) {
  // Copies outlive the error they were made from (a shared cause would be read after free).
  const std::string text = clearance().message() +
                           " \u2014 affected assemblies {}, dimensions [], contributors by part {}";
  // Starts as another kind, so the assignment below changes the variant's alternative. It
  // therefore goes through the copy constructor of `Blocked`, not through its assignment operator.
  ProjectError assigned = ProjectError::History{};
  std::vector<ProjectError> copies;
  {
    // Lives only in this inner block, so the checks after it read the copies when the source is
    // gone.
    const ProjectError original = ProjectError::Blocked{{}, clearance(), {}, {}};
    copies.push_back(original);
    assigned = original;
  }
  EXPECT_EQ(copies[0].message(), text);
  EXPECT_EQ(assigned.message(), text);
  // Fatal on failure, since the next line dereferences the pointer.
  ASSERT_NE(assigned.get_if<ProjectError::Blocked>(), nullptr);
  EXPECT_EQ(*assigned.get_if<ProjectError::Blocked>()->cause, clearance());
  // The two copies hold their causes at different addresses, so this passes only if the causes are
  // compared by value.
  EXPECT_EQ(assigned, copies[0]);
  // The other fields are empty on both sides, so the cause alone makes the difference.
  EXPECT_NE(assigned, ProjectError(ProjectError::Blocked{{}, ProjectError::Cycle{"A"}, {}, {}}));
}

}  // namespace
}  // namespace hv::records
