// The window's export flow without a window: when the commands may run, what the browser
// proposes, the extension added, an existing file asked about (Cancel changes nothing, Replace
// writes over it only while it is as it was chosen), the refusals of a folder, a read-only
// folder and a path with no file, and the STL's mesh note. The part is rebuilt on the real
// worker and the files are written by the real "exports" thread.
#include "workbench/shell/export_flow.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_flow.hpp"

namespace hv::shell {
namespace {

namespace fs = std::filesystem;
using exports::ExportFormat;
using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::write_file;

constexpr std::uint64_t kMm = 1'000'000;

struct Fixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app{StartOptions("1-1", LocalWorkerSettings{HV_WORKER, std::chrono::seconds(30)})};
  desktop::WindowPass pass;
  ScratchFolder scratch{"hv-export-flow-"};

  session::Session& s() { return app.session(); }

  void settle() {
    std::uint64_t clock = 1;
    for (int i = 0; i < 30'000 && s().has_work_in_flight(); ++i) {
      s().update(++clock);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s().update(++clock);
  }

  // The 40 × 20 mm rectangle extruded 10 mm, rebuilt.
  void rebuilt_block() {
    settle();
    ASSERT_TRUE(s().edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}).has_value());
    ASSERT_TRUE(s().edit(sketch::part_edit::SetDepth{{10 * kMm}}).has_value());
    settle();
    ASSERT_EQ(exports::export_unavailable_reason(s()), std::nullopt);
  }

  // The export browser of the format on the scratch folder, with `typed` in its name box, and
  // its Export button.
  void export_typed(ExportFormat format, const std::string& typed) {
    ASSERT_TRUE(run_command(app, pass, command_of(format)));
    ASSERT_TRUE(app.path_window.has_value());
    ui::browse_to(app.path_window->browser, scratch.path);
    app.path_window->text = typed;
    submit_path_prompt(app);
  }

  // Polls until the export in flight has come back (or about twenty seconds went by).
  void finish() {
    const std::uint64_t before = app.export_ui.exports_completed;
    for (int i = 0; i < 20'000 && app.export_ui.exports_completed == before; ++i) {
      poll_export_results(app);
      if (app.export_ui.exports_completed == before) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ASSERT_GT(app.export_ui.exports_completed, before) << "the export did not come back";
  }

  static CommandId command_of(ExportFormat format) {
    switch (format) {
      case ExportFormat::step: return cmd::export_step;
      case ExportFormat::stl: return cmd::export_stl;
      case ExportFormat::dxf: return cmd::export_dxf;
    }
    return cmd::export_step;
  }

  [[nodiscard]] std::string status() const { return app.status_line.text().value_or(""); }

  // Every name in the scratch folder with its bytes.
  [[nodiscard]] std::map<std::string, std::string> on_disk() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(scratch.path)) {
      out[entry.path().filename().string()] =
          entry.is_directory() ? "<folder>" : read_file(entry.path().string());
    }
    return out;
  }
};

TEST(PartExportFlow, TheCommandsWaitForTheCurrentSolid) {
  Fixture f;
  f.settle();
  for (const CommandId id : {cmd::export_step, cmd::export_stl, cmd::export_dxf}) {
    EXPECT_EQ(command_unavailable_reason(f.app, id), std::string(exports::kNoSolidYet));
  }
  ASSERT_TRUE(f.s().edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}).has_value());
  ASSERT_TRUE(f.s().edit(sketch::part_edit::SetDepth{{10 * kMm}}).has_value());
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::export_stl),
            std::string(exports::kRebuildRunning));
  f.settle();
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::export_stl), std::nullopt);
  // Refused commands open nothing.
  session::testing::writable(f.s()).part.revision += 1;
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::export_dxf),
            std::string(exports::kSolidOutOfDate));
  EXPECT_FALSE(run_command(f.app, f.pass, cmd::export_dxf));
  EXPECT_FALSE(f.app.path_window.has_value());
}

TEST(PartExportFlow, ProposesThePartsNameAndTheLastExportFolder) {
  Fixture f;
  f.rebuilt_block();
  ASSERT_TRUE(run_command(f.app, f.pass, cmd::export_stl));
  ASSERT_TRUE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.path_window->mode, PathWindowMode::export_file);
  EXPECT_EQ(f.app.path_window->export_format, ExportFormat::stl);
  EXPECT_EQ(f.app.path_window->browser.kind, ui::FolderKind::exports);
  // A part never saved is named by its ID.
  EXPECT_EQ(f.app.path_window->text, f.s().part().id + ".stl");
  // While it is open, the other commands wait for it.
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::export_step), "Answer the open dialog first.");
  cancel_path_window(f.app);

  // A part with a file is named by it, and the browser shows the exports' last folder.
  fs::create_directory(f.scratch.at("out"));
  ASSERT_EQ(f.app.file_choices.remember_folder(ui::FolderKind::exports, f.scratch.at("out")),
            std::nullopt);
  f.app.file_ui.file = PartFileOnDisk{f.scratch.at("bracket.hvpart"), "bytes"};
  ASSERT_TRUE(run_command(f.app, f.pass, cmd::export_step));
  EXPECT_EQ(f.app.path_window->text, "bracket.step");
  EXPECT_EQ(f.app.path_window->browser.folder, f.scratch.at("out"));
  cancel_path_window(f.app);
  // A last folder that is gone: the part file's folder.
  fs::remove(f.scratch.at("out"));
  EXPECT_EQ(export_start_folder(f.app), f.scratch.path);
}

TEST(PartExportFlow, ANewNameIsWrittenWithItsExtensionAndTheFolderRemembered) {
  Fixture f;
  f.rebuilt_block();
  f.export_typed(ExportFormat::stl, "  plate\u2003");
  EXPECT_FALSE(f.app.path_window.has_value());
  EXPECT_TRUE(f.app.export_ui.in_flight());
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::export_dxf),
            std::string(exports::kExportInProgress));
  // Quit waits for the file to be written.
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::quit), std::string(exports::kExportInProgress));
  f.finish();
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::quit), std::nullopt);
  const std::string path = f.scratch.at("plate.stl");
  EXPECT_EQ(read_file(path).size(), 84u + 50u * 12u);
  EXPECT_TRUE(f.status().starts_with("Exported " + path + " (1 KB) in ")) << f.status();
  EXPECT_TRUE(f.status().ends_with(" ms; the mesh is exact (planar faces only).")) << f.status();
  EXPECT_EQ(mesh_note_text(f.app), "STL mesh: the mesh is exact (planar faces only).");
  EXPECT_EQ(f.app.file_choices.last_folder(ui::FolderKind::exports), f.scratch.path);
  EXPECT_EQ(f.on_disk(), (std::map<std::string, std::string>{{"plate.stl", read_file(path)}}));
  // The note belongs to the revision it was made of.
  session::testing::writable(f.s()).part.revision += 1;
  EXPECT_EQ(mesh_note_text(f.app), std::nullopt);
}

TEST(PartExportFlow, AnExistingFileIsAskedAboutAndReplacedOnlyAsItWasChosen) {
  Fixture f;
  f.rebuilt_block();
  const std::string path = f.scratch.at("plate.dxf");
  write_file(path, "old drawing");

  // Cancel: nothing is sent and the file keeps its bytes.
  f.export_typed(ExportFormat::dxf, "plate");
  EXPECT_FALSE(f.app.path_window.has_value());
  ASSERT_TRUE(f.app.export_ui.replace_question.has_value());
  EXPECT_EQ(f.app.export_ui.replace_question->target.path, path);
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::export_dxf), "Answer the open dialog first.");
  answer_replace_question(f.app, false);
  EXPECT_FALSE(f.app.export_ui.in_flight());
  EXPECT_EQ(f.status(), "Cancelled: " + path + " was not replaced.");
  EXPECT_EQ(read_file(path), "old drawing");

  // Replace while it is unchanged: written over.
  f.export_typed(ExportFormat::dxf, "plate.dxf");
  ASSERT_TRUE(f.app.export_ui.replace_question.has_value());
  answer_replace_question(f.app, true);
  f.finish();
  EXPECT_TRUE(f.status().starts_with("Exported " + path)) << f.status();
  const std::string drawing = read_file(path);
  EXPECT_NE(drawing, "old drawing");
  EXPECT_NE(drawing.find("AC1015"), std::string::npos);

  // Changed on disk between the choice and the answer: not replaced.
  f.export_typed(ExportFormat::dxf, "plate");
  ASSERT_TRUE(f.app.export_ui.replace_question.has_value());
  write_file(path, "someone else's drawing");
  answer_replace_question(f.app, true);
  f.finish();
  EXPECT_EQ(f.status(), path + " changed on disk since it was chosen, so it was not replaced: "
                               "choose it again to replace what it holds now.");
  EXPECT_EQ(read_file(path), "someone else's drawing");
}

TEST(PartExportFlow, RefusedTargetsSayWhyAndChangeNothing) {
  Fixture f;
  f.rebuilt_block();
  fs::create_directory(f.scratch.at("sub.step"));
  write_file(f.scratch.at("kept.txt"), "kept");
  const auto before = f.on_disk();
  const std::string folder_target = f.scratch.at("sub.step");
  struct Row {
    const char* name;
    std::string path;
    std::string sentence;
  };
  const Row rows[] = {
      {"a folder as target", folder_target,
       folder_target + " is a folder: give the name of a file inside it."},
      {"a path with no file", f.scratch.path + "/",
       f.scratch.path + "/ names no file: give a folder and a file name in it."},
      {"a missing folder", f.scratch.at("none/a"),
       "The folder " + f.scratch.at("none") + " does not exist: choose an existing folder."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(run_command(f.app, f.pass, cmd::export_step));
    choose_export_path(f.app, row.path);
    // The window stays open with the sentence, for another name.
    ASSERT_TRUE(f.app.path_window.has_value());
    EXPECT_EQ(f.app.path_window->error, row.sentence);
    EXPECT_FALSE(f.app.export_ui.in_flight());
    EXPECT_FALSE(f.app.export_ui.replace_question.has_value());
    cancel_path_window(f.app);
    EXPECT_EQ(f.on_disk(), before);
  }

  // A read-only folder: the thread's refusal with its error words. Root writes there anyway.
  if (::geteuid() == 0) return;
  const std::string locked = f.scratch.at("locked");
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  ASSERT_TRUE(run_command(f.app, f.pass, cmd::export_step));
  choose_export_path(f.app, locked + "/a");
  f.finish();
  EXPECT_EQ(f.status(), "Cannot write in " + locked + ": permission denied. Nothing was written.");
  EXPECT_TRUE(fs::is_empty(locked));
  ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace hv::shell
