/*
 * Matches a list of expanded occurrences against a preview frame and draws that frame in software
 * into colour and pick buffers. check_assembly_preview must come first: it builds the summary
 * whose order and colours run in step with the frame's items, and the other functions use the same
 * placement number to index it. draw_assembly_view fits the view to a box, projects each item's
 * vertices and hands the triangles to a Canvas, which keeps the nearest surface per pixel. A work
 * budget shared by all triangles bounds the cost, and running out of it gives an error instead of
 * a partial image.
 */
#include "workbench/viewport/assembly_draw.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "workbench/viewport/internal/convert.hpp"

namespace hv::viewport {
namespace {

constexpr const char* kIncomplete = "Incomplete placement index.";
constexpr const char* kOverlapping =
    "Too many overlapping surfaces at this zoom. Fit the view or isolate a part.";
// Slack for the inside test, so that rounding does not leave pixels on an edge shared by two
// triangles unclaimed. The 1.000000001 in the pixel loop is 1 plus this value; change them
// together.
constexpr double kEps = 1e-9;

// A screen vertex: pixel x, pixel y and depth (larger is nearer).
struct P3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Turns model axes into screen axes by yaw and then pitch, without perspective. Screen y grows
// downwards. With the default values (x, y, z) becomes (x, -z, -y): model z points up the screen
// and a smaller model y is nearer.
struct Projection {
  double sy = 0;
  double cy = 1;
  double sp = 0;
  double cp = 1;
  [[nodiscard]] P3 apply(double x, double y, double z) const {
    return {cy * x + sy * y, sp * sy * x - sp * cy * y - cp * z, cp * sy * x - cp * cy * y + sp * z};
  }
};

// ceil or floor of a pixel bound, clamped to [0, limit]; NaN gives 0.
std::int64_t bound(double v, std::uint64_t limit) {
  return internal::clamp_to_i64(v, 0, static_cast<std::int64_t>(limit));
}

// The negated test sends NaN to 0 as well. Both range tests come before the cast, because
// converting an out-of-range double to an integer is undefined.
std::uint8_t channel(double v) {
  const double r = internal::round_half_away(v);
  if (!(r > 0)) return 0;
  if (r >= 255) return 255;
  return static_cast<std::uint8_t>(r);
}

// The depth, colour and pick buffers share one row-major pixel index, y * width + x. A pick of 0
// means background.
class Canvas {
 public:
  // Depth starts at minus infinity, so the first surface with a finite depth wins its pixel.
  explicit Canvas(const AssemblyViewKey& key)
      : w_(key.width), h_(key.height), depth_(w_ * h_, -std::numeric_limits<double>::infinity()) {
    frame_.key = key;
    frame_.width = w_;
    frame_.height = h_;
    frame_.rgba.resize(w_ * h_ * 4);
    frame_.pick.assign(w_ * h_, 0);
    const auto& bg = key.dark ? kAssemblyBackgroundDark : kAssemblyBackgroundLight;
    for (std::size_t p = 0; p < w_ * h_; ++p) {
      frame_.rgba[4 * p] = bg[0];
      frame_.rgba[4 * p + 1] = bg[1];
      frame_.rgba[4 * p + 2] = bg[2];
      frame_.rgba[4 * p + 3] = 255;
    }
  }

  // The triangle rules; false when the budget runs out.
  bool triangle(const P3& a, const P3& b, const P3& c, const AssemblyColour& base,
                std::int32_t pick) {
    // Twice the signed area on screen. With y downwards a triangle facing the viewer comes out
    // negative: (0,0), (0,10), (10,0) gives -100. Triangles facing away, edge-on or holding NaN
    // are skipped, which counts as success.
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(area < -1e-12)) return true;
    // A pixel is covered by its centre, at index + 0.5, and the upper bounds are exclusive. A
    // triangle from x 2.2 to 5.6 gives columns 2 up to but not including 6, with centres 2.5 to
    // 5.5.
    const std::int64_t c0 = bound(std::ceil(std::min({a.x, b.x, c.x}) - 0.5), w_);
    const std::int64_t c1 = bound(std::floor(std::max({a.x, b.x, c.x}) + 0.5), w_);
    const std::int64_t r0 = bound(std::ceil(std::min({a.y, b.y, c.y}) - 0.5), h_);
    const std::int64_t r1 = bound(std::floor(std::max({a.y, b.y, c.y}) + 0.5), h_);
    if (c0 >= c1 || r0 >= r1) return true;
    // Each row is charged even if no pixel in it is covered, so tall slivers are not free.
    if (!pay(static_cast<std::uint64_t>(r1 - r0))) return false;

    // Shade once, with the normal turned to the viewer.
    const P3 e1{b.x - a.x, b.y - a.y, b.z - a.z};
    const P3 e2{c.x - a.x, c.y - a.y, c.z - a.z};
    P3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0) n = {-n.x / length, -n.y / length, -n.z / length};
    // A diffuse term and a narrow highlight from fixed directions. A surface square to the viewer
    // has d = 0.65 and h of about 0.22, so its base colour is scaled by 0.868 and gains about 6.
    const double d = std::max(0.0, -0.34 * n.x - 0.68 * n.y + 0.65 * n.z);
    const double h = std::pow(std::max(0.0, -0.17 * n.x - 0.38 * n.y + 0.91 * n.z), 16);
    std::array<std::uint8_t, 3> colour{};
    for (std::size_t i = 0; i < 3; ++i) colour[i] = channel(base[i] * (0.53 + 0.52 * d) + 27 * h);

    // u is the weight of corner b and v that of corner c. Dividing by the signed area makes both
    // positive inside, although the area is negative here.
    const auto u_at = [&](double px, double py) {
      return ((px - a.x) * (c.y - a.y) - (py - a.y) * (c.x - a.x)) / area;
    };
    const auto v_at = [&](double px, double py) {
      return ((py - a.y) * (b.x - a.x) - (px - a.x) * (b.y - a.y)) / area;
    };
    // The change of u and v per column, used only to find the span. The pixel loop works both out
    // afresh, so no rounding builds up along a row.
    const double du = (c.y - a.y) / area;
    const double dv = -(b.y - a.y) / area;
    const std::int64_t columns = c1 - c0;
    for (std::int64_t r = r0; r < r1; ++r) {
      const double py = static_cast<double>(r) + 0.5;
      const double px0 = static_cast<double>(c0) + 0.5;
      const double u0 = u_at(px0, py);
      const double v0 = v_at(px0, py);
      std::int64_t start = 0;
      std::int64_t end = columns;
      bool empty = false;
      // Inside means that u, v and 1 - u - v are all at least zero. Each is linear along the row,
      // so each trims one end of the span.
      for (const auto& [value, rate] : {std::pair{u0, du}, std::pair{v0, dv},
                                        std::pair{1 - u0 - v0, -(du + dv)}}) {
        // Constant along the row: it either rules out the whole row or restricts nothing.
        if (rate == 0) {
          if (value < -kEps) empty = true;
          continue;
        }
        // The column where this weight crosses the slack limit. The span is rounded outwards and
        // the exact test below decides. A weight of 0.5 falling by 0.1 per column crosses at 5, so
        // the end becomes 7 and column 5 is still tested.
        const double q = std::max(0.0, (-kEps - value) / rate);
        const std::int64_t f = internal::clamp_to_i64(std::floor(q), 0, columns + 2);
        if (rate > 0) {
          start = std::max(start, f);
        } else {
          end = std::min(end, f + 2);
        }
      }
      if (empty || start >= end) continue;
      if (!pay(static_cast<std::uint64_t>(end - start))) return false;
      for (std::int64_t i = c0 + start; i < c0 + end; ++i) {
        const double px = static_cast<double>(i) + 0.5;
        const double u = u_at(px, py);
        const double v = v_at(px, py);
        if (!(u >= -kEps && v >= -kEps && u + v <= 1.000000001)) continue;
        const double z = a.z + (b.z - a.z) * u + (c.z - a.z) * v;
        const std::size_t p = static_cast<std::size_t>(r) * w_ + static_cast<std::size_t>(i);
        // On equal depth the surface drawn first stays. Depth, pick and colour are written
        // together, so a pick names the placement that is visible at its pixel.
        if (!(z > depth_[p])) continue;
        depth_[p] = z;
        frame_.pick[p] = pick;
        frame_.rgba[4 * p] = colour[0];
        frame_.rgba[4 * p + 1] = colour[1];
        frame_.rgba[4 * p + 2] = colour[2];
      }
    }
    return true;
  }

  // Darkens every shown pixel whose left or upper neighbour shows something else.
  void outline() {
    // Compares picks and changes only colours, so darkening one pixel cannot affect the test of
    // the next.
    for (std::size_t y = 0; y < h_; ++y) {
      for (std::size_t x = 0; x < w_; ++x) {
        const std::size_t p = y * w_ + x;
        const std::int32_t id = frame_.pick[p];
        if (id == 0) continue;
        const bool edge = (x > 0 && frame_.pick[p - 1] != id) || (y > 0 && frame_.pick[p - w_] != id);
        if (!edge) continue;
        for (std::size_t k = 0; k < 3; ++k) {
          // The 0.5 makes the truncating cast round to nearest: 255 gives 189.2 and so 189.
          const double v = frame_.rgba[4 * p + k] * 0.74 + 0.5;
          frame_.rgba[4 * p + k] = static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, v)));
        }
      }
    }
  }

  // Moves the buffers out, so the canvas must not be drawn on afterwards.
  AssemblyFrame take() { return std::move(frame_); }

 private:
  // Compares before subtracting, as the unsigned budget would otherwise wrap round. A refused
  // charge leaves it unchanged.
  bool pay(std::uint64_t units) {
    if (budget_ < units) return false;
    budget_ -= units;
    return true;
  }

  // The width and height must stay declared before the depth buffer, which the constructor sizes
  // from them; members are initialised in declaration order.
  std::size_t w_;
  std::size_t h_;
  std::vector<double> depth_;
  std::uint64_t budget_ = kAssemblyDrawBudget;
  AssemblyFrame frame_;
};

}  // namespace

// No colour means that the shape is not drawn. check_assembly_preview uses this to tell drawable
// parts from other components.
std::optional<AssemblyColour> part_colour(const records::Shape& shape) {
  if (std::holds_alternative<records::shapes::Block>(shape)) return kBlockColour;
  if (std::holds_alternative<records::shapes::Plate>(shape)) return kPlateColour;
  if (std::holds_alternative<records::shapes::Pin>(shape)) return kPinColour;
  return std::nullopt;
}

std::expected<AssemblySummary, std::string> check_assembly_preview(
    const std::vector<placement::ExpandedOccurrence>& occurrences, const records::Model& model,
    const placement::PreviewFrame& frame) {
  if (frame.missing != 0) {
    return std::unexpected(fmt::format(
        "{} unresolved placements. Reduce the assembly before opening the view.", frame.missing));
  }
  std::uint64_t triangles = 0;
  for (const placement::FrameItem& item : frame.items) {
    // Counts placements, not distinct surfaces: a part of 1,000 triangles placed 50 times adds
    // 50,000.
    if (item.surface) triangles += item.surface->triangles.size();
    if (triangles > kMaxPlacedTriangles) {
      return std::unexpected("The view exceeds six million placed triangles.");
    }
  }
  // Holds drawable components only. With duplicate ids the first colour is kept.
  std::map<std::string, AssemblyColour, std::less<>> index;
  for (const records::Component& c : model.components) {
    if (const auto colour = part_colour(c.shape)) index.emplace(c.id, *colour);
  }
  if (occurrences.empty() || index.empty()) return std::unexpected(kIncomplete);
  AssemblySummary s;
  std::size_t p = 0;
  // Walks both lists in step. Occurrences without a drawable shape are passed over, and every
  // other one must equal the next frame item. If the first of three is not drawable, order becomes
  // {1, 2} and p ends at 2.
  for (std::size_t i = 0; i < occurrences.size(); ++i) {
    const placement::ExpandedOccurrence& o = occurrences[i];
    const auto entry = index.find(o.id);
    if (entry == index.end()) continue;
    if (p >= frame.items.size()) return std::unexpected("The placement index and preview disagree.");
    const placement::FrameItem& item = frame.items[p];
    if (item.id != o.id || item.transform.rotation != o.transform.rotation ||
        item.transform.translation_nm != o.transform.translation_nm || item.bounds != o.bounds) {
      return std::unexpected("The placement index and preview disagree.");
    }
    s.order.push_back(i);
    s.colours.push_back(entry->second);
    ++p;
  }
  // Frame items left over have no occurrence to belong to, and an empty match leaves nothing to
  // show.
  if (p != frame.items.size() || p == 0) return std::unexpected(kIncomplete);
  s.layout_sha256 = frame.layout_sha256;
  s.occurrences = occurrences;
  // This box frames the whole view, so the first occurrence has to enclose the others.
  s.bounds = occurrences.front().bounds;
  s.part_definitions = index.size();
  s.placed_triangles = triangles;
  return s;
}

std::string placement_path_text(const AssemblySummary& summary, std::size_t placement) {
  if (placement >= summary.order.size()) return {};
  std::vector<const placement::ExpandedOccurrence*> chain;
  std::optional<std::size_t> at = summary.order[placement];
  // Follows the parent links from the placement to the root. The limit on the chain's length ends
  // the walk if the links form a loop.
  while (at && *at < summary.occurrences.size() && chain.size() <= summary.occurrences.size()) {
    chain.push_back(&summary.occurrences[*at]);
    at = summary.occurrences[*at].parent;
  }
  std::string text;
  // Written root first: the root by its id and each level below by its slot, as in "frame / left /
  // bolt".
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const placement::ExpandedOccurrence& o = **it;
    if (it == chain.rbegin()) {
      text = o.id;
    } else {
      text += " / ";
      text += o.slot.value_or(std::string());
    }
  }
  return text;
}

std::expected<AssemblyFrame, std::string> draw_assembly_view(
    const AssemblySummary& summary, const placement::PreviewFrame& frame,
    const AssemblyViewKey& key, const std::function<bool()>& listening) {
  Canvas canvas(key);
  // A selection past the end falls back to the whole box here, and the loop below then draws no
  // item, leaving plain background.
  const bool isolated = key.isolate && key.selection && *key.selection < summary.order.size();
  const placement::Bounds& box =
      isolated ? summary.occurrences[summary.order[*key.selection]].bounds : summary.bounds;
  // Each bound becomes a double before the addition, so two large integers cannot overflow.
  const auto mid = [&](std::size_t k) {
    return (static_cast<double>(box.min_nm[k]) + static_cast<double>(box.max_nm[k])) / 2;
  };
  const double cx = mid(0);
  const double cy_ = mid(1);
  const double cz = mid(2);
  const auto extent = [&](std::size_t k) {
    return static_cast<double>(box.max_nm[k]) - static_cast<double>(box.min_nm[k]);
  };
  constexpr double kRadians = 0.017453292519943295;
  Projection pr;
  pr.sy = std::sin(key.yaw_deg * kRadians);
  pr.cy = std::cos(key.yaw_deg * kRadians);
  pr.sp = std::sin(key.pitch_deg * kRadians);
  pr.cp = std::cos(key.pitch_deg * kRadians);
  const double dx = extent(0);
  const double dy = extent(1);
  const double dz = extent(2);
  // Width and height of the turned box on screen, from the absolute share of each side. The floor
  // of 1 nm keeps a flat box from causing a division by zero.
  const double ex = std::max(1.0, std::abs(pr.cy * dx) + std::abs(pr.sy * dy));
  const double ey =
      std::max(1.0, std::abs(pr.sp * pr.sy * dx) + std::abs(pr.sp * pr.cy * dy) + std::abs(pr.cp * dz));
  const auto w = static_cast<double>(key.width);
  const auto h = static_cast<double>(key.height);
  // Pixels per nanometre. At zoom 1 the box fills 92% of the tighter direction: 100 mm across 1000
  // pixels is drawn 920 pixels wide.
  const double s = std::min(w / ex, h / ey) * 0.92 * key.zoom;
  // Pan is a fraction of the view: 0.1 on a width of 1000 puts the box centre at 400.
  const double ox = (0.5 - key.pan_x) * w;
  const double oy = (0.5 - key.pan_y) * h;

  std::vector<P3> points;
  const std::size_t count = std::min(frame.items.size(), summary.colours.size());
  for (std::size_t j = 0; j < count; ++j) {
    // Asked once per placement, so a closed preview stops the work between items.
    if (!listening()) return std::unexpected("Preview closed.");
    if (key.isolate && (!key.selection || *key.selection != j)) continue;
    const placement::FrameItem& item = frame.items[j];
    if (!item.surface) return std::unexpected("Unresolved geometry.");
    const auto& t = item.transform.translation_nm;
    const P3 o = pr.apply(static_cast<double>(t[0]) - cx, static_cast<double>(t[1]) - cy_,
                          static_cast<double>(t[2]) - cz);
    const P3 origin{o.x * s + ox, o.y * s + oy, o.z * s};
    std::array<P3, 3> axes;
    for (std::size_t k = 0; k < 3; ++k) {
      // Rotates the three unit axes with no translation. The vertices are then combined from these
      // axes, which saves a transform call for each one.
      placement::Point unit{};
      unit[k] = 1;
      const auto turned = placement::apply_transform({item.transform.rotation, {0, 0, 0}}, unit);
      if (!turned) return std::unexpected(turned.error().message());
      const P3 a = pr.apply(static_cast<double>((*turned)[0]), static_cast<double>((*turned)[1]),
                            static_cast<double>((*turned)[2]));
      // The scale is per nanometre and the vertices are in picometres, hence the 0.001.
      axes[k] = {a.x * s * 0.001, a.y * s * 0.001, a.z * s * 0.001};
    }
    points.clear();
    for (const profiles::Point3& v : item.surface->vertices_pm) {
      const auto vx = static_cast<double>(v.x);
      const auto vy = static_cast<double>(v.y);
      const auto vz = static_cast<double>(v.z);
      points.push_back({origin.x + vx * axes[0].x + vy * axes[1].x + vz * axes[2].x,
                        origin.y + vx * axes[0].y + vy * axes[1].y + vz * axes[2].y,
                        origin.z + vx * axes[0].z + vy * axes[1].z + vz * axes[2].z});
    }
    const AssemblyColour& base =
        key.selection && *key.selection == j ? kSelectedColour : summary.colours[j];
    // One more than the placement number, as 0 is background. Subtract 1 before using a pick as an
    // index into the summary.
    const auto pick = static_cast<std::int32_t>(j + 1);
    for (const profiles::Triangle& tri : item.surface->triangles) {
      if (tri[0] >= points.size() || tri[1] >= points.size() || tri[2] >= points.size()) continue;
      if (!canvas.triangle(points[tri[0]], points[tri[1]], points[tri[2]], base, pick)) {
        return std::unexpected(kOverlapping);
      }
    }
  }
  // Needs the finished pick buffer: outlining earlier would darken borders that a nearer part
  // later covers.
  canvas.outline();
  return canvas.take();
}

}  // namespace hv::viewport
