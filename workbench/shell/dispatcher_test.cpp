/*
 * Checks the dispatcher from two sides: one table pins the exact refusal sentence, or none, for
 * pairs of application state and command, and the later tests run commands and read back what they
 * changed. Small setup functions each write a fact into the application or straight into its
 * session, without going through the commands that would lead there, and all() chains them into
 * one state. Because several facts can hold at once, the table also fixes which refusal is given
 * first. Each table row and each zoom or view case gets its own Fixture, whose constructor lets
 * the start-up probe end before any state is written.
 */
#include "workbench/shell/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/desktop/window.hpp"
#include "workbench/session/testing/remote_request.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/testing/file_thread.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

// Configures a local worker and no remote, which is why rows that start from nothing expect
// kNoRemote for the remote commands. A row that needs a remote writes the endpoint into the
// session itself.
StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", std::chrono::seconds(10)});
}

// The state fixture: a fresh application whose state each row changes.
struct Fixture {
  // The order of the members matters: s is a reference into app and files is built from
  // app.file_ui, so both have to stay below app. Destruction runs the other way round, so files
  // goes before the application it was given.
  desktop::HeadlessWindow window;
  WorkbenchApp app{plain_start()};
  session::Session& s = app.session();
  testing::ScriptedFileThread files{app.file_ui};

  // Waits for the probe's answer and then drops it: the polled value is not handed to the session,
  // so the state has to be set by hand after the loop.
  Fixture() {
    // The start-up probe of the local worker (a program that does not exist) ends first, so
    // that the route is idle as the state says.
    for (int i = 0; i < 10'000 && !s.local_route().poll().has_value(); ++i) {
      // With a pause of at least one millisecond, 10,000 rounds give the probe ten seconds or
      // more, no less than the ten seconds passed in plain_start. The limit keeps a probe that
      // does not answer from hanging the test.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Puts the probe back to not probed, so that the "idle" row can expect reprobe to be
    // available. The "probing" row overwrites this with its own state.
    session::testing::writable(s).probe_state = session::ProbeNotProbed{};
  }
};

using Setup = std::function<void(Fixture&)>;

// Carries id 1, which the relation in draft refers to, so the helpers that add something else to
// the sketch start at id 2. A lone point encloses no area, yet it is enough for the rows where
// Extruded Boss is available: they need a sketch that is not empty, not a closed profile.
sketch::Entity a_point() { return sketch::Entity{1, sketch::Point{}}; }

// Building blocks of the rows' states.
void with_sketch(Fixture& f) {
  // Writes the finished sketch of the part, which is separate from the sketch held by an open
  // SketchEditor. Rows with an open editor are judged by the editor's own sketch for drawing
  // commands such as vertical.
  session::testing::writable(f.s).part.content.sketch.entities = {a_point()};
}
// The sketch comes first, so that the extrusion has something to stand on. These rows expect
// rebuild to be available, since without a relation the lone point is not treated as a draft.
void extruded(Fixture& f) {
  with_sketch(f);
  session::testing::writable(f.s).part.content.extrusion = sketch::PartExtrusion{10000000};
}
// Starts from the extruded part because a sketch without a feature is answered with
// kNothingToRebuild, as the "sketch only" row shows, and would not reach the draft sentence.
void draft(Fixture& f) {
  extruded(f);
  // A relation on an open sketch makes it a draft.
  session::testing::writable(f.s).part.content.sketch.relations = {
      sketch::SketchRelation{2, sketch::Fixed{sketch::PointRef::point(1), sketch::Axis::x}}};
  // Keeps the counter at the highest id in use: the point has 1 and the relation 2. A helper that
  // adds another numbered item has to raise it as well.
  session::testing::writable(f.s).part.content.sketch.last_id = 2;
}
// Assigns open_command, which holds one open command at a time, so a later step in all() that
// opens another one replaces it. The part is untouched: draft followed by sketching gives a draft
// part under an empty editor.
void sketching(Fixture& f) { f.app.open_command = sketch::SketchEditor{}; }
// The point exists in the editor alone and the part stays empty. The rows for vertical and
// Extruded Boss therefore show that the editor's sketch is the one consulted while it is open.
void sketching_with_entity(Fixture& f) {
  sketch::SketchEditor editor;
  editor.sketch.entities = {a_point()};
  f.app.open_command = editor;
}
// Opens the feature editor over a part with neither sketch nor extrusion, so the refusals in these
// rows come from the open command and not from the part's content.
void extruding(Fixture& f) { f.app.open_command = FeatureEditor{}; }
// An alert is one of several things answered with kDialog. The rows also try the path window, a
// pending prompt, a remote window and a remote request that is asking the user.
void dialog(Fixture& f) { f.app.alert = AlertWindow{"Nothing was written."}; }
// The centerline takes id 2, after the point's 1. The relation in draft uses 2 as well, so these
// two helpers do not belong in the same all() list.
void with_centerline(Fixture& f) {
  with_sketch(f);
  session::testing::writable(f.s).part.content.sketch.centerline = sketch::Centerline{2, 0, 1000000};
  session::testing::writable(f.s).part.content.sketch.last_id = 2;
}
// A revolve counts as a feature just as an extrusion does: the rows expect edit_feature and
// rebuild to be available, while hole and cut_extrude are refused with the text for turned parts.
void revolved(Fixture& f) {
  with_centerline(f);
  session::testing::writable(f.s).part.content.revolve = sketch::PartRevolve{2};
}
void sketching_with_centerline(Fixture& f) {
  sketch::SketchEditor editor;
  editor.sketch.entities = {a_point()};
  editor.sketch.centerline = sketch::Centerline{2, 0, 1000000};
  f.app.open_command = editor;
}
// Extrude and revolve share FeatureEditor, and the flag decides which of the two is open. Left at
// its default the refusals name Boss-Extrude1; set, they name Revolve1.
void revolving(Fixture& f) {
  FeatureEditor editor;
  editor.revolve = true;
  f.app.open_command = editor;
}
// Sends a request through the client instead of setting a flag, so the busy state is the client's
// own. ASSERT_TRUE needs a function returning void, and on failure it leaves this helper only: the
// row's check still runs.
void file_in_flight(Fixture& f) {
  ASSERT_TRUE(part_files::send_file_request(f.app.file_ui.client,
                                            part_files::OpenRequest{"/t/a.hvpart"}, 0));
}
// Either kind of endpoint counts as a configured remote for connecting and disconnecting, but the
// reference demo accepts the simulated one alone and answers an ssh endpoint with kStep5.
void ssh_remote(Fixture& f) {
  session::testing::writable(f.s).remote.endpoint = remote::SshSettings{};
}
void simulated_remote(Fixture& f) {
  session::testing::writable(f.s).remote.endpoint = remote::Simulated{};
}
// This and the next two helpers set the connection and leave the endpoint alone. Rows pair them
// with ssh_remote or simulated_remote, because a missing endpoint is answered with kNoRemote
// before the connection is looked at.
void connecting(Fixture& f) {
  session::testing::writable(f.s).remote.connection = remote::Connecting{};
}
void connected(Fixture& f) {
  session::testing::writable(f.s).remote.connection = remote::Connected{};
}
// A failed connection is not the same as none: disconnect_remote is available after a failure, but
// refused with "Not connected." when no attempt was made.
void failed_connection(Fixture& f) {
  session::testing::writable(f.s).remote.connection =
      remote::ConnectionFailed{client::WorkerError{client::WorkerErrorKind::io}};
}
// Differs from local_job in the route alone, and the route decides who has to wait: a local job
// blocks reprobe, while a remote job leaves it available and blocks connect_remote instead.
void remote_job(Fixture& f) {
  session::testing::writable(f.s).pending_job =
      session::PendingJob{{}, {}, 0, 0, session::JobRoute::remote, std::nullopt};
}
void local_job(Fixture& f) {
  session::testing::writable(f.s).pending_job =
      session::PendingJob{{}, {}, 0, 0, session::JobRoute::local, std::nullopt};
}
// In this phase the request is still being checked and has its own refusal sentence. Once the
// phase is asking_user, as in question_open, the same request counts as an open dialog.
void waiting_request(Fixture& f) {
  session::testing::place_remote_request(f.s, session::RemoteRequestPhase::reading_setting);
}
// An empty record is enough, since the presence of a last remote job is what makes
// remote_job_details available.
void last_remote_job(Fixture& f) {
  session::testing::writable(f.s).last_remote_job = session::RemoteJobRecord{};
}

// Runs the steps from left to right, so where two write the same field the later one wins. The
// steps are plain function pointers; a lambda such as question_open fits in because it captures
// nothing.
Setup all(std::initializer_list<void (*)(Fixture&)> steps) {
  // Copied into a vector because the array behind an initializer_list is gone once the calling
  // expression ends, while the returned function lives on in the row table.
  std::vector<void (*)(Fixture&)> list(steps);
  return [list](Fixture& f) {
    for (auto* step : list) step(f);
  };
}

// Stands in for "no setup": the loop calls row.setup without checking it, and calling an empty
// std::function throws std::bad_function_call.
void nothing(Fixture&) {}

// These sentences are shared by several rows and compared in full, so a reworded message in the
// dispatcher has to be changed here too.
constexpr const char* kFinish = "Finish Boss-Extrude1 first: OK (Enter) or Cancel (Esc).";
constexpr const char* kExitSketch = "Exit or cancel the sketch first.";
constexpr const char* kDialog = "Answer the open dialog first.";
// The three escapes spell the ellipsis in UTF-8. A hex escape swallows all hex digits that follow
// it, so the space after the last one is needed to end it.
constexpr const char* kNoRemote =
    "No remote worker is configured. Start the workbench with the --remote-\xE2\x80\xA6 launch options.";
constexpr const char* kRemoteRuns = "A remote rebuild is running; cancel it or wait for it.";
constexpr const char* kConnectingNow = "Connecting now: the probe sends no part data.";
constexpr const char* kNothingToRebuild = "Nothing to rebuild: there is no Boss-Extrude1 yet.";
constexpr const char* kFileOp = "A file operation is in progress.";
constexpr const char* kFrontOnly = "Only the Front Plane can be sketched on in this prototype.";
// The second half gives the reason for this particular sketch, in which nothing is closed. It
// matches the lone point that draft builds on.
constexpr const char* kDraft =
    "Draft, not computed (the sketch is not a closed profile yet): Nothing is closed yet: close a "
    "chain of lines, or draw a rectangle or a circle. Nothing is sent until an edit makes it "
    "valid.";
constexpr const char* kStep5 =
    "The reference demo's step 5 uses the labelled simulated remote: start with --simulated-remote "
    "(a demo option) or --smoke.";

// The state text serves the failure trace alone; setup is what makes the state. An empty reason
// means the command must be available, so a row fails on an unexpected refusal just as it does on
// a wrong sentence.
struct Row {
  const char* state;
  Setup setup;
  CommandId id;
  std::optional<std::string> reason;  // none: available
};

// Rows that hold several obstacles at once pin the order of the checks. With a file in flight and
// a dialog open, open_part must answer kFileOp, so the file is asked about before the dialog.
TEST(CommandAvailability, StateTable) {
  const auto top_plane = [](Fixture& f) { f.app.selection = Selection::top_plane; };
  // The selected plane matters while there is no sketch: the Top Plane on an empty part is refused
  // with kFrontOnly, but with a sketch in the part cmd::sketch is available even though the Right
  // Plane is selected.
  const auto right_plane_with_sketch = [](Fixture& f) {
    with_sketch(f);
    f.app.selection = Selection::right_plane;
  };
  const auto probing = [](Fixture& f) {
    session::testing::writable(f.s).probe_state = session::ProbeProbing{};
  };
  // Selects a relation, not an entity, and the editor's sketch holds no relation 3. The row passes
  // because delete_ asks whether something is selected, not whether it exists.
  const auto entity_selected = [](Fixture& f) {
    sketch::SketchEditor editor;
    editor.selected_relation = 3;
    f.app.open_command = editor;
  };
  // The editor has an undo list apart from the part's. One blank step here enables undo while the
  // sketch is open; part_undo does the same for the part when nothing is open.
  const auto sketch_undo = [](Fixture& f) {
    sketch::SketchEditor editor;
    editor.undo.push_back({});
    f.app.open_command = editor;
  };
  const auto part_undo = [](Fixture& f) {
    session::testing::writable(f.s).part.undo = {sketch::HistoryStep{{}, "Set the depth"}};
  };
  const auto demo_running = [](Fixture& f) {
    simulated_remote(f);
    f.app.smoke_driver().start_demo(0);
  };
  // The demo has to be started first, because demo() is empty until then. Its outcome, not its
  // presence, decides: a finished demo is still there, yet the command is available again.
  const auto demo_passed = [](Fixture& f) {
    simulated_remote(f);
    f.app.smoke_driver().start_demo(0);
    f.app.smoke_driver().demo()->outcome = smoke::DemoOutcome::passed;
  };
  const auto demo_unsaved = [](Fixture& f) {
    simulated_remote(f);
    session::testing::writable(f.s).part.revision = 1;  // edited, and never saved
  };
  // For the demo an open path window belongs to the file operations and gets their sentence, while
  // the remote window in the next state gets kDialog. For close_part the same path window is
  // answered with kDialog.
  const auto demo_path_window = [](Fixture& f) {
    simulated_remote(f);
    f.app.path_window = PathWindow{};
  };
  const auto demo_remote_window = [](Fixture& f) {
    simulated_remote(f);
    f.app.remote_window = RemoteWindow{RemoteWindowKind::connect};
  };
  const auto demo_file_in_flight = [](Fixture& f) {
    simulated_remote(f);
    file_in_flight(f);
  };
  const auto question_open = [](Fixture& f) {
    session::testing::place_remote_request(f.s, session::RemoteRequestPhase::asking_user);
  };

  // The rows named "remote 1" to "remote 11" walk through the checks of rebuild_remote in order,
  // and many also hold an obstacle of a later step to prove that the earlier one wins. Row 3 has a
  // dialog and a remote job and expects kDialog; row 4 has a remote job and a connection under way
  // and expects kRemoteRuns. Row 7 shows a difference from the local rebuild: a draft under an
  // open sketch gives kExitSketch here, but kDraft there.
  const Row rows[] = {
      // The empty part with nothing open.
      {"empty part", nothing, cmd::sketch, std::nullopt},
      {"empty part", nothing, cmd::zoom_in, std::nullopt},
      {"empty part", nothing, cmd::edit_sketch, "There is no sketch yet."},
      {"empty part", nothing, cmd::extruded_boss,
       "Sketch a rectangle on the Front Plane first: there is no closed profile to extrude."},
      {"empty part", nothing, cmd::ok, "No command is open."},
      {"empty part", nothing, cmd::rebuild, kNothingToRebuild},
      {"empty part", nothing, cmd::edit_feature, "There is no Boss-Extrude1 yet."},
      {"empty part", nothing, cmd::delete_, "Open the sketch (Edit Sketch) to delete its entities."},
      {"empty part", nothing, cmd::smart_dimension,
       "Draw in a sketch first. Smart Dimension drives a distance between two points, or a "
       "rectangle's width and height."},
      {"empty part", nothing, cmd::fix,
       "Draw in a sketch first. Relations bind points, rectangle corners, circle centres and the "
       "origin."},
      {"empty part", nothing, cmd::undo, "Nothing to undo."},
      {"empty part", nothing, cmd::redo, "Nothing to redo."},
      {"empty part", nothing, cmd::exit_sketch, "No sketch is open."},
      {"empty part", nothing, cmd::cancel_job, "No job is running."},
      {"empty part", nothing, cmd::save, std::nullopt},
      {"empty part", nothing, cmd::remote_setting, std::nullopt},
      {"empty part", nothing, cmd::help, std::nullopt},
      {"part undo", part_undo, cmd::undo, std::nullopt},
      // The Top Plane.
      {"top plane", top_plane, cmd::sketch, kFrontOnly},
      {"top plane", top_plane, cmd::rectangle, kFrontOnly},
      {"top plane", top_plane, cmd::line, kFrontOnly},
      {"top plane", top_plane, cmd::circle, kFrontOnly},
      {"top plane", top_plane, cmd::select, kFrontOnly},
      {"right plane with a sketch", right_plane_with_sketch, cmd::sketch, std::nullopt},
      {"with a sketch", with_sketch, cmd::extruded_boss, std::nullopt},
      {"with a sketch", with_sketch, cmd::horizontal, std::nullopt},
      {"extruded", extruded, cmd::extruded_boss,
       "Sketch1 is already extruded by Boss-Extrude1. Double-click it in the feature tree to change "
       "the depth."},
      {"extruded", extruded, cmd::edit_feature, std::nullopt},
      // The sketch editor.
      {"sketch editor", sketching, cmd::sketch, "A sketch is already open."},
      {"sketch editor", sketching, cmd::rectangle, std::nullopt},
      {"sketch editor", sketching, cmd::save, kExitSketch},
      {"sketch editor", sketching, cmd::edit_feature, "Exit the sketch first (Exit Sketch)."},
      {"sketch editor", sketching, cmd::edit_sketch, "The sketch is already open."},
      {"sketch editor", sketching, cmd::delete_,
       "Select a sketch entity or a relation first (Select tool, or the Entities or Relations "
       "list)."},
      {"sketch editor, relation selected", entity_selected, cmd::delete_, std::nullopt},
      {"sketch editor", sketching, cmd::vertical,
       "Draw something first. Relations bind points, rectangle corners, circle centres and the "
       "origin."},
      {"sketch editor with an entity", sketching_with_entity, cmd::vertical, std::nullopt},
      {"sketch editor", sketching, cmd::extruded_boss,
       "Draw a rectangle first: there is no closed profile to extrude."},
      {"sketch editor with an entity", sketching_with_entity, cmd::extruded_boss, std::nullopt},
      {"sketch editor", sketching, cmd::undo, "No sketch changes to undo."},
      {"sketch editor", sketching, cmd::redo, "No sketch changes to redo."},
      {"sketch editor with an undo step", sketch_undo, cmd::undo, std::nullopt},
      {"sketch editor", sketching, cmd::exit_sketch, std::nullopt},
      {"sketch editor", sketching, cmd::ok, std::nullopt},
      {"sketch editor", sketching, cmd::parts_library, kExitSketch},
      {"sketch editor", sketching, cmd::reference_demo, kExitSketch},
      // Boss-Extrude1.
      {"Boss-Extrude1", extruding, cmd::delete_, "Open the sketch (Edit Sketch) to delete its entities."},
      {"Boss-Extrude1", extruding, cmd::exit_sketch, "No sketch is open."},
      {"Boss-Extrude1", extruding, cmd::zoom_to_fit, std::nullopt},
      {"Boss-Extrude1", extruding, cmd::ok, std::nullopt},
      {"Boss-Extrude1", extruding, cmd::cancel, std::nullopt},
      {"Boss-Extrude1", extruding, cmd::diagnostics, std::nullopt},
      {"Boss-Extrude1", extruding, cmd::sketch, kFinish},
      {"Boss-Extrude1", extruding, cmd::extruded_boss, "Boss-Extrude1 is already open."},
      {"Boss-Extrude1", extruding, cmd::edit_feature, "Boss-Extrude1 is already open."},
      {"Boss-Extrude1", extruding, cmd::undo, kFinish},
      {"Boss-Extrude1", extruding, cmd::quit, kFinish},
      {"Boss-Extrude1", extruding, cmd::project, kFinish},
      // Revolved Boss/Base: a sketch with a centerline, then Revolve1.
      {"empty part", nothing, cmd::revolved_boss,
       "Draw a closed half-section beside a centerline first: there is nothing to turn."},
      {"with a sketch", with_sketch, cmd::revolved_boss,
       "Draw a centerline on the vertical axis through the origin first (Centerline): the "
       "section turns about it."},
      {"with a centerline", with_centerline, cmd::revolved_boss, std::nullopt},
      {"sketch editor with a centerline", sketching_with_centerline, cmd::revolved_boss,
       std::nullopt},
      {"sketch editor with an entity", sketching_with_entity, cmd::revolved_boss,
       "Draw a centerline on the vertical axis through the origin first (Centerline): the "
       "section turns about it."},
      {"revolved", revolved, cmd::revolved_boss,
       "Sketch1 is already revolved by Revolve1. Double-click it in the feature tree to open it "
       "again."},
      {"revolved", revolved, cmd::edit_feature, std::nullopt},
      {"revolved", revolved, cmd::rebuild, std::nullopt},
      {"revolved", revolved, cmd::extruded_boss, std::nullopt},
      {"Revolve1", revolving, cmd::revolved_boss, "Revolve1 is already open."},
      {"Revolve1", revolving, cmd::extruded_boss, "Finish Revolve1 first: OK (Enter) or Cancel (Esc)."},
      {"Revolve1", revolving, cmd::save, "Finish Revolve1 first: OK (Enter) or Cancel (Esc)."},
      {"Revolve1", revolving, cmd::ok, std::nullopt},
      {"Boss-Extrude1", extruding, cmd::revolved_boss, kFinish},
      {"revolved", revolved, cmd::hole, sketch::turned_feature_refusal_text("Hole")},
      {"revolved", revolved, cmd::cut_extrude, sketch::turned_feature_refusal_text("Cut-Extrude")},
      // Rebuild, the same in every column.
      {"extruded", extruded, cmd::rebuild, std::nullopt},
      {"draft", draft, cmd::rebuild, kDraft},
      {"draft in the sketch editor", all({draft, sketching}), cmd::rebuild, kDraft},
      {"sketch only", with_sketch, cmd::rebuild, kNothingToRebuild},
      // The file rule: in flight before a dialog.
      {"file in flight and a dialog", all({file_in_flight, dialog}), cmd::open_part, kFileOp},
      {"a dialog", dialog, cmd::new_part, kDialog},
      {"path window", [](Fixture& f) { f.app.path_window = PathWindow{}; }, cmd::close_part, kDialog},
      {"prompt", [](Fixture& f) { f.app.file_ui.pending_prompt = PendingAction{}; }, cmd::save_as, kDialog},
      {"remote question", question_open, cmd::save, kDialog},
      // Re-probe.
      {"probing", probing, cmd::reprobe, "The local worker is being checked now."},
      {"local job", local_job, cmd::reprobe,
       "A local job is running; cancel it or wait before re-probing."},
      {"remote job", all({ssh_remote, remote_job}), cmd::reprobe, std::nullopt},
      {"idle", nothing, cmd::reprobe, std::nullopt},
      {"local job", local_job, cmd::cancel_job, std::nullopt},
      // Connect.
      {"no remote", nothing, cmd::connect_remote, kNoRemote},
      {"remote and a dialog", all({ssh_remote, dialog}), cmd::connect_remote, kDialog},
      {"remote job", all({ssh_remote, remote_job}), cmd::connect_remote, kRemoteRuns},
      {"connecting", all({ssh_remote, connecting}), cmd::connect_remote, kConnectingNow},
      {"remote", ssh_remote, cmd::connect_remote, std::nullopt},
      // Rebuild on remote worker, step by step.
      {"remote 1: none configured", all({draft, dialog}), cmd::rebuild_remote, kNoRemote},
      {"remote 2: draft", all({ssh_remote, draft, dialog}), cmd::rebuild_remote, kDraft},
      {"remote 3: dialog", all({ssh_remote, extruded, dialog, remote_job}), cmd::rebuild_remote, kDialog},
      {"remote 4: remote job", all({ssh_remote, extruded, remote_job, connecting}),
       cmd::rebuild_remote, kRemoteRuns},
      {"remote 5: connecting", all({ssh_remote, extruded, waiting_request, connecting}),
       cmd::rebuild_remote, kConnectingNow},
      {"remote 6: waiting request", all({ssh_remote, extruded, waiting_request, sketching}),
       cmd::rebuild_remote, "A remote rebuild is being checked against this account's setting."},
      {"remote 7: sketch editor (the draft is not asked)", all({ssh_remote, draft, sketching}),
       cmd::rebuild_remote, kExitSketch},
      {"remote 7: Boss-Extrude1", all({ssh_remote, extruding}), cmd::rebuild_remote, kFinish},
      {"remote 8: no Boss-Extrude1", all({ssh_remote, with_sketch, connected}), cmd::rebuild_remote,
       kNothingToRebuild},
      {"remote 9: not connected", all({ssh_remote, extruded, file_in_flight}), cmd::rebuild_remote,
       "Not connected: choose Connect to remote worker\xE2\x80\xA6 first (it sends no part data)."},
      {"remote 10: file in flight", all({ssh_remote, extruded, connected, file_in_flight}),
       cmd::rebuild_remote, kFileOp},
      {"remote 11: available", all({ssh_remote, extruded, connected}), cmd::rebuild_remote,
       std::nullopt},
      // Disconnect.
      {"no remote", nothing, cmd::disconnect_remote, kNoRemote},
      {"never connected", ssh_remote, cmd::disconnect_remote, "Not connected."},
      {"never connected, simulated", simulated_remote, cmd::disconnect_remote, "Not connected."},
      {"failed connection", all({ssh_remote, failed_connection}), cmd::disconnect_remote, std::nullopt},
      {"connecting", all({ssh_remote, connecting}), cmd::disconnect_remote, std::nullopt},
      {"connected", all({ssh_remote, connected}), cmd::disconnect_remote, std::nullopt},
      {"not connected, remote job", all({ssh_remote, remote_job}), cmd::disconnect_remote, std::nullopt},
      // Remote compute setting and job details.
      {"a dialog", dialog, cmd::remote_setting, kDialog},
      {"details: dialog before remote", dialog, cmd::remote_job_details, kDialog},
      {"details: no remote", nothing, cmd::remote_job_details, kNoRemote},
      {"details: nothing to show", ssh_remote, cmd::remote_job_details,
       "Nothing to show yet: connect to the remote worker and extrude the part."},
      {"details: last remote job", all({ssh_remote, last_remote_job}), cmd::remote_job_details,
       std::nullopt},
      // The reference demo.
      {"demo without a remote", nothing, cmd::reference_demo, kStep5},
      {"demo with an ssh remote", ssh_remote, cmd::reference_demo, kStep5},
      {"demo, remote window", demo_remote_window, cmd::reference_demo, kDialog},
      {"demo, question", all({simulated_remote, question_open}), cmd::reference_demo, kDialog},
      {"demo, unsaved", demo_unsaved, cmd::reference_demo,
       "The part has unsaved changes: save it, or close it and Discard, before running the demo."},
      {"demo, file in flight", demo_file_in_flight, cmd::reference_demo,
       "Wait for the file operation or close the file dialog before running the demo."},
      {"demo, path window", demo_path_window, cmd::reference_demo,
       "Wait for the file operation or close the file dialog before running the demo."},
      {"demo running", demo_running, cmd::reference_demo, "The reference demo is running."},
      {"demo passed", demo_passed, cmd::reference_demo, std::nullopt},
      {"demo, Boss-Extrude1", all({simulated_remote, extruding}), cmd::reference_demo, kFinish},
  };
  for (const auto& row : rows) {
    // The rows share one assertion, so the state and the command's name in the trace are what tell
    // a failing row apart.
    SCOPED_TRACE(std::string(row.state) + " / " + std::string(command_entry(row.id).name));
    // A new application for each row, because the setups write into the session and nothing undoes
    // them.
    Fixture f;
    row.setup(f);
    // EXPECT and not ASSERT, so that one wrong row does not hide the rows after it.
    EXPECT_EQ(command_unavailable_reason(f.app, row.id), row.reason);
  }
}

TEST(RunCommand, RefusedChangesNothingAcceptedClosesThePopUpAndRepaints) {
  Fixture f;
  // Gives the pop-up a typed query, so the check after the refusal can tell that the same pop-up
  // is still there and not a fresh one in its place.
  f.app.pop_up = CommandSearchPopUp{"sav"};
  // The refused run has a pass of its own. With a shared one, the repaint asked for by the
  // accepted command could not be told from one wrongly asked for here.
  desktop::WindowPass refused_pass;
  EXPECT_FALSE(run_command(f.app, refused_pass, cmd::ok));
  EXPECT_FALSE(refused_pass.repaint_after.has_value());
  ASSERT_TRUE(f.app.pop_up.has_value());
  EXPECT_EQ(std::get<CommandSearchPopUp>(*f.app.pop_up).query, "sav");

  desktop::WindowPass pass;
  EXPECT_TRUE(run_command(f.app, pass, cmd::diagnostics));
  // Zero seconds means a repaint at once; an empty value would mean that none was requested.
  EXPECT_EQ(pass.repaint_after, 0.0);
  EXPECT_FALSE(f.app.pop_up.has_value());
  EXPECT_TRUE(f.app.panels.diagnostics_drawer);
}

TEST(RunCommand, ZoomClamps) {
  struct Case {
    double from;
    CommandId id;
    double once;
    double twice;
  };
  // One press multiplies or divides the scale by 1.25, within 0.05 to 200. From 180 the product
  // 225 is cut to 200, and from 0.06 the quotient 0.048 is raised to 0.05; the second press then
  // stays at the limit. From 5 the steps are free: 6.25 and 7.8125 going in, 4 and 3.2 going out.
  const Case cases[] = {{180, cmd::zoom_in, 200, 200}, {0.06, cmd::zoom_out, 0.05, 0.05},
                        {5, cmd::zoom_in, 6.25, 7.8125}, {5, cmd::zoom_out, 4, 3.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    Fixture f;
    f.app.view.camera.scale = c.from;
    desktop::WindowPass pass;
    ASSERT_TRUE(run_command(f.app, pass, c.id));
    EXPECT_DOUBLE_EQ(f.app.view.camera.scale, c.once);
    ASSERT_TRUE(run_command(f.app, pass, c.id));
    EXPECT_DOUBLE_EQ(f.app.view.camera.scale, c.twice);
  }
}

// normal_to takes its view from the selection, so it has to agree with the named view commands:
// the Right Plane gives the angles of cmd::right, the Top Plane those of cmd::top, and Sketch1
// those of cmd::front.
TEST(RunCommand, StandardViewsAndNormalTo) {
  struct Case {
    const char* name;
    CommandId id;
    Selection selection;
    double yaw;
    double pitch;
    viewport::ViewOrientation view;
  };
  const Case cases[] = {
      {"normal to the Right Plane", cmd::normal_to, Selection::right_plane, 90, 0,
       viewport::ViewOrientation::right},
      {"normal to the Top Plane", cmd::normal_to, Selection::top_plane, 0, 90,
       viewport::ViewOrientation::top},
      {"normal to Sketch1", cmd::normal_to, Selection::sketch1, 0, 0, viewport::ViewOrientation::front},
      {"Top", cmd::top, Selection::none, 0, 90, viewport::ViewOrientation::top},
      {"Front", cmd::front, Selection::none, 0, 0, viewport::ViewOrientation::front},
      {"Right", cmd::right, Selection::none, 90, 0, viewport::ViewOrientation::right},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.app.selection = c.selection;
    // Cleared first, so that finding it set afterwards proves that the command asked for the fit.
    f.app.view.fit_pending = false;
    // An arbitrary scale to recognise later: a view command turns the camera and requests a fit,
    // but does not change the scale itself.
    f.app.view.camera.scale = 7;
    desktop::WindowPass pass;
    ASSERT_TRUE(run_command(f.app, pass, c.id));
    EXPECT_EQ(f.app.view.camera.yaw_deg, c.yaw);
    EXPECT_EQ(f.app.view.camera.pitch_deg, c.pitch);
    EXPECT_EQ(f.app.view.orientation, c.view);
    EXPECT_TRUE(f.app.view.fit_pending);
    EXPECT_EQ(f.app.view.camera.scale, 7);  // left to the fit
  }
  Fixture f;
  desktop::WindowPass pass;
  // Turns to the front first, so the isometric angles checked below must come from cmd::isometric
  // and not from the camera's starting position.
  ASSERT_TRUE(run_command(f.app, pass, cmd::front));
  ASSERT_TRUE(run_command(f.app, pass, cmd::isometric));
  EXPECT_EQ(f.app.view.camera.yaw_deg, 45);
  // With a yaw of 45 degrees this pitch, the arc tangent of 1/√2, shortens the three axes equally.
  // The comparison is exact, so the command has to hold the same double.
  EXPECT_EQ(f.app.view.camera.pitch_deg, 35.264389682754654);
}

TEST(RunCommand, PartsLibraryAndProjectPanels) {
  Fixture f;
  // Both panels are opened beforehand to show that opening the parts library closes them.
  f.app.panels.project_panel = true;
  f.app.panels.diagnostics_drawer = true;
  desktop::WindowPass pass;
  ASSERT_TRUE(run_command(f.app, pass, cmd::parts_library));
  EXPECT_TRUE(f.app.panels.parts_library);
  EXPECT_FALSE(f.app.panels.project_panel);
  EXPECT_FALSE(f.app.panels.diagnostics_drawer);
  ASSERT_TRUE(f.app.focus_request.has_value());
  // Kind 5 is the library search field. The request has the shape focus_widget gives it: five
  // tries and no text, so nothing is selected when the focus arrives.
  EXPECT_EQ(f.app.focus_request->widget, text_field_widget_id(5));
  EXPECT_EQ(f.app.focus_request->tries_left, 5);
  EXPECT_FALSE(f.app.focus_request->text.has_value());

  // The same command closes the open panel, and the keyboard focus goes to the viewport instead of
  // staying with a field that is gone.
  ASSERT_TRUE(run_command(f.app, pass, cmd::parts_library));
  EXPECT_FALSE(f.app.panels.parts_library);
  EXPECT_EQ(f.app.focus_request->widget, ui::kViewportWidgetId);

  ASSERT_TRUE(run_command(f.app, pass, cmd::parts_library));
  // Emptied so that the request read below can only have come from the project command.
  f.app.focus_request.reset();
  ASSERT_TRUE(run_command(f.app, pass, cmd::project));
  EXPECT_TRUE(f.app.panels.project_panel);
  EXPECT_FALSE(f.app.panels.parts_library);
  EXPECT_EQ(f.app.focus_request->widget, ui::kViewportWidgetId);
  ASSERT_TRUE(run_command(f.app, pass, cmd::project));
  EXPECT_FALSE(f.app.panels.project_panel);
  // The library search and the command search must have different ids, or a focus request for one
  // could land in the other.
  EXPECT_NE(text_field_widget_id(5), text_field_widget_id(4));
}

TEST(RunCommand, WindowsAndTheDemo) {
  Fixture f;
  simulated_remote(f);
  desktop::WindowPass pass;
  ASSERT_TRUE(run_command(f.app, pass, cmd::connect_remote));
  EXPECT_EQ(f.app.remote_window->kind, RemoteWindowKind::connect);
  // An open remote window is a dialog.
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::remote_setting), kDialog);
  // Each window is closed by hand before the next command, since an open one would have it refused
  // with kDialog.
  f.app.remote_window.reset();
  ASSERT_TRUE(run_command(f.app, pass, cmd::remote_setting));
  EXPECT_EQ(f.app.remote_window->kind, RemoteWindowKind::remote_compute_setting);
  f.app.remote_window.reset();

  // The part has no extrusion and no connection at this point, so the last job's record is all
  // there is to show, and the details open on it.
  last_remote_job(f);
  ASSERT_TRUE(run_command(f.app, pass, cmd::remote_job_details));
  EXPECT_EQ(f.app.remote_window->kind, RemoteWindowKind::remote_job_details);
  EXPECT_EQ(f.app.remote_window->details, JobDetails::last_remote_job);
  f.app.remote_window.reset();
  // Once the part is extruded and the remote connected, the details switch to the preview,
  // although the record of the last job is still there.
  extruded(f);
  connected(f);
  ASSERT_TRUE(run_command(f.app, pass, cmd::remote_job_details));
  EXPECT_EQ(f.app.remote_window->details, JobDetails::preview);
  f.app.remote_window.reset();

  // Sets the session's time, from which the demo counts. It may begin at 1234 and its first
  // deadline is 1234 + 20000 = 21234 milliseconds.
  f.s.update(1234);
  ASSERT_TRUE(run_command(f.app, pass, cmd::reference_demo));
  ASSERT_TRUE(f.app.smoke_driver().demo().has_value());
  EXPECT_EQ(f.app.smoke_driver().demo()->step, 1u);
  EXPECT_EQ(f.app.smoke_driver().demo()->not_before_ms, 1234u);
  EXPECT_EQ(f.app.smoke_driver().demo()->deadline_ms, 21234u);
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::reference_demo), "The reference demo is running.");

  // A running demo does not block help or zoom_to_fit; both still run after it has started.
  ASSERT_TRUE(run_command(f.app, pass, cmd::help));
  EXPECT_TRUE(f.app.panels.keyboard_help);
  f.app.view.fit_pending = false;
  ASSERT_TRUE(run_command(f.app, pass, cmd::zoom_to_fit));
  EXPECT_TRUE(f.app.view.fit_pending);
}

TEST(RunCommand, ReprobeAsksTheLocalWorkerAgain) {
  Fixture f;
  desktop::WindowPass pass;
  // Nothing after this polls the route or updates the session, so the probe still reads as under
  // way however quickly the worker fails. A second reprobe is then refused until the first has
  // ended.
  ASSERT_TRUE(run_command(f.app, pass, cmd::reprobe));
  EXPECT_TRUE(std::holds_alternative<session::ProbeProbing>(f.s.probe_state()));
  EXPECT_EQ(command_unavailable_reason(f.app, cmd::reprobe), "The local worker is being checked now.");
}

}  // namespace
}  // namespace hv::shell
