// `read_returned_packets` of a combined review at its limits (32 returned files of exactly 1 MiB:
// read, parsed whole, SHA-256 of each), beside reading the same files and hashing them in the
// same run. The ratio is what the checks and the packet reader add to the disk read and hash.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/sha256.hpp"
#include "workbench/collaboration/work_files.hpp"

namespace bench_collab {

namespace co = hv::collaboration;
namespace pr = hv::records;
namespace pl = hv::platform;

// A packet of plates, pins and blocks just under 1 MiB, padded with trailing spaces to exactly
// 1 MiB; `n` varies the assignee so that no two files are alike.
std::string returned_file(std::size_t n) {
  pr::Packet p;
  p.version = 1;
  p.assignment = {fmt::format("{:032x}", n), std::string(64, 'b'), fmt::format("agent-{}", n), {},
                  {"root"},                  {}};
  std::string bytes;
  for (std::size_t i = 0;; ++i) {
    const std::string id = fmt::format("part-{:05}", i);
    const auto u = static_cast<std::uint32_t>(i);
    pr::Shape shape = i % 3 == 0   ? pr::Shape{pr::Shape::Block{10000 + u, 20000, 5000}}
                      : i % 3 == 1 ? pr::Shape{pr::Shape::Plate{40000, 30000 + u, 8000, 8100}}
                                   : pr::Shape{pr::Shape::Pin{8000, 20000 + u}};
    p.assignment.parts.push_back(id);
    p.parts.push_back({id, shape});
    if (i % 64 == 0) {
      std::string next = co::packet_file_bytes(p);
      if (next.size() > co::kMaxWorkFileBytes - 16 * 1024) break;
      bytes = std::move(next);
    }
  }
  bytes.resize(co::kMaxWorkFileBytes, ' ');
  return bytes;
}

class ReturnedFiles {
 public:
  ReturnedFiles() {
    auto made = pl::make_temporary_folder(pl::temporary_root(), "hv-collab-bench-");
    HV_CHECK(made.has_value(), "a scratch folder for the benchmark");
    folder_ = *made;
    for (std::size_t n = 0; n < co::kMaxReturnedFiles; ++n) {
      paths_.push_back(pl::join_path(folder_, fmt::format("return-{:02}.json", n)));
      HV_CHECK(pl::write_file_in_place(paths_.back(), returned_file(n)).has_value(),
               "a returned file written");
    }
  }
  ~ReturnedFiles() { (void)pl::remove_tree(folder_); }
  ReturnedFiles(const ReturnedFiles&) = delete;
  ReturnedFiles& operator=(const ReturnedFiles&) = delete;
  [[nodiscard]] const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::string folder_;
  std::vector<std::string> paths_;
};

void BM_ReadReturnedPackets_32x1MiBVersusReadAndHash(benchmark::State& state) {
  const ReturnedFiles files;
  const auto read = co::read_returned_packets(files.paths());
  HV_CHECK(read.has_value() && read->packets.size() == co::kMaxReturnedFiles,
           "the 32 returned files read");
  hv::bench::time_beside(
      state,
      [&] {
        auto packets = co::read_returned_packets(files.paths());
        benchmark::DoNotOptimize(packets);
      },
      [&] {
        std::vector<std::string> digests;
        for (const std::string& path : files.paths()) {
          auto bytes = pl::read_regular_file(path, co::kMaxWorkFileBytes);
          HV_CHECK(bytes.has_value(), "a returned file read");
          digests.push_back(pl::sha256_hex(*bytes));
        }
        benchmark::DoNotOptimize(digests);
      });
  state.counters["bytes"] = static_cast<double>(co::kMaxReturnedFiles * co::kMaxWorkFileBytes);
}
BENCHMARK(BM_ReadReturnedPackets_32x1MiBVersusReadAndHash)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace bench_collab
