// What the benchmarks in the real window share (run them on a display, such as scripts/xvfb's):
// the workbench's window with a driver around it, started with the built worker and an account
// of this session only; whether its viewport shows the part's current revision; one run of the
// window, whose failures skip the benchmark with their reason; and the median of the figures.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/gl_texture_sink.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::bench {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::ranges::sort(v);
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The workbench's window; after each of its logic passes that does not close it, the driver
// takes its turn. A failure closes the window, its reason kept in `failure`.
class DrivenWindow : public desktop::WindowApp {
 public:
  explicit DrivenWindow(std::string& failure) : app_(start()), failure_(failure) {
    app_.set_texture_sink(std::make_unique<desktop::GlTextureSink>());
  }

  void logic_pass(desktop::WindowPass& pass) override {
    app_.logic_pass(pass);
    if (!pass.close) drive(pass);
  }
  void frame_pass(desktop::WindowPass& pass) override { app_.frame_pass(pass); }
  void exit_hook() override { app_.exit_hook(); }

 protected:
  virtual void drive(desktop::WindowPass& pass) = 0;

  // The viewport drew the part's current revision as current.
  [[nodiscard]] bool shows_current() const {
    const session::Session& s = app_.session();
    const auto& shown = app_.view.shown;
    return s.displayed() && s.displayed()->part_revision == s.part().revision && shown.current &&
           shown.kind != viewport::ShownKind::nothing && shown.revision == s.part().revision;
  }

  void fail(desktop::WindowPass& pass, std::string why) {
    failure_ = std::move(why);
    pass.close = true;
  }

  shell::WorkbenchApp app_;

 private:
  static shell::StartOptions start() {
    shell::StartOptions s("1-1", {HV_WORKER_PROGRAM, std::chrono::seconds(10)});
    s.account = shell::AccountSessionOnly{};
    return s;
  }

  std::string& failure_;
};

// One run of the window the factory makes, in an iteration of the benchmark; false, with the
// benchmark skipped, when no window opened or the driver failed (`failure` after the run).
inline bool run_driven_window(benchmark::State& state, const desktop::WindowSettings& settings,
                              const desktop::WindowAppFactory& factory,
                              const std::string& failure) {
  const auto ran = desktop::run_window(settings, factory);
  if (!ran) {
    state.SkipWithError(
        ("no window (run on a display, e.g. scripts/xvfb): " + ran.error()).c_str());
    return false;
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return false;
  }
  return true;
}

}  // namespace hv::bench
