// The worker exchange: input digests of large operations beside plain SHA-256 over as many
// bytes, reading and writing an 8 MiB job, and reading an 8 MiB measured-mesh reply into records
// beside simdjson On-Demand extracting the same values from the same text (the reference is used
// here only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <simdjson.h>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "platform/sha256.hpp"

namespace bench_job {

using namespace hv::profiles;
using namespace hv::solids;
using namespace hv::jobs;

// The library expects the total over the whole run, so the size of one input is multiplied by the
// iteration count.
void set_bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

// ---- Digests ----------------------------------------------------------------------------------

ProfileV2 many_holes() {
  ProfileV2 p{ProfileBoundary{Contour{Circle{"outer", {0, 0}, 2'000'000'000}}}, {}, 5000};
  for (int i = 0; i < 512; ++i) {
    // The x step of 3000 alone gives each hole its own centre, while y repeats every 32 holes. The
    // last hole, 511, lies at (833000, 93000).
    p.holes.push_back(ProfileBoundary{
        Contour{Circle{"hole-" + std::to_string(i), {i * 3000 - 700000, (i % 32) * 3000}, 1000}}});
  }
  return p;
}

// The bytes of the encoding: head, then per circle a tag, the id with its length and three
// numbers.
std::size_t many_holes_bytes(const ProfileV2& p) {
  // For the input of many_holes() the head takes 12 + 21 + 24 = 57 bytes and the outer circle 1 +
  // 8 + 5 + 24 = 38. Holes take 39, 40 or 41 bytes by the number of digits in their id, which
  // gives 20977 in all. The sum is kept by hand, so a change to the encoding has to be repeated
  // here or the reported rate is wrong.
  std::size_t n = 12 + std::string_view("xy-profile-many-nm-v1").size() + 3 * 8;
  const auto circle_bytes = [](const ProfileBoundary& b) {
    // std::get throws when a boundary is anything but a contour of one circle, so this count holds
    // for the shapes of many_holes() and not for profiles in general.
    return 1 + 8 + std::get<Circle>(std::get<Contour>(b)).id.size() + 3 * 8;
  };
  n += circle_bytes(p.outer);
  for (const auto& h : p.holes) n += circle_bytes(h);
  return n;
}

Operation::Preview big_preview() {
  Operation::Preview p;
  p.rows = {{{1, 0, 0, 0.5f}, {0, 1, 0, -0.5f}, {0, 0, 1, 0}}};
  for (int i = 0; i < 65536; ++i) {
    // Indices up to 65535 are exact in a float, so the first two coordinates carry no rounding;
    // the third, a division by 3, mostly does.
    const auto f = static_cast<float>(i);
    p.points_mm.push_back({f * 0.25f, -f, f / 3});
  }
  return p;
}

void BM_InputDigestProfileMany512(benchmark::State& state) {
  const Operation op = make_operation<OperationKind::profile_many>(many_holes());
  for (auto _ : state) benchmark::DoNotOptimize(input_sha256(op));
  // The profile was handed over to the operation and is read back by its position in the variant.
  // Reordering the alternatives of Operation would break this index.
  set_bytes(state, many_holes_bytes(std::get<4>(op)));
}
BENCHMARK(BM_InputDigestProfileMany512)->Unit(benchmark::kMicrosecond);

void BM_InputDigestPreview65536(benchmark::State& state) {
  const Operation op = make_operation<OperationKind::preview>(big_preview());
  for (auto _ : state) benchmark::DoNotOptimize(input_sha256(op));
  // 48 bytes are the twelve floats of the rows and 12 bytes the three floats of a point, for a
  // total of 786498. The second size of BM_Sha256Plain repeats this sum and must change with it.
  set_bytes(state, 14 + 4 + 48 + 65536 * 12);
}
BENCHMARK(BM_InputDigestPreview65536)->Unit(benchmark::kMicrosecond);

// Plain SHA-256 over as many bytes as each encoding, in one piece.
void BM_Sha256Plain(benchmark::State& state) {
  // The fill value does not matter, since the work of SHA-256 depends on the length of its input
  // and not on its content.
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5a);
  for (auto _ : state) benchmark::DoNotOptimize(hv::platform::sha256(bytes));
  set_bytes(state, bytes.size());
}
// The first size is computed while the benchmark is registered, so many_holes() already runs then,
// before any timing.
BENCHMARK(BM_Sha256Plain)
    ->Arg(static_cast<std::int64_t>(many_holes_bytes(many_holes())))
    ->Arg(14 + 4 + 48 + 65536 * 12)
    ->Unit(benchmark::kMicrosecond);

// ---- An 8 MiB job -----------------------------------------------------------------------------

const std::string& big_job_text() {
  // The length of the text is known only after writing, so points are added until a written job is
  // long enough. A job is written at i = 0, 4096, 8192 and so on, because writing after each point
  // would make the setup quadratic. The final text can therefore pass the bound of 8384512 bytes
  // by up to 4096 points.
  static const std::string text = [] {
    Operation::Preview p;
    p.rows = {{{1, 0, 0, 0.5f}, {0, 1, 0, -0.5f}, {0, 0, 1, 0}}};
    std::string t;
    for (int i = 0;; ++i) {
      const auto f = static_cast<float>(i);
      p.points_mm.push_back({f * 0.37f, -f / 7, f / 3});
      if (i % 4096 == 0) {
        // The preview is copied, not moved, because the loop goes on adding points to it.
        Operation op = make_operation<OperationKind::preview>(p);
        // Members in a braced list are initialised from left to right, so the digest is taken from
        // op before the second member moves it away. Swapping the two would hash a moved-from
        // operation.
        const Job job{Stamp{1, "part-1", 1, "R-ab-0001", Target{"local", "exact-cpu", Backend::cpu},
                            input_sha256(op)},
                      std::move(op)};
        t = write_job(job);
        if (t.size() >= (8u << 20) - 4096) break;
      }
    }
    return t;
  }();
  return text;
}

void BM_ReadJob8MiB(benchmark::State& state) {
  const std::string& text = big_job_text();
  for (auto _ : state) {
    auto job = read_job(text);
    HV_CHECK(job.has_value(), "the benchmark job reads");
    benchmark::DoNotOptimize(job);
  }
  set_bytes(state, text.size());
}
BENCHMARK(BM_ReadJob8MiB)->Unit(benchmark::kMillisecond);

void BM_WriteJob8MiB(benchmark::State& state) {
  // The job to write is obtained by reading the shared text once, outside the timing, so both
  // directions handle the same job.
  const auto job = read_job(big_job_text());
  HV_CHECK(job.has_value(), "the benchmark job reads");
  for (auto _ : state) benchmark::DoNotOptimize(write_job(*job));
  set_bytes(state, big_job_text().size());
}
BENCHMARK(BM_WriteJob8MiB)->Unit(benchmark::kMillisecond);

// ---- An 8 MiB measured-mesh reply ---------------------------------------------------------------

MeasuredMesh big_mesh() {
  MeasuredMesh m{Measure{{123456789}, {-987654321}, 5000}, std::string(64, 'c'), {}};
  // A fixed start makes the triangles the same in every run. It must not be zero, because the xor
  // and shift steps below would then yield zero for ever.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  std::size_t bytes = 0;
  while (bytes < (8u << 20) - 4096) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    // Each index takes its own 16 bits of the state: bits 0 to 15, 16 to 31 and 32 to 47.
    m.triangles.push_back({static_cast<std::uint16_t>(seed), static_cast<std::uint16_t>(seed >> 16),
                           static_cast<std::uint16_t>(seed >> 32)});
    // 18 is an estimate of the text of one triangle, not a measured length. The loop stops after
    // 465807 triangles, and the real size is what the MiB counter reports.
    bytes += 18;
  }
  return m;
}

const std::string& reply_text() {
  static const std::string text =
      write_reply(Reply{Stamp{1, "part-1", 1, "R-ab-0001",
                              Target{"local", "exact-cpu", Backend::cpu}, std::string(64, 'a')},
                        Outcome{make_output<OperationKind::profile_many>(big_mesh())}});
  return text;
}

// The mesh alone, without stamp, outcome or kind, so that reading it shows the cost of the plain
// record without the reply around it.
const std::string& mesh_text() {
  static const std::string text = hv::platform::write_json_compact(big_mesh());
  return text;
}

// The same values simdjson On-Demand extracts: the stamp, the measure words, the digest and the
// triangles.
struct Extracted {
  std::uint64_t revision = 0;
  std::string document, request, worker, evaluator, backend, input_sha256, kind, sha;
  // Both measure lists are stored here one after the other, so together they may hold at most
  // eight numbers.
  std::array<std::uint32_t, 8> words{};
  std::int64_t depth = 0;
  std::vector<Triangle> triangles;
};

// On-Demand parses while values are being asked for, so the fields are requested in one pass and
// the parsing cost lies in this function. Strings are copied because the views point into buffers
// of the parser, which the next iterate() reuses. A missing field or wrong type throws from the
// conversion.
Extracted simdjson_extract(simdjson::ondemand::parser& parser, const simdjson::padded_string& t) {
  Extracted e;
  auto doc = parser.iterate(t);
  auto stamp = doc["stamp"];
  e.document = std::string(std::string_view(stamp["document"]));
  e.revision = std::uint64_t(stamp["revision"]);
  e.request = std::string(std::string_view(stamp["request"]));
  auto target = stamp["target"];
  e.worker = std::string(std::string_view(target["worker"]));
  e.evaluator = std::string(std::string_view(target["evaluator"]));
  e.backend = std::string(std::string_view(target["backend"]));
  e.input_sha256 = std::string(std::string_view(stamp["input_sha256"]));
  auto out = doc["outcome"]["Ok"];
  e.kind = std::string(std::string_view(out["kind"]));
  auto measure = out["measure"];
  // The index is shared by both loops: the diameter words continue where the polygon words end.
  std::size_t w = 0;
  for (std::uint64_t v : measure["polygon_twice_nm2"]) e.words[w++] = static_cast<std::uint32_t>(v);
  for (std::uint64_t v : measure["diameter_squared_nm2"])
    e.words[w++] = static_cast<std::uint32_t>(v);
  e.depth = std::int64_t(measure["depth_nm"]);
  e.sha = std::string(std::string_view(out["section_sha256"]));
  for (simdjson::ondemand::array tri : out["triangles"]) {
    auto& t3 = e.triangles.emplace_back();
    std::size_t i = 0;
    for (std::uint64_t v : tri) t3[i++] = static_cast<std::uint16_t>(v);
  }
  return e;
}

// Takes the fastest round, since interruptions by the system can only lengthen a round. With
// rounds at zero it would return the start value 1e300.
template <class F>
double best_ms(F&& f, int rounds) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// One run times the record readings and the reference on the same text; the counters give the
// best time of each and their ratios to simdjson.
void BM_ReplyMeasuredMeshVsSimdjson(benchmark::State& state) {
  const std::string& text = reply_text();
  // simdjson may read a little past the end of its input and needs padding there. The copy is made
  // once, outside the timed rounds.
  const simdjson::padded_string padded(text);
  simdjson::ondemand::parser parser;
  double one_pass = 0, held = 0, plain = 0, reference = 0;
  for (auto _ : state) {
    one_pass = best_ms(
        [&] {
          auto r = read_reply(text);
          HV_CHECK(r.has_value(), "the benchmark reply reads");
          benchmark::DoNotOptimize(r);
        },
        5);
    held = best_ms(
        [&] {
          auto r = read_reply_held(text);
          HV_CHECK(r.has_value(), "the benchmark reply reads");
          benchmark::DoNotOptimize(r);
        },
        5);
    // The first round also builds the static text inside mesh_text(); taking the best of five
    // keeps that out of the result.
    plain = best_ms(
        [&] {
          auto r = hv::platform::read_json<MeasuredMesh>(mesh_text());
          HV_CHECK(r.has_value(), "the benchmark mesh reads");
          benchmark::DoNotOptimize(r);
        },
        5);
    reference = best_ms(
        [&] {
          auto e = simdjson_extract(parser, padded);
          HV_CHECK(e.triangles.size() > 1000, "simdjson extracts the triangles");
          benchmark::DoNotOptimize(e);
        },
        5);
  }
  state.counters["one_pass_ms"] = one_pass;
  state.counters["held_ms"] = held;
  state.counters["record_ms"] = plain;
  state.counters["simdjson_ms"] = reference;
  // A ratio of 2 means twice the time of simdjson. The record ratio compares a slightly shorter
  // text, as the mesh stands there without its reply.
  state.counters["one_pass_x"] = one_pass / reference;
  state.counters["held_x"] = held / reference;
  state.counters["record_x"] = plain / reference;
  state.counters["MiB"] = static_cast<double>(text.size()) / (1 << 20);
}
// One iteration is enough because best_ms repeats each reading five times. The time the library
// prints covers all twenty readings, so the counters are the figures to compare.
BENCHMARK(BM_ReplyMeasuredMeshVsSimdjson)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace bench_job
