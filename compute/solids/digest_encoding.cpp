/*
 * Writes profiles, stocks, fillets and built sections into a SHA-256 as one fixed sequence of
 * bytes. The public hash functions only append to a hasher the caller owns, so a caller can put
 * several records into one digest and must finish it itself; the section digest alone uses its own
 * hasher and returns hex. The order and width of every write are the format: changing either
 * changes the digests of unchanged inputs.
 */
#include "compute/solids/digest_encoding.hpp"

#include <algorithm>
#include <variant>

#include "platform/hex.hpp"

namespace hv::solids {

namespace {

using platform::Sha256;

// The length keeps neighbouring ids apart: without it "ab", "c" and "a", "bc" would feed the same
// bytes.
void put_id(Sha256& h, std::string_view id) {
  h.update_u64_le(id.size());
  h.update(id);
}

// The leading byte tells the shapes apart: 0 for a polygon, 1 for a circle, and 2 for the slot
// that put_boundary writes.
void put_contour(Sha256& h, const profiles::Contour& contour) {
  if (const auto* polygon = std::get_if<profiles::Polygon>(&contour)) {
    h.update_u8(0);
    // The edge ids come before the vertices, whatever the order of the JSON keys.
    h.update_u64_le(polygon->edge_ids.size());
    for (const auto& id : polygon->edge_ids) put_id(h, id);
    // The vertices carry their own count, since nothing here requires as many vertices as edge
    // ids.
    h.update_u64_le(polygon->vertices_nm.size());
    for (const profiles::Point2& p : polygon->vertices_nm) {
      h.update_i64_le(p.x);
      h.update_i64_le(p.y);
    }
    return;
  }
  const auto& circle = std::get<profiles::Circle>(contour);
  h.update_u8(1);
  put_id(h, circle.id);
  h.update_i64_le(circle.center_nm.x);
  h.update_i64_le(circle.center_nm.y);
  h.update_i64_le(circle.diameter_nm);
}

// A plain contour gets no extra tag, so it encodes to the same bytes here as through put_contour
// alone.
void put_boundary(Sha256& h, const profiles::ProfileBoundary& boundary) {
  const profiles::WireSlot* slot = boundary.as_slot();
  if (slot == nullptr) {
    put_contour(h, std::get<profiles::Contour>(boundary));
    return;
  }
  h.update_u8(2);
  // Both centre ids, then both wall ids, then the sides.
  put_id(h, slot->ends[0].center_id);
  put_id(h, slot->ends[1].center_id);
  put_id(h, slot->ends[0].wall_id);
  put_id(h, slot->ends[1].wall_id);
  put_id(h, slot->sides[0]);
  put_id(h, slot->sides[1]);
  // The ends go in as stored, so swapping them changes the digest even where the outline is the
  // same.
  for (const profiles::End& end : slot->ends) {
    h.update_i64_le(end.center_nm.x);
    h.update_i64_le(end.center_nm.y);
  }
  h.update_i64_le(slot->diameter_nm);
}

void put_profile_head(Sha256& h, std::string_view schema, std::int64_t depth_nm,
                      std::uint64_t holes) {
  h.update("hv1/profile/");
  h.update(schema);
  h.update_u64_le(kDigestChordNm);
  h.update_i64_le(depth_nm);
  h.update_u64_le(holes);
}

}  // namespace

void hash_profile(const profiles::Profile& profile, Sha256& hasher) {
  put_profile_head(hasher, "xy-profile-nm-v1", profile.depth_nm, profile.holes.size());
  put_contour(hasher, profile.outer);
  for (const profiles::Contour& hole : profile.holes) put_contour(hasher, hole);
}

void hash_profile_v2(const profiles::ProfileV2& profile, std::string_view schema, Sha256& hasher) {
  put_profile_head(hasher, schema, profile.depth_nm, profile.holes.size());
  put_boundary(hasher, profile.outer);
  for (const profiles::ProfileBoundary& hole : profile.holes) put_boundary(hasher, hole);
}

// Cuts take the place of holes, so only the schema separates a stock from a profile with equal
// numbers and boundaries.
void hash_stock_profile(const Stock& stock, std::string_view schema, Sha256& hasher) {
  put_profile_head(hasher, schema, stock.thickness_nm, stock.cuts.size());
  put_boundary(hasher, stock.outer);
  for (const Cut& cut : stock.cuts) put_boundary(hasher, cut.boundary);
}

void hash_fillets(std::span<const CornerFillet> fillets, Sha256& hasher) {
  hasher.update_u64_le(fillets.size());
  for (const CornerFillet& f : fillets) {
    put_id(hasher, f.wall_id);
    put_id(hasher, f.corner.walls[0]);
    put_id(hasher, f.corner.walls[1]);
    // The enumerators' numeric values enter the digest, so renumbering them changes it.
    hasher.update_u8(static_cast<std::uint8_t>(f.corner.role));
    hasher.update_u8(static_cast<std::uint8_t>(f.corner.sense));
    hasher.update_i64_le(f.radius_nm);
  }
}

std::string section_sha256(const profiles::ProfileSection& section, std::string_view schema) {
  Sha256 h;
  h.update("hv1/section/");
  h.update(schema);
  h.update_u64_le(section.vertices.size());
  // Stops at the shortest list so that no index runs past an end; the count written above is still
  // the full number of vertices.
  const std::size_t n =
      std::min({section.vertices.size(), section.edges.size(), section.wall_ids.size()});
  for (std::size_t i = 0; i < n; ++i) {
    h.update_i64_le(section.vertices[i].x);
    h.update_i64_le(section.vertices[i].y);
    // Each index goes in low byte first: 300 is 0x012C and is written as 2C, then 01.
    h.update_u8(static_cast<std::uint8_t>(section.edges[i].from));
    h.update_u8(static_cast<std::uint8_t>(section.edges[i].from >> 8));
    h.update_u8(static_cast<std::uint8_t>(section.edges[i].to));
    h.update_u8(static_cast<std::uint8_t>(section.edges[i].to >> 8));
    put_id(h, section.wall_ids[i]);
  }
  return platform::lower_hex(h.finish());
}

}  // namespace hv::solids
