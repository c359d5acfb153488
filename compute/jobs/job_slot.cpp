#include "compute/jobs/job_slot.hpp"

#include <string_view>
#include <utility>
#include <variant>

#include "compute/jobs/job_validation.hpp"

namespace hv::jobs {

namespace {

constexpr std::string_view kKernelPrefix = "OCCT-";

// A solid must name its kernel "OCCT-<version>" and come from a cpu job whose evaluator ends
// with "-occt-<version>".
bool solid_source_fits(const solids::Solid& solid, const Target& target) {
  const std::string_view kernel = solid.kernel;
  if (!kernel.starts_with(kKernelPrefix) || target.backend != Backend::cpu) return false;
  const std::string suffix = "-occt-" + std::string(kernel.substr(kKernelPrefix.size()));
  return std::string_view(target.evaluator).ends_with(suffix);
}

// Whether the output may come from the job's target: solids as above, the exact kinds only from
// the cpu backend; prism and preview outputs from any.
bool output_source_fits(const Output& output, const Target& target) {
  switch (output.kind()) {
    case OperationKind::plate:
      return solid_source_fits(std::get<solids::Solid>(output), target);
    case OperationKind::fillet:
      return solid_source_fits(std::get<solids::Rounded>(output).solid, target);
    case OperationKind::extrude:
    case OperationKind::preview:
      return true;
    default:
      return target.backend == Backend::cpu;
  }
}

}  // namespace

std::optional<profiles::JobError> JobSlot::submit(Job job) {
  if (const auto failure = validate_job(job)) return failure;
  if (job.stamp.document != document_) return profiles::JobError::stale;
  if (job.stamp.revision <= last_revision_) return profiles::JobError::stale;
  last_revision_ = job.stamp.revision;
  pending_ = std::move(job);
  return std::nullopt;
}

bool JobSlot::finish(const Stamp& stamp) {
  if (!pending_ || !(pending_->stamp == stamp)) return false;
  pending_.reset();
  return true;
}

std::expected<Output, profiles::JobError> JobSlot::accept(Reply reply) {
  if (!pending_ || !(pending_->stamp == reply.stamp))
    return std::unexpected(profiles::JobError::stale);
  const Job job = std::move(*pending_);
  pending_.reset();
  if (const auto* failure = std::get_if<profiles::JobError>(&reply.outcome)) {
    return std::unexpected(*failure);
  }
  Output output = std::get<Output>(std::move(reply.outcome));
  if (!output_source_fits(output, job.stamp.target)) {
    return std::unexpected(profiles::JobError::invalid_output);
  }
  if (const auto failure = check_output(job.operation, output)) return std::unexpected(*failure);
  return output;
}

}  // namespace hv::jobs
