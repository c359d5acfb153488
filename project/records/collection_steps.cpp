/*
 * Filters and resolves fits, meshes preview shapes and composes signed axis codes. Both list steps
 * fill a local vector and return from inside the loop on failure, so the results gathered up to
 * then are dropped with it.
 */
#include "project/records/collection_steps.hpp"

#include "platform/check.hpp"

namespace hv::records {

std::expected<std::vector<Interface>, ProjectError> fit_interfaces(std::span<const Fit> fits,
                                                                   const std::set<std::string>& ids,
                                                                   const ShapesById& shapes) {
  std::vector<Interface> out;
  if (ids.empty()) return out;
  for (const auto& fit : fits) {
    // Tested before `check_fit`, so a broken fit outside `ids` cannot fail the call.
    if (!ids.contains(fit.pin) && !ids.contains(fit.plate)) continue;
    auto resolved = check_fit(fit, shapes);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    out.push_back(std::move(*resolved));
  }
  return out;
}

std::expected<std::vector<solids::PreviewMesh>, ProjectError> preview_surfaces(
    std::span<const solids::PreviewShape> shapes) {
  std::vector<solids::PreviewMesh> out;
  out.reserve(shapes.size());
  for (const auto& shape : shapes) {
    auto mesh = solids::preview_mesh(shape);
    if (!mesh) return std::unexpected(invalid_error(std::string(kNoPreviewSurface)));
    out.push_back(std::move(*mesh));
  }
  return out;
}

std::int8_t compose_axis_step(std::int8_t code, const AxisCodes& other) {
  // Must come before the lookup: a code of 0 would give index -1, which wraps to a huge
  // `std::size_t`.
  HV_CHECK(code != 0 && code >= -3 && code <= 3, "an axis code is ±1, ±2 or ±3");
  // For code -2 and other {2, -1, 3}, index 1 picks -1, and the negative code turns it into 1.
  const int picked = other[static_cast<std::size_t>((code < 0 ? -code : code) - 1)];
  HV_CHECK(picked != 0 && picked >= -3 && picked <= 3, "an axis code is ±1, ±2 or ±3");
  return static_cast<std::int8_t>(code < 0 ? -picked : picked);
}

}  // namespace hv::records
