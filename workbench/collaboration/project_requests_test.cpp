/*
 * Drives the owner's requests through `CollabService` against a real project store in a scratch
 * folder, comparing the text `describe` gives for each result and then reading the disk back. The
 * first test walks one long session in which later rows depend on what earlier ones left behind;
 * the others start from `create()` and look closely at assigning. Replacing `service.publish` lets
 * a test act at the moment between recording a task and writing its work file: fail there, let
 * another file take the name, or copy the project folder as a killed run would leave it.
 */
#include "workbench/collaboration/project_requests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/workflow/store.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"

namespace hv::collaboration {
namespace {

namespace fs = std::filesystem;
using internal::describe;
using internal::read_file;
using internal::ScratchFolder;
using internal::write_file;

// One text answers three cases in the session: an assignment already revoked, a re-issue of a
// revoked one, and an id the project never had.
const std::string kTicket = "Unknown, revoked, modified or already merged assignment.";

// Opens a new store on the folder, so the tests see what is on disk and not what the service
// holds. A failed read gives an empty list as well.
std::vector<records::Task> tasks_of(const std::string& folder) {
  auto tasks = workflow::ProjectStore(folder).tasks();
  return tasks ? *tasks : std::vector<records::Task>{};
}

// The assignment id of the one reply that carries a packet.
std::string assignment_of(const CollabResult& result) {
  // A refusal gives an empty id, as does any reply other than the two below. Both of those mean
  // that the task is recorded; they differ in whether its work file was written.
  if (!result) return {};
  if (const auto* a = std::get_if<replies::Assigned>(&*result)) return a->packet.assignment.id;
  if (const auto* a = std::get_if<replies::AssignedNotWritten>(&*result)) {
    return a->packet.assignment.id;
  }
  return {};
}

// A scratch folder and the owner's service on its folder "project". The Assign tests show the
// fixed order of an assignment: the path is staged first, the task recorded second, the file
// published last.
class ProjectFolderRequests : public ::testing::Test {
 protected:
  // The project of the hinge model in the folder "project".
  void create() {
    // A fatal assertion in a helper returns from the helper alone, so callers wrap `create()` in
    // `ASSERT_NO_FATAL_FAILURE` to stop the test when the project could not be made.
    write_file(t.at("model.json"), internal::model_file_text(internal::hinge_model()));
    ASSERT_EQ(describe(service.handle(requests::Create{t.at("model.json")})), "Created");
  }
  // The trailing false means not in parallel: parts that another open task holds are refused. A
  // test that wants the overlap builds its own request with true.
  CollabResult assign(std::string assignee, std::vector<std::string> parts, std::string path) {
    return service.handle(requests::Assign{std::move(assignee), std::move(parts), path, false});
  }

  // Members are initialized in the order they are declared: `project` needs `t`, and `service`
  // needs `project`. Keep this order.
  ScratchFolder t;
  // Only a path at this point; the folder appears when `create()` succeeds.
  std::string project = t.at("project");
  CollabService service{"owner", project};
};

// One session of the owner against the real store, step by step; each row sends one request
// to a service configured with `folder` and checks the result's description.
TEST_F(ProjectFolderRequests, OwnerSession) {
  // `p` becomes an empty folder that never holds a project. `q` stays absent through the refused
  // creates, then becomes the project that the rest of the session uses.
  const std::string p = t.at("p");
  const std::string q = t.at("q");
  const std::string model = t.at("model.json");
  write_file(model, internal::model_file_text(internal::hinge_model()));
  std::string revoked_id;

  // Request and expected text are functions, called when their row runs, because some prepare
  // files first and some read values that an earlier row produced.
  struct Row {
    std::string name;
    std::optional<std::string> folder;
    std::function<CollabRequest()> request;
    std::function<std::string()> expected;
  };
  // Holds its own copy of the text, so a string put together in the table outlives the expression
  // that made it.
  const auto fixed = [](std::string text) { return [text] { return text; }; };
  // The order is part of the test. Moving a row changes what the later ones find on disk or in
  // `revoked_id`.
  const std::vector<Row> rows = {
      {"load without a folder", std::nullopt, [] { return requests::Load{}; },
       fixed("No collaboration project folder is configured (--collab-project).")},
      {"create without a folder", std::nullopt, [&] { return requests::Create{model}; },
       fixed("No collaboration project folder is configured (--collab-project).")},
      {"revoke without a folder", std::nullopt, [] { return requests::Revoke{"a"}; },
       fixed("No collaboration project folder is configured (--collab-project).")},
      {"load of a missing folder", p, [] { return requests::Load{}; },
       fixed("NoProject: folder_exists false")},
      {"load of an empty folder", p,
       [&] {
         // Making the folder here, after the previous row ran, is what turns `folder_exists` from
         // false to true between two otherwise equal loads.
         fs::create_directory(p);
         return requests::Load{};
       },
       fixed("NoProject: folder_exists true")},
      {"create into the empty folder", p, [&] { return requests::Create{model}; },
       fixed(p + " already exists. Files are never overwritten: choose a new name.")},
      {"create over a dangling link", t.at("link"),
       [&] {
         // The link's target does not exist, so a check that follows links would take the name for
         // free. The refusal shows that the link itself counts as something existing.
         fs::create_symlink(t.at("nothing"), t.at("link"));
         return requests::Create{model};
       },
       fixed(t.at("link") + " already exists. Files are never overwritten: choose a new name.")},
      {"create from a relative model path", q, [] { return requests::Create{"model.json"}; },
       fixed("model.json is not an absolute path.")},
      {"create from a missing model", q, [&] { return requests::Create{t.at("none.json")}; },
       fixed(t.at("none.json") + ": entity not found")},
      {"create from a model with a second object", q,
       [&] {
         // The first object is complete and valid by itself; the extra one after it must make the
         // whole file refused, not be ignored.
         write_file(t.at("two.json"), read_file(model) + "{}\n");
         return requests::Create{t.at("two.json")};
       },
       [&] {
         return fmt::format(
             "{} is not a valid file of this kind (trailing characters at line {} column 1); "
             "refused whole.",
             t.at("two.json"), std::ranges::count(read_file(model), '\n') + 1);
       }},
      {"create from a FIFO", q,
       [&] {
         // Opening a FIFO for reading normally blocks until a writer comes, so a create that
         // opened it that way before checking its type would hang here instead of answering.
         EXPECT_TRUE(internal::command_output("mkfifo " + internal::shell_quoted(t.at("fifo")))
                         .has_value());
         return requests::Create{t.at("fifo")};
       },
       fixed(t.at("fifo") + " is not a regular file.")},
      {"create in a missing parent", t.at("no/q"), [&] { return requests::Create{model}; },
       fixed("project I/O: \"" + t.at("no") +
             "\": entity not found. Create makes only the project's own folder: make this "
             "folder first, or choose one that exists.")},
      {"assign before any project", q,
       [&] {
         EXPECT_FALSE(fs::exists(q));  // no refused create made the folder
         return requests::Assign{"agent-1", {"leaf"}, t.at("w.json"), false};
       },
       fixed(q + " is not a project folder yet. Create it from a model file first.")},
      {"revoke before any project", q, [] { return requests::Revoke{"a"}; },
       fixed(q + " is not a project folder yet. Create it from a model file first.")},
      {"create", q, [&] { return requests::Create{model}; }, fixed("Created")},
      {"load after create", q, [] { return requests::Load{}; },
       fixed("Loaded: 1 revisions, 0 tasks")},
      {"assign", q, [&] { return requests::Assign{"agent-1", {"leaf"}, t.at("w1.json"), false}; },
       fixed("Assigned " + t.at("w1.json"))},
      {"revoke the open task", q, [&] { return requests::Revoke{revoked_id}; },
       fixed("Revoked")},
      {"revoke it again", q, [&] { return requests::Revoke{revoked_id}; }, fixed(kTicket)},
      {"reissue the revoked task", q,
       [&] { return requests::Reissue{revoked_id, t.at("w2.json")}; }, fixed(kTicket)},
      {"revoke an unknown id", q, [] { return requests::Revoke{"0123"}; }, fixed(kTicket)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new service for each row: whatever one request passes on to the next has gone through the
    // project folder.
    const CollabService service{"owner", row.folder};
    const CollabResult result = service.handle(row.request());
    EXPECT_EQ(describe(result), row.expected());
    // Later rows captured `revoked_id` by reference and read it when they run, so it must be set
    // in this pass, before the revoke row is reached.
    if (row.name == "assign") revoked_id = assignment_of(result);
  }
  // The refused create did not make the missing parent, and the refused re-issue left no work
  // file.
  EXPECT_FALSE(fs::exists(t.at("no")));
  EXPECT_FALSE(fs::exists(t.at("w2.json")));

  // Reads the end state through another service. The refused requests added no revision and no
  // task, and revoking changed the task's status without removing the task.
  const auto loaded = CollabService{"owner", q}.handle(requests::Load{});
  ASSERT_TRUE(loaded.has_value()) << describe(loaded);
  const ProjectView& view = std::get<replies::Loaded>(*loaded).view;
  ASSERT_EQ(view.revisions.size(), 1U);
  // The author comes from the name the service was built with; the Create request carries only the
  // model path.
  EXPECT_EQ(view.revisions[0].record.by, "owner");
  EXPECT_TRUE(std::holds_alternative<records::Action::Create>(view.revisions[0].record.action));
  EXPECT_EQ(view.revisions[0].record.model, internal::hinge_model());
  ASSERT_EQ(view.tasks.size(), 1U);
  EXPECT_EQ(view.tasks[0].assignment.id, revoked_id);
  EXPECT_TRUE(std::holds_alternative<records::Status::Revoked>(view.tasks[0].status));
}

TEST_F(ProjectFolderRequests, AssignAnExistingPathRecordsNothing) {
  ASSERT_NO_FATAL_FAILURE(create());
  write_file(t.at("w.json"), "mine");
  // Comparing the whole file's bytes catches any write to it, including one that would leave the
  // task list looking the same.
  const std::string before = read_file(platform::join_path(project, "project.json"));
  EXPECT_EQ(describe(assign("agent-1", {"leaf"}, t.at("w.json"))),
            t.at("w.json") + " already exists. Files are never overwritten: choose a new name.");
  EXPECT_EQ(read_file(platform::join_path(project, "project.json")), before);
  EXPECT_TRUE(tasks_of(project).empty());
  EXPECT_EQ(read_file(t.at("w.json")), "mine");

  // Two more refusals of the path itself, a missing parent folder and a relative name, which must
  // record nothing either.
  EXPECT_EQ(describe(assign("agent-1", {"leaf"}, t.at("x/w.json"))),
            "The folder for " + t.at("x/w.json") + " does not exist.");
  EXPECT_EQ(describe(assign("agent-1", {"leaf"}, "w.json")), "w.json is not an absolute path.");
  EXPECT_TRUE(tasks_of(project).empty());
}

TEST_F(ProjectFolderRequests, AssignOverlapNamesEveryHolder) {
  ASSERT_NO_FATAL_FAILURE(create());
  ASSERT_EQ(describe(assign("agent-1", {"leaf"}, t.at("a1.json"))), "Assigned " + t.at("a1.json"));
  ASSERT_EQ(describe(assign("agent-2", {"pin"}, t.at("a2.json"))), "Assigned " + t.at("a2.json"));
  // Each part is held by a different agent, so the message has to list both conflicts, not stop at
  // the first.
  EXPECT_EQ(describe(assign("agent-3", {"leaf", "pin"}, t.at("a3.json"))),
            "Already assigned: leaf (held by agent-1), pin (held by agent-2).");
  EXPECT_FALSE(fs::exists(t.at("a3.json")));
  // The exact listing would also show a staged file left behind in this folder by the refused
  // request.
  EXPECT_EQ(t.names(), (std::vector<std::string>{"a1.json", "a2.json", "model.json", "project"}));
  // In parallel the same request is recorded.
  EXPECT_EQ(describe(service.handle(
                requests::Assign{"agent-3", {"leaf", "pin"}, t.at("a3.json"), true})),
            "Assigned " + t.at("a3.json"));
  EXPECT_EQ(tasks_of(project).size(), 3U);
}

TEST_F(ProjectFolderRequests, AssignAFailedPublishKeepsTheTaskAndAReissueWritesIt) {
  ASSERT_NO_FATAL_FAILURE(create());
  // Stands in for a full disk. It owns the staged file it is given, so it discards it before
  // reporting the failure. The fixed path /t/w.json in the message differs from the real one,
  // which shows below that the error text is passed on unchanged.
  service.publish = [](const std::string&, platform::StagedFile staged,
                       const records::Packet&) -> std::expected<void, platform::PublishError> {
    staged.discard();
    return std::unexpected(platform::PublishError{
        platform::PublishErrorKind::write_failed,
        "Writing /t/w.json failed (no space left on device); nothing was published there."});
  };
  const CollabResult result = assign("agent-1", {"leaf"}, t.at("w.json"));
  EXPECT_EQ(describe(result),
            "AssignedNotWritten " + t.at("w.json") +
                ": Writing /t/w.json failed (no space left on device); nothing was published "
                "there.");
  EXPECT_EQ(t.names(), (std::vector<std::string>{"model.json", "project"}));
  // The task was recorded before publishing began, so it survives the failure, and the reply
  // carries the id needed to re-issue it.
  const auto tasks = tasks_of(project);
  ASSERT_EQ(tasks.size(), 1U);
  EXPECT_EQ(tasks[0].assignment.id, assignment_of(result));

  service.publish = publish_packet_file;
  const CollabResult reissued =
      service.handle(requests::Reissue{assignment_of(result), t.at("again.json")});
  ASSERT_EQ(describe(reissued), "Reissued " + t.at("again.json"));
  const records::Packet& packet = std::get<replies::AssignedNotWritten>(*result).packet;
  // Re-issuing writes the recorded assignment again and makes no new one: the packet equals the
  // one in the failed reply, and the file holds exactly its bytes.
  EXPECT_EQ(std::get<replies::Reissued>(*reissued).packet, packet);
  EXPECT_EQ(read_file(t.at("again.json")), packet_file_bytes(packet));
  EXPECT_EQ(t.names(), (std::vector<std::string>{"again.json", "model.json", "project"}));
}

// A publish that finds the name taken: `Assign` keeps the task and says so, `Reissue` answers
// `Exists`; the file that appeared is untouched.
TEST_F(ProjectFolderRequests, AssignAFileThatAppearsBeforePublishing) {
  ASSERT_NO_FATAL_FAILURE(create());
  service.publish = [](const std::string& path, platform::StagedFile staged,
                       const records::Packet& packet) {
    // Staging has already found the name free, so the clash arises only now, and the real publish
    // must notice it. The hook stays installed, so the re-issue below meets the same clash at
    // v.json.
    write_file(path, "theirs");
    return publish_packet_file(path, std::move(staged), packet);
  };
  const CollabResult result = assign("agent-1", {"leaf"}, t.at("w.json"));
  EXPECT_EQ(describe(result),
            "AssignedNotWritten " + t.at("w.json") + ": " + t.at("w.json") +
                " appeared before the file could be published, and was left untouched.");
  const CollabResult reissued =
      service.handle(requests::Reissue{assignment_of(result), t.at("v.json")});
  EXPECT_EQ(describe(reissued),
            t.at("v.json") + " already exists. Files are never overwritten: choose a new name.");
  EXPECT_EQ(read_file(t.at("w.json")), "theirs");
  EXPECT_EQ(read_file(t.at("v.json")), "theirs");
  EXPECT_EQ(t.names(), (std::vector<std::string>{"model.json", "project", "v.json", "w.json"}));
}

// An Assign killed after the store recorded the assignment and before the work file was
// published: the folder as it was at that moment (copied from inside the publish) shows the
// task to the owner on the next Load, until a Re-issue writes its work file.
TEST_F(ProjectFolderRequests, AssignStoppedBeforeItsWorkFileIsShownOnLoad) {
  ASSERT_NO_FATAL_FAILURE(create());
  const std::string frozen = t.at("frozen");
  service.publish = [&](const std::string& path, platform::StagedFile staged,
                        const records::Packet& packet) {
    // At this point the task and the note are both on disk and the work file is not. The copy
    // keeps that state while the real run goes on to finish.
    fs::copy(project, frozen, fs::copy_options::recursive);
    return publish_packet_file(path, std::move(staged), packet);
  };
  const CollabResult result = assign("agent-1", {"leaf"}, t.at("w.json"));
  ASSERT_EQ(describe(result), "Assigned " + t.at("w.json"));
  const std::string id = assignment_of(result);
  auto view = load_project_view(project);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->interrupted, std::nullopt) << "a written work file clears the note";
  EXPECT_FALSE(fs::exists(project + "/.hv-assigning"));

  // The killed run's folder, where the work file never appeared.
  EXPECT_EQ(read_file(frozen + "/.hv-assigning"), "0\nagent-1\n" + t.at("w.json") + "\n");
  const std::string lost = t.at("lost.json");
  // The finished run did write w.json, so the copied note would count as fulfilled. Naming a path
  // that was never written restores the killed run's situation.
  write_file(frozen + "/.hv-assigning", "0\nagent-1\n" + lost + "\n");
  view = load_project_view(frozen);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->interrupted, (InterruptedAssignment{id, "agent-1", lost}));
  CollabService owner{"owner", frozen};
  const CollabResult loaded = owner.handle(requests::Load{});
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(std::get<replies::Loaded>(*loaded).view.interrupted,
            (InterruptedAssignment{id, "agent-1", lost}));
  // Notes that do not describe such a task are ignored: a bad count, another assignee, a work
  // file that exists after all, a task from before the note.
  for (const std::string& note : {"x\nagent-1\n" + lost + "\n", "0\nagent-2\n" + lost + "\n",
                                 "0\nagent-1\n" + t.at("w.json") + "\n",
                                 "1\nagent-1\n" + lost + "\n", std::string("0\nagent-1\n")}) {
    SCOPED_TRACE(note);
    write_file(frozen + "/.hv-assigning", note);
    EXPECT_EQ(load_project_view(frozen)->interrupted, std::nullopt);
  }
  // The loop left a useless note behind; a valid one is put back so that the re-issue has
  // something to clear.
  write_file(frozen + "/.hv-assigning", "0\nagent-1\n" + lost + "\n");
  ASSERT_EQ(describe(owner.handle(requests::Reissue{id, t.at("again.json")})),
            "Reissued " + t.at("again.json"));
  EXPECT_FALSE(fs::exists(frozen + "/.hv-assigning"));
  EXPECT_EQ(load_project_view(frozen)->interrupted, std::nullopt);
}

TEST_F(ProjectFolderRequests, RefusedAssignLeavesNoNote) {
  ASSERT_NO_FATAL_FAILURE(create());
  // The path is free, so the refusal comes from the part "nothing", after staging. The note must
  // then be gone, or a later load could look for an assignment that was never recorded.
  EXPECT_FALSE(assign("agent-1", {"nothing"}, t.at("w.json")).has_value());
  EXPECT_FALSE(fs::exists(project + "/.hv-assigning"));
  EXPECT_TRUE(tasks_of(project).empty());
}

}  // namespace
}  // namespace hv::collaboration
