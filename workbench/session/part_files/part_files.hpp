// The "part-files" thread, which opens, creates and saves part files away from the UI thread,
// and the handle the UI thread keeps of it. The handle holds at most one request in flight:
// it refuses a second one, and hands each result back with its request and sequence number.
//
// Results are `FileReply` or `FileOpError` (part_file_save.hpp); the handle itself refuses
// with `Other` "Another file operation is in progress." or "The file thread stopped.".
// start_part_file_thread fails with the system's error words when the thread cannot start.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/channel.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/part_files/part_file_save.hpp"

namespace hv::part_files {

inline constexpr std::string_view kPartFilesThreadName = "part-files";
inline constexpr std::string_view kFileOperationInProgress =
    "Another file operation is in progress.";
inline constexpr std::string_view kFileThreadStopped = "The file thread stopped.";

// Read and parse the part file at path.
struct OpenRequest {
  std::string path;
  friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
};
// Write bytes as a new file at path; the name must not exist.
struct CreateNewRequest {
  std::string path;
  std::string bytes;
  friend bool operator==(const CreateNewRequest&, const CreateNewRequest&) = default;
};
// Replace the file at path by bytes, if its content still has expected_sha256: the digest (64
// lower-case hexadecimal digits) of what the sender last read from path or wrote to it.
struct SaveRequest {
  std::string path;
  std::string bytes;
  std::string expected_sha256;
  friend bool operator==(const SaveRequest&, const SaveRequest&) = default;
};
using FileRequest = std::variant<OpenRequest, CreateNewRequest, SaveRequest>;

struct OpenedReply {
  VersionedPartFile file;
  std::string bytes;  // exactly as read
  std::string path;
  friend bool operator==(const OpenedReply&, const OpenedReply&) = default;
};
struct WrittenReply {
  std::string path;
  std::string bytes;
  // Set when the file holds the bytes but its folder could not be flushed (flush_warning_text).
  std::string warning{};
  // One line per stale staged file removed from the folder before writing, or that could not be.
  std::vector<std::string> cleanup{};
  friend bool operator==(const WrittenReply&, const WrittenReply&) = default;
};
using FileReply = std::variant<OpenedReply, WrittenReply>;

using FileResult = std::expected<FileReply, FileOpError>;

// The request in flight and the number its sender gave it.
struct PendingFileRequest {
  FileRequest request;
  std::uint64_t sequence = 0;
};

// A finished request: what was asked, its number and what came of it.
struct FinishedFileRequest {
  FileRequest request;
  std::uint64_t sequence = 0;
  FileResult result;
};

class PartFileThread {
 public:
  // A handle on no thread: every request is refused with "The file thread stopped.".
  PartFileThread() = default;
  // The handle over the thread's two channels: requests go out on one, results come back on
  // the other.
  PartFileThread(platform::Sender<FileRequest> requests, platform::Receiver<FileResult> replies)
      : requests_(std::move(requests)), replies_(std::move(replies)) {}

  [[nodiscard]] const std::optional<PendingFileRequest>& pending() const { return pending_; }
  [[nodiscard]] bool in_flight() const { return pending_.has_value(); }
  // From now on each result calls `wake` on the thread once it is handed back.
  void set_wake(std::function<void()> wake) { replies_.wake_on_send(std::move(wake)); }

 private:
  friend std::expected<void, FileOpError> send_file_request(PartFileThread&, FileRequest,
                                                            std::uint64_t);
  friend std::optional<FinishedFileRequest> poll_file_reply(PartFileThread&);

  platform::Sender<FileRequest> requests_;
  platform::Receiver<FileResult> replies_;
  std::optional<PendingFileRequest> pending_;
};

// Hands a copy of `request` to the thread and keeps it pending with `sequence`; refused while
// a request is pending, or when the thread has ended.
[[nodiscard]] std::expected<void, FileOpError> send_file_request(PartFileThread& thread,
                                                                 FileRequest request,
                                                                 std::uint64_t sequence);

// The pending request with its result, once it has one; never waits. A thread that ended
// first gives the pending request with "The file thread stopped.".
[[nodiscard]] std::optional<FinishedFileRequest> poll_file_reply(PartFileThread& thread);

// Does what one request asks, on the calling thread.
[[nodiscard]] FileResult handle_file_request(const FileRequest& request);

// The thread's body: serves requests one at a time until the request channel closes or a
// result can no longer be handed back.
void part_file_thread(platform::Receiver<FileRequest> requests,
                      platform::Sender<FileResult> replies);

// Starts the "part-files" thread and gives its handle.
[[nodiscard]] std::expected<PartFileThread, std::string> start_part_file_thread();

}  // namespace hv::part_files
