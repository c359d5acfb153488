/*
 * Tests the service at three levels: the texts and mapping of errors as plain tables, a handle
 * whose channel ends the test closes itself, and a real thread working on a scratch project
 * folder. Replies arrive without blocking the caller, so the tests of the started thread send,
 * then poll in a loop with a time limit. The last test runs the service loop on a thread it can
 * join, because the one from `start_collab_service` is detached and its end could not be awaited.
 */
#include "workbench/collaboration/collab_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "project/workflow/store.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"

namespace hv::collaboration {
namespace {

namespace fs = std::filesystem;
using internal::describe;
using internal::ScratchFolder;
using internal::shell_quoted;
using internal::write_file;
using namespace std::chrono_literals;

// Polls until the pending request is answered (at most ten seconds).
std::optional<TakenReply> wait_for_reply(CollabServiceHandle& handle) {
  // 2000 tries of 5 ms make the ten seconds. Giving up returns nothing, so a stuck service fails
  // the caller's assertion instead of hanging the test run.
  for (int i = 0; i < 2000; ++i) {
    if (auto taken = handle.poll()) return taken;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

// The names of this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  // Linux lists one directory per thread here, and its `comm` file holds the thread's name
  // followed by a newline, which `getline` drops.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

TEST(CollabService, ErrorTexts) {
  // Expected texts are spelled out rather than built from the error, so a change of wording shows
  // up here. The second `WrongAssignment` row has no assignee for the selected assignment and so
  // lacks the bracketed name after zz.
  const std::vector<std::pair<CollabError, std::string>> rows = {
      {errors::NotConfigured{"No collaboration project folder is configured (--collab-project)."},
       "No collaboration project folder is configured (--collab-project)."},
      {errors::File{"/w/a.json is not a regular file."}, "/w/a.json is not a regular file."},
      {errors::Exists{"/t/p"}, "/t/p already exists. Files are never overwritten: choose a new name."},
      {errors::WrongAssignment{"a1", "agent-1", "a2", "agent-2"},
       "This file is the return for assignment a2 (agent-2), not the selected assignment a1 "
       "(agent-1). Select that task to review it."},
      {errors::WrongAssignment{"zz", std::nullopt, "a2", "agent-2"},
       "This file is the return for assignment a2 (agent-2), not the selected assignment zz. "
       "Select that task to review it."},
      {errors::Overlap{{{"p1", "agent-1"}, {"p2", "agent-2"}}},
       "Already assigned: p1 (held by agent-1), p2 (held by agent-2)."},
      {errors::Conflict{{{"leaf", "b", "h", "p"}, {"pin", "b", "h", "p"}}},
       "Divergent edits to leaf, pin."},
      {errors::Blocked{{"pin does not fit", std::nullopt, {}, {}, {}}}, "Blocked: pin does not fit"},
      {errors::StaleTicket{{"h1", std::nullopt, {"/r/a.json"}}},
       "The approval no longer matches the current head, reviewer and proposed result. Review "
       "again."},
      {errors::Ticket{}, "Unknown, revoked, modified or already merged assignment."},
      {errors::Scope{{"a", "b"}}, "Out of scope, missing, duplicate or changed definitions: a, b."},
      {errors::Refused{"The project service stopped."}, "The project service stopped."},
      {errors::Busy{}, "Another project request is running."},
  };
  for (const auto& [error, text] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(collab_error_text(error), text);
  }
}

TEST(CollabService, ProjectErrorsMapped) {
  using E = records::ProjectError;
  const records::Difference change{"leaf", records::Shape::Pin{1, 2}, records::Shape::Pin{1, 3},
                                   records::Shape::Pin{1, 4}};
  // Both lists are out of order: top before hinge, pin before leaf. The expected row below has
  // them sorted, so the test covers the sorting as well as the copying.
  const E blocked = E::Blocked({change}, E::Clearance{"pin", 6000, "leaf", 6005, 10},
                               {"top", "hinge"}, {{"pin", "agent-2"}, {"leaf", "agent-1"}});
  // A fault other than a clearance: the expected result keeps its message and has no clearance
  // figures.
  const E plain_block = E::Blocked({}, E::Cycle{"hinge"}, {}, {});
  struct Row {
    const char* name;
    E error;
    CollabError expected;
  };
  const std::vector<Row> rows = {
      {"already assigned", E::AlreadyAssigned{{{"p1", "agent-1"}, {"p2", "agent-2"}}},
       errors::Overlap{{{"p1", "agent-1"}, {"p2", "agent-2"}}}},
      {"out of scope", E::OutOfScope{{"zeta", "alpha"}}, errors::Scope{{"alpha", "zeta"}}},
      {"divergent", E::Divergent{{{"leaf", "b", "h", "p"}}},
       errors::Conflict{{{"leaf", "b", "h", "p"}}}},
      {"blocked by a clearance", blocked,
       errors::Blocked{{E(E::Clearance{"pin", 6000, "leaf", 6005, 10}).message(),
                        ClearanceError{"pin", "leaf", 6000, 6005, 10},
                        {"hinge", "top"},
                        {{"leaf", change.base, change.head, change.proposed}},
                        {{"leaf", "agent-1"}, {"pin", "agent-2"}}}}},
      {"blocked by another fault", plain_block,
       errors::Blocked{{E(E::Cycle{"hinge"}).message(), std::nullopt, {}, {}, {}}}},
      {"unknown assignment", E::UnknownAssignment{}, errors::Ticket{}},
      {"stale approval", E::StaleApproval{}, errors::Refused{E(E::StaleApproval{}).message()}},
      {"invalid", records::invalid_error("invalid assignee"), errors::Refused{"invalid assignee"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(project_error_to_collab(row.error), row.expected);
  }
}

// The thread started for real: it carries its name, answers, and ends with its handle.
TEST(CollabService, StartedThreadAnswers) {
  // With no project folder a load is answered by a fixed refusal, so this exercises the thread and
  // both channels with no project to set up.
  auto handle = start_collab_service("owner", std::nullopt);
  ASSERT_TRUE(handle.has_value()) << handle.error();
  EXPECT_FALSE(handle->pending().has_value());
  EXPECT_FALSE(handle->poll().has_value());
  ASSERT_TRUE(send_collab_request(*handle, requests::Load{}, 7).has_value());
  const auto taken = wait_for_reply(*handle);
  ASSERT_TRUE(taken.has_value());
  // Named before it took the request; it waits for the next one now.
  const auto names = thread_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "collab-service"), names.end());
  EXPECT_EQ(taken->request.tag, 7U);
  EXPECT_EQ(taken->request.request, CollabRequest{requests::Load{}});
  EXPECT_EQ(describe(taken->result),
            "No collaboration project folder is configured (--collab-project).");
  EXPECT_FALSE(handle->pending().has_value());
}

// A second send while one is pending is refused and the first is still answered.
TEST(CollabService, OnePendingRequest) {
  ScratchFolder t;
  write_file(t.at("model.json"), internal::model_file_text(internal::hinge_model()));
  auto handle = start_collab_service("owner", t.at("p"));
  ASSERT_TRUE(handle.has_value());
  ASSERT_TRUE(handle->send(requests::Create{t.at("model.json")}, 1).has_value());
  // Busy however fast the thread is: the slot is emptied by a poll, not by the reply arriving, and
  // no poll has run since the first send.
  const auto busy = handle->send(requests::Load{}, 2);
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(collab_error_text(busy.error()), "Another project request is running.");
  ASSERT_TRUE(handle->pending().has_value());
  EXPECT_EQ(handle->pending()->tag, 1U);
  const auto taken = wait_for_reply(*handle);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->request.tag, 1U);
  EXPECT_EQ(describe(taken->result), "Created");
  ASSERT_TRUE(handle->send(requests::Load{}, 2).has_value());
  const auto loaded = wait_for_reply(*handle);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(describe(loaded->result), "Loaded: 1 revisions, 0 tasks");
}

// The service end gone: a send is refused and nothing is left pending; a pending request whose
// replies can never come is answered with the same refusal.
TEST(CollabService, StoppedService) {
  const std::string stopped = "The project service stopped.";
  {
    auto requests = platform::make_channel<CollabRequest>();
    auto replies = platform::make_channel<CollabResult>();
    CollabServiceHandle handle(std::move(requests.sender), std::move(replies.receiver));
    { auto gone = std::move(requests.receiver); }
    // The receiving end was destroyed just above, so the channel rejects the request and `send`
    // returns before it sets the pending slot.
    const auto sent = handle.send(requests::Load{}, 3);
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(collab_error_text(sent.error()), stopped);
    EXPECT_FALSE(handle.pending().has_value());
    // Nothing is pending, so the poll returns at once, without looking at the reply channel.
    EXPECT_FALSE(handle.poll().has_value());
  }
  {
    auto requests = platform::make_channel<CollabRequest>();
    auto replies = platform::make_channel<CollabResult>();
    CollabServiceHandle handle(std::move(requests.sender), std::move(replies.receiver));
    ASSERT_TRUE(handle.send(requests::Revoke{"a"}, 4).has_value());
    EXPECT_FALSE(handle.poll().has_value());  // nothing yet, the service end still there
    { auto gone = std::move(replies.sender); }
    const auto taken = handle.poll();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->request.tag, 4U);
    EXPECT_EQ(taken->request.request, CollabRequest{requests::Revoke{"a"}});
    EXPECT_EQ(describe(taken->result), stopped);
    EXPECT_FALSE(handle.pending().has_value());
  }
}

// The handle dropped while the thread waits for the project lock: once the lock is free the
// thread finishes the request, finds nobody to answer and ends.
TEST(CollabService, DroppedHandleFinishesTheRequestAndEnds) {
  ScratchFolder t;
  const std::string folder = t.at("p");
  write_file(t.at("model.json"), internal::model_file_text(internal::hinge_model()));
  const CollabService service{"owner", folder};
  // Called directly on this thread, so the project and its assignment are on disk before the lock
  // is taken.
  ASSERT_EQ(describe(service.handle(requests::Create{t.at("model.json")})), "Created");
  const auto assigned =
      service.handle(requests::Assign{"agent-1", {"leaf"}, t.at("w.json"), false});
  ASSERT_TRUE(assigned.has_value()) << describe(assigned);
  const std::string id = std::get<replies::Assigned>(*assigned).packet.assignment.id;

  // flock(1) holds the lock until the file "go" appears.
  const std::string lock = platform::join_path(folder, "project.lock");
  // The shell touches "held" once it has the lock, then loops until "go" exists. The trailing &
  // puts it in the background, so `system` returns while the lock is still held.
  const std::string command =
      fmt::format("flock -x {} sh -c 'touch {}; while [ ! -e {} ]; do sleep 0.02; done' &",
                  shell_quoted(lock), t.at("held"), t.at("go"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Up to 500 waits of 10 ms, five seconds in all, for the other process to get the lock; going on
  // earlier could let the revoke run unhindered.
  for (int i = 0; i < 500 && !fs::exists(t.at("held")); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(t.at("held")));

  auto requests = platform::make_channel<CollabRequest>();
  auto replies = platform::make_channel<CollabResult>();
  // `service` is captured by reference and must outlive the thread, which the join below ensures.
  // The channel ends are moved in, so they close when the loop returns.
  std::thread body([&, r = std::move(requests.receiver), s = std::move(replies.sender)]() mutable {
    run_collab_service(service, std::move(r), std::move(s));
  });
  {
    CollabServiceHandle handle(std::move(requests.sender), std::move(replies.receiver));
    // EXPECT, not ASSERT: an early return here would destroy a thread that has not been joined,
    // which terminates the program.
    EXPECT_TRUE(handle.send(requests::Revoke{id}, 1).has_value());
    // Time for the thread to receive the request and reach the lock before the handle is destroyed
    // at the end of this block.
    std::this_thread::sleep_for(100ms);
  }
  write_file(t.at("go"), "");
  // Returns only if the loop ends by itself once the handle is gone.
  body.join();
  // Read afresh from the folder, since the reply was lost with the handle: the revoked status
  // shows that the request was finished.
  auto tasks = workflow::ProjectStore(folder).tasks();
  ASSERT_TRUE(tasks.has_value());
  ASSERT_EQ(tasks->size(), 1U);
  EXPECT_TRUE(std::holds_alternative<records::Status::Revoked>((*tasks)[0].status));
}

}  // namespace
}  // namespace hv::collaboration
