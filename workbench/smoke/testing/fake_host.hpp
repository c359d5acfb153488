// Tests only: the smoke host over a session of its own (no remote target unless the test sets
// one, a session-only account, a local route that is never ready), with a stepped monotonic
// clock and the report publications it was offered.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/unavailable_route.hpp"
#include "platform/check.hpp"
#include "workbench/session/session.hpp"
#include "workbench/smoke/reference_demo.hpp"
#include "workbench/smoke/smoke_host.hpp"

namespace hv::smoke::testing {

// Wraps a real session in a host whose answers come from public fields, so a test sets up a
// situation by assigning to them and then reads back what was recorded. Edits and account requests
// go through the real session, while the overrides return a field, record a call, give a fixed
// answer or do nothing. The host's monotonic time is the `now` field, separate from the session's
// own clock, and moves only when assigned.
inline session::Session fake_session(remote::RemoteEndpoint endpoint = remote::NoRemote{}) {
  auto store = client::AccountStore::session_only();
  auto started = session::Session::start(
      session::IdSource("s1"),
      std::make_unique<client::UnavailableRoute>(
          client::WorkerError{client::WorkerErrorKind::not_probed}),
      remote::build_remote_target(std::move(endpoint), store, std::chrono::seconds(30)), store);
  // Must come before the dereference below, which is undefined when the start failed.
  HV_CHECK(started.has_value(), "the test session starts");
  return std::move(*started);
}

class FakeHost final : public SmokeHost {
 public:
  struct Report {
    bool passed = false;
    std::vector<std::string> lines;
    // Compares the verdict, then the lines in order, so a test can check a whole report at once.
    friend bool operator==(const Report&, const Report&) = default;
  };

  explicit FakeHost(remote::RemoteEndpoint endpoint = remote::NoRemote{})
      : s(fake_session(std::move(endpoint))) {}

  session::Session s;
  // One hour past the clock's epoch, so a test can subtract up to an hour without going below
  // zero.
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  std::optional<std::chrono::seconds> limit = std::chrono::seconds(30);
  std::uint64_t painted = 1;
  bool hidden = false;
  bool occluded = false;
  bool file_operation = false;
  bool dialog = false;
  bool unsaved = false;
  bool demo_asked = true;
  std::vector<Report> published;  // the first publication only: later ones are dropped
  // Counts the dropped calls too: after three publications this is 3 while `published` holds one
  // report.
  std::size_t publications = 0;
  // Filling this makes command_open() true; a pointer from open_sketch() points into it and
  // dangles once it is reset.
  std::optional<sketch::SketchEditor> editor;
  viewport::Camera view;
  ui::Rect rect{0, 0, 800, 600};
  std::vector<std::uint8_t> commands_run;
  std::string status;  // the status notice's text

  // Ticks (the session clock standing still) until the account thread has answered everything.
  void settle_account() {
    // Gives up silently after 10,000 rounds, at least ten seconds of sleeping, so that a stuck
    // request cannot hang the test.
    for (int i = 0; i < 10'000 && s.account_thread().in_flight() > 0; ++i) {
      s.update(s.now_ms());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs even when nothing was in flight, so every call updates the session at least once.
    s.update(s.now_ms());
  }

  session::Session& session() override { return s; }
  std::chrono::steady_clock::time_point monotonic_now() override { return now; }
  // Only records the ID, in call order: an undo sent here leaves the session's part as it was.
  void run_command(std::uint8_t id) override { commands_run.push_back(id); }
  void commit_rectangle_entry() override {}
  void close_command_on_new_part() override {}
  void confirm_connect_remote() override { (void)s.connect_remote(); }
  bool connect_window_open() override { return false; }
  bool command_open() override { return editor.has_value(); }
  sketch::SketchEditor* open_sketch() override { return editor ? &*editor : nullptr; }
  std::string* open_depth_text() override { return nullptr; }
  bool unsaved_changes() override { return unsaved; }
  bool file_operation_in_flight() override { return file_operation; }
  bool file_dialog_open() override { return dialog; }
  std::optional<PathPurpose> path_window() override { return std::nullopt; }
  void submit_path(std::string) override {}
  bool unsaved_prompt_open() override { return false; }
  void discard_unsaved_prompt() override {}
  std::optional<std::string> command_unavailable_reason(std::uint8_t) override {
    return std::nullopt;
  }
  std::optional<UnsavedPromptAction> unsaved_prompt_action() override { return std::nullopt; }
  void cancel_unsaved_prompt() override {}
  std::string status_text() override { return status; }
  viewport::Camera camera() override { return view; }
  ui::Rect viewport_rect() override { return rect; }
  void fit_view(viewport::Vec2, viewport::Vec2) override {}
  bool draft_status_painted() override { return false; }
  void open_dimension_entry(sketch::EntityId, viewport::ScreenPoint) override {}
  void apply_dimension_entry() override {}
  std::optional<std::chrono::seconds> smoke_time_limit() override { return limit; }
  bool reference_demo_asked() override { return demo_asked; }
  std::uint64_t painted_frames() override { return painted; }
  // Sticky: with `hidden` true at one call and false at the next, `occluded` stays true.
  void latch_occlusion() override { occluded = occluded || hidden; }
  std::string local_worker_label() override { return "/w (deadline 10000 ms)"; }
  void publish_report(bool passed, std::vector<std::string> lines) override {
    // The post-increment compares the old count, so only the first call sees 0 and moves its lines
    // in.
    if (publications++ == 0) published.push_back(Report{passed, std::move(lines)});
  }
};

}  // namespace hv::smoke::testing
