// Feeds a profile text, a NUL byte and trailing cap bytes (six per triangle, three little-endian
// 16-bit indices) through validation, building, the cap check and the output check. Every built
// section must pass check_cap_input; a cap that passes must extrude, and its extrusion must pass
// the output check; a profile that does not build must give `bounds` from the output check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"

namespace {

using namespace hv::profiles;

void require(bool ok) {
  if (!ok) std::abort();
}

std::vector<Triangle> read_triangles(std::span<const std::uint8_t> bytes) {
  std::vector<Triangle> cap;
  for (std::size_t i = 0; i + 6 <= bytes.size(); i += 6) {
    const auto index = [&](std::size_t k) {
      return static_cast<std::uint16_t>(bytes[i + 2 * k] | bytes[i + 2 * k + 1] << 8);
    };
    cap.push_back({index(0), index(1), index(2)});
  }
  return cap;
}

// A reply built around the fuzzed cap, so that the output check meets it whatever it holds.
Extrusion reply_with(const ProfileSection& section, const std::vector<Triangle>& cap) {
  Extrusion reply;
  reply.measure = section.measure;
  reply.chord_error_nm = section.chord_error_nm;
  reply.triangles = cap;
  reply.wall_ids = section.wall_ids;
  return reply;
}

template <typename Check>
void exercise(const std::expected<ProfileSection, ProfileError>& section,
              const std::vector<Triangle>& cap, Check output_check) {
  if (!section) {
    require(output_check(Extrusion{}) == JobError::bounds);
    return;
  }
  const auto t = check_cap_input(section->cap_input());
  require(t.has_value());
  require(*t == section->vertices.size() + 2 * section->holes - 2);
  if (check_cap_triangles(*section, cap)) {
    const auto verdict = output_check(reply_with(*section, cap));
    require(verdict == JobError::invalid_output);
    return;
  }
  const auto extrusion = Extrusion::from_profile(*section, cap);
  require(extrusion.has_value());
  require(output_check(*extrusion) == std::nullopt);
  for (std::size_t i = 0; i <= extrusion->triangles.size(); ++i) {
    (void)face_of_triangle(*extrusion, i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  const std::span<const std::uint8_t> text = bytes.first(split);
  const std::vector<Triangle> cap =
      read_triangles(split < size ? bytes.subspan(split + 1) : std::span<const std::uint8_t>{});
  if (const auto profile = hv::platform::read_json<Profile>(text)) {
    const auto valid = validate_profile(*profile);
    const auto bounded = check_profile_bounds(*profile);
    const auto section = build_profile(*profile);
    require(bounded.has_value() || !section.has_value());
    require(valid.has_value() || !bounded.has_value());
    exercise(section, cap,
             [&](const Extrusion& reply) { return check_profile_output(*profile, reply); });
    return 0;
  }
  if (const auto profile = hv::platform::read_json<ProfileV2>(text)) {
    const ProfileView view = ProfileView::of(*profile);
    if (profile->holes.size() > kHoleLimit) {
      const auto many = build_profile_v2_extrusion(view, kManyHoleLimit, kManySampleBudget);
      if (many) require(check_cap_input(many->cap_input()).has_value());
      if (many) (void)check_cap_triangles(*many, cap);
      return 0;
    }
    const auto section = build_profile_v2_extrusion(view, kHoleLimit, kSampleBudget);
    exercise(section, cap,
             [&](const Extrusion& reply) { return check_profile_v2_output_core(view, reply); });
  }
  return 0;
}
