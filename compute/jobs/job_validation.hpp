// Job validation: the bounds of every operation kind, the output checks that rebuild or re-solve
// a result and compare it exactly, building and validating stamped jobs, the preview transform,
// and the choice of operation for a rounded part.
//
// Every refusal is a failure kind (failure.hpp), reported in a fixed order: validation gives
// version, identity, the kind of the bounds check (bounds, identity, or a plate kind) and digest;
// the output checks give invalid_output or the kind of a rebuilding step that refuses the job.
// Kinds whose checks are not served here answer `unsupported`, so no job of such a kind is built,
// evaluated or accepted. Nothing here ends the program on any input.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/profiles/failure.hpp"
#include "compute/solids/corner.hpp"

namespace hv::jobs {

// The limits of the millimetre operations.
inline constexpr double kExtrudeMinMm = 0.000001;
inline constexpr double kExtrudeMaxMm = 1000000;
inline constexpr std::size_t kPreviewMaxPoints = 65536;
inline constexpr float kPreviewMaxValue = 1000000;

// None when the operation lies within the limits it may be evaluated in, else the kind of the
// first limit broken. Some kinds run the first step of their evaluation and drop its result.
[[nodiscard]] std::optional<profiles::JobError> check_bounds(const Operation& operation);

// None when `output` is a correct answer to `operation`: the kinds must pair (else
// invalid_output before anything is rebuilt), then the kind's own comparison. Every comparison
// is exact.
[[nodiscard]] std::optional<profiles::JobError> check_output(const Operation& operation,
                                                             const Output& output);

// Stamps the operation (version 1, its digest over the operation as given) and validates the
// job; the validation's failure, or the job.
[[nodiscard]] std::expected<Job, profiles::JobError> build_job(std::string document,
                                                               std::uint64_t revision,
                                                               std::string request, Target target,
                                                               Operation operation);

// The first of: a version other than 1 (version); revision 0, then a document, request, worker
// or evaluator that breaks the identifier rule (identity); the operation's bounds; a digest
// field that differs from the operation's digest byte for byte (digest). The backend is not
// looked at.
[[nodiscard]] std::optional<profiles::JobError> validate_job(const Job& job);

// The steps of validate_job before and after the bounds, for a caller that checks the bounds by
// building what it keeps: the version and identity rules of the stamp; the digest rule.
[[nodiscard]] std::optional<profiles::JobError> check_stamp_identity(const Stamp& stamp);
[[nodiscard]] std::optional<profiles::JobError> check_stamp_digest(const Job& job);

// Preview points and the rows of their affine transform, in 32-bit floats.
using PreviewPoint = std::array<float, 3>;
using PreviewRows = std::array<std::array<float, 4>, 3>;

// Each point p mapped to (row0·p, row1·p, row2·p), where row·p is
// ((row[0]·x + row[1]·y) + row[2]·z) + row[3] with every product and sum rounded to a 32-bit
// float in that order. As many points as given, in their order.
[[nodiscard]] std::vector<PreviewPoint> run_preview(std::span<const PreviewPoint> points,
                                                    const PreviewRows& rows);

// True when any coordinate of any point is infinite or NaN.
[[nodiscard]] bool has_non_finite_value(std::span<const PreviewPoint> points) noexcept;

// Puts the two walls of every fillet's corner in ascending byte order (a proper prefix first),
// then sorts the fillets by wall id in the same order, keeping fillets of equal wall id in their
// given order.
void sort_corner_pairs(std::span<solids::CornerFillet> fillets);

// The operation that evaluates a rounded part: with fillets, profile_round over the sorted
// fillets (more than 512 give bounds); without, profile_many for more than 32 holes, else the
// source as operation_for_profile_v2 sends it. Then the operation's bounds: their failure, or
// the operation.
[[nodiscard]] std::expected<Operation, profiles::JobError> operation_for_round_part(
    solids::RoundPart part);

}  // namespace hv::jobs
