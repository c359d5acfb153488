/*
 * Turns a loft between a bottom and a top ring into STEP text, with a digest of the input beside
 * it. The loft is first rebuilt and checked; if its rings are equal it is handed over as an
 * ordinary profile, for the digest and the export alike, so both describe the same operation.
 * Otherwise one slanted edge per vertex is written first, then a plane face per side that refers
 * to those shared edges, then the two caps. Vertices that come close to a side are reported with
 * the result and do not stop the export.
 */
#include "compute/step/step_loft.hpp"

#include <span>
#include <utility>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/step/step_operation.hpp"
#include "compute/step/step_writer.hpp"
#include "curves/bigint.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"

namespace hv::step {
namespace {

// In nm: the least height and the least ring edge that are accepted, and also the distance below
// which a near pair is reported.
constexpr std::int64_t kMinEdge = 10;
// The most a vertex may shift sideways per unit of height: at a height of 10 nm, up to 10000000
// nm.
constexpr std::int64_t kMaxOffsetPerHeight = 1000000;
// Hashed ahead of the data, so changing it changes the digest of every loft that is not a prism.
constexpr std::string_view kLoftTag = "hv1/planar-loft/1";

profiles::Point2 minus(profiles::Point2 a, profiles::Point2 b) { return {a.x - b.x, a.y - b.y}; }

bool shorter_than(profiles::Point2 a, profiles::Point2 b, std::int64_t d) {
  // The segment from a to a is a single point, which makes this a point-to-point distance. An edge
  // of exactly d does not count as shorter.
  return profiles::cmp_point_segment_distance(a, a, b, d) == profiles::Ordering::less;
}

bool near_segment(profiles::Point2 a, profiles::Point2 b, profiles::Point2 p, std::int64_t d) {
  return profiles::cmp_point_segment_distance(a, b, p, d) == profiles::Ordering::less;
}

jobs::Operation profile_operation(profiles::Profile profile) {
  return jobs::make_operation<jobs::OperationKind::profile>(std::move(profile));
}

// "DIRECTION('',(x.,y.,z.))" with components of up to 128 bits.
std::uint64_t write_wide_direction(StepWriter& w, profiles::Int128 x, profiles::Int128 y,
                                   profiles::Int128 z) {
  // The products of an edge and the height can pass 64 bits: 8000000000 times 4000000000 is
  // 3.2e19, above the limit of about 9.2e18. The components stay unnormalised integers, since a
  // STEP direction need not have unit length, and the dot after each makes it a real.
  return w.entity("DIRECTION('',({}.,{}.,{}.))", curves::decimal_text(x), curves::decimal_text(y),
                  curves::decimal_text(z));
}

}  // namespace

std::optional<profiles::Profile> loft_prism_profile(const solids::PlanarLoft& loft) {
  profiles::Polygon outer;
  for (const solids::LoftVertex& v : loft.vertices) {
    // The comparison is exact, so a shift of 1 nm at one vertex keeps the loft a loft. Only side
    // ids go into the profile; vertex ids are dropped, and so do not affect the digest of such a
    // loft.
    if (v.top_nm != v.bottom_nm) return std::nullopt;
    outer.vertices_nm.push_back(v.bottom_nm);
    outer.edge_ids.push_back(v.side_id);
  }
  return profiles::Profile{
      profiles::Contour{std::move(outer)}, {}, static_cast<std::int64_t>(loft.height_nm)};
}

std::string hash_planar_loft(const solids::PlanarLoft& loft) {
  if (auto profile = loft_prism_profile(loft)) {
    return jobs::input_sha256(profile_operation(std::move(*profile)));
  }
  platform::Sha256 h;
  h.update(kLoftTag);
  h.update_u8(0);
  h.update_u64_le(loft.height_nm);
  h.update_u64_le(loft.vertices.size());
  for (const solids::LoftVertex& v : loft.vertices) {
    // Ids of a built loft are at most 32 bytes: one byte holds each length.
    HV_CHECK(v.id.size() <= 255 && v.side_id.size() <= 255, "loft ids fit one length byte");
    // The length before each id keeps neighbouring ids apart: "a", "bc" and "ab", "c" would
    // otherwise feed the same bytes. Vertices are hashed in list order, so the starting vertex is
    // part of the digest.
    h.update_u8(static_cast<std::uint8_t>(v.id.size()));
    h.update(v.id);
    h.update_u8(static_cast<std::uint8_t>(v.side_id.size()));
    h.update(v.side_id);
    h.update_i64_le(v.bottom_nm.x);
    h.update_i64_le(v.bottom_nm.y);
    h.update_i64_le(v.top_nm.x);
    h.update_i64_le(v.top_nm.y);
  }
  const auto digest = h.finish();
  return platform::lower_hex(digest);
}

// Tests each side against each vertex off that side and returns the first pair closer than the
// distance, as vertex id and side id.
std::optional<NearPair> loft_near_pair(const solids::PlanarLoft& loft, std::int64_t distance_nm) {
  const std::vector<solids::LoftVertex>& v = loft.vertices;
  const std::size_t n = v.size();
  if (n == 0 || distance_nm <= 0) return std::nullopt;
  const profiles::Point2 origin{0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    for (std::size_t c = 0; c < n; ++c) {
      // The side's own ends lie on it at distance 0 and would always match.
      if (c == i || c == j) continue;
      // The first two tests compare the vertex with the side in the bottom and the top ring. The
      // last two compare it with each end of the side at equal heights: the difference of two
      // rising vertices moves along a straight segment, whose distance from the origin is their
      // closest approach. A difference going from (5, -20) to (5, 20) is over 20 at both ends but
      // 5 halfway up, so it is near for a distance of 10.
      const bool near = near_segment(v[i].bottom_nm, v[j].bottom_nm, v[c].bottom_nm, distance_nm) ||
                        near_segment(v[i].top_nm, v[j].top_nm, v[c].top_nm, distance_nm) ||
                        near_segment(minus(v[c].bottom_nm, v[i].bottom_nm),
                                     minus(v[c].top_nm, v[i].top_nm), origin, distance_nm) ||
                        near_segment(minus(v[c].bottom_nm, v[j].bottom_nm),
                                     minus(v[c].top_nm, v[j].top_nm), origin, distance_nm);
      if (near) return NearPair{v[c].id, v[i].side_id};
    }
  }
  return std::nullopt;
}

std::expected<StepExport, StepError> write_loft_step(const solids::PlanarLoft& given) {
  auto built = solids::build_planar_loft(given);
  if (!built) return std::unexpected(StepError{StepError::kLoft, {}, std::move(built.error())});
  // From here on only the rebuilt loft is used, for the digest too, never the one given.
  const solids::PlanarLoft& loft = built->loft;
  const std::int64_t h = static_cast<std::int64_t>(loft.height_nm);
  // Stands before the prism shortcut, so that prisms are held to the least height as well.
  if (h < kMinEdge) return std::unexpected(StepError{StepError::kThin, {}, {}});
  // Returns before the edge, slope and near-pair checks below, which therefore apply only to lofts
  // whose rings differ.
  if (auto profile = loft_prism_profile(loft)) {
    return operation_to_step(profile_operation(std::move(*profile)));
  }
  const std::vector<solids::LoftVertex>& v = loft.vertices;
  const std::size_t n = v.size();
  const profiles::Int128 reach = profiles::Int128{h} * kMaxOffsetPerHeight;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    if (shorter_than(v[i].bottom_nm, v[j].bottom_nm, kMinEdge) ||
        shorter_than(v[i].top_nm, v[j].top_nm, kMinEdge)) {
      return std::unexpected(StepError{StepError::kShortSpan, v[i].side_id, {}});
    }
    const profiles::Point2 o = minus(v[i].top_nm, v[i].bottom_nm);
    // Comparing squares keeps the test exact without a root. With h = 10 the reach is 10000000, so
    // a shift of (6000000, 8000000) just passes.
    if (profiles::Int128{o.x} * o.x + profiles::Int128{o.y} * o.y > reach * reach) {
      return std::unexpected(StepError{StepError::kExtremeSlope, v[i].id, {}});
    }
  }
  StepExport out;
  out.input_sha256 = hash_planar_loft(loft);
  StepWriter w(out.input_sha256);
  // Entry i is used by side i and by the side before it; sharing the entities, not writing them
  // twice, is what joins neighbouring faces.
  std::vector<VerticalEdge> rises;
  rises.reserve(n);
  for (const solids::LoftVertex& c : v)
    rises.push_back(write_loft_edge(w, c.bottom_nm, c.top_nm, h));
  std::vector<std::uint64_t> faces;
  std::vector<std::uint64_t> bottom_loop;
  std::vector<std::uint64_t> top_loop;
  // Spans take coordinates in 1/10000 nm, while heights and points below are passed doubled, in
  // half nm.
  const auto e10 = [](profiles::Point2 p) { return profiles::Point2{p.x * 10000, p.y * 10000}; };
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const std::string_view side = v[i].side_id;
    const std::uint64_t e_b =
        write_span_edge(w, RingSpan{e10(v[i].bottom_nm), e10(v[j].bottom_nm), side, std::nullopt},
                        0, rises[i].lower, rises[j].lower);
    const std::uint64_t e_t =
        write_span_edge(w, RingSpan{e10(v[i].top_nm), e10(v[j].top_nm), side, std::nullopt}, 2 * h,
                        rises[i].upper, rises[j].upper);
    bottom_loop.push_back(e_b);
    top_loop.push_back(e_t);
    // Runs along the bottom from i to j, up at j, back along the top and down at i, so the last
    // two edges are used against their own direction.
    const LoopEdge loop[] = {
        {e_b, true}, {rises[j].edge, true}, {e_t, false}, {rises[i].edge, false}};
    const std::uint64_t bound = write_face_bound(w, loop, true);
    const profiles::Point2 e = minus(v[j].bottom_nm, v[i].bottom_nm);
    const profiles::Point2 o = minus(v[i].top_nm, v[i].bottom_nm);
    const std::uint64_t point =
        write_cartesian_point(w, {2 * v[i].bottom_nm.x, 2 * v[i].bottom_nm.y}, 0);
    // The cross product of the bottom edge e and the rise (o, h), pointing outward for a
    // counter-clockwise ring. For e = (100, 0), o = (0, 20), h = 50 it is (0, -5000, 2000). Three
    // corners fix this plane, so the fourth, the top of j, must lie in it too.
    const std::uint64_t normal =
        write_wide_direction(w, profiles::Int128{e.y} * h, -profiles::Int128{e.x} * h,
                             profiles::Int128{e.x} * o.y - profiles::Int128{e.y} * o.x);
    const std::uint64_t reference = write_wide_direction(w, e.x, e.y, 0);
    const std::uint64_t placement =
        w.entity("AXIS2_PLACEMENT_3D('',#{},#{},#{})", point, normal, reference);
    const std::uint64_t plane = w.entity("PLANE('',#{})", placement);
    faces.push_back(w.entity("ADVANCED_FACE('{}',(#{}),#{},.T.)", StepString{side}, bound, plane));
  }
  const std::vector<std::vector<std::uint64_t>> bottom{bottom_loop};
  const std::vector<std::vector<std::uint64_t>> top{top_loop};
  // The caps reuse the ring edges already written for the sides, so each ring edge belongs to one
  // side and one cap.
  faces.push_back(write_planar_face(w, PlanarFaceKind::bottom_cap(), 0, bottom));
  faces.push_back(write_planar_face(w, PlanarFaceKind::top_cap(), 2 * h, top));
  out.near_pair = loft_near_pair(loft, kMinEdge);
  out.step = write_part_tail(std::move(w), faces);
  return out;
}

}  // namespace hv::step
