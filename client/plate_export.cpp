#include "client/plate_export.hpp"

#include <fmt/format.h>

#include <iterator>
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

// The first entity handle; the fixed layout before it ends at 16.
constexpr std::uint32_t kFirstEntityHandle = 0x17;

std::string handle_text(std::uint32_t handle) { return fmt::format("{:X}", handle); }

void point_groups(DxfText& dxf, int code, profiles::Point2 at_twice_nm) {
  dxf.group(code, half_nm_mm(at_twice_nm.x));
  dxf.group(code + 10, half_nm_mm(at_twice_nm.y));
  dxf.group(code + 20, "0.0");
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
      point_groups(dxf, 10, circle->center_twice_nm);
      dxf.group(40, half_nm_mm(circle->radius_twice_nm));
    } else {
      const auto& arc = std::get<DxfArc>(entity);
      dxf.entity("ARC", h, "11", "AcDbCircle");
      point_groups(dxf, 10, arc.center_twice_nm);
      dxf.group(40, half_nm_mm(arc.radius_twice_nm));
      dxf.group(100, "AcDbArc");
      dxf.group(50, fmt::format("{:.7f}", arc.start_deg));
      dxf.group(51, fmt::format("{:.7f}", arc.end_deg));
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
    out.emplace_back(DxfCircle{{2 * circle->center_nm.x, 2 * circle->center_nm.y},
                               circle->diameter_nm});
    return;
  }
  const auto& vertices = std::get<profiles::Polygon>(contour).vertices_nm;
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const profiles::Point2 a = vertices[k];
    const profiles::Point2 b = vertices[(k + 1) % vertices.size()];
    out.emplace_back(DxfLine{{2 * a.x, 2 * a.y}, {2 * b.x, 2 * b.y}});
  }
}

}  // namespace

std::string write_plate_dxf(std::uint32_t width_nm, std::uint32_t height_nm,
                            std::uint32_t hole_nm) {
  const std::int64_t w = 2 * std::int64_t{width_nm};
  const std::int64_t h = 2 * std::int64_t{height_nm};
  // The outline counter-clockwise from the origin, then the bore about the centre.
  std::vector<DxfEntity> entities = {DxfLine{{0, 0}, {w, 0}}, DxfLine{{w, 0}, {w, h}},
                                     DxfLine{{w, h}, {0, h}}, DxfLine{{0, h}, {0, 0}}};
  if (hole_nm != 0) {
    entities.emplace_back(DxfCircle{{std::int64_t{width_nm}, std::int64_t{height_nm}},
                                    std::int64_t{hole_nm}});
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
