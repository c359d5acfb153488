/*
 * Carries a request from the handle to the worker thread and its result back. A sent request goes
 * through one channel to the thread's loop, is carried out there, and its result waits in the
 * other channel until it is polled. The result carries no sequence number; it is matched to its
 * request only because one at most is outstanding. That pending request is kept in the handle
 * without a lock, so sending and polling belong on one thread.
 */
#include "workbench/session/part_files/part_files.hpp"

#include <utility>

#include "platform/staged_publish.hpp"
#include "platform/thread.hpp"

namespace hv::part_files {
namespace {

FileOpError other(std::string_view text) {
  return FileOpError::of(FileOpErrorKind::other, std::string(text));
}

// Works in two steps, staging and then publishing. The name can turn out to be taken at either
// step, and both cases give the same already_exists error.
FileResult create_new(const CreateNewRequest& request) {
  auto created = platform::stage_new_file(request.path);
  if (!created) {
    const platform::CreateFileError& error = created.error();
    switch (error.kind) {
      case platform::CreateFileErrorKind::not_absolute:
        return std::unexpected(FileOpError::of(FileOpErrorKind::not_absolute, error.path));
      case platform::CreateFileErrorKind::already_exists:
        return std::unexpected(FileOpError::of(FileOpErrorKind::already_exists, error.path));
      case platform::CreateFileErrorKind::no_folder:
      case platform::CreateFileErrorKind::inspect:
      case platform::CreateFileErrorKind::cannot_write:
        return std::unexpected(other(platform::create_file_error_text(error)));
    }
  }
  // The stale files have been dealt with by now, whatever publishing does, so these lines go into
  // the error as well as into the reply.
  std::vector<std::string> cleanup = platform::stale_removal_texts(created->removed);
  // Only the staged file is moved out; the target is still read below for the error.
  auto published =
      platform::publish_new_file(created->target, std::move(created->staged), request.bytes);
  if (!published) {
    FileOpError error = published.error().kind == platform::PublishErrorKind::appeared
                            ? FileOpError::of(FileOpErrorKind::already_exists, created->target)
                            : other(platform::publish_error_text(published.error()));
    error.cleanup = std::move(cleanup);
    return std::unexpected(std::move(error));
  }
  return WrittenReply{request.path, request.bytes, {}, std::move(cleanup)};
}

}  // namespace

std::expected<void, FileOpError> send_file_request(PartFileThread& thread, FileRequest request,
                                                   std::uint64_t sequence) {
  if (thread.pending_) return std::unexpected(other(kFileOperationInProgress));
  // One copy travels to the thread and the other stays here, so the result can be handed back with
  // what was asked.
  FileRequest copy = request;
  if (!thread.requests_.send(std::move(copy))) return std::unexpected(other(kFileThreadStopped));
  // Set only after the send succeeded, so a refused request does not block the next one. A reply
  // that comes sooner waits in the channel.
  thread.pending_ = PendingFileRequest{std::move(request), sequence};
  return {};
}

std::optional<FinishedFileRequest> poll_file_reply(PartFileThread& thread) {
  if (!thread.pending_) return std::nullopt;
  auto polled = thread.replies_.try_receive();
  if (polled.state == platform::ChannelPoll::empty) return std::nullopt;
  // The request is taken out and the slot cleared before either outcome is returned, so a stopped
  // thread does not leave the handle busy for good.
  PendingFileRequest pending = std::move(*thread.pending_);
  thread.pending_.reset();
  if (polled.state == platform::ChannelPoll::closed) {
    return FinishedFileRequest{std::move(pending.request), pending.sequence,
                               std::unexpected(other(kFileThreadStopped))};
  }
  return FinishedFileRequest{std::move(pending.request), pending.sequence,
                             std::move(*polled.value)};
}

FileResult handle_file_request(const FileRequest& request) {
  if (const auto* open = std::get_if<OpenRequest>(&request)) {
    auto opened = open_part_file(open->path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    return OpenedReply{std::move(opened->file), std::move(opened->bytes), open->path};
  }
  if (const auto* create = std::get_if<CreateNewRequest>(&request)) return create_new(*create);
  // The two other alternatives have returned above. A new kind of request needs its own branch
  // before this line, or std::get throws.
  const auto& save = std::get<SaveRequest>(request);
  auto saved = save_part_file(save.path, save.bytes, save.expected_sha256);
  if (!saved) return std::unexpected(std::move(saved.error()));
  // A failed flush of the folder still counts as written and is passed on as a warning.
  return WrittenReply{save.path, save.bytes, std::move(saved->flush_warning),
                      std::move(saved->cleanup)};
}

void part_file_thread(platform::Receiver<FileRequest> requests,
                      platform::Sender<FileResult> replies) {
  while (auto request = requests.receive()) {
    // A send that fails means nobody can take results any more, so the loop ends and no further
    // request is carried out.
    if (!replies.send(handle_file_request(*request))) return;
  }
}

std::expected<PartFileThread, std::string> start_part_file_thread() {
  auto requests = platform::make_channel<FileRequest>();
  auto replies = platform::make_channel<FileResult>();
  auto started = platform::start_detached_thread(
      kPartFilesThreadName,
      [receiver = std::move(requests.receiver), sender = std::move(replies.sender)]() mutable {
        part_file_thread(std::move(receiver), std::move(sender));
      });
  if (!started) return std::unexpected(std::move(started.error()));
  return PartFileThread(std::move(requests.sender), std::move(replies.receiver));
}

}  // namespace hv::part_files
