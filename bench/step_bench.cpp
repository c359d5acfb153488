#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/jobs/job.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/planar_loft.hpp"
#include "compute/step/step_operation.hpp"
#include "compute/step/step_prism.hpp"
#include "compute/step/step_rings.hpp"

namespace {

using hv::profiles::Point2;
using hv::step::Ring;
using hv::step::RingSpan;

constexpr int kSpans = 4096;

// 4096 diameters of a circle of radius 10^8 nm at evenly spread angles: every box holds the
// centre, so every pair reaches the exact test, and no pair is closer than 10 nm away from the
// crossing.
std::vector<RingSpan> crossing_diameters(std::vector<std::string>& walls) {
  walls.clear();
  for (int k = 0; k < kSpans; ++k) walls.push_back(fmt::format("d{}", k));
  std::vector<RingSpan> spans;
  const double r = 2e8;  // half nm
  for (int k = 0; k < kSpans; ++k) {
    const double a = std::numbers::pi * k / kSpans;
    const Point2 p{std::llround(r * std::cos(a)), std::llround(r * std::sin(a))};
    spans.push_back({p, {-p.x, -p.y}, walls[static_cast<std::size_t>(k)], std::nullopt});
  }
  return spans;
}

void BM_CheckRingSpans4096(benchmark::State& state) {
  std::vector<std::string> walls;
  const std::vector<RingSpan> spans = crossing_diameters(walls);
  for (auto _ : state) {
    auto result = hv::step::check_ring_spans(spans);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CheckRingSpans4096)->Unit(benchmark::kMillisecond);

// A prism whose outline is a 4096-gon.
struct Prism4096 {
  hv::profiles::Contour contour;
  hv::step::StepPrism prism;
};

Prism4096 prism_4096() {
  Prism4096 p;
  p.contour = hv::profiles::internal::polygon(
      hv::profiles::internal::round_ring({0, 0}, 200000000000, kSpans), "w");
  p.prism.outline = hv::step::polygon_ring(0, p.contour, {});
  p.prism.depth_nm = 10000000;
  return p;
}

// The writer beside the plain appending of as many lines of the same lengths to one buffer.
void BM_WritePrismStep4096(benchmark::State& state) {
  const Prism4096 p = prism_4096();
  const std::string digest(64, 'e');
  const std::string sample = hv::step::write_plain_prism_step(p.prism, digest);
  std::vector<std::size_t> lengths;
  for (std::size_t at = 0; at < sample.size();) {
    const std::size_t end = sample.find('\n', at);
    lengths.push_back(end - at);
    at = end + 1;
  }
  const std::string filler(*std::max_element(lengths.begin(), lengths.end()), 'x');
  double writer_s = 0;
  double append_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string text = hv::step::write_plain_prism_step(p.prism, digest);
    const auto t1 = std::chrono::steady_clock::now();
    std::string buffer;
    for (const std::size_t n : lengths) {
      fmt::format_to(std::back_inserter(buffer), "{}\n", std::string_view(filler.data(), n));
    }
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(buffer);
    writer_s += std::chrono::duration<double>(t1 - t0).count();
    append_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["writer_ms"] = 1e3 * writer_s / n;
  state.counters["append_ms"] = 1e3 * append_s / n;
  state.counters["ratio"] = writer_s / append_s;
  state.counters["text_bytes"] = static_cast<double>(sample.size());
  state.counters["lines"] = static_cast<double>(lengths.size());
}
BENCHMARK(BM_WritePrismStep4096)->Unit(benchmark::kMillisecond);

// A convex 512-gon lofted to itself: no contact, so every pair of side and corner is tested.
void BM_FirstContact512(benchmark::State& state) {
  const std::vector<Point2> ring = hv::profiles::internal::round_ring({0, 0}, 1000000000, 512);
  std::vector<hv::solids::LoftVertex> corners;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    corners.push_back({fmt::format("v{}", i), fmt::format("s{}", i), ring[i], ring[i]});
  }
  for (auto _ : state) {
    auto contact = hv::solids::first_contact(corners);
    benchmark::DoNotOptimize(contact);
  }
}
BENCHMARK(BM_FirstContact512)->Unit(benchmark::kMillisecond);

// The independent writer's program; the benchmark runs without it, reporting no comparison.
constexpr const char* kDraw = "/usr/bin/occt-draw";

// A 240 mm square, 5 mm thick, with 512 holes of 2 mm on a 10 mm grid, 23 to a row (holes of
// 4 mm would take 64 samples each, beyond the sample budget of 32767).
hv::jobs::Operation many_holes_512() {
  constexpr std::int64_t kMm = 1000000;
  hv::profiles::ProfileV2 profile{
      hv::profiles::internal::boundary(
          hv::profiles::internal::rectangle(0, 0, 240 * kMm, 240 * kMm, "o")),
      {},
      5 * kMm};
  for (std::int64_t i = 0; i < 512; ++i) {
    const Point2 centre{(i % 23) * 10 * kMm + 10 * kMm, (i / 23) * 10 * kMm + 10 * kMm};
    profile.holes.push_back(hv::profiles::internal::boundary(
        hv::profiles::internal::circle(fmt::format("h{}", i), centre, 2 * kMm)));
  }
  return hv::jobs::make_operation<hv::jobs::OperationKind::profile_many>(std::move(profile));
}

// The fastest of five timed writes by the independent writer of the solid in `step`, read with
// its healing first: its own clock around each write alone, after one untimed write that loads
// what a first write loads. None when the program is missing or says nothing.
std::optional<double> draw_stepwrite_ms(const std::string& step) {
  if (!std::filesystem::exists(kDraw)) return std::nullopt;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / fmt::format("hv_bench_stepwrite_{}", ::getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "part.step") << step;
  {
    std::ofstream tcl(dir / "write.tcl");
    tcl << "pload MODELING DATAEXCHANGE\n"
        << "testreadstep {" << (dir / "part.step").string() << "} s\n"
        << "stepwrite 0 s {" << (dir / "warm.step").string() << "}\n"
        << "for {set i 0} {$i < 5} {incr i} {\n"
        << "  newmodel\n"
        << "  chrono t reset\n"
        << "  chrono t start\n"
        << "  stepwrite 0 s {" << (dir / "out.step").string() << "}\n"
        << "  chrono t stop\n"
        << "  puts \"timed: [chrono t show]\"\n"
        << "}\n"
        << "exit\n";
  }
  const std::string command = fmt::format("cd '{}' && {} -b -f '{}' 2>&1", dir.string(), kDraw,
                                          (dir / "write.tcl").string());
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      output.append(buffer.data(), got);
    pclose(pipe);
  }
  std::filesystem::remove_all(dir);
  // Every write must have happened: the untimed one and the five timed ones.
  std::size_t written = 0;
  for (std::size_t at = output.find("Write  Done"); at != std::string::npos;
       at = output.find("Write  Done", at + 1)) {
    ++written;
  }
  if (written != 6) return std::nullopt;
  // "Elapsed time: H Hours M Minutes S Seconds", once per timed write.
  std::optional<double> best;
  for (std::size_t at = output.find("Elapsed time:"); at != std::string::npos;
       at = output.find("Elapsed time:", at + 1)) {
    double h = 0;
    double m = 0;
    double s = 0;
    if (std::sscanf(output.c_str() + at, "Elapsed time: %lf Hours %lf Minutes %lf Seconds", &h, &m,
                    &s) == 3) {
      const double ms = 1e3 * (3600 * h + 60 * m + s);
      if (!best || ms < *best) best = ms;
    }
  }
  return best;
}

// The export of a profile_many operation with 512 holes, beside the independent writer's
// stepwrite of the same solid (`draw_stepwrite_ms`, timed once; `ratio` is ours over it).
void BM_ExportStep(benchmark::State& state) {
  const hv::jobs::Operation operation = many_holes_512();
  const auto first = hv::step::operation_to_step(operation);
  if (!first) {
    const std::string why =
        fmt::format("the 512-hole profile does not export (StepError {})", first.error().code);
    state.SkipWithError(why.c_str());
    return;
  }
  double ours_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto exported = hv::step::operation_to_step(operation);
    ours_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(exported);
  }
  const double ours_ms = 1e3 * ours_s / static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours_ms;
  state.counters["text_bytes"] = static_cast<double>(first->step.size());
  if (const std::optional<double> draw = draw_stepwrite_ms(first->step)) {
    state.counters["draw_stepwrite_ms"] = *draw;
    state.counters["ratio"] = ours_ms / *draw;
    // The export must stay at least ten times faster than the independent writer.
    if (ours_ms * 10 > *draw) state.SkipWithError("the export is not ten times faster");
  }
}
BENCHMARK(BM_ExportStep)->Unit(benchmark::kMillisecond);

}  // namespace
