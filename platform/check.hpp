// Always-on invariant checks.
//
// Bad input is reported as a value; a broken internal invariant is a programming error and ends
// the program at once with its fixed text, in every build type.
#pragma once

namespace hv::platform {

// Prints "internal error: <text>" with the source position to standard error and aborts.
[[noreturn]] void check_failed(const char* text, const char* file, int line) noexcept;

}  // namespace hv::platform

#define HV_CHECK(cond, text)                                    \
  do {                                                          \
    if (!(cond)) [[unlikely]] {                                 \
      ::hv::platform::check_failed((text), __FILE__, __LINE__); \
    }                                                           \
  } while (false)
