// For the shell's tests: a scripted stand-in of the "part-files" thread. It takes over the file
// flow's client; the test reads each request and hands back the result it chooses. Dropping it
// is the thread ending.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/channel.hpp"
#include "workbench/session/part_files/part_files.hpp"
#include "workbench/shell/file_ui.hpp"

namespace hv::shell::testing {

class ScriptedFileThread {
 public:
  explicit ScriptedFileThread(FileUi& files) {
    auto requests = platform::make_channel<part_files::FileRequest>();
    auto replies = platform::make_channel<part_files::FileResult>();
    files.client =
        part_files::PartFileThread(std::move(requests.sender), std::move(replies.receiver));
    requests_ = std::move(requests.receiver);
    replies_ = std::move(replies.sender);
  }

  // The request sent since the last call, if any.
  std::optional<part_files::FileRequest> take() {
    auto polled = requests_.try_receive();
    if (polled.state != platform::ChannelPoll::value) return std::nullopt;
    return std::move(*polled.value);
  }
  void answer(part_files::FileResult result) { (void)replies_.send(std::move(result)); }
  // The thread ends: requests are refused and the one in flight gets no answer.
  void stop() {
    requests_ = platform::Receiver<part_files::FileRequest>();
    replies_ = platform::Sender<part_files::FileResult>();
  }

 private:
  platform::Receiver<part_files::FileRequest> requests_;
  platform::Sender<part_files::FileResult> replies_;
};

}  // namespace hv::shell::testing
