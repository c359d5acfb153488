#include "platform/random.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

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
  if (out.size() > remaining()) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), out.size(), out.begin());
  next_ += out.size();
  return true;
}

}  // namespace hv::platform
