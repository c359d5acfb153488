/*
 * Compares a whole point move in a sketch with the solver call for the same drag. A sketch at the
 * solver's limits is built once, and both the command and the solver's input are derived from it
 * with the same target position. The sizes and the command's success are checked before timing
 * starts, so a changed limit or a refused move stops the run. Each iteration then times one
 * command and one solve back to back, and the totals become averages and a ratio.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <variant>

#include "compute/jobs/sketch_solve.hpp"
#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/solver_bridge.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace {

namespace sk = hv::sketch;
constexpr std::int64_t kMm = 1'000'000;

struct LimitSketch {
  sk::PartSketch sketch;
  sk::EntityId dragged = 0;
};

// At the solver's limits: a four-line outline around 31 rectangles (128 points) with 70
// relations beside the rectangles' 186 implicit ones (256 constraints).
LimitSketch limit_sketch() {
  sk::internal::SketchBuilder b;
  const auto lines = b.polygon({{0, 0}, {2000 * kMm, 0}, {2000 * kMm, 100 * kMm}, {0, 100 * kMm}});
  (void)lines;  // points 1 to 4, lines 5 to 8
  std::vector<sk::EntityId> rects;
  for (int i = 0; i < 31; ++i) {
    // Rectangles are 40 mm wide at a pitch of 60 mm. The last, i = 30, spans 1810 to 1850 mm,
    // inside the 2000 mm outline.
    rects.push_back(b.rectangle((10 + 60 * i) * kMm, 10 * kMm, 40 * kMm, 40 * kMm));
  }
  const auto corner = [](sk::EntityId r, sk::WhichCorner c) {
    return sk::PointRef::corner_of(r, c);
  };
  // 31 rectangles make 30 neighbouring pairs with two relations each, 60 of the 70. The other ten
  // follow below.
  for (std::size_t i = 0; i + 1 < rects.size(); ++i) {
    b.relate(sk::Horizontal{corner(rects[i], sk::WhichCorner::sw),
                            corner(rects[i + 1], sk::WhichCorner::sw)});
    b.relate(sk::Horizontal{corner(rects[i], sk::WhichCorner::ne),
                            corner(rects[i + 1], sk::WhichCorner::ne)});
  }
  const auto p = [](sk::EntityId n) { return sk::PointRef::point(n); };
  // Point 1 is held in place and the four sides stay level or upright, so dragging point 3 resizes
  // the outline and keeps it a rectangle.
  b.relate(sk::Fixed{p(1), sk::Axis::x});
  b.relate(sk::Fixed{p(1), sk::Axis::y});
  b.relate(sk::Horizontal{p(1), p(2)});
  b.relate(sk::Vertical{p(2), p(3)});
  b.relate(sk::Horizontal{p(3), p(4)});
  b.relate(sk::Vertical{p(4), p(1)});
  b.relate(sk::Fixed{corner(rects[0], sk::WhichCorner::sw), sk::Axis::x});
  b.relate(sk::Fixed{corner(rects[0], sk::WhichCorner::sw), sk::Axis::y});
  // The rectangles are built upright, so sw and nw already share an x. These two relations fill up
  // the count without moving anything.
  b.relate(
      sk::Vertical{corner(rects[0], sk::WhichCorner::sw), corner(rects[0], sk::WhichCorner::nw)});
  b.relate(
      sk::Vertical{corner(rects[1], sk::WhichCorner::sw), corner(rects[1], sk::WhichCorner::nw)});
  // 3 is the outline's third point, at (2000, 100) mm, opposite the fixed one.
  return {b.take(), 3};
}

// Moving one outline corner with the whole command beside the bare solve of its solver input;
// "ratio" is the command's time over the solve's.
void BM_MovePoint_CommandVersusSolve(benchmark::State& state) {
  const LimitSketch limit = limit_sketch();
  const sk::SketchCommand move = sk::commands::Move{limit.dragged, {2100 * kMm, 120 * kMm}};
  const auto input = sk::build_solver_sketch(
      limit.sketch.entities, limit.sketch.relations,
      sk::SolverDrag{sk::PointRef::point(limit.dragged), {2100 * kMm, 120 * kMm}});
  if (!input || input->points.size() != 128 || input->constraints.size() != 256) {
    state.SkipWithError("the sketch is not at the solver's limits");
    return;
  }
  if (!sk::apply_command_to_sketch(limit.sketch, move, 0)) {
    state.SkipWithError("the move is refused");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration command{};
  Clock::duration solve{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // The command returns its result and the sketch is const, so each iteration starts from the
    // same state.
    auto moved = sk::apply_command_to_sketch(limit.sketch, move, 0);
    const auto t1 = Clock::now();
    auto solved = hv::jobs::solve_sketch(*input);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(moved);
    benchmark::DoNotOptimize(solved);
    command += t1 - t0;
    solve += t2 - t1;
  }
  // Average per iteration in microseconds. The iteration count cancels out in the ratio: 900 over
  // 600 gives 1.5.
  const auto us = [&](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["command_us"] = us(command);
  state.counters["solve_us"] = us(solve);
  state.counters["ratio"] = us(command) / us(solve);
}
// Without manual time, the benchmark's own figure covers command and solve together; the counters
// tell them apart.
BENCHMARK(BM_MovePoint_CommandVersusSolve)->Unit(benchmark::kMicrosecond);

}  // namespace
