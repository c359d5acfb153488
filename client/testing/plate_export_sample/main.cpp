// plate-export-sample: the plate export end to end with the built worker, for tests that read
// the files back with readers of their own.
//
//   plate-export-sample OUT_DIR [HOLE_MM]
//
// Probes the worker, runs the plate_mesh job of a 40 × 20 × 10 mm plate (with a hole of HOLE_MM
// through its centre) through the worker run, exports the reply and writes OUT_DIR/plate.stl and
// OUT_DIR/plate.dxf. Prints "digest", "has_bore" and "bore_bound_nm" lines and exits 0; a failed
// step prints its error on standard error and exits 1; a usage error exits 2.
#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "client/plate_export.hpp"
#include "client/worker_run.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/jobs/job_validation.hpp"
#include "platform/file.hpp"

namespace {

using namespace hv;

constexpr auto kTimeLimit = std::chrono::seconds(60);

int usage() {
  std::fputs("usage: plate-export-sample OUT_DIR [HOLE_MM]\n", stderr);
  return 2;
}

int fail(const std::string& what) {
  std::fputs((what + "\n").c_str(), stderr);
  return 1;
}

std::optional<double> millimetres(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hv::client;
  if (argc != 2 && argc != 3) return usage();
  const std::string folder = argv[1];
  solids::Plate plate{40, 20, 10, std::nullopt};
  if (argc == 3) {
    const auto hole = millimetres(argv[2]);
    if (!hole) return usage();
    plate.hole = solids::Hole{*hole, false};
  }

  auto [probe, probe_reply] = make_request(std::nullopt);
  const RunResponse probed = run_worker(HV_WORKER, std::nullopt, "w1", kTimeLimit, probe);
  const auto& accepted = std::get<ProbeResult>(probed);
  if (!accepted) return fail("probe: " + worker_error_display(accepted.error()));

  auto job = jobs::build_job("part-1", 1, "R-export-1", accepted->target,
                             jobs::make_operation<jobs::OperationKind::plate_mesh>(plate));
  if (!job) return fail(fmt::format("job: {}", profiles::display_name(job.error())));
  jobs::JobSlot slot("part-1");
  if (const auto refused = slot.submit(*job)) {
    return fail(fmt::format("slot: {}", profiles::display_name(*refused)));
  }
  auto [request, reply] = make_request(*job);
  const RunResponse ran = run_worker(HV_WORKER, std::nullopt, "w1", kTimeLimit, request);
  const auto exported = export_plate_mesh(*job, std::get<WorkerResult>(ran), slot);
  if (!exported) return fail("export: " + worker_error_display(exported.error()));

  const std::string_view stl(reinterpret_cast<const char*>(exported->stl.data()),
                             exported->stl.size());
  for (const auto& [name, bytes] :
       {std::pair{"plate.stl", stl}, std::pair{"plate.dxf", std::string_view(exported->dxf)}}) {
    const auto written = platform::write_file_in_place(platform::join_path(folder, name), bytes);
    if (!written) return fail(fmt::format("{}: {}", name, written.error().text()));
  }
  const std::string lines =
      fmt::format("digest {}\nhas_bore {}\nbore_bound_nm {}\n", exported->mesh_digest,
                  exported->has_bore, exported->bore_bound_nm);
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return 0;
}
