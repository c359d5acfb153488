/*
 * Runs the collaboration service against real projects in scratch folders: create, assign, edit a
 * copy of a work file, review, approve. `Hinge` prepares the common start, and the tests build
 * their own, so nothing carries over between them. A view from `Hinge::review` goes back in
 * through `requests::Approve`. What was written is then judged through a newly opened
 * `ProjectStore` or by comparing the bytes of project.json, where a refusal or a mere review must
 * leave no trace.
 */
#include "workbench/collaboration/reviews.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sha256.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"

namespace hv::collaboration {
namespace {

namespace fs = std::filesystem;
using internal::describe;
using internal::read_file;
using internal::ScratchFolder;
using internal::shell_quoted;
using internal::write_file;

// The text is the same whether a returned file or the head moved; the details are in the
// `StaleView`.
const std::string kStale =
    "The approval no longer matches the current head, reviewer and proposed result. Review "
    "again.";

// Assembly "hinge" of the subassembly "knuckle" (pin "p"), plate "a" and block "b"; the pin
// sits in the plate's bore with at least 100 µm diametral clearance.
records::Model review_model() {
  using records::Shape;
  // The clearance starts at 8000 - 7800 = 200 µm, so the pin can grow by 100 µm before it breaks
  // the minimum of 100.
  return {"hinge",
          {{"hinge", Shape::Assembly{{"knuckle", "a", "b"}}},
           {"knuckle", Shape::Assembly{{"p"}}},
           {"a", Shape::Plate{40000, 30000, 8000, 8000}},
           {"b", Shape::Block{10000, 10000, 5000}},
           {"p", Shape::Pin{7800, 20000}}},
          {{"p", "a", 100}}};
}

// A project made through the service: created from the model, "p" assigned to agent-1 and "b"
// to agent-2, their work files in the scratch folder.
struct Hinge {
  // The order of the members matters: `folder` is built from `t` and `service` from `folder`, and
  // C++ initialises members in the order of declaration.
  ScratchFolder t;
  std::string folder = t.at("project");
  CollabService service{"owner", folder};
  std::string a1;
  std::string a2;

  // Uses `EXPECT`, because the fatal `ASSERT` macros of GoogleTest cannot be used in a
  // constructor. A failed setup is reported and the test runs on.
  Hinge() {
    write_file(t.at("model.json"), internal::model_file_text(review_model()));
    EXPECT_EQ(describe(service.handle(requests::Create{t.at("model.json")})), "Created");
    a1 = assign("agent-1", {"p"}, "w1.json");
    a2 = assign("agent-2", {"b"}, "w2.json");
  }
  std::string assign(std::string assignee, std::vector<std::string> parts, std::string_view name,
                     bool parallel = false) {
    const auto r = service.handle(
        requests::Assign{std::move(assignee), std::move(parts), t.at(name), parallel});
    EXPECT_TRUE(r.has_value()) << describe(r);
    // The empty id avoids a `std::get` on an error; the check above has already marked the test as
    // failed.
    return r ? std::get<replies::Assigned>(*r).packet.assignment.id : std::string();
  }
  // The work file `work` with one dimension edited in its text, written as `name`.
  std::string returned(std::string_view work, std::string_view from, std::string_view to,
                       std::string_view name) {
    // The edit works on text, so `from` has to match the way the work file spells the field,
    // spacing included.
    internal::write_edited_copy(t.at(work), from, to, t.at(name));
    return t.at(name);
  }
  // A pin of 7900 in a bore of 8000 leaves exactly the required 100 µm, so this is the largest
  // diameter that still passes.
  std::string r1() { return returned("w1.json", "\"diameter_um\": 7800", "\"diameter_um\": 7900", "r1.json"); }
  // The block takes part in no clearance rule of the model, so a new width cannot block the
  // review.
  std::string r2() { return returned("w2.json", "\"width_um\": 10000", "\"width_um\": 12000", "r2.json"); }
  CollabResult handle(const CollabRequest& request) const { return service.handle(request); }
  // The view of a review that must succeed.
  ReviewView review(const CollabRequest& request) const {
    const auto r = handle(request);
    EXPECT_TRUE(r.has_value()) << describe(r);
    // The empty view lets the caller go on without reading the wrong alternative, after the
    // failure has been recorded.
    if (!r || !std::holds_alternative<replies::Reviewed>(*r)) return {};
    return std::get<replies::Reviewed>(*r).view;
  }
  std::string project_bytes() const { return read_file(platform::join_path(folder, "project.json")); }
  std::vector<records::Task> tasks() const {
    // Opens a new store for the call, so the list does not come from state held by `service`. A
    // failed read gives an empty list; `revisions` works the same way.
    auto tasks = workflow::ProjectStore(folder).tasks();
    return tasks ? *tasks : std::vector<records::Task>{};
  }
  std::vector<records::Revision> revisions() const {
    auto revisions = workflow::ProjectStore(folder).snapshots();
    return revisions ? *revisions : std::vector<records::Revision>{};
  }
};

// Hashes with the system's `sha256sum`, so digests in a view are compared with a result from
// outside the program. The tool prints the 64 hex digits first and the file name after them.
std::string sha256sum(const std::string& path) {
  const auto out = internal::command_output("sha256sum " + shell_quoted(path));
  return out ? out->substr(0, 64) : std::string();
}

TEST(CollabReviews, SingleReviews) {
  Hinge h;
  const std::string r1 = h.r1();
  const std::string r2 = h.r2();
  struct Row {
    const char* name;
    CollabRequest request;
    std::string expected;
  };
  // The first two rows differ in what is known about the selection: `h.a1` has a task and so an
  // agent to name, while "zz" has none and the message leaves the agent out.
  const std::vector<Row> rows = {
      {"the other task's file", requests::Review{h.a1, r2},
       "This file is the return for assignment " + h.a2 + " (agent-2), not the selected "
       "assignment " + h.a1 + " (agent-1). Select that task to review it."},
      {"a selected id without a task", requests::Review{"zz", r2},
       "This file is the return for assignment " + h.a2 + " (agent-2), not the selected "
       "assignment zz. Select that task to review it."},
      {"a return that changes nothing", requests::Review{h.a1, h.t.at("w1.json")},
       "no proposed changes"},
      {"a relative path", requests::Review{h.a1, "r1.json"}, "r1.json is not an absolute path."},
      {"no project folder", requests::Review{h.a1, r1},
       "No collaboration project folder is configured (--collab-project)."},
  };
  // Taken before the refusals and compared after the successful review, so it covers both.
  const std::string before = h.project_bytes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The name of the row picks the service without a folder. Converting to `std::string` makes
    // this a comparison of text, not of pointers.
    const CollabService service{"owner", row.name == std::string("no project folder")
                                             ? std::nullopt
                                             : std::optional(h.folder)};
    EXPECT_EQ(describe(service.handle(row.request)), row.expected);
  }

  const ReviewView view = h.review(requests::Review{h.a1, r1});
  const std::vector<records::Revision> history = h.revisions();
  // The creation is the one revision so far, as a review adds none.
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(view.returns,
            (std::vector<ReviewReturn>{{h.a1, "agent-1", {"p"}, {"p"}, r1}}));
  EXPECT_EQ(view.files, std::vector<std::string>{r1});
  EXPECT_EQ(view.file_digests, std::vector<std::string>{sha256sum(r1)});
  EXPECT_EQ(view.head, history[0].id);
  EXPECT_EQ(view.reviewer, "owner");
  // Base and head agree because nothing has been approved since the assignment; the proposal alone
  // has 7900.
  EXPECT_EQ(view.changes, (std::vector<ChangeView>{{"p", records::Shape::Pin{7800, 20000},
                                                    records::Shape::Pin{7800, 20000},
                                                    records::Shape::Pin{7900, 20000}}}));
  // "knuckle" holds the pin directly and "hinge" holds it through "knuckle", so both are affected.
  EXPECT_EQ(view.affected_assemblies, (std::vector<std::string>{"hinge", "knuckle"}));
  EXPECT_EQ(view.library, kNoLibraryParts);
  EXPECT_EQ(view.kind, ReviewKind{review_kinds::Single{}});
  EXPECT_EQ(view.selection, (ReviewSelection{selections::Return{h.a1, r1}}));
  EXPECT_TRUE(std::holds_alternative<records::Action::Merge>(view.action));
  EXPECT_FALSE(view.already_current);
  EXPECT_EQ(view.ticket.size(), 64U);
  EXPECT_EQ(h.project_bytes(), before);
}

TEST(CollabReviews, CombinedCounts) {
  Hinge h;
  const std::string r1 = h.r1();
  // A second return for agent-1's assignment with another diameter: path and content differ from
  // `r1`, the assignment does not.
  const std::string copy = h.returned("w1.json", "\"diameter_um\": 7800", "\"diameter_um\": 7850",
                                      "r1-again.json");
  struct Row {
    const char* name;
    std::vector<std::string> paths;
    std::string expected;
  };
  // The rows fail for different reasons. None or one path is below the minimum of two, 33 is above
  // the maximum and gets another text, and the last two rows have an accepted count but a repeated
  // assignment or a file that does not exist.
  const std::vector<Row> rows = {
      {"no path", {},
       "A combined review takes 2 to 32 returned files; review a single return from its task."},
      {"one path", {r1},
       "A combined review takes 2 to 32 returned files; review a single return from its task."},
      {"33 paths", std::vector<std::string>(33, r1),
       "Choose one returned file, or 2 to 32 for a combined review."},
      {"two files of one assignment", {r1, copy},
       "duplicate or overlapping assignment in combined review"},
      {"one file unreadable", {r1, h.t.at("none.json")}, h.t.at("none.json") + ": entity not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(describe(h.handle(requests::CombinedReview{row.paths})), row.expected);
  }
}

TEST(CollabReviews, CombinedKeepsTheGivenOrder) {
  Hinge h;
  const std::string ra = h.r1();
  const std::string rb = h.r2();
  const std::string before = h.project_bytes();
  // The file names sort the other way round, so a list that was sorted on the way would fail the
  // next two checks.
  const ReviewView view = h.review(requests::CombinedReview{{rb, ra}});
  EXPECT_EQ(view.files, (std::vector<std::string>{rb, ra}));
  EXPECT_EQ(view.file_digests, (std::vector<std::string>{sha256sum(rb), sha256sum(ra)}));
  ASSERT_EQ(view.returns.size(), 2U);
  for (const ReviewReturn& r : view.returns) {
    SCOPED_TRACE(r.assignment);
    // Chosen by assignment id, so the test does not depend on the order of `returns`.
    EXPECT_EQ(r.path, r.assignment == h.a1 ? ra : rb);
    EXPECT_EQ(r.assignee, r.assignment == h.a1 ? "agent-1" : "agent-2");
  }
  EXPECT_EQ(view.kind, ReviewKind{review_kinds::Combined{}});
  const ReviewView reversed = h.review(requests::CombinedReview{{ra, rb}});
  // The files were given in opposite orders, yet the selections are equal because they hold sorted
  // paths.
  EXPECT_EQ(view.selection, reversed.selection);
  // Both files lie in one folder, so plain string order agrees here with the order by path
  // components.
  EXPECT_EQ(std::get<selections::Combined>(view.selection).paths,
            (std::vector<std::string>{std::min(ra, rb), std::max(ra, rb)}));

  const auto read = read_returned_packets(view.files);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(check_returns_match_review(view, read->packets).has_value());
  const CollabError mismatch =
      errors::Refused{"The returned files do not match the assignments under review."};
  std::vector<records::Packet> swapped = read->packets;
  // Both packets still belong to the review, but now each stands at the index of the other's file,
  // which must be enough for a mismatch.
  std::swap(swapped[0], swapped[1]);
  EXPECT_EQ(check_returns_match_review(view, swapped).error(), mismatch);
  // One packet against two returns already fails on the count.
  EXPECT_EQ(check_returns_match_review(view, {read->packets[0]}).error(), mismatch);
  // Paths are compared by their components.
  ReviewView doubled = view;
  // Doubles the slash before the file name. The text now differs from the return's `path`, while
  // the components stay the same.
  doubled.files[0].insert(doubled.files[0].rfind('/'), "/");
  EXPECT_TRUE(check_returns_match_review(doubled, read->packets).has_value());
  EXPECT_EQ(h.project_bytes(), before);
}

// Every approval after something moved is refused with `StaleTicket` and writes nothing.
TEST(CollabReviews, StaleApprovals) {
  // `move` runs between the review and the approval. `head_moved` tells the checks whether to
  // expect a new head and no changed file, or the old head and `r1` as the changed file.
  struct Row {
    const char* name;
    std::function<void(Hinge&, const std::string& r1)> move;
    bool head_moved = false;
  };
  const std::vector<Row> rows = {
      {"the file edited",
       [](Hinge& h, const std::string&) {
         // Overwrites r1.json with another valid return of the same assignment. At 7850 the
         // clearance is 150 µm, so the difference from the reviewed content is the reason for the
         // refusal.
         h.returned("w1.json", "\"diameter_um\": 7800", "\"diameter_um\": 7850", "r1.json");
       }},
      {"the file deleted", [](Hinge&, const std::string& r1) { fs::remove(r1); }},
      {"the file replaced by a FIFO",
       [](Hinge&, const std::string& r1) {
         // The regular file has to go first, as `mkfifo` fails on a path that exists.
         fs::remove(r1);
         EXPECT_TRUE(internal::command_output("mkfifo " + shell_quoted(r1)).has_value());
       }},
      {"the file grown past 1 MiB",
       [](Hinge&, const std::string& r1) {
         std::string text = read_file(r1);
         // Trailing spaces do not change the meaning of a JSON text, so what counts is the size,
         // one byte over the limit.
         text.resize(kMaxWorkFileBytes + 1, ' ');
         write_file(r1, text);
       }},
      {"the head moved by another approval",
       [](Hinge& h, const std::string&) {
         // Approving agent-2's return adds a revision while r1.json stays as reviewed.
         const ReviewView other = h.review(requests::Review{h.a2, h.r2()});
         EXPECT_TRUE(h.handle(requests::Approve{other}).has_value());
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new project for the row, since a deleted file or a moved head would spoil the next one.
    Hinge h;
    const std::string r1 = h.r1();
    const ReviewView view = h.review(requests::Review{h.a1, r1});
    row.move(h, r1);
    // Taken after the move, because the move may itself write to the project; the refused approval
    // must not.
    const std::string before = h.project_bytes();
    const auto head = h.revisions().back().id;
    // Opening a FIFO for reading normally blocks until a writer appears, so the time shows that
    // the approval does not wait for one.
    const auto started = std::chrono::steady_clock::now();
    const CollabResult result = h.handle(requests::Approve{view});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Stops on an unexpected success, because the lines below read `result.error()`.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(collab_error_text(result.error()), kStale);
    ASSERT_TRUE(std::holds_alternative<errors::StaleTicket>(result.error()));
    const StaleView& stale = std::get<errors::StaleTicket>(result.error()).view;
    EXPECT_EQ(stale.reviewed_head, view.head);
    EXPECT_EQ(stale.current_head, std::optional(head));
    EXPECT_EQ(stale.changed_files,
              row.head_moved ? std::vector<std::string>{} : std::vector<std::string>{r1});
    // Checks the row itself: the head must have moved where the row says so, and must be unchanged
    // otherwise.
    EXPECT_EQ(row.head_moved, head != view.head);
    EXPECT_EQ(h.project_bytes(), before);
  }
}

TEST(CollabReviews, CombinedApprovalMergesBoth) {
  Hinge h;
  const ReviewView view = h.review(requests::CombinedReview{{h.r2(), h.r1()}});
  const CollabResult approved = h.handle(requests::Approve{view});
  ASSERT_TRUE(approved.has_value()) << describe(approved);
  const auto& reply = std::get<replies::Approved>(*approved);
  const auto history = h.revisions();
  // The two returns together add one revision to the creation, not one each.
  ASSERT_EQ(history.size(), 2U);
  EXPECT_EQ(reply.revision, history[1].id);
  EXPECT_TRUE(std::holds_alternative<records::Action::MergeSet>(history[1].record.action));
  // `closed` must follow the order of `view.returns`. The set comparison after it shows that both
  // assignments are present, whatever that order is.
  EXPECT_EQ(reply.closed,
            (std::vector<std::string>{view.returns[0].assignment, view.returns[1].assignment}));
  EXPECT_EQ((std::set<std::string>{reply.closed.begin(), reply.closed.end()}),
            (std::set<std::string>{h.a1, h.a2}));
  EXPECT_FALSE(reply.already_current);
  for (const records::Task& task : h.tasks()) {
    SCOPED_TRACE(task.assignment.id);
    // Both tasks must name the same revision, the combined one.
    EXPECT_EQ(task.status, records::Status{records::Status::Merged{history[1].id}});
  }
}

TEST(CollabReviews, ParallelReturnOfTheSameValueIsAlreadyCurrent) {
  Hinge h;
  // "p" is already assigned to agent-1, so this second assignment is requested with `parallel`
  // set. Neither return has been approved yet, so both start from 7800.
  const std::string a3 = h.assign("agent-3", {"p"}, "w3.json", true);
  const std::string r1 = h.r1();
  const std::string r3 =
      h.returned("w3.json", "\"diameter_um\": 7800", "\"diameter_um\": 7900", "r3.json");
  // Brings the head to 7900 before agent-3's return is reviewed, so that return proposes a value
  // the head already has.
  ASSERT_TRUE(h.handle(requests::Approve{h.review(requests::Review{h.a1, r1})}).has_value());
  const std::string head = h.revisions().back().id;
  const ReviewView second = h.review(requests::Review{a3, r3});
  EXPECT_TRUE(second.already_current);
  const CollabResult approved = h.handle(requests::Approve{second});
  ASSERT_TRUE(approved.has_value()) << describe(approved);
  // The revision in the reply is the existing head, and agent-3's assignment is the one closed.
  EXPECT_EQ(std::get<replies::Approved>(*approved),
            (replies::Approved{head, {a3}, true}));
  // The creation and the first approval; closing the second return adds no revision.
  EXPECT_EQ(h.revisions().size(), 2U);
  for (const records::Task& task : h.tasks()) {
    if (task.assignment.id != a3) continue;
    EXPECT_TRUE(std::holds_alternative<records::Status::AlreadyCurrent>(task.status));
  }
}

TEST(CollabReviews, RestoreReadsNoFile) {
  Hinge h;
  const std::string r1 = h.r1();
  ASSERT_TRUE(h.handle(requests::Approve{h.review(requests::Review{h.a1, r1})}).has_value());
  const records::Revision first = h.revisions().front();
  // The files go before the review, so a restore that tried to read one of them would fail.
  for (const char* name : {"r1.json", "w1.json", "w2.json"}) fs::remove(h.t.at(name));
  const ReviewView view = h.review(requests::ReviewRestore{first.id});
  EXPECT_TRUE(view.files.empty());
  EXPECT_TRUE(view.returns.empty());
  EXPECT_EQ(view.kind, ReviewKind{review_kinds::Restore{first.id}});
  EXPECT_EQ(view.selection, ReviewSelection{selections::Restore{first.id}});
  const CollabResult approved = h.handle(requests::Approve{view});
  ASSERT_TRUE(approved.has_value()) << describe(approved);
  const auto history = h.revisions();
  // Creation, merge and restore: going back adds a revision and keeps the earlier ones.
  ASSERT_EQ(history.size(), 3U);
  EXPECT_EQ(std::get<replies::Approved>(*approved).revision, history.back().id);
  // The whole model is compared, so the pin must be back at 7800 with nothing else changed.
  EXPECT_EQ(history.back().record.model, first.record.model);
  EXPECT_TRUE(std::holds_alternative<records::Action::Restore>(history.back().record.action));
}

TEST(CollabReviews, BrokenClearanceIsBlocked) {
  Hinge h;
  // A pin of 7990 in the bore of 8000 leaves 10 µm, far below the required 100.
  const std::string r =
      h.returned("w1.json", "\"diameter_um\": 7800", "\"diameter_um\": 7990", "r1.json");
  const CollabResult result = h.handle(requests::Review{h.a1, r});
  ASSERT_FALSE(result.has_value());
  // The refusal comes from the review itself, so there is no view that could be approved.
  ASSERT_TRUE(std::holds_alternative<errors::Blocked>(result.error())) << describe(result);
  const BlockedView& blocked = std::get<errors::Blocked>(result.error()).view;
  EXPECT_EQ(blocked.reason,
            "pin p (7990 µm) and plate a (8000 µm bore) require at least 100 µm diametral "
            "clearance");
  // The same facts as in the sentence, as separate values: pin, plate, pin diameter, bore and
  // minimum clearance.
  EXPECT_EQ(blocked.clearance, (ClearanceError{"p", "a", 7990, 8000, 100}));
  // The assemblies above the pin, whether they hold it directly or through another assembly.
  EXPECT_EQ(blocked.parents, (std::vector<std::string>{"hinge", "knuckle"}));
  EXPECT_EQ(collab_error_text(result.error()), "Blocked: " + blocked.reason);
}

}  // namespace
}  // namespace hv::collaboration
