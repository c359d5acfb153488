// The short texts and small tables through which the project screens show project records and
// review results: a task's outcome, a history action, a shape's dimensions, the changed
// dimensions of a review and the declared pin and bore fits with their gaps. Every length is
// millimetre text (micrometre_text.hpp); "{} mm" is that text followed by " mm".
//
// The widgets (review_tables.hpp) draw these rows; nothing here fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"
#include "project/records/task.hpp"
#include "workbench/collaboration/service_types.hpp"

namespace hv::collaboration {

// One table row: one text per column.
using TableRow = std::vector<std::string>;

// "open", "revoked", "merged in {short revision}" or
// "closed with a receipt (already current at {short head})".
[[nodiscard]] std::string task_outcome_text(const records::Status& status);

// "created", "merge from {assignee}", "combined merge of {n} returns" or "restore of {short id}".
[[nodiscard]] std::string history_action_text(const records::Action& action);

// One line: "10 × 20 × 5 mm", "10 × 20 × 5 mm, bore 6", "Ø 8 × 20 mm" or "3 children".
[[nodiscard]] std::string shape_dimensions_text(const records::Shape& shape);

// A list: "width 10 mm, height 20 mm, depth 5 mm", or "2 child references" for an assembly.
[[nodiscard]] std::string shape_details_text(const records::Shape& shape);

// The definition's dimensions whose base value differs from the head or the proposed value, in
// the shape's dimension order: (id, dimension, base, current, proposed).
[[nodiscard]] std::vector<TableRow> changed_dimension_rows(const ChangeView& change);

// changed_dimension_rows of every change of the review, in order.
[[nodiscard]] std::vector<TableRow> review_changed_rows(const ReviewView& view);

// The diametral gap, bore − pin, in millimetres without unit: "0.5", or "-0.2" with the
// magnitude after the minus sign when the bore is smaller than the pin.
[[nodiscard]] std::string gap_text(std::uint32_t pin_um, std::uint32_t bore_um);

// One row per interface: pin, plate, pin Ø, bore Ø, gap (bore − pin, signed), required minimum
// and "pass" or "fail".
[[nodiscard]] std::vector<TableRow> interface_rows(std::span<const records::Interface> interfaces);

// One return of a combined merge: assignee, short assignment id, changed parts joined with ", ",
// short proposal digest, and "already current" or "changes".
[[nodiscard]] TableRow member_row(const records::Contribution& contribution);

// member_row of every return of a combined merge, in order; none for any other action.
[[nodiscard]] std::vector<TableRow> member_rows(const records::Action& action);

// The part and its contributor.
[[nodiscard]] TableRow contributor_row(const std::pair<std::string, std::string>& contributor);

inline constexpr std::string_view kMemberColumns[] = {"Assignee", "Assignment", "Changed parts",
                                                      "Proposal", "Result"};
inline constexpr std::string_view kContributorColumns[] = {"Part", "Assignee"};

inline constexpr std::string_view kChangedDimensionsTitle =
    "Changed dimensions: base, current and proposed";
inline constexpr std::string_view kResultInterfacesTitle =
    "Declared clearances in the result (each is a minimum only)";
inline constexpr std::string_view kBaseInterfacesTitle =
    "Read-only interfaces (at the base revision)";
inline constexpr std::string_view kLimitsHeading = "Limits of this review";
inline constexpr std::string_view kNoLibraryParts = "no library parts are used";
inline constexpr std::string_view kLimitsText =
    "This is a dimensional review. There is no 3D rebuild, no interference test and no mate "
    "solving. Only declared pin and bore fits are checked; every other interface is unchecked. "
    "A minimum-only fit cannot detect a fit that is too loose.";

inline constexpr std::string_view kChangedDimensionsColumns[] = {"Part", "Dimension", "Base",
                                                                 "Current", "Proposed"};
inline constexpr std::string_view kInterfaceColumns[] = {"Pin",    "Plate",    "Pin \u00d8",
                                                         "Bore \u00d8", "Gap", "Required",
                                                         "Result"};

}  // namespace hv::collaboration
