// The part viewport's texts of one frame: the mode, the status, the shown text and the view name,
// joined into the accessibility text of the 3D viewport; and the short provenance of the
// displayed result that the badge shows. Pure; nothing here fails.
#pragma once

#include <string>

#include "workbench/viewport/records.hpp"

namespace hv::viewport {

struct ViewportTexts {
  std::string mode;    // "Part", "Previewing Extruded Boss/Base, not computed", "Editing a …"
  std::string status;  // "Empty part", "Box 40 × 20 × 10 mm, …", "Sketch on the Front Plane: …"
  std::string shown;   // " Shown: {provenance}." and the draft status, or empty
  std::string view;    // the view name; "Custom" for the custom camera
  std::string accessibility;
};

[[nodiscard]] ViewportTexts viewport_texts(const ViewportInput& input,
                                           ViewOrientation orientation);

// The result's short provenance for the route: with `mesh` that of an extruded profile, else
// that of an analytic prism.
[[nodiscard]] std::string route_provenance(const ResultRoute& route, bool mesh);

}  // namespace hv::viewport
