// The "exports" thread, which turns a part's rebuilt result into a STEP, STL or DXF file and
// writes it away from the UI thread, and the handle the UI thread keeps of it. Like the part
// file thread, the handle holds at most one request in flight and refuses a second; each result
// comes back with its request's sequence number and wakes the loop through the function given
// to `set_wake`. Dropping the handle ends the thread once the request it is on is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/channel.hpp"
#include "workbench/session/exports/export_write.hpp"
#include "workbench/session/exports/part_export.hpp"

namespace hv::exports {

inline constexpr std::string_view kExportsThreadName = "exports";
inline constexpr std::string_view kExportInProgress =
    "An export is being written: wait for it to finish.";
inline constexpr std::string_view kExportThreadStopped = "The export thread stopped.";

// One export: what to write, in which format, where, and whether the user confirmed replacing
// the file the target was chosen as.
struct ExportRequest {
  ExportFormat format = ExportFormat::step;
  ExportSource source;
  ChosenTarget target;
  bool replace_confirmed = false;
  std::uint64_t sequence = 0;
};

// What came of one export.
struct ExportDone {
  std::uint64_t sequence = 0;
  ExportFormat format = ExportFormat::step;
  std::string path;  // the target as chosen
  std::expected<ExportedFile, std::string> result;
  std::chrono::milliseconds took{0};       // the bytes made and written
  std::optional<std::uint32_t> deviation_nm;  // STL: the mesh's distance from the exact solid
  std::optional<std::string> warning;         // STEP: the writer's sentence, if any
};

// Makes the bytes and writes them, on the calling thread.
[[nodiscard]] ExportDone run_export(const ExportRequest& request);

// The status line's sentence: "Exported {path} ({size}) in {T} ms", then for an STL "; the mesh
// lies within N nm of the exact solid", then the writer's warning and the folder's flush
// warning, each as a sentence of its own; or the refusal.
[[nodiscard]] std::string export_done_text(const ExportDone& done);

class ExportThread {
 public:
  // A handle on no thread: every request is refused with kExportThreadStopped.
  ExportThread() = default;
  ExportThread(platform::Sender<ExportRequest> requests, platform::Receiver<ExportDone> replies)
      : requests_(std::move(requests)), replies_(std::move(replies)) {}

  // Hands the request to the thread; refused while one is in flight, or when the thread ended.
  [[nodiscard]] std::expected<void, std::string> send(ExportRequest request);
  // The result of the request in flight once it has one; never waits. A thread that ended first
  // gives kExportThreadStopped as the refusal.
  [[nodiscard]] std::optional<ExportDone> poll();

  [[nodiscard]] bool in_flight() const { return pending_.has_value(); }
  // The target and format of the request in flight.
  [[nodiscard]] const std::optional<ExportDone>& pending() const { return pending_; }
  // From now on each result calls `wake` on the thread once it is handed back.
  void set_wake(std::function<void()> wake) { replies_.wake_on_send(std::move(wake)); }

 private:
  platform::Sender<ExportRequest> requests_;
  platform::Receiver<ExportDone> replies_;
  std::optional<ExportDone> pending_;  // the request's number, format and path; no result yet
};

// The thread's body: serves requests one at a time until the request channel closes or a
// result can no longer be handed back.
void export_thread(platform::Receiver<ExportRequest> requests, platform::Sender<ExportDone> replies);

// Starts the "exports" thread and gives its handle; error: the system's words.
[[nodiscard]] std::expected<ExportThread, std::string> start_export_thread();

}  // namespace hv::exports
