#include "client/plate_export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "client/stl_writer.hpp"
#include "client/worker_reply.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/solids/plate_checks.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "curves/bigint.hpp"
#include "curves/resolved.hpp"

namespace hv::client {
namespace {

using jobs::OperationKind;
using profiles::JobError;

constexpr std::size_t kPlateMesh = static_cast<std::size_t>(OperationKind::plate_mesh);

// Appends DXF groups: the code right-aligned in three characters, then the value, CRLF after
// each line.
class DxfText {
 public:
  DxfText() { text_.reserve(4096); }

  void group(int code, std::string_view value) {
    fmt::format_to(std::back_inserter(text_), "{:>3}\r\n{}\r\n", code, value);
  }

  void section(std::string_view name) {
    group(0, "SECTION");
    group(2, name);
  }

  // A table head: its name, handle and record count.
  void table(std::string_view name, std::string_view handle, int count) {
    group(0, "TABLE");
    group(2, name);
    group(5, handle);
    group(330, "0");
    group(100, "AcDbSymbolTable");
    group(70, fmt::format("{}", count));
  }

  // A table record's common groups; a dimension style takes its handle under code 105.
  void record(std::string_view type, std::string_view handle, std::string_view owner,
              std::string_view record_class, std::string_view name) {
    group(0, type);
    group(type == "DIMSTYLE" ? 105 : 5, handle);
    group(330, owner);
    group(100, "AcDbSymbolTableRecord");
    group(100, record_class);
    group(2, name);
    group(70, "0");
  }

  // An entity's common groups; those owned by the paper space block record are marked so.
  void entity(std::string_view type, std::string_view handle, std::string_view owner,
              std::string_view entity_class) {
    group(0, type);
    group(5, handle);
    group(330, owner);
    group(100, "AcDbEntity");
    if (owner == "12") group(67, "1");
    group(8, "0");
    group(100, entity_class);
  }

  void empty_table(std::string_view name, std::string_view handle) {
    table(name, handle, 0);
    group(0, "ENDTAB");
  }

  void linetype(std::string_view handle, std::string_view name) {
    record("LTYPE", handle, "2", "AcDbLinetypeTableRecord", name);
    group(3, "");
    group(72, "65");
    group(73, "0");
    group(40, "0.0");
  }

  void block(std::string_view begin, std::string_view end, std::string_view owner,
             std::string_view name) {
    entity("BLOCK", begin, owner, "AcDbBlockBegin");
    group(2, name);
    group(70, "0");
    group(10, "0.0");
    group(20, "0.0");
    group(30, "0.0");
    group(3, name);
    group(1, "");
    entity("ENDBLK", end, owner, "AcDbBlockEnd");
  }

  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  std::string text_;
};

// Millimetres with seven decimals from whole half nanometres: integer division only, so the text
// is exact (one half nanometre is five in the seventh decimal).
std::string half_nm_mm(std::int64_t half_nm) {
  const std::uint64_t magnitude = half_nm < 0 ? 0 - static_cast<std::uint64_t>(half_nm)
                                              : static_cast<std::uint64_t>(half_nm);
  return fmt::format("{}{}.{:07}", half_nm < 0 ? "-" : "", magnitude / 2000000,
                     magnitude % 2000000 * 5);
}

std::string decimal_text(DxfDecimal value) {
  const std::uint64_t magnitude = value.units < 0 ? 0 - static_cast<std::uint64_t>(value.units)
                                                  : static_cast<std::uint64_t>(value.units);
  std::uint64_t one = 1;
  for (std::uint8_t k = 0; k < value.decimals; ++k) one *= 10;
  return fmt::format("{}{}.{:0{}}", value.units < 0 ? "-" : "", magnitude / one, magnitude % one,
                     value.decimals);
}

// The first entity handle; the fixed layout before it ends at 16.
constexpr std::uint32_t kFirstEntityHandle = 0x17;

std::string handle_text(std::uint32_t handle) { return fmt::format("{:X}", handle); }

void point_groups(DxfText& dxf, int code, profiles::Point2 at_twice_nm) {
  dxf.group(code, half_nm_mm(at_twice_nm.x));
  dxf.group(code + 10, half_nm_mm(at_twice_nm.y));
  dxf.group(code + 20, "0.0");
}

void center_groups(DxfText& dxf, const std::array<DxfDecimal, 2>& center) {
  dxf.group(10, decimal_text(center[0]));
  dxf.group(20, decimal_text(center[1]));
  dxf.group(30, "0.0");
}

// The whole drawing around `entities`, which take the handles from 17 on; `handle_slots` (at
// least the entity count) handles are kept for them, the two dictionaries of OBJECTS take the
// next two and $HANDSEED the one after.
std::string write_drawing(std::span<const DxfEntity> entities, std::uint32_t handle_slots) {
  const std::uint32_t groups = kFirstEntityHandle + handle_slots;
  DxfText dxf;
  dxf.section("HEADER");
  dxf.group(9, "$ACADVER");
  dxf.group(1, "AC1015");
  // The next handle after the layout's last one.
  dxf.group(9, "$HANDSEED");
  dxf.group(5, handle_text(groups + 2));
  dxf.group(9, "$INSUNITS");
  dxf.group(70, "4");  // millimetres
  dxf.group(9, "$MEASUREMENT");
  dxf.group(70, "1");  // metric
  dxf.group(0, "ENDSEC");

  dxf.section("CLASSES");
  dxf.group(0, "ENDSEC");

  dxf.section("TABLES");
  dxf.empty_table("VPORT", "1");
  dxf.table("LTYPE", "2", 3);
  dxf.linetype("3", "BYBLOCK");
  dxf.linetype("4", "BYLAYER");
  dxf.linetype("5", "CONTINUOUS");
  dxf.group(0, "ENDTAB");
  dxf.table("LAYER", "6", 1);
  dxf.record("LAYER", "7", "6", "AcDbLayerTableRecord", "0");
  dxf.group(62, "7");
  dxf.group(6, "CONTINUOUS");
  dxf.group(0, "ENDTAB");
  dxf.table("STYLE", "8", 1);
  dxf.record("STYLE", "9", "8", "AcDbTextStyleTableRecord", "STANDARD");
  dxf.group(40, "0.0");
  dxf.group(41, "1.0");
  dxf.group(50, "0.0");
  dxf.group(71, "0");
  dxf.group(42, "2.5");
  dxf.group(3, "txt");
  dxf.group(4, "");
  dxf.group(0, "ENDTAB");
  dxf.empty_table("VIEW", "A");
  dxf.empty_table("UCS", "B");
  dxf.table("APPID", "C", 1);
  dxf.record("APPID", "D", "C", "AcDbRegAppTableRecord", "ACAD");
  dxf.group(0, "ENDTAB");
  dxf.table("DIMSTYLE", "E", 1);
  dxf.group(100, "AcDbDimStyleTable");
  dxf.group(71, "1");
  dxf.record("DIMSTYLE", "F", "E", "AcDbDimStyleTableRecord", "STANDARD");
  dxf.group(340, "9");
  dxf.group(0, "ENDTAB");
  dxf.table("BLOCK_RECORD", "10", 2);
  dxf.record("BLOCK_RECORD", "11", "10", "AcDbBlockTableRecord", "*MODEL_SPACE");
  dxf.record("BLOCK_RECORD", "12", "10", "AcDbBlockTableRecord", "*PAPER_SPACE");
  dxf.group(0, "ENDTAB");
  dxf.group(0, "ENDSEC");

  dxf.section("BLOCKS");
  dxf.block("13", "14", "11", "*MODEL_SPACE");
  dxf.block("15", "16", "12", "*PAPER_SPACE");
  dxf.group(0, "ENDSEC");

  dxf.section("ENTITIES");
  std::uint32_t handle = kFirstEntityHandle;
  for (const DxfEntity& entity : entities) {
    const std::string h = handle_text(handle++);
    if (const auto* line = std::get_if<DxfLine>(&entity)) {
      dxf.entity("LINE", h, "11", "AcDbLine");
      point_groups(dxf, 10, line->start_twice_nm);
      point_groups(dxf, 11, line->end_twice_nm);
    } else if (const auto* circle = std::get_if<DxfCircle>(&entity)) {
      dxf.entity("CIRCLE", h, "11", "AcDbCircle");
      center_groups(dxf, circle->center);
      dxf.group(40, decimal_text(circle->radius));
    } else {
      const auto& arc = std::get<DxfArc>(entity);
      dxf.entity("ARC", h, "11", "AcDbCircle");
      center_groups(dxf, arc.center);
      dxf.group(40, decimal_text(arc.radius));
      dxf.group(100, "AcDbArc");
      dxf.group(50, decimal_text(arc.start_deg));
      dxf.group(51, decimal_text(arc.end_deg));
    }
  }
  dxf.group(0, "ENDSEC");

  dxf.section("OBJECTS");
  dxf.group(0, "DICTIONARY");
  dxf.group(5, handle_text(groups));
  dxf.group(330, "0");
  dxf.group(100, "AcDbDictionary");
  dxf.group(281, "1");
  dxf.group(3, "ACAD_GROUP");
  dxf.group(350, handle_text(groups + 1));
  dxf.group(0, "DICTIONARY");
  dxf.group(5, handle_text(groups + 1));
  dxf.group(330, handle_text(groups));
  dxf.group(100, "AcDbDictionary");
  dxf.group(281, "1");
  dxf.group(0, "ENDSEC");
  dxf.group(0, "EOF");
  return std::move(dxf).take();
}

void contour_entities(const profiles::Contour& contour, std::vector<DxfEntity>& out) {
  if (const auto* circle = std::get_if<profiles::Circle>(&contour)) {
    out.emplace_back(
        dxf_circle({2 * circle->center_nm.x, 2 * circle->center_nm.y}, circle->diameter_nm));
    return;
  }
  const auto& vertices = std::get<profiles::Polygon>(contour).vertices_nm;
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const profiles::Point2 a = vertices[k];
    const profiles::Point2 b = vertices[(k + 1) % vertices.size()];
    out.emplace_back(DxfLine{{2 * a.x, 2 * a.y}, {2 * b.x, 2 * b.y}});
  }
}


// ---- Arcs about exact centres -----------------------------------------------------------------
//
// An arc's centre is a rational point (x, y) / q in nanometres and its ends lie on half
// nanometres. The centre and radius are written rounded to the nearest unit of the seventh
// decimal (0.1 nm) when the centre lies on that grid, else of the tenth (10^-4 nm); both
// roundings are integer arithmetic on GMP integers. Each angle is then the direction from the
// centre AS WRITTEN to the exact end point (atan2 of two exact integer differences), so an end
// point a reader forms as centre + radius · (cos, sin) of the angle lies on the true ray from the
// written centre: it misses the true end by the radius's rounding and the centre's (together at
// most 0.5 units of the seventh decimal, on the grid, or about 1e-10 mm off it) plus the angle's
// rounding times the radius. The angle takes the fewest decimals, from seven up, that keep that
// last part within 2.5e-8 mm (twelve suffice for the largest radius, 10^6 mm), so every end point
// read back lies within 1e-7 mm of the exact one.

struct ExactCenter {
  mpz_class x;
  mpz_class y;
  mpz_class q;  // > 0
};

// round(n / q) for q > 0, halves upward.
mpz_class rounded_quotient(const mpz_class& n, const mpz_class& q) {
  mpz_class out;
  const mpz_class twice = 2 * n + q;
  const mpz_class twice_q = 2 * q;
  mpz_fdiv_q(out.get_mpz_t(), twice.get_mpz_t(), twice_q.get_mpz_t());
  return out;
}

std::int64_t small(const mpz_class& n) { return curves::bigint_to_i64(n).value_or(0); }

DxfDecimal angle_decimal(double radians, double radius_mm) {
  std::uint8_t decimals = 7;
  double per_unit = 1e7;  // units per degree, a power of ten that a double holds exactly
  while (decimals < 12 && radius_mm * (0.5 / per_unit) * (std::numbers::pi / 180) > 2.5e-8) {
    ++decimals;
    per_unit *= 10;
  }
  double degrees = radians * (180 / std::numbers::pi);
  if (degrees < 0) degrees += 360;
  std::int64_t units = std::llround(degrees * per_unit);
  const std::int64_t full = std::llround(360 * per_unit);
  if (units >= full) units -= full;
  return {units, decimals};
}

// The arc counter-clockwise from `from` to `to` (half nanometres) about `c`.
DxfArc exact_arc(const ExactCenter& c, profiles::Point2 from, profiles::Point2 to) {
  const bool on_grid = mpz_divisible_p(mpz_class(10 * c.x).get_mpz_t(), c.q.get_mpz_t()) != 0 &&
                       mpz_divisible_p(mpz_class(10 * c.y).get_mpz_t(), c.q.get_mpz_t()) != 0;
  const std::uint8_t decimals = on_grid ? 7 : 10;
  const std::int64_t per_nm = on_grid ? 10 : 10000;  // units per nanometre
  const mpz_class scale = curves::bigint_from_i64(per_nm);
  const std::array<mpz_class, 2> center = {rounded_quotient(c.x * scale, c.q),
                                           rounded_quotient(c.y * scale, c.q)};
  // radius · per_nm = per_nm · sqrt(dx² + dy²) / (2q) with d = 2q · (end − centre) in whole
  // numbers; round(r) = floor((floor(2r) + 1) / 2) and floor(2r) = floor(isqrt(per_nm² · Q) / q).
  const mpz_class dx = curves::bigint_from_i64(from.x) * c.q - 2 * c.x;
  const mpz_class dy = curves::bigint_from_i64(from.y) * c.q - 2 * c.y;
  mpz_class root;
  const mpz_class scaled = scale * scale * (dx * dx + dy * dy);
  mpz_sqrt(root.get_mpz_t(), scaled.get_mpz_t());
  mpz_class twice_radius;
  mpz_fdiv_q(twice_radius.get_mpz_t(), root.get_mpz_t(), c.q.get_mpz_t());
  mpz_class radius = twice_radius + 1;
  mpz_fdiv_q_2exp(radius.get_mpz_t(), radius.get_mpz_t(), 1);

  const double radius_mm = curves::bigint_to_double(radius) / (on_grid ? 1e7 : 1e10);
  const auto direction = [&](profiles::Point2 p) {
    // The end in units is p · per_nm / 2, exact.
    const mpz_class ex = curves::bigint_from_i64(p.x) * (per_nm / 2) - center[0];
    const mpz_class ey = curves::bigint_from_i64(p.y) * (per_nm / 2) - center[1];
    return std::atan2(curves::bigint_to_double(ey), curves::bigint_to_double(ex));
  };
  return DxfArc{{DxfDecimal{small(center[0]), decimals}, DxfDecimal{small(center[1]), decimals}},
                DxfDecimal{small(radius), decimals}, angle_decimal(direction(from), radius_mm),
                angle_decimal(direction(to), radius_mm)};
}

ExactCenter integer_center(profiles::Point2 center_nm) {
  return {curves::bigint_from_i64(center_nm.x), curves::bigint_from_i64(center_nm.y),
          mpz_class(1)};
}

std::expected<ExactCenter, std::string> arc_center(const curves::Support::Arc& arc,
                                                   std::string_view wall) {
  const auto x = curves::parse_decimal_i128(arc.numerators[0]);
  const auto y = curves::parse_decimal_i128(arc.numerators[1]);
  const auto q = curves::parse_decimal_i128(arc.denominator);
  if (!x || !y || !q || *q == 0) {
    return std::unexpected(fmt::format("the centre of the arc {} is not a point", wall));
  }
  ExactCenter c{curves::bigint_from_i128(*x), curves::bigint_from_i128(*y),
                curves::bigint_from_i128(*q)};
  if (c.q < 0) {
    c.x = -c.x;
    c.y = -c.y;
    c.q = -c.q;
  }
  return c;
}

void slot_entities(const profiles::WireSlot& slot, std::vector<DxfEntity>& out) {
  // a: the end with the smaller coordinate along the slot, b the other.
  const bool horizontal = slot.ends[0].center_nm.y == slot.ends[1].center_nm.y;
  const auto along = [&](const profiles::End& e) {
    return horizontal ? e.center_nm.x : e.center_nm.y;
  };
  const bool first_low = along(slot.ends[0]) < along(slot.ends[1]);
  const profiles::Point2 a = (first_low ? slot.ends[0] : slot.ends[1]).center_nm;
  const profiles::Point2 b = (first_low ? slot.ends[1] : slot.ends[0]).center_nm;
  const std::int64_t r = slot.diameter_nm;  // the ends' radius in half nanometres
  const profiles::Point2 a2{2 * a.x, 2 * a.y};
  const profiles::Point2 b2{2 * b.x, 2 * b.y};
  // The side on the right of the way from a to b, and the one on its left.
  const profiles::Point2 right = horizontal ? profiles::Point2{0, -r} : profiles::Point2{r, 0};
  const auto plus = [](profiles::Point2 p, profiles::Point2 d) {
    return profiles::Point2{p.x + d.x, p.y + d.y};
  };
  const auto minus = [](profiles::Point2 p, profiles::Point2 d) {
    return profiles::Point2{p.x - d.x, p.y - d.y};
  };
  out.emplace_back(DxfLine{plus(a2, right), plus(b2, right)});
  out.emplace_back(exact_arc(integer_center(b), plus(b2, right), minus(b2, right)));
  out.emplace_back(DxfLine{minus(b2, right), minus(a2, right)});
  out.emplace_back(exact_arc(integer_center(a), minus(a2, right), plus(a2, right)));
}

void boundary_entities(const profiles::ProfileBoundary& boundary, std::vector<DxfEntity>& out) {
  if (const profiles::WireSlot* slot = boundary.as_slot()) {
    slot_entities(*slot, out);
  } else {
    contour_entities(std::get<profiles::Contour>(boundary), out);
  }
}

// One ring of a resolved boundary.
std::expected<void, std::string> ring_entities(std::span<const curves::ResolvedSpan> ring,
                                               std::vector<DxfEntity>& out) {
  if (ring.empty()) return {};
  const auto point = [](const curves::ResolvedSpan& span) {
    return profiles::Point2{span.start_twice_nm[0], span.start_twice_nm[1]};
  };
  // A full circle: every span an arc about the first one's centre.
  const auto* first_arc = std::get_if<curves::Support::Arc>(&ring.front().support.value);
  const bool circle =
      first_arc != nullptr && std::ranges::all_of(ring, [&](const curves::ResolvedSpan& span) {
        const auto* arc = std::get_if<curves::Support::Arc>(&span.support.value);
        return arc != nullptr && arc->numerators == first_arc->numerators &&
               arc->denominator == first_arc->denominator;
      });
  if (circle) {
    auto center = arc_center(*first_arc, ring.front().wall);
    if (!center) return std::unexpected(center.error());
    const DxfArc arc = exact_arc(*center, point(ring.front()), point(ring.front()));
    out.emplace_back(DxfCircle{arc.center, arc.radius});
    return {};
  }
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const profiles::Point2 from = point(ring[k]);
    const profiles::Point2 to = point(ring[(k + 1) % ring.size()]);
    const auto* arc = std::get_if<curves::Support::Arc>(&ring[k].support.value);
    if (arc == nullptr) {
      out.emplace_back(DxfLine{from, to});
      continue;
    }
    auto center = arc_center(*arc, ring[k].wall);
    if (!center) return std::unexpected(center.error());
    // A DXF arc runs counter-clockwise: a clockwise span is drawn from its end.
    out.emplace_back(arc->clockwise ? exact_arc(*center, to, from) : exact_arc(*center, from, to));
  }
  return {};
}

}  // namespace

DxfDecimal half_nm_decimal(std::int64_t twice_nm) { return {5 * twice_nm, 7}; }

DxfCircle dxf_circle(profiles::Point2 center_twice_nm, std::int64_t radius_twice_nm) {
  return {{half_nm_decimal(center_twice_nm.x), half_nm_decimal(center_twice_nm.y)},
          half_nm_decimal(radius_twice_nm)};
}

std::string write_plate_dxf(std::uint32_t width_nm, std::uint32_t height_nm,
                            std::uint32_t hole_nm) {
  const std::int64_t w = 2 * std::int64_t{width_nm};
  const std::int64_t h = 2 * std::int64_t{height_nm};
  // The outline counter-clockwise from the origin, then the bore about the centre.
  std::vector<DxfEntity> entities = {DxfLine{{0, 0}, {w, 0}}, DxfLine{{w, 0}, {w, h}},
                                     DxfLine{{w, h}, {0, h}}, DxfLine{{0, h}, {0, 0}}};
  if (hole_nm != 0) {
    entities.emplace_back(
        dxf_circle({std::int64_t{width_nm}, std::int64_t{height_nm}}, std::int64_t{hole_nm}));
  }
  // The bore's handle is kept whether it is drawn or not.
  return write_drawing(entities, 5);
}

std::string write_profile_dxf(std::span<const DxfEntity> entities) {
  return write_drawing(entities, static_cast<std::uint32_t>(entities.size()));
}

std::vector<DxfEntity> profile_dxf_entities(const profiles::Profile& profile) {
  std::vector<DxfEntity> out;
  contour_entities(profile.outer, out);
  for (const profiles::Contour& hole : profile.holes) contour_entities(hole, out);
  return out;
}

std::vector<DxfEntity> profile_v2_dxf_entities(const profiles::ProfileV2& profile) {
  std::vector<DxfEntity> out;
  boundary_entities(profile.outer, out);
  for (const profiles::ProfileBoundary& hole : profile.holes) boundary_entities(hole, out);
  return out;
}

std::expected<std::vector<DxfEntity>, std::string> boundary_dxf_entities(
    const curves::Boundary& boundary) {
  std::vector<DxfEntity> out;
  if (auto done = ring_entities(boundary.outline, out); !done) {
    return std::unexpected(done.error());
  }
  for (const auto& opening : boundary.openings) {
    if (auto done = ring_entities(opening, out); !done) return std::unexpected(done.error());
  }
  return out;
}

std::expected<PlateExport, WorkerError> export_plate_mesh(const jobs::Job& job,
                                                          const WorkerResult& result,
                                                          jobs::JobSlot& slot) {
  if (const auto refused = jobs::validate_job(job)) {
    return std::unexpected(protocol_error(*refused));
  }
  if (job.operation.kind() != OperationKind::plate_mesh) {
    return std::unexpected(protocol_error(JobError::unsupported));
  }
  // All six fields, version included: a result for another job builds nothing.
  if (result.submitted != job.stamp) {
    return std::unexpected(WorkerError{WorkerErrorKind::mismatch});
  }
  DecodedReply decoded = decode_worker_reply(result, slot);
  if (std::holds_alternative<DecodedNotPending>(decoded)) {
    return std::unexpected(protocol_error(JobError::stale));
  }
  if (const auto* failed = std::get_if<DecodedFailed>(&decoded)) {
    return std::unexpected(failed->error);
  }
  const jobs::Output& output = std::get<DecodedAccepted>(decoded).output;
  const auto* mesh = std::get_if<kPlateMesh>(&output);
  if (mesh == nullptr) return std::unexpected(protocol_error(JobError::invalid_output));

  const auto sizes = solids::plate_dimensions_nm(std::get<kPlateMesh>(job.operation));
  if (!sizes) return std::unexpected(protocol_error(sizes.error()));

  std::string digest = solids::plate_mesh_digest(*mesh);
  std::string dxf = write_plate_dxf(sizes->width_nm, sizes->height_nm, sizes->hole_nm);
  auto stl = write_binary_stl(*mesh);
  if (!stl) return std::unexpected(protocol_error(stl.error()));
  return PlateExport{std::move(digest), std::move(dxf), std::move(*stl),
                     sizes->hole_nm != 0 ? 1u : 0u, bore_error_bound_nm(mesh->bore_error_nm)};
}

}  // namespace hv::client
