// Bytes as a curve prism part, a NUL byte, and a prism mesh reply, both read by the record
// reader. Every part is digested and computed; a computed section must fit the cap limits with
// one edge, wall and grid vertex per vertex, and the output check of the reply must give
// `bounds` exactly when the computation fails. The reply is checked a second time with the
// section's own digests, so the size and cap rules meet the fuzzed triangles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "compute/profiles/cap_check.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/prism_part.hpp"
#include "compute/solids/result_mesh.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "platform/sha256.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::profiles;
  using namespace hv::solids;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  const auto part = hv::platform::read_json<PrismPart>(
      bytes.first(static_cast<std::size_t>(nul - bytes.begin())));
  if (!part) return 0;
  PrismMesh reply;
  if (nul != bytes.end()) {
    auto read = hv::platform::read_json<PrismMesh>(
        bytes.subspan(static_cast<std::size_t>(nul - bytes.begin()) + 1));
    if (read) reply = std::move(*read);
  }
  hv::platform::Sha256 hasher;
  hash_curve_prism_input(part->boundary, hasher);
  (void)hasher.finish();

  const auto section = compute_curve_prism(part->boundary);
  const auto checked = check_curve_prism_output(reply, part->boundary);
  HV_CHECK(section.has_value() == (checked != JobError::bounds), "bounds only when it fails");
  if (!section) return 0;
  const std::size_t v = section->vertices.size();
  HV_CHECK(section->edges.size() == v && section->walls.size() == v &&
               section->grid_vertices.size() == v,
           "one edge, wall and grid vertex per vertex");
  HV_CHECK(check_cap_input(section->cap_input()).has_value(), "a section within cap limits");
  reply.section_sha256 = section->section_sha256;
  reply.measurement_sha256 = section->measurement_sha256;
  (void)check_curve_prism_reply_triangles(*section, reply);
  return 0;
}
