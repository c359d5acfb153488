// The window's wake-up, shared with the threads that hand the window a result: a request runs
// the given function (push_repaint_event for the real window), from any thread, until the
// notifier is switched off before the window toolkit shuts down; afterwards a request does
// nothing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace hv::desktop {

class RepaintNotifier {
 public:
  explicit RepaintNotifier(std::function<void()> repaint) : repaint_(std::move(repaint)) {}
  void request() {
    const std::lock_guard lock(mutex_);
    if (repaint_) repaint_();
  }
  void switch_off() {
    const std::lock_guard lock(mutex_);
    repaint_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::function<void()> repaint_;
};

// A callable that requests a repaint of `notifier`, for code that knows nothing of the window;
// empty without a notifier.
[[nodiscard]] inline std::function<void()> wake_function(
    const std::shared_ptr<RepaintNotifier>& notifier) {
  if (!notifier) return {};
  return [notifier] { notifier->request(); };
}

}  // namespace hv::desktop
