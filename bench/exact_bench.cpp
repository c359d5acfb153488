#include <benchmark/benchmark.h>

#include <cstdint>

#include "curves/exact.hpp"

namespace {

using hv::curves::ExactCoord;
using hv::curves::ExactInterval;

// An enclosure of a value about 2^int_bits, one unit wide, with every fraction bit in play.
ExactInterval operand(unsigned int_bits, unsigned salt) {
  mpz_class lo;
  mpz_ui_pow_ui(lo.get_mpz_t(), 3, (hv::curves::kQ384Bits + int_bits) * 1000 / 1584);
  lo += salt;
  return {lo, lo + 1};
}

// Integer parts of 2 bits (angles, pi), 41 bits (coordinates up to 2·10^12) and 82 bits (their
// squares).
void BM_IntervalMulQ384(benchmark::State& state) {
  const unsigned int_bits = static_cast<unsigned>(state.range(0));
  const ExactInterval a = operand(int_bits, 1);
  const ExactInterval b = operand(int_bits, 7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::curves::interval_mul_q384(a, b));
  }
}
BENCHMARK(BM_IntervalMulQ384)->Arg(2)->Arg(41)->Arg(82);

// Radicands from small squared radii up to sums of squares at the coordinate limit (about 2^83).
void BM_IntervalSqrtQ384(benchmark::State& state) {
  mpz_class n;
  mpz_ui_pow_ui(n.get_mpz_t(), 3, static_cast<unsigned long>(state.range(0)) * 1000 / 1584);
  n += 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::curves::interval_sqrt_q384(n));
  }
}
BENCHMARK(BM_IntervalSqrtQ384)->Arg(20)->Arg(83);

// Two arc extremes at the coordinate limit that agree on their rational parts' sign, so the
// comparison reaches the squared step.
void BM_ExactCmpSurds(benchmark::State& state) {
  const ExactCoord a{mpz_class("7999999999999000000000001"), 1999999999999, 3, 1};
  const ExactCoord b{mpz_class("1999999999997000000000003"), 1000000000001, 1, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::curves::exact_cmp(a, b));
  }
}
BENCHMARK(BM_ExactCmpSurds);

}  // namespace
