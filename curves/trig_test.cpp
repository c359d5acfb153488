#include "curves/trig.hpp"

#include "curves/extrema.hpp"
#include "curves/path.hpp"
#include "curves/testing/test_numbers.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <atomic>

namespace hv::curves {
namespace {

const mpz_class kOne = shift_left(mpz_class(1), kQ384Bits);
const mpz_class kHalf = shift_left(mpz_class(1), kQ384Bits - 1);

// Runs a short python3 program and returns its standard output without the final newline.
std::string python(const std::string& program) {
  const std::string command = "/usr/bin/python3 -c '" + program + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Runs a python3 script file and returns its standard output.
std::string python_file(const std::string& path) {
  FILE* pipe = popen(("/usr/bin/python3 '" + path + "'").c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

// floor(v · 2^384) of an expression in mpmath's syntax, at 1200 bits of working precision.
mpz_class reference_q384_floor(const std::string& expression) {
  const std::string text =
      python("from mpmath import mp, mpf, floor; mp.prec = 1200; print(int(floor((" + expression +
             ") * mpf(2) ** 384)))");
  mpz_class value;
  EXPECT_EQ(value.set_str(text, 10), 0) << "python3 answered: " << text;
  return value;
}

// True when [lo, hi] holds the real value whose Q384 floor is `floor` (and which is irrational,
// so it is never an integer multiple of 2^-384).
bool encloses(const ExactInterval& e, const mpz_class& floor) {
  return e.lo <= floor && floor + 1 <= e.hi;
}

TEST(PiInterval, WidthAndContainment) {
  const ExactInterval& pi = pi_interval();
  EXPECT_EQ(pi.hi - pi.lo, 1460);
  const mpz_class reference = reference_q384_floor("mp.pi");
  EXPECT_TRUE(encloses(pi, reference))
      << "lo " << pi.lo.get_str() << "\nref " << reference.get_str() << "\nhi " << pi.hi.get_str();
}

TEST(PiInterval, ConcurrentFirstUseAgrees) {
  // The threads wait on one flag so that they ask for pi together.
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<ExactInterval> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      seen[i] = pi_interval();
    });
  }
  go.store(true, std::memory_order_release);
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i], pi_interval());
  }
  EXPECT_EQ(&pi_interval(), &pi_interval());
}

// Every enclosure end is digested downstream, so the ends themselves are pinned: an independent
// re-derivation in Python integers (testdata/trig_ends.py) follows the same series and directed
// roundings, and each end must agree exactly. One rounding step taken the other way, one term more
// or less, or a remainder unit added or dropped changes a digit here.
TEST(TrigEnds, AgreeWithIndependentDerivation) {
  const std::string out = python_file(HV_TEST_DATA "/trig_ends.py");
  std::istringstream lines(out);
  std::string name;
  int rows = 0;
  while (lines >> name) {
    if (name == "terms") {
      // The pi series stop after 84 and 24 terms; at x = 1/2 the cap of 192 is reached.
      int a = 0, b = 0, c = 0;
      lines >> a >> b >> c;
      EXPECT_EQ(a, 84);
      EXPECT_EQ(b, 24);
      EXPECT_EQ(c, kAtanTermCap);
      continue;
    }
    std::string lo, hi;
    lines >> lo >> hi;
    SCOPED_TRACE(name);
    const ExactInterval want{mpz_class(lo), mpz_class(hi)};
    std::vector<std::string> parts;
    std::istringstream fields(name);
    for (std::string f; std::getline(fields, f, '/');) parts.push_back(f);
    ASSERT_EQ(parts.size() == 1 || parts.size() == 3, true);
    ExactInterval got;
    const std::string& kind = parts[0];
    if (kind == "pi") {
      got = pi_interval();
    } else if (kind == "atan_series") {
      got = atan_series(mpz_class(parts[1]), mpz_class(parts[2]));
    } else if (kind == "atan_reduced") {
      got = atan_reduced(mpz_class(parts[1]), mpz_class(parts[2]));
    } else if (kind == "quarter_sine") {
      got = quarter_sine(std::stoull(parts[1]), std::stoull(parts[2]));
    } else if (kind == "turn_cos" || kind == "turn_sin") {
      const auto [cos, sin] = turn_cos_sin(std::stoll(parts[1]), std::stoll(parts[2]));
      got = kind == "turn_cos" ? cos : sin;
    } else {
      FAIL() << "unknown row";
    }
    EXPECT_EQ(got.lo, want.lo);
    EXPECT_EQ(got.hi, want.hi);
    ++rows;
  }
  EXPECT_EQ(rows, 19);
}

TEST(AtanSeries, EnclosesReferenceValues) {
  struct Case {
    long p;
    long q;
    const char* reference;
  };
  const Case cases[] = {
      {1, 5, "mp.atan(mpf(1)/5)"},
      {1, 239, "mp.atan(mpf(1)/239)"},
      {1, 2, "mp.atan(mpf(1)/2)"},
      {7, 19, "mp.atan(mpf(7)/19)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    const ExactInterval a = atan_series(c.p, c.q);
    EXPECT_TRUE(encloses(a, reference_q384_floor(c.reference)));
    // A handful of rounded units per term: the enclosure stays far below 2^16 units wide.
    EXPECT_LT(a.hi - a.lo, 65536);
  }
  EXPECT_EQ(atan_series(0, 17), (ExactInterval{0, 0}));
}

// atan_series works its terms on fixed-width limbs; the big-integer series is the reference it
// must match end for end. The table leans on the limb code's edges: the 192-term cap (every
// divisor up to 383 is used), arguments of one or two units where a rounding decides whether
// anything is left, terms whose limbs are all ones, carries across limb boundaries, and the
// arguments of nearly straight and nearly half-turn arcs as exact products give them.
TEST(AtanSeries, FixedLimbsAgreeWithBigIntegers) {
  using internal::pow2;
  struct Case {
    const char* name;
    mpz_class p;
    mpz_class q;
  };
  std::vector<Case> cases = {
      {"one half, the term cap", 1, 2},
      {"just below one half", pow2(200) - 1, pow2(201)},
      {"just above one half", pow2(200) + 1, pow2(201)},
      {"just below one", pow2(300) - 1, pow2(300)},
      {"all-ones argument", pow2(383) - 1, pow2(384)},
      {"two units", 1, pow2(383)},
      {"one unit", 1, pow2(384)},
      {"below one unit", 1, pow2(384) + 1},
      {"far below one unit", 1, pow2(500)},
      {"one limb", pow2(64) - 1, pow2(384)},
      {"limb boundary", pow2(64), pow2(384)},
      {"three limbs", pow2(192) + 7, pow2(384) - 3},
      {"pi's small series", 1, 239},
      {"one fifth", 1, 5},
      {"a near-straight arc", mpz_class("340282366920938463463374607431768211297"),
       mpz_class("6277101735386680763835789423207666416102355444464034512659")},
      {"a near-half-turn reduction", mpz_class("98765432109876543210987654321"),
       mpz_class("197530864219753086421975308643")},
  };
  // Ratios spread over (0, 1/2] with numerators and denominators of 1 to 250 bits.
  gmp_randclass random(gmp_randinit_mt);
  random.seed(20251229);
  for (int k = 0; k < 64; ++k) {
    const mpz_class q = random.get_z_bits(static_cast<mp_bitcnt_t>(1 + (k * 37) % 250)) + 2;
    const mpz_class p = random.get_z_range(q / 2) + 1;
    cases.push_back({"random", p, q});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.p.get_str() + "/" + c.q.get_str());
    const ExactInterval x = interval_div_bigint(to_q384(c.p), c.q);
    const ExactInterval want = internal::atan_series_big(x, interval_mul_q384(x, x));
    const ExactInterval got = atan_series(c.p, c.q);
    EXPECT_EQ(got.lo, want.lo);
    EXPECT_EQ(got.hi, want.hi);
  }
}

TEST(AtanReduced, ReducesAboveOneHalf) {
  const ExactInterval& pi = pi_interval();
  const ExactInterval quarter{floor_div(pi.lo, 4), ceil_div(pi.hi, 4)};
  // atan(1) goes through the reduction with argument 0, so it is pi/4's enclosure itself.
  EXPECT_EQ(atan_reduced(1, 1), quarter);
  EXPECT_EQ(atan_reduced(0, 0), (ExactInterval{0, 0}));
  // 1/2 is still taken directly; 3/4 is reduced to pi/4 - atan(1/7).
  EXPECT_EQ(atan_reduced(1, 2), atan_series(1, 2));
  EXPECT_EQ(atan_reduced(3, 4), interval_sub(quarter, atan_series(1, 7)));
  EXPECT_TRUE(encloses(atan_reduced(3, 4), reference_q384_floor("mp.atan(mpf(3)/4)")));
}

TEST(QuarterSine, ExactPointsAndReferences) {
  EXPECT_EQ(quarter_sine(0, 9), (ExactInterval{0, 0}));
  EXPECT_EQ(quarter_sine(9, 9), interval_one());
  EXPECT_EQ(quarter_sine(1, 3), (ExactInterval{kHalf, kHalf}));
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    const char* reference;
  };
  const Case cases[] = {
      {1, 2, "mp.sin(mp.pi / 4)"},
      {1, 90000000, "mp.sin(mp.pi / 2 / 90000000)"},
      {89999999, 90000000, "mp.sin(mp.pi / 2 * 89999999 / 90000000)"},
      {2, 3, "mp.sin(mp.pi / 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    const ExactInterval s = quarter_sine(c.a, c.b);
    EXPECT_TRUE(encloses(s, reference_q384_floor(c.reference)));
    EXPECT_LT(s.hi - s.lo, 65536);
  }
}

TEST(TurnCosSin, Quadrants) {
  const ExactInterval zero{0, 0};
  const ExactInterval one = interval_one();
  const ExactInterval minus_one = interval_neg(one);
  struct Case {
    std::int64_t a;
    std::int64_t b;
    ExactInterval cos;
    ExactInterval sin;
  };
  const Case cases[] = {
      {0, 4, one, zero},        {1, 4, zero, one}, {2, 4, minus_one, zero}, {3, 4, zero, minus_one},
      {-1, 4, zero, minus_one}, {5, 4, zero, one}, {-8, 4, one, zero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "/" << c.b);
    const auto [cos, sin] = turn_cos_sin(c.a, c.b);
    EXPECT_EQ(cos, c.cos);
    EXPECT_EQ(sin, c.sin);
  }
  // 30 degrees: the sine is one half exactly; 150 degrees: the cosine is minus the sine of 60.
  EXPECT_EQ(turn_cos_sin(1, 12).second, (ExactInterval{kHalf, kHalf}));
  const auto [cos150, sin150] = turn_cos_sin(5, 12);
  EXPECT_EQ(sin150, (ExactInterval{kHalf, kHalf}));
  EXPECT_EQ(cos150, interval_neg(quarter_sine(2, 3)));
  // 200 degrees in micro-degrees: quadrant 2, both negative.
  const auto [cos200, sin200] = turn_cos_sin(200000000, kMicroDegreesPerTurn);
  EXPECT_TRUE(encloses(cos200, reference_q384_floor("mp.cos(mp.pi * 200 / 180)")));
  EXPECT_TRUE(encloses(sin200, reference_q384_floor("mp.sin(mp.pi * 200 / 180)")));
}

TEST(ScaledTurnSineCmp, Table) {
  struct Case {
    std::int64_t a, b, c, d;
    std::expected<Ordering, RoundError> want;
  };
  const Case cases[] = {
      {1, 12, 2, 1, Ordering::equal},
      {1, 8, 1000000, 707106, Ordering::greater},
      {1, 8, 1000000, 707107, Ordering::less},
      {0, 5, 7, 0, Ordering::equal},
      {3, 4, 5, -5, Ordering::equal},
      {3, 4, 5, -4, Ordering::less},
      {1, 12, 0, 0, Ordering::equal},
      // Large factors keep 19 significant digits exact: 4·10^18·sin(45°) = 2828427124746190097.60…
      // and 9·10^18·sin(123.456789°) = 7508716573738813155.33…
      {1, 8, 4000000000000000000, 2828427124746190097, Ordering::greater},
      {1, 8, 4000000000000000000, 2828427124746190098, Ordering::less},
      {123456789, kMicroDegreesPerTurn, 9000000000000000000, 7508716573738813155,
       Ordering::greater},
      {123456789, kMicroDegreesPerTurn, 9000000000000000000, 7508716573738813156, Ordering::less},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "/" << c.b << " c=" << c.c << " d=" << c.d);
    EXPECT_EQ(scaled_turn_sine_cmp(c.a, c.b, c.c, c.d), c.want);
  }
}

// The arc about twice_center / 2 from `start` to `end`.
ArcEdge arc_about(Pair64 twice_center, Pair64 start, Pair64 end, bool clockwise) {
  return resolve_curve_edge(EdgeSpec::Arc{"a",
                                          {"s", start},
                                          {"t", end},
                                          ArcShape{ArcShape::Center{twice_center, clockwise}}})
      .value();
}

TEST(EighthTurnSweep, Table) {
  struct Case {
    const char* name;
    bool clockwise;
    Pair64 end;
    Pair64 p;
    std::optional<std::int32_t> want;
  };
  const Case cases[] = {
      {"quarter counter-clockwise", false, {0, 1000}, {0, 1000}, 2},
      {"quarter clockwise", true, {0, -1000}, {0, -1000}, -2},
      {"45 degrees ahead", false, {0, 1000}, {7, 7}, 1},
      {"45 degrees behind", false, {0, 1000}, {7, -7}, 7},
      {"45 degrees ahead, clockwise", true, {0, -1000}, {7, -7}, -1},
      {"135 degrees ahead", false, {0, 1000}, {-3, 3}, 3},
      {"half turn", false, {0, 1000}, {-1, 0}, 4},
      {"half turn, clockwise", true, {0, -1000}, {-1, 0}, -4},
      {"30 degrees", false, {0, 1000}, {866, 500}, std::nullopt},
      {"start itself", false, {0, 1000}, {1000, 0}, 8},
      {"start itself, clockwise", true, {0, -1000}, {5, 0}, -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ArcEdge arc = arc_about({0, 0}, {1000, 0}, c.end, c.clockwise);
    EXPECT_EQ(eighth_turn_sweep(arc, c.p), c.want);
  }
}

TEST(Atan2Interval, SweepsOfExactArcs) {
  const ExactInterval& pi = pi_interval();
  const ExactInterval half{floor_div(pi.lo, 2), ceil_div(pi.hi, 2)};
  // A half circle is pi itself, a quarter pi/2 itself, three quarters 2·pi − pi/2.
  EXPECT_EQ(arc_sweep(arc_about({0, 0}, {5, 0}, {-5, 0}, false)), pi);
  EXPECT_EQ(arc_sweep(arc_about({0, 0}, {5, 0}, {0, 5}, false)), half);
  EXPECT_EQ(arc_sweep(arc_about({0, 0}, {5, 0}, {0, -5}, false)),
            interval_sub(ExactInterval{2 * pi.lo, 2 * pi.hi}, half));

  struct Case {
    Pair64 twice_center;
    Pair64 start;
    Pair64 end;
    bool clockwise;
    const char* reference;
  };
  const Case cases[] = {
      {{0, 0}, {5, 0}, {3, 4}, false, "mp.atan2(4, 3)"},
      {{0, 0}, {5, 0}, {3, 4}, true, "2 * mp.pi - mp.atan2(4, 3)"},
      {{0, 0}, {5, 0}, {-3, 4}, false, "mp.atan2(4, -3)"},
      {{0, 0}, {5, 0}, {-3, -4}, false, "2 * mp.pi + mp.atan2(-4, -3)"},
      {{0, 0}, {5, 0}, {-4, -3}, true, "-mp.atan2(-3, -4)"},
      {{0, 0}, {5, 0}, {0, -5}, false, "3 * mp.pi / 2"},
      // A centre off the grid: (1.5, 0.5), radius √(12.5); from (5, 0) to (-2, 1)
      // counter-clockwise.
      {{3, 1}, {5, 0}, {-2, 1}, false, "mp.atan2(0.5, -3.5) - mp.atan2(-0.5, 3.5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    const ExactInterval sweep = arc_sweep(arc_about(c.twice_center, c.start, c.end, c.clockwise));
    EXPECT_TRUE(encloses(sweep, reference_q384_floor(c.reference)));
    EXPECT_LT(sweep.hi - sweep.lo, 65536);
  }
}

}  // namespace
}  // namespace hv::curves
