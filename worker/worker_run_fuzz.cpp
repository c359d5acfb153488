// Bytes as the frame of a `run` command: every frame that reads as a job is answered by exactly
// one reply, which reads back and writes again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "compute/jobs/job.hpp"
#include "platform/check.hpp"
#include "worker/worker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > hv::worker::kMaxFrameBytes) return 0;
  const auto job = hv::jobs::read_job(std::span(data, size));
  if (!job) return 0;
  const hv::jobs::Reply reply = hv::worker::run_job("w1", *job);
  HV_CHECK(reply.stamp == job->stamp, "the reply echoes the stamp as read");
  const std::string written = hv::jobs::write_reply(reply);
  const auto back = hv::jobs::read_reply(written);
  HV_CHECK(back.has_value(), "a written reply reads back");
  HV_CHECK(hv::jobs::write_reply(*back) == written, "a reply writes again to the same bytes");
  return 0;
}
