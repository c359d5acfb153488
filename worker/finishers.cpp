/*
 * Joins the section builders, cap_section and the output builders into one chain per operation
 * family. Overloads that take an operation build its section and pass it to the overload or
 * function that takes a section, which caps it and moves the triangles into the output builder. No
 * state is kept between calls, and each step runs only if the one before it succeeded.
 */
#include "worker/finishers.hpp"

#include <utility>

#include "compute/solids/curve_prism.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/round_jobs.hpp"
#include "worker/cap.hpp"

namespace hv::worker {

using profiles::JobError;
using profiles::Triangle;

std::expected<profiles::Extrusion, JobError> finish_profile(const profiles::Profile& profile) {
  auto section = profiles::build_profile(profile);
  if (!section) return std::unexpected(JobError::bounds);
  return finish_profile_v2(std::move(*section));
}

std::expected<profiles::Extrusion, JobError> finish_profile_v2(profiles::ProfileSection section) {
  auto cap = cap_section(section.cap_input());
  if (!cap) return std::unexpected(cap.error());
  return profiles::Extrusion::from_profile(section, std::move(*cap));
}

std::expected<solids::MeasuredMesh, JobError> finish_profile_many(
    const profiles::ProfileV2& profile) {
  const auto section = solids::build_profile_many(profile);
  if (!section) return std::unexpected(JobError::bounds);
  // The argument is now a section, so this picks the overload below and does not recurse.
  return finish_profile_many(*section);
}

std::expected<solids::MeasuredMesh, JobError> finish_profile_many(
    const profiles::ProfileSection& section) {
  auto cap = cap_section(section.cap_input());
  if (!cap) return std::unexpected(cap.error());
  return solids::finish_profile_many_output(section, std::move(*cap));
}

std::expected<solids::MeasuredMesh, JobError> finish_profile_round(const solids::RoundPart& part) {
  const auto section = solids::prepare_round_profile(part);
  // Unlike the other builders, this one already reports a JobError, so its kind passes through
  // instead of becoming `bounds`.
  if (!section) return std::unexpected(section.error());
  auto cap = cap_section(section->cap_input());
  if (!cap) return std::unexpected(cap.error());
  return solids::finish_round_output(*section, std::move(*cap));
}

std::expected<solids::PrismMesh, JobError> finish_curve_prism(const solids::PrismPart& part) {
  const auto section = solids::run_curve_prism(part.boundary);
  if (!section) return std::unexpected(JobError::bounds);
  return finish_curve_prism(*section);
}

std::expected<solids::PrismMesh, JobError> finish_curve_prism(
    const solids::CurvePrismSection& section) {
  auto cap = cap_section(section.cap_input());
  if (!cap) return std::unexpected(cap.error());
  return solids::curve_prism_output(section, std::move(*cap));
}

std::expected<std::vector<std::vector<Triangle>>, JobError> cap_sections(
    std::span<const solids::FaceSection> records) {
  std::vector<std::vector<Triangle>> caps;
  caps.reserve(records.size());
  for (const solids::FaceSection& record : records) {
    auto cap = cap_section(record.section.cap_input());
    // Returning here drops the caps already made and leaves later records untried. On success
    // caps[i] belongs to records[i], and an empty span gives an empty list.
    if (!cap) return std::unexpected(cap.error());
    caps.push_back(std::move(*cap));
  }
  return caps;
}

std::expected<solids::VolumeMesh, JobError> finish_pocket(solids::PocketSection section) {
  // The output builder gets the faces and their caps as two parallel lists, so the order of
  // cap_sections must stay that of section.faces.
  auto caps = cap_sections(section.faces);
  if (!caps) return std::unexpected(caps.error());
  return solids::build_pocket_output(section, std::move(*caps));
}

}  // namespace hv::worker
