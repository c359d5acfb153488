#include "workbench/viewport/internal/band_pool.hpp"

#include <algorithm>

namespace hv::viewport::internal {

BandPool::BandPool(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i); });
}

BandPool::~BandPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

BandPool& BandPool::shared() {
  // Built on first use and kept for the life of the process: thread start-up costs more than a
  // small frame.
  static BandPool pool(std::max(2u, std::thread::hardware_concurrency()) - 2);
  return pool;
}

void BandPool::take_bands() {
  for (;;) {
    const unsigned b = next_band_.fetch_add(1, std::memory_order_relaxed);
    if (b >= bands_) return;
    (*band_)(b);
  }
}

void BandPool::work(unsigned index) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && index < helpers_); });
      if (stopping_) return;
      seen = generation_;
    }
    take_bands();
    {
      std::lock_guard lock(mutex_);
      if (--running_ == 0) done_.notify_one();
    }
  }
}

void BandPool::run(unsigned threads, unsigned bands, const std::function<void(unsigned)>& band) {
  const unsigned helpers = std::min({threads > 0 ? threads - 1 : 0u, workers(),
                                     bands > 0 ? bands - 1 : 0u});
  std::unique_lock job(job_mutex_, std::defer_lock);
  if (helpers == 0 || !job.try_lock()) {
    for (unsigned b = 0; b < bands; ++b) band(b);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    band_ = &band;
    bands_ = bands;
    next_band_.store(0, std::memory_order_relaxed);
    helpers_ = helpers;
    running_ = helpers;
    ++generation_;
  }
  wake_.notify_all();
  take_bands();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return running_ == 0; });
  helpers_ = 0;
  band_ = nullptr;
}

}  // namespace hv::viewport::internal
