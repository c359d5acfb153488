/*
 * Turns a revision and a layout file into a checked summary and then into one picture or failure
 * per requested key, away from the caller's thread. The caller gets a handle with the far ends of
 * both channels, while the thread owns copies of all its input. load runs its stages in a fixed
 * order, each feeding the next and the first failure ending the thread; run then blocks for keys.
 * The live counter brackets the thread's whole life, so a wait on it covers the cleanup too.
 */
#include "workbench/viewport/assembly_loader.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/random.hpp"
#include "platform/sha256.hpp"
#include "platform/thread.hpp"
#include "project/placement/layout.hpp"
#include "project/placement/placement.hpp"
#include "project/placement/preview_frame.hpp"
#include "project/placement/preview_surfaces.hpp"

namespace hv::viewport {
namespace {

// Everything the thread owns.
struct LoaderThread {
  records::Revision revision;
  std::string path;
  platform::Receiver<AssemblyViewKey> requests;
  platform::Sender<AssemblyLoaderMessage> messages;
  // Weak on purpose: the handle must stay the owner of the box. A shared pointer here would keep
  // the receiver alive, listening would stay true, and a send on a full channel could wait for
  // ever.
  std::weak_ptr<AssemblyMessageBox> listener;
  AssemblyLoaderContext context;

  [[nodiscard]] bool listening() const { return !listener.expired(); }

  // Sends and asks for a repaint; false when nobody receives.
  bool send(AssemblyLoaderMessage message) {
    // The message goes in before the repaint is asked for, so the window that wakes finds it; the
    // other way round it could poll an empty channel and go idle.
    const bool sent = messages.send(std::move(message));
    if (context.repaint) context.repaint->request();
    return sent;
  }

  // The load phase: the summary and the frame, or nothing when the thread is to end (a failure
  // was sent, or nobody listens).
  struct Loaded {
    std::shared_ptr<const AssemblySummary> summary;
    placement::PreviewFrame frame;
  };
  std::optional<Loaded> load() {
    // The result of send is ignored, because the thread ends after a failure whether or not it was
    // heard.
    const auto fail = [&](std::string text) -> std::optional<Loaded> {
      send(loader::LoadFailed{std::move(text)});
      return std::nullopt;
    };
    std::error_code ec;
    // The error_code form reports a bad path as false instead of throwing. Links are followed, and
    // a FIFO is refused here, before an open that could block waiting for a writer.
    if (!std::filesystem::is_regular_file(path, ec)) {
      return fail("Choose an existing regular layout file.");
    }
    auto layout = placement::read_layout_file(path);
    if (!layout) return fail("Cannot read layout. " + layout.error().message());
    if (!listening()) return std::nullopt;
    auto placement = placement::place_revision(revision, *layout);
    if (!placement) return fail("Cannot place this project. " + placement.error().message());
    auto occurrences = placement::expand_occurrences(*placement);
    if (!occurrences) return fail(occurrences.error().message());
    placement::SurfaceTable table;
    auto batches = placement::issue_preview_batch(table, *placement, platform::system_random());
    if (!batches) return fail(batches.error().message());
    // Building surfaces is split into batches so that a dropped handle is noticed between two of
    // them.
    for (const placement::PreviewBatch& batch : *batches) {
      if (!listening()) return std::nullopt;
      if (auto built = placement::layout_preview_surfaces(table, batch); !built) {
        return fail(built.error().message());
      }
    }
    auto frame = placement::preview_frame(table, *placement);
    if (!frame) return fail(frame.error().message());
    auto summary = check_assembly_preview(*occurrences, revision.record.model, *frame);
    if (!summary) return fail(std::move(summary.error()));
    // The window and this thread read the same summary at once; it is const, so neither needs a
    // lock.
    auto shared = std::make_shared<const AssemblySummary>(std::move(*summary));
    if (!send(loader::Loaded{shared})) return std::nullopt;
    return Loaded{std::move(shared), std::move(*frame)};
  }

  void run() {
    const std::optional<Loaded> loaded = load();
    if (!loaded) return;
    // Ends when the handle's sender is gone. A view that fails to draw does not end the loop: the
    // failure goes out with its key and the next key is awaited.
    while (auto key = requests.receive()) {
      auto drawn = draw_assembly_view(*loaded->summary, loaded->frame, *key,
                                      [this] { return listening(); });
      AssemblyLoaderMessage message;
      if (drawn) {
        message = loader::Frame{std::move(*drawn)};
      } else {
        message = loader::RenderFailed{*key, std::move(drawn.error())};
      }
      if (!send(std::move(message))) return;
    }
  }
};

}  // namespace

std::expected<AssemblyLoaderHandle, std::string> start_assembly_loader(
    const records::Revision& revision, const std::string& path, AssemblyLoaderContext context) {
  if (!std::filesystem::path(path).is_absolute()) {
    return std::unexpected("Enter an absolute path to a layout JSON file.");
  }
  auto requests = platform::make_bounded_channel<AssemblyViewKey>(1);
  auto messages = platform::make_bounded_channel<AssemblyLoaderMessage>(1);
  auto box = std::make_shared<AssemblyMessageBox>();
  box->receiver = std::move(messages.receiver);
  auto thread = std::make_unique<LoaderThread>(LoaderThread{
      revision, path, std::move(requests.receiver), std::move(messages.sender), box, context});
  // A copy of its own, since the context inside LoaderThread is destroyed before leave is called.
  const std::shared_ptr<LiveLoaders> live = context.live;
  // Counted before the thread exists, so that waiting for none straight after a start cannot miss
  // it; a failed start takes the count back.
  if (live) live->enter();
  auto started = platform::start_detached_thread(
      kAssemblyThreadName, [thread = std::move(thread), live]() mutable {
        thread->run();
        // The thread's channels and copies, and the hashing library's state for it, go before
        // it counts as ended.
        thread.reset();
        platform::release_thread_hash_state();
        if (live) live->leave();
      });
  if (!started) {
    if (live) live->leave();
    return std::unexpected("Cannot start the assembly loader. " + started.error());
  }
  return AssemblyLoaderHandle{std::move(requests.sender), revision.id, std::move(box)};
}

platform::Polled<AssemblyLoaderMessage> take_loader_message(AssemblyLoaderHandle& handle) {
  // A handle that was moved from has no box and reads as closed.
  if (!handle.messages) return {platform::ChannelPoll::closed, std::nullopt};
  const std::lock_guard lock(handle.messages->mutex);
  return handle.messages->receiver.try_receive();
}

}  // namespace hv::viewport
