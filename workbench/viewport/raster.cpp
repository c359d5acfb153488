#include "workbench/viewport/raster.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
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
using internal::run_parts;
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
struct alignas(64) PartWork {
  std::vector<FillTriangle> fills;
  std::vector<EdgeSpan> spans;
  std::vector<std::array<double, 2>> poly;
  std::vector<std::array<double, 2>> poly_tmp;
  double zmin = 0;
  double zmax = 0;
  double largest = 0;
  std::size_t first_plane = 0;  // in the face pass
  std::size_t first_item = 0;   // where the part's items go when the parts are joined
  bool any_valid = false;
  bool closed = true;
};

// The working buffers of setup, kept between calls on the same thread so their pages are touched
// once; every call overwrites what it reads.
struct MeshWork {
  std::vector<Projected> projected;
  std::vector<Normal> normals;
  std::vector<std::uint32_t> weld_table;
  std::vector<std::uint16_t> canonical;
  std::vector<std::size_t> bucket;  // where each lower vertex's edge keys start
  // Per part of the triangles, a count of its keys per lower vertex, then where they go.
  std::vector<std::size_t> part_counts;
  std::vector<std::uint64_t> keys;
  std::vector<std::uint8_t> drawn;   // by triangle
  std::vector<std::uint32_t> packed;  // the face colour of each drawn triangle
  std::vector<double> volume;        // each valid triangle's part of the mesh volume
  std::vector<PartWork> parts;
};

MeshWork& thread_mesh_work() {
  thread_local MeshWork work;
  return work;
}

// Joins the parts' items into `out`, in part order, each part copying its own on the pool. `out`
// keeps its size until here so that only growth zeroes elements, all of which are overwritten.
template <typename T, typename Member>
void join_parts(unsigned threads, unsigned count, std::vector<PartWork>& parts, Member member,
                std::vector<T>& out) {
  std::size_t total = 0;
  for (unsigned k = 0; k < count; ++k) {
    parts[k].first_item = total;
    total += (parts[k].*member).size();
  }
  out.resize(total);
  const std::function<void(unsigned)> copy = [&](unsigned k) {
    const std::vector<T>& items = parts[k].*member;
    std::copy(items.begin(), items.end(), out.begin() + static_cast<std::ptrdiff_t>(parts[k].first_item));
  };
  internal::BandPool::shared().run(threads, count, copy);
}

// The usable part of the request.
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

void project_vertices(const Projection& p, std::span<const profiles::Point3> vertices,
                      unsigned threads, std::vector<Projected>& projected) {
  const Vec3& R = p.basis.right;
  const Vec3& U = p.basis.up;
  const Vec3& F = p.basis.forward;
  projected.resize(vertices.size());
  run_parts(threads, parts_of(vertices.size(), threads),
            [&](unsigned, std::size_t begin, std::size_t end) {
              for (std::size_t i = begin; i < end; ++i) {
                const profiles::Point3& v = vertices[i];
                const Vec3 d{exact_difference(v.x, p.centre_nm[0]) / 1e6,
                             exact_difference(v.y, p.centre_nm[1]) / 1e6,
                             exact_difference(v.z, p.centre_nm[2]) / 1e6};
                projected[i] = {p.cx + p.scale * dot(R, d), p.cy - p.scale * dot(U, d),
                                dot(F, d)};
              }
            });
}

// The unit normal of every triangle whose vertices exist and project finitely and whose area is
// not zero; the others are marked invalid. Returns the depth range of the valid triangles'
// vertices, nothing when there is none.
std::optional<std::array<double, 2>> triangle_normals(const Mesh& mesh, unsigned threads,
                                                      MeshWork& w) {
  const std::size_t vertex_count = mesh.vertices.size();
  const std::span<const Projected> projected = w.projected;
  w.normals.resize(mesh.triangles.size());
  const Parts parts = parts_of(mesh.triangles.size(), threads);
  run_parts(threads, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
    PartWork& out = w.parts[part];
    out.any_valid = false;
    out.zmin = std::numeric_limits<double>::infinity();
    out.zmax = -std::numeric_limits<double>::infinity();
    for (std::size_t t = begin; t < end; ++t) {
      const profiles::Triangle& tri = mesh.triangles[t];
      Normal& normal = w.normals[t];
      normal.valid = false;
      if (tri[0] >= vertex_count || tri[1] >= vertex_count || tri[2] >= vertex_count) continue;
      bool finite = true;
      for (const std::uint16_t k : tri) {
        const Projected& p = projected[k];
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.depth);
      }
      if (!finite) continue;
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
      out.any_valid = true;
      for (const std::uint16_t k : tri) {
        out.zmin = std::min(out.zmin, projected[k].depth);
        out.zmax = std::max(out.zmax, projected[k].depth);
      }
    }
  });
  bool any_valid = false;
  double zmin = std::numeric_limits<double>::infinity();
  double zmax = -std::numeric_limits<double>::infinity();
  for (unsigned k = 0; k < parts.count; ++k) {
    const PartWork& part = w.parts[k];
    if (!part.any_valid) continue;
    any_valid = true;
    zmin = std::min(zmin, part.zmin);
    zmax = std::max(zmax, part.zmax);
  }
  if (!any_valid) return std::nullopt;
  return std::array<double, 2>{zmin, zmax};
}

// The first slot of a vertex position in a weld table of `slots` (a power of two) slots.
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
void weld_vertices(std::span<const profiles::Point3> vertices, unsigned threads, MeshWork& w) {
  const std::size_t vertex_count = vertices.size();
  std::size_t slots = 16;
  while (slots < 2 * vertex_count) slots *= 2;
  w.weld_table.assign(slots, kNoVertex);
  w.canonical.resize(vertex_count);
  const Parts parts = parts_of(vertex_count, threads);
  if (parts.count == 1) {
    for (std::size_t i = 0; i < vertex_count; ++i) {
      const profiles::Point3& v = vertices[i];
      for (std::size_t slot = weld_slot(v, slots);; slot = (slot + 1) & (slots - 1)) {
        const std::uint32_t there = w.weld_table[slot];
        if (there == kNoVertex) {
          w.weld_table[slot] = static_cast<std::uint32_t>(i);
          w.canonical[i] = static_cast<std::uint16_t>(i);
          break;
        }
        if (vertices[there] == v) {
          w.canonical[i] = static_cast<std::uint16_t>(there);
          break;
        }
      }
    }
    return;
  }
  std::uint32_t* table = w.weld_table.data();
  run_parts(threads, parts, [&](unsigned, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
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
        while (index < there &&
               !cell.compare_exchange_weak(there, index, std::memory_order_acq_rel)) {
        }
        break;
      }
    }
  });
  run_parts(threads, parts, [&](unsigned, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const profiles::Point3& v = vertices[i];
      for (std::size_t slot = weld_slot(v, slots);; slot = (slot + 1) & (slots - 1)) {
        const std::uint32_t there = table[slot];
        if (vertices[there] == v) {
          w.canonical[i] = static_cast<std::uint16_t>(there);
          break;
        }
      }
    }
  });
}

// Light from the viewer, a little above and to the left, turning with the view.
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
bool feature_edges(std::span<const profiles::Triangle> triangles, std::size_t vertex_count,
                   const Vec3& F, const EdgeReach& reach, double mid_depth, unsigned threads,
                   MeshWork& w, Scene& scene) {
  const auto valid = [&](std::size_t t) { return w.normals[t].valid; };
  const auto lower = [&](const profiles::Triangle& tri, int k) {
    return std::min(w.canonical[tri[k]], w.canonical[tri[(k + 1) % 3]]);
  };
  // Each part of the triangles counts its keys per lower vertex into a row of its own; the
  // vertices, in parts, then sum their rows into the buckets' starts and turn each row's count
  // into where that part's keys of the vertex go, so that a bucket holds its keys in triangle
  // order for every cut.
  const Parts tris = parts_of(triangles.size(), threads);
  w.part_counts.resize(std::size_t{tris.count} * vertex_count);
  const auto row_of = [&](unsigned part) { return w.part_counts.data() + part * vertex_count; };
  run_parts(threads, tris, [&](unsigned part, std::size_t begin, std::size_t end) {
    std::size_t* row = row_of(part);
    std::fill(row, row + vertex_count, 0);
    for (std::size_t t = begin; t < end; ++t) {
      if (!valid(t)) continue;
      for (int k = 0; k < 3; ++k) ++row[lower(triangles[t], k)];
    }
  });
  const Parts verts = parts_of(vertex_count, threads);
  run_parts(threads, verts, [&](unsigned part, std::size_t begin, std::size_t end) {
    std::size_t total = 0;
    for (unsigned k = 0; k < tris.count; ++k) {
      const std::size_t* row = row_of(k);
      for (std::size_t v = begin; v < end; ++v) total += row[v];
    }
    w.parts[part].first_item = total;
  });
  std::size_t key_count = 0;
  for (unsigned k = 0; k < verts.count; ++k) {
    key_count += std::exchange(w.parts[k].first_item, key_count);
  }
  w.bucket.resize(vertex_count + 1);
  w.bucket[vertex_count] = key_count;
  run_parts(threads, verts, [&](unsigned part, std::size_t begin, std::size_t end) {
    std::size_t at = w.parts[part].first_item;
    for (std::size_t v = begin; v < end; ++v) {
      w.bucket[v] = at;
      for (unsigned k = 0; k < tris.count; ++k) at += std::exchange(row_of(k)[v], at);
    }
  });
  w.keys.resize(key_count);
  run_parts(threads, tris, [&](unsigned part, std::size_t begin, std::size_t end) {
    std::size_t* cursor = row_of(part);
    for (std::size_t t = begin; t < end; ++t) {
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

  // Part k takes the buckets from the first lower vertex whose keys start at or after its share.
  const Parts shares = parts_of(key_count, threads);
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
  run_parts(threads, shares, [&](unsigned part, std::size_t, std::size_t) {
    PartWork& out = w.parts[part];
    out.spans.clear();
    out.closed = true;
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
    }
  });
  bool closed = key_count > 0;
  for (unsigned k = 0; k < shares.count; ++k) closed = closed && w.parts[k].closed;
  join_parts(threads, shares.count, w.parts, &PartWork::spans, scene.spans);
  return closed;
}

// The orientation of a closed mesh: the sign of its volume about the first valid vertex, 0 when
// the volume is too small to tell. The parts find each triangle's share; the sum runs in
// triangle order.
double mesh_orientation(const Mesh& mesh, unsigned threads, MeshWork& w) {
  const std::span<const Normal> normals = w.normals;
  std::size_t first = 0;
  while (!normals[first].valid) ++first;
  const profiles::Point3& p0 = mesh.vertices[mesh.triangles[first][0]];
  w.volume.resize(mesh.triangles.size());
  const Parts parts = parts_of(mesh.triangles.size(), threads);
  run_parts(threads, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
    double largest = 0;
    for (std::size_t t = begin; t < end; ++t) {
      if (!normals[t].valid) continue;
      Vec3 r[3];
      for (int k = 0; k < 3; ++k) {
        const profiles::Point3& v = mesh.vertices[mesh.triangles[t][k]];
        r[k] = {vertex_coord_mm(v.x, p0.x), vertex_coord_mm(v.y, p0.y),
                vertex_coord_mm(v.z, p0.z)};
        largest = std::max({largest, std::abs(r[k].x), std::abs(r[k].y), std::abs(r[k].z)});
      }
      w.volume[t] = dot(r[0], cross(r[1], r[2]));
    }
    w.parts[part].largest = largest;
  });
  double volume = 0;
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    if (normals[t].valid) volume += w.volume[t];
  }
  double largest = 0;
  for (unsigned k = 0; k < parts.count; ++k) largest = std::max(largest, w.parts[k].largest);
  if (std::abs(volume) > 1e-9 * largest * largest * largest) return volume > 0 ? 1 : -1;
  return 0;
}

// The face pass: a plane, fills and a colour for each valid triangle not culled, in increasing
// triangle order. Back faces of an oriented closed mesh are culled; back faces of others sit a
// little behind a coincident front face. The caller finds which triangles are drawn and asks
// their colours in order; the parts then make their planes and fills, which join in part order.
void setup_faces(const Mesh& mesh, const RasterStyle& style, const Projection& p,
                 const Frame& frame, double orientation, double range, double mid_depth,
                 unsigned threads, MeshWork& w, Scene& scene) {
  const Vec3& R = p.basis.right;
  const Vec3& U = p.basis.up;
  const Vec3& F = p.basis.forward;
  const Vec3 light = light_direction(p.basis);
  const std::size_t count = mesh.triangles.size();
  scene.colours.resize(count);
  w.drawn.resize(count);
  w.packed.resize(count);
  // In parts: which triangles are drawn; on the caller, their colours in increasing order.
  const Parts parts = parts_of(count, threads);
  run_parts(threads, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
    std::size_t drawn_count = 0;
    for (std::size_t t = begin; t < end; ++t) {
      const Normal& normal = w.normals[t];
      const bool drawn =
          normal.valid && !(orientation != 0 && orientation * dot(normal.n, F) < -1e-9);
      w.drawn[t] = drawn ? 1 : 0;
      drawn_count += drawn ? 1 : 0;
    }
    w.parts[part].first_plane = drawn_count;
  });
  std::size_t planes = 0;
  for (unsigned k = 0; k < parts.count; ++k) {
    planes += std::exchange(w.parts[k].first_plane, planes);
  }
  if (planes > 0) {
    HV_CHECK(static_cast<bool>(style.face_colour), "rasterize_mesh needs a face colour");
  }
  for (std::size_t t = 0; t < count; ++t) {
    if (w.drawn[t] != 0) w.packed[t] = style.face_colour(static_cast<std::uint32_t>(t));
  }
  scene.planes.resize(planes);
  run_parts(threads, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
    PartWork& out = w.parts[part];
    out.fills.clear();
    std::size_t plane = out.first_plane;
    for (std::size_t t = begin; t < end; ++t) {
      if (w.drawn[t] == 0) continue;
      const Vec3& n = w.normals[t].n;
      const double nf = dot(n, F);
      const profiles::Triangle& tri = mesh.triangles[t];
      const std::array<Projected, 3> v{centred(w.projected[tri[0]], mid_depth),
                                       centred(w.projected[tri[1]], mid_depth),
                                       centred(w.projected[tri[2]], mid_depth)};
      const double k = p.scale * nf;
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
      add_triangle_fills(v, static_cast<std::uint32_t>(plane), frame, out);
      const std::array<std::uint8_t, 3> rgb = shaded(w.packed[t], n, nf, light);
      scene.colours[t] = {rgb[0], rgb[1], rgb[2], 0};
      ++plane;
    }
  });
  join_parts(threads, parts.count, w.parts, &PartWork::fills, scene.fills);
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
  // The planes, fills and spans are written whole below; their vectors keep their sizes until
  // then, so that they zero only what they grow by.
  scene.colours.clear();
  const auto nothing = [&] {
    scene.planes.clear();
    scene.fills.clear();
    scene.spans.clear();
  };
  const std::optional<Projection> p = projection(request, frame);
  if (!p) return nothing();

  threads = std::clamp(threads, 1u, max_raster_threads());
  MeshWork& w = thread_mesh_work();
  if (w.parts.size() < threads) w.parts.resize(threads);
  const std::size_t vertex_count = std::min(request.vertices_nm.size(), kMaxVertices);
  const std::size_t triangle_count = std::min(request.triangles.size(), kMaxTriangles);
  const Mesh mesh{request.vertices_nm.first(vertex_count), request.triangles.first(triangle_count)};
  project_vertices(*p, mesh.vertices, threads, w.projected);
  const std::optional<std::array<double, 2>> depths = triangle_normals(mesh, threads, w);
  if (!depths) return nothing();

  // The depths are centred on zero before they reach the f32 map.
  const auto [zmin, zmax] = *depths;
  const double range = zmax - zmin;
  const double mid_depth = (zmin + zmax) / 2;

  weld_vertices(mesh.vertices, threads, w);
  const bool closed = feature_edges(mesh.triangles, vertex_count, p->basis.forward,
                                    edge_reach(*p, frame, range), mid_depth, threads, w, scene);
  const double facing = closed ? mesh_orientation(mesh, threads, w) : 0;
  setup_faces(mesh, style, *p, frame, facing, range, mid_depth, threads, w, scene);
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
  internal::setup_scene(request, style, frame, s.scene, threads);

  const internal::BandLayout layout = internal::band_layout(H, threads);
  internal::bin_scene(s.scene, layout, s.bins, threads);
  const internal::ImageMaps maps{W, H, s.depth.data(), image.triangle_ids.data(),
                                 image.rgba.data()};
  const internal::Ink ink{style.edge_rgb, style.alpha};
  s.covered.resize(layout.count);
  const std::function<void(unsigned)> band = [&](unsigned b) {
    const internal::BandRows rows = layout.rows(b);
    const internal::Touched touched = internal::raster_band(maps, s.scene, s.bins.fills_of(b), rows);
    s.covered[b] = internal::resolve_band(maps, s.scene, s.bins.spans_of(b), rows, touched, ink);
  };
  internal::BandPool::shared().run(threads, layout.count, band);
  for (const PixelBox& box : s.covered) image.covered = box_union(image.covered, box);
  return image;
}

}  // namespace hv::viewport
