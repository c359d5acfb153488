// The assembly preview's loader: one detached thread "assembly-preview" per loaded layout. It
// reads the layout, checks and places the head revision, builds the part meshes, sends the
// summary, and then draws every view the window asks for. The window talks to it through two
// channels of capacity one (view keys in, messages out) held by the handle; dropping the handle
// closes the request channel and releases the shared message receiver, which the thread takes
// as its signal to stop. Every message is followed by a repaint request through the context.
//
// start_assembly_loader refuses a relative path with "Enter an absolute path to a layout JSON
// file." and a thread that cannot start with "Cannot start the assembly loader. " and the
// system's words; the load phase reports through a LoadFailed message: "Choose an existing
// regular layout file.", "Cannot read layout. {}", "Cannot place this project. {}", the
// project's error text alone, or check_assembly_preview's texts.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/channel.hpp"
#include "platform/desktop/repaint_notifier.hpp"
#include "platform/thread.hpp"
#include "project/records/project_file.hpp"
#include "workbench/viewport/assembly_draw.hpp"

namespace hv::viewport {

namespace loader {
struct LoadFailed {
  std::string text;
};
struct Loaded {
  std::shared_ptr<const AssemblySummary> summary;
};
struct Frame {
  AssemblyFrame frame;
};
struct RenderFailed {
  AssemblyViewKey key;
  std::string text;
};
}  // namespace loader

using AssemblyLoaderMessage =
    std::variant<loader::LoadFailed, loader::Loaded, loader::Frame, loader::RenderFailed>;

// How many loader threads are running; the application waits for none at exit.
using LiveLoaders = platform::LiveThreads;

// What the window hands each loader.
struct AssemblyLoaderContext {
  std::shared_ptr<desktop::RepaintNotifier> repaint;
  std::shared_ptr<LiveLoaders> live;
};

// The window's end of the message channel, shared with nobody but watched by the thread.
struct AssemblyMessageBox {
  std::mutex mutex;
  platform::Receiver<AssemblyLoaderMessage> receiver;
};

struct AssemblyLoaderHandle {
  platform::Sender<AssemblyViewKey> requests;
  std::string revision;  // the head revision the layout was loaded for
  std::shared_ptr<AssemblyMessageBox> messages;
};

inline constexpr const char* kAssemblyThreadName = "assembly-preview";

[[nodiscard]] std::expected<AssemblyLoaderHandle, std::string> start_assembly_loader(
    const records::Revision& revision, const std::string& path, AssemblyLoaderContext context);

// The next message without waiting: a value, empty, or closed once the thread has ended and every
// message was taken.
[[nodiscard]] platform::Polled<AssemblyLoaderMessage> take_loader_message(
    AssemblyLoaderHandle& handle);

}  // namespace hv::viewport
