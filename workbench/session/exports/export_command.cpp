/*
 * Runs an export as a chain of steps, each of which hands on a value or ends the run with a
 * one-line refusal and exit code 1. What the paths and the part file can settle is checked before
 * a worker is started, and the write comes last, once all the bytes have been built. The session
 * has no window to drive it, so a local loop keeps calling its update until no work is left, first
 * after the start and then for the rebuild.
 */
#include "workbench/session/exports/export_command.hpp"

#include <thread>
#include <utility>

#include <fmt/format.h>

#include "client/account_store.hpp"
#include "client/worker_route.hpp"
#include "platform/paths.hpp"
#include "workbench/session/exports/export_write.hpp"
#include "workbench/session/exports/part_export.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/part_files/part_file_save.hpp"
#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/session/remote/remote_target.hpp"
#include "workbench/session/session.hpp"
#include "workbench/ui/units.hpp"

namespace hv::exports {
namespace {

constexpr std::string_view kLocalWorkerId = "local";

ExportOutcome refused(std::string line) { return ExportOutcome{1, std::move(line)}; }

// The part's name: the part file's name without its last extension.
std::string part_name_of(const std::string& path) {
  std::string name = platform::file_name_of(path).value_or(path);
  // bracket.v2.hvpart gives bracket.v2. A dot in first place does not count, so .hvpart keeps its
  // name instead of becoming empty.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  return name;
}

}  // namespace

ExportOutcome run_export_command(const ExportCommand& command, const std::string& session_tag) {
  const auto format = format_of_path(command.output_path);
  if (!format) {
    return refused(fmt::format("{} does not end with .step, .stp, .stl or .dxf: give the format "
                               "by the extension.",
                               command.output_path));
  }
  auto opened = part_files::open_part_file(command.part_path);
  if (!opened) return refused(part_files::file_op_error_text(opened.error()));

  auto target = choose_export_target(command.output_path);
  if (!target) return refused(std::move(target.error()));
  // Refused before the cost of a worker and a rebuild; the flag is passed again to write_export
  // for the write itself.
  if (target->existing_sha256 && !command.replace) {
    return refused(fmt::format("{} already exists: give --replace to write over it.",
                               command.output_path));
  }

  auto route = client::start_local_worker_route(command.worker_program, kLocalWorkerId,
                                                command.worker_timeout);
  if (!route) {
    return refused(fmt::format("The local worker {} could not start: {}.", command.worker_program,
                               client::worker_error_display(route.error())));
  }
  // Declared before the session, and so destroyed after it.
  auto store = client::AccountStore::session_only();
  auto started = session::Session::start(
      session::IdSource(session_tag), std::move(*route),
      remote::build_remote_target(remote::NoRemote{}, store, command.worker_timeout), store);
  if (!started) return refused(fmt::format("The session could not start: {}.", started.error()));
  session::Session& s = *started;

  // The worker's own time limit ends a job that hangs; this bound only guards the loops.
  const auto start = std::chrono::steady_clock::now();
  // With the default limit of 10 s this is 35 s, counted from one start for both waits together.
  const auto bound = 3 * command.worker_timeout + std::chrono::seconds(5);
  // A plain count handed to update, one higher on each pass, not a time.
  std::uint64_t clock = 1;
  // Until the session has nothing in flight (its start probes the worker), or past the bound.
  const auto settle = [&] {
    s.update(clock);
    while (s.has_work_in_flight() || s.pending_job().has_value()) {
      if (std::chrono::steady_clock::now() - start > bound) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      s.update(++clock);
    }
    return true;
  };
  const part_files::VersionedPartFile& file = opened->file;
  // If this first wait runs past the bound, the part is not opened. The second wait measures from
  // the same start, so it gives up at once when work is still in flight, and both cases end in the
  // refusal below.
  if (settle()) {
    s.open_part(part_files::part_file_id(file), part_files::part_file_revision(file),
                part_files::part_from_file(file));
  }
  if (!settle()) {
    return refused(fmt::format("The rebuild of {} did not finish in time.", command.part_path));
  }

  auto source = export_source(s, part_name_of(command.part_path));
  if (!source) {
    // A failed rebuild says why in its notice.
    if (s.notice()) return refused(s.notice()->summary);
    return refused(std::move(source.error()));
  }
  auto bytes = export_bytes(*format, *source);
  if (!bytes) return refused(std::move(bytes.error()));
  auto written = write_export(*target, bytes->bytes, command.replace);
  if (!written) return refused(std::move(written.error()));
  return ExportOutcome{0, fmt::format("exported {}: {} bytes, volume {}", written->path,
                                      written->bytes, ui::volume_mm3_text(source->volume_mm3))};
}

}  // namespace hv::exports
