// A persistent pool of threads that run the bands of one rasterisation alongside the caller.
//
// Workers start on first use; after a job they watch for the next one for a few microseconds (a
// frame brings several), then wait passively (a condition variable). A job is a
// function of a band number; the caller takes bands too and returns once every band is done.
// When another thread's job holds the pool, the caller runs all of its bands itself. Nothing
// fails.
#pragma once

#include <atomic>
#include <condition_variable>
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
  void take_bands();

  std::mutex job_mutex_;  // one job at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  std::atomic<std::uint64_t> published_{0};  // generation_, for the workers watching without the lock
  bool stopping_ = false;
  unsigned helpers_ = 0;  // workers wanted by the current job
  std::atomic<unsigned> running_{0};  // workers still inside the current job
  const std::function<void(unsigned)>* band_ = nullptr;
  unsigned bands_ = 0;
  std::atomic<unsigned> next_band_{0};
  std::vector<std::thread> threads_;
};

}  // namespace hv::viewport::internal
