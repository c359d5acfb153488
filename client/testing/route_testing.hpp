// Tests only: stand-in workers (POSIX sh scripts in a temporary folder of their own), jobs for a
// probed target, and waiting for a route's next event.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "client/compute_worker.hpp"
#include "compute/jobs/job_validation.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"

namespace hv::client::testing {

// Polls until the route has an event (at most 30 seconds).
inline std::optional<WorkerEvent> wait_for_event(ComputeWorker& route) {
  for (int i = 0; i < 30'000; ++i) {
    if (auto event = route.poll()) return event;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

inline jobs::Job job_for(const jobs::Target& target, std::uint64_t revision,
                         jobs::Operation operation, std::string document = "part-7") {
  auto job = jobs::build_job(std::move(document), revision, "R-" + std::to_string(revision), target,
                             std::move(operation));
  HV_CHECK(job.has_value(), "the test job builds");
  return std::move(*job);
}

inline jobs::Operation extrude(double depth = 5) {
  return jobs::make_operation<jobs::OperationKind::extrude>(
      jobs::Operation::Extrude{40, 20, depth});
}

// Probes and gives the probed target.
inline jobs::Target probed(ComputeWorker& route) {
  HV_CHECK(route.start_probe().has_value(), "the probe starts");
  const auto event = wait_for_event(route);
  HV_CHECK(event && std::holds_alternative<ProbeAnswer>(*event), "the probe answers");
  return std::get<ProbeAnswer>(*event).target;
}

// The whole text of a file; empty when it is missing or cannot be read (a /proc entry of a
// process that ends while it is read fails the read with "no such process").
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// A stand-in worker: a POSIX sh script named `name` in a folder of its own. The script runs with
// a cleared environment, so it names every program by its full path.
struct FaultWorker {
  std::filesystem::path folder;
  std::string program;
  explicit FaultWorker(const std::string& body, const std::string& name = "worker") {
    auto made = platform::make_temporary_folder(platform::temporary_root(), "hv-fault-worker-");
    HV_CHECK(made.has_value(), "the fault worker's folder is made");
    folder = *made;
    program = (folder / name).string();
    rewrite(body);
  }
  // Replaces the script's body.
  void rewrite(const std::string& body) const {
    std::ofstream(program, std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(program, std::filesystem::perms(0755));
  }
  FaultWorker(const FaultWorker&) = delete;
  FaultWorker& operator=(const FaultWorker&) = delete;
  ~FaultWorker() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // The script's first lines when its probes go to the real worker: only jobs reach the rest.
  static std::string probes_to(const std::string& real_worker) {
    return "if [ \"$2\" = capabilities ]; then exec '" + real_worker + "' \"$@\"; fi\n";
  }
  // Lines that append the job's revision to `log` (the job is then in $job).
  static std::string logs_revision(const std::filesystem::path& log) {
    return "job=$(/usr/bin/cat)\n"
           "printf '%s\\n' \"$job\" | /usr/bin/sed -n 's/.*\"revision\":\\([0-9]*\\).*/\\1/p' >> '" +
           log.string() + "'\n";
  }
};

}  // namespace hv::client::testing
