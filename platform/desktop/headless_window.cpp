/*
 * Drives a WindowApp without a window system: the setters write input straight into ImGui's IO
 * state, time moves only through advance_time, and run_pass plays one turn of the window loop. The
 * setters act on the context the constructor makes current, and the next drawn frame picks up what
 * they set.
 */
#include <algorithm>

#include "platform/check.hpp"
#include "platform/desktop/window.hpp"

namespace hv::desktop {

HeadlessWindow::HeadlessWindow(int width, int height) {
  // CreateContext leaves a context that is already current in place, so a second window's setters
  // would write into the first one's state.
  HV_CHECK(ImGui::GetCurrentContext() == nullptr, "one headless window at a time");
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // Keys are their own index in KeysDown.
  for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
}

HeadlessWindow::~HeadlessWindow() { ImGui::DestroyContext(context_); }

void HeadlessWindow::set_size(int width, int height) {
  ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
}

void HeadlessWindow::advance_time(double seconds) { now_ += seconds; }

void HeadlessWindow::set_pointer(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }

void HeadlessWindow::set_mouse_button(int button, bool down) {
  ImGui::GetIO().MouseDown[button] = down;
}

void HeadlessWindow::set_key(ImGuiKey key, bool down) { ImGui::GetIO().KeysDown[key] = down; }

void HeadlessWindow::set_key_index(int index, bool down) {
  HV_CHECK(index >= 0 && index < 512, "a key index of KeysDown");
  ImGui::GetIO().KeysDown[index] = down;
}

void HeadlessWindow::add_text(const char* utf8) { ImGui::GetIO().AddInputCharactersUTF8(utf8); }

// The pass goes back to the caller as the app left it: a close request is not turned into `close`
// here, and the frame is drawn even if logic_pass asked to close.
WindowPass HeadlessWindow::run_pass(WindowApp& app, bool hidden, bool close_requested) {
  WindowPass pass;
  pass.hidden = hidden;
  pass.close_requested = close_requested;
  pass.dark_mode = dark_mode_;
  // The input time follows the clock only in passes that draw; it stops while hidden.
  if (!hidden) input_time_ = now_;
  pass.input_time = input_time_;
  app.logic_pass(pass);
  if (!hidden) {
    ImGuiIO& io = ImGui::GetIO();
    // Fonts are built once, as a renderer would upload them.
    if (!io.Fonts->IsBuilt()) {
      unsigned char* pixels = nullptr;
      int w = 0;
      int h = 0;
      io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    // ImGui needs a positive step, so two passes at the same time give 0.001; after hidden passes
    // the step covers the whole hidden span.
    io.DeltaTime = static_cast<float>(std::max(now_ - last_frame_, 0.001));
    last_frame_ = now_;
    ImGui::NewFrame();
    app.frame_pass(pass);
    ImGui::Render();
    ++painted_frames_;
  }
  return pass;
}

// Null until a frame has been rendered.
ImDrawData* HeadlessWindow::draw_data() const { return ImGui::GetDrawData(); }

}  // namespace hv::desktop
