#include "platform/desktop/message_box.hpp"

#include <SDL.h>

#include <string>

namespace hv::desktop {

int SdlMessageBoxes::show(std::string_view caption, std::string_view text, std::uint32_t flags) {
  const std::string caption_z(caption);
  const std::string text_z(text);
  SDL_MessageBoxButtonData buttons[2] = {};
  int count = 0;
  if ((flags & 0xF) == 4) {
    buttons[0] = {0, kBoxYes, "Yes"};
    buttons[1] = {0, kBoxNo, "No"};
    count = 2;
  } else {
    buttons[0] = {0, kBoxOk, "OK"};
    count = 1;
  }
  const int default_index = (flags & 0x100) != 0 && count > 1 ? 1 : 0;
  buttons[default_index].flags =
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

  Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
  switch (flags & 0xF0) {
    case 0x10:
      icon = SDL_MESSAGEBOX_ERROR;
      break;
    case 0x30:
      icon = SDL_MESSAGEBOX_WARNING;
      break;
    default:
      break;
  }
  const SDL_MessageBoxData data = {icon,    nullptr, caption_z.c_str(), text_z.c_str(), count,
                                   buttons, nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return kBoxNone;
  // -1: closed by the window manager without a button.
  return pressed < 0 ? kBoxNone : pressed;
}

int ScriptedMessageBoxes::show(std::string_view caption, std::string_view text,
                               std::uint32_t flags) {
  shown_.push_back(Shown{std::string(caption), std::string(text), flags});
  if (answers_.empty()) return kBoxNone;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace hv::desktop
