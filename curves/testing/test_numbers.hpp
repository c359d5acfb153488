// Big-integer constants for the exact-arithmetic tests.
#pragma once

#include <gmpxx.h>

namespace hv::curves::internal {

// 2^k, exactly.
[[nodiscard]] inline mpz_class pow2(unsigned k) {
  mpz_class r;
  mpz_setbit(r.get_mpz_t(), k);
  return r;
}

}  // namespace hv::curves::internal
