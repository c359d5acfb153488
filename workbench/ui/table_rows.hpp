// The simple table of the panels: a header row of column titles in the muted text colour, then
// one grid row per data row with its cells as labels, or the single muted cell "none" when there
// are no data rows. Every cell is recorded in the registry as a label. Nothing here fails.
#pragma once

#include <string>
#include <vector>

#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::ui {

// Draws the table at the cursor under the id `id`; rows shorter than the header leave cells
// empty.
void table_rows(const char* id, const std::vector<std::string>& titles,
                const std::vector<std::vector<std::string>>& rows, const Palette& palette,
                AccessibilityRegistry& registry);

}  // namespace hv::ui
