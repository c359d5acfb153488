/*
 * Exercises `CollabUi` by calling its operations, taking the replies and comparing its public
 * fields and status lines with exact expected values. Two fixtures supply the other end: `Owner`
 * runs the real service thread on a scratch folder, while `Scripted` holds the service's channel
 * ends and answers by hand, so it can produce replies and failures at will. A request that changes
 * the project leaves a `Load` pending once its reply is taken. Tests therefore use `take_reply` to
 * look at the state between the two and `settle` to reach the idle state after both.
 */
#include "workbench/collaboration/collab_ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/channel.hpp"
#include "platform/check.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"

namespace hv::collaboration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using internal::read_file;
using internal::ScratchFolder;
using internal::write_file;
using records::Shape;

// The status after reviewing one returned file. Combined and restore reviews open with another
// sentence but share the second one, which `ReplyTexts` spells out again as `approve_note`, so a
// change of wording touches both.
const std::string kReviewReady =
    "Review ready. Approve applies exactly this result; changing a file or the selection needs a "
    "new review.";

// The first 12 characters of a 32-digit id, as the status lines show it.
std::string short12(const std::string& id) {
  // A wrong length is reported with the id and the test goes on; `substr` from position 0 accepts
  // a shorter string.
  EXPECT_EQ(id.size(), 32U) << id;
  return id.substr(0, 12);
}

// Unwraps the result so that a fixture can build its `ui` in an initializer list. The ASSERT
// macros need a function returning void, so the check here is `HV_CHECK`.
CollabUi started(std::string actor, std::optional<std::string> project) {
  auto ui = CollabUi::start(std::move(actor), std::move(project));
  HV_CHECK(ui.has_value(), "the collaboration service starts");
  return std::move(*ui);
}

// Polls until the pending request's reply is taken (a reload it starts is left pending); fails
// the test after 10 s.
void take_reply(CollabUi& ui) {
  // An ASSERT that fails here leaves only this helper, not the calling test. `settle` looks at
  // `HasFatalFailure` for that reason; without it, a timeout would make it loop on the same
  // pending request.
  ASSERT_TRUE(ui.pending().has_value()) << "nothing is pending";
  // A copy, because `poll` clears or replaces the pending request that `pending()` refers to.
  const PendingRequest before = *ui.pending();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Ends when nothing is pending or when a different request is. Comparing `sent` as well tells a
  // follow-up request apart from an equal one before it.
  while (ui.pending() && ui.pending()->request == before.request &&
         ui.pending()->sent == before.sent) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no reply within 10 s";
    ui.poll();
    // `poll` returns at once when there is no reply, so the pause keeps this loop from spinning
    // while the service thread works.
    if (ui.pending()) std::this_thread::sleep_for(1ms);
  }
}

// Takes replies until nothing is pending.
void settle(CollabUi& ui) {
  while (ui.busy() && !::testing::Test::HasFatalFailure()) take_reply(ui);
}

// Null both when nothing is pending and when the pending request is of another type. The pointer
// leads into the state's own pending request, so it must not be kept across a `poll` or a new
// send.
template <class Request>
const Request* pending_as(const CollabUi& ui) {
  if (!ui.pending()) return nullptr;
  return std::get_if<Request>(&ui.pending()->request);
}

// Assembly "hinge" of plate "plate" and pin "pin", the 8 mm pin in the 8.5 mm bore.
records::Model hinge() {
  // Lengths are in micrometres: 8000 is the 8 mm pin and 8500 the bore. The diameters the tests
  // propose for the pin, 8200 and 8300, stay below the bore.
  return {"hinge",
          {{"hinge", Shape::Assembly{{"plate", "pin"}}},
           {"plate", Shape::Plate{40000, 20000, 5000, 8500}},
           {"pin", Shape::Pin{8000, 20000}}},
          {{"pin", "plate", 100}}};
}

// The owner's collaboration state on the scratch folder's "project" (or on no folder).
struct Owner {
  // Must be declared before `ui`: members are initialized in declaration order and the constructor
  // calls `t.at` to start the service. Destruction runs in reverse, so `ui` goes first while `t`
  // still exists.
  ScratchFolder t;
  std::string folder = t.at("project");
  CollabUi ui;

  // Without a folder the state has no project, but `t` still supplies paths for the contributor's
  // actions.
  explicit Owner(bool with_folder = true)
      : ui(started("owner", with_folder ? std::optional<std::string>(t.at("project"))
                                        : std::nullopt)) {}

  // `settle` takes two replies, the creation's and that of the `Load` it triggers; the second one
  // fills `view`. Owner actions are refused until then, so a test that needs them calls this
  // first.
  void create(const records::Model& model = hinge()) {
    write_file(t.at("model.json"), internal::model_file_text(model));
    ASSERT_TRUE(ui.create_project(t.at("model.json")));
    settle(ui);
    ASSERT_TRUE(ui.view.has_value()) << ui.status.value_or("");
  }
  // The assignment's id, its work file written as `name`.
  std::string assign(std::string assignee, std::vector<std::string> parts, std::string_view name) {
    // Needs a loaded project. The status and `written` checked below come from the assignment's
    // own reply and survive the reload that `settle` also takes. If nothing was written the id
    // comes back empty instead of an empty optional being read.
    EXPECT_TRUE(ui.assign_and_export(std::move(assignee), std::move(parts), t.at(name)));
    settle(ui);
    EXPECT_TRUE(ui.status_ok) << ui.status.value_or("");
    return ui.written ? ui.written->packet.assignment.id : std::string();
  }
  // The work file `work` with one value replaced in its text, written as `name`.
  std::string returned(std::string_view work, std::string_view from, std::string_view to,
                       std::string_view name) {
    // The edit works on the file's text, not on parsed JSON, so `from` has to be spelled exactly
    // as the work file writes it, including the space after the colon.
    internal::write_edited_copy(t.at(work), from, to, t.at(name));
    return t.at(name);
  }
  // Needs an earlier `assign` that wrote "pin.json". Each call starts again from that file and not
  // from an earlier return, so the value 8000 is still there to replace when the same `name` is
  // written a second time.
  std::string pin_return(std::string_view name, std::string_view diameter = "8200") {
    return returned("pin.json", "\"diameter_um\": 8000",
                    fmt::format("\"diameter_um\": {}", diameter), name);
  }
  // A project with the pin assigned to agent-1 and its return on screen; the assignment's id.
  std::string reviewed() {
    // Each step needs the one before: the project must be loaded to assign, and the work file must
    // exist to be edited into a return. Nothing is left pending at the end, and `approve_review`
    // is allowed.
    create();
    const std::string a = assign("agent-1", {"pin"}, "pin.json");
    EXPECT_TRUE(ui.review_return(a, pin_return("ret.json")));
    settle(ui);
    EXPECT_TRUE(ui.review.has_value()) << ui.status.value_or("");
    return a;
  }
};

// A state whose service end the test holds: it reads each request and answers it itself.
struct Scripted {
  // Both channels are declared before `ui` because one end of each is moved into its handle. The
  // test keeps `requests.receiver` and `replies.sender`; no service thread runs, so a reply
  // arrives only when the test sends one.
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  // The folder is only a name here, since no real service opens it. It has to be set all the same,
  // or `action_refusal` would report that no folder is configured.
  CollabUi ui{"owner", "/w/project",
              CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver))};

  // The request the state sent last, if any.
  std::optional<CollabRequest> sent() {
    // Does not wait, and removes the request from the channel, so a second call without a new send
    // gives none.
    auto polled = requests.receiver.try_receive();
    if (polled.state != platform::ChannelPoll::value) return std::nullopt;
    return std::move(*polled.value);
  }
  // Answers the pending request and lets the state take the answer.
  void answer(CollabResult result) {
    // Checks that a request really went out and removes it, so that the next `answer` meets its
    // own request. A test that has already called `sent` for this request would fail here.
    EXPECT_TRUE(sent().has_value());
    EXPECT_TRUE(replies.sender.send(std::move(result)));
    // One `poll` is enough because the reply is already in the channel. After a request that
    // changes the project, this call also sends the `Load`, which needs an `answer` of its own.
    ui.poll();
  }
};

// Without a folder, before the first load, while it runs, and around the review on screen.
TEST(CollabUi, Gates) {
  // The sentences are written out instead of taken from the header's constants, so a changed
  // constant shows up as a failure here.
  const std::string not_configured =
      "No collaboration project folder is configured (--collab-project).";
  const std::string running = "Another project request is running.";
  const std::string no_review =
      "There is no current review. Review first; approval applies only to the review on screen.";
  // `action` and `approve` are the expected results of the two checks, with none meaning allowed.
  struct Row {
    const char* name;
    bool with_folder;
    std::function<void(Owner&)> setup;
    std::optional<std::string> action;
    std::optional<std::string> approve;
  };
  // The rows also fix which reason wins. While the first load runs there is neither a project nor
  // a review, yet both checks name the running request. Without a folder, the owner's actions name
  // the missing folder rather than the missing project, while approval names only the missing
  // review.
  const Row rows[] = {
      {"no project folder", false, [](Owner&) {}, not_configured, no_review},
      {"before the first load", true, [](Owner&) {}, "The project is not loaded.", no_review},
      {"while the first load runs", true, [](Owner& o) { ASSERT_TRUE(o.ui.request_load()); },
       running, running},
      {"loaded", true, [](Owner& o) { o.create(); }, std::nullopt, no_review},
      {"a review on screen", true, [](Owner& o) { o.reviewed(); }, std::nullopt, std::nullopt},
      {"the returned-file path edited after the review", true,
       [](Owner& o) {
         // The new path differs from the reviewed one by a single character, which is enough to
         // clear the review. `review_again` then refuses because `under_review` no longer equals
         // the selection, and it sends nothing.
         const std::string a = o.reviewed();
         o.ui.set_selection(selections::Return{a, o.t.at("ret.json2")});
         EXPECT_FALSE(o.ui.review_again());
         EXPECT_FALSE(o.ui.busy());
       },
       std::nullopt, no_review},
      {"a combined review of files given out of order", true,
       [](Owner& o) {
         o.create();
         o.assign("agent-1", {"pin"}, "pin.json");
         o.assign("agent-2", {"plate"}, "plate.json");
         const std::string b = o.pin_return("r-b.json");
         const std::string a =
             o.returned("plate.json", "\"width_um\": 40000", "\"width_um\": 41000", "r-a.json");
         // `b` is r-b.json and `a` is r-a.json, so they are passed in reverse order. The request
         // must carry them sorted: otherwise the selection set below would count as a change and
         // clear the review.
         ASSERT_TRUE(o.ui.review_combined({b, a}));
         ASSERT_NE(pending_as<requests::CombinedReview>(o.ui), nullptr);
         EXPECT_EQ(pending_as<requests::CombinedReview>(o.ui)->paths,
                   (std::vector<std::string>{a, b}));
         settle(o.ui);
         ASSERT_TRUE(o.ui.review.has_value()) << o.ui.status.value_or("");
         // The screen derives its selection from the same files in sorted order.
         o.ui.set_selection(selections::Combined{{a, b}});
       },
       std::nullopt, std::nullopt},
      {"a review whose selection is not the one on screen", true,
       [](Owner& o) {
         // Written to the field directly because `set_selection` would clear the review. Only this
         // way does a review stay on screen beside a foreign selection, which is the case
         // `approve_refusal` has its own sentence for.
         o.reviewed();
         o.ui.selection = selections::Nothing{};
       },
       std::nullopt, "The selection changed since this review. Review again."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owner o(row.with_folder);
    row.setup(o);
    // An ASSERT that fails inside `setup` leaves only the lambda, so the loop has to stop the test
    // itself.
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(o.ui.action_refusal(), row.action);
    EXPECT_EQ(o.ui.approve_refusal(), row.approve);

    // Refused by its own check, an operation sends nothing and changes nothing.
    const std::optional<CollabRequest> pending =
        o.ui.pending() ? std::optional<CollabRequest>(o.ui.pending()->request) : std::nullopt;
    // The generation matters as much as the status: a refused review that still raised it would
    // turn the reply to a running review stale.
    const std::uint64_t generation = o.ui.generation;
    const std::optional<std::string> status = o.ui.status;
    // Limited to the rows with a refusal, since elsewhere these calls would pass the gate. The ids
    // "a" and "r" need not exist, because the gate refuses before a request is sent.
    if (row.action) {
      EXPECT_FALSE(o.ui.assign_and_export("agent-3", {"pin"}, o.t.at("w3.json")));
      EXPECT_FALSE(o.ui.revoke_assignment("a"));
      EXPECT_FALSE(o.ui.reissue_work_file("a", o.t.at("w4.json")));
      EXPECT_FALSE(o.ui.start_review(selections::Return{"a", o.t.at("ret.json")}));
      EXPECT_FALSE(o.ui.review_combined({o.t.at("r1.json"), o.t.at("r2.json")}));
      EXPECT_FALSE(o.ui.review_restore("r"));
    }
    if (row.approve) {
      EXPECT_FALSE(o.ui.approve_review());
    }
    EXPECT_EQ(o.ui.pending() ? std::optional<CollabRequest>(o.ui.pending()->request)
                             : std::nullopt,
              pending);
    EXPECT_EQ(o.ui.generation, generation);
    EXPECT_EQ(o.ui.status, status);

    if (!row.with_folder) {
      // The contributor's actions need no folder.
      EXPECT_TRUE(o.ui.open_work_file(o.t.at("pin.json")));
      // Only the sending is checked. No pin.json was written in this row, and `settle` below takes
      // the reply without looking at its outcome.
      EXPECT_NE(pending_as<requests::OpenWorkFile>(o.ui), nullptr);
    }
    settle(o.ui);
  }
}

// Creating a project is not covered by `action_refusal`, so the call gets as far as `send`. That
// is why this refusal sets a status, unlike the gated ones in `Gates`.
TEST(CollabUi, SendingWhileARequestIsPending) {
  Owner o;
  ASSERT_TRUE(o.ui.request_load());
  const std::uint64_t tag = o.ui.pending()->tag;
  EXPECT_FALSE(o.ui.create_project(o.t.at("model.json")));
  EXPECT_EQ(o.ui.status, "Another project request is running.");
  EXPECT_FALSE(o.ui.status_ok);
  // Left set by the refused creation, the flag would make the reply to the running `Load` start
  // another load.
  EXPECT_FALSE(o.ui.reload_after_reply);
  ASSERT_NE(pending_as<requests::Load>(o.ui), nullptr);
  EXPECT_EQ(o.ui.pending()->tag, tag);
  // The load's own reply still comes: the folder does not exist.
  take_reply(o.ui);
  EXPECT_FALSE(o.ui.busy());
  // The value is `false`, not absent: a `NoProject` reply came and nothing has the folder's name.
  // `LoadReplies` shows `true`, where the folder exists without its project file.
  EXPECT_EQ(o.ui.no_project, false);
  EXPECT_EQ(o.ui.status, "Another project request is running.");
}

TEST(CollabUi, ServiceStopped) {
  const std::string stopped = "The project service stopped.";
  {
    // Moving the receiver into a scope of its own destroys it there. That closes the request
    // channel, so the sends below fail at once instead of becoming pending.
    Scripted s;
    { auto gone = std::move(s.requests.receiver); }
    // These three go out without a loaded project. The gated actions would be refused by
    // `action_refusal` before reaching `send`, because this state has no `view`.
    const std::pair<const char*, std::function<bool(CollabUi&)>> sends[] = {
        {"load", [](CollabUi& ui) { return ui.request_load(); }},
        {"create", [](CollabUi& ui) { return ui.create_project("/w/model.json"); }},
        {"open work file", [](CollabUi& ui) { return ui.open_work_file("/w/pin.json"); }},
    };
    for (const auto& [name, send] : sends) {
      SCOPED_TRACE(name);
      // Cleared so that each row proves its own status and not the one left by the row before.
      s.ui.status.reset();
      EXPECT_FALSE(send(s.ui));
      EXPECT_EQ(s.ui.status, stopped);
      EXPECT_FALSE(s.ui.status_ok);
      EXPECT_FALSE(s.ui.reload_after_reply);
      EXPECT_FALSE(s.ui.busy());
    }
  }
  {
    // The thread gone while a request runs: its refusal is the answer.
    Scripted s;
    ASSERT_TRUE(s.ui.open_work_file("/w/pin.json"));
    { auto gone = std::move(s.replies.sender); }
    // The closed channel counts as the answer, so the request does not stay pending forever. Here
    // the sentence gets the request's name in front, while a send that fails shows it bare.
    s.ui.poll();
    EXPECT_FALSE(s.ui.busy());
    EXPECT_EQ(s.ui.status, "Open work file refused: The project service stopped.");
    EXPECT_EQ(s.ui.last_error, CollabError{errors::Refused{stopped}});
  }
  {
    Scripted s;
    ASSERT_TRUE(s.ui.request_load());
    { auto gone = std::move(s.replies.sender); }
    s.ui.poll();
    // A refused load reports through `load_error` alone and leaves the status line and
    // `last_error` untouched.
    EXPECT_EQ(s.ui.load_error, stopped);
    EXPECT_EQ(s.ui.status, std::nullopt);
    EXPECT_EQ(s.ui.last_error, std::nullopt);
  }
}

TEST(CollabUi, ParallelAssignment) {
  Owner o;
  // Two separate blocks, so that each can be held by a different assignee and the third assignment
  // overlaps both.
  o.create({"r",
            {{"r", Shape::Assembly{{"p1", "p2"}}},
             {"p1", Shape::Block{10000, 10000, 5000}},
             {"p2", Shape::Block{20000, 10000, 5000}}},
            {}});
  const std::string a1 = o.assign("agent-1", {"p1"}, "a1.json");
  const std::string a2 = o.assign("agent-2", {"p2"}, "a2.json");
  const std::string path = o.t.at("a3.json");

  // Followed by `take_reply` and not `settle`, so that the prompt and the pending reload can be
  // checked before the reload's reply arrives.
  ASSERT_TRUE(o.ui.assign_and_export("agent-3", {"p1", "p2"}, path));
  take_reply(o.ui);
  EXPECT_EQ(o.ui.status,
            "Assign refused: Already assigned: p1 (held by agent-1), p2 (held by agent-2).");
  EXPECT_FALSE(o.ui.status_ok);
  EXPECT_EQ(o.ui.parallel_prompt,
            (ParallelPrompt{"agent-3", {"p1", "p2"}, path, {{"p1", "agent-1"}, {"p2", "agent-2"}},
                            false}));
  EXPECT_NE(pending_as<requests::Load>(o.ui), nullptr);  // a refused change reloads too
  settle(o.ui);

  // The prompt starts with `confirmed` false, and until the screen sets it the call is refused
  // without a request.
  EXPECT_FALSE(o.ui.confirm_parallel_assign());
  EXPECT_FALSE(o.ui.busy());
  o.ui.parallel_prompt->confirmed = true;
  ASSERT_TRUE(o.ui.confirm_parallel_assign());
  ASSERT_NE(pending_as<requests::Assign>(o.ui), nullptr);
  // The prompt's assignee, parts and path are sent again unchanged; the final `true` is what marks
  // the request as parallel.
  EXPECT_EQ(*pending_as<requests::Assign>(o.ui),
            (requests::Assign{"agent-3", {"p1", "p2"}, path, true}));
  EXPECT_TRUE(o.ui.parallel_prompt.has_value());  // until the reply
  take_reply(o.ui);
  ASSERT_TRUE(o.ui.written.has_value());
  const std::string a3 = o.ui.written->packet.assignment.id;
  EXPECT_EQ(o.ui.status,
            fmt::format("Assigned p1, p2 to agent-3 as {}. In parallel with agent-1 ({}), "
                        "agent-2 ({}). Work file written to {}. Sharing it is your own step: the "
                        "app sends nothing.",
                        short12(a3), short12(a1), short12(a2), path));
  EXPECT_TRUE(o.ui.status_ok);
  EXPECT_EQ(o.ui.parallel_prompt, std::nullopt);
  EXPECT_NE(pending_as<requests::Load>(o.ui), nullptr);
  settle(o.ui);
  ASSERT_TRUE(o.ui.view.has_value());
  // The parallel assignment is added beside the two earlier ones and replaces neither.
  EXPECT_EQ(o.ui.view->tasks.size(), 3U);
}

TEST(CollabUi, RefusedParallelAssignKeepsThePrompt) {
  Scripted s;
  // An empty project is enough to pass the gate, which asks only whether one is loaded.
  s.ui.view = ProjectView{};
  const ParallelPrompt prompt{"agent-3", {"p1"}, "/w/a3.json", {{"p1", "agent-1"}}, true};
  s.ui.parallel_prompt = prompt;
  struct Row {
    const char* name;
    CollabError error;
    std::string status;
  };
  // The second row names agent-9 while the prompt names agent-1. The prompt must still come
  // through unchanged, so a refused parallel request does not rewrite the overlaps the user
  // confirmed.
  const Row rows[] = {
      {"unknown assignment", errors::Ticket{},
       "Assign in parallel refused: Unknown, revoked, modified or already merged assignment."},
      {"overlap", errors::Overlap{{{"p1", "agent-9"}}},
       "Assign in parallel refused: Already assigned: p1 (held by agent-9)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(s.ui.confirm_parallel_assign());
    EXPECT_TRUE(s.ui.reload_after_reply);
    s.answer(std::unexpected(row.error));
    EXPECT_EQ(s.ui.status, row.status);
    EXPECT_EQ(s.ui.parallel_prompt, prompt);
    EXPECT_EQ(s.ui.last_error, row.error);
    // The reload.
    ASSERT_NE(pending_as<requests::Load>(s.ui), nullptr);
    // The reload has to be answered before the next row, because a pending request would refuse
    // its `confirm_parallel_assign`.
    s.answer(replies::Loaded{});
    EXPECT_FALSE(s.ui.busy());
  }
}

TEST(CollabUi, StaleReplies) {
  Owner o;
  o.create();
  const std::string a = o.assign("agent-1", {"pin"}, "pin.json");
  const std::string ret = o.pin_return("ret.json");
  const std::optional<std::string> status = o.ui.status;

  // The selection changes while the review runs.
  ASSERT_TRUE(o.ui.review_return(a, ret));
  // The review was sent with the older generation as its tag, and this change raises the current
  // one. The reply no longer matches and is dropped, with only `stale_replies` to show for it. A
  // review changes nothing in the project, so no reload follows.
  o.ui.set_selection(selections::Return{a, ret + "x"});
  take_reply(o.ui);
  EXPECT_EQ(o.ui.stale_replies, 1U);
  EXPECT_EQ(o.ui.status, status);
  EXPECT_EQ(o.ui.review, std::nullopt);
  EXPECT_FALSE(o.ui.busy());

  // And while the approval runs: the store records it, the screen reloads.
  ASSERT_TRUE(o.ui.review_return(a, ret));
  take_reply(o.ui);
  ASSERT_TRUE(o.ui.review.has_value()) << o.ui.status.value_or("");
  // This is allowed although the selection was last set to `ret + "x"`: `review_return` made its
  // own return the current selection.
  ASSERT_TRUE(o.ui.approve_review());
  // Changing the selection does not call back an approval already sent. The store still records
  // it, so the dropped reply has to be reported and the project reloaded.
  o.ui.set_selection(selections::Nothing{});
  take_reply(o.ui);
  EXPECT_EQ(o.ui.stale_replies, 2U);
  EXPECT_EQ(o.ui.status,
            fmt::format("An approval sent for an earlier selection (agent-1 {}) was recorded after "
                        "the selection changed. Nothing on screen was approved by it; the project "
                        "was reloaded from the store.",
                        short12(a)));
  EXPECT_FALSE(o.ui.status_ok);
  ASSERT_NE(pending_as<requests::Load>(o.ui), nullptr);
  settle(o.ui);
  ASSERT_TRUE(o.ui.view.has_value());
  // The revision made by creating the project and the one the late approval recorded.
  EXPECT_EQ(o.ui.view->revisions.size(), 2U);
}

// An approval the service refuses clears the review but not `under_review`: the same review
// can run again.
TEST(CollabUi, ReviewAgainAfterARefusedApproval) {
  Owner o;
  const std::string a = o.reviewed();
  // Overwrites the reviewed file at the same path, so the selection stays equal while the proposed
  // result goes from 8200 to 8300. The approval is then refused by the service and not by
  // `approve_refusal`.
  o.pin_return("ret.json", "8300");  // changed after its review
  ASSERT_TRUE(o.ui.approve_review());
  take_reply(o.ui);
  EXPECT_EQ(o.ui.status,
            "Approve refused: The approval no longer matches the current head, reviewer and "
            "proposed result. Review again.");
  EXPECT_EQ(o.ui.review, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<errors::StaleTicket>(o.ui.last_error.value()));
  settle(o.ui);
  EXPECT_EQ(o.ui.under_review, (ReviewSelection{selections::Return{a, o.t.at("ret.json")}}));
  // Taken after the reload has settled. `review_again` raises the generation by one before
  // sending, so the request's tag is this value plus one.
  const std::uint64_t generation = o.ui.generation;
  ASSERT_TRUE(o.ui.review_again());
  EXPECT_EQ(o.ui.pending()->tag, generation + 1);
  settle(o.ui);
  ASSERT_TRUE(o.ui.review.has_value()) << o.ui.status.value_or("");
  ASSERT_EQ(o.ui.review->changes.size(), 1U);
  // 8300 and not 8200 shows that the file was read again rather than the earlier result being
  // shown once more.
  EXPECT_EQ(o.ui.review->changes[0].proposed, (Shape{Shape::Pin{8300, 20000}}));
}

TEST(CollabUi, LoadReplies) {
  Owner o;
  o.create();
  const std::string project_file = o.t.at("project/project.json");
  // Kept so that the same project can be put back after the file has been damaged and then
  // removed.
  const std::string bytes = read_file(project_file);

  write_file(project_file, "{");
  ASSERT_TRUE(o.ui.request_load());
  take_reply(o.ui);
  const std::string load_error = "invalid JSON: EOF while parsing an object at line 1 column 1";
  EXPECT_EQ(o.ui.load_error, load_error);
  EXPECT_TRUE(o.ui.view.has_value());  // a refusal keeps the last good project

  fs::remove(project_file);
  ASSERT_TRUE(o.ui.request_load());
  take_reply(o.ui);
  // Unlike the refused load above, a `NoProject` reply drops the loaded project. It leaves the
  // earlier `load_error` standing; only the successful load below clears both.
  EXPECT_EQ(o.ui.view, std::nullopt);
  EXPECT_EQ(o.ui.no_project, true);
  EXPECT_EQ(o.ui.load_error, load_error);

  write_file(project_file, bytes);
  ASSERT_TRUE(o.ui.reload_project());
  take_reply(o.ui);
  EXPECT_TRUE(o.ui.view.has_value());
  EXPECT_EQ(o.ui.no_project, std::nullopt);
  EXPECT_EQ(o.ui.load_error, std::nullopt);
}

// The whole round: the owner assigns, the contributor proposes, the owner approves.
// A loaded project with an assignment whose work file an interrupted Assign never wrote shows
// the recovery for it, until the owner dismisses it.
TEST(CollabUi, LoadShowsAnInterruptedAssignment) {
  Scripted s;
  ProjectView view;
  view.interrupted = InterruptedAssignment{"a1", "agent-1", "/w/a.json"};
  ASSERT_TRUE(s.ui.request_load());
  s.answer(replies::Loaded{view});
  // The last sentence is not part of the scripted reply, which gives the id, assignee and path;
  // the state supplies it.
  EXPECT_EQ(s.ui.unwritten,
            (UnwrittenWorkFile{"a1", "agent-1", "/w/a.json",
                               "the program stopped after recording the assignment, before "
                               "writing the file."}));
  s.ui.dismiss_unwritten();
  ASSERT_TRUE(s.ui.request_load());
  s.answer(replies::Loaded{view});
  EXPECT_EQ(s.ui.unwritten, std::nullopt);
  // Another one is shown again.
  view.interrupted->assignment = "a2";
  // Dismissal goes by assignment id: "a1" is in `dismissed`, but "a2" is not, so its recovery is
  // shown.
  ASSERT_TRUE(s.ui.request_load());
  s.answer(replies::Loaded{view});
  ASSERT_TRUE(s.ui.unwritten.has_value());
  EXPECT_EQ(s.ui.unwritten->assignment, "a2");
}

TEST(CollabUi, OwnerAndContributor) {
  Owner o;
  o.create();
  const std::string work = o.t.at("pin.json");
  const std::string a = o.assign("agent-1", {"pin"}, "pin.json");

  // A second state with its own service and no project folder. It shares only files with the
  // owner's state: the work file on the way in and the proposal on the way back.
  CollabUi contributor = started("agent-1", std::nullopt);
  ASSERT_TRUE(contributor.open_work_file(work));
  take_reply(contributor);
  EXPECT_EQ(contributor.status,
            fmt::format("Opened {} for assignment {} (agent-1).", work, short12(a)));
  ASSERT_TRUE(contributor.work_file.has_value());
  // One edit for each dimension of the assigned part, with its text in millimetres beside the
  // value in micrometres: "8" for 8000 and "20" for 20000.
  EXPECT_EQ(contributor.work_file->edits,
            (std::vector<DimensionEdit>{{"pin", "8", "diameter_um", 8000},
                                        {"pin", "20", "length_um", 20000}}));

  const std::string ret = o.t.at("ret.json");
  // Refused before anything is sent, but with a status, unlike the gated actions of the owner.
  EXPECT_FALSE(contributor.save_proposal(ret));
  EXPECT_EQ(contributor.status, "No dimension changed: there is nothing to propose.");
  EXPECT_FALSE(contributor.status_ok);
  EXPECT_FALSE(contributor.busy());

  contributor.set_edit_text(0, "8.2");
  contributor.set_edit_text(2, "9");  // no such edit: nothing changes
  ASSERT_TRUE(contributor.save_proposal(ret));
  take_reply(contributor);
  EXPECT_EQ(contributor.status,
            fmt::format("Proposal saved to {}. Return it to the project owner yourself; the app "
                        "sends nothing.",
                        ret));
  EXPECT_TRUE(contributor.status_ok);

  ASSERT_TRUE(o.ui.review_return(a, ret));
  take_reply(o.ui);
  EXPECT_EQ(o.ui.status, kReviewReady);
  ASSERT_TRUE(o.ui.approve_review());
  take_reply(o.ui);
  settle(o.ui);
  ASSERT_TRUE(o.ui.view.has_value());
  ASSERT_EQ(o.ui.view->revisions.size(), 2U);
  const records::Revision& head = o.ui.view->revisions.back();
  EXPECT_EQ(o.ui.status, fmt::format("Recorded: new revision {}.", head.id.substr(0, 12)));
  EXPECT_TRUE(o.ui.status_ok);
  EXPECT_EQ(o.ui.review, std::nullopt);
  const auto& components = head.record.model.components;
  // Looked up by id so that the check does not depend on the order of the components in the
  // recorded model.
  const auto pin = std::find_if(components.begin(), components.end(),
                                [](const records::Component& c) { return c.id == "pin"; });
  ASSERT_NE(pin, components.end());
  // The text "8.2" typed by the contributor arrives as 8200 micrometres, and the untouched length
  // stays 20000.
  EXPECT_EQ(pin->shape, (Shape{Shape::Pin{8200, 20000}}));
}

// The status line of each reply, against a scripted service.
TEST(CollabUi, ReplyTexts) {
  // Two 32-digit ids whose first 12 characters differ, 0123456789ab and fedcba987654, so a status
  // that shows the wrong one of them fails.
  const std::string rev = "0123456789abcdef0123456789abcdef";
  const std::string id = "fedcba9876543210fedcba9876543210";
  records::Packet packet;
  packet.version = 1;
  packet.assignment = {id, rev, "agent-1", {"pin"}, {}, {}};
  ReviewView combined;
  combined.kind = review_kinds::Combined{};
  combined.files = {"/w/a.json", "/w/b.json", "/w/c.json"};
  combined.selection = selections::Combined{combined.files};
  ReviewView restore;
  restore.kind = review_kinds::Restore{rev};
  restore.selection = selections::Restore{rev};
  const std::string approve_note =
      " Approve applies exactly this result; changing a file or the selection needs a new review.";
  struct Row {
    const char* name;
    std::function<bool(CollabUi&)> send;
    CollabResult result;
    std::string status;
    bool ok;
  };
  // Ids are cut to 12 characters, but "a1" is shorter and appears whole, and the assignment whose
  // file was not written is named by its full id. In the last row the byte 0xFF, which cannot
  // occur in UTF-8, is shown as U+FFFD while the reply keeps the raw path.
  const Row rows[] = {
      {"created", [](CollabUi& ui) { return ui.create_project("/w/m.json"); },
       replies::Created{rev}, "Created the project at revision 0123456789ab.", true},
      {"assigned, the work file not written",
       [](CollabUi& ui) { return ui.assign_and_export("agent-1", {"pin"}, "/w/a.json"); },
       replies::AssignedNotWritten{"/w/a.json", packet, "/w/a.json: no space left on device."},
       fmt::format("Assignment {} for agent-1 was recorded, but its work file was not written: "
                   "/w/a.json: no space left on device. Re-issue it to a new path from its task.",
                   id),
       false},
      {"re-issued, a short id shown whole",
       [](CollabUi& ui) { return ui.reissue_work_file("a1", "/w/r.json"); },
       replies::Reissued{"/w/r.json",
                         records::Packet{1, {"a1", rev, "agent-1", {"pin"}, {}, {}}, {}, {}}},
       "Re-issued the work file for a1 to /w/r.json.", true},
      {"revoked", [&](CollabUi& ui) { return ui.revoke_assignment(id); }, replies::Revoked{id},
       "Revoked assignment fedcba987654.", true},
      {"revoke refused", [&](CollabUi& ui) { return ui.revoke_assignment(id); },
       std::unexpected(errors::Ticket{}),
       "Revoke refused: Unknown, revoked, modified or already merged assignment.", false},
      {"combined review",
       [](CollabUi& ui) {
         return ui.review_combined({"/w/c.json", "/w/a.json", "/w/b.json"});
       },
       replies::Reviewed{combined}, "Combined review of 3 returns ready." + approve_note, true},
      {"restore review", [&](CollabUi& ui) { return ui.review_restore(rev); },
       replies::Reviewed{restore}, "Restore review of revision 0123456789ab ready." + approve_note,
       true},
      {"approved, already current",
       [&](CollabUi& ui) {
         // Sets the review and its matching selection by hand, which is all `approve_refusal`
         // needs here, so the row can script the approval without running a review first.
         ui.selection = restore.selection;
         ui.review = restore;
         return ui.approve_review();
       },
       replies::Approved{rev, {id}, true},
       "Recorded: the result was already current. The task closed with a receipt; no new "
       "revision (head 0123456789ab).",
       true},
      {"opened, a path that is not UTF-8",
       [](CollabUi& ui) { return ui.open_work_file("/w/\xff.json"); },
       replies::OpenedWorkFile{"/w/\xff.json", packet},
       "Opened /w/\uFFFD.json for assignment fedcba987654 (agent-1).", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scripted s;
    s.ui.view = ProjectView{};
    // Seeded with an old error so that a successful reply is seen to clear it. The row whose work
    // file was not written clears it too: its status is not ok, but it is a reply and not a
    // refusal.
    s.ui.last_error = errors::Busy{};
    ASSERT_TRUE(row.send(s.ui));
    // The status is read after this single reply. Where the request changed the project, the
    // reload it started stays unanswered when the row's `Scripted` goes away.
    s.answer(row.result);
    EXPECT_EQ(s.ui.status, row.status);
    EXPECT_EQ(s.ui.status_ok, row.ok);
    EXPECT_EQ(s.ui.last_error.has_value(), !row.result.has_value());
  }
}

}  // namespace
}  // namespace hv::collaboration
