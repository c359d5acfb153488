#include "workbench/viewport/internal/band_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hv::viewport::internal {
namespace {

// Runs one job and answers how many times each band ran.
std::vector<int> runs_of(BandPool& pool, unsigned threads, unsigned bands) {
  const auto counts = std::make_unique<std::atomic<int>[]>(bands);
  const std::function<void(unsigned)> band = [&](unsigned b) {
    counts[b].fetch_add(1, std::memory_order_relaxed);
  };
  pool.run(threads, bands, band);
  std::vector<int> out(bands);
  for (unsigned b = 0; b < bands; ++b) out[b] = counts[b].load();
  return out;
}

// Every band of a job runs exactly once, whatever the threads and bands, with jobs of different
// shapes back to back, so that each job's ranges replace the last one's (fewer and more ranges,
// fewer bands than threads, one band, none).
TEST(BandPool, EveryBandRunsOnceInJobsOfEveryShape) {
  BandPool pool(5);
  struct Row {
    unsigned threads;
    unsigned bands;
  };
  const std::vector<Row> rows = {{6, 18}, {6, 5},   {2, 7},  {6, 1},   {1, 9},   {6, 0},
                                 {4, 4},  {6, 997}, {3, 64}, {99, 13}, {6, 6},   {2, 2}};
  for (int round = 0; round < 50; ++round) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.threads) + " threads, " + std::to_string(row.bands) +
                   " bands");
      EXPECT_EQ(runs_of(pool, row.threads, row.bands), std::vector<int>(row.bands, 1));
    }
  }
}

// A thread whose job finds the pool taken runs its bands itself; both jobs run each of their
// bands once.
TEST(BandPool, CallersOnTwoThreadsShareThePool) {
  BandPool pool(3);
  std::vector<std::vector<int>> results(2);
  std::vector<std::thread> callers;
  for (int c = 0; c < 2; ++c) {
    callers.emplace_back([&, c] {
      std::vector<int> all;
      for (int round = 0; round < 200; ++round) {
        const std::vector<int> runs = runs_of(pool, 4, 11 + static_cast<unsigned>(c));
        all.insert(all.end(), runs.begin(), runs.end());
      }
      results[static_cast<std::size_t>(c)] = all;
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(results[0], std::vector<int>(200 * 11, 1));
  EXPECT_EQ(results[1], std::vector<int>(200 * 12, 1));
}

}  // namespace
}  // namespace hv::viewport::internal
