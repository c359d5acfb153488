/*
 * Times SHA-256 over 8u << 20 = 8,388,608 bytes, filled once before the loop, and reports the
 * speed in bytes.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sha256.hpp"

namespace {

// The largest job or reply the worker exchange accepts.
void BM_Sha256_8MiB(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(8u << 20);
  // The cast keeps the product modulo 256: byte 9 is 279 - 256 = 23.
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::platform::sha256(buffer));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(BM_Sha256_8MiB);

}  // namespace
