#include "workbench/session/exports/export_thread.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/thread.hpp"

namespace hv::exports {

ExportDone run_export(const ExportRequest& request) {
  ExportDone done{request.sequence, request.format, request.target.path,
                  std::unexpected(std::string()), {}, std::nullopt, std::nullopt};
  const auto start = std::chrono::steady_clock::now();
  auto bytes = export_bytes(request.format, request.source);
  if (!bytes) {
    done.result = std::unexpected(std::move(bytes.error()));
  } else {
    done.deviation_nm = bytes->deviation_nm;
    done.warning = std::move(bytes->warning);
    done.result = write_export(request.target, bytes->bytes, request.replace_confirmed);
  }
  done.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return done;
}

std::string export_done_text(const ExportDone& done) {
  if (!done.result) return done.result.error();
  std::string text = exported_status_text(*done.result, done.took);
  if (done.format == ExportFormat::stl && done.deviation_nm) {
    text += "; " + mesh_deviation_text(*done.deviation_nm);
  }
  text += '.';
  for (const auto* extra : {&done.warning, &done.result->flush_warning}) {
    if (*extra && !(*extra)->empty()) text += " " + **extra;
  }
  return text;
}

std::expected<void, std::string> ExportThread::send(ExportRequest request) {
  if (pending_) return std::unexpected(std::string(kExportInProgress));
  ExportDone pending{request.sequence, request.format, request.target.path,
                     std::unexpected(std::string()), {}, std::nullopt, std::nullopt};
  if (!requests_.send(std::move(request))) {
    return std::unexpected(std::string(kExportThreadStopped));
  }
  pending_ = std::move(pending);
  return {};
}

std::optional<ExportDone> ExportThread::poll() {
  if (!pending_) return std::nullopt;
  auto polled = replies_.try_receive();
  if (polled.state == platform::ChannelPoll::empty) return std::nullopt;
  ExportDone done = std::move(*pending_);
  pending_.reset();
  if (polled.state == platform::ChannelPoll::closed) {
    done.result = std::unexpected(std::string(kExportThreadStopped));
    return done;
  }
  return std::move(*polled.value);
}

void export_thread(platform::Receiver<ExportRequest> requests,
                   platform::Sender<ExportDone> replies) {
  while (auto request = requests.receive()) {
    if (!replies.send(run_export(*request))) return;
  }
}

std::expected<ExportThread, std::string> start_export_thread() {
  auto requests = platform::make_channel<ExportRequest>();
  auto replies = platform::make_channel<ExportDone>();
  auto started = platform::start_detached_thread(
      kExportsThreadName,
      [receiver = std::move(requests.receiver), sender = std::move(replies.sender)]() mutable {
        export_thread(std::move(receiver), std::move(sender));
      });
  if (!started) return std::unexpected(std::move(started.error()));
  return ExportThread(std::move(requests.sender), std::move(replies.receiver));
}

}  // namespace hv::exports
