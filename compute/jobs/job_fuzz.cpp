// Bytes as a worker job on standard input. Every job that reads must write back to a text that
// reads as the same job with the same input digest and writes back to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto job = hv::jobs::read_job(std::span<const std::uint8_t>(data, size));
  if (!job) return 0;
  // A 32-bit float beyond its range reads as an infinity and is written as null, which does not
  // read back: such a preview is refused by the job's bounds, not by its reader.
  if (const auto* preview = std::get_if<13>(&job->operation)) {
    for (const auto& p : preview->points_mm) {
      for (const float v : p) {
        if (!std::isfinite(v)) return 0;
      }
    }
    for (const auto& row : preview->rows) {
      for (const float v : row) {
        if (!std::isfinite(v)) return 0;
      }
    }
  }
  const std::string written = hv::jobs::write_job(*job);
  const auto back = hv::jobs::read_job(written);
  HV_CHECK(back.has_value(), "a written job reads back");
  HV_CHECK(*back == *job, "a written job reads back the same");
  HV_CHECK(hv::jobs::input_sha256(back->operation) == hv::jobs::input_sha256(job->operation),
           "a job read back keeps its digest");
  HV_CHECK(hv::jobs::write_job(*back) == written, "a job read back writes the same bytes");
  return 0;
}
