#include "client/plate_export.hpp"

#include <fmt/format.h>

#include <iterator>
#include <string_view>
#include <utility>
#include <variant>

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

// Millimetres with seven decimals from whole nanometres: integer division only, so the text is
// exact (one nanometre is the sixth decimal, half of one the seventh).
std::string length_mm(std::uint32_t nm) {
  return fmt::format("{}.{:07}", nm / 1000000, nm % 1000000 * 10);
}

std::string half_length_mm(std::uint32_t nm) {
  return fmt::format("{}.{:07}", nm / 2000000, nm % 2000000 * 5);
}

}  // namespace

std::string write_plate_dxf(std::uint32_t width_nm, std::uint32_t height_nm,
                            std::uint32_t hole_nm) {
  DxfText dxf;
  dxf.section("HEADER");
  dxf.group(9, "$ACADVER");
  dxf.group(1, "AC1015");
  // The next handle after the fixed layout's last one (1D).
  dxf.group(9, "$HANDSEED");
  dxf.group(5, "1E");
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
  const std::string zero = length_mm(0);
  const std::string w = length_mm(width_nm);
  const std::string h = length_mm(height_nm);
  struct Edge {
    std::string_view handle;
    const std::string& x1;
    const std::string& y1;
    const std::string& x2;
    const std::string& y2;
  };
  // The outline counter-clockwise from the origin.
  for (const Edge& edge : {Edge{"17", zero, zero, w, zero}, Edge{"18", w, zero, w, h},
                           Edge{"19", w, h, zero, h}, Edge{"1A", zero, h, zero, zero}}) {
    dxf.entity("LINE", edge.handle, "11", "AcDbLine");
    dxf.group(10, edge.x1);
    dxf.group(20, edge.y1);
    dxf.group(30, "0.0");
    dxf.group(11, edge.x2);
    dxf.group(21, edge.y2);
    dxf.group(31, "0.0");
  }
  if (hole_nm != 0) {
    dxf.entity("CIRCLE", "1B", "11", "AcDbCircle");
    dxf.group(10, half_length_mm(width_nm));
    dxf.group(20, half_length_mm(height_nm));
    dxf.group(30, "0.0");
    dxf.group(40, half_length_mm(hole_nm));
  }
  dxf.group(0, "ENDSEC");

  dxf.section("OBJECTS");
  dxf.group(0, "DICTIONARY");
  dxf.group(5, "1C");
  dxf.group(330, "0");
  dxf.group(100, "AcDbDictionary");
  dxf.group(281, "1");
  dxf.group(3, "ACAD_GROUP");
  dxf.group(350, "1D");
  dxf.group(0, "DICTIONARY");
  dxf.group(5, "1D");
  dxf.group(330, "1C");
  dxf.group(100, "AcDbDictionary");
  dxf.group(281, "1");
  dxf.group(0, "ENDSEC");
  dxf.group(0, "EOF");
  return std::move(dxf).take();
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
