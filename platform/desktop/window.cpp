#include "platform/desktop/window.hpp"

#include <GL/gl.h>
#include <SDL.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/desktop/internal/toolkit_allocations.hpp"
#include "platform/desktop/sdl_input.hpp"

namespace hv::desktop {
namespace {

using internal::ToolkitAllocations;

// Waits at most `seconds` for the next event; true with it in `event`.
bool wait_for_event(double seconds, SDL_Event& event) {
  const int ms = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000.0));
  return SDL_WaitEventTimeout(&event, std::max(ms, 1)) != 0;
}

double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool is_input_event(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

// Everything the toolkit made, released in the reverse order of making.
struct Toolkit {
  bool sdl = false;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* imgui = nullptr;
  bool platform_backend = false;
  bool renderer_backend = false;

  ~Toolkit() {
    const ToolkitAllocations ignored;
    if (renderer_backend) ImGui_ImplOpenGL3_Shutdown();
    if (platform_backend) ImGui_ImplSDL2_Shutdown();
    if (imgui != nullptr) ImGui::DestroyContext(imgui);
    if (gl != nullptr) SDL_GL_DeleteContext(gl);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (sdl) SDL_Quit();
  }
};

std::unexpected<std::string> sdl_error(const char* step) {
  return std::unexpected(std::string(step) + ": " + SDL_GetError());
}

}  // namespace

namespace {

// The headless twin keys the characters from 256 on and F1 at 255; the window's backend names
// itself, and indexes KeysDown by SDL scancode.
constexpr int kHeadlessCharBase = 256;
constexpr int kHeadlessF1 = 255;

bool sdl_backend() {
  const char* name = ImGui::GetIO().BackendPlatformName;
  return name != nullptr && std::string_view(name) == "imgui_impl_sdl";
}

}  // namespace

int char_key_index(char c) {
  const bool typed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
  if (!typed) return -1;
  if (!sdl_backend()) return kHeadlessCharBase + c;
  // SDL keycodes of letters, digits and "." are their characters.
  const SDL_Scancode code = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(c));
  if (code == SDL_SCANCODE_UNKNOWN) return -1;
  return static_cast<int>(code);
}

int f1_key_index() { return sdl_backend() ? static_cast<int>(SDL_SCANCODE_F1) : kHeadlessF1; }

void push_repaint_event() {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

std::expected<void, std::string> run_window(const WindowSettings& settings,
                                            const WindowAppFactory& factory) {
  Toolkit tk;
  std::optional<ToolkitAllocations> starting(std::in_place);
  // SDL reads the X11 window class under this name, as a hint or from the environment.
  SDL_SetHint("SDL_VIDEO_X11_WMCLASS", settings.class_name.c_str());
  SDL_SetHint(SDL_HINT_APP_NAME, settings.app_name.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return sdl_error("SDL_Init");
  tk.sdl = true;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= settings.start_hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  tk.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, settings.width, settings.height, flags);
  if (tk.window == nullptr) return sdl_error("SDL_CreateWindow");
  SDL_SetWindowMinimumSize(tk.window, settings.min_width, settings.min_height);
  tk.gl = SDL_GL_CreateContext(tk.window);
  if (tk.gl == nullptr) return sdl_error("SDL_GL_CreateContext");
  SDL_GL_MakeCurrent(tk.window, tk.gl);
  SDL_GL_SetSwapInterval(1);

  tk.imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  tk.platform_backend = ImGui_ImplSDL2_InitForOpenGL(tk.window, tk.gl);
  if (!tk.platform_backend) return std::unexpected(std::string("the SDL backend did not start"));
  tk.renderer_backend = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!tk.renderer_backend) {
    return std::unexpected(std::string("the OpenGL 3.3 backend did not start"));
  }

  starting.reset();
  std::unique_ptr<WindowApp> app = factory();
  const auto& c = settings.clear_colour;
  double input_time = 0;
  // When the next repaint is due; infinity when none was asked. The first pass draws at once.
  constexpr double kNoRepaint = std::numeric_limits<double>::infinity();
  double repaint_at = monotonic_seconds();
  bool extra_pass = false;
  // A key release held back from the pass that saw its press (see below).
  std::optional<SDL_Event> carried;
  bool frame_dropped = false;
  for (;;) {
    // Wait for the next event, or until the earliest asked repaint.
    SDL_Event event;
    bool have_event = false;
    if (carried) {
      event = *carried;
      carried.reset();
      have_event = true;
    } else if (extra_pass) {
      have_event = SDL_PollEvent(&event) != 0;
    } else if (repaint_at != kNoRepaint) {
      const double wait = repaint_at - monotonic_seconds();
      if (wait <= 0) {
        have_event = SDL_PollEvent(&event) != 0;
      } else {
        have_event = SDL_WaitEventTimeout(&event, static_cast<int>(wait * 1000.0 + 0.999)) != 0;
      }
    } else {
      have_event = SDL_WaitEvent(&event) != 0;
    }
    extra_pass = false;

    WindowPass pass;
    pass.last_frame_dropped = std::exchange(frame_dropped, false);
    // The toolkit reads each key's state once a frame, so a key pressed and released within one
    // pass (a quick tap while a slow frame was drawn) would never count as pressed. Its release
    // ends the pass and starts the next one. A mouse button's release does the same: a click
    // whose press and release came together then takes effect in a pass of its own, and the
    // pass after it paints what the click did.
    std::bitset<SDL_NUM_SCANCODES> pressed_this_pass;
    std::uint32_t buttons_pressed_this_pass = 0;
    while (have_event) {
      if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        const std::uint32_t bit = event.button.button < 32 ? 1u << event.button.button : 0u;
        if (event.type == SDL_MOUSEBUTTONUP && (buttons_pressed_this_pass & bit) != 0) {
          carried = event;
          extra_pass = true;
          break;
        }
        if (event.type == SDL_MOUSEBUTTONDOWN) buttons_pressed_this_pass |= bit;
      }
      if (event.type == SDL_KEYUP || event.type == SDL_KEYDOWN) {
        const auto code = static_cast<std::size_t>(event.key.keysym.scancode);
        if (code < pressed_this_pass.size()) {
          if (event.type == SDL_KEYUP && pressed_this_pass.test(code)) {
            carried = event;
            extra_pass = true;
            break;
          }
          if (event.type == SDL_KEYDOWN) pressed_this_pass.set(code);
        }
      }
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        // The toolkit's backend takes the modifiers from SDL's state now, which is already past
        // every queued event: a chord typed quickly (Ctrl down, S, Ctrl up, all queued) would
        // reach the frame without its Ctrl. The event's own modifiers are what held at the key.
        ImGuiIO& io = ImGui::GetIO();
        const Uint16 mod = event.key.keysym.mod;
        io.KeyCtrl = (mod & KMOD_CTRL) != 0;
        io.KeyShift = (mod & KMOD_SHIFT) != 0;
        io.KeyAlt = (mod & KMOD_ALT) != 0;
        io.KeySuper = (mod & KMOD_GUI) != 0;
      }
      if (auto pointer = pointer_event_from_sdl(event, static_cast<Uint16>(SDL_GetModState()))) {
        pass.pointer_events.push_back(*pointer);
      }
      if (event.type == SDL_QUIT) pass.close_requested = true;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        pass.close_requested = true;
      }
      if (is_input_event(event.type)) extra_pass = true;
      have_event = SDL_PollEvent(&event) != 0;
    }

    const Uint32 window_flags = SDL_GetWindowFlags(tk.window);
    pass.hidden = (window_flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
    if (!pass.hidden) input_time = monotonic_seconds();
    pass.input_time = input_time;

    app->logic_pass(pass);
    if (pass.close_requested && !pass.cancel_close) pass.close = true;
    const bool drawing = !pass.hidden && !pass.close;
    if (drawing) {
      {
        const ToolkitAllocations ignored;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
      }
      ImGui::NewFrame();
      app->frame_pass(pass);
      ImGui::Render();
      if (pass.result_due_within && !pass.capture && !pass.close && !carried &&
          wait_for_event(*pass.result_due_within, event)) {
        carried = event;
        frame_dropped = true;
      }
    }
    if (drawing && !frame_dropped) {
      const ToolkitAllocations ignored;
      int width = 0;
      int height = 0;
      SDL_GL_GetDrawableSize(tk.window, &width, &height);
      glViewport(0, 0, width, height);
      glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      if (pass.capture) {
        FrameImage image;
        image.width = width;
        image.height = height;
        image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        // OpenGL's rows run bottom to top.
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height / 2; ++y) {
          std::swap_ranges(image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                           image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                           image.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
        }
        app->frame_captured(image);
      }
      SDL_GL_SwapWindow(tk.window);
    }
    if (pass.close) break;
    repaint_at = pass.repaint_after ? monotonic_seconds() + *pass.repaint_after : kNoRepaint;
  }
  app->exit_hook();
  app.reset();
  return {};
}

}  // namespace hv::desktop
