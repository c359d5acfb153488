// System random bytes, behind an interface that tests replace.
//
// `RandomSource::fill` fills a buffer wholly or reports failure (false); callers turn a failure
// into their own error text. `system_random()` reads the kernel's generator with getrandom(2),
// retrying interrupted and short reads; `ScriptedRandom` hands out chosen bytes in order, then
// fails once they run out (or fails at once when given none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hv::platform {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills all of `out`, or returns false (then `out` holds nothing to rely on).
  [[nodiscard]] virtual bool fill(std::span<std::uint8_t> out) = 0;
};

// The kernel's generator. Stateless, safe from any thread.
[[nodiscard]] RandomSource& system_random();

// Chosen bytes, given out first to last across calls; a request that the rest cannot fill
// wholly fails and takes nothing.
class ScriptedRandom final : public RandomSource {
 public:
  ScriptedRandom() = default;
  explicit ScriptedRandom(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  [[nodiscard]] bool fill(std::span<std::uint8_t> out) override;
  [[nodiscard]] std::size_t remaining() const noexcept { return bytes_.size() - next_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// `count` characters drawn uniformly from the 62 ASCII letters and digits, for names of staged
// files; none when the source fails.
[[nodiscard]] std::optional<std::string> random_alphanumeric(RandomSource& random,
                                                             std::size_t count);

}  // namespace hv::platform
