#include "workbench/viewport/internal/raster_stages.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/check.hpp"
#include "workbench/viewport/internal/band_pool.hpp"
#include "workbench/viewport/internal/convert.hpp"

namespace hv::viewport::internal {

namespace {

constexpr float kFar = -std::numeric_limits<float>::infinity();
static_assert(std::endian::native == std::endian::little, "pixels are stored as r | g << 8 | ...");

// Triangles at most this many columns wide, and four times as tall, are filled column by column.
constexpr std::int64_t kNarrowColumns = 16;
static_assert(kNarrowColumns < 128, "a narrow triangle's columns are counted in a byte");

// The exact column bound of one triangle edge, stepped a row at a time: at row r the first
// column whose centre lies at or right of the edge, ceil(((xa − 128)·dy + (256r + 128 − ya)·dx)
// / (256·dy)), kept as that ceiling and a remainder in (−den, 0] so each step needs no division.
struct EdgeWalk {
  std::int64_t col = 0;
  std::int64_t rem = 0;
  std::int64_t q_step = 0;
  std::int64_t r_step = 0;
  std::int64_t den = 1;

  void start(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::int64_t row) {
    const std::int64_t dy = yb - ya;
    const std::int64_t dx = xb - xa;
    den = 256 * dy;
    const std::int64_t n = (xa - 128) * dy + (256 * row + 128 - ya) * dx;
    col = floor_div(n, den);
    rem = n - col * den;
    if (rem != 0) {
      ++col;
      rem -= den;
    }
    q_step = floor_div(256 * dx, den);
    r_step = 256 * dx - q_step * den;
  }
  [[nodiscard]] std::int64_t column() const { return col; }
  void next() {
    col += q_step;
    rem += r_step;
    if (rem > 0) {
      ++col;
      rem -= den;
    }
  }
};

// Rows [row_begin, row_end) of one part of a triangle, between the two edge walks. The walks and
// the touched rows are worked on in locals: stores through the maps could otherwise alias them,
// and their reloads would cost more than the row itself on a sliver that covers no pixel.
void fill_part(const ImageMaps& m, const Plane& plane, EdgeWalk& left_walk, EdgeWalk& right_walk,
               std::int64_t row_begin, std::int64_t row_end, Touched& touched) {
  const auto width = static_cast<std::int64_t>(m.width);
  EdgeWalk left = left_walk;
  EdgeWalk right = right_walk;
  float* const depth_map = m.depth;
  std::int32_t* const id_map = m.ids;
  const std::int32_t id = plane.id;
  const double dzdx = plane.dzdx;
  const double zlo = plane.zlo;
  const double zhi = plane.zhi;
  std::int64_t first = -1;
  std::int64_t last = -1;
  for (std::int64_t r = row_begin; r < row_end; ++r) {
    const std::int64_t c0 = std::max<std::int64_t>(left.column(), 0);
    const std::int64_t c1 = std::min(right.column(), width);
    left.next();
    right.next();
    if (c0 >= c1) continue;
    if (first < 0) first = r;
    last = r;
    double z = (static_cast<double>(r) + 0.5 - plane.y0) * plane.dzdy +
               ((static_cast<double>(c0) + 0.5 - plane.x0) * dzdx + plane.z0);
    const std::size_t row = static_cast<std::size_t>(r) * m.width;
    float* depth = depth_map + row;
    std::int32_t* ids = id_map + row;
    for (std::int64_t c = c0; c < c1; ++c) {
      const float zf = static_cast<float>(std::clamp(z, zlo, zhi));
      if (zf > depth[c]) {
        depth[c] = zf;
        ids[c] = id;
      }
      z += dzdx;
    }
  }
  left_walk = left;
  right_walk = right;
  if (first >= 0) {
    touched.first = std::min(touched.first, first);
    touched.end = std::max(touched.end, last + 1);
  }
}

// Narrows the rows [lo, hi) of column centre X to those inside one edge's half plane: right of
// (or on) a left edge, strictly left of a right edge. The triangle is convex, so its span at a
// row is bounded by the nearest of these lines, and each edge's line may be applied at every row
// of the triangle. With u = Y − ya and A = (X − xa)·dy the left condition is u·dx <= A, the
// right one u·dx > A.
void clip_column(std::int64_t X, std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb,
                 bool left_edge, std::int64_t& lo, std::int64_t& hi) {
  const std::int64_t dy = yb - ya;
  const std::int64_t dx = xb - xa;
  const std::int64_t A = (X - xa) * dy;
  // Rows of the centre offsets u: 256r + 128 − ya = u.
  const auto row_at_least = [&](std::int64_t u) { return ceil_div(u + ya - 128, 256); };
  const auto row_at_most = [&](std::int64_t u) { return floor_div(u + ya - 128, 256); };
  if (dx == 0) {
    if (left_edge ? A < 0 : A >= 0) hi = lo;
    return;
  }
  if (left_edge) {
    if (dx > 0) {
      hi = std::min(hi, row_at_most(floor_div(A, dx)) + 1);
    } else {
      lo = std::max(lo, row_at_least(ceil_div(A, dx)));
    }
  } else {
    if (dx > 0) {
      lo = std::max(lo, row_at_least(floor_div(A, dx) + 1));
    } else {
      hi = std::min(hi, row_at_most(ceil_div(A, dx) - 1) + 1);
    }
  }
}

// The same pixels as the row walk, found from the covered rows of each column: a tall, narrow
// triangle then costs its pixels rather than its rows. The depth of each row still starts at
// the row's first covered pixel and steps to the right.
void fill_columns(const ImageMaps& m, const Plane& plane, const FillTriangle& f,
                  std::int64_t row_begin, std::int64_t row_end, Touched& touched) {
  const std::int64_t c_first = std::max<std::int64_t>(f.column_first, 0);
  const std::int64_t c_end =
      std::min<std::int64_t>(f.column_end, static_cast<std::int64_t>(m.width));
  // Written for every column before they are read; left unset, as zeroing them costs more.
  std::array<std::int64_t, kNarrowColumns> lo;
  std::array<std::int64_t, kNarrowColumns> hi;
  std::int64_t all_lo = row_end;
  std::int64_t all_hi = row_begin;
  const bool long_left = !f.long_edge_right;
  for (std::int64_t c = c_first; c < c_end; ++c) {
    const std::int64_t X = 256 * c + 128;
    std::int64_t l = row_begin;
    std::int64_t h = row_end;
    clip_column(X, f.x[0], f.y[0], f.x[2], f.y[2], long_left, l, h);
    if (f.y[1] > f.y[0]) clip_column(X, f.x[0], f.y[0], f.x[1], f.y[1], !long_left, l, h);
    if (f.y[2] > f.y[1]) clip_column(X, f.x[1], f.y[1], f.x[2], f.y[2], !long_left, l, h);
    lo[c - c_first] = l;
    hi[c - c_first] = h;
    if (l < h) {
      all_lo = std::min(all_lo, l);
      all_hi = std::max(all_hi, h);
    }
  }
  const std::int64_t n = c_end - c_first;
  // Each row's first covered column, found column by column: a scan along each row would stop
  // at a column no predictor can tell.
  std::array<std::int8_t, kMaxImageSide> first_column;  // by row from all_lo
  std::int8_t* const first_of = first_column.data();
  if (all_lo < all_hi) {
    std::fill(first_of, first_of + (all_hi - all_lo), static_cast<std::int8_t>(n));
  }
  for (std::int64_t k = n - 1; k >= 0; --k) {
    if (lo[k] < hi[k]) {
      std::fill(first_of + (lo[k] - all_lo), first_of + (hi[k] - all_lo),
                static_cast<std::int8_t>(k));
    }
  }
  for (std::int64_t r = all_lo; r < all_hi; ++r) {
    std::int64_t k = first_of[r - all_lo];
    if (k == n) continue;
    touched.first = std::min(touched.first, r);
    touched.end = std::max(touched.end, r + 1);
    const std::int64_t c0 = c_first + k;
    double z = (static_cast<double>(r) + 0.5 - plane.y0) * plane.dzdy +
               ((static_cast<double>(c0) + 0.5 - plane.x0) * plane.dzdx + plane.z0);
    const std::size_t row = static_cast<std::size_t>(r) * m.width;
    for (; k < n && lo[k] <= r && r < hi[k]; ++k) {
      const std::size_t p = row + static_cast<std::size_t>(c_first + k);
      const float zf = static_cast<float>(std::clamp(z, plane.zlo, plane.zhi));
      if (zf > m.depth[p]) {
        m.depth[p] = zf;
        m.ids[p] = plane.id;
      }
      z += plane.dzdx;
    }
  }
}

// Rows [row_begin, row_end) of one fill triangle.
void fill_rows(const ImageMaps& m, const Plane& plane, const FillTriangle& f,
               std::int64_t row_begin, std::int64_t row_end, Touched& touched) {
  const std::int64_t columns = std::int64_t{f.column_end} - f.column_first;
  if (columns <= kNarrowColumns && 4 * columns < std::int64_t{f.row_end} - f.row_first) {
    fill_columns(m, plane, f, row_begin, row_end, touched);
    return;
  }
  EdgeWalk long_edge;
  long_edge.start(f.x[0], f.y[0], f.x[2], f.y[2], row_begin);
  EdgeWalk short_edge;
  const std::int64_t mid = std::clamp<std::int64_t>(f.row_mid, row_begin, row_end);
  EdgeWalk& left = f.long_edge_right ? short_edge : long_edge;
  EdgeWalk& right = f.long_edge_right ? long_edge : short_edge;
  if (row_begin < mid) {
    short_edge.start(f.x[0], f.y[0], f.x[1], f.y[1], row_begin);
    fill_part(m, plane, left, right, row_begin, mid, touched);
  }
  if (mid < row_end) {
    short_edge.start(f.x[1], f.y[1], f.x[2], f.y[2], mid);
    fill_part(m, plane, left, right, mid, row_end, touched);
  }
}

// Draws one edge span's pixels in the band. The span, the maps and the painted box are worked on
// in locals: the byte stores of the pixels could alias anything the loop would otherwise reload.
void draw_edge_rows(const ImageMaps& m, Ink ink, const EdgeSpan& span, BandRows rows,
                    PixelBox& covered) {
  const EdgeSpan e = span;
  const std::size_t width = m.width;
  const std::int32_t* const ids = m.ids;
  const float* const depth = m.depth;
  std::uint8_t* const rgba = m.rgba;
  const std::uint32_t ink_px = std::uint32_t{ink.edge_rgb[0]} |
                               std::uint32_t{ink.edge_rgb[1]} << 8 |
                               std::uint32_t{ink.edge_rgb[2]} << 16 | std::uint32_t{ink.alpha} << 24;
  const auto minor_limit = static_cast<std::int64_t>(e.major_x ? m.height : m.width);
  std::int64_t j_first = e.j_first;
  std::int64_t j_end = e.j_end;
  if (!e.major_x) {
    j_first = std::max(j_first, rows.begin);
    j_end = std::min(j_end, rows.end);
  }
  // From one minor position to the next in the maps, and from one major position to the next.
  const std::size_t minor_step = e.major_x ? width : 1;
  const std::size_t major_step = e.major_x ? 1 : width;
  // The painted pixels' bounds along the major and the minor axis.
  std::int64_t j_lo = std::numeric_limits<std::int64_t>::max();
  std::int64_t j_hi = -1;
  std::int64_t i_lo = std::numeric_limits<std::int64_t>::max();
  std::int64_t i_hi = -1;
  for (std::int64_t j = j_first; j < j_end; ++j) {
    const double u =
        e.length > 0 ? std::clamp((static_cast<double>(j) + 0.5 - e.s_major) / e.length, 0.0, 1.0)
                     : 0.0;
    const double c = e.s_minor + u * (e.e_minor - e.s_minor);
    std::int64_t i_first =
        std::max<std::int64_t>(0, ceil_to_i64(c - e.half_minor - 0.5, INT32_MIN, INT32_MAX));
    std::int64_t i_end =
        std::min(minor_limit, ceil_to_i64(c + e.half_minor - 0.5, INT32_MIN, INT32_MAX));
    if (e.major_x) {
      i_first = std::max(i_first, rows.begin);
      i_end = std::min(i_end, rows.end);
    }
    if (i_first >= i_end) continue;
    const auto z = static_cast<float>(e.s_depth + u * (e.e_depth - e.s_depth) + e.bias);
    std::size_t p = static_cast<std::size_t>(i_first) * minor_step +
                    static_cast<std::size_t>(j) * major_step;
    for (std::int64_t i = i_first; i < i_end; ++i, p += minor_step) {
      const std::int32_t id = ids[p];
      if (id == e.a || id == e.b || z >= depth[p]) {
        std::memcpy(rgba + 4 * p, &ink_px, 4);
        i_lo = std::min(i_lo, i);
        i_hi = std::max(i_hi, i);
        j_lo = std::min(j_lo, j);
        j_hi = j;
      }
    }
  }
  if (j_hi < 0) return;
  const auto lo = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
  const auto hi = [](std::int64_t v) { return static_cast<std::uint64_t>(v) + 1; };
  const PixelBox painted = e.major_x ? PixelBox{lo(j_lo), lo(i_lo), hi(j_hi), hi(i_hi)}
                                     : PixelBox{lo(i_lo), lo(j_lo), hi(i_hi), hi(j_hi)};
  covered = {std::min(covered.x0, painted.x0), std::min(covered.y0, painted.y0),
             std::max(covered.x1, painted.x1), std::max(covered.y1, painted.y1)};
}

// About this many pixels of each map fit in a core's own cache together.
constexpr std::size_t kChunkPixels = 24576;

// The edges of one band in the order the resolve draws them, by the chunk of rows holding
// their last row; kept between calls on the same thread.
struct EdgeOrder {
  std::vector<std::size_t> start;  // chunk k's edges are spans[start[k], start[k + 1])
  std::vector<std::size_t> cursor;
  std::vector<std::uint32_t> spans;
};

EdgeOrder& thread_edge_order() {
  thread_local EdgeOrder order;
  return order;
}

// Lists each item's index in every band it reaches, in item order: each part of the items
// counts its items per band into a row of its own; the counts, band by band and part by part,
// become where each part's indices of a band go (start[b] where band b's begin), and the parts
// then write them. row_band maps image rows to bands, a lookup where a division per item would
// cost more than the binning.
template <typename Item>
void bin_rows(std::span<const Item> items, std::span<const std::uint32_t> row_band,
              unsigned threads, std::vector<std::size_t>& start, std::vector<std::uint32_t>& index,
              std::vector<std::size_t>& counts) {
  HV_CHECK(items.size() < (std::size_t{1} << 32), "a scene's bins hold 32-bit indices");
  const std::size_t bands = row_band.back() + std::size_t{1};
  const Parts parts = parts_of(items.size(), threads);
  counts.resize(parts.count * bands);
  const auto row_of = [&](unsigned part) { return counts.data() + part * bands; };
  run_parts(threads, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
    std::size_t* row = row_of(part);
    std::fill(row, row + bands, 0);
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint32_t last = row_band[items[i].row_end - 1];
      for (std::uint32_t b = row_band[items[i].row_first]; b <= last; ++b) ++row[b];
    }
  });
  start.resize(bands + 1);
  std::size_t at = 0;
  for (std::size_t b = 0; b < bands; ++b) {
    start[b] = at;
    for (unsigned k = 0; k < parts.count; ++k) at += std::exchange(row_of(k)[b], at);
  }
  start[bands] = at;
  index.resize(at);
  run_parts(threads, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
    std::size_t* cursor = row_of(part);
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint32_t last = row_band[items[i].row_end - 1];
      for (std::uint32_t b = row_band[items[i].row_first]; b <= last; ++b) {
        index[cursor[b]++] = static_cast<std::uint32_t>(i);
      }
    }
  });
}

}  // namespace

BandLayout band_layout(std::uint64_t height, unsigned threads) {
  return {height, static_cast<unsigned>(std::min<std::uint64_t>(
                      height, threads == 1 ? 1 : 3 * std::uint64_t{threads}))};
}

void bin_scene(const Scene& scene, const BandLayout& layout, Bins& bins, unsigned threads) {
  bins.row_band.resize(layout.height);
  for (unsigned b = 0; b < layout.count; ++b) {
    const BandRows rows = layout.rows(b);
    std::fill(bins.row_band.begin() + rows.begin, bins.row_band.begin() + rows.end, b);
  }
  bin_rows<FillTriangle>(scene.fills, bins.row_band, threads, bins.fill_start, bins.fills,
                         bins.part_counts);
  bin_rows<EdgeSpan>(scene.spans, bins.row_band, threads, bins.span_start, bins.spans,
                     bins.part_counts);
}

Touched raster_band(const ImageMaps& maps, const Scene& scene, std::span<const std::uint32_t> fills,
                    BandRows rows) {
  const std::size_t first = static_cast<std::size_t>(rows.begin) * maps.width;
  const std::size_t end = static_cast<std::size_t>(rows.end) * maps.width;
  std::fill(maps.depth + first, maps.depth + end, kFar);
  std::fill(maps.ids + first, maps.ids + end, -1);
  Touched touched{rows.end, rows.begin};
  for (const std::uint32_t i : fills) {
    const FillTriangle& f = scene.fills[i];
    const std::int64_t r0 = std::max<std::int64_t>(f.row_first, rows.begin);
    const std::int64_t r1 = std::min<std::int64_t>(f.row_end, rows.end);
    if (r0 < r1) fill_rows(maps, scene.planes[f.plane], f, r0, r1, touched);
  }
  return touched;
}

PixelBox resolve_band(const ImageMaps& maps, const Scene& scene,
                      std::span<const std::uint32_t> spans, BandRows rows, Touched touched,
                      Ink ink) {
  // Read once: the byte stores below could alias anything the loop would otherwise reload.
  const std::size_t width = maps.width;
  const std::int32_t* ids = maps.ids;
  std::uint8_t* rgba = maps.rgba;
  const std::array<std::uint8_t, 4>* colours = scene.colours.data();
  const std::size_t colour_count = scene.colours.size();
  const std::int64_t faces_first = std::clamp(touched.first, rows.begin, rows.end);
  const std::int64_t faces_end = std::clamp(touched.end, faces_first, rows.end);
  const auto clear = [&](std::size_t p0, std::size_t p1) {
    if (p0 < p1) std::memset(rgba + 4 * p0, 0, 4 * (p1 - p0));
  };
  const std::uint32_t alpha = std::uint32_t{ink.alpha} << 24;
  PixelBox covered{width, static_cast<std::uint64_t>(rows.end), 0, 0};
  const auto colour_row = [&](std::int64_t r) {
    const std::size_t row = static_cast<std::size_t>(r) * width;
    if (r < faces_first || r >= faces_end) return clear(row, row + width);
    // The row's first and last face pixels: outside them the row is empty.
    std::size_t first = 0;
    while (first < width && static_cast<std::uint32_t>(ids[row + first]) >= colour_count) ++first;
    if (first == width) return clear(row, row + width);
    std::size_t last = width - 1;
    while (static_cast<std::uint32_t>(ids[row + last]) >= colour_count) --last;
    covered.x0 = std::min(covered.x0, first);
    covered.x1 = std::max(covered.x1, last + 1);
    covered.y0 = std::min(covered.y0, static_cast<std::uint64_t>(r));
    covered.y1 = std::max(covered.y1, static_cast<std::uint64_t>(r) + 1);
    clear(row, row + first);
    for (std::size_t c = first; c <= last; ++c) {
      // One store a pixel, r g b a in memory order; a negative id wraps past every colour.
      const auto id = static_cast<std::uint32_t>(ids[row + c]);
      std::uint32_t px = 0;
      if (id < colour_count) {
        std::memcpy(&px, &colours[id], 4);
        px = (px & 0xffffffu) | alpha;
      }
      std::memcpy(rgba + 4 * (row + c), &px, 4);
    }
    clear(row + last + 1, row + width);
  };
  // The rows go in chunks that fit in the core's cache beside their maps; after each chunk come
  // the edges whose last row lies in it, while the rows they paint are still cached. An edge
  // reads only the maps and every edge writes the same ink, so their order changes no pixel.
  const std::int64_t chunk_rows =
      std::max<std::int64_t>(8, static_cast<std::int64_t>(kChunkPixels / width));
  const auto chunk_of = [&](const EdgeSpan& e) {
    const std::int64_t last = std::clamp<std::int64_t>(e.row_end - 1, rows.begin, rows.end - 1);
    return static_cast<std::size_t>((last - rows.begin) / chunk_rows);
  };
  const auto chunks =
      static_cast<std::size_t>((rows.end - rows.begin + chunk_rows - 1) / chunk_rows);
  EdgeOrder& order = thread_edge_order();
  order.start.assign(chunks + 1, 0);
  for (const std::uint32_t i : spans) ++order.start[chunk_of(scene.spans[i]) + 1];
  for (std::size_t k = 0; k < chunks; ++k) order.start[k + 1] += order.start[k];
  order.spans.resize(spans.size());
  order.cursor.assign(order.start.begin(), order.start.end() - 1);
  for (const std::uint32_t i : spans) order.spans[order.cursor[chunk_of(scene.spans[i])]++] = i;
  for (std::size_t k = 0; k < chunks; ++k) {
    const std::int64_t r0 = rows.begin + static_cast<std::int64_t>(k) * chunk_rows;
    const std::int64_t r1 = std::min(rows.end, r0 + chunk_rows);
    for (std::int64_t r = r0; r < r1; ++r) colour_row(r);
    for (std::size_t n = order.start[k]; n < order.start[k + 1]; ++n) {
      draw_edge_rows(maps, ink, scene.spans[order.spans[n]], rows, covered);
    }
  }
  return covered.empty() ? PixelBox{} : covered;
}

}  // namespace hv::viewport::internal
