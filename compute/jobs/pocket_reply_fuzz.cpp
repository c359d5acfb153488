// Bytes as the output of a "pocket" or a "profile_many" reply, read by the record reader and
// checked against a fixed job of each kind, as the worker and the workbench check every reply
// they receive. The jobs are valid, so a reply that reads is accepted or refused as
// invalid_output, never anything else, and an accepted pocket reply assembles a closed count of
// triangles.
#include <cstddef>
#include <cstdint>
#include <span>

#include "compute/jobs/testing/job_testing.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/result_mesh.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::solids;
using namespace hv::jobs;

const PocketSection& pocket_job() {
  static const PocketSection section = [] {
    auto built = run_pocket(hv::jobs::internal::job_stock());
    HV_CHECK(built.has_value(), "the fixed pocket job runs");
    return std::move(*built);
  }();
  return section;
}

const ProfileV2& many_job() {
  static const ProfileV2 profile = hv::jobs::internal::job_profile_many(33);
  return profile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto volume = hv::platform::read_json<VolumeMesh>(bytes)) {
    const PocketSection& section = pocket_job();
    const auto mesh = pocket_cap_digests(section, *volume);
    if (mesh) {
      std::size_t caps = 0;
      for (const CapResult& cap : volume->caps) caps += cap.triangles.size();
      HV_CHECK(mesh->triangles.size() == caps + 2 * section.walls.size(),
               "an accepted reply assembles its caps and the walls");
    } else {
      HV_CHECK(mesh.error() == JobError::invalid_output, "a refused pocket reply does not fit");
    }
  }
  if (const auto measured = hv::platform::read_json<MeasuredMesh>(bytes)) {
    const auto failure = check_profile_many_output(*measured, many_job());
    HV_CHECK(!failure || *failure == JobError::invalid_output,
             "a refused profile_many reply does not fit");
  }
  return 0;
}
