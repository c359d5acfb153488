/*
 * Runs real loader threads on layout files in a folder made for each test, and checks their
 * refusals, their messages and that they end. The fixture writes a three-part layout first; tests
 * that need a larger one overwrite the same file before starting a loader. Messages are polled
 * through next, and repaints are counted from the loader's thread. A test's handle must be gone
 * when its body ends, because TearDown waits for the live count to reach zero.
 */
#include "workbench/viewport/assembly_loader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "project/placement/layout.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"

namespace hv::viewport {
namespace {

namespace fs = std::filesystem;
using records::Shape;
using records::Transform;

// The order of the components matters to the tests: LoadRefusals changes entry 1, the block "B",
// by its index.
records::Model three_parts() {
  return {"A",
          {{"A", Shape::Assembly{{"B", "L", "P"}}},
           {"B", Shape::Block{1000, 2000, 500}},
           {"L", Shape::Plate{10000, 10000, 2000, 6500}},
           {"P", Shape::Pin{6000, 20000}}},
          {}};
}

// The layout carries the fingerprint of the model it was made for, so it is computed from the
// model passed in and not written as a constant.
placement::Layout three_parts_layout(const records::Model& model) {
  return {1,
          records::graph_fingerprint(model),
          Transform{0, {0, 0, 0}},
          {{"A",
            {{"b", "B", Transform{0, {0, 0, 0}}},
             {"l", "L", Transform{4, {5000000, 0, 0}}},
             {"p", "P", Transform{23, {0, 0, -7}}}}}}};
}

// The id is the digest of the whole record, model included. Changing the record afterwards without
// a new digest gives a revision that fails validation, which LoadRefusals relies on.
records::Revision revision_of(records::Model model) {
  records::Record record{std::nullopt, "author",
                         records::Action::Create{"0123456789abcdef0123456789abcdef"},
                         std::move(model)};
  const std::string id = records::record_digest(records::DigestKind::revision, record);
  return {id, std::move(record)};
}

// Root "R" of `outer` assemblies "S" of `inner` parts "P" each, in slots along x and z.
std::pair<records::Model, placement::Layout> two_levels(std::size_t outer, std::size_t inner,
                                                        Shape part) {
  // Three definitions make 1 + outer + outer * inner occurrences: 20 by 20 gives 421, of which 400
  // are parts. The child lists here and the slots below must have the same lengths and names.
  records::Model model{"R",
                       {{"P", std::move(part)},
                        {"R", Shape::Assembly{std::vector<std::string>(outer, "S")}},
                        {"S", Shape::Assembly{std::vector<std::string>(inner, "P")}}},
                       {}};
  placement::Group r{"R", {}};
  // The slots of "S" are spread along z and the parts inside it along x, which gives each part its
  // own place in a grid.
  for (std::size_t i = 0; i < outer; ++i) {
    r.slots.push_back({"s" + std::to_string(i), "S",
                       Transform{0, {0, 0, static_cast<std::int64_t>(i) * 40'000'000}}});
  }
  placement::Group sub{"S", {}};
  for (std::size_t i = 0; i < inner; ++i) {
    sub.slots.push_back({"p" + std::to_string(i), "P",
                         Transform{0, {static_cast<std::int64_t>(i) * 40'000'000, 0, 0}}});
  }
  placement::Layout layout{1, records::graph_fingerprint(model), Transform{0, {0, 0, 0}}, {r, sub}};
  return {std::move(model), std::move(layout)};
}

class AssemblyLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run side by side out of each other's
    // folders; remove_all clears what an earlier process with the same id may have left.
    dir_ = fs::path(::testing::TempDir()) /
           ("assembly_loader_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    layout_path_ = (dir_ / "layout.json").string();
    std::ofstream(layout_path_) << placement::layout_to_compact_text(three_parts_layout(model_));
  }
  void TearDown() override {
    // Waits before the files and the fixture go: a running thread may still read the layout, and
    // its repaint requests count in repaints_ through this.
    EXPECT_TRUE(context_.live->wait_for_none(std::chrono::seconds(20)));
    fs::remove_all(dir_);
  }

  // The next message, waiting up to ten seconds.
  std::optional<AssemblyLoaderMessage> next(AssemblyLoaderHandle& handle) {
    // A closed channel and a timeout both come back as nothing, so a caller cannot tell them
    // apart.
    for (int i = 0; i < 10000; ++i) {
      auto polled = take_loader_message(handle);
      if (polled.state == platform::ChannelPoll::value) return std::move(polled.value);
      if (polled.state == platform::ChannelPoll::closed) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

  // Gives the first outcome as text, so a table can compare refusals and successes alike. The
  // handle dies on return, which tells the row's thread to stop.
  std::string load_failure(const records::Revision& revision, const std::string& path) {
    auto handle = start_assembly_loader(revision, path, context_);
    if (!handle) return "not started: " + handle.error();
    auto message = next(*handle);
    if (!message) return "no message";
    if (const auto* failed = std::get_if<loader::LoadFailed>(&*message)) return failed->text;
    return "loaded";
  }

  fs::path dir_;
  std::string layout_path_;
  records::Model model_ = three_parts();
  // Atomic because the notifier runs on the loader's thread. It is declared before context_ and so
  // outlives the notifier that counts in it.
  std::atomic<int> repaints_ = 0;
  AssemblyLoaderContext context_{std::make_shared<desktop::RepaintNotifier>([this] { ++repaints_; }),
                                 std::make_shared<LiveLoaders>()};
};

TEST_F(AssemblyLoader, LoadRefusals) {
  const records::Revision good = revision_of(model_);
  records::Revision tampered = good;
  // The block grows from 1000 to 1500 while the id stays that of the old record, so the checksum
  // no longer fits.
  std::get<Shape::Block>(tampered.record.model.components[1].shape).width_um = 1500;
  // Nobody writes to this FIFO, so a loader that opened it for reading would hang instead of
  // answering.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::ofstream(dir_ / "bad.json") << "{\"version\": 1,";
  fs::create_directory(dir_ / "folder");
  fs::create_symlink(layout_path_, dir_ / "link.json");
  struct Row {
    const char* name;
    const records::Revision* revision;
    std::string path;
    std::string expected;
  };
  const Row rows[] = {
      {"a folder", &good, (dir_ / "folder").string(), "Choose an existing regular layout file."},
      {"a FIFO", &good, (dir_ / "fifo").string(), "Choose an existing regular layout file."},
      {"a missing path", &good, (dir_ / "missing.json").string(),
       "Choose an existing regular layout file."},
      {"bad JSON", &good, (dir_ / "bad.json").string(), "Cannot read layout. invalid JSON: "},
      {"a tampered revision", &tampered, layout_path_,
       "Cannot place this project. project history or checksum failed validation"},
      {"a link to the layout", &good, (dir_ / "link.json").string(), "loaded"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = load_failure(*row.revision, row.path);
    // An expected text ending in ": " is a prefix, because the JSON parser's own words follow it.
    if (row.expected.ends_with(": ")) {
      EXPECT_TRUE(text.starts_with(row.expected)) << text;
    } else {
      EXPECT_EQ(text, row.expected);
    }
  }
  EXPECT_GT(repaints_.load(), 0);
}

TEST_F(AssemblyLoader, TooManyOccurrences) {
  // The sum is 65,537, one above the limit, though the file lists just 256 + 255 slots.
  const auto [model, layout] = two_levels(256, 255, Shape::Pin{10, 10});  // 1 + 256 + 256 * 255
  std::ofstream(layout_path_) << placement::layout_to_compact_text(layout);
  EXPECT_EQ(load_failure(revision_of(model), layout_path_),
            "cannot expand 65537 occurrences, limit is 65536");
}

TEST_F(AssemblyLoader, DroppingTheHandleWhileDrawingEndsTheThread) {
  // 400 plates drawn at the largest size take a while; the thread stops before the next one.
  const auto [model, layout] = two_levels(20, 20, Shape::Plate{30000, 30000, 6000, 12000});
  std::ofstream(layout_path_) << placement::layout_to_compact_text(layout);
  auto started = start_assembly_loader(revision_of(model), layout_path_, context_);
  ASSERT_TRUE(started.has_value());
  // Held in an optional so that the test can destroy the handle at a chosen moment and then look
  // at the thread.
  std::optional<AssemblyLoaderHandle> handle(std::move(*started));
  auto message = next(*handle);
  ASSERT_TRUE(message.has_value());
  ASSERT_TRUE(std::holds_alternative<loader::Loaded>(*message)) << "the plates load";
  AssemblyViewKey key;
  key.width = 1600;
  key.height = 1050;
  key.yaw_deg = 28;
  key.pitch_deg = 22;
  ASSERT_TRUE(handle->requests.send(key));
  // Gives the thread time to take the key and begin to draw. The checks below do not depend on how
  // far it got.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // What the application does at exit: drop the views, switch the repaints off, wait.
  handle.reset();
  context_.repaint->switch_off();
  // Read after the switch-off, so a repaint that came just before it is included. The ending
  // thread still makes requests, and these must no longer reach the counter.
  const int repaints = repaints_.load();
  EXPECT_TRUE(context_.live->wait_for_none(std::chrono::seconds(10)));
  EXPECT_EQ(repaints_.load(), repaints);
}

TEST_F(AssemblyLoader, DroppingTheHandleWhileLoadingEndsTheThread) {
  const auto [model, layout] = two_levels(40, 40, Shape::Plate{30000, 30000, 6000, 12000});
  std::ofstream(layout_path_) << placement::layout_to_compact_text(layout);
  {
    // The handle goes at the closing brace, right after the start. The thread notices at the next
    // check in load, between stages or batches, or when sending the summary fails.
    auto handle = start_assembly_loader(revision_of(model), layout_path_, context_);
    ASSERT_TRUE(handle.has_value());
  }
  EXPECT_TRUE(context_.live->wait_for_none(std::chrono::seconds(10)));
}

TEST_F(AssemblyLoader, RelativePathStartsNothing) {
  const auto handle = start_assembly_loader(revision_of(model_), "layout.json", context_);
  ASSERT_FALSE(handle.has_value());
  EXPECT_EQ(handle.error(), "Enter an absolute path to a layout JSON file.");
  // The path is refused before the loader is counted, so there is nothing to wait for.
  EXPECT_EQ(context_.live->count(), 0u);
}

TEST_F(AssemblyLoader, LoadsThenDrawsEachRequest) {
  const records::Revision revision = revision_of(model_);
  auto handle = start_assembly_loader(revision, layout_path_, context_);
  ASSERT_TRUE(handle.has_value()) << handle.error();
  EXPECT_EQ(handle->revision, revision.id);
  auto message = next(*handle);
  ASSERT_TRUE(message.has_value());
  const auto* loaded = std::get_if<loader::Loaded>(&*message);
  ASSERT_NE(loaded, nullptr);
  const AssemblySummary& s = *loaded->summary;
  EXPECT_EQ(s.colours, (std::vector<AssemblyColour>{kBlockColour, kPlateColour, kPinColour}));
  EXPECT_EQ(s.part_definitions, 3u);
  // Index 1 is the second placed part, not the second occurrence: the root "A" is occurrence 0 but
  // not a placement.
  EXPECT_EQ(placement_path_text(s, 1), "A / l");
  // A SHA-256 is 32 bytes, hence 64 hex digits.
  EXPECT_EQ(s.layout_sha256.size(), 64u);

  AssemblyViewKey key;
  key.width = 64;
  key.height = 48;
  key.yaw_deg = 28;
  key.pitch_deg = 22;
  ASSERT_TRUE(handle->requests.send(key));
  message = next(*handle);
  ASSERT_TRUE(message.has_value());
  const auto* frame = std::get_if<loader::Frame>(&*message);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->frame.key, key);
  EXPECT_EQ(frame->frame.rgba.size(), 64u * 48u * 4u);
  // A pick of 0 means background, so this asks that at least one pixel shows a part.
  EXPECT_NE(std::count(frame->frame.pick.begin(), frame->frame.pick.end(), 0),
            static_cast<std::ptrdiff_t>(frame->frame.pick.size()));

  // A request without a mesh to draw with isolate and no selection still answers.
  key.isolate = true;
  ASSERT_TRUE(handle->requests.send(key));
  message = next(*handle);
  ASSERT_TRUE(message.has_value());
  ASSERT_TRUE(std::holds_alternative<loader::Frame>(*message));
}

TEST_F(AssemblyLoader, ThreadIsNamedAndEndsWhenTheHandleGoes) {
  auto started = start_assembly_loader(revision_of(model_), layout_path_, context_);
  ASSERT_TRUE(started.has_value());
  std::optional<AssemblyLoaderHandle> handle(std::move(*started));
  ASSERT_TRUE(next(*handle).has_value());  // loaded; now waiting for requests
  EXPECT_EQ(context_.live->count(), 1u);
  int named = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    // Linux keeps 15 characters of a thread's name, and "assembly-preview" has 16, so the last one
    // is cut off.
    if (name == "assembly-previe") ++named;
  }
  EXPECT_EQ(named, 1);
  handle.reset();
  EXPECT_TRUE(context_.live->wait_for_none(std::chrono::seconds(10)));
}

TEST_F(AssemblyLoader, LoaderBlockedOnAFullChannelIsReleasedByDroppingTheView) {
  auto started = start_assembly_loader(revision_of(model_), layout_path_, context_);
  ASSERT_TRUE(started.has_value());
  std::optional<AssemblyLoaderHandle> handle(std::move(*started));
  // Nothing is taken: the summary fills the message channel, the frame's send then waits.
  AssemblyViewKey key;
  key.width = 8;
  key.height = 8;
  ASSERT_TRUE(handle->requests.send(key));
  // Long enough for the thread to load, draw the tiny picture and block in its second send. The
  // count of 1 shows that it has not ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(context_.live->count(), 1u);
  // Frees the receiver, which makes the waiting send return false, and run returns on that.
  handle.reset();
  EXPECT_TRUE(context_.live->wait_for_none(std::chrono::seconds(10)));
}

TEST_F(AssemblyLoader, SwitchedOffNotifierCallsNothing) {
  int calls = 0;
  // A plain int is enough here, as the requests are made on this thread.
  desktop::RepaintNotifier notifier([&] { ++calls; });
  notifier.request();
  notifier.switch_off();
  notifier.request();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace hv::viewport
