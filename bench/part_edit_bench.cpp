// What a user feels after typing a dimension: headless, with the built worker, fixture A's
// depth is set through the session and the clock stops at the first frame whose viewport shows
// the rebuilt solid as current (the edit, the job, the worker round trip, the reply, its check
// and the frame that draws it). Beside it, in the same iteration, the bare worker round trip of
// the same job (start the worker, write the job, read and parse the reply line). The same for a
// radius edit of the link with two tangent round ends, a bore and a slot, whose job is the
// worker's exact profile of lines and arcs. And for a fillet radius edit of the machined plate
// (rounded corners, counterbored holes, a pocket and a ring of holes), whose job is the planned
// rounded stock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bench/discarding_texture_sink.hpp"
#include "bench/worker_round_trip.hpp"
#include "compute/jobs/job.hpp"
#include "platform/desktop/window.hpp"
#include "platform/process.hpp"
#include "workbench/session/testing/feature_parts.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/ui/units.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using hv::bench::worker_round_trip;

struct EditBench {
  // The window size that gives the viewport an area of 1000 × 600.
  hv::desktop::HeadlessWindow window{1232, 728};
  hv::shell::WorkbenchApp app;

  EditBench() : app(start()) {
    app.set_texture_sink(std::make_unique<hv::bench::DiscardingSink>());
  }
  static hv::shell::StartOptions start() {
    hv::shell::StartOptions s("1-1", {HV_WORKER_PROGRAM, std::chrono::seconds(10)});
    s.account = hv::shell::AccountSessionOnly{};
    return s;
  }
  void pass() {
    window.advance_time(1.0 / 60);
    (void)window.run_pass(app);
  }
  // The viewport drew the part's current revision as current in the last frame.
  [[nodiscard]] bool shows_current() const {
    const hv::session::Session& s = app.session();
    const auto& shown = app.view.shown;
    return s.displayed() && s.displayed()->part_revision == s.part().revision && shown.current &&
           shown.kind != hv::viewport::ShownKind::nothing && shown.revision == s.part().revision;
  }
  // Passes until the current result shows, at most 10 s.
  bool pass_until_shown() {
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    do {
      pass();
      if (shows_current()) return true;
    } while (Clock::now() < give_up);
    return false;
  }
};

// Times `edit` (the n-th edit, from 0) to the frame that shows its rebuilt solid, beside the
// bare worker round trip of the job it sent, in the same iteration.
template <typename Edit>
void time_edits_beside_worker(benchmark::State& state, EditBench& b, const Edit& edit) {
  hv::session::Session& s = b.app.session();
  double edit_s = 0;
  double worker_s = 0;
  int n = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool edited = edit(s, n++);
    std::string job;
    if (s.pending_job()) job = hv::jobs::write_job(s.pending_job()->job);
    const bool shown = edited && b.pass_until_shown();
    const auto t1 = Clock::now();
    const bool answered = !job.empty() && worker_round_trip(job);
    const auto t2 = Clock::now();
    if (!shown || !answered) {
      state.SkipWithError("the edit must rebuild and the worker answer its job");
      return;
    }
    const double e = std::chrono::duration<double>(t1 - t0).count();
    edit_s += e;
    worker_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(e);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["edit_ms"] = edit_s / iterations * 1e3;
  state.counters["worker_ms"] = worker_s / iterations * 1e3;
  state.counters["ratio"] = worker_s > 0 ? edit_s / worker_s : 0;
  state.counters["viewport_w"] = static_cast<double>(b.app.view.rect.x1 - b.app.view.rect.x0);
  state.counters["viewport_h"] = static_cast<double>(b.app.view.rect.y1 - b.app.view.rect.y0);
}

// Passes until the local worker is ready, at most 10 s.
void wait_for_worker(EditBench& b) {
  const auto ready = Clock::now() + std::chrono::seconds(10);
  while (!std::holds_alternative<hv::session::ProbeReady>(b.app.session().probe_state()) &&
         Clock::now() < ready) {
    b.pass();
  }
}

void BM_PartDepthEditToFrameBesideWorkerRoundTrip(benchmark::State& state) {
  EditBench b;
  wait_for_worker(b);
  hv::session::Session& s = b.app.session();
  const auto width = hv::ui::parse_length_mm("40");
  const auto height = hv::ui::parse_length_mm("20");
  if (!width || !height || !s.edit(hv::sketch::part_edit::SetRectangle{*width, *height}) ||
      !s.edit(hv::session::edits::TypedDimension{hv::sketch::PartDimension::depth, "10"}) ||
      !b.pass_until_shown()) {
    state.SkipWithError("fixture A must rebuild on the built worker");
    return;
  }
  time_edits_beside_worker(state, b, [](hv::session::Session& session, int n) {
    return session
        .edit(hv::session::edits::TypedDimension{hv::sketch::PartDimension::depth,
                                                 n % 2 == 0 ? "15" : "10"})
        .has_value();
  });
}
BENCHMARK(BM_PartDepthEditToFrameBesideWorkerRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

// The link's round end radius (the relation the link's drawing gives it) typed as 12 then 10 mm.
void BM_LinkRadiusEditToFrameBesideWorkerRoundTrip(benchmark::State& state) {
  constexpr hv::sketch::EntityId kRadius = 24;  // the Radius relation of the link's first end
  constexpr std::uint64_t kMm = 1'000'000;
  EditBench b;
  wait_for_worker(b);
  hv::session::Session& s = b.app.session();
  if (!s.edit(hv::sketch::part_edit::EditCurves{
          hv::sketch::curve_edit::Replace{hv::sketch::reference_link_sketch()}}) ||
      !s.edit(hv::sketch::part_edit::SetDepth{{5 * kMm}}) || !b.pass_until_shown()) {
    state.SkipWithError("the link must rebuild on the built worker");
    return;
  }
  time_edits_beside_worker(state, b, [](hv::session::Session& session, int n) {
    return session
        .edit(hv::sketch::part_edit::EditCurves{
            hv::sketch::curve_edit::SetRadius{kRadius, (n % 2 == 0 ? 12 : 10) * kMm}})
        .has_value();
  });
}
BENCHMARK(BM_LinkRadiusEditToFrameBesideWorkerRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// The plate's four outline fillets typed as 6 then 5 mm.
void BM_PlateFilletEditToFrameBesideWorkerRoundTrip(benchmark::State& state) {
  namespace parts = hv::session::testing;
  EditBench b;
  wait_for_worker(b);
  hv::session::Session& s = b.app.session();
  s.open_part("D-bench-plate", 1, parts::smoke_plate());
  if (!b.pass_until_shown()) {
    state.SkipWithError("the machined plate must rebuild on the built worker");
    return;
  }
  time_edits_beside_worker(state, b, [](hv::session::Session& session, int n) {
    const std::uint64_t radius = (n % 2 == 0 ? 6 : 5) * static_cast<std::uint64_t>(parts::kNm);
    return session
        .edit(hv::sketch::part_edit::EditFeatures{
            hv::sketch::feature_edit::Change{"Fillet1", parts::outline_fillets(radius)}})
        .has_value();
  });
}
BENCHMARK(BM_PlateFilletEditToFrameBesideWorkerRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
