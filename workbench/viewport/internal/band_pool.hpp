// A persistent pool of threads that run the bands of one rasterisation alongside the caller.
//
// Workers start on first use; after a job they watch for the next one for a few microseconds (a
// frame brings several), then wait passively (on a futex). A job is a
// function of a band number, its bands cut into one range for each thread taking part (the
// caller first, then the workers it woke, in order). A thread takes the bands of its own range
// first, so that consecutive jobs cut alike give each thread the same items, still in its caches,
// then the first bands left in the others'. The caller returns once every band is done,
// without waiting for workers that have not started yet: on a loaded machine a woken worker may
// get no processor for milliseconds, and the caller then simply does its bands. A worker that
// comes late finds the job's bands all taken and goes back to waiting. When another thread's job
// holds the pool, the caller runs all of its bands itself. Nothing fails.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hv::viewport::internal {

class BandPool {
 public:
  explicit BandPool(unsigned workers);
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  // Runs band(b) once for every b in [0, bands), on at most `threads` threads (the caller
  // included, clamped to the workers plus one).
  void run(unsigned threads, unsigned bands, const std::function<void(unsigned)>& band);

  [[nodiscard]] unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

  // The process's pool, with max(1, processor count − 1) − 1 workers.
  static BandPool& shared();

 private:
  void work(unsigned index);
  // Takes and runs bands of the job published as `job` (its generation, band count and range
  // count) for the thread taking part as `participant` (0 for the caller) until none is left or
  // another job replaced it.
  void take_bands(std::uint64_t job, unsigned participant);

  // Workers wait on the atomics themselves (a futex each): a condition variable's broadcast can
  // wait for the threads it woke, which on a loaded machine get no processor for a while.
  std::mutex job_mutex_;  // one job at a time
  // Each worker's own word, bumped for each job that wants it and when stopping, so that a job
  // wakes only the workers it asks for.
  struct alignas(64) Wake {
    std::atomic<std::uint32_t> word{0};
  };
  std::vector<Wake> wakes_;
  std::atomic<bool> stopping_{false};
  std::atomic<unsigned> helpers_{0};  // workers wanted by the current job
  const std::function<void(unsigned)>* band_ = nullptr;
  // The job's generation (24 bits), band count and range count (20 bits each).
  std::atomic<std::uint64_t> job_{0};
  // Each range's generation (24 bits), end and next band (20 bits each): a band is taken by
  // advancing the last field, which fails once the word belongs to another job.
  struct alignas(64) Range {
    std::atomic<std::uint64_t> claim{0};
  };
  std::vector<Range> ranges_;  // one for each worker and the caller
  std::atomic<unsigned> finished_{0};  // bands of the current job done
  std::uint64_t generation_ = 0;
  std::vector<std::thread> threads_;
};

// The parts a pass over n items is cut into: at most `threads`, of at least kPartGrain items
// each (one part when there are fewer). Every pass produces the same result for every cut.
inline constexpr std::size_t kPartGrain = 1024;

struct Parts {
  std::size_t n = 0;
  unsigned count = 1;
  [[nodiscard]] std::size_t begin(unsigned k) const { return n * k / count; }
  [[nodiscard]] std::size_t end(unsigned k) const { return n * (k + 1) / count; }
};

[[nodiscard]] inline Parts parts_of(std::size_t n, unsigned threads) {
  return {n, static_cast<unsigned>(std::clamp<std::size_t>(n / kPartGrain, 1, threads))};
}

// Runs pass(part, begin, end) for every part on the shared pool, the caller included.
template <typename Pass>
void run_parts(unsigned threads, const Parts& parts, const Pass& pass) {
  const std::function<void(unsigned)> job = [&](unsigned k) {
    pass(k, parts.begin(k), parts.end(k));
  };
  BandPool::shared().run(threads, parts.count, job);
}

}  // namespace hv::viewport::internal
