#include "workbench/viewport/internal/band_pool.hpp"

#include <algorithm>

namespace hv::viewport::internal {

BandPool::BandPool(unsigned workers) : wakes_(workers), ranges_(workers + 1) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i); });
}

BandPool::~BandPool() {
  stopping_.store(true, std::memory_order_release);
  for (Wake& wake : wakes_) {
    wake.word.fetch_add(1, std::memory_order_release);
    wake.word.notify_one();
  }
  for (std::thread& t : threads_) t.join();
}

BandPool& BandPool::shared() {
  // Built on first use and kept for the life of the process: thread start-up costs more than a
  // small frame.
  static BandPool pool(std::max(2u, std::thread::hardware_concurrency()) - 2);
  return pool;
}

namespace {

constexpr unsigned kFieldBits = 20;
constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << kFieldBits) - 1;
constexpr std::uint64_t kGenerationMask = (std::uint64_t{1} << 24) - 1;

std::uint64_t pack(std::uint64_t generation, std::uint64_t high, std::uint64_t low) {
  return (generation & kGenerationMask) << (2 * kFieldBits) | high << kFieldBits | low;
}

std::uint64_t generation_of(std::uint64_t word) { return word >> (2 * kFieldBits); }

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

void BandPool::take_bands(std::uint64_t job, unsigned participant) {
  const std::uint64_t generation = generation_of(job);
  const auto bands = static_cast<unsigned>((job >> kFieldBits) & kFieldMask);
  const auto count = static_cast<unsigned>(job & kFieldMask);
  for (unsigned i = 0; i < count; ++i) {
    std::atomic<std::uint64_t>& claim = ranges_[(participant + i) % count].claim;
    std::uint64_t seen = claim.load(std::memory_order_acquire);
    for (;;) {
      if (generation_of(seen) != generation) return;
      const auto b = static_cast<unsigned>(seen & kFieldMask);
      if (b >= ((seen >> kFieldBits) & kFieldMask)) break;
      if (!claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        continue;
      }
      // The job cannot end before this band is done, so its function is still there.
      (*band_)(b);
      if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) finished_.notify_one();
      seen = claim.load(std::memory_order_acquire);
    }
  }
}

void BandPool::work(unsigned index) {
  std::atomic<std::uint32_t>& word = wakes_[index].word;
  std::uint32_t seen = 0;
  for (;;) {
    watch([&] { return word.load(std::memory_order_acquire) != seen; });
    word.wait(seen, std::memory_order_acquire);
    seen = word.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_acquire)) return;
    // A worker woken late, once a job that wants fewer threads replaced its own, leaves that
    // one out; it watches for the next. A worker that comes after its job ended finds the
    // ranges taken or replaced.
    if (index >= helpers_.load(std::memory_order_acquire)) continue;
    take_bands(job_.load(std::memory_order_acquire), index + 1);
  }
}

void BandPool::run(unsigned threads, unsigned bands, const std::function<void(unsigned)>& band) {
  const unsigned helpers = std::min({threads > 0 ? threads - 1 : 0u, workers(),
                                     bands > 0 ? bands - 1 : 0u});
  std::unique_lock job(job_mutex_, std::defer_lock);
  if (helpers == 0 || bands > kFieldMask || !job.try_lock()) {
    for (unsigned b = 0; b < bands; ++b) band(b);
    return;
  }
  band_ = &band;
  finished_.store(0, std::memory_order_relaxed);
  helpers_.store(helpers, std::memory_order_relaxed);
  const unsigned count = helpers + 1;
  ++generation_;
  for (unsigned r = 0; r < count; ++r) {
    const std::uint64_t first = std::uint64_t{bands} * r / count;
    const std::uint64_t end = std::uint64_t{bands} * (r + 1) / count;
    ranges_[r].claim.store(pack(generation_, end, first), std::memory_order_release);
  }
  const std::uint64_t published = pack(generation_, bands, count);
  job_.store(published, std::memory_order_release);
  for (unsigned i = 0; i < helpers; ++i) {
    wakes_[i].word.fetch_add(1, std::memory_order_release);
    wakes_[i].word.notify_one();
  }
  take_bands(published, 0);
  const auto finished = [&] { return finished_.load(std::memory_order_acquire) == bands; };
  if (!watch(finished)) {
    for (unsigned f = finished_.load(std::memory_order_acquire); f != bands;
         f = finished_.load(std::memory_order_acquire)) {
      finished_.wait(f, std::memory_order_acquire);
    }
  }
  helpers_.store(0, std::memory_order_relaxed);
}

}  // namespace hv::viewport::internal
