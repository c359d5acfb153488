#include "curves/sample.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "curves/identifier.hpp"
#include "curves/internal/box_pairs.hpp"
#include "curves/intersections.hpp"
#include "platform/check.hpp"

namespace hv::curves {
namespace {

// One arc piece still to be sampled: from p0 to p1 along the arc, `depth` splits below the arc.
struct Entry {
  Pair64 p0;
  Pair64 p1;
  std::int32_t depth;
};

// Splits beyond this depth fail: 32 halvings of a turn are far finer than any grid.
constexpr std::int32_t kMaxSplitDepth = 31;

// The fixed-point factor of the midpoint's radius ratio, and its square.
constexpr unsigned kRatioBits = 192;

Pair64 start_of(const SampleSegment& s) { return {s.start_x, s.start_y}; }
Pair64 end_of(const SampleSegment& s) { return {s.end_x, s.end_y}; }

// The integer nearest to n / m (m > 0), ties away from zero; nullopt beyond ±10^12.
std::optional<std::int64_t> rounded_coordinate(const mpz_class& n, const mpz_class& m) {
  const mpz_class m_half = m / 2;
  const mpz_class q = (abs(n) + m_half) / m;
  if (q > kNmLimit) return std::nullopt;
  const std::int64_t magnitude = q.get_si();
  return n < 0 ? -magnitude : magnitude;
}

class ArcSampler {
 public:
  ArcSampler(const ArcEdge& arc, std::uint64_t edge_index, bool two_edges, std::int64_t scale)
      : arc_(arc),
        edge_index_(edge_index),
        two_edges_(two_edges),
        sense_(arc.clockwise ? -1 : 1),
        tolerance_(static_cast<i128>(kChordErrorNm) * scale - 1),
        d_(bigint_from_i128(arc.denominator)),
        r_(arc.radius_sq) {}

  std::expected<void, SampleError> run(std::vector<SampleSegment>& segments, std::size_t limit) {
    std::vector<Entry> stack{{arc_.start(), arc_.end(), 0}};
    while (!stack.empty()) {
      const Entry entry = stack.back();
      stack.pop_back();
      if (segments.size() + stack.size() >= limit) return fail(SampleErrorKind::too_many_samples);
      const Pair128 u = radius_vector(entry.p0);
      const Pair128 v = radius_vector(entry.p1);
      std::optional<Pair128> split;
      if (sense_ * cross_sign(u, v) <= 0 || dot_sign(u, v) < 0) {
        // Half a turn or more, or more than a quarter: split towards the middle of the arc,
        // which lies on the arc's side of the chord.
        const i128 dx = static_cast<i128>(entry.p1[0]) - entry.p0[0];
        const i128 dy = static_cast<i128>(entry.p1[1]) - entry.p0[1];
        split = Pair128{sense_ * dy, -sense_ * dx};
      } else if ((entry.depth == 0 && two_edges_) || !flat_enough(entry)) {
        split = Pair128{u[0] + v[0], u[1] + v[1]};
      }
      if (!split) {
        segments.push_back({entry.p0[0], entry.p0[1], entry.p1[0], entry.p1[1], edge_index_});
        continue;
      }
      if (entry.depth > kMaxSplitDepth) return fail(SampleErrorKind::wall_out_of_range);
      const auto m = midpoint(*split, u, v);
      if (!m) return fail(SampleErrorKind::wall_out_of_range);
      stack.push_back({*m, entry.p1, entry.depth + 1});
      stack.push_back({entry.p0, *m, entry.depth + 1});
    }
    return {};
  }

 private:
  Pair128 radius_vector(Pair64 p) const {
    return centre_vector(p, arc_.denominator, arc_.center());
  }

  std::unexpected<SampleError> fail(SampleErrorKind code) const {
    SampleError e;
    e.code = code;
    e.wall = arc_.name();
    return std::unexpected(std::move(e));
  }

  // The chord test for a piece of at most a quarter turn: true when a chord two units longer
  // than the rounded-up chord has a sagitta of at most the tolerance t, that is
  // (C + 2)² + 4t² <= 8·t·r, squared once more to stay in integers.
  bool flat_enough(const Entry& entry) const {
    const mpz_class td = bigint_from_i128(tolerance_ * arc_.denominator);
    if (td * td >= r_) return true;  // the radius is at most t
    const mpz_class dx = bigint_from_i64(entry.p1[0]) - entry.p0[0];
    const mpz_class dy = bigint_from_i64(entry.p1[1]) - entry.p0[1];
    const mpz_class l2 = dx * dx + dy * dy;
    mpz_class c = isqrt(l2);
    if (c * c != l2) c += 1;
    const mpz_class t = bigint_from_i128(tolerance_);
    const mpz_class lhs = (c + 2) * (c + 2) + 4 * t * t;
    const mpz_class eight_t = 8 * t;
    return lhs * lhs * d_ * d_ <= r_ * eight_t * eight_t;
  }

  // The grid point nearest to where the ray from the centre in direction w meets the circle,
  // accepted only within one unit of the circle and strictly between the piece's ends.
  std::optional<Pair64> midpoint(const Pair128& w, const Pair128& u, const Pair128& v) const {
    const mpz_class wx = bigint_from_i128(w[0]);
    const mpz_class wy = bigint_from_i128(w[1]);
    const mpz_class big_w = wx * wx + wy * wy;
    if (big_w == 0) return std::nullopt;
    // k / 2^192 approximates D·r / |w| from below.
    const mpz_class k = isqrt(floor_div(shift_left(r_, 2 * kRatioBits), big_w));
    const mpz_class m_den = shift_left(d_, kRatioBits);
    const auto x =
        rounded_coordinate(shift_left(bigint_from_i128(arc_.center_x), kRatioBits) + k * wx, m_den);
    if (!x) return std::nullopt;
    const auto y =
        rounded_coordinate(shift_left(bigint_from_i128(arc_.center_y), kRatioBits) + k * wy, m_den);
    if (!y) return std::nullopt;
    const Pair64 m{*x, *y};
    const Pair128 e = radius_vector(m);
    const mpz_class big_e = exact_dot(e, e);
    if (big_e == 0) return std::nullopt;
    // (|m − centre| − r)² <= 1 in grid units, scaled by D².
    const mpz_class f = big_e + r_ - d_ * d_;
    if (f > 0 && f * f > 4 * big_e * r_) return std::nullopt;
    if (sense_ * cross_sign(u, e) <= 0 || sense_ * cross_sign(e, v) <= 0) {
      return std::nullopt;
    }
    return m;
  }

  const ArcEdge& arc_;
  std::uint64_t edge_index_;
  bool two_edges_;
  int sense_;
  i128 tolerance_;
  mpz_class d_;
  const mpz_class& r_;
};

bool ring_has_arc(const CurvePath& ring) {
  return std::any_of(ring.edges.begin(), ring.edges.end(),
                     [](const PathEdge& e) { return e.is_arc(); });
}

// Twice the signed area of a sampled ring, in 128 bits: every product is below 10^24 and a
// region has at most 4096 segments.
i128 twice_area(const std::vector<SampleSegment>& segments) {
  i128 sum = 0;
  for (const SampleSegment& s : segments) {
    sum += static_cast<i128>(s.start_x) * s.end_y - static_cast<i128>(s.end_x) * s.start_y;
  }
  return sum;
}

bool ring_degenerate(const std::vector<SampleSegment>& segments, std::uint8_t orientation) {
  if (segments.size() < 3) return true;
  const i128 a2 = twice_area(segments);
  return orientation == 0 ? a2 <= 0 : a2 >= 0;
}

// The crossing tests of the sampled rings, in their fixed order: for ring b, segment I of it,
// ring l, first the segments of l (kind 0) and then, for a chord, the exact edges of l (kind 1),
// each by index. The first failing test is the one of least rank; the sweeps below find every
// pair that can fail, in no particular order, so the least failing rank is kept.
using CrossRank = std::tuple<std::size_t, std::size_t, std::size_t, int, std::size_t>;

struct SegmentRef {
  std::size_t ring;
  std::size_t index;
};

class CrossingSearch {
 public:
  CrossingSearch(const Region& region, std::span<const std::vector<SampleSegment>> lists,
                 std::size_t ring_limit)
      : region_(region), lists_(lists), ring_limit_(ring_limit) {
    for (std::size_t r = 0; r < lists.size(); ++r) {
      for (std::size_t i = 0; i < lists[r].size(); ++i) {
        const SampleSegment& s = lists[r][i];
        segments_.push_back({r, i});
        segment_boxes_.push_back(box_of_points(start_of(s), end_of(s)));
        if (region.rings[r].edges[s.edge].is_arc()) {
          chords_.push_back({r, i});
          chord_boxes_.push_back(segment_boxes_.back());
        }
      }
    }
    for (std::size_t r = 0; r < region.rings.size(); ++r) {
      for (std::size_t m = 0; m < region.rings[r].edges.size(); ++m) {
        auto box = edge_integer_box(EdgeView(region.rings[r].edges[m]));
        HV_CHECK(box.has_value(), "valid endpoints");
        edges_.push_back({r, m});
        edge_boxes_.push_back(*box);
      }
    }
  }

  std::optional<SampleError> first_crossing() {
    internal::for_each_meeting_pair(std::span<const IntegerBox>(segment_boxes_),
                                    [&](std::uint32_t i, std::uint32_t j) {
                                      SegmentRef w = segments_[i];
                                      SegmentRef o = segments_[j];
                                      if (std::tie(w.ring, w.index) < std::tie(o.ring, o.index)) {
                                        std::swap(w, o);
                                      }
                                      test_segments(w, o);
                                    });
    internal::for_each_meeting_pair(
        std::span<const IntegerBox>(chord_boxes_), std::span<const IntegerBox>(edge_boxes_),
        [&](std::uint32_t i, std::uint32_t j) { test_chord(chords_[i], edges_[j]); });
    if (!best_) return std::nullopt;
    return best_error_;
  }

 private:
  const SampleSegment& segment(SegmentRef s) const { return lists_[s.ring][s.index]; }
  const std::string& wall(std::size_t ring, std::size_t edge) const {
    return region_.rings[ring].edges[edge].name();
  }

  bool worth_testing(const CrossRank& rank) const {
    return std::get<0>(rank) < ring_limit_ && (!best_ || rank < *best_);
  }

  void record(const CrossRank& rank, const std::string& first, const std::string& second) {
    best_ = rank;
    best_error_ = SampleError::sample_crossing(first, second);
  }

  // Segment w of ring b against an earlier segment j of ring l <= b.
  void test_segments(SegmentRef w, SegmentRef j) {
    const CrossRank rank{w.ring, w.index, j.ring, 0, j.index};
    if (!worth_testing(rank)) return;
    bool end_at_start = false;
    bool start_at_end = false;
    if (j.ring == w.ring) {
      end_at_start = w.index + 1 == lists_[w.ring].size() && j.index == 0;
      start_at_end = j.index + 1 == w.index;
    }
    const SampleSegment& a = segment(w);
    const SampleSegment& b = segment(j);
    if (segments_cross(EdgeView(start_of(a), end_of(a)), EdgeView(start_of(b), end_of(b)),
                       end_at_start, start_at_end)) {
      record(rank, wall(w.ring, a.edge), wall(j.ring, b.edge));
    }
  }

  // Chord w (of arc edge e of ring b) against the exact edge m of ring l.
  void test_chord(SegmentRef w, SegmentRef m) {
    const SampleSegment& a = segment(w);
    const std::size_t e = a.edge;
    if (m.ring == w.ring && m.index == e) return;
    const CrossRank rank{w.ring, w.index, m.ring, 1, m.index};
    if (!worth_testing(rank)) return;
    const PathEdge& edge = region_.rings[m.ring].edges[m.index];
    bool end_at_start = false;
    bool start_at_end = false;
    if (m.ring == w.ring) {
      const std::size_t count = region_.rings[w.ring].edges.size();
      end_at_start = m.index == (e + 1) % count && end_of(a) == edge.start().position_nm;
      start_at_end = (m.index + 1) % count == e && start_of(a) == edge.end().position_nm;
    }
    if (segments_cross(EdgeView(start_of(a), end_of(a)), EdgeView(edge), end_at_start,
                       start_at_end)) {
      record(rank, wall(w.ring, e), wall(m.ring, m.index));
    }
  }

  const Region& region_;
  std::span<const std::vector<SampleSegment>> lists_;
  std::size_t ring_limit_;
  std::vector<SegmentRef> segments_;
  std::vector<IntegerBox> segment_boxes_;
  std::vector<SegmentRef> chords_;
  std::vector<IntegerBox> chord_boxes_;
  std::vector<SegmentRef> edges_;
  std::vector<IntegerBox> edge_boxes_;
  std::optional<CrossRank> best_;
  SampleError best_error_;
};

// Reverses a ring's segment list when its orientation differs from the wanted one, then rotates
// it to start at the least start point (x, then y; the first of equal points).
void normalise(std::vector<SampleSegment>& segments, bool reverse) {
  if (reverse) {
    std::reverse(segments.begin(), segments.end());
    for (SampleSegment& s : segments) {
      std::swap(s.start_x, s.end_x);
      std::swap(s.start_y, s.end_y);
    }
  }
  const auto least = std::min_element(
      segments.begin(), segments.end(), [](const SampleSegment& a, const SampleSegment& b) {
        return std::tie(a.start_x, a.start_y) < std::tie(b.start_x, b.start_y);
      });
  std::rotate(segments.begin(), least, segments.end());
}

}  // namespace

SampleError SampleError::too_many_samples(std::string wall) {
  SampleError e;
  e.code = SampleErrorKind::too_many_samples;
  e.wall = std::move(wall);
  return e;
}

SampleError SampleError::wall_out_of_range(std::string wall) {
  SampleError e;
  e.code = SampleErrorKind::wall_out_of_range;
  e.wall = std::move(wall);
  return e;
}

SampleError SampleError::degenerate_ring(std::size_t ring) {
  SampleError e;
  e.code = SampleErrorKind::degenerate_ring;
  e.ring = ring;
  return e;
}

SampleError SampleError::sample_crossing(std::string wall, std::string other_wall) {
  SampleError e;
  e.code = SampleErrorKind::sample_crossing;
  e.wall = std::move(wall);
  e.other_wall = std::move(other_wall);
  return e;
}

SampleError SampleError::containment(std::size_t container, std::size_t ring) {
  SampleError e;
  e.code = SampleErrorKind::containment;
  e.container = container;
  e.ring = ring;
  return e;
}

std::string debug_text(const SampleError& error) {
  switch (error.code) {
    case SampleErrorKind::too_many_samples:
      return fmt::format("TooManySamples({})", error.wall);
    case SampleErrorKind::wall_out_of_range:
      return fmt::format("WallOutOfRange({})", error.wall);
    case SampleErrorKind::degenerate_ring:
      return fmt::format("DegenerateRing({})", error.ring);
    case SampleErrorKind::sample_crossing:
      return fmt::format("SampleCrossing({}, {})", error.wall, error.other_wall);
    case SampleErrorKind::containment:
      return fmt::format("Containment({}, {})", error.container, error.ring);
  }
  return "SampleError";
}

std::expected<void, SampleError> sample_arc(const ArcEdge& arc, std::uint64_t edge_index,
                                            bool two_edges, std::int64_t scale,
                                            std::vector<SampleSegment>& segments,
                                            std::size_t limit) {
  return ArcSampler(arc, edge_index, two_edges, scale).run(segments, limit);
}

std::expected<std::vector<SampleSegment>, SampleError> sample_ring(const CurvePath& path,
                                                                   std::size_t limit,
                                                                   std::int64_t scale) {
  std::vector<SampleSegment> segments;
  const bool two_edges = path.edges.size() == 2;
  for (std::size_t i = 0; i < path.edges.size(); ++i) {
    const PathEdge& edge = path.edges[i];
    if (segments.size() >= limit) {
      return std::unexpected(SampleError::too_many_samples(edge.name()));
    }
    if (const ArcEdge* arc = edge.arc()) {
      auto sampled = sample_arc(*arc, i, two_edges, scale, segments, limit);
      if (!sampled) return std::unexpected(std::move(sampled.error()));
    } else {
      const Pair64 s = edge.start().position_nm;
      const Pair64 e = edge.end().position_nm;
      segments.push_back({s[0], s[1], e[0], e[1], i});
    }
  }
  return segments;
}

bool segments_cross(EdgeView a, EdgeView b, bool a_end_at_b_start, bool a_start_at_b_end) {
  // Edges that follow each other at one allowed end mostly have their answer without the full
  // intersection.
  if (a_end_at_b_start != a_start_at_b_end) {
    const NeighbourMeeting meeting =
        a_end_at_b_start
            ? (a.end() == b.start() ? neighbour_meeting(a, b) : NeighbourMeeting::undecided)
            : (b.end() == a.start() ? neighbour_meeting(b, a) : NeighbourMeeting::undecided);
    if (meeting != NeighbourMeeting::undecided) return meeting == NeighbourMeeting::elsewhere;
  }
  const auto met = intersect_edges(a, b);
  HV_CHECK(met.has_value(), "valid endpoints");
  if (met->overlap) return true;
  for (const Contact& c : met->contacts) {
    const bool allowed =
        (a_end_at_b_start && c.first == EdgePosition::end && c.second == EdgePosition::start) ||
        (a_start_at_b_end && c.first == EdgePosition::start && c.second == EdgePosition::end);
    if (!allowed) return true;
  }
  return false;
}

std::expected<void, SampleError> check_rings_disjoint(
    const Region& region, std::span<const std::vector<SampleSegment>> lists) {
  const std::size_t n = region.rings.size();
  HV_CHECK(lists.size() == n, "one segment list per ring");
  // A ring's own checks come before its crossings, and its crossings before the next ring's
  // checks: the first degenerate ring bounds the crossings worth looking for.
  std::size_t degenerate = n;
  for (std::size_t b = 0; b < n; ++b) {
    if (ring_degenerate(lists[b], region.orientations[b])) {
      degenerate = b;
      break;
    }
  }
  if (auto crossing = CrossingSearch(region, lists, degenerate).first_crossing()) {
    return std::unexpected(std::move(*crossing));
  }
  if (degenerate < n) return std::unexpected(SampleError::degenerate_ring(degenerate));

  for (std::size_t a = 0; a < n; ++a) {
    // Doubled boxes of ring a's segments: a segment whose box lies left of the point, or above or
    // below it, adds nothing to the winding (edge_winding's own first test).
    std::vector<IntegerBox> doubled;
    doubled.reserve(lists[a].size());
    for (const SampleSegment& s : lists[a]) {
      const IntegerBox box = box_of_points(start_of(s), end_of(s));
      doubled.push_back({2 * box.min_x, 2 * box.min_y, 2 * box.max_x, 2 * box.max_y});
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i == a) continue;
      const Pair64 p = pair_double(start_of(lists[i].front()));
      std::int32_t sum = 0;
      for (std::size_t k = 0; k < lists[a].size(); ++k) {
        const IntegerBox& box = doubled[k];
        if (box.max_x < p[0] || p[1] < box.min_y || box.max_y < p[1]) continue;
        const SampleSegment& s = lists[a][k];
        const WindingStep step = edge_winding(EdgeView(start_of(s), end_of(s)), p);
        HV_CHECK(step.off_edge, "rings are disjoint");
        sum += step.contribution;
      }
      if (a == 0 ? sum == 0 : sum != 0) return std::unexpected(SampleError::containment(a, i));
    }
  }
  return {};
}

std::expected<SampledRegion, SampleError> sample_region(
    const Region& region, std::int64_t scale, Pair64 offset,
    std::span<const std::optional<CurvePath>> overrides) {
  std::size_t budget = kSampleBudget;
  SampledRegion result;
  std::vector<std::vector<SampleSegment>> lists;
  lists.reserve(region.rings.size());
  for (std::size_t j = 0; j < region.rings.size(); ++j) {
    const CurvePath& ring = region.rings[j];
    const bool overridden = j < overrides.size() && overrides[j].has_value();
    HV_CHECK(!overridden || overrides[j]->edges.size() == ring.edges.size(),
             "an override has its ring's edges");
    auto sampled = sample_ring(overridden ? *overrides[j] : ring, budget, overridden ? 1 : scale);
    if (!sampled) return std::unexpected(std::move(sampled.error()));
    if (overridden) {
      // The override lies on the whole-nanometre grid; v -> 2·v − offset takes it onto the
      // region's grid, coordinate by coordinate in the order start x, start y, end x, end y.
      const auto map = [](std::int64_t& v, std::int64_t shift) {
        const i128 mapped = 2 * static_cast<i128>(v) - shift;
        if (mapped < -kNmLimit || mapped > kNmLimit) return false;
        v = static_cast<std::int64_t>(mapped);
        return true;
      };
      for (SampleSegment& s : *sampled) {
        if (!map(s.start_x, offset[0]) || !map(s.start_y, offset[1]) || !map(s.end_x, offset[0]) ||
            !map(s.end_y, offset[1])) {
          return std::unexpected(SampleError::wall_out_of_range(ring.edges[s.edge].name()));
        }
      }
    }
    if (ring_has_arc(ring)) result.chord_error = kChordErrorNm;
    budget -= sampled->size();
    lists.push_back(std::move(*sampled));
  }

  if (auto checked = check_rings_disjoint(region, lists); !checked) {
    return std::unexpected(std::move(checked.error()));
  }

  result.rings.reserve(lists.size());
  for (std::size_t j = 0; j < lists.size(); ++j) {
    std::vector<SampleSegment>& segments = lists[j];
    HV_CHECK(!segments.empty(), "nonempty");
    const bool clockwise = region.orientations[j] == 1;
    normalise(segments, j == 0 ? clockwise : !clockwise);
    SampledRing ring;
    ring.points.reserve(segments.size());
    ring.wall_names.reserve(segments.size());
    for (const SampleSegment& s : segments) {
      ring.points.push_back(start_of(s));
      ring.wall_names.push_back(region.rings[j].edges[s.edge].name());
    }
    result.rings.push_back(std::move(ring));
  }
  return result;
}

std::expected<SampledRegion, SampleError> sample_region_default(const Region& region) {
  return sample_region(region, 1, {0, 0}, {});
}

std::uint64_t edge_count_sum(std::span<const SampledRing> rings) {
  std::uint64_t sum = 0;
  for (const SampledRing& ring : rings) sum += ring.points.size();
  return sum;
}

}  // namespace hv::curves
