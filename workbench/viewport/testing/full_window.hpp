// One borderless ImGui window over the whole display, without padding or background, for the
// viewport's test windows and headless frames. Close it with ImGui::End(). Nothing here fails.
#pragma once

#include <imgui.h>

namespace hv::viewport::internal {

inline void begin_full_window(const char* id) {
  const ImGuiViewport* v = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(v->Pos);
  ImGui::SetNextWindowSize(v->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar();
}

}  // namespace hv::viewport::internal
