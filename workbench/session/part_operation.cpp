/*
 * Turns a part's content into the single operation to compute, or into the reason there is none:
 * no solid, a list of sketch problems or a feature build error. operation_for_part chooses the
 * route, and the helpers above it handle sketches with curves and parts with built features.
 * checked_operation runs the same choice but keeps only a successful operation. In the other
 * direction, turned_display_mesh turns a revolve reply into a mesh in the sketch's frame, and
 * operation_summary_text words a job's operation as one line. No state is kept between calls.
 */
#include "workbench/session/part_operation.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "compute/jobs/part_operations.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/features.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/units.hpp"

namespace hv::session {
namespace {

// The one-element list converts straight to the problem-list form of PartOperation, so callers can
// return it directly.
std::vector<sketch::SketchProblem> problem(std::string message, std::uint8_t stage) {
  sketch::SketchProblem p;
  // Stage 0 means no closed loop. Other stages get a default ProfileError, so there the message
  // and not the kind tells what went wrong.
  p.kind = stage == 0 ? sketch::ProblemKind{sketch::LoopProblem::nothing_closed}
                      : sketch::ProblemKind{profiles::ProfileError{}};
  p.message = std::move(message);
  p.stage = stage;
  return {std::move(p)};
}

// Only bounds has its own sentence; the other errors share the second one.
std::string_view job_error_sentence(profiles::JobError error) {
  return error == profiles::JobError::bounds
             ? "The outline with its arcs leaves the limits of a computed solid."
             : "The outline with its arcs cannot be sent to the worker.";
}

// A sketch with arcs, slots or curve relations: its drawing solved as one, then the operation
// its outer region takes: the job of the driven profile without arcs, the version 2 profile
// built from the rings when they are all plain, else the curve prism of the boundary.
PartOperation arc_operation_for_part(const sketch::Content& content) {
  // Reads the extrusion unchecked: operation_for_part has already returned NoSolid when there is
  // none.
  auto solved = sketch::solve_arc_sketch(content.sketch, content.extrusion->depth_nm,
                                         std::nullopt, nullptr);
  if (!solved) return problem(sketch::sketch_error_text(solved.error()), 1);
  // A driven outcome that holds no operation falls through to the boundary checks below.
  if (solved->driven) {
    if (auto* op = std::get_if<driving::ArcOutcome::OperationOutcome>(&solved->driven->outcome)) {
      return std::move(op->operation);
    }
  }
  // Must come before both branches below, which dereference the boundary.
  if (!solved->boundary) {
    return problem("The sketch has no closed outline yet: close its lines and arcs into a loop.",
                   0);
  }
  if (solved->plain) {
    const jobs::WallOwners owners =
        solved->drawing.closed ? solved->drawing.closed->walls : jobs::WallOwners{};
    auto operation = jobs::operation_for_plain_boundary(*solved->boundary, owners);
    if (!operation) return problem(std::string(job_error_sentence(operation.error())), 2);
    return std::move(*operation);
  }
  // The error value is not read here: a failure is worded as bounds.
  auto operation = jobs::operation_for_boundary(*solved->boundary);
  if (!operation) {
    return problem(std::string(job_error_sentence(profiles::JobError::bounds)), 2);
  }
  return std::move(*operation);
}

// A part with built features: its sketch's profile, then the plan of its stock design.
PartOperation feature_operation_for_part(const sketch::Content& content) {
  // The front() calls below need at least one built feature, which the caller's has_built_features
  // test stands for.
  const std::vector<const sketch::Feature*> built = sketch::built_features(content.features);
  if (sketch::has_curves(content.sketch)) {
    return FeatureBuildError{
        built.front()->name,
        fmt::format("{} cannot be built: features need a sketch of lines, rectangles and circles; "
                    "this one has arcs, slots or curve relations.",
                    built.front()->name)};
  }
  // The extrusion is known to exist here, so this only catches a sketch without entities.
  if (!is_computable(content)) return NoSolid{};
  sketch::SketchProfile profile = sketch::sketch_profile(content.sketch, content.extrusion->depth_nm);
  // A profile that comes with problems is refused too, so the plan is made only from a profile
  // without any.
  if (!profile.profile || !profile.problems.empty()) return std::move(profile.problems);
  auto plan = plan_features(content, profile);
  if (!plan) return std::move(plan.error());
  return std::move(plan->operation);
}

}  // namespace

// Gives nullopt when the section fails its check or the reply does not pass against that section,
// so no partly converted mesh is returned.
std::optional<profiles::Extrusion> turned_display_mesh(const solids::Section& section,
                                                       const solids::RevolveMesh& reply) {
  const auto prepared = solids::check_dz_section(section);
  if (!prepared) return std::nullopt;
  auto positions = solids::checked_revolve_positions(*prepared, reply);
  if (!positions) return std::nullopt;
  // Exact points are in units of 2^-42 nm; each is rounded to the nearest nanometre.
  const auto nm = [](profiles::Int128 v) {
    // Halves round away from zero, alike on both sides: 3 × 2^41 is 1.5 nm and gives (3 × 2^41 +
    // 2^41) >> 42 = 2, and its negative gives −2. Negative values are negated before the shift
    // because a right shift rounds down: −3 × 2^41 + 2^41 shifted directly would give −1.
    constexpr profiles::Int128 half = profiles::Int128{1} << 41;
    return static_cast<std::int64_t>(v >= 0 ? (v + half) >> 42 : -((-v + half) >> 42));
  };
  profiles::Extrusion out;
  out.vertices_nm.reserve(positions->points.size());
  for (const solids::RevolvePoint& p : positions->points) {
    // (x, y, z) of the section's frame to (x, z, −y): the axis along the sketch's y.
    out.vertices_nm.push_back({nm(p[0]), nm(p[2]), -nm(p[1])});
  }
  // The indices stay valid because the points keep their order, and the winding stays right
  // because the axis change above is a rotation, not a mirroring.
  out.triangles = std::move(positions->triangles);
  // One id per patch in patch order; patches of the same edge repeat its id.
  out.wall_ids.reserve(positions->patches.size());
  for (const solids::Patch& patch : positions->patches) out.wall_ids.push_back(patch.edge_id);
  return out;
}

// True does not promise an operation: an open or faulty outline is found only when the profile is
// built.
bool is_computable(const sketch::Content& content) {
  return (content.extrusion.has_value() || content.revolve.has_value()) &&
         !content.sketch.entities.empty();
}

PartOperation operation_for_part(const sketch::Content& content) {
  // A revolve takes precedence when the content also has an extrusion.
  if (content.revolve) {
    if (!is_computable(content)) return NoSolid{};
    auto section = sketch::check_turned_section(content.sketch);
    if (!section) {
      return std::vector<sketch::SketchProblem>{sketch::turned_sketch_problem(section.error())};
    }
    return jobs::make_operation<jobs::OperationKind::revolve>(std::move(section->section));
  }
  if (!content.extrusion) return NoSolid{};
  // Features must be tested before curves: the arc route reads only the sketch and depth, so a
  // part with both would be computed without its features instead of being refused.
  if (has_built_features(content)) return feature_operation_for_part(content);
  if (sketch::has_curves(content.sketch)) {
    if (!is_computable(content)) return NoSolid{};
    return arc_operation_for_part(content);
  }
  if (const auto rect = sketch::as_simple_rectangle(content)) {
    // The extrude operation takes millimetres as doubles, so 25,400,000 nm becomes 25.4; the
    // profile route below passes the depth on in nanometres.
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

// Drops the reason for a failure; operation_for_part gives it.
std::optional<jobs::Operation> checked_operation(const sketch::Content& content) {
  PartOperation operation = operation_for_part(content);
  if (auto* op = std::get_if<jobs::Operation>(&operation)) return std::move(*op);
  return std::nullopt;
}

// A text shorter than 12 characters comes back whole, since substr stops at the end.
std::string short_digest(std::string_view text) { return std::string(text.substr(0, 12)); }

// Operations of different kinds differ whatever their values, while 0.0 and −0.0 count as equal.
bool operation_changed(const jobs::Operation& a, const jobs::Operation& b) {
  // Member-wise equality: floats compare numerically, so a NaN makes the operations differ.
  return !(a == b);
}

std::string operation_summary_text(const jobs::Job& job) {
  const jobs::Operation& operation = job.operation;
  // The lookup is by position, so the values of OperationKind must follow the order of the
  // alternatives in Operation.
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
      // A closed polygon has as many edges as vertices, so the vertex count serves for both.
      outer = fmt::format("outer loop of {} edges",
                          std::get<profiles::Polygon>(p->outer).vertices_nm.size());
    }
    return fmt::format("extrude profile: {}, {} hole{}, depth {} mm", outer, p->holes.size(),
                       p->holes.size() == 1 ? "" : "s", ui::format_nm_exact(p->depth_nm));
  }
  if (const auto* p =
          std::get_if<static_cast<std::size_t>(jobs::OperationKind::profile_v2)>(&operation)) {
    return fmt::format("extrude slot profile: outer {}, {} hole{}, depth {} mm",
                       p->outer.as_slot() != nullptr ? "slot" : "contour", p->holes.size(),
                       p->holes.size() == 1 ? "" : "s", ui::format_nm_exact(p->depth_nm));
  }
  if (const auto* c =
          std::get_if<static_cast<std::size_t>(jobs::OperationKind::curve_prism)>(&operation)) {
    const curves::Boundary& b = c->boundary;
    // Counts arcs of the outline only, and they are part of its edge total: two lines and two arcs
    // read "4 edges (2 arcs)". Arcs in openings are not counted.
    const auto arcs = std::ranges::count_if(b.outline, [](const curves::ResolvedSpan& span) {
      return std::holds_alternative<curves::Support::Arc>(span.support.value);
    });
    return fmt::format("extrude curved profile: outline of {} edges ({} arcs), {} hole{}, depth {} mm",
                       b.outline.size(), arcs, b.openings.size(),
                       b.openings.size() == 1 ? "" : "s", ui::format_nm_exact(b.depth_nm));
  }
  // Only a count of one stays singular: 0 gives "0 holes", 1 "1 hole".
  const auto plural = [](std::size_t n, std::string_view word) {
    return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s");
  };
  if (const auto* p =
          std::get_if<static_cast<std::size_t>(jobs::OperationKind::profile_many)>(&operation)) {
    return fmt::format("extrude many-hole profile: {}, depth {} mm", plural(p->holes.size(), "hole"),
                       ui::format_nm_exact(p->depth_nm));
  }
  if (const auto* p =
          std::get_if<static_cast<std::size_t>(jobs::OperationKind::profile_round)>(&operation)) {
    return fmt::format("extrude rounded profile: {}, {}, depth {} mm",
                       plural(p->source.holes.size(), "hole"),
                       plural(p->fillets.size(), "rounded corner"),
                       ui::format_nm_exact(p->source.depth_nm));
  }
  if (const auto* p = std::get_if<static_cast<std::size_t>(jobs::OperationKind::pocket)>(&operation)) {
    return fmt::format("pocketed plate: {}, thickness {} mm", plural(p->cuts.size(), "cut"),
                       ui::format_nm_exact(p->thickness_nm));
  }
  if (const auto* p = std::get_if<static_cast<std::size_t>(jobs::OperationKind::stock)>(&operation)) {
    return fmt::format("rounded pocketed plate: {}, {}, thickness {} mm",
                       plural(p->stock.cuts.size(), "cut"),
                       plural(p->fillets.size(), "rounded corner"),
                       ui::format_nm_exact(p->stock.thickness_nm));
  }
  // Reached by kinds without a branch above, such as revolve.
  return "another operation";
}

}  // namespace hv::session
