// One job of every operation family at its size limits, through the worker's run_job in this
// process: validation (bounds and digest), evaluation and the output check, as `run` does them
// between reading the job and writing the reply. `BM_RunJob/<family>`; plate and fillet are
// never evaluated and answer `unsupported` from the validation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/sketch_solve.hpp"
#include "compute/jobs/testing/sketch_testing.hpp"
#include "compute/profiles/testing/many_testing.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/plate.hpp"
#include "compute/solids/prism_part.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "compute/solids/testing/curve_testing.hpp"
#include "compute/solids/testing/pocket_testing.hpp"
#include "worker/worker.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::jobs;
using hv::profiles::internal::boundary;
using hv::profiles::internal::circle;

constexpr std::int64_t kMetre = 1000000000;

// A 12 m × 4 m outline with 32 holes and 4096 samples: circles of 2048, 1024 and 64 samples,
// 28 circles of 32 and a polygon of 60 vertices.
std::vector<Contour> budget_holes() {
  std::vector<Contour> holes;
  holes.push_back(circle("w2048", {2 * kMetre, 2 * kMetre}, 3 * kMetre));
  holes.push_back(circle("w1024", {5 * kMetre, 2 * kMetre}, kMetre));
  holes.push_back(circle("w64", {6500 * kMetre / 1000, kMetre}, 5 * kMetre / 1000));
  for (std::int64_t k = 0; k < 28; ++k) {
    const Point2 centre{7 * kMetre + (k % 14) * 300 * kMetre / 1000, (1 + 2 * (k / 14)) * kMetre};
    holes.push_back(circle("s" + std::to_string(k), centre, kMetre / 1000));
  }
  holes.push_back(hv::profiles::internal::polygon(
      hv::profiles::internal::round_ring({6500 * kMetre / 1000, 3 * kMetre}, 200 * kMetre / 1000,
                                         60),
      "q"));
  return holes;
}

Contour budget_outline() {
  return hv::profiles::internal::rectangle(0, 0, 12 * kMetre, 4 * kMetre, "o");
}

Profile budget_profile() { return {budget_outline(), budget_holes(), 1000000}; }

// The same with the polygon replaced by a slot of 1 mm × 3 mm (a version 2 job carries a slot).
ProfileV2 budget_profile_v2() {
  ProfileV2 p{boundary(budget_outline()), {}, 1000000};
  std::vector<Contour> holes = budget_holes();
  holes.pop_back();
  for (Contour& hole : holes) p.holes.push_back(boundary(std::move(hole)));
  p.holes.push_back(ProfileBoundary{hv::profiles::internal::slot(
      "slot", {6400 * kMetre / 1000, 3 * kMetre}, {6402 * kMetre / 1000, 3 * kMetre}, kMetre / 1000)});
  return p;
}

// 128 points and 256 relations on both axes in eight clusters, four tied to the ground.
Sketch limit_sketch() {
  std::mt19937_64 rng(128256);
  hv::jobs::internal::RandomShape shape;
  shape.points = kSketchMaxPoints;
  shape.constraints = kSketchMaxConstraints;
  shape.clusters = 8;
  shape.grounded = 4;
  shape.drag = true;
  return hv::jobs::internal::random_sketch(rng, shape).sketch;
}

Operation::Preview largest_preview() {
  Operation::Preview p;
  p.rows = {{{1, 0, 0, 0.5f}, {0, 1, 0, -0.5f}, {0, 0, 1, 0}}};
  p.points_mm.reserve(kPreviewMaxPoints);
  for (std::size_t i = 0; i < kPreviewMaxPoints; ++i) {
    const auto f = static_cast<float>(i);
    p.points_mm.push_back({f * 0.25f, -f, f / 3});
  }
  return p;
}

Job stamped(Operation operation) {
  const Target target{"w1", std::string(hv::worker::evaluator_id()), Backend::cpu};
  auto job = build_job("fixture", 1, "sample", target, operation);
  if (job) return std::move(*job);
  // Plate and fillet are refused by build_job itself: the job is stamped by hand.
  return Job{Stamp{1, "fixture", 1, "sample", target, std::string(64, '0')}, std::move(operation)};
}

void run_family(benchmark::State& state, const std::function<Operation()>& make,
                bool answered) {
  const Job job = stamped(make());
  const Reply first = hv::worker::run_job("w1", job);
  const auto* failure = std::get_if<JobError>(&first.outcome);
  if ((failure == nullptr) != answered) {
    const std::string text =
        failure != nullptr ? std::string("the job must be answered, not refused with ") +
                                 std::string(display_name(*failure))
                           : std::string("the job must be refused");
    state.SkipWithError(text.c_str());
    return;
  }
  if (failure != nullptr) state.SetLabel(std::string(display_name(*failure)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::worker::run_job("w1", job));
  }
}

struct Family {
  const char* name;
  std::function<Operation()> make;
  bool answered = true;
};

std::vector<Family> families() {
  using hv::solids::internal::budget_stock;
  using hv::solids::internal::fillet;
  using hv::solids::internal::kMm;
  return {
      // 28 cuts, 4096 vertices on the top face: the vertex budget.
      {"pocket", [] { return make_operation<OperationKind::pocket>(budget_stock(28)); }},
      // The budget stock with one rounded outline corner: 4096 vertices.
      {"stock",
       [] {
         return make_operation<OperationKind::stock>(hv::solids::StockPart{
             budget_stock(20), {fillet("o0", "o1", "f", kMm)}});
       }},
      {"profile", [] { return make_operation<OperationKind::profile>(budget_profile()); }},
      // A circle of 30 m: the whole budget of 4096 samples in one ring.
      {"profile_circle4096",
       [] {
         return make_operation<OperationKind::profile>(
             Profile{circle("rim", {0, 0}, 30 * kMetre), {}, 1000000});
       }},
      {"profile_v2", [] { return make_operation<OperationKind::profile_v2>(budget_profile_v2()); }},
      // 512 holes and 32767 vertices.
      {"profile_many",
       [] {
         return make_operation<OperationKind::profile_many>(
             hv::profiles::internal::largest_many_profile());
       }},
      // 4096 one-chord arcs in 8 rings, and 33 rings of large arcs: both at 4096 samples.
      {"curve_prism_short_arcs",
       [] {
         return make_operation<OperationKind::curve_prism>(
             hv::solids::PrismPart{hv::solids::internal::arc_grid_fixture()});
       }},
      {"curve_prism_large_arcs",
       [] {
         return make_operation<OperationKind::curve_prism>(
             hv::solids::PrismPart{hv::solids::internal::large_arc_fixture()});
       }},
      // 256 polygon edges and 256 fillets.
      {"profile_round",
       [] {
         return make_operation<OperationKind::profile_round>(
             hv::solids::internal::largest_round_part());
       }},
      {"extrude",
       [] {
         return make_operation<OperationKind::extrude>(
             Operation::Extrude{kExtrudeMaxMm, kExtrudeMaxMm, kExtrudeMaxMm});
       }},
      {"preview", [] { return make_operation<OperationKind::preview>(largest_preview()); }},
      {"sketch", [] { return make_operation<OperationKind::sketch>(limit_sketch()); }},
      // A cone of diameter 2·10^12 nm: 32768 directions and 65536 triangles.
      {"revolve",
       [] {
         return make_operation<OperationKind::revolve>(
             hv::solids::Section{{{0, 0, "a"}, {2000000000000, 0, "b"}, {0, 1000000, "c"}}});
       }},
      // The largest bore: 512 segments, 1032 vertices and 2064 triangles.
      {"plate_mesh",
       [] {
         return make_operation<OperationKind::plate_mesh>(
             hv::solids::Plate{500, 500, 10, hv::solids::Hole{499.8, false}});
       }},
      {"plate",
       [] {
         return make_operation<OperationKind::plate>(
             hv::solids::Plate{500, 500, 10, hv::solids::Hole{499.8, false}});
       },
       false},
      {"fillet",
       [] {
         return make_operation<OperationKind::fillet>(hv::solids::Fillet{
             hv::solids::Plate{500, 500, 10, hv::solids::Hole{499.8, false}}, 1000000, true});
       },
       false},
  };
}

const bool kRegistered = [] {
  for (Family& family : families()) {
    benchmark::RegisterBenchmark(
        (std::string("BM_RunJob/") + family.name).c_str(),
        [make = family.make, answered = family.answered](benchmark::State& state) {
          run_family(state, make, answered);
        })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
