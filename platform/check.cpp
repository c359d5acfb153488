/*
 * Reports a broken invariant on standard error, flushed because abort need not flush streams.
 */
#include "platform/check.hpp"

#include <cstdio>
#include <cstdlib>

namespace hv::platform {

void check_failed(const char* text, const char* file, int line) noexcept {
  std::fprintf(stderr, "internal error: %s (%s:%d)\n", text, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace hv::platform
