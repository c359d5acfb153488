// Reading and writing an 8 MiB document shaped like a mesh reply (lists of integer triples and
// floats) through the record layer, beside two general-purpose JSON libraries as references.
// The references are used here only.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <simdjson.h>
#include <nlohmann/json.hpp>

#include "platform/check.hpp"
#include "platform/json_record.hpp"

namespace bench_json {

struct MeshDoc {
  std::string section_sha256;
  std::vector<std::array<std::int64_t, 3>> vertices_pm;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::vector<double> areas_mm2;
  std::uint32_t chord_error_nm = 0;
};
// The type_identity argument carries no data; it lets argument-dependent lookup find this
// function, which therefore has to stay in the namespace of MeshDoc.
constexpr auto json_shape(std::type_identity<MeshDoc>) {
  using namespace hv::platform::json;
  return record<MeshDoc>(
      "MeshDoc", field("section_sha256", &MeshDoc::section_sha256),
      field("vertices_pm", &MeshDoc::vertices_pm), field("triangles", &MeshDoc::triangles),
      field("areas_mm2", &MeshDoc::areas_mm2), field("chord_error_nm", &MeshDoc::chord_error_nm));
}

// The same payload as the output of a reply, whose tag makes the reader hold it first.
using Output = std::variant<MeshDoc, std::monostate>;
constexpr auto json_shape(std::type_identity<Output>) {
  using namespace hv::platform::json;
  // A mesh is written with "kind" set to "mesh", and the empty alternative has only its tag.
  // Lookup still reaches this namespace through MeshDoc, a template argument of the variant.
  return tagged<Output>("Output", "kind", variant<MeshDoc>("mesh"), unit_variant("empty"));
}

// Fills the three lists in step, one entry each per round, from a generator with a fixed start, so
// each run works on the same document. At 75 estimated bytes a round, the loop ends after 110975
// entries.
MeshDoc make_doc() {
  MeshDoc doc;
  doc.section_sha256 = std::string(64, 'a');
  doc.chord_error_nm = 250;
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  std::size_t bytes = 0;
  while (bytes < (8u << 20) - 65536) {
    // The remainder is below 2e12 and fits a signed 64-bit number before the subtraction, so v
    // runs from -1e12 to 1e12 - 1 and both signs occur.
    const auto v = static_cast<std::int64_t>(next() % 2'000'000'000'000ull) - 1'000'000'000'000;
    doc.vertices_pm.push_back({v, v / 3, -v / 7});
    // The count is taken after the push, so n - 1 is the newest vertex and all three indices
    // exist. For n = 6 the triangle is 5, 3, 2.
    const auto n = static_cast<std::uint32_t>(doc.vertices_pm.size());
    doc.triangles.push_back({n - 1, n / 2, n / 3});
    // Dividing by 1024 gives values a double holds exactly, with up to ten decimal places in the
    // text: 1 / 1024 is 0.0009765625.
    doc.areas_mm2.push_back(static_cast<double>(next() % 1'000'000) / 1024.0);
    bytes += 75;  // about what one entry of each list takes in the text
  }
  return doc;
}

// Built on first use and then kept, so that the texts derived from it below describe the same
// document in all benchmarks.
const MeshDoc& doc() {
  static const MeshDoc d = make_doc();
  return d;
}
const std::string& text() {
  static const std::string t = hv::platform::write_json_compact(doc());
  return t;
}
const std::string& tagged_text() {
  static const std::string t = hv::platform::write_json_compact(Output(doc()));
  return t;
}

void set_bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
  // The size of one document, not of the whole run, unlike the byte total above.
  state.counters["MiB"] = static_cast<double>(size) / (1 << 20);
}

void BM_JsonRecordRead(benchmark::State& state) {
  for (auto _ : state) {
    auto d = hv::platform::read_json<MeshDoc>(text());
    HV_CHECK(d.has_value(), "the benchmark document reads");
    benchmark::DoNotOptimize(d);
  }
  set_bytes(state, text().size());
}
BENCHMARK(BM_JsonRecordRead)->Unit(benchmark::kMillisecond);

void BM_JsonRecordReadTagged(benchmark::State& state) {
  for (auto _ : state) {
    auto d = hv::platform::read_json<Output>(tagged_text());
    HV_CHECK(d.has_value(), "the benchmark document reads");
    benchmark::DoNotOptimize(d);
  }
  set_bytes(state, tagged_text().size());
}
BENCHMARK(BM_JsonRecordReadTagged)->Unit(benchmark::kMillisecond);

void BM_JsonRecordWriteCompact(benchmark::State& state) {
  for (auto _ : state) {
    auto t = hv::platform::write_json_compact(doc());
    benchmark::DoNotOptimize(t);
  }
  set_bytes(state, text().size());
}
BENCHMARK(BM_JsonRecordWriteCompact)->Unit(benchmark::kMillisecond);

void BM_JsonRecordWritePretty(benchmark::State& state) {
  // Indented text is longer than text(), so the rate uses the size actually written, taken from
  // the last iteration.
  std::size_t size = 0;
  for (auto _ : state) {
    auto t = hv::platform::write_json_pretty(doc());
    size = t.size();
    benchmark::DoNotOptimize(t);
  }
  set_bytes(state, size);
}
BENCHMARK(BM_JsonRecordWritePretty)->Unit(benchmark::kMillisecond);

// Reference: simdjson's DOM parse, then the same fields copied into the record.
void BM_SimdjsonParseIntoRecord(benchmark::State& state) {
  // Kept outside the loop so that its buffers are reused and later iterations do not allocate them
  // again.
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text());
  for (auto _ : state) {
    simdjson::dom::element root = parser.parse(padded);
    // A new record for each iteration, so growing its lists is part of the measured time, as it is
    // when the record layer returns a new document.
    MeshDoc d;
    d.section_sha256 = std::string(std::string_view(root["section_sha256"]));
    for (simdjson::dom::array v : simdjson::dom::array(root["vertices_pm"])) {
      auto& p = d.vertices_pm.emplace_back();
      std::size_t i = 0;
      // The target array has three places and the index is not checked; this relies on the triples
      // that make_doc() writes.
      for (std::int64_t c : v) p[i++] = c;
    }
    for (simdjson::dom::array t : simdjson::dom::array(root["triangles"])) {
      auto& p = d.triangles.emplace_back();
      std::size_t i = 0;
      for (std::uint64_t c : t) p[i++] = static_cast<std::uint32_t>(c);
    }
    for (double a : simdjson::dom::array(root["areas_mm2"])) d.areas_mm2.push_back(a);
    d.chord_error_nm = static_cast<std::uint32_t>(std::uint64_t(root["chord_error_nm"]));
    benchmark::DoNotOptimize(d);
  }
  set_bytes(state, text().size());
}
BENCHMARK(BM_SimdjsonParseIntoRecord)->Unit(benchmark::kMillisecond);

// Without the copy into a record, the difference to the benchmark before it is the cost of filling
// MeshDoc. The root refers to memory of the parser and is valid only until the next parse.
void BM_SimdjsonParseOnly(benchmark::State& state) {
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text());
  for (auto _ : state) {
    simdjson::dom::element root = parser.parse(padded);
    benchmark::DoNotOptimize(root);
  }
  set_bytes(state, text().size());
}
BENCHMARK(BM_SimdjsonParseOnly)->Unit(benchmark::kMillisecond);

// Builds a tree that owns its values. Malformed text would throw, so no check of the result is
// needed.
void BM_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text());
    benchmark::DoNotOptimize(j);
  }
  set_bytes(state, text().size());
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
  const auto j = nlohmann::json::parse(text());
  std::size_t size = 0;
  for (auto _ : state) {
    auto t = j.dump();
    size = t.size();
    benchmark::DoNotOptimize(t);
  }
  // The dumped text can differ in length from text(), for example in how numbers are printed, so
  // its own size counts.
  set_bytes(state, size);
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace bench_json
