// The project records at their sizes in use: reading and canonical writing of a "project.json"
// near its 16 MiB limit (8192 components in the head model, 2000 older revisions with undo pairs)
// and pretty writing of a work packet near its 1 MiB limit, each beside simdjson's On-Demand
// parser walking every value of the same bytes in the same run. simdjson is a reference here
// only.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <simdjson.h>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"

namespace bench_project {

using namespace hv::records;

constexpr std::size_t kComponents = 8192;
constexpr std::size_t kRevisions = 2000;
constexpr std::size_t kFileLimit = 16u << 20;
constexpr std::size_t kPacketLimit = 1u << 20;

std::string part_id(std::size_t i) { return fmt::format("part-{:05}", i); }

// Component i > 0 is a plate, a pin or a block by i mod 3; component 0 is the root assembly.
Shape part_shape(std::size_t i, std::uint32_t step) {
  const auto n = static_cast<std::uint32_t>(i);
  // `step` changes one dimension, and step 0 gives the shape used in the head model. The pin's
  // first value falls while the plate's last one rises, so their gap never drops below the 100 of
  // step 0: step 250 gives 7950 and 8350.
  switch (i % 3) {
    case 0:
      return Shape::Block{10000 + n, 20000 + step, 5000};
    case 1:
      return Shape::Plate{40000, 30000 + n, 8000, 8100 + step};
    default:
      return Shape::Pin{8000 - step % 100, 20000 + n};
  }
}

// Names a plate and the pin after it, the same pairs that make_project lists as fits. The modulus
// keeps both inside the model: the largest index, 2729, gives parts 8188 and 8189, and i = 2730
// starts again at parts 1 and 2.
Assignment assignment(std::size_t i) {
  return {fmt::format("{:032x}", i),
          std::string(64, 'a'),
          fmt::format("assignee-{}", i % 17),
          {part_id(3 * (i % 2730) + 1), part_id(3 * (i % 2730) + 2)},
          {"root"},
          {}};
}

Envelope make_project() {
  Model model;
  model.root = "root";
  Shape::Assembly root;
  for (std::size_t i = 1; i < kComponents; ++i) root.children.push_back(part_id(i));
  model.components.push_back({"root", root});
  for (std::size_t i = 1; i < kComponents; ++i)
    model.components.push_back({part_id(i), part_shape(i, 0)});
  // Pairs each pin with the plate before it. The bound is on i + 1 because the last component,
  // 8191, is a plate with no pin after it, which leaves 2730 fits.
  for (std::size_t i = 1; i + 1 < kComponents; i += 3) {
    model.fits.push_back({part_id(i + 1), part_id(i), 50});
  }

  State state;
  state.version = 2;
  state.history.head = {
      std::string(64, 'c'),
      {std::string(64, 'b'), "owner", Action::Restore{std::string(64, 'd')}, model}};
  for (std::size_t i = 0; i < 100; ++i) {
    state.tasks.push_back({assignment(i), {}, Status::Merged{std::string(64, 'e')}});
  }
  // Fill the older revisions evenly up to just under the file limit.
  const std::size_t fixed = hv::platform::write_json_compact(state).size() + 80;
  // Shares what the head and tasks leave of the file limit equally among the revisions, with 4096
  // bytes held back. The division rounds down, so the shares cannot add up to more than that.
  const std::size_t per_revision = (kFileLimit - 4096 - fixed) / kRevisions;
  for (std::size_t r = 0; r < kRevisions; ++r) {
    Previous previous{fmt::format("{:064x}", r),
                      "owner",
                      Action::Merge{assignment(r), {}, std::string(64, 'f')},
                      {}};
    // The extra byte here and for each pair below is the comma between array elements.
    std::size_t size = hv::platform::write_json_compact(previous).size() + 1;
    // Steps of 3 keep p mod 3 fixed, so a revision's undo values are all of one kind: plates for r
    // = 0 (1, 4, 7, ...), pins for r = 1, blocks for r = 2. Only the byte budget, under 8400
    // bytes, ends the loop.
    for (std::size_t p = (r * 7) % 3 + 1;; p += 3) {
      UndoPair pair(p, part_shape(p, static_cast<std::uint32_t>(r + 1)));
      const std::size_t more = hv::platform::write_json_compact(pair).size() + 1;
      // Tested before the push, so a pair that does not fit is dropped and the revision stays
      // within its share.
      if (size + more > per_revision) break;
      previous.undo.push_back(std::move(pair));
      size += more;
    }
    state.history.previous.push_back(std::move(previous));
  }
  return {std::string(64, '9'), std::move(state)};
}

// Built on the first call and then shared, so reading, writing and walking all work on the same
// project.
const Envelope& project() {
  static const Envelope e = make_project();
  return e;
}
const std::string& project_text() {
  static const std::string t = [] {
    std::string text = hv::platform::write_json_compact(project());
    // The lower bound allows 256 KiB of unused room, about 130 bytes per revision, because each
    // revision stops short of its share when the next pair no longer fits.
    HV_CHECK(text.size() <= kFileLimit && text.size() > kFileLimit - (256u << 10),
             "the benchmark project file is just under its limit");
    return text;
  }();
  return t;
}

// Grows the packet by 64 parts a round and returns the last one whose pretty text is under the
// limit. The size is measured on a copy, so the round that goes over is simply discarded.
Packet make_packet() {
  Packet packet{1, assignment(1), {}, {}};
  for (std::size_t i = 0; i < 64; ++i)
    packet.assignment.parallel_with.push_back({fmt::format("{:032x}", i), "peer"});
  // Starts past the root's index and runs on across rounds, so no part is added twice.
  std::size_t i = 1;
  for (;;) {
    Packet bigger = packet;
    for (std::size_t k = 0; k < 64; ++k, ++i) {
      bigger.parts.push_back({part_id(i), part_shape(i, 0)});
      // A pin joins the plate added just before it, which may belong to the previous round: part
      // 64 ends the first round and pin 65 opens the second.
      if (i % 3 == 2) bigger.interfaces.push_back({{part_id(i), part_id(i - 1), 50}, 8000, 8100});
    }
    if (hv::platform::write_json_pretty(bigger).size() >= kPacketLimit) return packet;
    packet = std::move(bigger);
  }
}

const Packet& packet() {
  static const Packet p = make_packet();
  return p;
}
const std::string& packet_text() {
  // make_packet accepts only sizes strictly below the limit, so the text still fits with this
  // newline added.
  static const std::string t = hv::platform::write_json_pretty(packet()) + "\n";
  return t;
}

// Call after the timing loop, when iterations() holds the finished count. `size` is the bytes
// handled in one iteration.
void set_bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
  state.counters["MiB"] = static_cast<double>(size) / (1 << 20);
}

// Visits every value of a document, as a reader that takes in every record would.
void walk(simdjson::ondemand::value value, std::size_t& visited) {
  // On-Demand parses while it is read and only moves forward, so each value is consumed once, in
  // document order. Recursion goes as deep as the document nests, and value() throws on a parse
  // error, which keeps a broken text from being timed as a short walk.
  ++visited;
  switch (value.type()) {
    case simdjson::ondemand::json_type::array:
      for (auto element : value.get_array()) walk(element.value(), visited);
      break;
    case simdjson::ondemand::json_type::object:
      for (auto member : value.get_object()) {
        benchmark::DoNotOptimize(member.unescaped_key().value());
        walk(member.value(), visited);
      }
      break;
    case simdjson::ondemand::json_type::number:
      // Reads numbers as unsigned integers, so a negative or fractional one would throw here.
      benchmark::DoNotOptimize(value.get_uint64().value());
      break;
    case simdjson::ondemand::json_type::string:
      benchmark::DoNotOptimize(value.get_string().value());
      break;
    case simdjson::ondemand::json_type::boolean:
      benchmark::DoNotOptimize(value.get_bool().value());
      break;
    case simdjson::ondemand::json_type::null:
      benchmark::DoNotOptimize(value.is_null().value());
      break;
  }
}

void simdjson_walk(benchmark::State& state, const std::string& text) {
  simdjson::ondemand::parser parser;
  // simdjson may read past the end of its input, so the text is copied once, untimed, into a
  // padded buffer. The parser also lives outside the loop and reuses its own buffers.
  const simdjson::padded_string padded(text);
  for (auto _ : state) {
    // A document can be walked only once, so each iteration starts a new one over the same bytes.
    simdjson::ondemand::document doc = parser.iterate(padded);
    std::size_t visited = 0;
    walk(doc.get_value(), visited);
    benchmark::DoNotOptimize(visited);
  }
  set_bytes(state, text.size());
}

void BM_ProjectFileRead(benchmark::State& state) {
  for (auto _ : state) {
    // The envelope is destroyed at the end of each iteration, so the time includes freeing it. The
    // check keeps a refused file from counting as a fast read.
    auto e = parse_current_envelope(project_text());
    HV_CHECK(e.has_value(), "the benchmark project file reads");
    benchmark::DoNotOptimize(e);
  }
  set_bytes(state, project_text().size());
}
BENCHMARK(BM_ProjectFileRead)->Unit(benchmark::kMillisecond);

void BM_ProjectFileWriteCanonical(benchmark::State& state) {
  for (auto _ : state) {
    auto t = hv::platform::write_json_compact(project());
    benchmark::DoNotOptimize(t);
  }
  // project_text() comes from the same compact write of the same project, so its size is exactly
  // what each iteration produced.
  set_bytes(state, project_text().size());
}
BENCHMARK(BM_ProjectFileWriteCanonical)->Unit(benchmark::kMillisecond);

void BM_ProjectFileSimdjsonOnDemandWalk(benchmark::State& state) {
  simdjson_walk(state, project_text());
}
BENCHMARK(BM_ProjectFileSimdjsonOnDemandWalk)->Unit(benchmark::kMillisecond);

void BM_PacketWritePretty(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh writer each time, so that every iteration writes one whole packet from an empty
    // text.
    hv::platform::JsonWriter writer(hv::platform::JsonWriter::Style::pretty);
    serialize_packet(writer, packet());
    benchmark::DoNotOptimize(writer.text());
  }
  set_bytes(state, packet_text().size());
}
BENCHMARK(BM_PacketWritePretty)->Unit(benchmark::kMicrosecond);

void BM_PacketRead(benchmark::State& state) {
  for (auto _ : state) {
    auto p = deserialize_packet(packet_text());
    HV_CHECK(p.has_value(), "the benchmark packet reads");
    benchmark::DoNotOptimize(p);
  }
  set_bytes(state, packet_text().size());
}
BENCHMARK(BM_PacketRead)->Unit(benchmark::kMicrosecond);

// Walks the pretty text, so the parser passes over the same indentation and line breaks as
// BM_PacketRead.
void BM_PacketSimdjsonOnDemandWalk(benchmark::State& state) { simdjson_walk(state, packet_text()); }
BENCHMARK(BM_PacketSimdjsonOnDemandWalk)->Unit(benchmark::kMicrosecond);

}  // namespace bench_project
