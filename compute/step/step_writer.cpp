/*
 * Builds the text of a STEP file in one growing string, an entity at a time, and returns each
 * entity's number so that later entities can refer to it. Fixed-point formatters turn integer
 * lengths into millimetre text, and the write_ functions stack points and directions into
 * placements, curves, edges, bounds and faces. Control runs bottom up: a caller constructs a
 * StepWriter, writes its faces, then hands the writer and the face numbers to write_part_tail,
 * which adds the closing entities and takes the text out. The writer's counter, frame and cached
 * 2D context are the state these calls share, so the order of calls decides the numbering. A
 * separate group computes angles in integer arithmetic, scaled by 2^62, for parameter curves.
 */
#include "compute/step/step_writer.hpp"

#include <algorithm>

#include "platform/check.hpp"
#include "platform/unicode.hpp"

namespace {

// Sign, v / scale, ".", then the remainder's `digits` digits without their trailing zeros.
fmt::appender write_fixed(fmt::appender out, bool negative, std::uint64_t magnitude,
                          std::uint64_t scale, int digits) {
  // A 64-bit number has at most 20 digits, so sign, whole part, point and the 10 decimals of the
  // longest caller need no more than 32 characters.
  char text[48];
  char* end = text;
  if (negative) *end++ = '-';
  const fmt::format_int whole(magnitude / scale);
  end = std::copy(whole.data(), whole.data() + whole.size(), end);
  *end++ = '.';
  // `scale` must be 10 to the power `digits`. With 10000000 and 7, a magnitude of 125000005 splits
  // into 12 and 5000005 and gives "12.5000005".
  std::uint64_t fraction = magnitude % scale;
  if (fraction != 0) {
    char* const first = end;
    end += digits;
    // Filling from the right keeps the leading zeros of the fraction: 5 with 7 digits becomes
    // "0000005".
    for (char* at = end; at != first;) {
      *--at = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    while (end[-1] == '0') --end;
  }
  return std::copy(text, end, out);
}

// The negation happens in unsigned arithmetic because the lowest int64 has no positive
// counterpart; it comes out as 9223372036854775808 instead of overflowing.
std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

}  // namespace

fmt::appender fmt::formatter<hv::step::MmHalfNm>::format(hv::step::MmHalfNm v,
                                                         fmt::format_context& ctx) const {
  // Half a nanometre is 5 units of 10^-7 mm, hence the factor 5 with 7 decimals: a value of 3
  // becomes 15 and prints "0.0000015". The product fits 64 bits for magnitudes up to
  // 3689348814741910323. The sign is passed separately, since the magnitude has lost it.
  return write_fixed(ctx.out(), v.value < 0, magnitude(v.value) * 5, 10000000, 7);
}

fmt::appender fmt::formatter<hv::step::MmE10>::format(hv::step::MmE10 v,
                                                      fmt::format_context& ctx) const {
  return write_fixed(ctx.out(), v.value < 0, magnitude(v.value), 10000000000, 10);
}

fmt::appender fmt::formatter<hv::step::StepString>::format(hv::step::StepString s,
                                                           fmt::format_context& ctx) const {
  auto out = ctx.out();
  for (const char c : s.text) {
    // Writes the character once here and once more below, which doubles it. An undoubled
    // apostrophe would end the STEP string early.
    if (c == '\'' || c == '\\') *out++ = c;
    *out++ = c;
  }
  return out;
}

fmt::appender fmt::formatter<hv::step::StepRef>::format(hv::step::StepRef r,
                                                        fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "#{}", r.number);
}

namespace hv::step {
namespace {

constexpr StepDirection kUp{0, 0, 1};
constexpr StepDirection kDown{0, 0, -1};
constexpr StepDirection kXAxis{1, 0, 0};

// The scale of the fixed-point angles: a stored value of 2^62 means 1 radian. Adding kHalf62
// before dividing by kOne62 rounds to the nearest unit instead of down.
constexpr profiles::UInt128 kOne62 = profiles::UInt128{1} << 62;
constexpr profiles::UInt128 kHalf62 = profiles::UInt128{1} << 61;
constexpr profiles::UInt128 kQuarterPi = 0x3243F6A8885A308DULL;
constexpr profiles::UInt128 kHalfPi = 0x6487ED5110B4611AULL;

// Integer division drops the remainder towards zero on both sides of it: 12345 gives 2 and -12345
// gives -2.
std::int64_t half_nm_of(std::int64_t e10) { return e10 / 5000; }

// The references of a list, comma separated, a line feed after every tenth comma.
struct RefList {
  // A view, not a copy: the numbers must outlive the formatting call that prints the list.
  std::span<const std::uint64_t> numbers;
};

}  // namespace
}  // namespace hv::step

// A specialization of a fmt template cannot be declared inside hv::step, so the namespace is
// closed around it. It has to come before join_refs, the first function that formats a RefList.
// The string_view base supplies the parsing of "{}".
template <>
struct fmt::formatter<hv::step::RefList> : fmt::formatter<std::string_view> {
  fmt::appender format(hv::step::RefList list, fmt::format_context& ctx) const {
    auto out = ctx.out();
    for (std::size_t i = 0; i < list.numbers.size(); ++i) {
      if (i > 0) {
        *out++ = ',';
        // The break comes before the references at index 10, 20 and so on, so a list of exactly
        // ten has none and no list ends in a line feed.
        if (i % 10 == 0) *out++ = '\n';
      }
      out = fmt::format_to(out, "#{}", list.numbers[i]);
    }
    return out;
  }
};

namespace hv::step {

std::string format_mm_half_nm(std::int64_t value) { return fmt::format("{}", MmHalfNm{value}); }

std::string format_mm_e10(std::int64_t value) { return fmt::format("{}", MmE10{value}); }

std::string join_refs(std::span<const std::uint64_t> numbers) {
  return fmt::format("{}", RefList{numbers});
}

// Doubled braces in the schema line are the fmt escape and print as single ones. The time stamp is
// a constant, so the header depends on nothing but the digest and two writers given the same calls
// produce the same text.
StepWriter::StepWriter(std::string_view input_sha256) {
  fmt::format_to(std::back_inserter(text_),
                 "ISO-10303-21;\n"
                 "HEADER;\n"
                 "FILE_DESCRIPTION(('halvermoss input sha256 {}'),'2;1');\n"
                 "FILE_NAME('part.step','1970-01-01T00:00:00',(''),(''),'halvermoss',"
                 "'halvermoss','');\n"
                 "FILE_SCHEMA(('AUTOMOTIVE_DESIGN {{ 1 0 10303 214 1 1 1 1 }}'));\n"
                 "ENDSEC;\n"
                 "DATA;\n",
                 StepString{input_sha256});
}

// Opens an entity and leaves it unfinished: entity() must append the body and the ";\n" before
// another one begins. Counting up before printing makes the first number 1, which leaves 0 free to
// mean "none".
std::uint64_t StepWriter::begin_entity() {
  ++last_;
  fmt::format_to(std::back_inserter(text_), "#{} = ", last_);
  return last_;
}

// The text goes in as an argument, not as the format string, so braces in it are written
// literally.
std::uint64_t StepWriter::write_entity(std::string_view text) { return entity("{}", text); }

std::uint64_t StepWriter::parametric_context() {
  // 0 marks a context not written yet. The first call takes an entity number and later calls take
  // none, so callers cannot assume a fixed count of entities per parameter curve.
  if (parametric_context_ == 0) {
    parametric_context_ = write_entity(
        "(GEOMETRIC_REPRESENTATION_CONTEXT(2) PARAMETRIC_REPRESENTATION_CONTEXT()\n"
        "REPRESENTATION_CONTEXT('2D SPACE',''))");
  }
  return parametric_context_;
}

// Works on the smaller value over the larger, so the ratio is at most 1, and undoes the swap at
// the end. Both arguments should be below 2^62, as angle_fixed62 arranges, so that `num * kOne62`
// stays within 128 bits.
profiles::UInt128 atan_fixed62(profiles::UInt128 a, profiles::UInt128 b) {
  HV_CHECK(a != 0 && b != 0, "atan of a positive ratio");
  const profiles::UInt128 big = std::max(a, b);
  const profiles::UInt128 small = std::min(a, b);
  // A ratio above 1/2 would converge slowly, so it is replaced using atan(s/b) = pi/4 -
  // atan((b-s)/(b+s)). For 2 and 3 the series runs on 1/5 instead of 2/3, and equal arguments give
  // t = 0 and exactly kQuarterPi.
  const bool reduced = big < 2 * small;
  const profiles::UInt128 num = reduced ? big - small : small;
  const profiles::UInt128 den = reduced ? big + small : big;
  const profiles::UInt128 t = (num * kOne62 + den / 2) / den;
  const profiles::UInt128 t2 = (t * t + kHalf62) / kOne62;
  // atan t by its alternating series; t <= 1/2, so 33 terms reach 2^-62.
  profiles::UInt128 sum = t;
  profiles::UInt128 power = t;
  for (profiles::UInt128 j = 1; j <= 32; ++j) {
    // After this line `power` holds t to the power 2j+1, still scaled by 2^62; each product
    // carries the scale twice, so one factor is divided out.
    power = (power * t2 + kHalf62) / kOne62;
    // Adding j, half of 2j+1 rounded down, makes the division round to nearest. The terms shrink
    // from t onwards, so the unsigned `sum` does not fall below 0 on a subtraction.
    const profiles::UInt128 term = (power + j) / (2 * j + 1);
    sum = (j % 2 == 1) ? sum - term : sum + term;
  }
  const profiles::UInt128 e = reduced ? kQuarterPi - sum : sum;
  // Undoes the swap: for a = 2, b = 1 the series gave atan(1/2), about 0.4636, and the answer is
  // pi/2 minus that, about 1.1071.
  return a > b ? kHalfPi - e : e;
}

// A full turn times 2^62 times 10^18 is still below 2^125, so the product fits for the angles
// angle_fixed62 yields. Rounding is done before the split, so a carry out of the decimals reaches
// the whole part, and the zero padding keeps a fraction such as 0.05 from printing as ".5".
std::string radians_text(profiles::UInt128 fixed62) {
  constexpr profiles::UInt128 kE18 = 1000000000000000000ULL;
  const profiles::UInt128 v = (fixed62 * kE18 + kHalf62) / kOne62;
  return fmt::format("{}.{:018}", static_cast<std::uint64_t>(v / kE18),
                     static_cast<std::uint64_t>(v % kE18));
}

// Folds the direction into the first quadrant, takes the angle there, then unfolds it by the signs
// of x and y.
profiles::UInt128 angle_fixed62(profiles::Int128 x, profiles::Int128 y) {
  HV_CHECK(x != 0 || y != 0, "the angle of a direction");
  const auto abs = [](profiles::Int128 v) {
    return static_cast<profiles::UInt128>(v < 0 ? -v : v);
  };
  profiles::UInt128 ax = abs(x);
  profiles::UInt128 ay = abs(y);
  // Keep the products of the series inside 128 bits: the ratio loses nothing that matters.
  while (ax >= kOne62 || ay >= kOne62) {
    ax >>= 1;
    ay >>= 1;
  }
  profiles::UInt128 first = 0;  // the angle of (|x|, |y|) in [0, pi/2]
  // The axis cases are tested on the scaled values because atan_fixed62 refuses a 0, and a small
  // component may have been shifted down to 0.
  if (ay == 0) {
    first = 0;
  } else if (ax == 0) {
    first = kHalfPi;
  } else {
    first = atan_fixed62(ay, ax);
  }
  const profiles::UInt128 pi = 2 * kHalfPi;
  // Unfolding by quadrant: (-2, 1) has a first-quadrant angle of about 0.4636 and yields pi minus
  // it, about 2.6779; (1, -1) yields 2 pi minus pi/4.
  if (x >= 0 && y >= 0) return first;
  if (x < 0 && y >= 0) return pi - first;
  if (x < 0) return pi + first;
  return 2 * pi - first;
}

std::uint64_t write_pcurve(StepWriter& w, std::uint64_t surface, const ParameterLine& line) {
  const std::uint64_t point =
      w.entity("CARTESIAN_POINT('',({},{}))", line.u, MmHalfNm{line.v_half_nm});
  // The "." after each integer makes it a STEP real, as coordinates and direction ratios must be.
  const std::uint64_t d = w.entity("DIRECTION('',({}.,{}.))", line.direction[0], line.direction[1]);
  const std::uint64_t vector = w.entity("VECTOR('',#{},1.)", d);
  const std::uint64_t curve = w.entity("LINE('',#{},#{})", point, vector);
  // Fetched in its own statement because the first call writes an entity, which must be complete
  // before the next one begins. The first parameter curve of a file therefore takes seven numbers
  // and later ones six.
  const std::uint64_t context = w.parametric_context();
  const std::uint64_t representation =
      w.entity("DEFINITIONAL_REPRESENTATION('',(#{}),#{})", curve, context);
  return w.entity("PCURVE('',#{},#{})", surface, representation);
}

std::uint64_t write_surface_curve(StepWriter& w, std::uint64_t curve,
                                  std::span<const std::uint64_t> pcurves) {
  return w.entity("SURFACE_CURVE('',#{},({}),.CURVE_3D.)", curve, RefList{pcurves});
}

// Callable on an expiring writer only, since it moves the buffer out; the writer is not meant to
// be used afterwards.
std::string StepWriter::finish() && {
  text_ += "ENDSEC;\nEND-ISO-10303-21;\n";
  return std::move(text_);
}

std::uint64_t write_cartesian_point(StepWriter& w, profiles::Point2 point_half_nm,
                                    std::int64_t z_half_nm) {
  // (x, y, z) to (x, z, -y) is a pure rotation: the minus sign keeps the solid from being
  // mirrored. write_direction applies the same mapping, so points and axes turn together.
  if (w.frame() == StepFrame::z_along_y) {
    return w.entity("CARTESIAN_POINT('',({},{},{}))", MmHalfNm{point_half_nm.x},
                    MmHalfNm{z_half_nm}, MmHalfNm{-point_half_nm.y});
  }
  return w.entity("CARTESIAN_POINT('',({},{},{}))", MmHalfNm{point_half_nm.x},
                  MmHalfNm{point_half_nm.y}, MmHalfNm{z_half_nm});
}

std::uint64_t write_direction(StepWriter& w, StepDirection d) {
  if (w.frame() == StepFrame::z_along_y) {
    return w.entity("DIRECTION('',({}.,{}.,{}.))", d[0], d[2], -d[1]);
  }
  return w.entity("DIRECTION('',({}.,{}.,{}.))", d[0], d[1], d[2]);
}

std::uint64_t write_axis_placement(StepWriter& w, profiles::Point2 point_half_nm,
                                   std::int64_t z_half_nm, StepDirection axis,
                                   StepDirection reference) {
  // Separate statements fix the numbering. As arguments of a single call, these writes could run
  // in an order C++ leaves open.
  const std::uint64_t point = write_cartesian_point(w, point_half_nm, z_half_nm);
  const std::uint64_t a = write_direction(w, axis);
  const std::uint64_t r = write_direction(w, reference);
  return w.entity("AXIS2_PLACEMENT_3D('',#{},#{},#{})", point, a, r);
}

std::uint64_t write_arc_placement(StepWriter& w, const RingArc& arc, profiles::Point2 start_e10,
                                  std::int64_t z_half_nm, bool down) {
  const profiles::Point2 c = arc.center_e10;
  const StepDirection axis = down ? kDown : kUp;
  // Without `extremes`, the centre and the start are both reduced to half nanometres before
  // subtracting, so the reference direction matches the rounded centre. A centre x of 12345 and a
  // start x of 27345 become 2 and 5 and give a direction of 3.
  if (!arc.extremes) {
    const profiles::Point2 centre{half_nm_of(c.x), half_nm_of(c.y)};
    return write_axis_placement(
        w, centre, z_half_nm, axis,
        {half_nm_of(start_e10.x) - centre.x, half_nm_of(start_e10.y) - centre.y, 0});
  }
  // With `extremes` present the e10 centre is printed at full precision, and the direction is the
  // unrounded difference, 15000 for the same numbers.
  const std::uint64_t point =
      w.entity("CARTESIAN_POINT('',({},{},{}))", MmE10{c.x}, MmE10{c.y}, MmHalfNm{z_half_nm});
  const std::uint64_t a = write_direction(w, axis);
  const std::uint64_t r = write_direction(w, {start_e10.x - c.x, start_e10.y - c.y, 0});
  return w.entity("AXIS2_PLACEMENT_3D('',#{},#{},#{})", point, a, r);
}

std::uint64_t write_line(StepWriter& w, std::uint64_t point, StepDirection direction) {
  const std::uint64_t d = write_direction(w, direction);
  // The VECTOR has length 1 whatever the size of the direction's integers, so callers can pass
  // plain coordinate differences.
  const std::uint64_t vector = w.entity("VECTOR('',#{},1.)", d);
  return w.entity("LINE('',#{},#{})", point, vector);
}

// Writes the curve under the edge but not its vertices: `from` and `to` must be VERTEX_POINT
// numbers already written for the span's two ends.
std::uint64_t write_span_edge(StepWriter& w, const RingSpan& span, std::int64_t z_half_nm,
                              std::uint64_t from, std::uint64_t to) {
  // Despite the field names, the coordinates are used as e10 units: a line's ends are divided by
  // 5000, and an arc's start goes to write_arc_placement as e10.
  const profiles::Point2 s = span.start_twice_nm;
  const profiles::Point2 e = span.end_twice_nm;
  std::uint64_t curve = 0;
  bool sense = true;
  if (!span.arc) {
    const profiles::Point2 start{half_nm_of(s.x), half_nm_of(s.y)};
    const std::uint64_t point = write_cartesian_point(w, start, z_half_nm);
    curve = write_line(w, point, {half_nm_of(e.x) - start.x, half_nm_of(e.y) - start.y, 0});
  } else {
    const std::uint64_t placement = write_arc_placement(w, *span.arc, s, z_half_nm);
    curve = w.entity("CIRCLE('',#{},{})", placement, MmE10{span.arc->radius_e10});
    // The circle is placed with its axis up, so it runs counterclockwise seen from above. A
    // clockwise span reuses it and marks the edge as running against the curve.
    sense = span.arc->ccw;
  }
  return w.entity("EDGE_CURVE('',#{},#{},#{},{})", from, to, curve, sense ? ".T." : ".F.");
}

VerticalEdge write_vertical_edge(StepWriter& w, profiles::Point2 point_e10,
                                 std::int64_t low_half_nm, std::int64_t high_half_nm,
                                 std::span<const SurfaceLine> on) {
  const std::uint64_t low = w.entity("CARTESIAN_POINT('',({},{},{}))", MmE10{point_e10.x},
                                     MmE10{point_e10.y}, MmHalfNm{low_half_nm});
  const std::uint64_t high = w.entity("CARTESIAN_POINT('',({},{},{}))", MmE10{point_e10.x},
                                      MmE10{point_e10.y}, MmHalfNm{high_half_nm});
  const std::uint64_t lower = w.entity("VERTEX_POINT('',#{})", low);
  const std::uint64_t upper = w.entity("VERTEX_POINT('',#{})", high);
  // The line points up and the edge runs from the lower to the upper vertex, so its sense is .T.
  // below. Expects low_half_nm to be less than high_half_nm.
  std::uint64_t curve = write_line(w, low, kUp);
  if (!on.empty()) {
    std::vector<std::uint64_t> pcurves;
    pcurves.reserve(on.size());
    for (const SurfaceLine& s : on) pcurves.push_back(write_pcurve(w, s.surface, s.line));
    // The SURFACE_CURVE takes the place of the bare line in the edge; the line stays reachable as
    // its 3D curve.
    curve = write_surface_curve(w, curve, pcurves);
  }
  const std::uint64_t edge = w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", lower, upper, curve);
  return {lower, upper, edge};
}

VerticalEdge write_loft_edge(StepWriter& w, profiles::Point2 low_nm, profiles::Point2 high_nm,
                             std::int64_t height_nm) {
  // Points are doubled from nanometres to half nanometres, while the direction below stays in
  // nanometres, because just its ratios count.
  const std::uint64_t low = write_cartesian_point(w, {2 * low_nm.x, 2 * low_nm.y}, 0);
  const std::uint64_t high =
      write_cartesian_point(w, {2 * high_nm.x, 2 * high_nm.y}, 2 * height_nm);
  const std::uint64_t lower = w.entity("VERTEX_POINT('',#{})", low);
  const std::uint64_t upper = w.entity("VERTEX_POINT('',#{})", high);
  const std::uint64_t line =
      write_line(w, low, {high_nm.x - low_nm.x, high_nm.y - low_nm.y, height_nm});
  const std::uint64_t edge = w.entity("EDGE_CURVE('',#{},#{},#{},.T.)", lower, upper, line);
  return {lower, upper, edge};
}

std::vector<std::uint64_t> write_oriented_edges(StepWriter& w, std::span<const LoopEdge> edges) {
  std::vector<std::uint64_t> numbers;
  numbers.reserve(edges.size());
  for (const LoopEdge& e : edges) {
    // The two asterisks stand for the start and end vertex, which a STEP reader derives from the
    // referenced edge.
    numbers.push_back(w.entity("ORIENTED_EDGE('',*,*,#{},{})", e.edge, e.forward ? ".T." : ".F."));
  }
  return numbers;
}

std::uint64_t write_face_bound(StepWriter& w, std::span<const LoopEdge> edges, bool outer) {
  const std::vector<std::uint64_t> oriented = write_oriented_edges(w, edges);
  const std::uint64_t loop = w.entity("EDGE_LOOP('',({}))", RefList{oriented});
  // The bound's own orientation is fixed at .T., so the direction of a loop is carried entirely by
  // the order and senses of its oriented edges.
  return w.entity("{}('',#{},.T.)", outer ? "FACE_OUTER_BOUND" : "FACE_BOUND", loop);
}

std::uint64_t write_face_bound_forward(StepWriter& w, std::span<const std::uint64_t> edges,
                                       bool outer) {
  std::vector<LoopEdge> pairs;
  pairs.reserve(edges.size());
  for (const std::uint64_t e : edges) pairs.push_back({e, true});
  return write_face_bound(w, pairs, outer);
}

// Order and sense have to be reversed together: edges a to b and b to c become c to b and b to a,
// which still join end to end.
void write_reversed_oriented_edges(std::span<const std::uint64_t> edges, StepWriter& w,
                                   std::vector<std::uint64_t>& numbers) {
  for (auto e = edges.rbegin(); e != edges.rend(); ++e) {
    numbers.push_back(w.entity("ORIENTED_EDGE('',*,*,#{},.F.)", *e));
  }
}

std::uint64_t write_face_bound_reversed(StepWriter& w, std::span<const std::uint64_t> edges,
                                        bool outer) {
  std::vector<LoopEdge> pairs;
  pairs.reserve(edges.size());
  for (auto e = edges.rbegin(); e != edges.rend(); ++e) pairs.push_back({*e, false});
  return write_face_bound(w, pairs, outer);
}

// Writes the bounds first, then the plane, then the face naming both. Each loop lists its edges in
// the order that joins them head to tail.
std::uint64_t write_planar_face(StepWriter& w, const PlanarFaceKind& kind, std::int64_t z_half_nm,
                                std::span<const std::vector<std::uint64_t>> loops) {
  using Kind = PlanarFaceKind::Kind;
  std::vector<std::uint64_t> bounds;
  bounds.reserve(loops.size());
  for (std::size_t i = 0; i < loops.size(); ++i) {
    // Decides for each loop whether it runs against the facing's usual direction: the outer loop
    // of a floor and the second loop of a named face do. An upward floor thus gets loop 0 reversed
    // and loop 1 forward, and a downward floor the opposite. Caps have no flipped loop, so they
    // are all forward facing up and all reversed facing down.
    const bool flipped =
        (kind.kind == Kind::floor && i == 0) || (kind.kind == Kind::named && i == 1);
    const bool outer = i == 0;
    bounds.push_back(kind.faces_up != flipped ? write_face_bound_forward(w, loops[i], outer)
                                              : write_face_bound_reversed(w, loops[i], outer));
  }
  // A plane is unbounded, so the point on the z axis at this height serves for any face.
  const std::uint64_t placement =
      write_axis_placement(w, {0, 0}, z_half_nm, kind.faces_up ? kUp : kDown, kXAxis);
  const std::uint64_t plane = w.entity("PLANE('',#{})", placement);
  switch (kind.kind) {
    case Kind::bottom_cap:
      return w.entity("ADVANCED_FACE('cap:bottom',({}),#{},.T.)", RefList{bounds}, plane);
    case Kind::top_cap:
      return w.entity("ADVANCED_FACE('cap:top',({}),#{},.T.)", RefList{bounds}, plane);
    case Kind::named:
      return w.entity("ADVANCED_FACE('{}',({}),#{},.T.)", StepString{kind.text}, RefList{bounds},
                      plane);
    case Kind::floor:
      return w.entity("ADVANCED_FACE('floor:{}',({}),#{},.T.)", StepString{kind.text},
                      RefList{bounds}, plane);
  }
  // Reached only when `kind` holds a value outside the enumeration, since each case above returns.
  HV_CHECK(false, "planar face kind");
  return 0;
}

std::string step_string_text(std::string_view name) {
  std::string out;
  std::string units;  // the open \X2\ run's hexadecimal digits
  const auto close_run = [&] {
    if (units.empty()) return;
    out += "\\X2\\" + units + "\\X0\\";
    units.clear();
  };
  for (std::size_t at = 0; at < name.size();) {
    const platform::DecodedChar c = platform::decode_utf8_at(name, at);
    // The loop advances by the decoder's length alone, so that length must be at least 1 for
    // malformed bytes too.
    at += c.length;
    const char32_t code = c.valid ? c.code_point : U'\uFFFD';
    if (code >= 0x20 && code <= 0x7E) {
      close_run();
      if (code == '\'' || code == '\\') out += static_cast<char>(code);
      out += static_cast<char>(code);
    } else if (code < 0x10000) {
      units += fmt::format("{:04X}", static_cast<std::uint32_t>(code));
    } else {
      // Splits the code point into a UTF-16 surrogate pair: U+1F600 leaves 0xF600, whose upper
      // bits give D83D and lower ten bits DE00.
      const char32_t v = code - 0x10000;
      units += fmt::format("{:04X}{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    }
  }
  close_run();
  return out;
}

std::string with_product_name(std::string step, std::string_view name) {
  // Has to match the PRODUCT line of write_part_tail character for character. A change to one
  // without the other makes the search fail and the name stay as it was. Text written through
  // StepString cannot match by accident, because its apostrophes are doubled.
  const std::string from = fmt::format("PRODUCT('part','{}','',(", kDefaultProductName);
  const std::size_t at = step.find(from);
  if (at == std::string::npos) return step;
  const std::string text = step_string_text(name);
  step.replace(at, from.size(), fmt::format("PRODUCT('part','{}','',(", text));
  return step;
}

std::string write_part_tail(StepWriter&& w, std::span<const std::uint64_t> faces) {
  // The representation's own placement is the file's frame, whatever the solid's.
  w.set_frame(StepFrame::as_is);
  // The references below are fixed offsets from this number: n+1 is the shell, n+2 the solid, n+3
  // to n+6 the placement, n+7 to n+9 the units, n+12 the shape representation and n+16 the
  // product. Adding, removing or moving an entity means renumbering the offsets that follow.
  const std::uint64_t n = w.last();
  w.entity("CLOSED_SHELL('',({}))", RefList{faces});
  w.entity("MANIFOLD_SOLID_BREP('halvermoss',#{})", n + 1);
  write_axis_placement(w, {0, 0}, 0, kUp, kXAxis);
  w.write_entity("(LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.))");
  w.write_entity("(NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.))");
  w.write_entity("(NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT())");
  // The tolerance is in the unit at n+7, millimetres, so it is a fifth of the half-nanometre step,
  // 5E-07 mm.
  w.entity("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#{},'distance_accuracy_value','')",
           n + 7);
  w.entity(
      "(GEOMETRIC_REPRESENTATION_CONTEXT(3)\n"
      "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#{}))\n"
      "GLOBAL_UNIT_ASSIGNED_CONTEXT((#{},#{},#{}))\n"
      "REPRESENTATION_CONTEXT('','3D'))",
      n + 10, n + 7, n + 8, n + 9);
  w.entity("ADVANCED_BREP_SHAPE_REPRESENTATION('',(#{},#{}),#{})", n + 6, n + 2, n + 11);
  w.write_entity("APPLICATION_CONTEXT('core data for automotive mechanical design processes')");
  w.entity("APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#{})",
           n + 13);
  w.entity("PRODUCT_CONTEXT('',#{},'mechanical')", n + 13);
  w.entity("PRODUCT('part','halvermoss','',(#{}))", n + 15);
  w.entity("PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#{}))", n + 16);
  w.entity("PRODUCT_DEFINITION_FORMATION('','',#{})", n + 16);
  w.entity("PRODUCT_DEFINITION_CONTEXT('part definition',#{},'design')", n + 13);
  w.entity("PRODUCT_DEFINITION('design','',#{},#{})", n + 18, n + 19);
  w.entity("PRODUCT_DEFINITION_SHAPE('','',#{})", n + 20);
  const std::uint64_t last = w.entity("SHAPE_DEFINITION_REPRESENTATION(#{},#{})", n + 21, n + 12);
  // Catches a changed number of entities, but not a reference that points at the wrong one.
  HV_CHECK(last == n + 22, "22 tail entities");
  return std::move(w).finish();
}

}  // namespace hv::step
