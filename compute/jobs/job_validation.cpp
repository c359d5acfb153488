/*
 * Decides whether a job may run and whether an answer to it is right, and builds jobs that pass
 * the first test. check_bounds and check_output switch on the operation's kind and hand its
 * payload to the rules of that kind. Most output checks work from the operation, solving or
 * building again and holding the reply against the outcome. build_job stamps an operation and
 * passes it through validate_job, which runs the identity, bounds and digest steps in that order.
 * operation_for_round_part picks a kind for a part and puts the result through the same
 * check_bounds. No state is kept between calls.
 */
#include "compute/jobs/job_validation.hpp"

#include "compute/solids/curve_prism.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/part_operations.hpp"
#include "compute/jobs/sketch_solve.hpp"
#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "compute/solids/plate_checks.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "curves/identifier.hpp"

namespace hv::jobs {

namespace {

// Written so that a NaN fails: every comparison with NaN is false.
bool extrude_size_within(double mm) noexcept { return mm >= kExtrudeMinMm && mm <= kExtrudeMaxMm; }
// The range is symmetric and includes both ends. Infinity fails, and so does NaN, since the
// comparison is then false.
bool preview_value_within(float v) noexcept { return std::fabs(v) <= kPreviewMaxValue; }

// Zero and negative sizes fail the lower limit. Sizes that pass keep the volume between about
// 1e-18 and 1e18, so the product taken in extrude_output cannot overflow a double.
std::optional<profiles::JobError> extrude_bounds(const Operation::Extrude& e) {
  if (!extrude_size_within(e.width_mm) || !extrude_size_within(e.height_mm) ||
      !extrude_size_within(e.depth_mm)) {
    return profiles::JobError::bounds;
  }
  return std::nullopt;
}

std::optional<profiles::JobError> preview_bounds(const Operation::Preview& p) {
  // The count is tested first, so the loop below never walks more than kPreviewMaxPoints points.
  if (p.points_mm.empty() || p.points_mm.size() > kPreviewMaxPoints)
    return profiles::JobError::bounds;
  for (const PreviewPoint& point : p.points_mm) {
    for (const float v : point) {
      if (!preview_value_within(v)) return profiles::JobError::bounds;
    }
  }
  // With points and rows both held to 1e6, a transformed coordinate stays near 3 * 1e12 + 1e6 at
  // most, far below the float limit. A job that passes here therefore gives finite points in
  // run_preview, as preview_output demands.
  for (const auto& row : p.rows) {
    for (const float v : row) {
      if (!preview_value_within(v)) return profiles::JobError::bounds;
    }
  }
  return std::nullopt;
}

// Solves the sketch again from the operation alone. A sketch that cannot be solved reports the
// solver's own failure, and invalid_output is kept for a reply that differs from the solution.
std::optional<profiles::JobError> sketch_output(const Sketch& sketch, const Solution& reply) {
  const auto solved = solve_sketch(sketch);
  if (!solved) return solved.error();
  if (!(*solved == reply)) return profiles::JobError::invalid_output;
  return std::nullopt;
}

// Works in two stages: the section prepared from the part is used to check the reply and yields a
// rebuilt result, then the reply's triangles are checked against that result. The section is moved
// into the first stage and must not be read afterwards.
std::optional<profiles::JobError> profile_round_output(const solids::RoundPart& part,
                                                       const solids::MeasuredMesh& reply) {
  auto section = solids::prepare_round_profile(part);
  if (!section) return section.error();
  const auto rebuilt = solids::check_profile_round_output(reply, std::move(*section));
  if (!rebuilt) return rebuilt.error();
  return profiles::check_cap_triangles(*rebuilt, reply.triangles);
}

// The volume is multiplied as width by height, then by depth. Another order can round the last bit
// differently and fail the exact comparison, so an evaluator has to keep this one. A 2 by 3 by 4
// operation needs those three sizes in that order and a volume of 24.
std::optional<profiles::JobError> extrude_output(const Operation::Extrude& e,
                                                 const Output::Prism& reply) {
  // Exact comparisons by value: a NaN anywhere never compares equal.
  const double volume = (e.width_mm * e.height_mm) * e.depth_mm;
  if (!(reply.size_mm[0] == e.width_mm && reply.size_mm[1] == e.height_mm &&
        reply.size_mm[2] == e.depth_mm && reply.volume_mm3 == volume)) {
    return profiles::JobError::invalid_output;
  }
  return std::nullopt;
}

std::optional<profiles::JobError> preview_output(const Operation::Preview& p,
                                                 const Output::Preview& reply) {
  // The transform is not recomputed: a peer may round differently, so any finite points of the
  // right count pass.
  if (reply.points_mm.size() != p.points_mm.size() || has_non_finite_value(reply.points_mm)) {
    return profiles::JobError::invalid_output;
  }
  return std::nullopt;
}

// Uses the enumerator's number as the variant index, so the order of OperationKind must match the
// order of the alternatives here and in Output. std::get throws when another alternative is held,
// so call this only under the case for K.
template <OperationKind K>
const auto& payload(const Operation& operation) {
  return std::get<static_cast<std::size_t>(K)>(operation);
}

template <OperationKind K>
const auto& payload(const Output& output) {
  return std::get<static_cast<std::size_t>(K)>(output);
}

// Every step is its own statement on a float, so each product and sum rounds to 32 bits; the
// build keeps the compiler from fusing a multiply into an add.
float row_times(const std::array<float, 4>& row, const PreviewPoint& p) noexcept {
  const float x = row[0] * p[0];
  const float y = row[1] * p[1];
  float sum = x + y;
  const float z = row[2] * p[2];
  // The order of the sums shows in the result. For row {4096, 1, 1, 0} and point (4096, 1, 1),
  // 16777216 + 1 rounds back to 16777216, and adding z does the same; adding y and z first would
  // give 16777218.
  sum = sum + z;
  sum = sum + row[3];
  return sum;
}

}  // namespace

std::optional<profiles::JobError> check_bounds(const Operation& operation) {
  using K = OperationKind;
  switch (operation.kind()) {
    case K::pocket: {
      // A refusal keeps the kind that run_pocket reports, whereas the stock case below turns any
      // refusal into bounds.
      const auto section = solids::run_pocket(payload<K::pocket>(operation));
      if (!section) return section.error();
      return std::nullopt;
    }
    case K::stock:
      if (!solids::run_stock(payload<K::stock>(operation))) return profiles::JobError::bounds;
      return std::nullopt;
    case K::revolve: {
      const auto prepared = solids::prepare_revolve(payload<K::revolve>(operation));
      if (!prepared) return prepared.error();
      return std::nullopt;
    }
    case K::profile:
      if (!profiles::check_profile_bounds(payload<K::profile>(operation)))
        return profiles::JobError::bounds;
      return std::nullopt;
    case K::profile_v2: {
      const profiles::ProfileV2& profile = payload<K::profile_v2>(operation);
      // The slot is required before the limits are looked at. A profile without one is refused
      // here as bounds, but in check_output as invalid_output.
      if (!solids::profile_v2_has_slot(profile) || !solids::check_profile_v2_bounds(profile)) {
        return profiles::JobError::bounds;
      }
      return std::nullopt;
    }
    case K::profile_many:
      if (!solids::build_profile_many(payload<K::profile_many>(operation)))
        return profiles::JobError::bounds;
      return std::nullopt;
    case K::profile_round: {
      const auto section = solids::prepare_round_profile(payload<K::profile_round>(operation));
      if (!section) return section.error();
      return std::nullopt;
    }
    case K::curve_prism:
      if (!solids::run_curve_prism(payload<K::curve_prism>(operation).boundary))
        return profiles::JobError::bounds;
      return std::nullopt;
    case K::sketch:
      return check_sketch_bounds(payload<K::sketch>(operation));
    case K::extrude:
      return extrude_bounds(payload<K::extrude>(operation));
    case K::preview:
      return preview_bounds(payload<K::preview>(operation));
    case K::plate:
      return solids::check_plate_bounds(payload<K::plate>(operation));
    case K::fillet:
      return solids::check_fillet_bounds(payload<K::fillet>(operation));
    case K::plate_mesh: {
      // Works out the dimensions without building the mesh; a failure there is the refusal.
      const auto sizes = solids::plate_dimensions_nm(payload<K::plate_mesh>(operation));
      if (!sizes) return sizes.error();
      return std::nullopt;
    }
    // A new enumerator without a case lands here and is refused, so supporting a kind takes a case
    // in this switch and in the one in check_output.
    default:
      // The kinds whose checks are served elsewhere; until then no such job passes.
      return profiles::JobError::unsupported;
  }
}

std::optional<profiles::JobError> check_output(const Operation& operation, const Output& output) {
  using K = OperationKind;
  // Must stay ahead of the switch: the cases read the output as the operation's kind, and std::get
  // would throw on a mismatch.
  if (output.kind() != operation.kind()) return profiles::JobError::invalid_output;
  switch (operation.kind()) {
    case K::pocket: {
      // The section comes from the operation, not from the reply. If the operation itself is
      // refused, the caller gets that failure rather than invalid_output.
      const auto section = solids::run_pocket(payload<K::pocket>(operation));
      if (!section) return section.error();
      const auto mesh = solids::pocket_cap_digests(*section, payload<K::pocket>(output));
      if (!mesh) return mesh.error();
      return std::nullopt;
    }
    case K::stock: {
      const auto mesh =
          solids::check_stock_cap_digests(payload<K::stock>(operation), payload<K::stock>(output));
      if (!mesh) return mesh.error();
      return std::nullopt;
    }
    case K::revolve: {
      const auto prepared = solids::prepare_revolve(payload<K::revolve>(operation));
      if (!prepared) return prepared.error();
      return solids::check_revolve_output(*prepared, payload<K::revolve>(output));
    }
    case K::profile:
      return profiles::check_profile_output(payload<K::profile>(operation),
                                            payload<K::profile>(output));
    case K::profile_v2: {
      const profiles::ProfileV2& profile = payload<K::profile_v2>(operation);
      if (!solids::profile_v2_has_slot(profile)) return profiles::JobError::invalid_output;
      return solids::check_profile_v2_output(profile, payload<K::profile_v2>(output));
    }
    case K::profile_many:
      // This check and the curve_prism one take the output first and the operation second, the
      // reverse of the other cases.
      return solids::check_profile_many_output(payload<K::profile_many>(output),
                                               payload<K::profile_many>(operation));
    case K::profile_round:
      return profile_round_output(payload<K::profile_round>(operation),
                                  payload<K::profile_round>(output));
    case K::curve_prism:
      return solids::check_curve_prism_output(payload<K::curve_prism>(output),
                                              payload<K::curve_prism>(operation).boundary);
    case K::sketch:
      return sketch_output(payload<K::sketch>(operation), payload<K::sketch>(output));
    case K::extrude:
      return extrude_output(payload<K::extrude>(operation), payload<K::extrude>(output));
    case K::preview:
      return preview_output(payload<K::preview>(operation), payload<K::preview>(output));
    case K::plate:
      return solids::check_plate_output(payload<K::plate>(operation), payload<K::plate>(output));
    case K::fillet:
      return solids::check_fillet_output(payload<K::fillet>(operation), payload<K::fillet>(output));
    case K::plate_mesh:
      return solids::check_plate_mesh_output(payload<K::plate_mesh>(operation),
                                             payload<K::plate_mesh>(output));
    default:
      // The kinds whose checks are served elsewhere; until then no such job passes.
      return profiles::JobError::unsupported;
  }
}

std::expected<Job, profiles::JobError> build_job(std::string document, std::uint64_t revision,
                                                 std::string request, Target target,
                                                 Operation operation) {
  // The digest is taken before the operation is moved into the job; after the move there would be
  // nothing dependable left to hash.
  std::string digest = input_sha256(operation);
  Job job{.stamp = {.version = 1,
                    .document = std::move(document),
                    .revision = revision,
                    .request = std::move(request),
                    .target = std::move(target),
                    .input_sha256 = std::move(digest)},
          .operation = std::move(operation)};
  // The arguments have been moved into the job by now, so on failure they are dropped with it and
  // the caller gets just the failure kind.
  if (const auto failure = validate_job(job)) return std::unexpected(*failure);
  return job;
}

std::optional<profiles::JobError> check_stamp_identity(const Stamp& stamp) {
  if (stamp.version != 1) return profiles::JobError::version;
  if (stamp.revision == 0) return profiles::JobError::identity;
  // The views point into the stamp, so no string is copied. The four identifiers share one failure
  // kind, which does not tell which of them broke the rule.
  for (const std::string_view id :
       {std::string_view(stamp.document), std::string_view(stamp.request),
        std::string_view(stamp.target.worker), std::string_view(stamp.target.evaluator)}) {
    if (!curves::is_valid_id(id)) return profiles::JobError::identity;
  }
  return std::nullopt;
}

// Hashes the operation anew instead of relying on the stamp, so an operation whose digest changed
// after stamping is refused.
std::optional<profiles::JobError> check_stamp_digest(const Job& job) {
  if (input_sha256(job.operation) != job.stamp.input_sha256) return profiles::JobError::digest;
  return std::nullopt;
}

// The first broken rule decides the answer: revision 0 together with a wrong digest gives
// identity. Here the digest is computed only for an operation that is within its bounds.
std::optional<profiles::JobError> validate_job(const Job& job) {
  if (const auto failure = check_stamp_identity(job.stamp)) return failure;
  if (const auto failure = check_bounds(job.operation)) return failure;
  return check_stamp_digest(job);
}

// Applies no limits of its own. Values beyond those of preview_bounds can overflow to infinity,
// and has_non_finite_value would then report the result.
std::vector<PreviewPoint> run_preview(std::span<const PreviewPoint> points,
                                      const PreviewRows& rows) {
  std::vector<PreviewPoint> out;
  out.reserve(points.size());
  for (const PreviewPoint& p : points) {
    out.push_back({row_times(rows[0], p), row_times(rows[1], p), row_times(rows[2], p)});
  }
  return out;
}

bool has_non_finite_value(std::span<const PreviewPoint> points) noexcept {
  // Infinity and NaN are the values whose exponent bits are all set.
  constexpr std::uint32_t kExponent = 0x7f800000;
  for (const PreviewPoint& p : points) {
    for (const float v : p) {
      // The mask drops the sign and fraction bits. 1.0 is 0x3f800000 and does not match; negative
      // infinity, 0xff800000, and the NaN 0x7fc00000 both mask to 0x7f800000 and do.
      if ((std::bit_cast<std::uint32_t>(v) & kExponent) == kExponent) return true;
    }
  }
  return false;
}

// Wall ids are ordered as bytes, not as numbers, so "w10" comes before "w2".
void sort_corner_pairs(std::span<solids::CornerFillet> fillets) {
  // std::string_view compares bytes as unsigned and puts a proper prefix first.
  for (solids::CornerFillet& fillet : fillets) {
    auto& walls = fillet.corner.walls;
    if (std::string_view(walls[1]) < std::string_view(walls[0])) std::swap(walls[0], walls[1]);
  }
  // The wall id is the whole key. Fillets that share one are not ordered by their corners, so
  // their given order carries through into the operation.
  std::stable_sort(fillets.begin(), fillets.end(),
                   [](const solids::CornerFillet& a, const solids::CornerFillet& b) {
                     return std::string_view(a.wall_id) < std::string_view(b.wall_id);
                   });
}

// Fillets outrank the hole count: a part with one fillet and 33 holes becomes profile_round.
// Without fillets, 32 holes still go to operation_for_profile_v2 and 33 go to profile_many.
std::expected<Operation, profiles::JobError> operation_for_round_part(solids::RoundPart part) {
  Operation operation;
  if (!part.fillets.empty()) {
    if (part.fillets.size() > solids::kMaxFillets)
      return std::unexpected(profiles::JobError::bounds);
    // The count was tested first, so the sort handles at most kMaxFillets entries. It must run
    // before the part is moved into the operation on the next line.
    sort_corner_pairs(part.fillets);
    operation = make_operation<OperationKind::profile_round>(std::move(part));
  } else if (part.source.holes.size() > profiles::kHoleLimit) {
    operation = make_operation<OperationKind::profile_many>(std::move(part.source));
  } else {
    operation = operation_for_profile_v2(std::move(part.source));
  }
  // Runs on the finished operation, so the limits are those of the kind just chosen, whichever
  // branch chose it.
  if (const auto failure = check_bounds(operation)) return std::unexpected(*failure);
  return operation;
}

}  // namespace hv::jobs
