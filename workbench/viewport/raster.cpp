#include "workbench/viewport/raster.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "curves/bigint.hpp"
#include "platform/check.hpp"
#include "workbench/viewport/fixed_point.hpp"
#include "workbench/viewport/internal/band_pool.hpp"
#include "workbench/viewport/internal/convert.hpp"
#include "workbench/viewport/internal/raster_stages.hpp"

namespace hv::viewport {

namespace {

using curves::i128;
using internal::ceil_div;
using internal::ceil_to_i64;
using internal::clamp_to_i64;
using internal::EdgeSpan;
using internal::FillTriangle;
using internal::Frame;
using internal::Parts;
using internal::parts_of;
using internal::Plane;
using internal::round_to_i64;
using internal::Bins;
using internal::Scene;

constexpr std::size_t kMaxVertices = 65536;
constexpr std::size_t kMaxTriangles = std::size_t{1} << 31;
constexpr double kGuard = 262144.0;  // 2^18 pixels beyond each image side
constexpr double kCos25 = 0.9063077870366499;
constexpr std::uint32_t kNoVertex = 0xffffffffu;

struct Projected {
  double x;
  double y;
  double depth;
};

// A projected vertex with its depth centred on the scene's.
Projected centred(Projected v, double mid_depth) {
  v.depth -= mid_depth;
  return v;
}

struct Normal {
  bool valid;
  Vec3 n;
};

// The caller's depth map, scene and bins, kept between calls on the same thread so their pages
// are touched once; every call overwrites what it reads.
struct Scratch {
  std::vector<float> depth;
  Scene scene;
  internal::Bins bins;
  std::vector<PixelBox> covered;  // by band
};

Scratch& thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a − b converted to f64, the exact difference rounded once. The 64-bit path is the common case;
// a 128-bit conversion is a library call several times as slow.
double exact_difference(std::int64_t a, std::int64_t b) {
  std::int64_t d = 0;
  if (!__builtin_sub_overflow(a, b, &d)) return static_cast<double>(d);
  return static_cast<double>(static_cast<i128>(a) - b);
}

double exact_difference(std::int64_t a, i128 b) {
  if (b >= INT64_MIN && b <= INT64_MAX) return exact_difference(a, static_cast<std::int64_t>(b));
  return static_cast<double>(static_cast<i128>(a) - b);
}

double vertex_coord_mm(std::int64_t v, std::int64_t origin) {
  return exact_difference(v, origin) / 1e6;
}

// Sorts the keys of one vertex's bucket. Keys are unique, so any sort gives the one order; most
// buckets hold a handful of keys, a fan's hub thousands.
void sort_bucket(std::uint64_t* first, std::uint64_t* last) {
  if (last - first > 16) {
    std::sort(first, last);
    return;
  }
  for (std::uint64_t* i = first + (first != last ? 1 : 0); i < last; ++i) {
    const std::uint64_t k = *i;
    std::uint64_t* j = i;
    for (; j > first && *(j - 1) > k; --j) *j = *(j - 1);
    *j = k;
  }
}

// Clips a polygon of pixel positions to one side of an axis-aligned line (kept side inclusive).
void clip_polygon(std::vector<std::array<double, 2>>& poly, std::vector<std::array<double, 2>>& tmp,
                  int axis, double bound, bool keep_above) {
  tmp.clear();
  const std::size_t n = poly.size();
  const auto inside = [&](const std::array<double, 2>& p) {
    return keep_above ? p[axis] >= bound : p[axis] <= bound;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const auto& cur = poly[i];
    const auto& next = poly[(i + 1) % n];
    const bool cur_in = inside(cur);
    if (cur_in) tmp.push_back(cur);
    if (cur_in != inside(next)) {
      // From the endpoint smaller in (x, then y) toward the other, so both polygons sharing the
      // edge get the same crossing.
      const bool cur_first = cur[0] < next[0] || (cur[0] == next[0] && cur[1] <= next[1]);
      const auto& a = cur_first ? cur : next;
      const auto& b = cur_first ? next : cur;
      const int other = 1 - axis;
      const double t = (bound - a[axis]) / (b[axis] - a[axis]);
      std::array<double, 2> crossing{};
      crossing[axis] = bound;
      crossing[other] = a[other] + t * (b[other] - a[other]);
      tmp.push_back(crossing);
    }
  }
  poly.swap(tmp);
}

// Appends the fill triangle of three pixel positions, or nothing when its fixed-point area is 0
// or it covers no row centre of the image.
void add_fill(std::vector<FillTriangle>& fills, std::array<std::array<double, 2>, 3> v,
              std::uint32_t plane, std::int64_t height) {
  std::array<std::array<std::int64_t, 2>, 3> p{};
  for (int k = 0; k < 3; ++k) p[k] = to_subpixel_fixed(v[k][0], v[k][1]);
  const std::int64_t area =
      (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
  if (area == 0) return;
  // A covered pixel's centre lies within [x min, x max): a sliver between two column centres
  // covers nothing.
  const std::int64_t x_min = std::min({p[0][0], p[1][0], p[2][0]});
  const std::int64_t x_max = std::max({p[0][0], p[1][0], p[2][0]});
  const std::int64_t column_first = ceil_div(x_min - 128, 256);
  const std::int64_t column_end = ceil_div(x_max - 128, 256);
  if (column_first >= column_end) return;
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
  FillTriangle f{};
  for (int k = 0; k < 3; ++k) {
    f.x[k] = p[k][0];
    f.y[k] = p[k][1];
  }
  const std::int64_t first = ceil_div(f.y[0] - 128, 256);
  const std::int64_t end = ceil_div(f.y[2] - 128, 256);
  const std::int64_t mid = ceil_div(f.y[1] - 128, 256);
  f.row_first = static_cast<std::int32_t>(std::clamp<std::int64_t>(first, 0, height));
  f.row_end = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, height));
  f.row_mid = static_cast<std::int32_t>(std::clamp<std::int64_t>(mid, -1, height + 1));
  if (f.row_first >= f.row_end) return;
  // The middle vertex left of the top-to-bottom edge puts that edge on the right.
  const std::int64_t side =
      (f.x[1] - f.x[0]) * (f.y[2] - f.y[0]) - (f.y[1] - f.y[0]) * (f.x[2] - f.x[0]);
  f.long_edge_right = side < 0;
  // Within the guard band the column numbers stay far inside the i32 range.
  f.column_first = static_cast<std::int32_t>(column_first);
  f.column_end = static_cast<std::int32_t>(column_end);
  f.plane = plane;
  fills.push_back(f);
}

// What one part of a parallel setup pass makes; aligned so that parts on different threads
// share no cache line.
// What one part of a setup job makes; aligned so that parts on different threads share no cache
// line. Its vectors keep their capacity between calls.
struct alignas(64) PartWork {
  std::vector<FillTriangle> fills;
  std::vector<EdgeSpan> spans;
  std::vector<std::array<double, 2>> poly;
  std::vector<std::array<double, 2>> poly_tmp;
  // Per band of the image, how many of the part's fills (spans) reach it, then where the part's
  // indices of that band go.
  std::vector<std::size_t> fill_bands;
  std::vector<std::size_t> span_bands;
  double zmin = 0;
  double zmax = 0;
  double largest = 0;
  std::size_t first_valid = 0;  // the part's first valid triangle, its end when none
  // Of the part's valid triangles, how many are drawn for each kind of drawn mark below.
  std::array<std::size_t, 3> drawn_counts{};
  std::size_t first_plane = 0;  // in the face pass
  std::size_t first_key = 0;    // where the keys of the part's lower vertices start
  std::size_t first_span = 0;   // where the part's spans go when the parts are joined
  std::size_t first_fill = 0;   // and its fills
  bool any_valid = false;
  bool closed = true;
};

// The marks of a triangle in MeshWork::drawn: valid; drawn when the mesh faces outward (front
// faces only); drawn when it faces inward.
constexpr std::uint8_t kValid = 1;
constexpr std::uint8_t kDrawnOutward = 2;
constexpr std::uint8_t kDrawnInward = 4;

// The working buffers of setup, kept between calls on the same thread so their pages are touched
// once; every call overwrites what it reads.
struct MeshWork {
  std::vector<Projected> projected;
  std::vector<Normal> normals;
  // The weld table is left empty by each call that gets through welding, so that the next call of
  // the same size need not clear it.
  std::vector<std::uint32_t> weld_table;
  bool weld_table_empty = false;
  std::vector<std::uint16_t> canonical;
  std::vector<std::size_t> bucket;  // where each lower vertex's edge keys start
  // Per part of the triangles, a count of its keys per lower vertex, then where they go.
  std::vector<std::size_t> part_counts;
  // Per part of the triangles, how many of its keys each part of the vertices holds.
  std::vector<std::size_t> part_totals;
  std::vector<std::uint64_t> keys;
  std::vector<std::uint8_t> drawn;    // by triangle, the marks above
  std::vector<std::uint32_t> packed;  // the face colour of each drawn triangle
  std::vector<double> volume;         // each valid triangle's part of the mesh volume
  std::vector<PartWork> parts;
};

MeshWork& thread_mesh_work() {
  thread_local MeshWork work;
  return work;
}

// Items [begin, end) of one part of a pass.
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Part k of a pass, empty past its last part: one job runs passes cut into different numbers of
// parts, each of its parts taking its share of every pass.
Range range_of(const Parts& parts, unsigned k) {
  if (k >= parts.count) return {};
  return {parts.begin(k), parts.end(k)};
}

// Up to four parts a thread, of at least kFineGrain items each, for the passes whose parts cost
// little to keep: on a loaded machine a thread the system holds up mid-part then leaves a small
// part for the others to wait on, and the rest of its share goes to them.
constexpr std::size_t kFineGrain = 512;

Parts fine_parts_of(std::size_t n, unsigned threads) {
  const std::size_t most = threads == 1 ? 1 : std::size_t{4} * threads;
  return {n, static_cast<unsigned>(std::clamp<std::size_t>(n / kFineGrain, 1, most))};
}

// The bucket starts cost a few nanoseconds a vertex: their parts hold at least this many
// vertices, so that a mesh of fewer than twice as many gets them on the caller, without a
// hand-off to the pool.
constexpr std::size_t kStartsGrain = 16384;

// Runs job(k) for every k in [0, count) on the shared pool, the caller included: one hand-off.
template <typename Job>
void run_job(unsigned threads, unsigned count, const Job& job) {
  const std::function<void(unsigned)> call = [&job](unsigned k) { job(k); };
  internal::BandPool::shared().run(threads, count, call);
}
struct Mesh {
  std::span<const profiles::Point3> vertices;
  std::span<const profiles::Triangle> triangles;
};

// The camera's mapping to pixel positions: x = cx + scale·(R·d), y = cy − scale·(U·d) and depth
// F·d toward the viewer, d the offset from the centre in mm.
struct Projection {
  ViewBasis basis;
  double scale;
  double cx;
  double cy;
  i128 centre_nm[3];
};

std::optional<Projection> projection(const RasterRequest& request, const Frame& frame) {
  const double ppp = frame.ppp;
  const ViewBasis basis = view_basis(request.camera);
  const Vec3& R = basis.right;
  const Vec3& U = basis.up;
  const Vec3& F = basis.forward;
  const double scale = request.camera.scale * ppp;
  const Vec3& centre_mm = request.camera.centre_mm;
  const bool basis_finite = std::isfinite(R.x) && std::isfinite(R.y) && std::isfinite(R.z) &&
                            std::isfinite(U.x) && std::isfinite(U.y) && std::isfinite(U.z) &&
                            std::isfinite(F.x) && std::isfinite(F.y) && std::isfinite(F.z);
  if (!basis_finite || !(std::isfinite(scale) && scale > 0)) return std::nullopt;
  return Projection{basis,
                    scale,
                    frame.width_pt * 0.5 * ppp,
                    frame.height_pt * 0.5 * ppp,
                    {mm_to_nm_wide(centre_mm.x), mm_to_nm_wide(centre_mm.y),
                     mm_to_nm_wide(centre_mm.z)}};
}

void project_range(const Projection& p, std::span<const profiles::Point3> vertices, Range r,
                   Projected* projected) {
  const Vec3& R = p.basis.right;
  const Vec3& U = p.basis.up;
  const Vec3& F = p.basis.forward;
  for (std::size_t i = r.begin; i < r.end; ++i) {
    const profiles::Point3& v = vertices[i];
    const Vec3 d{exact_difference(v.x, p.centre_nm[0]) / 1e6,
                 exact_difference(v.y, p.centre_nm[1]) / 1e6,
                 exact_difference(v.z, p.centre_nm[2]) / 1e6};
    projected[i] = {p.cx + p.scale * dot(R, d), p.cy - p.scale * dot(U, d), dot(F, d)};
  }
}

// The unit normal of every triangle whose vertices exist and whose area is not zero; the others
// are marked invalid. Needs no projection, so it runs beside it.
void raw_normals(const Mesh& mesh, Range r, Normal* normals) {
  const std::size_t vertex_count = mesh.vertices.size();
  for (std::size_t t = r.begin; t < r.end; ++t) {
    const profiles::Triangle& tri = mesh.triangles[t];
    Normal& normal = normals[t];
    normal.valid = false;
    if (tri[0] >= vertex_count || tri[1] >= vertex_count || tri[2] >= vertex_count) continue;
    const profiles::Point3& p0 = mesh.vertices[tri[0]];
    const profiles::Point3& p1 = mesh.vertices[tri[1]];
    const profiles::Point3& p2 = mesh.vertices[tri[2]];
    const auto diff = [](std::int64_t a, std::int64_t b) { return exact_difference(a, b); };
    const Vec3 e1{diff(p1.x, p0.x), diff(p1.y, p0.y), diff(p1.z, p0.z)};
    const Vec3 e2{diff(p2.x, p0.x), diff(p2.y, p0.y), diff(p2.z, p0.z)};
    const Vec3 n = cross(e1, e2);
    const double length = std::sqrt(dot(n, n));
    if (!(std::isfinite(length) && length > 0)) continue;
    normal = {true, {n.x / length, n.y / length, n.z / length}};
  }
}

// Once every vertex is projected: a triangle with a vertex that projects to no finite position is
// invalid too. Marks each triangle (see kValid) and gathers, for the part, the depth range of its
// valid triangles' vertices, its first valid triangle and its drawn counts.
void check_triangles(const Mesh& mesh, const Vec3& F, Range r, MeshWork& w, PartWork& out) {
  out.any_valid = false;
  out.first_valid = r.end;
  out.zmin = std::numeric_limits<double>::infinity();
  out.zmax = -std::numeric_limits<double>::infinity();
  out.drawn_counts = {};
  const std::span<const Projected> projected = w.projected;
  for (std::size_t t = r.begin; t < r.end; ++t) {
    Normal& normal = w.normals[t];
    w.drawn[t] = 0;
    if (!normal.valid) continue;
    const profiles::Triangle& tri = mesh.triangles[t];
    bool finite = true;
    for (const std::uint16_t k : tri) {
      const Projected& p = projected[k];
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.depth);
    }
    if (!finite) {
      normal.valid = false;
      continue;
    }
    if (!out.any_valid) out.first_valid = t;
    out.any_valid = true;
    for (const std::uint16_t k : tri) {
      out.zmin = std::min(out.zmin, projected[k].depth);
      out.zmax = std::max(out.zmax, projected[k].depth);
    }
    // A back face of an oriented closed mesh is culled: orientation · (n·F) < −1e-9.
    const double nf = dot(normal.n, F);
    const bool outward = !(nf < -1e-9);
    const bool inward = !(-nf < -1e-9);
    w.drawn[t] = static_cast<std::uint8_t>(kValid | (outward ? kDrawnOutward : 0) |
                                           (inward ? kDrawnInward : 0));
    ++out.drawn_counts[0];
    out.drawn_counts[1] += outward ? 1 : 0;
    out.drawn_counts[2] += inward ? 1 : 0;
  }
}
std::size_t weld_slot(const profiles::Point3& v, std::size_t slots) {
  std::uint64_t h = static_cast<std::uint64_t>(v.x) * 0x9e3779b97f4a7c15u;
  h = (h ^ (h >> 29) ^ static_cast<std::uint64_t>(v.y)) * 0xbf58476d1ce4e5b9u;
  h = (h ^ (h >> 31) ^ static_cast<std::uint64_t>(v.z)) * 0x94d049bb133111ebu;
  return (h ^ (h >> 32)) & (slots - 1);
}

// Welding: vertices at one position share one canonical index, the first of them in index order
// (found through an open-addressing table; the order of the table plays no part in the result).
//
// In parts, the table is filled concurrently: a vertex takes the first empty slot on its probe
// path unless a slot on the way holds its position, whose index it then lowers to its own when
// smaller. A slot keeps its position once taken, so every vertex of one position meets the same
// slot; once all are in, that slot holds their smallest index, which a second pass reads.

// Welding: vertices at one position share one canonical index, the first of them in index order
// (found through an open-addressing table; the order of the table plays no part in the result).
//
// On one thread, each vertex in turn takes the first empty slot on its probe path or finds its
// position there. In parts, the table is filled concurrently: a vertex takes the first empty
// slot on its probe path unless a slot on the way holds its position, whose index it then lowers
// to its own when smaller. A slot keeps its position once taken, so every vertex of one position
// meets the same slot; once all are in, that slot holds their smallest index, which a second
// pass reads.
void weld_serial(std::span<const profiles::Point3> vertices, std::uint32_t* table,
                 std::size_t slots, std::uint16_t* canonical) {
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const profiles::Point3& v = vertices[i];
    for (std::size_t slot = weld_slot(v, slots);; slot = (slot + 1) & (slots - 1)) {
      const std::uint32_t there = table[slot];
      if (there == kNoVertex) {
        table[slot] = static_cast<std::uint32_t>(i);
        canonical[i] = static_cast<std::uint16_t>(i);
        break;
      }
      if (vertices[there] == v) {
        canonical[i] = static_cast<std::uint16_t>(there);
        break;
      }
    }
  }
}

void weld_insert(std::span<const profiles::Point3> vertices, Range r, std::uint32_t* table,
                 std::size_t slots) {
  for (std::size_t i = r.begin; i < r.end; ++i) {
    const profiles::Point3& v = vertices[i];
    const auto index = static_cast<std::uint32_t>(i);
    for (std::size_t slot = weld_slot(v, slots);; slot = (slot + 1) & (slots - 1)) {
      const std::atomic_ref<std::uint32_t> cell(table[slot]);
      std::uint32_t there = cell.load(std::memory_order_acquire);
      if (there == kNoVertex) {
        if (cell.compare_exchange_strong(there, index, std::memory_order_acq_rel)) break;
        // Taken meanwhile: `there` is the vertex that took it.
      }
      if (vertices[there] != v) continue;
      while (index < there && !cell.compare_exchange_weak(there, index, std::memory_order_acq_rel)) {
      }
      break;
    }
  }
}

void weld_read(std::span<const profiles::Point3> vertices, Range r, const std::uint32_t* table,
               std::size_t slots, std::uint16_t* canonical) {
  for (std::size_t i = r.begin; i < r.end; ++i) {
    const profiles::Point3& v = vertices[i];
    for (std::size_t slot = weld_slot(v, slots);; slot = (slot + 1) & (slots - 1)) {
      const std::uint32_t there = table[slot];
      if (vertices[there] == v) {
        canonical[i] = static_cast<std::uint16_t>(there);
        break;
      }
    }
  }
}
Vec3 light_direction(const ViewBasis& b) {
  const Vec3& R = b.right;
  const Vec3& U = b.up;
  const Vec3& F = b.forward;
  Vec3 light{F.x + 0.35 * U.x - 0.35 * R.x, F.y + 0.35 * U.y - 0.35 * R.y,
             F.z + 0.35 * U.z - 0.35 * R.z};
  const double length = std::sqrt(dot(light, light));
  return {light.x / length, light.y / length, light.z / length};
}

// Appends the fill triangles of one projected triangle that reaches the image: itself within the
// guard band, else its part inside the guard band as a fan.
void add_triangle_fills(const std::array<Projected, 3>& v, std::uint32_t plane,
                        const Frame& frame, PartWork& w) {
  std::vector<FillTriangle>& fills = w.fills;
  const auto Wd = static_cast<double>(frame.width);
  const auto Hd = static_cast<double>(frame.height);
  const auto Hi = static_cast<std::int64_t>(frame.height);
  const double min_x = std::min({v[0].x, v[1].x, v[2].x});
  const double max_x = std::max({v[0].x, v[1].x, v[2].x});
  const double min_y = std::min({v[0].y, v[1].y, v[2].y});
  const double max_y = std::max({v[0].y, v[1].y, v[2].y});
  const bool off_screen = min_x > Wd || min_y > Hd || max_x < 0 || max_y < 0;
  if (off_screen) return;
  if (min_x >= -kGuard && max_x <= Wd + kGuard && min_y >= -kGuard && max_y <= Hd + kGuard) {
    add_fill(fills, {{{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}}}, plane, Hi);
    return;
  }
  std::vector<std::array<double, 2>>& poly = w.poly;
  poly.assign({{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}});
  clip_polygon(poly, w.poly_tmp, 0, -kGuard, true);
  clip_polygon(poly, w.poly_tmp, 0, Wd + kGuard, false);
  clip_polygon(poly, w.poly_tmp, 1, -kGuard, true);
  clip_polygon(poly, w.poly_tmp, 1, Hd + kGuard, false);
  const bool usable = !poly.empty() && std::none_of(poly.begin(), poly.end(), [](auto& p) {
    return std::isnan(p[0]) || std::isnan(p[1]);
  });
  if (!usable) return;
  for (auto& p : poly) {
    p[0] = std::clamp(p[0], -kGuard, Wd + kGuard);
    p[1] = std::clamp(p[1], -kGuard, Hd + kGuard);
  }
  for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
    add_fill(fills, {poly[0], poly[i], poly[i + 1]}, plane, Hi);
  }
}

// A face colour shaded by the light, two-sided: a face seen from behind is lit as if flipped.
std::array<std::uint8_t, 3> shaded(std::uint32_t packed, const Vec3& n, double nf,
                                   const Vec3& light) {
  const double lit = nf >= 0 ? dot(n, light) : -dot(n, light);
  const double shade = 0.35 + 0.65 * std::max(0.0, lit);
  std::array<std::uint8_t, 3> rgb{};
  for (int c = 0; c < 3; ++c) {
    const double channel = static_cast<double>((packed >> (8 * c)) & 0xff);
    rgb[c] =
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(round_to_i64(channel * shade), 0, 255));
  }
  return rgb;
}

// The reach of the edge pass: line width, depth bias and the margin edges are clipped to.
struct EdgeReach {
  double half;
  double depth_bias;
  double lo_edge;
  double hi_x;
  double hi_y;
  std::uint64_t width;
  std::uint64_t height;
};

// One edge clipped to the image and its margin, as the bands draw it; nothing when no part of it
// can paint a pixel. The span's triangles are left to the caller.
std::optional<EdgeSpan> edge_span(const Projected& P, const Projected& Q, const EdgeReach& reach) {
  const double dx = Q.x - P.x;
  const double dy = Q.y - P.y;
  const double dd = Q.depth - P.depth;
  if (!(std::isfinite(P.x) && std::isfinite(P.y) && std::isfinite(P.depth) && std::isfinite(Q.x) &&
        std::isfinite(Q.y) && std::isfinite(Q.depth) && std::isfinite(dx) && std::isfinite(dy) &&
        std::isfinite(dd))) {
    return std::nullopt;
  }
  double t0 = 0;
  double t1 = 1;
  bool keep = true;
  const auto clip_axis = [&](double p, double delta, double lo, double hi) {
    if (delta == 0) {
      keep = keep && p >= lo && p <= hi;
      return;
    }
    double ta = (lo - p) / delta;
    double tb = (hi - p) / delta;
    if (delta < 0) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  };
  clip_axis(P.x, dx, reach.lo_edge, reach.hi_x);
  clip_axis(P.y, dy, reach.lo_edge, reach.hi_y);
  if (!keep || t0 > t1) return std::nullopt;
  const Projected A{P.x + t0 * dx, P.y + t0 * dy, P.depth + t0 * dd};
  const Projected B{P.x + t1 * dx, P.y + t1 * dy, P.depth + t1 * dd};
  const double half = reach.half;
  EdgeSpan span{};
  span.major_x = std::abs(B.x - A.x) >= std::abs(B.y - A.y);
  const auto major = [&](const Projected& p) { return span.major_x ? p.x : p.y; };
  const auto minor = [&](const Projected& p) { return span.major_x ? p.y : p.x; };
  const bool a_first = major(A) <= major(B);
  const Projected& S = a_first ? A : B;
  const Projected& E = a_first ? B : A;
  span.s_major = major(S);
  span.s_minor = minor(S);
  span.s_depth = S.depth;
  span.e_minor = minor(E);
  span.e_depth = E.depth;
  span.length = major(E) - major(S);
  const double m = span.e_minor - span.s_minor;
  span.half_minor =
      span.length > 0 ? half * std::sqrt(span.length * span.length + m * m) / span.length : half;
  span.bias = reach.depth_bias;
  const auto major_limit = static_cast<std::int64_t>(span.major_x ? reach.width : reach.height);
  const auto minor_limit = static_cast<std::int64_t>(span.major_x ? reach.height : reach.width);
  span.j_first =
      std::max<std::int64_t>(0, ceil_to_i64(span.s_major - half - 0.5, INT32_MIN, INT32_MAX));
  span.j_end = std::min(major_limit, ceil_to_i64(major(E) + half - 0.5, INT32_MIN, INT32_MAX));
  if (span.j_first >= span.j_end) return std::nullopt;
  if (span.major_x) {
    const double lo = std::min(span.s_minor, span.e_minor) - span.half_minor - 0.5;
    const double hi = std::max(span.s_minor, span.e_minor) + span.half_minor - 0.5;
    span.row_first = static_cast<std::int32_t>(
        std::max<std::int64_t>(0, clamp_to_i64(std::floor(lo), INT32_MIN, INT32_MAX)));
    span.row_end = static_cast<std::int32_t>(
        std::min(minor_limit, clamp_to_i64(std::ceil(hi) + 1, INT32_MIN, INT32_MAX)));
  } else {
    span.row_first = static_cast<std::int32_t>(span.j_first);
    span.row_end = static_cast<std::int32_t>(span.j_end);
  }
  if (span.row_first >= span.row_end) return std::nullopt;
  return span;
}

// The reach of the edge pass for a frame and the scene's depth range.
EdgeReach edge_reach(const Projection& p, const Frame& frame, double range) {
  const double line_width = std::max(static_cast<double>(frame.ppp), 1.0);
  const double half = line_width / 2;
  return {half,
          line_width / p.scale + 1e-5 * range + 1e-6,
          -(2 + half),
          static_cast<double>(frame.width) + 2 + half,
          static_cast<double>(frame.height) + 2 + half,
          frame.width,
          frame.height};
}

// The feature edges of the valid triangles, between welded vertices: boundaries, non-manifold
// edges, creases and silhouettes (seen along F), in order of their vertex pair, each clipped to
// the image and its margin into the scene's spans. Returns whether the mesh is closed and
// consistently oriented: every edge shared by exactly two triangles that run it in opposite
// directions.
//
// The edge keys (lower vertex, upper vertex, 2·triangle + direction) are counted into one bucket
// per lower vertex, in triangle order, in parts; the parts then sort their buckets and walk the
// keys of one vertex pair at a time, a part's buckets holding about as many keys as another's.
// One setup of a scene, and of its bins when `bins` is set: the passes over vertices, triangles
// and edges, fused into as few jobs on the pool as their dependences allow. A job's parts each
// take their share of every pass in it; between jobs the caller sums what the parts found.
struct Setup {
  const Mesh& mesh;
  const Projection& p;
  const Frame& frame;
  unsigned threads;
  MeshWork& w;
  Scene& scene;
  Bins* bins;          // set to bin the fills and spans while they are joined
  unsigned bands = 0;  // of the bins
  // The passes that keep rows per part (the edge counts) are cut into at most a part a thread,
  // the bucket starts into parts of kStartsGrain vertices; the others finer, see fine_parts_of.
  Parts verts;
  Parts tris;
  Parts fine_verts;
  Parts fine_tris;
  Parts shares;  // of the edge keys
};

// The bands an item's rows reach, [first, last].
template <typename Item>
std::pair<std::uint32_t, std::uint32_t> bands_of(const Item& item, const Bins& bins) {
  return {bins.row_band[static_cast<std::size_t>(item.row_first)],
          bins.row_band[static_cast<std::size_t>(item.row_end) - 1]};
}

// Turns the parts' counts per band into where each part's indices of a band go, band by band and
// part by part, so that a band lists its items in item order; fills `start` and sizes `index`.
void bin_starts(std::vector<PartWork>& parts, unsigned count,
                std::vector<std::size_t> PartWork::*counts, unsigned bands,
                std::vector<std::size_t>& start, std::vector<std::uint32_t>& index) {
  start.resize(std::size_t{bands} + 1);
  std::size_t at = 0;
  for (unsigned b = 0; b < bands; ++b) {
    start[b] = at;
    for (unsigned k = 0; k < count; ++k) at += std::exchange((parts[k].*counts)[b], at);
  }
  start[bands] = at;
  index.resize(at);
}

// Two jobs: projection, welding's inserts and the triangles' normals; then welding's reads and
// the triangles that project finitely. Returns the depth range of the valid triangles' vertices
// and the first valid triangle, nothing when there is none.
struct Valid {
  double zmin;
  double zmax;
  std::size_t first;
};

std::optional<Valid> prepare(Setup& s) {
  MeshWork& w = s.w;
  const std::span<const profiles::Point3> vertices = s.mesh.vertices;
  const std::size_t vertex_count = vertices.size();
  std::size_t slots = 16;
  while (slots < 2 * vertex_count) slots *= 2;
  if (w.weld_table.size() != slots || !w.weld_table_empty) w.weld_table.assign(slots, kNoVertex);
  w.weld_table_empty = false;
  w.canonical.resize(vertex_count);
  w.projected.resize(vertex_count);
  w.normals.resize(s.mesh.triangles.size());
  w.drawn.resize(s.mesh.triangles.size());
  std::uint32_t* table = w.weld_table.data();
  const bool weld_in_parts = s.fine_verts.count > 1;
  run_job(s.threads, std::max(s.fine_verts.count, s.fine_tris.count), [&](unsigned k) {
    const Range v = range_of(s.fine_verts, k);
    project_range(s.p, vertices, v, w.projected.data());
    if (weld_in_parts) {
      weld_insert(vertices, v, table, slots);
    } else if (k == 0) {
      weld_serial(vertices, table, slots, w.canonical.data());
    }
    raw_normals(s.mesh, range_of(s.fine_tris, k), w.normals.data());
  });
  const Vec3& F = s.p.basis.forward;
  run_job(s.threads, std::max(weld_in_parts ? s.fine_verts.count : 0u, s.fine_tris.count), [&](unsigned k) {
    if (weld_in_parts) weld_read(vertices, range_of(s.fine_verts, k), table, slots, w.canonical.data());
    if (k < s.fine_tris.count) check_triangles(s.mesh, F, range_of(s.fine_tris, k), w, w.parts[k]);
  });
  std::optional<Valid> valid;
  for (unsigned k = 0; k < s.fine_tris.count; ++k) {
    const PartWork& part = w.parts[k];
    if (!part.any_valid) continue;
    if (!valid) {
      valid = Valid{part.zmin, part.zmax, part.first_valid};
      continue;
    }
    valid->zmin = std::min(valid->zmin, part.zmin);
    valid->zmax = std::max(valid->zmax, part.zmax);
  }
  return valid;
}

// The edge keys (lower vertex, upper vertex, 2·triangle + direction) of the valid triangles,
// between welded vertices, counted into one bucket per lower vertex, in triangle order: three
// jobs. Each part of the triangles counts its keys per lower vertex into a row of its own (and,
// beside it, each triangle's share of the mesh volume, and clears its share of the weld table,
// read for the last time); the vertices, in parts, turn the rows into where each part's keys
// of a vertex go, so that a bucket holds its keys in triangle order for every cut; the parts
// of the triangles then write their keys. Returns how many keys there are.
std::size_t edge_keys(Setup& s, std::size_t first_valid) {
  MeshWork& w = s.w;
  const std::span<const profiles::Triangle> triangles = s.mesh.triangles;
  const std::size_t vertex_count = s.mesh.vertices.size();
  const Parts& tris = s.tris;
  const Parts& verts = s.verts;
  const profiles::Point3& p0 = s.mesh.vertices[triangles[first_valid][0]];
  const auto valid = [&](std::size_t t) { return w.normals[t].valid; };
  const auto lower = [&](const profiles::Triangle& tri, int k) {
    return std::min(w.canonical[tri[k]], w.canonical[tri[(k + 1) % 3]]);
  };
  w.part_counts.resize(std::size_t{tris.count} * vertex_count);
  w.part_totals.resize(std::size_t{tris.count} * verts.count);
  w.volume.resize(triangles.size());
  const auto row_of = [&](unsigned part) { return w.part_counts.data() + part * vertex_count; };
  const std::size_t slots = w.weld_table.size();
  run_job(s.threads, tris.count, [&](unsigned part) {
    const Range r = range_of(tris, part);
    std::size_t* row = row_of(part);
    std::fill(row, row + vertex_count, 0);
    double largest = 0;
    for (std::size_t t = r.begin; t < r.end; ++t) {
      if (!valid(t)) continue;
      const profiles::Triangle& tri = triangles[t];
      for (int k = 0; k < 3; ++k) ++row[lower(tri, k)];
      Vec3 d[3];
      for (int k = 0; k < 3; ++k) {
        const profiles::Point3& v = s.mesh.vertices[tri[k]];
        d[k] = {vertex_coord_mm(v.x, p0.x), vertex_coord_mm(v.y, p0.y), vertex_coord_mm(v.z, p0.z)};
        largest = std::max({largest, std::abs(d[k].x), std::abs(d[k].y), std::abs(d[k].z)});
      }
      w.volume[t] = dot(d[0], cross(d[1], d[2]));
    }
    w.parts[part].largest = largest;
    std::size_t* totals = w.part_totals.data() + std::size_t{part} * verts.count;
    for (unsigned m = 0; m < verts.count; ++m) {
      totals[m] = std::accumulate(row + verts.begin(m), row + verts.end(m), std::size_t{0});
    }
    std::fill(w.weld_table.begin() + static_cast<std::ptrdiff_t>(slots * part / tris.count),
              w.weld_table.begin() + static_cast<std::ptrdiff_t>(slots * (part + 1) / tris.count),
              kNoVertex);
  });
  w.weld_table_empty = true;
  std::size_t key_count = 0;
  for (unsigned m = 0; m < verts.count; ++m) {
    w.parts[m].first_key = key_count;
    for (unsigned k = 0; k < tris.count; ++k) key_count += w.part_totals[k * verts.count + m];
  }
  w.bucket.resize(vertex_count + 1);
  w.bucket[vertex_count] = key_count;
  run_job(s.threads, verts.count, [&](unsigned part) {
    const Range r = range_of(verts, part);
    std::size_t at = w.parts[part].first_key;
    for (std::size_t v = r.begin; v < r.end; ++v) {
      w.bucket[v] = at;
      for (unsigned k = 0; k < tris.count; ++k) at += std::exchange(row_of(k)[v], at);
    }
  });
  w.keys.resize(key_count);
  run_job(s.threads, tris.count, [&](unsigned part) {
    const Range r = range_of(tris, part);
    std::size_t* cursor = row_of(part);
    for (std::size_t t = r.begin; t < r.end; ++t) {
      if (!valid(t)) continue;
      const profiles::Triangle& tri = triangles[t];
      for (int k = 0; k < 3; ++k) {
        const std::uint64_t a = w.canonical[tri[k]];
        const std::uint64_t b = w.canonical[tri[(k + 1) % 3]];
        const std::uint64_t d = a < b ? 1 : 0;
        w.keys[cursor[std::min(a, b)]++] =
            std::min(a, b) << 48 | std::max(a, b) << 32 | (2 * t + d);
      }
    }
  });
  return key_count;
}

// The feature edges between welded vertices: boundaries, non-manifold edges, creases and
// silhouettes (seen along F), in order of their vertex pair, each clipped to the image and its
// margin into the parts' spans (and counted into the bands they reach when binning). One job:
// part k takes the buckets from the first lower vertex whose keys start at or after its share
// of the keys, sorts them and walks the keys of one vertex pair at a time. Returns whether the
// mesh is closed and consistently oriented: every edge shared by exactly two triangles that run
// it in opposite directions.
bool feature_edges(Setup& s, std::size_t key_count, const EdgeReach& reach, double mid_depth) {
  MeshWork& w = s.w;
  const std::size_t vertex_count = s.mesh.vertices.size();
  const Vec3& F = s.p.basis.forward;
  s.shares = fine_parts_of(key_count, s.threads);
  const Parts& shares = s.shares;
  const auto first_vertex = [&](unsigned k) -> std::size_t {
    if (k == 0) return 0;
    if (k == shares.count) return vertex_count;
    const std::size_t at = shares.begin(k);
    return static_cast<std::size_t>(std::lower_bound(w.bucket.begin(), w.bucket.end() - 1, at) -
                                    w.bucket.begin());
  };
  const auto tri_of = [](std::uint64_t key) {
    return static_cast<std::uint32_t>((key & 0xffffffffu) >> 1);
  };
  run_job(s.threads, shares.count, [&](unsigned part) {
    PartWork& out = w.parts[part];
    out.spans.clear();
    out.closed = true;
    if (s.bins != nullptr) out.span_bands.assign(s.bands, 0);
    const std::size_t v0 = first_vertex(part);
    const std::size_t v1 = first_vertex(part + 1);
    for (std::size_t v = v0; v < v1; ++v) sort_bucket(&w.keys[w.bucket[v]], &w.keys[w.bucket[v + 1]]);
    const std::uint64_t* keys = w.keys.data();
    const std::size_t end_key = w.bucket[v1];
    for (std::size_t g = w.bucket[v0]; g < end_key;) {
      std::size_t e = g + 1;
      while (e < end_key && (keys[e] >> 32) == (keys[g] >> 32)) ++e;
      const std::size_t size = e - g;
      const auto low = static_cast<std::uint32_t>(keys[g] >> 48);
      const auto high = static_cast<std::uint32_t>((keys[g] >> 32) & 0xffff);
      const std::uint32_t a = tri_of(keys[g]);
      std::int32_t b = -2;
      bool feature = true;
      if (size == 2) {
        b = static_cast<std::int32_t>(tri_of(keys[g + 1]));
        const bool opposite = ((keys[g] ^ keys[g + 1]) & 1) != 0;
        out.closed = out.closed && opposite;
        const double sigma = opposite ? 1.0 : -1.0;
        const Vec3& na = w.normals[a].n;
        const Vec3& nb = w.normals[static_cast<std::size_t>(b)].n;
        const bool crease = sigma * dot(na, nb) < kCos25;
        const bool silhouette = (dot(na, F) > 0) != (sigma * dot(nb, F) > 0);
        feature = crease || silhouette;
      } else {
        out.closed = false;
        if (size > 1) b = static_cast<std::int32_t>(tri_of(keys[g + 1]));
      }
      g = e;
      if (!feature) continue;
      std::optional<EdgeSpan> span =
          edge_span(centred(w.projected[low], mid_depth), centred(w.projected[high], mid_depth),
                    reach);
      if (!span) continue;
      span->a = static_cast<std::int32_t>(a);
      span->b = b;
      out.spans.push_back(*span);
      if (s.bins != nullptr) {
        const auto [first, last] = bands_of(*span, *s.bins);
        for (std::uint32_t band = first; band <= last; ++band) ++out.span_bands[band];
      }
    }
  });
  bool closed = key_count > 0;
  for (unsigned k = 0; k < shares.count; ++k) closed = closed && w.parts[k].closed;
  return closed;
}

// The orientation of a closed mesh: the sign of its volume about the first valid vertex, 0 when
// the volume is too small to tell. The sum runs in triangle order.
double mesh_orientation(const Setup& s) {
  const MeshWork& w = s.w;
  double volume = 0;
  for (std::size_t t = 0; t < s.mesh.triangles.size(); ++t) {
    if (w.normals[t].valid) volume += w.volume[t];
  }
  double largest = 0;
  for (unsigned k = 0; k < s.tris.count; ++k) largest = std::max(largest, w.parts[k].largest);
  if (std::abs(volume) > 1e-9 * largest * largest * largest) return volume > 0 ? 1 : -1;
  return 0;
}

// The planes, fills and shades of one part of the triangles; colour {0, 0, 0, 0} for the others.
void part_faces(const Setup& s, Range r, std::uint8_t mark, double range, double mid_depth,
                const Vec3& light, PartWork& out) {
  const MeshWork& w = s.w;
  Scene& scene = s.scene;
  const Vec3& R = s.p.basis.right;
  const Vec3& U = s.p.basis.up;
  const Vec3& F = s.p.basis.forward;
  out.fills.clear();
  std::size_t plane = out.first_plane;
  for (std::size_t t = r.begin; t < r.end; ++t) {
    if ((w.drawn[t] & mark) == 0) {
      scene.colours[t] = {0, 0, 0, 0};
      continue;
    }
    const Vec3& n = w.normals[t].n;
    const double nf = dot(n, F);
    const profiles::Triangle& tri = s.mesh.triangles[t];
    const std::array<Projected, 3> v{centred(w.projected[tri[0]], mid_depth),
                                     centred(w.projected[tri[1]], mid_depth),
                                     centred(w.projected[tri[2]], mid_depth)};
    const double k = s.p.scale * nf;
    double dzdx = -dot(n, R) / k;
    double dzdy = dot(n, U) / k;
    if (!std::isfinite(dzdx) || !std::isfinite(dzdy)) {
      dzdx = 0;
      dzdy = 0;
    }
    const double bias = nf < 0 ? -(1e-6 + 1e-5 * range) : 0.0;
    scene.planes[plane] = {v[0].x, v[0].y, v[0].depth + bias, dzdx, dzdy,
                           std::min({v[0].depth, v[1].depth, v[2].depth}) + bias,
                           std::max({v[0].depth, v[1].depth, v[2].depth}) + bias,
                           static_cast<std::int32_t>(t)};
    add_triangle_fills(v, static_cast<std::uint32_t>(plane), s.frame, out);
    const std::array<std::uint8_t, 3> rgb = shaded(w.packed[t], n, nf, light);
    scene.colours[t] = {rgb[0], rgb[1], rgb[2], 0};
    ++plane;
  }
  if (s.bins != nullptr) {
    out.fill_bands.assign(s.bands, 0);
    for (const FillTriangle& f : out.fills) {
      const auto [first, last] = bands_of(f, *s.bins);
      for (std::uint32_t band = first; band <= last; ++band) ++out.fill_bands[band];
    }
  }
}

// Copies a part's items into their places in `out` and, when binning, lists their indices in
// the bands they reach. The only part of a pass hands its items over whole instead (it refills
// its vector from the next call's start).
template <typename Item>
void join_part(std::vector<Item>& items, std::size_t first, std::vector<Item>& out, bool only,
               std::vector<std::size_t>& cursor, const Bins* bins, std::vector<std::uint32_t>* index) {
  if (only) {
    out.swap(items);
  } else {
    std::copy(items.begin(), items.end(), out.begin() + static_cast<std::ptrdiff_t>(first));
  }
  if (bins == nullptr) return;
  const std::vector<Item>& joined = only ? out : items;
  const std::size_t count = only ? out.size() : items.size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto [b0, b1] = bands_of(joined[i], *bins);
    for (std::uint32_t b = b0; b <= b1; ++b) (*index)[cursor[b]++] = static_cast<std::uint32_t>(first + i);
  }
}

// The face pass: a plane, fills and a colour for each valid triangle not culled, in increasing
// triangle order. Back faces of an oriented closed mesh are culled; back faces of others sit a
// little behind a coincident front face. The caller asks the drawn triangles' colours in order;
// one job then makes the planes and fills and joins the spans, another joins the fills, each
// binning what it joins.
void faces(Setup& s, const RasterStyle& style, double facing, double range, double mid_depth) {
  MeshWork& w = s.w;
  Scene& scene = s.scene;
  const std::size_t count = s.mesh.triangles.size();
  const std::uint8_t mark = facing > 0 ? kDrawnOutward : facing < 0 ? kDrawnInward : kValid;
  const std::size_t which = facing > 0 ? 1 : facing < 0 ? 2 : 0;
  std::size_t planes = 0;
  for (unsigned k = 0; k < s.fine_tris.count; ++k) {
    w.parts[k].first_plane = planes;
    planes += w.parts[k].drawn_counts[which];
  }
  if (planes > 0) {
    HV_CHECK(static_cast<bool>(style.face_colour), "rasterize_mesh needs a face colour");
  }
  w.packed.resize(count);
  for (std::size_t t = 0; t < count; ++t) {
    if ((w.drawn[t] & mark) != 0) w.packed[t] = style.face_colour(static_cast<std::uint32_t>(t));
  }
  scene.planes.resize(planes);
  scene.colours.resize(count);
  std::size_t spans = 0;
  for (unsigned k = 0; k < s.shares.count; ++k) {
    w.parts[k].first_span = spans;
    spans += w.parts[k].spans.size();
  }
  scene.spans.resize(spans);
  Bins* bins = s.bins;
  if (bins != nullptr) {
    HV_CHECK(spans < (std::size_t{1} << 32), "a scene's bins hold 32-bit indices");
    bin_starts(w.parts, s.shares.count, &PartWork::span_bands, s.bands, bins->span_start,
               bins->spans);
  }
  const Vec3 light = light_direction(s.p.basis);
  run_job(s.threads, std::max(s.fine_tris.count, s.shares.count), [&](unsigned k) {
    PartWork& part = w.parts[k];
    if (k < s.fine_tris.count) part_faces(s, range_of(s.fine_tris, k), mark, range, mid_depth, light, part);
    if (k < s.shares.count) {
      join_part(part.spans, part.first_span, scene.spans, s.shares.count == 1, part.span_bands,
                bins, bins != nullptr ? &bins->spans : nullptr);
    }
  });
  std::size_t fills = 0;
  for (unsigned k = 0; k < s.fine_tris.count; ++k) {
    w.parts[k].first_fill = fills;
    fills += w.parts[k].fills.size();
  }
  scene.fills.resize(fills);
  if (bins != nullptr) {
    HV_CHECK(fills < (std::size_t{1} << 32), "a scene's bins hold 32-bit indices");
    bin_starts(w.parts, s.fine_tris.count, &PartWork::fill_bands, s.bands, bins->fill_start,
               bins->fills);
  }
  run_job(s.threads, s.fine_tris.count, [&](unsigned k) {
    PartWork& part = w.parts[k];
    join_part(part.fills, part.first_fill, scene.fills, s.fine_tris.count == 1, part.fill_bands,
              bins, bins != nullptr ? &bins->fills : nullptr);
  });
}

// The scene, and its bins for `layout` when `bins` is set.
void build_scene(const RasterRequest& request, const RasterStyle& style, const Frame& frame,
                 Scene& scene, unsigned threads, const internal::BandLayout* layout, Bins* bins) {
  // The planes, fills, spans and colours are written whole below; their vectors keep their sizes
  // until then, so that they zero only what they grow by.
  const auto nothing = [&] {
    scene.planes.clear();
    scene.fills.clear();
    scene.spans.clear();
    scene.colours.clear();
    if (bins != nullptr) internal::bin_scene(scene, *layout, *bins, 1);
  };
  const std::optional<Projection> p = projection(request, frame);
  if (!p) return nothing();

  threads = std::clamp(threads, 1u, max_raster_threads());
  MeshWork& w = thread_mesh_work();
  if (w.parts.size() < std::size_t{4} * threads) w.parts.resize(std::size_t{4} * threads);
  const std::size_t vertex_count = std::min(request.vertices_nm.size(), kMaxVertices);
  const std::size_t triangle_count = std::min(request.triangles.size(), kMaxTriangles);
  const Mesh mesh{request.vertices_nm.first(vertex_count), request.triangles.first(triangle_count)};
  Setup s{mesh,
          *p,
          frame,
          threads,
          w,
          scene,
          bins,
          0,
          {vertex_count,
           static_cast<unsigned>(std::clamp<std::size_t>(vertex_count / kStartsGrain, 1, threads))},
          parts_of(triangle_count, threads),
          fine_parts_of(vertex_count, threads),
          fine_parts_of(triangle_count, threads),
          {}};
  if (bins != nullptr) {
    s.bands = layout->count;
    bins->row_band.resize(layout->height);
    for (unsigned b = 0; b < layout->count; ++b) {
      const internal::BandRows rows = layout->rows(b);
      std::fill(bins->row_band.begin() + rows.begin, bins->row_band.begin() + rows.end, b);
    }
  }
  const std::optional<Valid> valid = prepare(s);
  if (!valid) return nothing();

  // The depths are centred on zero before they reach the f32 map.
  const double range = valid->zmax - valid->zmin;
  const double mid_depth = (valid->zmin + valid->zmax) / 2;
  const std::size_t key_count = edge_keys(s, valid->first);
  const bool closed = feature_edges(s, key_count, edge_reach(*p, frame, range), mid_depth);
  faces(s, style, closed ? mesh_orientation(s) : 0, range, mid_depth);
}

}  // namespace

namespace internal {

Frame image_frame(const RasterRequest& request) {
  double ppp = request.pixels_per_point;
  if (!(std::isfinite(ppp) && ppp > 0)) ppp = 1.0;
  const auto component = [](float v) {
    return std::isfinite(v) && v > 0 ? static_cast<double>(v) : 0.0;
  };
  const double width_pt = component(request.size.width);
  const double height_pt = component(request.size.height);
  const double limit = static_cast<double>(kMaxImageSide);
  if (width_pt * ppp > limit) ppp = limit / width_pt;
  if (height_pt * ppp > limit) ppp = limit / height_pt;
  const float image_ppp = static_cast<float>(ppp);
  const auto side = [&](double pt) {
    return static_cast<std::uint64_t>(
        clamp_to_i64(std::ceil(pt * static_cast<double>(image_ppp)), 1, kMaxImageSide));
  };
  return {side(width_pt), side(height_pt), image_ppp, width_pt, height_pt};
}

void setup_scene(const RasterRequest& request, const RasterStyle& style, const Frame& frame,
                 Scene& scene, unsigned threads) {
  build_scene(request, style, frame, scene, threads, nullptr, nullptr);
}

void setup_and_bin_scene(const RasterRequest& request, const RasterStyle& style,
                         const Frame& frame, const BandLayout& layout, Scene& scene, Bins& bins,
                         unsigned threads) {
  build_scene(request, style, frame, scene, threads, &layout, &bins);
}

}  // namespace internal

PixelBox box_union(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b.empty() ? PixelBox{} : b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

unsigned max_raster_threads() { return internal::BandPool::shared().workers() + 1; }

RasterImage rasterize_mesh(const RasterRequest& request, const RasterStyle& style) {
  const Frame frame = internal::image_frame(request);
  // A band of fewer than about 48 rows costs more to hand over than it saves.
  const auto threads = static_cast<unsigned>(
      std::clamp<std::uint64_t>(frame.height / 48, 1, max_raster_threads()));
  return rasterize_mesh(request, style, threads);
}

RasterImage rasterize_mesh(const RasterRequest& request, const RasterStyle& style,
                           unsigned threads) {
  const Frame frame = internal::image_frame(request);
  const std::uint64_t W = frame.width;
  const std::uint64_t H = frame.height;
  const std::size_t pixels = W * H;

  RasterImage image;
  image.width = W;
  image.height = H;
  image.pixels_per_point = frame.ppp;
  image.rgba.resize(pixels * 4);
  image.triangle_ids.resize(pixels);

  threads = std::clamp(threads, 1u, max_raster_threads());
  Scratch& s = thread_scratch();
  if (s.depth.size() < pixels) s.depth.resize(pixels);
  const internal::BandLayout layout = internal::band_layout(H, threads);
  internal::setup_and_bin_scene(request, style, frame, layout, s.scene, s.bins, threads);
  const internal::ImageMaps maps{W, H, s.depth.data(), image.triangle_ids.data(),
                                 image.rgba.data()};
  const internal::Ink ink{style.edge_rgb, style.alpha};
  s.covered.resize(layout.count);
  run_job(threads, layout.count, [&](unsigned b) {
    const internal::BandRows rows = layout.rows(b);
    const internal::Touched touched = internal::raster_band(maps, s.scene, s.bins.fills_of(b), rows);
    s.covered[b] = internal::resolve_band(maps, s.scene, s.bins.spans_of(b), rows, touched, ink);
  });
  for (const PixelBox& box : s.covered) image.covered = box_union(image.covered, box);
  return image;
}

}  // namespace hv::viewport
