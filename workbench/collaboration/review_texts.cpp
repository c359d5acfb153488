/*
 * Turns project records and review results into plain strings and table rows, with no drawing and
 * no state. Records with several alternatives are visited with one lambda per alternative, and
 * lengths held in whole micrometres become millimetre text only at the end, so comparisons and
 * subtractions stay exact. The row functions fill their cells in the order of the matching column
 * arrays in the header; a changed cell order must be made in both places.
 */
#include "workbench/collaboration/review_texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "platform/overloaded.hpp"
#include "project/records/queries.hpp"
#include "workbench/collaboration/internal/joined.hpp"
#include "workbench/ui/micrometre_text.hpp"
#include "workbench/ui/short_id.hpp"

namespace hv::collaboration {

// The cast gives std::visit the plain variant inside Status. There is no catch-all lambda, so a
// new alternative has to be given its text here before this compiles.
std::string task_outcome_text(const records::Status& status) {
  using S = records::Status;
  return std::visit(
      platform::Overloaded{
          [](const S::Open&) { return std::string("open"); },
          [](const S::Revoked&) { return std::string("revoked"); },
          [](const S::Merged& m) { return fmt::format("merged in {}", ui::short_id(m.revision)); },
          [](const S::AlreadyCurrent& a) {
            return fmt::format("closed with a receipt (already current at {})",
                               ui::short_id(a.head));
          },
      },
      static_cast<const S::variant&>(status));
}

std::string history_action_text(const records::Action& action) {
  using A = records::Action;
  return std::visit(
      platform::Overloaded{
          [](const A::Create&) { return std::string("created"); },
          [](const A::Merge& m) { return fmt::format("merge from {}", m.assignment.assignee); },
          [](const A::MergeSet& m) {
            // Only the number of returns is told here; member_rows lists them one by one.
            return fmt::format("combined merge of {} returns", m.returns.size());
          },
          [](const A::Restore& r) { return fmt::format("restore of {}", ui::short_id(r.from)); },
      },
      static_cast<const A::variant&>(action));
}

std::string shape_dimensions_text(const records::Shape& shape) {
  using S = records::Shape;
  // Gives the number without a unit, so that "mm" is written once after the last factor.
  const auto mm = ui::format_um_as_mm;
  return std::visit(
      platform::Overloaded{
          [](const S::Assembly& a) { return fmt::format("{} children", a.children.size()); },
          [&](const S::Block& b) {
            return fmt::format("{} \u00d7 {} \u00d7 {} mm", mm(b.width_um), mm(b.height_um),
                               mm(b.depth_um));
          },
          [&](const S::Plate& p) {
            return fmt::format("{} \u00d7 {} \u00d7 {} mm, bore {}", mm(p.width_um),
                               mm(p.height_um), mm(p.depth_um), mm(p.bore_um));
          },
          [&](const S::Pin& p) {
            return fmt::format("\u00d8 {} \u00d7 {} mm", mm(p.diameter_um), mm(p.length_um));
          },
      },
      static_cast<const S::variant&>(shape));
}

std::string shape_details_text(const records::Shape& shape) {
  // An assembly is described by its number of children, so it is answered before the loop over
  // dimensions.
  if (const auto* assembly = std::get_if<records::Shape::Assembly>(&shape)) {
    return fmt::format("{} child references", assembly->children.size());
  }
  std::string text;
  for (const records::Dimension& d : records::shape_dimensions(shape)) {
    // The separator goes before each entry but the first. A shape without dimensions gives an
    // empty string.
    if (!text.empty()) text += ", ";
    text +=
        fmt::format("{} {}", records::dimension_label(d.name), ui::format_um_with_unit(d.value));
  }
  return text;
}

std::vector<TableRow> changed_dimension_rows(const ChangeView& change) {
  const auto base = records::shape_dimensions(change.base);
  const auto head = records::shape_dimensions(change.head);
  const auto proposed = records::shape_dimensions(change.proposed);
  // The three lists are paired by index. The shortest one sets the limit, so shapes with different
  // numbers of dimensions are never read past their end; the surplus dimensions get no row.
  const std::size_t n = std::min({base.size(), head.size(), proposed.size()});
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < n; ++i) {
    // Skips a dimension only when head and proposed both equal the base. With 8000, 8100 and 8100
    // the row is kept, so a change made in the head alone is shown as well.
    if (base[i].value == head[i].value && base[i].value == proposed[i].value) continue;
    rows.push_back({change.id, records::dimension_label(base[i].name),
                    ui::format_um_with_unit(base[i].value), ui::format_um_with_unit(head[i].value),
                    ui::format_um_with_unit(proposed[i].value)});
  }
  return rows;
}

std::vector<TableRow> review_changed_rows(const ReviewView& view) {
  std::vector<TableRow> rows;
  for (const ChangeView& change : view.changes) {
    // The temporary vector lives until the loop ends, and the non-const reference lets each row be
    // moved out of it instead of copied.
    for (TableRow& row : changed_dimension_rows(change)) rows.push_back(std::move(row));
  }
  return rows;
}

std::string gap_text(std::uint32_t pin_um, std::uint32_t bore_um) {
  // Always subtracts the smaller from the larger, since an unsigned difference below zero would
  // wrap round. A bore of 8100 and a pin of 8200 take the second path and give "-0.1"; equal
  // values take the first and get no minus sign.
  if (bore_um >= pin_um) return ui::format_um_as_mm(bore_um - pin_um);
  return fmt::format("-{}", ui::format_um_as_mm(pin_um - bore_um));
}

std::vector<TableRow> interface_rows(std::span<const records::Interface> interfaces) {
  std::vector<TableRow> rows;
  rows.reserve(interfaces.size());
  for (const records::Interface& i : interfaces) {
    // Signed 64 bits hold the difference of any two u32 values.
    const std::int64_t gap =
        static_cast<std::int64_t>(i.bore_um) - static_cast<std::int64_t>(i.pin_um);
    // The verdict compares whole micrometres, not the rounded or formatted text. A gap equal to
    // the minimum passes: with a minimum of 100, a gap of 100 is "pass" and 99 is "fail". A
    // negative gap is below any minimum and fails.
    rows.push_back({i.fit.pin, i.fit.plate, ui::format_um_with_unit(i.pin_um),
                    ui::format_um_with_unit(i.bore_um),
                    fmt::format("{} mm", gap_text(i.pin_um, i.bore_um)),
                    "min " + ui::format_um_with_unit(i.fit.min_clearance_um),
                    gap < static_cast<std::int64_t>(i.fit.min_clearance_um) ? "fail" : "pass"});
  }
  return rows;
}

TableRow member_row(const records::Contribution& contribution) {
  // Five cells in the order of kMemberColumns. Both digests are shortened for display, so the row
  // can't serve to look a record up.
  return {contribution.assignment.assignee, ui::short_id(contribution.assignment.id),
          internal::joined(contribution.changed_parts, [](const std::string& p) { return p; }),
          ui::short_id(contribution.proposal),
          contribution.already_current ? "already current" : "changes"};
}

std::vector<TableRow> member_rows(const records::Action& action) {
  std::vector<TableRow> rows;
  // get_if gives null for every other kind of action, and the result then stays empty.
  if (const auto* set = std::get_if<records::Action::MergeSet>(&action)) {
    for (const records::Contribution& c : set->returns) rows.push_back(member_row(c));
  }
  return rows;
}

TableRow contributor_row(const std::pair<std::string, std::string>& contributor) {
  return {contributor.first, contributor.second};
}

}  // namespace hv::collaboration
