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

namespace {

// How many pauses (a few microseconds) a thread that just finished its part watches for the
// next job before it sleeps: a frame hands the pool several jobs back to back. Longer watches
// lose on a loaded machine, where a watching thread holds a processor another needs.
constexpr int kWatchPauses = 64;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Watches `done` for kWatchPauses pauses; whether it held.
template <typename Done>
bool watch(const Done& done) {
  for (int i = 0; i < kWatchPauses; ++i) {
    if (done()) return true;
    relax();
  }
  return done();
}

}  // namespace

void BandPool::work(unsigned index) {
  std::uint64_t seen = 0;
  for (;;) {
    watch([&] { return published_.load(std::memory_order_acquire) != seen; });
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      // A job that wants fewer threads leaves this one out; it watches for the next. The job
      // waits for every thread it wants, so helpers_ is still its count here.
      if (index >= helpers_) continue;
    }
    take_bands();
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard lock(mutex_);
      done_.notify_one();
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
    running_.store(helpers, std::memory_order_relaxed);
    ++generation_;
    published_.store(generation_, std::memory_order_release);
  }
  wake_.notify_all();
  take_bands();
  const auto finished = [&] { return running_.load(std::memory_order_acquire) == 0; };
  if (!watch(finished)) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, finished);
  }
  std::lock_guard lock(mutex_);
  helpers_ = 0;
  band_ = nullptr;
}

}  // namespace hv::viewport::internal
