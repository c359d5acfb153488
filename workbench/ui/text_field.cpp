/*
 * Draws the text fields and reports what happened to them in the frame, reading each answer from
 * ImGui's last-item state straight after the widget. Single-line fields sit in an id scope
 * computed from their number alone, which text_field_id repeats so that other code can name the
 * same widget.
 */
#include "workbench/ui/text_field.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <string>

namespace hv::ui {
namespace {

// The label every field takes inside its own id scope.
constexpr const char* kFieldLabel = "##field";

// Holds for the last item drawn, so it must run before another item is submitted. Ending the edit
// by Escape or a click elsewhere gives false.
bool ended_with_enter() {
  if (!ImGui::IsItemDeactivated()) return false;
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// The scope of field `number`: the same in every window.
ImGuiID field_scope(int number) { return ImHashData(&number, sizeof number, ImHashStr("text-field")); }

}  // namespace

// Hashes the label with the scope as seed, as ImGui does under PushOverrideID; the two must stay
// in step or the returned id matches no field.
std::uint32_t text_field_id(int number) { return ImHashStr(kFieldLabel, 0, field_scope(number)); }

TextFieldResponse single_line_field(int number, std::string_view hint, std::string& text,
                                    float width) {
  // A string_view need not end in a zero byte, and ImGui takes the hint as a C string.
  const std::string hint_text(hint);
  ImGui::PushOverrideID(field_scope(number));
  ImGui::SetNextItemWidth(width);
  TextFieldResponse r;
  r.changed = ImGui::InputTextWithHint(kFieldLabel, hint_text.c_str(), &text);
  r.entered = ended_with_enter();
  r.deactivated = ImGui::IsItemDeactivated();
  r.rect = item_rect();
  ImGui::PopID();
  return r;
}

TextFieldResponse multi_line_field(const char* id, std::string_view hint, std::string& text,
                                   float width, int rows) {
  // Three rows at a line height of 13 with a vertical padding of 2 give 3 * 13 + 2 * 2 = 43.
  const float height =
      ImGui::GetTextLineHeight() * static_cast<float>(rows) + 2 * ImGui::GetStyle().FramePadding.y;
  TextFieldResponse r;
  r.changed = ImGui::InputTextMultiline(id, &text, ImVec2(width, height));
  // Enter puts a line break into this field instead of ending the edit.
  r.entered = false;
  r.rect = item_rect();
  // The toolkit's multi-line field has no hint of its own: it is painted over the empty field.
  if (text.empty() && !ImGui::IsItemActive() && !hint.empty()) {
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    ImGui::GetWindowDrawList()->AddText(ImVec2(r.rect.x0 + pad.x, r.rect.y0 + pad.y),
                                        ImGui::GetColorU32(ImGuiCol_TextDisabled), hint.data(),
                                        hint.data() + hint.size());
  }
  return r;
}

}  // namespace hv::ui
