#include "platform/desktop/window.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <functional>
#include <vector>
#include <utility>
#include <thread>

#include "platform/channel.hpp"
#include "platform/desktop/repaint_notifier.hpp"

namespace hv::desktop {
namespace {

using namespace std::chrono_literals;

WindowSettings test_settings(bool hidden) {
  WindowSettings s;
  s.title = "loop test";
  s.class_name = "loop-test";
  s.app_name = "loop test";
  s.start_hidden = hidden;
  return s;
}

// Counts passes; may ask for wake-ups and closes itself after a number of logic passes.
class CountingApp : public WindowApp {
 public:
  CountingApp(std::atomic<int>& logic, std::atomic<int>& frames, std::optional<double> wake,
              int close_after)
      : logic_(logic), frames_(frames), wake_(wake), close_after_(close_after) {}
  void logic_pass(WindowPass& pass) override {
    const int n = ++logic_;
    hidden_seen_ = hidden_seen_ || pass.hidden;
    if (wake_) pass.request_repaint_after(*wake_);
    if (close_after_ > 0 && n >= close_after_) pass.close = true;
  }
  void frame_pass(WindowPass&) override { ++frames_; }

  bool hidden_seen_ = false;

 private:
  std::atomic<int>& logic_;
  std::atomic<int>& frames_;
  std::optional<double> wake_;
  int close_after_;
};

void require_display() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests through scripts/xvfb";
}

TEST(WindowLoop, HiddenWindowGetsLogicPassesAndPaintsNothing) {
  require_display();
  std::atomic<int> logic{0};
  std::atomic<int> frames{0};
  const auto start = std::chrono::steady_clock::now();
  const auto ran = run_window(test_settings(true), [&] {
    auto app = std::make_unique<CountingApp>(logic, frames, 0.030, 16);
    return app;
  });
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_EQ(logic.load(), 16);
  EXPECT_EQ(frames.load(), 0);
  // Fifteen waits of 30 ms lie between the sixteen passes.
  EXPECT_GE(took, 15 * 30ms);
}

TEST(WindowLoop, IdleWindowWaitsForEvents) {
  require_display();
  std::atomic<int> logic{0};
  std::atomic<int> frames{0};
  std::atomic<int> idle_passes{-1};
  std::atomic<int> after_events{-1};
  std::thread pusher([&] {
    // The window's own start-up events settle: no pass for 300 ms (a loaded machine may take
    // a while to show the window).
    for (int tries = 0; tries < 200 && logic.load() == 0; ++tries) {
      std::this_thread::sleep_for(50ms);
    }
    int settled = -1;
    for (int tries = 0; tries < 40 && settled != logic.load(); ++tries) {
      settled = logic.load();
      std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(1s);
    idle_passes = logic.load() - settled;
    const int before = logic.load();
    const Uint32 type = SDL_RegisterEvents(1);
    for (int i = 0; i < 3; ++i) {
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
      std::this_thread::sleep_for(150ms);
    }
    after_events = logic.load() - before;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const auto ran = run_window(test_settings(true), [&] {
    return std::make_unique<CountingApp>(logic, frames, std::nullopt, 0);
  });
  pusher.join();
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_EQ(idle_passes.load(), 0);
  EXPECT_EQ(after_events.load(), 3);
  EXPECT_EQ(frames.load(), 0);
}

TEST(WindowLoop, VisibleWindowPaintsAndACloseRequestCloses) {
  require_display();
  std::atomic<int> logic{0};
  std::atomic<int> frames{0};
  std::thread pusher([&] {
    // Close once the window has painted (or after 20 s, when the frame count then fails).
    for (int tries = 0; tries < 200 && frames.load() == 0; ++tries) {
      std::this_thread::sleep_for(100ms);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const auto ran = run_window(test_settings(false), [&] {
    return std::make_unique<CountingApp>(logic, frames, std::nullopt, 0);
  });
  pusher.join();
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_GE(frames.load(), 1);
  // The pass that saw the close request drew no frame.
  EXPECT_EQ(frames.load(), logic.load() - 1);
}

TEST(HeadlessWindow, InputTimeStopsWhileHidden) {
  struct Probe : WindowApp {
    std::vector<double> times;
    void logic_pass(WindowPass& pass) override { times.push_back(pass.input_time); }
    void frame_pass(WindowPass&) override {}
  } probe;
  HeadlessWindow window;
  window.advance_time(1.0);
  window.run_pass(probe);
  window.advance_time(1.0);
  window.run_pass(probe, true);
  window.advance_time(1.0);
  window.run_pass(probe);
  EXPECT_EQ(probe.times, (std::vector<double>{1.0, 1.0, 3.0}));
  EXPECT_EQ(window.painted_frames(), 2u);
}

// One key event to queue: its type, key and the modifiers held with it.
struct QueuedKey {
  Uint32 type;
  SDL_Scancode code;
  SDL_Keycode sym;
  Uint16 mod = KMOD_NONE;
};

// Queues the key events between two frames, all before the next pass (a quick tap or chord
// during a slow frame), and counts the later frames for which `counts` holds.
class QueuedKeysApp : public WindowApp {
 public:
  QueuedKeysApp(std::vector<QueuedKey> keys, std::function<bool()> counts, int& frames_counted)
      : keys_(std::move(keys)), counts_(std::move(counts)), frames_counted_(frames_counted) {}
  void logic_pass(WindowPass& pass) override {
    pass.request_repaint_after(0.010);
    if (++passes_ > 30) pass.close = true;
  }
  void frame_pass(WindowPass&) override {
    ++frames_;
    if (frames_ == 2) {
      for (const QueuedKey& k : keys_) {
        SDL_Event e{};
        e.type = k.type;
        e.key.state = k.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = k.code;
        e.key.keysym.sym = k.sym;
        e.key.keysym.mod = k.mod;
        SDL_PushEvent(&e);
      }
    } else if (frames_ > 2 && counts_()) {
      ++frames_counted_;
    }
  }

 private:
  std::vector<QueuedKey> keys_;
  std::function<bool()> counts_;
  int& frames_counted_;
  int passes_ = 0;
  int frames_ = 0;
};

TEST(WindowLoop, AKeyPressedAndReleasedBetweenTwoFramesCountsAsPressed) {
  require_display();
  int frames_with_tab_down = 0;
  const auto ran = run_window(test_settings(false), [&] {
    return std::make_unique<QueuedKeysApp>(
        std::vector<QueuedKey>{{SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB},
                               {SDL_KEYUP, SDL_SCANCODE_TAB, SDLK_TAB}},
        [] { return ImGui::GetIO().KeysDown[SDL_SCANCODE_TAB]; }, frames_with_tab_down);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  // Both events were queued before the next pass: the press shows in one frame, the release in
  // the next.
  EXPECT_EQ(frames_with_tab_down, 1);
}

// Ctrl+S typed quickly, all four key events queued before the next frame: the frame that saw S
// down saw Ctrl down too.
TEST(WindowLoop, AChordTypedQuicklyKeepsItsModifier) {
  require_display();
  int frames_with_ctrl_s = 0;
  const auto ran = run_window(test_settings(false), [&] {
    return std::make_unique<QueuedKeysApp>(
        std::vector<QueuedKey>{{SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL},
                               {SDL_KEYDOWN, SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL},
                               {SDL_KEYUP, SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL},
                               {SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE}},
        [] { return ImGui::GetIO().KeysDown[SDL_SCANCODE_S] && ImGui::GetIO().KeyCtrl; },
        frames_with_ctrl_s);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_EQ(frames_with_ctrl_s, 1);
}

// Pushes a left press and its release between two frames, as a click that arrives whole does,
// then asks for no more repaints: the frames the loop still draws come from the click alone.
class ClickApp : public WindowApp {
 public:
  ClickApp(int& frames_down, int& frames_after)
      : frames_down_(frames_down), frames_after_(frames_after) {}
  void logic_pass(WindowPass& pass) override {
    if (frames_ < 3) pass.request_repaint_after(0.010);
  }
  void frame_pass(WindowPass&) override {
    ++frames_;
    if (frames_ == 2) {
      for (const Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        SDL_PushEvent(&e);
      }
      // The loop ends a second later, whatever it drew meanwhile.
      closer_ = std::thread([] {
        std::this_thread::sleep_for(1s);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      });
    } else if (frames_ > 2) {
      if (ImGui::GetIO().MouseDown[0]) {
        ++frames_down_;
      } else if (frames_down_ > 0) {
        ++frames_after_;
      }
    }
  }
  void exit_hook() override {
    if (closer_.joinable()) closer_.join();
  }

 private:
  int& frames_down_;
  int& frames_after_;
  int frames_ = 0;
  std::thread closer_;
};

TEST(WindowLoop, AClickThatArrivesWholeIsPaintedWithoutAnotherEvent) {
  require_display();
  int frames_down = 0;
  int frames_after = 0;
  const auto ran = run_window(test_settings(false), [&] {
    return std::make_unique<ClickApp>(frames_down, frames_after);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  // The press shows in one frame; the release in the next, where a button acts on it; and one
  // frame more paints what it did.
  EXPECT_EQ(frames_down, 1);
  EXPECT_GE(frames_after, 2);
}

// Waits at most 30 s between passes; a thread started by the first pass posts one result through a
// channel whose receiver wakes the loop through the notifier, and the pass that takes it closes.
class PostedResultApp : public WindowApp {
 public:
  explicit PostedResultApp(std::chrono::steady_clock::duration& taken_after)
      : taken_after_(taken_after),
        notifier_(std::make_shared<RepaintNotifier>([] { push_repaint_event(); })) {
    channel_.receiver.wake_on_send(wake_function(notifier_));
  }
  void logic_pass(WindowPass& pass) override {
    pass.request_repaint_after(30.0);
    if (!poster_.joinable()) {
      poster_ = std::thread([this] {
        // Past the window's own start-up events.
        std::this_thread::sleep_for(500ms);
        posted_ = std::chrono::steady_clock::now();
        (void)channel_.sender.send(1);
      });
      return;
    }
    if (channel_.receiver.try_receive().state == platform::ChannelPoll::value) {
      taken_after_ = std::chrono::steady_clock::now() - posted_;
      pass.close = true;
    }
  }
  void frame_pass(WindowPass&) override {}
  void exit_hook() override {
    poster_.join();
    notifier_->switch_off();
  }

 private:
  std::chrono::steady_clock::duration& taken_after_;
  std::shared_ptr<RepaintNotifier> notifier_;
  platform::Channel<int> channel_ = platform::make_channel<int>();
  std::chrono::steady_clock::time_point posted_;
  std::thread poster_;
};

TEST(WindowLoop, AResultPostedByAThreadStartsAPassWithinTheWait) {
  require_display();
  std::chrono::steady_clock::duration taken_after = std::chrono::hours(1);
  const auto start = std::chrono::steady_clock::now();
  const auto ran =
      run_window(test_settings(true), [&] { return std::make_unique<PostedResultApp>(taken_after); });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  // Without the wake the result would wait for the 30 s bound.
  EXPECT_LT(taken_after, 2s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// Past the window's own start-up events, one pass expects a result within `due` seconds (and
// may ask for a capture); a thread posts it through the notifier after `post_after` (never when
// none). Records whether the next pass found that pass's frame dropped, how long after the
// expecting pass it started, and whether the result had come by then; the pass after closes.
class ExpectingApp : public WindowApp {
 public:
  struct Seen {
    bool captured = false;
    bool dropped = false;
    bool result_in = false;
    std::chrono::steady_clock::duration gap{};
  };
  ExpectingApp(double due, std::optional<std::chrono::milliseconds> post_after, bool capture,
               Seen& seen)
      : due_(due),
        post_after_(post_after),
        capture_(capture),
        seen_(seen),
        notifier_(std::make_shared<RepaintNotifier>([] { push_repaint_event(); })) {}

  void logic_pass(WindowPass& pass) override {
    using Clock = std::chrono::steady_clock;
    if (stage_ == 0) {
      // Draw and wait until the window has settled.
      if (Clock::now() - start_ < 500ms) {
        pass.request_repaint_after(0.05);
      } else {
        stage_ = 1;
        pass.request_repaint();
      }
      return;
    }
    if (stage_ == 2) {
      seen_.dropped = pass.last_frame_dropped;
      seen_.gap = Clock::now() - expected_at_;
      seen_.result_in = posted_.load();
      stage_ = 3;
      pass.request_repaint();
      return;
    }
    if (stage_ == 3) pass.close = true;
  }
  void frame_pass(WindowPass& pass) override {
    if (stage_ != 1) return;
    stage_ = 2;
    expected_at_ = std::chrono::steady_clock::now();
    pass.expect_result_within(due_);
    pass.capture = capture_;
    pass.request_repaint();
    if (post_after_) {
      poster_ = std::thread([this] {
        std::this_thread::sleep_for(*post_after_);
        posted_ = true;
        notifier_->request();
      });
    }
  }
  void frame_captured(const FrameImage&) override { seen_.captured = true; }
  void exit_hook() override {
    if (poster_.joinable()) poster_.join();
    notifier_->switch_off();
  }

 private:
  double due_;
  std::optional<std::chrono::milliseconds> post_after_;
  bool capture_;
  Seen& seen_;
  std::shared_ptr<RepaintNotifier> notifier_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point expected_at_;
  int stage_ = 0;
  std::atomic<bool> posted_{false};
  std::thread poster_;
};

TEST(WindowLoop, AFrameThatExpectsAResultIsDrawnOnlyWhenTheResultIsLate) {
  require_display();
  struct Row {
    const char* name;
    double due;
    std::optional<std::chrono::milliseconds> post_after;
    bool capture;
    bool dropped;  // the expecting pass's frame was never drawn
    std::chrono::milliseconds gap_at_least;
    std::chrono::milliseconds gap_below;
  };
  const Row rows[] = {
      // The result comes within the wait: the next pass, which takes it in, draws instead.
      {"in time", 20.0, 30ms, false, true, 30ms, 10s},
      // No result: the frame is drawn once the wait is over.
      {"late", 0.3, std::nullopt, false, false, 300ms, 20s},
      // A capture is drawn at once, whatever is expected.
      {"captured", 20.0, std::nullopt, true, false, 0ms, 10s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectingApp::Seen seen;
    const auto ran = run_window(test_settings(false), [&] {
      return std::make_unique<ExpectingApp>(row.due, row.post_after, row.capture, seen);
    });
    ASSERT_TRUE(ran.has_value()) << ran.error();
    EXPECT_EQ(seen.dropped, row.dropped);
    EXPECT_EQ(seen.captured, row.capture);
    EXPECT_GE(seen.gap, row.gap_at_least);
    EXPECT_LT(seen.gap, row.gap_below);
    if (row.post_after) {
      EXPECT_TRUE(seen.result_in);
    }
  }
}

}  // namespace
}  // namespace hv::desktop
