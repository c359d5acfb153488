/*
 * Turns the open part into the bytes of a STEP, STL or DXF file, or into a sentence saying why it
 * cannot. Work runs in two steps: export_source checks the session and takes the operation and a
 * shared handle on the rebuilt mesh into an ExportSource, then export_bytes hands that source to
 * one of three writers, which never look at the session. STEP and DXF start from the operation,
 * passed through written_operation; STL starts from the rebuilt triangles, or from a computed box
 * for a plain extrude. Coordinates stay integers until the client writers take them: nanometres in
 * profiles, half nanometres in drawing entities, picometres in meshes.
 */
#include "workbench/session/exports/part_export.hpp"

#include <array>
#include <cctype>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <span>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "client/plate_export.hpp"
#include "client/stl_writer.hpp"
#include "compute/jobs/input_digest.hpp"
#include "compute/solids/corner_binding.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "compute/step/step_operation.hpp"
#include "compute/step/step_turned.hpp"
#include "compute/step/step_writer.hpp"

namespace hv::exports {
namespace {

using jobs::OperationKind;
using Refusal = std::unexpected<std::string>;

// These are variant indices for std::get_if on an operation. They hold as long as the alternatives
// of jobs::Operation stand in the order of OperationKind. Access by index also keeps working where
// two kinds carry the same type, which access by type would not compile for.
constexpr std::size_t kExtrude = static_cast<std::size_t>(OperationKind::extrude);
constexpr std::size_t kProfile = static_cast<std::size_t>(OperationKind::profile);
constexpr std::size_t kProfileV2 = static_cast<std::size_t>(OperationKind::profile_v2);
constexpr std::size_t kProfileMany = static_cast<std::size_t>(OperationKind::profile_many);
constexpr std::size_t kCurvePrism = static_cast<std::size_t>(OperationKind::curve_prism);
constexpr std::size_t kProfileRound = static_cast<std::size_t>(OperationKind::profile_round);
constexpr std::size_t kPocket = static_cast<std::size_t>(OperationKind::pocket);
constexpr std::size_t kStock = static_cast<std::size_t>(OperationKind::stock);
constexpr std::size_t kRevolve = static_cast<std::size_t>(OperationKind::revolve);

// The quarter arc that rounds an axis-parallel corner `corner` between the tangent points a and
// b, counter-clockwise.
client::DxfArc corner_arc(profiles::Point2 a, profiles::Point2 b, profiles::Point2 corner) {
  // The centre is the fourth corner of the square whose other three are a, the corner and b. With
  // the corner at (0, 0), a at (0, 10) and b at (10, 0) it is (10, 10).
  const profiles::Point2 centre{a.x + b.x - corner.x, a.y + b.y - corner.y};
  // A tangent point lies straight right, above, left or below the centre, so it differs from it in
  // one coordinate and the first test that holds settles the angle.
  const auto angle = [&](profiles::Point2 p) -> std::int64_t {
    if (p.x > centre.x) return 0;
    if (p.y > centre.y) return 90;
    if (p.x < centre.x) return 180;
    return 270;
  };
  const std::int64_t at_a = angle(a);
  const std::int64_t at_b = angle(b);
  // The ring may run either way round, so the start is whichever point has the other a quarter
  // turn counter-clockwise of it. In the example above a is at 180 and b at 270, so 180 starts;
  // with a and b swapped, 270 + 90 wraps to 0, which is not 180, and 180 starts again.
  const std::int64_t start = (at_a + 90) % 360 == at_b ? at_a : at_b;
  // Both tangent points lie one radius from the corner, on different axes, so their distance in x
  // alone is the radius; the max of the two differences is its absolute value.
  const std::int64_t radius = std::max(a.x - b.x, b.x - a.x);
  const auto degrees = [](std::int64_t d) { return client::DxfDecimal{d * 10'000'000, 7}; };
  // The coordinates are doubled because half_nm_decimal takes half nanometres while the profile is
  // in whole ones.
  return client::DxfArc{{client::half_nm_decimal(2 * centre.x), client::half_nm_decimal(2 * centre.y)},
                        client::half_nm_decimal(2 * radius),
                        degrees(start),
                        degrees((start + 90) % 360)};
}

// The drawing of a version 2 profile with rounded corners: every ring as profile_v2_dxf_entities
// draws it, a rounded corner's chord as its quarter arc.
std::expected<std::vector<client::DxfEntity>, std::string> rounded_entities(
    const profiles::ProfileV2& profile, std::span<const solids::CornerFillet> fillets) {
  // The chorded profile has a straight edge in place of each rounded corner, and that edge bears
  // the fillet's wall name. The drawing below finds the edges to bend by that name.
  auto chorded = solids::chord_profile(profile, fillets);
  if (!chorded) return Refusal("No DXF file was written: the part's corners cannot be rounded.");
  std::map<std::string, profiles::Point2, std::less<>> corners;  // fillet wall to its corner
  for (const solids::CornerFillet& fillet : fillets) {
    // The corner is looked up in the profile as it was before rounding, because the chorded one no
    // longer has that vertex. Ring 0 is the outer boundary and ring r is hole r - 1.
    auto found = solids::find_corner(profile, fillet.corner.walls[0], fillet.corner.walls[1]);
    if (!found) return Refusal("No DXF file was written: the part's corners cannot be rounded.");
    const profiles::ProfileBoundary& ring =
        found->ring == 0 ? profile.outer : profile.holes[found->ring - 1];
    // std::get throws when the ring is not a polygon, so this line relies on find_corner reporting
    // corners of polygons.
    corners.emplace(fillet.wall_id, std::get<profiles::Polygon>(std::get<profiles::Contour>(ring))
                                        .vertices_nm[found->vertex]);
  }
  std::vector<client::DxfEntity> out;
  const auto draw = [&](const profiles::ProfileBoundary& boundary) {
    const auto* contour = std::get_if<profiles::Contour>(&boundary);
    const auto* polygon = contour ? std::get_if<profiles::Polygon>(contour) : nullptr;
    // A boundary that is not a polygon has no corner to round. It is wrapped as the outer ring of
    // a profile without holes, so the ordinary version 2 drawing serves it too.
    if (polygon == nullptr) {
      for (client::DxfEntity& e :
           client::profile_v2_dxf_entities(profiles::ProfileV2{boundary, {}, profile.depth_nm})) {
        out.push_back(std::move(e));
      }
      return;
    }
    const std::size_t n = polygon->vertices_nm.size();
    for (std::size_t k = 0; k < n; ++k) {
      const profiles::Point2 a = polygon->vertices_nm[k];
      // Edge k runs from vertex k to the next one and is named by edge_ids[k]; the remainder
      // closes the ring from the last vertex back to the first.
      const profiles::Point2 b = polygon->vertices_nm[(k + 1) % n];
      if (const auto corner = corners.find(polygon->edge_ids[k]); corner != corners.end()) {
        out.emplace_back(corner_arc(a, b, corner->second));
      } else {
        out.emplace_back(client::DxfLine{{2 * a.x, 2 * a.y}, {2 * b.x, 2 * b.y}});
      }
    }
  };
  // The outer boundary is drawn first and the holes after it in their own order, so the same
  // profile gives its entities in the same order.
  draw(chorded->outer);
  for (const profiles::ProfileBoundary& hole : chorded->holes) draw(hole);
  return out;
}

// The drawing of a plate seen from the top: its outline and cuts, rounded corners as arcs, and
// each counterbore's circle after the cuts.
std::expected<std::vector<client::DxfEntity>, std::string> plate_entities(
    const solids::Stock& stock, std::span<const solids::CornerFillet> fillets) {
  // The plate is treated as a profile whose holes are its cuts. A cut is drawn whatever its limit,
  // so one that stops at a floor shows in the top view like one that goes through.
  profiles::ProfileV2 profile{stock.outer, {}, stock.thickness_nm};
  for (const solids::Cut& cut : stock.cuts) profile.holes.push_back(cut.boundary);
  auto out = rounded_entities(profile, fillets);
  if (!out) return out;
  // Counterbores take a second pass over the cuts, because their circles have to follow the
  // entities of all the boundaries and not stand between them.
  for (const solids::Cut& cut : stock.cuts) {
    const auto* bore = std::get_if<solids::Counterbore>(&cut.limit);
    const auto* contour = std::get_if<profiles::Contour>(&cut.boundary);
    const auto* circle = contour ? std::get_if<profiles::Circle>(contour) : nullptr;
    // Both conditions are needed: the limit gives the counterbore's diameter, and the circular
    // boundary gives the centre it shares.
    if (bore == nullptr || circle == nullptr) continue;
    // The centre is doubled into half nanometres but the diameter is not, since a diameter in
    // nanometres is the same number as its radius in half nanometres: 6,000,000 nm across is
    // 6,000,000 half nanometres, or 3 mm, of radius.
    out->emplace_back(client::dxf_circle({2 * circle->center_nm.x, 2 * circle->center_nm.y},
                                         bore->diameter_nm));
  }
  return out;
}

// Letter case is folded in the text and not in the tail, so a tail has to be given in lower case;
// one with a capital letter could not match.
bool ends_with_folded(std::string_view text, std::string_view tail) {
  // Without this test the subtraction below would wrap around for a text shorter than the tail.
  if (text.size() < tail.size()) return false;
  const std::string_view end = text.substr(text.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, which a plain char holding a
    // non-ASCII byte of a path can be; hence the cast.
    if (std::tolower(static_cast<unsigned char>(end[i])) != tail[i]) return false;
  }
  return true;
}

// Rounds to the nearest nanometre, halves away from zero. Truncating would lose a whole nanometre
// wherever the product lands just below an integer: 12.3456789 mm gives 12,345,678.9 and becomes
// 12,345,679.
std::int64_t whole_nm(double mm) { return std::llround(mm * 1e6); }

// The operation STEP and DXF write: a profile for a plain extrude.
jobs::Operation written_operation(const jobs::Operation& operation) {
  // STEP and DXF both come through here, so they describe the same rectangle. stl_bytes does not:
  // it recognises the extrude itself and builds the box.
  if (const auto* extrude = std::get_if<kExtrude>(&operation)) {
    return jobs::make_operation<OperationKind::profile>(extrude_as_profile(*extrude));
  }
  return operation;
}

// The box of an extrude in picometres: 8 corners, 12 triangles counter-clockwise seen from
// outside.
solids::Mesh box_mesh(const jobs::Operation::Extrude& extrude) {
  // Sizes are rounded to whole nanometres before they become picometres, as extrude_as_profile
  // rounds them, so the box in the STL file has the same sizes as the STEP solid.
  const std::int64_t w = whole_nm(extrude.width_mm) * 1000;
  const std::int64_t h = whole_nm(extrude.height_mm) * 1000;
  const std::int64_t d = whole_nm(extrude.depth_mm) * 1000;
  solids::Mesh mesh;
  // Bottom 0..3, top 4..7, each counter-clockwise from the origin seen from +z.
  mesh.vertices_pm = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0},
                      {0, 0, d}, {w, 0, d}, {w, h, d}, {0, h, d}};
  // The order of the three indices sets which way a facet faces. For {0, 2, 1} the edges from
  // corner 0 are (w, h, 0) and (w, 0, 0), whose cross product is (0, 0, -w·h): downwards, out of
  // the bottom.
  mesh.triangles = {
      {0, 2, 1}, {0, 3, 2},  // bottom, facing -z
      {4, 5, 6}, {4, 6, 7},  // top
      {0, 1, 5}, {0, 5, 4},  // y = 0
      {1, 2, 6}, {1, 6, 5},  // x = w
      {2, 3, 7}, {2, 7, 6},  // y = h
      {3, 0, 4}, {3, 4, 7},  // x = 0
  };
  return mesh;
}

// The vertices keep their order while they go from nanometres to picometres, so the triangles can
// be copied with their indices as they are.
solids::Mesh extrusion_mesh(const profiles::Extrusion& extrusion) {
  solids::Mesh mesh;
  mesh.vertices_pm.reserve(extrusion.vertices_nm.size());
  for (const profiles::Point3& v : extrusion.vertices_nm) {
    mesh.vertices_pm.push_back({v.x * 1000, v.y * 1000, v.z * 1000});
  }
  mesh.triangles = extrusion.triangles;
  return mesh;
}

// The exact mesh of a curve prism: the shown extrusion's triangles over the section's vertices
// in half nanometres (the shown vertices are whole nanometres, for the viewport), the top at the
// depth, then the bottom; none when the section no longer matches the extrusion.
std::optional<std::pair<solids::Mesh, std::uint32_t>> curve_prism_mesh(
    const solids::PrismPart& part, const profiles::Extrusion& extrusion) {
  auto section = solids::compute_curve_prism(part.boundary);
  // The extrusion holds each section vertex twice, once at the depth and once at the bottom. Its
  // triangles are reused by index, so a different count would make them point at wrong or absent
  // vertices.
  if (!section || 2 * section->grid_vertices.size() != extrusion.vertices_nm.size()) {
    return std::nullopt;
  }
  const std::int64_t depth_pm = part.boundary.depth_nm * 1000;
  solids::Mesh mesh;
  mesh.vertices_pm.reserve(extrusion.vertices_nm.size());
  // The depth comes before zero because the borrowed triangles expect the top ring first; the
  // other order would swap top and bottom and turn the solid inside out.
  for (const std::int64_t z : {depth_pm, std::int64_t{0}}) {
    for (const profiles::Point2& p : section->grid_vertices) {
      // A half nanometre is 500 pm, so a coordinate of 3 becomes 1,500 pm, a position that whole
      // nanometres cannot hold.
      mesh.vertices_pm.push_back({p.x * 500, p.y * 500, z});
    }
  }
  mesh.triangles = extrusion.triangles;
  return std::pair{std::move(mesh), static_cast<std::uint32_t>(section->chord_error_nm)};
}

// How far the turned mesh may lie from the exact solid: the sagitta of one of the revolve's M
// segments on the largest circle, D·sin²(π/2M) for the diameter D, and one more nanometre for
// the shown vertices, which are rounded to the nanometre.
std::uint32_t turned_mesh_deviation_nm(const solids::Section& section) {
  std::int64_t largest = 0;
  for (const solids::Vertex& v : section.vertices) largest = std::max(largest, v.diameter_nm);
  const std::uint32_t segments = solids::revolve_segment_count(largest);
  const double half_step = std::sin(std::numbers::pi / (2.0 * segments));
  // The sagitta r·(1 - cos(π/M)) equals 2r·sin²(π/2M), which avoids subtracting two nearly equal
  // numbers. For a diameter of 40,000,000 nm and 100 segments it is about 9,868.8 nm, and the
  // result is 9,869 + 1 = 9,870.
  const double sagitta = static_cast<double>(largest) * half_step * half_step;
  // The bound of 4e9 keeps the value inside 32 bits; converting a larger double would be
  // undefined.
  return static_cast<std::uint32_t>(std::min(std::ceil(sagitta) + 1, 4e9));
}

std::expected<ExportBytes, std::string> step_bytes(const ExportSource& source) {
  // A local copy, because a plain extrude is replaced by its profile. The section pointer below
  // points into it, so the copy has to live as long as that pointer is used.
  const jobs::Operation operation = written_operation(source.operation);
  // A turned part stands on the Front Plane with its axis along the plane's vertical.
  const auto* section = std::get_if<kRevolve>(&operation);
  auto written = section != nullptr
                     ? step::write_turned_step(operation, *section, step::StepFrame::z_along_y)
                     : step::operation_to_step(operation);
  if (!written) {
    // The turned wording needs the section as well, to name the edge that starts at a faulty
    // corner.
    return Refusal(section != nullptr ? turned_step_error_text(written.error(), *section)
                                      : step_error_text(written.error()));
  }
  ExportBytes out;
  // The name is put into the finished text, after the writer has taken its digest, so renaming a
  // part leaves input_sha256 as it was.
  out.bytes = step::with_product_name(std::move(written->step), source.name);
  out.input_sha256 = std::move(written->input_sha256);
  // A near pair does not stop the export: the bytes are returned and the warning goes along with
  // them.
  if (written->near_pair) {
    out.warning = fmt::format(
        "The walls {} and {} come closer than 10 nm; a reader may take them for one.",
        written->near_pair->first, written->near_pair->second);
  }
  return out;
}

std::expected<ExportBytes, std::string> stl_bytes(const ExportSource& source) {
  solids::Mesh mesh;
  std::uint32_t deviation = 0;
  // The order of the branches matters. An extrude has no rebuilt mesh, and curve prisms and turned
  // parts need their own vertices or deviation, so all three are tested before the general case. A
  // curve prism or turned part without an extrusion drops through to the refusal.
  if (const auto* extrude = std::get_if<kExtrude>(&source.operation)) {
    mesh = box_mesh(*extrude);
  } else if (const auto* part = std::get_if<kCurvePrism>(&source.operation);
             part != nullptr && source.extrusion) {
    auto exact = curve_prism_mesh(*part, *source.extrusion);
    if (!exact) return Refusal("The rebuilt mesh no longer matches the part's section; rebuild it.");
    mesh = std::move(exact->first);
    deviation = exact->second;
  } else if (const auto* section = std::get_if<kRevolve>(&source.operation);
             section != nullptr && source.extrusion) {
    mesh = extrusion_mesh(*source.extrusion);
    deviation = turned_mesh_deviation_nm(*section);
  } else if (source.extrusion) {
    mesh = extrusion_mesh(*source.extrusion);
    deviation = source.extrusion->chord_error_nm;
  } else {
    return Refusal("The rebuilt result carries no mesh to write as STL.");
  }
  // The header text is made from the same deviation that is returned below, so the file and the
  // status line quote one number.
  auto stl = client::write_binary_stl(mesh, client::stl_chord_header_text(deviation));
  if (!stl) {
    return Refusal(
        "The rebuilt mesh has a triangle an STL file cannot hold (its corners fall together in "
        "single precision); nothing was written.");
  }
  ExportBytes out;
  out.bytes.assign(stl->begin(), stl->end());
  out.deviation_nm = deviation;
  return out;
}

std::expected<ExportBytes, std::string> dxf_bytes(const ExportSource& source) {
  const jobs::Operation operation = written_operation(source.operation);
  std::vector<client::DxfEntity> entities;
  // There is no branch for a plain extrude, because written_operation has already made it a
  // profile. The pointers in these branches all point into the local operation.
  if (const auto* profile = std::get_if<kProfile>(&operation)) {
    entities = client::profile_dxf_entities(*profile);
  } else if (const auto* v2 = std::get_if<kProfileV2>(&operation)) {
    entities = client::profile_v2_dxf_entities(*v2);
  } else if (const auto* many = std::get_if<kProfileMany>(&operation)) {
    entities = client::profile_v2_dxf_entities(*many);
  } else if (const auto* part = std::get_if<kCurvePrism>(&operation)) {
    auto drawn = client::boundary_dxf_entities(part->boundary);
    // boundary_dxf_entities gives a fragment that is wrapped into a sentence here;
    // rounded_entities and plate_entities return whole sentences, which are passed on unchanged.
    if (!drawn) return Refusal(fmt::format("No DXF file was written: {}.", drawn.error()));
    entities = std::move(*drawn);
  } else if (const auto* round = std::get_if<kProfileRound>(&operation)) {
    auto drawn = rounded_entities(round->source, round->fillets);
    if (!drawn) return Refusal(drawn.error());
    entities = std::move(*drawn);
  } else if (const auto* pocket = std::get_if<kPocket>(&operation)) {
    // A pocket is a plate without rounded corners, so it shares the drawing of a stock operation
    // with an empty list of fillets.
    auto drawn = plate_entities(*pocket, {});
    if (!drawn) return Refusal(drawn.error());
    entities = std::move(*drawn);
  } else if (const auto* stock = std::get_if<kStock>(&operation)) {
    auto drawn = plate_entities(stock->stock, stock->fillets);
    if (!drawn) return Refusal(drawn.error());
    entities = std::move(*drawn);
  } else {
    return Refusal("Only an extruded profile has an outline to write as DXF.");
  }
  ExportBytes out;
  out.bytes = client::write_profile_dxf(entities);
  return out;
}

// The sentence of each StepError code; 0 to 13 are the corner rounding refusals in the order of
// solids::CornerError.
constexpr std::array<std::string_view, 32> kStepErrorSentences = {
    "the profile failed its checks before its corners could be rounded",
    "a rounded corner names two walls that meet at no corner of the profile",
    "a rounded corner is not a right angle between a horizontal and a vertical edge",
    "a rounded corner's role or sense differs from the corner found",
    "a rounded corner's wall name is too long, not valid or already used",
    "a corner radius is below 1 nm",
    "one corner is rounded twice",
    "the radii at the two ends of an edge reach its length",
    "there are too many rounded corners (at most 512, with the polygon edges)",
    "rounding the corners turned a boundary over",
    "the profile with its corners cut off failed its checks",
    "a corner radius is below 10 µm",
    "a circular opening meets a rounded corner",
    "a rounded corner meets another wall or rounding",
    "this kind of operation has no solid to write",
    "the turned section failed its checks",
    "an arc or a turned radius is too small to write exactly",
    "the arc table of a curved boundary could not be computed",
    "a curved boundary did not resolve",
    "the flange or its boundary failed its checks",
    "a slot comes within 10 nm of another wall",
    "a disc's size, parameters or rounding are out of range",
    "an edge lies too close to an axis direction to write exactly",
    "the profile failed its checks",
    "the loft failed its checks",
    "the profile breaks a count or form rule (holes, slots, rounded corners or counterbores), "
    "or an arc is missing from its table",
    "the solid is thinner than 10 nm",
    "the pocket could not be planned",
    "the rounded pocket failed its checks",
    "a cut is less than 10 nm deep",
    "less than 10 nm of material remains beyond a cut's floor",
    "an edge is shorter than 10 nm",
};

// Puts the detail of a refusal into words. An empty result means there is nothing to add, and
// step_error_text then leaves out the colon as well.
std::string detail_text(const step::StepErrorDetail& detail) {
  if (const auto* text = std::get_if<std::string>(&detail)) return *text;
  if (const auto* profile = std::get_if<profiles::ProfileError>(&detail)) {
    return fmt::format("profile check {} at boundary {}", static_cast<int>(profile->kind),
                       profile->contour);
  }
  if (const auto* curve = std::get_if<solids::CurvePrismError>(&detail)) {
    return solids::debug_text(*curve);
  }
  if (const auto* corner = std::get_if<solids::CornerError>(&detail)) {
    return fmt::format("corner refusal {}", corner->index());
  }
  return {};
}

// What the section check found, in the words of the sketch.
std::string_view section_error_sentence(solids::SectionErrorKind kind) {
  using K = solids::SectionErrorKind;
  // There is no default case, so a compiler that checks switches can point out a kind added later;
  // the return after the switch serves values outside the enum.
  switch (kind) {
    case K::too_few_vertices:
      return "the section has fewer than three corners";
    case K::too_many_vertices:
      return "the section has more than 512 corners";
    case K::length_mismatch:
      return "the section's corners and edges do not pair up";
    case K::invalid_edge_id:
      return "an edge of the section has a name longer than 32 bytes, not valid or used twice";
    case K::negative_diameter:
      return "a corner of the section lies across the axis";
    case K::coordinate_range:
      return "a corner of the section lies more than 1,000 m from the axis or from the origin";
    case K::ring:
      return "edges of the section cross or touch each other";
    case K::lone_axis_vertex:
      return "a corner of the section touches the axis between two corners off it";
    case K::second_axis_run:
      return "the section touches the axis in two places";
    case K::volume_sum:
      return "the section encloses no volume, or one too large to sum exactly";
  }
  return "the section failed its checks";
}

}  // namespace

std::string_view format_name(ExportFormat format) {
  // A value outside the enum counts as STEP here, in format_extension and in export_bytes, so the
  // name, the extension and the contents agree.
  switch (format) {
    case ExportFormat::step:
      return "STEP";
    case ExportFormat::stl:
      return "STL";
    case ExportFormat::dxf:
      return "DXF";
  }
  return "STEP";
}

std::string_view format_extension(ExportFormat format) {
  switch (format) {
    case ExportFormat::step:
      return ".step";
    case ExportFormat::stl:
      return ".stl";
    case ExportFormat::dxf:
      return ".dxf";
  }
  return ".step";
}

// The dot is part of what has to match, and it has to match at the very end: "/a/step" and
// "/a/b.step.txt" give no format.
std::optional<ExportFormat> format_of_path(std::string_view path) {
  if (ends_with_folded(path, ".step") || ends_with_folded(path, ".stp")) return ExportFormat::step;
  if (ends_with_folded(path, ".stl")) return ExportFormat::stl;
  if (ends_with_folded(path, ".dxf")) return ExportFormat::dxf;
  return std::nullopt;
}

std::string with_format_extension(std::string_view path, ExportFormat format) {
  // Formats are compared, not extensions, so "b.stp" stays as it is for STEP. An extension of
  // another format is kept and added to: "b.stl" exported as DXF becomes "b.stl.dxf".
  if (format_of_path(path) == format) return std::string(path);
  return std::string(path) + std::string(format_extension(format));
}

ExportState export_state(const session::Session& session) {
  const auto& shown = session.displayed();
  // The shown result may stem from another document, so it counts as this part's when the ids
  // agree; whether it is of the present revision is a separate question.
  const bool of_part = shown && shown->stamp.document == session.part().id;
  return ExportState{session.result_status() == 1, session.pending_job().has_value(), of_part};
}

std::optional<std::string_view> export_unavailable_reason(const ExportState& state) {
  // A running rebuild is tested first and blocks the export even while the shown result is
  // current. The next test comes before the one for a missing solid, so a current result is enough
  // by itself.
  if (state.rebuild_running) return kRebuildRunning;
  if (state.result_current) return std::nullopt;
  if (!state.has_result) return kNoSolidYet;
  return kSolidOutOfDate;
}

std::optional<std::string_view> export_unavailable_reason(const session::Session& session) {
  return export_unavailable_reason(export_state(session));
}

std::expected<ExportSource, std::string> export_source(const session::Session& session,
                                                       std::string name) {
  // This has to come first: the dereference of displayed() below relies on a current result being
  // shown.
  if (const auto reason = export_unavailable_reason(session)) return Refusal(std::string(*reason));
  const auto* operation = std::get_if<jobs::Operation>(&session.part_operation());
  const auto& shown = *session.displayed();
  // The job was built from this content; its digest says so.
  if (operation == nullptr || jobs::input_sha256(*operation) != shown.stamp.input_sha256) {
    return Refusal(std::string(kSolidOutOfDate));
  }
  // The operation is copied and the mesh is held through a shared pointer, so the source keeps its
  // contents when the session goes on to another revision.
  ExportSource source{std::move(name), *operation, nullptr, shown.volume_mm3};
  // A result without a profile answer, such as that of a plain extrude, leaves the extrusion null,
  // and stl_bytes decides by that.
  if (shown.profile_result) source.extrusion = shown.profile_result->extrusion;
  return source;
}

profiles::Profile extrude_as_profile(const jobs::Operation::Extrude& extrude) {
  const std::int64_t w = whole_nm(extrude.width_mm);
  const std::int64_t h = whole_nm(extrude.height_mm);
  profiles::Polygon outline;
  // The two lists pair up by index: edge k starts at vertex k, so R1.bottom runs from (0, 0) to
  // (w, 0). Changing either list changes the STEP digest of plain extrudes.
  outline.vertices_nm = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  outline.edge_ids = {"R1.bottom", "R1.right", "R1.top", "R1.left"};
  return profiles::Profile{profiles::Contour{std::move(outline)}, {}, whole_nm(extrude.depth_mm)};
}

std::expected<ExportBytes, std::string> export_bytes(ExportFormat format,
                                                     const ExportSource& source) {
  switch (format) {
    case ExportFormat::step:
      return step_bytes(source);
    case ExportFormat::stl:
      return stl_bytes(source);
    case ExportFormat::dxf:
      return dxf_bytes(source);
  }
  return step_bytes(source);
}

std::string mesh_deviation_text(std::uint32_t deviation_nm) {
  // Zero stands for a mesh with no error at all. A turned part cannot reach it, since its
  // deviation has a nanometre added.
  if (deviation_nm == 0) return "the mesh is exact (planar faces only)";
  return fmt::format("the mesh lies within {} nm of the exact solid", deviation_nm);
}

std::string turned_step_error_text(const step::StepError& error, const solids::Section& section) {
  std::string sentence;
  // A view is enough, because both places it can point into, the error's id and the section's edge
  // names, outlive this call.
  std::string_view at = error.id;
  switch (error.code) {
    case step::StepError::kSection: {
      // The detail may be of another kind than the code suggests; the pointer is then null and a
      // general phrase takes the place of the check's own.
      const auto* check = std::get_if<solids::SectionError>(&error.detail);
      sentence = fmt::format("the turned section failed its checks: {}",
                             check != nullptr ? section_error_sentence(check->kind)
                                              : std::string_view("it cannot be turned"));
      // The kinds that name a corner: the edge that starts there.
      if (check != nullptr && check->kind != solids::SectionErrorKind::too_few_vertices &&
          check->kind != solids::SectionErrorKind::too_many_vertices &&
          check->kind != solids::SectionErrorKind::ring &&
          check->kind != solids::SectionErrorKind::volume_sum &&
          check->vertex < section.vertices.size()) {
        at = section.vertices[check->vertex].edge_id;
      }
      break;
    }
    case step::StepError::kRadiusTooSmall:
      sentence =
          "a corner of the section lies within 10 nm of the axis without touching it; put it on "
          "the axis or farther out";
      break;
    case step::StepError::kExtremeSlope:
      sentence =
          "an edge of the section runs within one part in a million of the axis direction or of "
          "square to it without being so; draw it exactly so or slant it more";
      break;
    case step::StepError::kShortSpan:
      sentence = "an edge of the section is shorter than 10 nm";
      break;
    default:
      // The remaining codes keep the general wording, which also adds the detail; the sentences
      // built here leave the detail out.
      return step_error_text(error);
  }
  // The bracket opened here is closed by the return below, so that the edge name can stand inside
  // it, as in "(STEP error 31, at E2)."
  std::string text = fmt::format("No STEP file was written: {} (STEP error {}", sentence,
                                 static_cast<int>(error.code));
  if (!at.empty()) text += fmt::format(", at {}", at);
  return text + ").";
}

std::string step_error_text(const step::StepError& error) {
  // The code is the index into the table, so the order of its sentences is part of their meaning.
  // A code past the end gets a general sentence and still shows its number.
  const std::string_view sentence =
      error.code < kStepErrorSentences.size() ? kStepErrorSentences[error.code]
                                              : std::string_view("the STEP writer refused the part");
  std::string text = fmt::format("No STEP file was written: {} (STEP error {}", sentence,
                                 static_cast<int>(error.code));
  if (!error.id.empty()) text += fmt::format(", at {}", error.id);
  if (const std::string detail = detail_text(error.detail); !detail.empty()) {
    text += fmt::format(": {}", detail);
  }
  return text + ").";
}

}  // namespace hv::exports
