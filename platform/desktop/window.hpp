// The application window: a native window with an OpenGL 3.3 core context and Dear ImGui over
// SDL2, its event loop, and a headless twin that runs the same application without a display.
//
// The loop waits for events until the earliest repaint an application asked for (no limit when
// none was asked), feeds them to ImGui, runs the application's logic pass, and then, unless the
// window is hidden or minimised, its frame pass, renders and swaps. An input event gets one more
// pass at once, so that ImGui settles what the input changed. The close button, SDL_QUIT and
// SIGTERM or SIGINT (which SDL turns into SDL_QUIT) are a close request; a request the logic pass
// does not cancel closes the window.
//
// run_window returns an error text when the window cannot be made (no display, no OpenGL 3.3
// context); it never fails once the application exists.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/pointer_input.hpp"

namespace hv::desktop {

struct WindowSettings {
  std::string title;       // the window title
  std::string class_name;  // the window class of the window system
  std::string app_name;    // the application name the window system shows
  int width = 1280;
  int height = 720;
  int min_width = 1024;
  int min_height = 640;
  std::array<std::uint8_t, 4> clear_colour{0, 0, 0, 255};  // red, green, blue, alpha
  bool start_hidden = false;  // open the window hidden (used by tests of the loop)
  bool resizable = true;
};

// What one pass sees of the window, and what the application asks of it.
struct WindowPass {
  // Read by the application.
  bool hidden = false;           // hidden or minimised: no frame pass in this pass
  bool close_requested = false;  // the user or the system asked the window to close
  double input_time = 0;         // monotonic seconds at the last pass that drew a frame
  bool macos = false;
  bool dark_mode = false;
  std::vector<platform::PointerEvent> pointer_events;  // this pass's scrolls, in arrival order
  // The frame of the pass before was never drawn: an event came while the loop waited for the
  // result it expected (result_due_within), and this pass draws in its place.
  bool last_frame_dropped = false;

  // Set by the application.
  bool capture = false;       // read the rendered frame back (frame_captured gets it)
  bool cancel_close = false;  // keep the window open despite the close request
  bool close = false;         // close the window after this pass
  std::optional<double> repaint_after;  // seconds from now; the earliest request wins
  // A result this pass started is due within this many seconds (a thread's reply that wakes the
  // loop). The loop waits that long before it draws the frame; when an event comes in time, the
  // frame is never drawn and the next pass, which takes the result in, draws at once. Otherwise
  // the frame is drawn as usual, only later. A pass that asks for a capture is drawn at once.
  std::optional<double> result_due_within;

  void request_repaint_after(double seconds) {
    if (!repaint_after || seconds < *repaint_after) repaint_after = seconds;
  }
  void request_repaint() { request_repaint_after(0); }
  void expect_result_within(double seconds) {
    if (!result_due_within || seconds < *result_due_within) result_due_within = seconds;
  }
};

// A rendered frame read back from the window: rows top to bottom, 4 bytes (R, G, B, A) a pixel.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The application a window runs. Its hooks run on the thread that called run_window.
class WindowApp {
 public:
  virtual ~WindowApp() = default;
  // Every pass of the loop, also while the window is hidden. No ImGui frame is open.
  virtual void logic_pass(WindowPass& pass) = 0;
  // After the logic pass while the window is visible, inside one ImGui frame.
  virtual void frame_pass(WindowPass& pass) = 0;
  // Once, when the window closes, before the application is dropped.
  virtual void exit_hook() {}
  // After a pass that asked for a capture: the rendered frame, before it is shown.
  virtual void frame_captured(const FrameImage& /*image*/) {}
};

// Makes the application once the ImGui context exists (it may set the style and fonts).
using WindowAppFactory = std::function<std::unique_ptr<WindowApp>()>;

// Opens the window, runs the loop until the window closes, then drops the application.
// Error: the toolkit's text for why the window could not be made.
[[nodiscard]] std::expected<void, std::string> run_window(const WindowSettings& settings,
                                                          const WindowAppFactory& factory);

// The index into ImGui's KeysDown of the key that types the character in the current keyboard
// layout (a letter, a digit or "."), and of F1: the SDL scancode of that key in the window, the
// headless twin's own numbers there. -1 when no key types the character.
[[nodiscard]] int char_key_index(char c);
[[nodiscard]] int f1_key_index();

// Wakes the window's loop from any thread: pushes a user event, for which the loop runs a pass
// and draws a frame. Callers switch their use of it off before the window closes (the toolkit is
// shut down after the application is dropped).
void push_repaint_event();

// The twin of run_window without a display: an ImGui context of a given size with its fonts
// built, a scripted clock, keys through io.KeyMap and io.KeysDown, and the pointer. Each call of
// run_pass is one pass of the loop. One twin at a time per thread (it owns the current context).
class HeadlessWindow {
 public:
  explicit HeadlessWindow(int width = 1280, int height = 720);
  ~HeadlessWindow();
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  void set_size(int width, int height);
  void advance_time(double seconds);  // the scripted clock; ImGui sees at least 1 ms per frame
  void set_pointer(float x, float y);
  void set_mouse_button(int button, bool down);
  void set_key(ImGuiKey key, bool down);
  void set_key_index(int index, bool down);  // by char_key_index or f1_key_index
  void add_text(const char* utf8);
  // A scroll or pinch handed to the next pass, as the window adds the system's events.
  void add_pointer_event(const platform::PointerEvent& event) { pointer_events_.push_back(event); }
  void set_dark_mode(bool dark) { dark_mode_ = dark; }

  // One pass: the logic pass, then, unless `hidden`, one ImGui frame with the frame pass.
  WindowPass run_pass(WindowApp& app, bool hidden = false, bool close_requested = false);

  // The draw data of the last frame pass (valid until the next pass).
  [[nodiscard]] ImDrawData* draw_data() const;
  [[nodiscard]] std::uint64_t painted_frames() const { return painted_frames_; }

 private:
  ImGuiContext* context_ = nullptr;
  double now_ = 0;
  double input_time_ = 0;
  double last_frame_ = 0;
  bool dark_mode_ = false;
  std::vector<platform::PointerEvent> pointer_events_;
  std::uint64_t painted_frames_ = 0;
};

}  // namespace hv::desktop
