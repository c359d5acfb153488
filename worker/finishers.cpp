#include "worker/finishers.hpp"

#include <utility>

#include "compute/curve_prism.hpp"
#include "compute/pocket_output.hpp"
#include "compute/profile_many.hpp"
#include "compute/round_jobs.hpp"
#include "worker/cap.hpp"

namespace hv::worker {

using compute::Failure;
using compute::Triangle;

std::expected<compute::Extrusion, Failure> finish_profile(const compute::Profile& profile) {
  auto section = compute::build_profile(profile);
  if (!section) return std::unexpected(Failure::bounds);
  return finish_profile_v2(std::move(*section));
}

std::expected<compute::Extrusion, Failure> finish_profile_v2(compute::ProfileSection section) {
  auto cap = cap_section(section.cap_input());
  if (!cap) return std::unexpected(cap.error());
  return compute::Extrusion::from_profile(section, std::move(*cap));
}

std::expected<compute::MeasuredMesh, Failure> finish_profile_many(
    const compute::ProfileV2& profile) {
  const auto section = compute::build_profile_many(profile);
  if (!section) return std::unexpected(Failure::bounds);
  auto cap = cap_section(section->cap_input());
  if (!cap) return std::unexpected(cap.error());
  return compute::finish_profile_many_output(*section, std::move(*cap));
}

std::expected<compute::MeasuredMesh, Failure> finish_profile_round(
    const compute::RoundPart& part) {
  const auto section = compute::prepare_round_profile(part);
  if (!section) return std::unexpected(section.error());
  auto cap = cap_section(section->cap_input());
  if (!cap) return std::unexpected(cap.error());
  return compute::finish_round_output(*section, std::move(*cap));
}

std::expected<compute::PrismMesh, Failure> finish_curve_prism(const compute::PrismPart& part) {
  const auto section = compute::run_curve_prism(part.boundary);
  if (!section) return std::unexpected(Failure::bounds);
  auto cap = cap_section(section->cap_input());
  if (!cap) return std::unexpected(cap.error());
  return compute::curve_prism_output(*section, std::move(*cap));
}

std::expected<std::vector<std::vector<Triangle>>, Failure> cap_sections(
    std::span<const compute::FaceSection> records) {
  std::vector<std::vector<Triangle>> caps;
  caps.reserve(records.size());
  for (const compute::FaceSection& record : records) {
    auto cap = cap_section(record.section.cap_input());
    if (!cap) return std::unexpected(cap.error());
    caps.push_back(std::move(*cap));
  }
  return caps;
}

std::expected<compute::VolumeMesh, Failure> finish_pocket(compute::PocketSection section) {
  auto caps = cap_sections(section.faces);
  if (!caps) return std::unexpected(caps.error());
  return compute::build_pocket_output(section, std::move(*caps));
}

}  // namespace hv::worker
