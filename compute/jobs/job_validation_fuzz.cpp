// Bytes as a job and a reply: the text up to the first line feed is read as a job and the rest
// as its reply. The job is validated as it was read, and again with its digest set to the
// operation's own, so that operations the fuzzer changed still reach the output checks; a valid
// job's output check runs on the reply's output.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  auto job = hv::jobs::read_job(text.substr(0, line_end));
  if (!job) return 0;
  (void)hv::jobs::validate_job(*job);
  job->stamp.input_sha256 = hv::jobs::input_sha256(job->operation);
  if (hv::jobs::validate_job(*job) || line_end == std::string_view::npos) return 0;
  const auto reply = hv::jobs::read_reply(text.substr(line_end + 1));
  if (!reply) return 0;
  if (const auto* output = std::get_if<hv::jobs::Output>(&reply->outcome)) {
    (void)hv::jobs::check_output(job->operation, *output);
  }
  return 0;
}
