/*
 * Drives the part file flow through its public calls and checks what the user and the event log
 * would see. In most tests a scripted file thread stands in for the real one: a command puts a
 * request in flight, the test takes and inspects it, answers it, and polls so that the flow acts
 * on the result. Until that poll, the notice, the current file and the quit flag still show the
 * state before the answer. The notice and the event log are checked separately because they can
 * differ for the same result. One test runs the real thread against a scratch folder, and several
 * others use scratch folders for the browser.
 */
#include "workbench/shell/file_flow.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/sha256.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/shell/file_windows.hpp"
#include "workbench/shell/testing/file_thread.hpp"
#include "workbench/shell/testing/sketches.hpp"

namespace hv::shell {
namespace {

// Lengths are whole numbers with 1,000,000 units to the millimetre: 40 * kMm is 40,000,000 and
// appears as 40 in the notices' dimensions.
constexpr std::uint64_t kMm = 1'000'000;
using part_files::FileOpErrorKind;

// The "1-1" given here turns up in the part IDs: the first part is D-1-1-001 and a copy made by
// Save As is D-1-1-002. The expected texts spell those IDs out, so changing it breaks them.
StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

// The application with a scripted file thread.
struct Fixture {
  // Declared before the application, so it is constructed first and destroyed last.
  desktop::HeadlessWindow window;
  WorkbenchApp app{plain_start()};
  // Must stay below app, because its initializer uses app.file_ui and members are constructed in
  // the order of declaration.
  testing::ScriptedFileThread files{app.file_ui};

  session::Session& s() { return app.session(); }
  FileUi& ui() { return app.file_ui; }
  // Returns a reference to the current notice, so a value that is to be compared across a later
  // action has to be copied first, as the tests do with the notice number.
  const FileNotice& notice() { return app.file_ui.notices.notice; }

  // Fixture A's 40 × 20 mm rectangle (revision 1), then its 10 mm depth (revision 2).
  void rectangle() {
    ASSERT_TRUE(s().edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
  }
  // The text goes in as typed, without a unit: "10" is taken as 10 mm. Each call is one edit and
  // raises the revision by one. A failed ASSERT here ends this helper alone, not the test that
  // called it.
  void depth(std::string_view text) {
    ASSERT_TRUE(
        s().edit(session::edits::TypedDimension{sketch::PartDimension::depth, std::string(text)})
            .has_value());
  }
  // Two edits take a fresh part from revision 0 to 2, and one more depth() makes it 3. The
  // revision numbers in the expected texts count on this.
  void box() {
    rectangle();
    depth("10");
  }

  // The request in flight, answered with `result` and taken in by the flow.
  part_files::FileRequest answer(part_files::FileResult result) {
    // The request is taken out before the answer is posted, so the caller can still check what was
    // asked after the flow has moved on.
    auto request = files.take();
    EXPECT_TRUE(request.has_value()) << "no request was sent";
    files.answer(std::move(result));
    poll();
    // Without a request the failure is already recorded above; the empty open request merely gives
    // the caller something to hold.
    return request.value_or(part_files::OpenRequest{});
  }
  // The request in flight written as asked.
  part_files::FileRequest write() {
    // Plays a file thread whose write succeeded by sending the request's own path and bytes back.
    // Nothing reaches the disk, which is why paths such as /t/a.hvpart need not exist.
    auto request = files.take();
    EXPECT_TRUE(request.has_value()) << "no request was sent";
    if (!request) return part_files::OpenRequest{};
    if (const auto* create = std::get_if<part_files::CreateNewRequest>(&*request)) {
      files.answer(part_files::WrittenReply{create->path, create->bytes});
    } else if (const auto* save = std::get_if<part_files::SaveRequest>(&*request)) {
      files.answer(part_files::WrittenReply{save->path, save->bytes});
    } else {
      // An open request cannot be answered as written, so it counts as a mistake in the test and
      // gets no reply.
      ADD_FAILURE() << "an open request";
    }
    poll();
    return *request;
  }
  // Polls until the flow has taken the answer (the channel hands it over at once).
  void poll() { poll_file_results(app); }

  // Saves the part as a first file at `path`.
  void save_as(const std::string& path) {
    // For a part without a file this keeps the part ID. Called on a part that already has one, it
    // would make a copy with a new ID, so tests use it for the first save and call save_part_as
    // directly for a copy.
    ASSERT_EQ(save_part_as(app, path), FileOutcome::sent);
    write();
    ASSERT_TRUE(ui().file.has_value());
  }

  // Needs at least one entry in the log, so call it after a step that writes one.
  const ui::EventLogEntry& last_event() { return s().event_log().entries().back(); }
};

// The bytes of a part file holding `content`.
std::string file_bytes(std::string_view id, std::uint64_t revision, const sketch::Content& content) {
  // The content decides the file version: a plain extruded rectangle gives version 1, a free
  // sketch version 2, and one with relations version 3. A refused record is a recorded failure and
  // yields empty bytes.
  auto record = part_files::part_file_for_save(id, revision, content);
  EXPECT_TRUE(record.has_value());
  return record ? part_files::write_part_file(*record) : std::string();
}

// The same 40 × 20 × 10 mm box that Fixture::box() makes by editing, built directly so that it can
// go into a file with any ID and revision.
sketch::Content box_content() {
  sketch::Content content;
  content.sketch = sketch::rectangle_sketch({40 * kMm}, {20 * kMm});
  content.extrusion = sketch::PartExtrusion{10 * kMm};
  return content;
}

// Builds the reply to an open request, which carries both the parsed record and the raw bytes. The
// flow keeps the bytes as the file's known content. Parsing comes first because the bytes are
// moved into the reply afterwards.
part_files::OpenedReply opened(const std::string& path, std::string bytes) {
  auto file = part_files::parse_part_file(bytes);
  EXPECT_TRUE(file.has_value());
  return part_files::OpenedReply{file.value_or(part_files::VersionedPartFile{}), std::move(bytes),
                                 path};
}

// A part at revision 0 without a file has no unsaved changes, so no question is asked and no
// request is needed: the new part is there when the call returns.
TEST(FileFlow, NewOnANeverEditedPartActsAtOnce) {
  Fixture f;
  const std::string first = f.s().part().id;
  run_file_action(f.app, FileAction::new_part);
  EXPECT_FALSE(f.ui().prompt_pending());
  EXPECT_EQ(f.notice().text, "New empty part.");
  EXPECT_EQ(f.notice().kind, kFileNoticeInformation);
  EXPECT_NE(f.s().part().id, first);
  // Replacing the part raises both counters. A Save As copy raises the generation but not this
  // one, as SaveAsOfAPartWithAFileMakesACopy checks.
  EXPECT_EQ(f.ui().part_replacements, 1u);
  EXPECT_EQ(f.ui().generation, 1u);
}

TEST(FileFlow, SaveWithoutAFileOpensSaveAsEmpty) {
  Fixture f;
  f.box();
  save_command(f.app);
  ASSERT_TRUE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.path_window->mode, PathWindowMode::save_as);
  // There is no current file whose folder could be filled in. With a file at /t/parts/a.hvpart the
  // text would be "/t/parts/".
  EXPECT_EQ(f.app.path_window->text, "");
  EXPECT_TRUE(f.app.path_window->focus_request);
  EXPECT_FALSE(f.files.take().has_value());  // nothing was sent
}

TEST(FileFlow, TypedPaths) {
  struct Row {
    const char* typed;
    bool stays_open;
    std::string sent_path;
  };
  // A relative path, nothing and blanks are refused. In the fourth row a space and a no-break
  // space (U+00A0) lead, and an em space (U+2003) and a newline trail; all four are stripped, so
  // trimming has to cover Unicode spaces and not just ASCII ones.
  const Row rows[] = {
      {"parts/a.hvpart", true, ""},
      {"", true, ""},
      {"   ", true, ""},
      {" \u00a0/t/a.hvpart\u2003\n", false, "/t/a.hvpart"},
      {"/t/b.hvpart", false, "/t/b.hvpart"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    Fixture f;
    f.box();
    open_path_window(f.app, PathWindowMode::save_as);
    f.app.path_window->text = row.typed;
    submit_path_prompt(f.app);
    if (row.stays_open) {
      ASSERT_TRUE(f.app.path_window.has_value());
      // A refused text stays exactly as typed, blanks included, so that it can be corrected in
      // place.
      EXPECT_EQ(f.app.path_window->text, row.typed);
      EXPECT_EQ(f.app.path_window->error, std::string(kTypeAbsolutePath));
      EXPECT_FALSE(f.files.take().has_value());
    } else {
      EXPECT_FALSE(f.app.path_window.has_value());
      auto request = f.files.take();
      ASSERT_TRUE(request.has_value());
      EXPECT_EQ(std::get<part_files::CreateNewRequest>(*request).path, row.sent_path);
    }
  }
}

TEST(FileFlow, QuitWithoutAFileAndTheSaveAsCancelled) {
  Fixture f;
  f.box();
  run_file_action(f.app, FileAction::quit);
  ASSERT_TRUE(f.ui().prompt_pending());
  EXPECT_EQ(unsaved_question_text(f.app),
            "Part D-1-1-001 (revision 2) has never been saved. Save the changes before quitting?");
  // Save cannot go ahead without a path, so the quit moves from pending_prompt to waiting: the
  // question is over, but the action is still to be carried out or given up.
  EXPECT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::save), FileOutcome::needs_path);
  EXPECT_FALSE(f.ui().prompt_pending());
  ASSERT_TRUE(f.ui().waiting.has_value());
  // The logic pass opens the path window for the waiting quit, once.
  ask_path_for_waiting_save(f.app);
  ASSERT_TRUE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.path_window->mode, PathWindowMode::save_as_then_continue);
  f.app.path_window->text = "/t/typed.hvpart";
  // The logic pass makes this call on every pass. A second call must leave the open window alone,
  // or it would wipe what the user has typed so far.
  ask_path_for_waiting_save(f.app);
  EXPECT_EQ(f.app.path_window->text, "/t/typed.hvpart");
  // Closing the window in this mode also ends the waiting quit. If it stayed, the next pass would
  // open the window again.
  cancel_path_window(f.app);
  EXPECT_FALSE(f.ui().waiting.has_value());
  EXPECT_EQ(f.notice().text,
            "Did not go on with quitting: no path was given for the save. Your part is kept as it is.");
  EXPECT_EQ(f.notice().kind, kFileNoticeError);
  // The notice is of kind error and is no "Cancelled" text, so it becomes an alert as well as the
  // status text.
  take_file_notice(f.app);
  ASSERT_TRUE(f.app.alert.has_value());
  EXPECT_FALSE(f.app.alert->offer_save_as);
  EXPECT_FALSE(f.ui().quit_confirmed);
  EXPECT_EQ(f.s().part().revision, 2u);
}

TEST(FileFlow, QuitWithAFileSavesThenQuits) {
  Fixture f;
  f.rectangle();
  f.save_as("/t/a.hvpart");
  f.depth("10");
  run_file_action(f.app, FileAction::quit);
  EXPECT_EQ(unsaved_question_text(f.app),
            "Part D-1-1-001 (revision 2) differs from /t/a.hvpart. Save the changes before quitting?");
  // Copied now because a completed save replaces the stored bytes, and the digest check below
  // needs the ones from before.
  const std::string before = f.ui().file->bytes;
  EXPECT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::save), FileOutcome::sent);
  // Sending the save is not enough to quit: the confirmation comes when its result has been taken
  // in, so a failed write can still stop it.
  EXPECT_FALSE(f.ui().quit_confirmed);
  const auto request = f.write();
  const auto& save = std::get<part_files::SaveRequest>(request);
  EXPECT_EQ(save.path, "/t/a.hvpart");
  // The request carries the digest of the bytes last written, not of the new ones. It lets the
  // file thread notice that the file has changed on disk since then.
  EXPECT_EQ(save.expected_sha256, platform::sha256_hex(before));
  EXPECT_TRUE(f.ui().quit_confirmed);
  // The quit adds no text of its own here, unlike Close and New in the next test.
  EXPECT_EQ(f.notice().text, "Saved revision 2 to /t/a.hvpart.");
}

// Close or New answered with Save: the notice says what was written and what followed, never
// that nothing was written.
TEST(FileFlow, CloseOrNewAfterTheirSaveSayTheSaveWasWritten) {
  struct Case {
    FileAction action;
    std::string notice;
  };
  // The array behind this braced list lives until the loop ends, so the references to its elements
  // stay valid.
  for (const Case& c :
       {Case{FileAction::close,
             "Saved revision 2 to /t/a.hvpart. Closed the part; a new empty part is open."},
        Case{FileAction::new_part, "Saved revision 2 to /t/a.hvpart. New empty part."}}) {
    SCOPED_TRACE(c.notice);
    Fixture f;
    f.rectangle();
    f.save_as("/t/a.hvpart");
    f.depth("10");
    run_file_action(f.app, c.action);
    EXPECT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::save), FileOutcome::sent);
    (void)f.write();
    // Going on after a save keeps the save's sentence and adds the action's. The plain Close text
    // ends in "nothing was written", which would be untrue here.
    EXPECT_EQ(f.notice().text, c.notice);
    EXPECT_EQ(f.notice().kind, kFileNoticeInformation);
    EXPECT_EQ(f.s().part().revision, 0u);
    EXPECT_FALSE(f.ui().file.has_value());
  }
}

TEST(FileFlow, SaveAsOfAPartWithAFileMakesACopy) {
  Fixture f;
  f.box();
  f.save_as("/t/a.hvpart");
  EXPECT_EQ(f.notice().text, "Saved revision 2 to /t/a.hvpart.");  // the first save keeps the ID
  EXPECT_EQ(f.s().part().id, "D-1-1-001");
  // Read after the first save, so that the check below measures what the copy alone adds.
  const std::uint64_t generation = f.ui().generation;
  ASSERT_EQ(save_part_as(f.app, "/t/b.hvpart"), FileOutcome::sent);
  const auto request = f.write();
  EXPECT_EQ(f.notice().text,
            "Saved a copy of revision 2 as /t/b.hvpart with a new part ID, D-1-1-002 (was "
            "D-1-1-001). You are now editing the copy. /t/a.hvpart is unchanged.");
  EXPECT_EQ(f.s().part().id, "D-1-1-002");
  EXPECT_EQ(f.ui().file->path, "/t/b.hvpart");
  // The open part now has another ID, which counts as a new generation although its content and
  // revision stay the same.
  EXPECT_EQ(f.ui().generation, generation + 1);
  EXPECT_EQ(f.ui().part_replacements, 0u);  // the part was not replaced
  // The new ID has to be in the bytes that were sent, not just in the session. Otherwise the file
  // and the open part would disagree, and the part would count as changed straight after the save.
  const auto written =
      part_files::parse_part_file(std::get<part_files::CreateNewRequest>(request).bytes);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(part_files::part_file_id(*written), "D-1-1-002");
  // The log gets the short sentence even when the notice explains the copy at length.
  EXPECT_EQ(f.last_event().message, "Saved revision 2 to /t/b.hvpart.");
  EXPECT_EQ(f.last_event().kind, ui::EventKind::info);
  EXPECT_FALSE(part_has_unsaved_changes(f.app));
}

TEST(FileFlow, CancelIsANoticeNeverAnAlert) {
  Fixture f;
  f.box();
  run_file_action(f.app, FileAction::close);
  // Cancel reports dropped, the same outcome as an answer when no question is pending, so callers
  // cannot tell the two apart by it.
  EXPECT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::cancel), FileOutcome::dropped);
  EXPECT_EQ(f.notice().text, "Cancelled: nothing was saved, closed or discarded.");
  // The notice reaches the status line, but a text that starts with "Cancelled" raises no alert:
  // the user has just chosen this and need not confirm it.
  take_file_notice(f.app);
  EXPECT_EQ(f.app.status_line.text(), "Cancelled: nothing was saved, closed or discarded.");
  EXPECT_FALSE(f.app.alert.has_value());
  EXPECT_EQ(f.s().part().revision, 2u);
  // A second answer finds nothing pending.
  EXPECT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::discard), FileOutcome::dropped);
  EXPECT_EQ(f.s().part().revision, 2u);
}

TEST(FileFlow, DiscardCarriesTheActionOut) {
  Fixture f;
  f.box();
  run_file_action(f.app, FileAction::close);
  // The outcome sent covers an action carried out at once; the last check of this test shows that
  // no request went to the file thread.
  EXPECT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::discard), FileOutcome::sent);
  EXPECT_EQ(f.notice().text, "Closed the part. A new empty part is open; nothing was written.");
  EXPECT_EQ(f.s().part().revision, 0u);
  EXPECT_FALSE(f.files.take().has_value());
}

TEST(FileFlow, SaveRightAfterASave) {
  Fixture f;
  f.box();
  f.save_as("/t/a.hvpart");
  // The part's bytes equal those of the file, so there is nothing to write. The outcome comes with
  // an information notice, not an error.
  EXPECT_EQ(save_part(f.app), FileOutcome::nothing_to_save);
  EXPECT_EQ(f.notice().text,
            "No changes to save: nothing was edited since /t/a.hvpart was opened or last saved "
            "(revision 2).");
  EXPECT_EQ(f.notice().kind, kFileNoticeInformation);
  EXPECT_FALSE(f.files.take().has_value());
}

// A save whose file holds the new bytes but whose folder was not flushed: the notice says it is
// saved and what the failure risks, and the next Save expects the new bytes' digest.
TEST(FlushFailure, ASaveWithAWarningIsTakenAsWritten) {
  Fixture f;
  f.box();
  f.save_as("/t/a.hvpart");
  f.depth("12");
  ASSERT_EQ(save_part(f.app), FileOutcome::sent);
  // Taken by hand because the helper write() replies without a warning. The pointer obtained below
  // points into this optional, so it has to live until the end of the test.
  auto request = f.files.take();
  ASSERT_TRUE(request.has_value());
  const auto* save = std::get_if<part_files::SaveRequest>(&*request);
  ASSERT_NE(save, nullptr);
  const std::string warning =
      "/t/a.hvpart is saved, but its folder could not be flushed to the disk (input/output "
      "error): after a power cut or a system crash the file may show its previous version.";
  // The third field is the warning. The reply is still a WrittenReply and not an error, since the
  // file does hold the new bytes.
  f.files.answer(part_files::WrittenReply{save->path, save->bytes, warning});
  f.poll();
  EXPECT_TRUE(f.notice().text.starts_with("Saved revision 3 to /t/a.hvpart.")) << f.notice().text;
  EXPECT_TRUE(f.notice().text.ends_with(" " + warning)) << f.notice().text;
  // The kind is error although the save went through, so that the warning also reaches the alert
  // window.
  EXPECT_EQ(f.notice().kind, kFileNoticeError);
  EXPECT_EQ(f.last_event().message, "Saved revision 3 to /t/a.hvpart. " + warning);
  ASSERT_TRUE(f.ui().file.has_value());
  EXPECT_EQ(f.ui().file->bytes, save->bytes);
  EXPECT_FALSE(part_has_unsaved_changes(f.app));

  f.depth("14");
  ASSERT_EQ(save_part(f.app), FileOutcome::sent);
  auto next = f.files.take();
  ASSERT_TRUE(next.has_value());
  const auto* again = std::get_if<part_files::SaveRequest>(&*next);
  ASSERT_NE(again, nullptr);
  // Had the flow kept the older bytes because of the warning, this digest would not match the file
  // and the next save would be refused as changed on disk.
  EXPECT_EQ(again->expected_sha256, platform::sha256_hex(save->bytes));
}

TEST(FileFlow, ActionsWhileARequestRunsOrTheQuestionWaits) {
  Fixture f;
  f.box();
  // Deliberately left unanswered, so the three calls that follow find a request in flight.
  ASSERT_EQ(save_part_as(f.app, "/t/a.hvpart"), FileOutcome::sent);
  run_file_action(f.app, FileAction::new_part);
  EXPECT_EQ(f.notice().text, "Wait for the current file operation to finish.");
  EXPECT_EQ(save_part(f.app), FileOutcome::dropped);
  EXPECT_EQ(save_part_as(f.app, "/t/b.hvpart"), FileOutcome::dropped);
  // Each of the three refusals is a notice of its own, even with the same text: New, Save and Save
  // As give numbers 1, 2 and 3. Sending the request gave none.
  EXPECT_EQ(f.notice().number, 3u);
  f.write();
  f.depth("12");
  run_file_action(f.app, FileAction::close);
  ASSERT_TRUE(f.ui().prompt_pending());
  const std::uint64_t number = f.notice().number;
  // While the question waits, a further action is dropped in silence: no new notice number, and
  // the pending Close is not exchanged for New.
  run_file_action(f.app, FileAction::new_part);  // dropped without a message
  EXPECT_EQ(f.notice().number, number);
  EXPECT_EQ(f.ui().pending_prompt->kind, PendingKind::close);
}

TEST(FileFlow, ASaveAnsweredAfterThePartWasReplacedIsIgnored) {
  Fixture f;
  f.box();
  f.save_as("/t/a.hvpart");
  f.depth("12");
  ASSERT_EQ(save_part(f.app), FileOutcome::sent);
  // Called directly because run_file_action would refuse with a request in flight. This creates
  // the case in which a result belongs to a part that is gone.
  replace_open_part(f.app, PendingAction{PendingKind::new_part, {}, {}});
  const std::string new_id = f.s().part().id;
  // Both counts are read after the replacement and before the late answer, so any difference below
  // comes from the late answer.
  const auto saves = f.ui().saves_completed;
  const auto number = f.notice().number;
  f.write();
  EXPECT_EQ(f.last_event().message, "A save for an earlier part finished late and was ignored.");
  EXPECT_EQ(f.last_event().kind, ui::EventKind::ignored);
  EXPECT_FALSE(f.last_event().detail.has_value());
  EXPECT_EQ(f.ui().late_results, 1u);
  EXPECT_EQ(f.ui().saves_completed, saves);
  EXPECT_EQ(f.notice().number, number);
  EXPECT_EQ(f.notice().text, "New empty part.");
  // The late reply must not attach its path to the new part: the next Save would then write that
  // part over the earlier part's file.
  EXPECT_FALSE(f.ui().file.has_value());
  EXPECT_EQ(f.s().part().id, new_id);
  // A dropped result still ends the request. If it stayed in flight, later file actions would be
  // refused with the text asking to wait.
  EXPECT_FALSE(f.ui().in_flight());
}

TEST(FileFlow, AStoppedThread) {
  Fixture f;
  f.box();
  f.save_as("/t/a.hvpart");
  f.depth("12");
  ASSERT_EQ(save_part(f.app), FileOutcome::sent);
  // Stops the thread while the save is still unanswered; the next poll has to turn that into a
  // failed save instead of waiting for good.
  f.files.stop();
  f.poll();
  EXPECT_EQ(f.notice().text,
            "Not saved: The file thread stopped. Nothing was written and your edits are kept.");
  EXPECT_EQ(f.notice().flag, 0);
  EXPECT_EQ(f.last_event().kind, ui::EventKind::rejected);
  EXPECT_EQ(f.s().part().revision, 3u);
  // With the thread known to be stopped, a request is refused before it is sent, with the short
  // text and without "Not saved".
  EXPECT_EQ(save_part(f.app), FileOutcome::dropped);
  EXPECT_EQ(f.notice().text, "The file thread stopped.");
  run_file_action(f.app, FileAction::open("/t/b.hvpart"));
  EXPECT_EQ(f.notice().text, "The file thread stopped.");
  // A refused request must not count as in flight, since no answer could ever clear it.
  EXPECT_FALSE(f.ui().in_flight());
}

TEST(FileFlow, AnEditWhileTheQuitsSaveRunsBringsTheQuestionBack) {
  Fixture f;
  f.rectangle();
  f.save_as("/t/a.hvpart");
  f.depth("10");
  run_file_action(f.app, FileAction::quit);
  ASSERT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::save), FileOutcome::sent);
  // The save in flight carries revision 2; this edit makes the open part revision 3 before the
  // result arrives. Quitting on that result would lose the edit.
  f.depth("11");
  f.write();
  EXPECT_EQ(f.notice().text,
            "Saved revision 2, but edits made while it was written are not saved yet. Save, "
            "Discard or Cancel before quitting.");
  EXPECT_EQ(f.notice().kind, kFileNoticeError);
  ASSERT_TRUE(f.ui().prompt_pending());
  EXPECT_EQ(f.ui().pending_prompt->kind, PendingKind::quit);
  EXPECT_FALSE(f.ui().quit_confirmed);
  // The log records that revision 2 was written, which is true whatever becomes of the quit.
  EXPECT_EQ(f.s().event_log().entries().back().message, "Saved revision 2 to /t/a.hvpart.");
}

TEST(FileFlow, OpenWithUnsavedChangesReadsFirst) {
  Fixture f;
  f.box();
  // At revision 7, so that it can be told from the bytes of the second read, which are at revision
  // 8.
  const std::string other = file_bytes("D-9-9-001", 7, box_content());

  // A read failure: no question, the part unchanged.
  run_file_action(f.app, FileAction::open("/t/c.hvpart"));
  // Opening a given path reads the file before asking about unsaved changes, so nobody is asked to
  // save for a file that cannot be opened.
  EXPECT_FALSE(f.ui().prompt_pending());
  f.answer(std::unexpected(part_files::FileOpError::of(FileOpErrorKind::missing, "/t/c.hvpart")));
  EXPECT_EQ(f.notice().text,
            "Not opened: /t/c.hvpart does not exist (it was moved or deleted). The open part is "
            "unchanged.");
  EXPECT_FALSE(f.ui().prompt_pending());
  EXPECT_EQ(f.s().part().revision, 2u);

  // A file that is no part file says so itself.
  run_file_action(f.app, FileAction::open("/t/c.hvpart"));
  part_files::FileOpError refused =
      part_files::FileOpError::of(FileOpErrorKind::not_opened, "/t/c.hvpart");
  // The refusal gives the reason why the content was rejected. The expected text is built with
  // file_op_error_text, so this check pins the ending and not the reason's wording.
  refused.refusal = part_files::UnsupportedVersion{"9"};
  f.answer(std::unexpected(refused));
  EXPECT_EQ(f.notice().text,
            part_files::file_op_error_text(refused) + " The open part is unchanged.");

  // Read, asked, saved under a typed path, read again and installed.
  run_file_action(f.app, FileAction::open("/t/c.hvpart"));
  // The read succeeded and the open part has unsaved changes, so the question comes now and the
  // file is not installed yet.
  f.answer(opened("/t/c.hvpart", other));
  ASSERT_TRUE(f.ui().prompt_pending());
  EXPECT_EQ(unsaved_question_text(f.app),
            "Part D-1-1-001 (revision 2) has never been saved. Save the changes before opening "
            "another part?");
  ASSERT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::save), FileOutcome::needs_path);
  ask_path_for_waiting_save(f.app);
  f.app.path_window->text = "/t/mine.hvpart";
  submit_path_prompt(f.app);
  f.write();
  // Taking in the save result sends this second read at once. The file may have changed while the
  // question and the path window were open, so the first read is not reused.
  auto second = f.files.take();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(std::get<part_files::OpenRequest>(*second).path, "/t/c.hvpart");
  EXPECT_EQ(f.s().part().id, "D-1-1-001");  // not installed before the second read
  // Differs from the first read on purpose: revision 8 in the notice and in the part shows that
  // the second read was installed.
  const std::string changed = file_bytes("D-9-9-001", 8, box_content());
  f.files.answer(opened("/t/c.hvpart", changed));
  f.poll();
  EXPECT_EQ(f.notice().text,
            "Opened /t/c.hvpart at revision 8 (40 × 20 × 10 mm). Rebuilding on the local worker.");
  EXPECT_EQ(f.s().part().id, "D-9-9-001");
  EXPECT_EQ(f.s().part().revision, 8u);
  EXPECT_EQ(f.ui().file->bytes, changed);
  EXPECT_FALSE(part_has_unsaved_changes(f.app));
}

TEST(FileFlow, OpenedPartsRebuildOnlyWithASketchAndAnExtrusion) {
  sketch::Content flat;
  // A version 2 sketch without an extrusion. The notices differ by content: a version 1 box is
  // described by its dimensions, the others by their version and what they contain.
  flat.sketch = testing::two_points_and_a_line();
  const struct {
    const char* name;
    sketch::Content content;
    std::string ending;
  } rows[] = {
      {"box", box_content(), "(40 × 20 × 10 mm). Rebuilding on the local worker."},
      {"sketch without an extrusion", flat, "(version 2: 1 line, no extrusion)."},
      {"empty", sketch::Content{}, "(version 2: empty sketch, no extrusion)."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    // The part was never edited, so the file is installed as soon as it is read, without a
    // question.
    run_file_action(f.app, FileAction::open("/t/o.hvpart"));
    f.answer(opened("/t/o.hvpart", file_bytes("D-1-1-001", 4, row.content)));
    EXPECT_EQ(f.notice().text, "Opened /t/o.hvpart at revision 4 " + row.ending);
  }
}

TEST(FileFlow, SaveFailuresByKind) {
  const std::string tail = " Nothing was written and your edits are kept.";
  const std::string save_as = tail + " Use Save As to save them to a new file.";
  // Three things vary by kind: whether the text says that nothing was written, what to try next,
  // and whether Save As is offered. The lock_file and replace_failed rows leave out "Nothing was
  // written" and say just that the edits are kept.
  const struct {
    FileOpErrorKind kind;
    std::string advice;
    bool offer;
  } rows[] = {
      {FileOpErrorKind::missing, save_as, true},
      {FileOpErrorKind::not_regular, save_as, true},
      {FileOpErrorKind::replaced_while_saving, save_as, true},
      {FileOpErrorKind::being_saved, tail + " Try again.", true},
      {FileOpErrorKind::lock_file, " Your edits are kept. Use Save As to save them to a new file.",
       true},
      {FileOpErrorKind::replace_failed,
       " Your edits are kept. Try again when no other program has it open, or use Save As to save "
       "them to a new file.",
       true},
      {FileOpErrorKind::changed_on_disk, save_as, true},
      {FileOpErrorKind::not_absolute, tail, false},
      {FileOpErrorKind::already_exists, tail, false},
      {FileOpErrorKind::not_opened, tail, false},
      {FileOpErrorKind::other, tail, false},
  };
  for (const auto& row : rows) {
    const part_files::FileOpError error = part_files::FileOpError::of(row.kind, "/t/a.hvpart");
    SCOPED_TRACE(part_files::file_op_error_text(error));
    Fixture f;
    f.box();
    f.save_as("/t/a.hvpart");
    f.depth("12");
    ASSERT_EQ(save_part(f.app), FileOutcome::sent);
    f.answer(std::unexpected(error));
    const std::string text = "Not saved: " + part_files::file_op_error_text(error) + row.advice;
    EXPECT_EQ(f.notice().text, text);
    // The notice's flag carries the Save As offer as 0 or 1, and take_file_notice passes it on to
    // the alert, checked below.
    EXPECT_EQ(f.notice().flag, row.offer ? 1 : 0);
    EXPECT_EQ(f.last_event().message, text);
    EXPECT_EQ(f.last_event().kind, ui::EventKind::rejected);
    take_file_notice(f.app);
    ASSERT_TRUE(f.app.alert.has_value());
    EXPECT_EQ(f.app.alert->offer_save_as, row.offer);
    EXPECT_EQ(f.ui().file->path, "/t/a.hvpart");
    // A failed save leaves the part alone: box() and one depth() make revision 3, and the file is
    // still the one from the first save.
    EXPECT_EQ(f.s().part().revision, 3u);
  }
}

// A file-system failure names the file and its error's words, then says what to do next.
TEST(FileFlow, AFailedWriteSaysWhatToDoAboutItsError) {
  const std::string kept = " Nothing was written and your edits are kept. ";
  // Save As is offered where another place can help, for missing permission and a read-only disk.
  // A full or faulty disk gets advice without the offer.
  const struct {
    int error;
    std::string text;
    bool offer;
  } rows[] = {
      {ENOSPC, "/t/a.hvpart: no space left on device." + kept + "Free some space and Save again.",
       false},
      {EIO, "/t/a.hvpart: input/output error." + kept +
                "The disk reported a fault: check it, then Save again.",
       false},
      {EACCES, "/t/a.hvpart: permission denied." + kept +
                   "Ask for write access to the folder or choose another one, then Save again.",
       true},
      {EROFS, "/t/a.hvpart: read-only file system." + kept +
                  "The disk is read-only: choose a folder on another disk.",
       true},
  };
  for (const auto& row : rows) {
    part_files::FileOpError error =
        part_files::FileOpError::of(FileOpErrorKind::other, "/t/a.hvpart: " + platform::FileError{platform::FileErrorKind::system, row.error}.text());
    // The cause selects the advice. An error of kind other without one gets just the general
    // ending, as the last row of SaveFailuresByKind shows.
    error.cause = platform::FileError{platform::FileErrorKind::system, row.error};
    SCOPED_TRACE(row.text);
    Fixture f;
    f.box();
    f.save_as("/t/a.hvpart");
    f.depth("12");
    ASSERT_EQ(save_part(f.app), FileOutcome::sent);
    f.answer(std::unexpected(error));
    EXPECT_EQ(f.notice().text, "Not saved: " + row.text);
    EXPECT_EQ(f.notice().flag, row.offer ? 1 : 0);
    EXPECT_EQ(f.s().part().revision, 3u);
  }
}

TEST(FileFlow, AFailedSaveEndsTheWaitingAction) {
  Fixture f;
  f.box();
  f.save_as("/t/a.hvpart");
  f.depth("12");
  run_file_action(f.app, FileAction::new_part);
  ASSERT_EQ(answer_unsaved_prompt(f.app, PromptAnswer::save), FileOutcome::sent);
  f.answer(std::unexpected(part_files::FileOpError::of(FileOpErrorKind::missing, "/t/a.hvpart")));
  // A single result gives two texts here: the log keeps why the save failed, while the notice
  // tells that the waiting action was given up.
  EXPECT_EQ(f.last_event().message,
            "Not saved: /t/a.hvpart does not exist (it was moved or deleted). Nothing was written "
            "and your edits are kept. Use Save As to save them to a new file.");
  EXPECT_EQ(f.notice().text,
            "Did not go on with starting a new part: the save failed. Your part is kept as it is.");
  // A missing file on its own would offer Save As. The notice about the abandoned action replaces
  // that one, and the offer goes with it.
  EXPECT_EQ(f.notice().flag, 0);
  EXPECT_FALSE(f.ui().waiting.has_value());
  EXPECT_EQ(f.s().part().revision, 3u);
}

// A version 4 file opens with its arcs, slot and their relations, at its revision, with a clean
// history and nothing unsaved; saved again it keeps its bytes.
TEST(FileFlow, OpenAVersionFourFile) {
  // Read from the source tree, so the build has to define HV_SOURCE_DIR and the seed file has to
  // be there.
  const std::string bytes = platform::testing::read_file(
      std::string(HV_SOURCE_DIR) + "/tools/fuzz-seeds/part_file_fuzz/v4.json");
  const auto file = part_files::parse_part_file(bytes);
  ASSERT_TRUE(file.has_value());
  Fixture f;
  // Gives the open part an undo history first; otherwise the checks for empty undo and redo lists
  // would hold without the open having cleared anything.
  f.box();
  ASSERT_FALSE(f.s().part().undo.empty());
  // Saved so that the open part has no unsaved changes and the file is installed without a
  // question.
  f.save_as("/t/box.hvpart");
  run_file_action(f.app, FileAction::open("/t/link.hvpart"));
  f.answer(opened("/t/link.hvpart", bytes));
  EXPECT_TRUE(f.notice().text.starts_with(
      "Opened /t/link.hvpart at revision 9 (version 4: 2 lines, 1 circle, 2 arcs, 1 slot, 6 "
      "relations, depth 5 mm)."))
      << f.notice().text;
  const sketch::PartDocument& part = f.s().part();
  EXPECT_EQ(part.id, "D-s1-004");
  EXPECT_EQ(part.revision, 9u);
  EXPECT_EQ(part.content, part_files::part_from_file(*file));
  EXPECT_EQ(part.content.sketch.curves.size(), 3u);
  EXPECT_TRUE(part.undo.empty());
  EXPECT_TRUE(part.redo.empty());
  EXPECT_FALSE(part_has_unsaved_changes(f.app));
  // An expected compares equal to a plain value when it holds one and the two match, so a refused
  // record would fail here too. Equal bytes are what keeps a freshly opened file from counting as
  // changed.
  EXPECT_EQ(part_file_bytes(part, part.id), bytes);
}

TEST(FileFlow, VersionNotes) {
  sketch::Content v2;
  v2.sketch = testing::two_points_and_a_line();
  sketch::Content v3 = v2;
  // The relation takes ID 4, and last_id moves up with it so that it does not lie below an ID in
  // use.
  v3.sketch.relations = {
      sketch::SketchRelation{4, sketch::Fixed{sketch::PointRef::point(1), sketch::Axis::x}}};
  v3.sketch.last_id = 4;
  const std::string b1 = file_bytes("D-1-1-001", 1, box_content());
  const std::string b2 = file_bytes("D-1-1-001", 2, v2);
  const std::string b3 = file_bytes("D-1-1-001", 3, v3);
  // The index counts from zero, so 2 is the third alternative, version 3. This makes sure that the
  // sample has the version its rows are about.
  ASSERT_EQ(part_files::parse_part_file(b3)->index(), 2u);
  const std::string later = " Saved as version 2: builds before OW-041 cannot open it.";
  // The note follows the version of the new bytes, and the earlier ones matter just for version 2:
  // the long wording needs readable version 1 bytes before it. An earlier version 2, no earlier
  // file and the unreadable "{" all give the short one. Going back from version 2 to 1 gives no
  // note.
  const struct {
    const char* name;
    std::optional<std::string> previous;
    std::string bytes;
    std::string note;
  } rows[] = {
      {"v1 to v2", b1,  b2,
       " The part no longer fits version 1 (one rectangle at the origin and its extrusion), so "
       "the file is now version 2: builds before OW-041 cannot open it."},
      {"a later v2", b2, b2, later},
      {"a first v2", std::nullopt, b2, later},
      {"v2 over unreadable bytes", "{", b2, later},
      {"a v1", b2, b1, ""},
      {"a v3", b1, b3,
       " Saved as version 3 with its relations: builds that read only versions 1 and 2 cannot "
       "open it."},
      {"a v4", b3,
       platform::testing::read_file(std::string(HV_SOURCE_DIR) +
                                    "/tools/fuzz-seeds/part_file_fuzz/v4.json"),
       " Saved as version 4 with its arcs and slots: builds that read only versions 1 to 3 "
       "cannot open it."},
      {"a v5", b3,
       platform::testing::read_file(std::string(HV_SOURCE_DIR) +
                                    "/tools/fuzz-seeds/part_file_fuzz/v5.json"),
       " Saved as version 5 with its features: builds that read only versions 1 to 4 cannot "
       "open it."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(save_version_note(row.previous, row.bytes), row.note);
  }
}

TEST(FileFlow, UnsavedChanges) {
  Fixture f;
  EXPECT_FALSE(part_has_unsaved_changes(f.app));  // new and never edited
  f.box();
  EXPECT_TRUE(part_has_unsaved_changes(f.app));
  f.save_as("/t/a.hvpart");
  EXPECT_FALSE(part_has_unsaved_changes(f.app));
  f.depth("12");
  EXPECT_TRUE(part_has_unsaved_changes(f.app));
  // The content equals the saved one again, but the bytes include the revision: 4 now against 2 in
  // the file. The comparison is of bytes, so the part still counts as changed.
  f.depth("10");  // back to the saved depth, at a later revision
  EXPECT_TRUE(part_has_unsaved_changes(f.app));
}

TEST(FileFlow, PathWindowStartsInTheFilesFolder) {
  Fixture f;
  f.box();
  f.save_as("/t/parts/a.hvpart");
  const struct {
    PathWindowMode mode;
    std::string text;
  } rows[] = {
      {PathWindowMode::open, ""},
      {PathWindowMode::save_as, "/t/parts/"},
      {PathWindowMode::save_as_then_continue, "/t/parts/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    // Set again for each row, because opening the path window closes the command search and the
    // check below needs one to close.
    f.app.pop_up = CommandSearchPopUp{"sav"};
    open_path_window(f.app, row.mode);
    EXPECT_EQ(f.app.path_window->text, row.text);
    EXPECT_FALSE(f.app.pop_up.has_value());
  }
}

// The layout path of the assembly view is chosen in the file browser, which opens on the folder
// of the file typed there, else on the project's; the chosen file goes into the field.
TEST(FileFlow, TheLayoutFileIsChosenInTheBrowserFromItsOwnFolder) {
  platform::testing::ScratchFolder scratch{"hv-layout-browser-"};
  const std::string layouts = scratch.at("layouts");
  ASSERT_TRUE(std::filesystem::create_directory(layouts));
  const std::string layout = layouts + "/hinge-layout.json";
  platform::testing::write_file(layout, "{}");
  const std::string project = scratch.at("hinge");
  ASSERT_TRUE(std::filesystem::create_directory(project));
  // The typed file's folder has to exist, but the file itself does not. A relative name or a
  // missing folder falls back to the project's folder.
  const struct {
    const char* name;
    std::string typed;
    std::string folder;
  } rows[] = {
      {"a typed file", layout, layouts},
      {"a typed new name in an existing folder", layouts + "/new.json", layouts},
      {"nothing typed", "", project},
      {"a relative name", "layout.json", project},
      {"a folder that does not exist", scratch.at("gone/layout.json"), project},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    ASSERT_EQ(f.app.open_project(project), std::nullopt);
    // Has to be set before the window opens, since the browser's starting folder is worked out
    // from it at that moment.
    f.app.project_screen.layout_path = row.typed;
    open_path_window(f.app, PathWindowMode::layout_file);
    ASSERT_TRUE(f.app.path_window.has_value());
    EXPECT_EQ(f.app.path_window->browser.folder, row.folder);
    EXPECT_EQ(f.app.path_window->browser.purpose, ui::BrowserPurpose::open_file);
  }
  Fixture f;
  ASSERT_EQ(f.app.open_project(project), std::nullopt);
  f.app.project_screen.layout_path = layout;
  open_path_window(f.app, PathWindowMode::layout_file);
  // Every file is listed, not only part files.
  ASSERT_EQ(f.app.path_window->browser.entries.size(), 1u);
  EXPECT_EQ(f.app.path_window->browser.entries[0].name, "hinge-layout.json");
  // Hands the choice over directly, without a click in the browser. For this mode the path goes
  // into the layout field; no part file is opened, and the chosen file need not exist.
  take_browser_outcome(f.app, ui::BrowserChosen{scratch.at("other.json")});
  EXPECT_FALSE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.project_screen.layout_path, scratch.at("other.json"));
}

TEST(FileFlow, FileActionTexts) {
  EXPECT_EQ(file_action_text(FileAction::new_part), "New");
  EXPECT_EQ(file_action_text(FileAction::close), "Close");
  EXPECT_EQ(file_action_text(FileAction::quit), "Quit");
  // The path is put in quotes inside the parentheses, so a name with a space stays clearly one
  // path.
  EXPECT_EQ(file_action_text(FileAction::open("/t/a b.hvpart")), "Open(\"/t/a b.hvpart\")");
}

// The application with the real "part-files" thread, waiting for each result.
struct RealThreadFixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app{plain_start()};

  void wait_for_result() {
    // Up to 5000 rounds with a sleep of at least 1 ms each, so a thread that does not answer fails
    // the test after five seconds or somewhat more instead of hanging it.
    for (int i = 0; i < 5000 && app.file_ui.in_flight(); ++i) {
      poll_file_results(app);
      // Asked again after the poll, so no time is spent sleeping once the result is in.
      if (app.file_ui.in_flight()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(app.file_ui.in_flight()) << "the file thread did not answer";
    // Does the logic pass's part of the work; without it the status line and the alert that the
    // test reads would not be filled.
    take_file_notice(app);
  }
};

TEST(FileFlowOnDisk, SaveAsThenAChangeOnDiskRefusesTheSave) {
  using platform::testing::command_output;
  using platform::testing::shell_quoted;
  const platform::testing::ScratchFolder folder("hv-flow-");
  const std::string path = folder.at("box.hvpart");
  RealThreadFixture f;
  session::Session& s = f.app.session();
  ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
  ASSERT_TRUE(
      s.edit(session::edits::TypedDimension{sketch::PartDimension::depth, "10"}).has_value());
  ASSERT_EQ(save_part_as(f.app, path), FileOutcome::sent);
  f.wait_for_result();
  EXPECT_EQ(f.app.status_line.text(), "Saved revision 2 to " + path + ".");
  const std::string written = platform::testing::read_file(path);
  const auto parsed = part_files::parse_part_file(written);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(std::holds_alternative<part_files::PartFile>(*parsed));
  // Needs jq on the machine. Its default output is indented and ends in a newline, and the file
  // has to match that too.
  EXPECT_EQ(command_output("jq . " + shell_quoted(path)), written);  // pretty JSON, byte for byte

  // Another program changes the file; the next save must not write over it.
  platform::testing::write_file(path, written + " ");
  // Taken after the other program's change, so the same digest at the end shows that the refused
  // save left that change in place.
  const auto digest = command_output("sha256sum " + shell_quoted(path));
  ASSERT_TRUE(
      s.edit(session::edits::TypedDimension{sketch::PartDimension::depth, "12"}).has_value());
  ASSERT_EQ(save_part(f.app), FileOutcome::sent);
  f.wait_for_result();
  EXPECT_EQ(f.app.status_line.text(),
            "Not saved: " + path +
                " changed on disk since this part was opened or last saved. Nothing was written "
                "and your edits are kept. Use Save As to save them to a new file.");
  ASSERT_TRUE(f.app.alert.has_value());
  EXPECT_TRUE(f.app.alert->offer_save_as);
  EXPECT_EQ(command_output("sha256sum " + shell_quoted(path)), digest);
  // The stored bytes must not be updated to what is on disk. Another Save would then expect the
  // changed file's digest and write over the other program's work.
  EXPECT_EQ(f.app.file_ui.file->bytes, written);  // the flow still knows what it last wrote
  EXPECT_EQ(s.part().revision, 3u);
  // The alert's Save As… offer, as the window draws it.
  f.window.advance_time(0.016);
  (void)f.window.run_pass(f.app);
  f.window.advance_time(0.016);
  (void)f.window.run_pass(f.app);
  EXPECT_TRUE(f.app.registry().find("Save As\u2026").has_value());
}

// Open Part… on an edited part: Save changes? first, then the browser; the file chosen is
// installed without a second question, and it heads the recent files.
TEST(FileFlow, OpenAsksBeforeTheBrowserAndNotAgainAfterwards) {
  platform::testing::ScratchFolder scratch{"hv-open-first-"};
  const std::string other = file_bytes("D-9-9-001", 8, box_content());
  platform::testing::write_file(scratch.at("c.hvpart"), other);
  for (const PromptAnswer answer : {PromptAnswer::discard, PromptAnswer::cancel}) {
    SCOPED_TRACE(std::string(prompt_answer_text(answer)));
    Fixture f;
    f.box();
    open_part_command(f.app);
    ASSERT_TRUE(f.ui().prompt_pending());
    // The browser stays closed until the question is answered; with Cancel it does not open at
    // all.
    EXPECT_FALSE(f.app.path_window.has_value());
    EXPECT_EQ(unsaved_question_text(f.app),
              "Part D-1-1-001 (revision 2) has never been saved. Save the changes before opening "
              "another part?");
    (void)answer_unsaved_prompt(f.app, answer);
    if (answer == PromptAnswer::cancel) {
      EXPECT_FALSE(f.app.path_window.has_value());
      EXPECT_EQ(f.notice().text, std::string(kPromptCancelled));
      continue;
    }
    ASSERT_TRUE(f.app.path_window.has_value());
    EXPECT_EQ(f.app.path_window->mode, PathWindowMode::open);
    // Remembers that the question has been answered. The part still has its unsaved changes, so
    // without this the chosen file would bring the question up a second time.
    EXPECT_TRUE(f.app.path_window->asked);
    EXPECT_EQ(f.s().part().revision, 2u);  // nothing discarded before a file is chosen
    // The name typed next is resolved against the folder shown, so the browser has to be there
    // before the submit: "c" becomes c.hvpart in the scratch folder.
    ui::browse_to(f.app.path_window->browser, scratch.path);
    f.app.path_window->text = "c";  // the extension is added where only c.hvpart exists
    submit_path_prompt(f.app);
    EXPECT_FALSE(f.app.path_window.has_value());
    const auto request = f.answer(opened(scratch.at("c.hvpart"), other));
    EXPECT_EQ(std::get<part_files::OpenRequest>(request).path, scratch.at("c.hvpart"));
    EXPECT_FALSE(f.ui().prompt_pending());
    EXPECT_EQ(f.s().part().id, "D-9-9-001");
    ASSERT_FALSE(f.app.file_choices.recent().entries.empty());
    EXPECT_EQ(f.app.file_choices.recent().entries[0],
              (RecentEntry{RecentKind::part_file, scratch.at("c.hvpart")}));
    EXPECT_EQ(f.app.file_choices.last_folder(ui::FolderKind::parts), scratch.path);
  }
}

// A recent part file: the question first, then the file read and installed; a part without
// changes opens it at once.
TEST(FileFlow, ARecentPartFileOpensThroughTheQuestion) {
  const std::string other = file_bytes("D-9-9-001", 8, box_content());
  {
    Fixture f;
    f.box();
    open_recent(f.app, {RecentKind::part_file, "/t/c.hvpart"});
    ASSERT_TRUE(f.ui().prompt_pending());
    // The reverse order of FileAction::open with a path, which reads first and then asks.
    EXPECT_FALSE(f.files.take().has_value());  // nothing read before the answer
    (void)answer_unsaved_prompt(f.app, PromptAnswer::discard);
    f.answer(opened("/t/c.hvpart", other));
    // The edited part is replaced without a second question, since Discard was answered before the
    // read was sent.
    EXPECT_FALSE(f.ui().prompt_pending());
    EXPECT_EQ(f.s().part().id, "D-9-9-001");
  }
  Fixture clean;
  open_recent(clean.app, {RecentKind::part_file, "/t/c.hvpart"});
  EXPECT_FALSE(clean.ui().prompt_pending());
  clean.answer(opened("/t/c.hvpart", other));
  EXPECT_EQ(clean.s().part().id, "D-9-9-001");
}

// Save As through the browser: a name in the shown folder gets the extension; an existing name is
// refused in the window, before anything is sent.
TEST(FileFlow, SaveAsThroughTheBrowser) {
  platform::testing::ScratchFolder scratch{"hv-save-browser-"};
  // The content does not matter and is no part file: the name being taken is enough for the
  // refusal.
  platform::testing::write_file(scratch.at("block.hvpart"), "x");
  Fixture f;
  f.box();
  save_command(f.app);
  ASSERT_TRUE(f.app.path_window.has_value());
  ui::browse_to(f.app.path_window->browser, scratch.path);
  // Without the extension nothing of this name exists; the clash appears once it is completed to
  // block.hvpart, so the check has to use the completed name.
  f.app.path_window->text = "block";
  submit_path_prompt(f.app);
  ASSERT_TRUE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.path_window->error,
            scratch.at("block.hvpart") +
                " already exists. Files are never overwritten: choose a new name.");
  EXPECT_FALSE(f.files.take().has_value());
  f.app.path_window->text = "bracket";
  submit_path_prompt(f.app);
  EXPECT_FALSE(f.app.path_window.has_value());
  const auto request = f.write();
  EXPECT_EQ(std::get<part_files::CreateNewRequest>(request).path, scratch.at("bracket.hvpart"));
  EXPECT_EQ(f.app.file_choices.recent().entries.at(0).path, scratch.at("bracket.hvpart"));
  // The next Save As starts in that folder.
  open_path_window(f.app, PathWindowMode::save_as);
  // The folder comes from the file just saved, so the window opens there without being told to.
  EXPECT_EQ(f.app.path_window->browser.folder, scratch.path);
}

}  // namespace
}  // namespace hv::shell
