/*
 * Feeds an operation's fields to one SHA-256 hasher in a fixed byte order and returns the result
 * as lower-case hex. input_sha256 picks the encoder by the operation's kind; extrude and preview
 * are encoded here, the other kinds by functions of the sketch and solids code. All encoders
 * append to the same running hash, so the order of their calls is part of the digest.
 */
#include "compute/jobs/input_digest.hpp"

#include <bit>
#include <cstdint>
#include <variant>

#include "compute/jobs/sketch_solve.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/plate_checks.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "platform/hex.hpp"

namespace hv::jobs {

namespace {

using platform::Sha256;

// Hashes the bit pattern, not the value: 0.0 and -0.0 compare equal but give different digests.
void put_f64(Sha256& h, double v) { h.update_u64_le(std::bit_cast<std::uint64_t>(v)); }
void put_f32(Sha256& h, float v) { h.update_u32_le(std::bit_cast<std::uint32_t>(v)); }

void hash_extrude(const Operation::Extrude& e, Sha256& h) {
  h.update("hv1/extrude/mm");
  put_f64(h, e.width_mm);
  put_f64(h, e.height_mm);
  put_f64(h, e.depth_mm);
}

void hash_preview(const Operation::Preview& p, Sha256& h) {
  h.update("hv1/preview/mm");
  // The number of points goes ahead of the rows, the points themselves after them; with no points
  // the input ends with the rows.
  h.update_u32_le(static_cast<std::uint32_t>(p.points_mm.size()));
  for (const auto& row : p.rows) {
    for (const float v : row) put_f32(h, v);
  }
  for (const auto& point : p.points_mm) {
    for (const float v : point) put_f32(h, v);
  }
}

}  // namespace

std::string input_sha256(const Operation& operation) {
  Sha256 h;
  // Alternatives are taken by index because profile_v2 and profile_many hold the same type, so
  // std::get by type would not compile. Each index must match its kind, or std::get throws
  // std::bad_variant_access.
  switch (operation.kind()) {
    case OperationKind::pocket:
      solids::hash_pocket_input(std::get<0>(operation), h);
      break;
    case OperationKind::stock:
      solids::hash_stock_input(std::get<1>(operation), h);
      break;
    case OperationKind::profile:
      solids::hash_profile(std::get<2>(operation), h);
      break;
    case OperationKind::profile_v2:
      solids::hash_profile_v2(std::get<3>(operation), "xy-profile-nm-v2", h);
      break;
    case OperationKind::profile_many:
      solids::hash_profile_v2(std::get<4>(operation), "xy-profile-many-nm-v1", h);
      break;
    case OperationKind::curve_prism:
      solids::hash_curve_prism_input(std::get<5>(operation).boundary, h);
      break;
    case OperationKind::profile_round: {
      const solids::RoundPart& part = std::get<6>(operation);
      solids::hash_profile_v2(part.source, "xy-profile-round-nm-v1", h);
      solids::hash_fillets(part.fillets, h);
      break;
    }
    case OperationKind::revolve:
      solids::hash_revolve_input(std::get<7>(operation), h);
      break;
    case OperationKind::sketch:
      hash_sketch(std::get<8>(operation), h);
      break;
    case OperationKind::plate:
      solids::hash_plate(std::get<9>(operation), h);
      break;
    case OperationKind::fillet:
      solids::hash_fillet_input(std::get<10>(operation), h);
      break;
    case OperationKind::plate_mesh:
      h.update("hv1/plate_mesh/indexed-pm-v1");
      // The chord constant is hashed too, so changing it changes the plate_mesh digests.
      h.update_u32_le(static_cast<std::uint32_t>(solids::kDigestChordNm));
      solids::hash_plate(std::get<11>(operation), h);
      break;
    case OperationKind::extrude:
      hash_extrude(std::get<12>(operation), h);
      break;
    case OperationKind::preview:
      hash_preview(std::get<13>(operation), h);
      break;
  }
  const platform::Digest digest = h.finish();
  return platform::lower_hex(digest);
}

}  // namespace hv::jobs
