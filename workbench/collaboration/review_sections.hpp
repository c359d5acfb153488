// The fixed sections of the review screens: the returns' headings, the unchecked changes'
// heading, the conflicts, the recovery steps, the review's changed dimensions and declared fits,
// and the limits section.
//
// The drawing functions draw into the current ImGui window at the cursor with the workbench
// style (workbench/ui/style.hpp); the *_texts functions give what they draw. Nothing here fails.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/packet.hpp"
#include "workbench/collaboration/service_types.hpp"
#include "workbench/ui/accessibility.hpp"

namespace hv::collaboration {

// "Return from {assignee} for assignment {id} ({file name})", per return of the review; the
// whole path when it has no last component.
[[nodiscard]] std::vector<std::string> return_heading_texts(const ReviewView& view);
void return_headings(const ReviewView& view);

inline constexpr std::string_view kUncheckedChangesHeading =
    "Changed dimensions with no declared check (unchecked)";
void unchecked_changes_heading();

// Per conflict: "Conflict on {}", then "base shape {}", "current shape {}", "returned shape {}".
[[nodiscard]] std::vector<std::string> conflict_row_texts(const std::vector<ConflictView>& conflicts);
void conflict_rows(const std::vector<ConflictView>& conflicts);

// "Recovery" and its four numbered steps.
inline constexpr std::string_view kRecoveryHeading = "Recovery";
[[nodiscard]] std::vector<std::string> recovery_step_texts();
void recovery_steps();

// The review's changed dimensions under kChangedDimensionsTitle.
void changed_dimensions_table(const ReviewView& view,
                              ui::AccessibilityRegistry* registry = nullptr);

// The interfaces' rows (interface_rows) under the title.
void interfaces_table(std::string_view title, std::span<const records::Interface> interfaces,
                      ui::AccessibilityRegistry* registry = nullptr);

// A framed group with the heading kLimitsHeading and kLimitsText wrapped.
void review_limits_section();

}  // namespace hv::collaboration
