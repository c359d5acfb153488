/*
 * Supplies bytes from the kernel or from a fixed script and turns them into letters and digits.
 * The text function draws single bytes through RandomSource, so both sources work alike, and a
 * failed draw discards the text built so far.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace hv::platform {

namespace {

class SystemRandom final : public RandomSource {
 public:
  bool fill(std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
};

}  // namespace

RandomSource& system_random() {
  static SystemRandom source;
  return source;
}

bool ScriptedRandom::fill(std::span<std::uint8_t> out) {
  // Checked before copying, so a refused request changes neither the position nor the buffer.
  if (out.size() > remaining()) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), out.size(), out.begin());
  next_ += out.size();
  return true;
}

std::optional<std::string> random_alphanumeric(RandomSource& random, std::size_t count) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    std::array<std::uint8_t, 1> byte{};
    if (!random.fill(byte)) return std::nullopt;
    // 248 is the largest multiple of 62 below 256: taking only bytes under it keeps every
    // character equally likely.
    if (byte[0] >= 248) continue;
    // The 248 accepted values cover the alphabet four times: 0, 62, 124 and 186 all give 'A'.
    out += kAlphabet[byte[0] % kAlphabet.size()];
  }
  return out;
}

}  // namespace hv::platform
