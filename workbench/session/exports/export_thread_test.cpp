// The "exports" thread: one request at a time, its result handed back with a wake-up, the
// status sentence of a written file and of a refusal, and the thread's end when its handle goes.
#include "workbench/session/exports/export_thread.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sha256.hpp"
#include "platform/testing/scratch_files.hpp"
#include "platform/thread.hpp"

namespace hv::exports {
namespace {

using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::write_file;

// A 40 × 20 × 10 mm block, as a plain extrude rebuilds.
ExportSource block() {
  return ExportSource{"block",
                      jobs::make_operation<jobs::OperationKind::extrude>(jobs::operations::Extrude{40, 20, 10}),
                      nullptr, 8000};
}

// Polls until the result is there (or about ten seconds went by).
std::optional<ExportDone> wait_for(ExportThread& thread) {
  for (int i = 0; i < 10'000; ++i) {
    if (auto done = thread.poll()) return done;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(ExportThread, WritesOffTheCallerAndWakesTheLoopOnce) {
  ScratchFolder scratch{"hv-export-thread-"};
  auto thread = start_export_thread();
  ASSERT_TRUE(thread.has_value()) << thread.error();
  std::atomic<int> wakes = 0;
  thread->set_wake([&wakes] { ++wakes; });

  const std::string path = scratch.at("block.stl");
  ASSERT_TRUE(thread->send({ExportFormat::stl, block(), {path, std::nullopt}, false, 7}));
  EXPECT_TRUE(thread->in_flight());
  ASSERT_TRUE(thread->pending().has_value());
  EXPECT_EQ(thread->pending()->path, path);
  // A second request while one is in flight is refused and not sent.
  const auto second =
      thread->send({ExportFormat::dxf, block(), {scratch.at("b.dxf"), std::nullopt}, false, 8});
  EXPECT_EQ(second, std::unexpected(std::string(kExportInProgress)));

  const auto done = wait_for(*thread);
  ASSERT_TRUE(done.has_value());
  EXPECT_FALSE(thread->in_flight());
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(done->sequence, 7u);
  ASSERT_TRUE(done->result.has_value()) << done->result.error();
  // The box's 12 triangles, exact.
  EXPECT_EQ(done->result->bytes, 84u + 50u * 12u);
  EXPECT_EQ(read_file(path).size(), 84u + 50u * 12u);
  EXPECT_EQ(done->deviation_nm, 0u);
  EXPECT_EQ(export_done_text(*done),
            fmt::format("Exported {} (1 KB) in {} ms; the mesh is exact (planar faces only).", path,
                        done->took.count()));
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"block.stl"});
  EXPECT_FALSE(thread->poll().has_value());
}

TEST(ExportThread, RefusalsComeBackAsTheirSentenceAndChangeNothing) {
  ScratchFolder scratch{"hv-export-thread-"};
  auto thread = start_export_thread();
  ASSERT_TRUE(thread.has_value());
  const std::string path = scratch.at("block.dxf");
  write_file(path, "kept");
  // Chosen as existing, then changed on disk before the confirmed replacement.
  const ChosenTarget chosen{path, platform::sha256_hex("kept")};
  write_file(path, "changed since");
  ASSERT_TRUE(thread->send({ExportFormat::dxf, block(), chosen, true, 1}));
  auto done = wait_for(*thread);
  ASSERT_TRUE(done.has_value());
  ASSERT_FALSE(done->result.has_value());
  EXPECT_EQ(export_done_text(*done),
            fmt::format("{} changed on disk since it was chosen, so it was not replaced: choose "
                        "it again to replace what it holds now.",
                        path));
  EXPECT_EQ(read_file(path), "changed since");
  // Only the lock file the replacement took stays beside it, as beside a part file.
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{".block.dxf.hv-lock", "block.dxf"}));

  // A handle on no thread refuses at once.
  ExportThread none;
  EXPECT_EQ(none.send({ExportFormat::dxf, block(), {scratch.at("n.dxf"), std::nullopt}, false, 2}),
            std::unexpected(std::string(kExportThreadStopped)));
  EXPECT_FALSE(none.in_flight());
}

TEST(ExportThread, EndsWhenItsHandleIsDropped) {
  ScratchFolder scratch{"hv-export-thread-"};
  const std::size_t before = platform::running_detached_threads();
  {
    auto thread = start_export_thread();
    ASSERT_TRUE(thread.has_value());
    EXPECT_EQ(platform::running_detached_threads(), before + 1);
    // Dropped with a request in flight: the file is still written whole, then the thread ends.
    ASSERT_TRUE(thread->send(
        {ExportFormat::step, block(), {scratch.at("block.step"), std::nullopt}, false, 1}));
  }
  ASSERT_TRUE(platform::wait_for_detached_threads(std::chrono::seconds(20)));
  EXPECT_EQ(platform::running_detached_threads(), 0u);
  const std::string step = read_file(scratch.at("block.step"));
  EXPECT_TRUE(step.starts_with("ISO-10303-21;"));
  EXPECT_TRUE(step.ends_with("END-ISO-10303-21;\n")) << step.substr(step.size() - 40);
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"block.step"});
}

}  // namespace
}  // namespace hv::exports
