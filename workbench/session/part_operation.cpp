#include "workbench/session/part_operation.hpp"

#include <fmt/format.h>

#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/units.hpp"

namespace hv::session {

bool is_computable(const sketch::Content& content) {
  return content.extrusion.has_value() && !content.sketch.entities.empty();
}

PartOperation operation_for_part(const sketch::Content& content) {
  if (const auto rect = sketch::as_simple_rectangle(content)) {
    const auto mm = [](std::uint64_t nm) { return static_cast<double>(nm) / 1'000'000.0; };
    return jobs::make_operation<jobs::OperationKind::extrude>(
        jobs::Operation::Extrude{mm(rect->width.nm), mm(rect->height.nm), mm(rect->depth.nm)});
  }
  if (!is_computable(content)) return NoSolid{};
  sketch::SketchProfile profile = sketch::sketch_profile(content.sketch, content.extrusion->depth_nm);
  if (profile.profile && profile.problems.empty()) {
    return jobs::make_operation<jobs::OperationKind::profile>(std::move(*profile.profile));
  }
  return std::move(profile.problems);
}

std::optional<jobs::Operation> checked_operation(const sketch::Content& content) {
  PartOperation operation = operation_for_part(content);
  if (auto* op = std::get_if<jobs::Operation>(&operation)) return std::move(*op);
  return std::nullopt;
}

std::string short_digest(std::string_view text) { return std::string(text.substr(0, 12)); }

bool operation_changed(const jobs::Operation& a, const jobs::Operation& b) {
  // Member-wise equality: floats compare numerically, so a NaN makes the operations differ.
  return !(a == b);
}

std::string operation_summary_text(const jobs::Job& job) {
  const jobs::Operation& operation = job.operation;
  if (const auto* e =
          std::get_if<static_cast<std::size_t>(jobs::OperationKind::extrude)>(&operation)) {
    return fmt::format("extrude {} × {} mm, depth {} mm", ui::format_mm_plain(e->width_mm),
                       ui::format_mm_plain(e->height_mm), ui::format_mm_plain(e->depth_mm));
  }
  if (const auto* p =
          std::get_if<static_cast<std::size_t>(jobs::OperationKind::profile)>(&operation)) {
    std::string outer;
    if (const auto* circle = std::get_if<profiles::Circle>(&p->outer)) {
      outer = fmt::format("outer circle {}", circle->id);
    } else {
      outer = fmt::format("outer loop of {} edges",
                          std::get<profiles::Polygon>(p->outer).vertices_nm.size());
    }
    return fmt::format("extrude profile: {}, {} hole{}, depth {} mm", outer, p->holes.size(),
                       p->holes.size() == 1 ? "" : "s", ui::format_nm_exact(p->depth_nm));
  }
  return "another operation";
}

}  // namespace hv::session
