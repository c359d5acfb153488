/*
 * Drives review, approval and task closing end to end on one small in-memory project. A test
 * issues assignments, which records tasks in the project's state, edits copies of the issued
 * packets, wraps them in a request and compares the review or error with exact values. Approving
 * moves the head and closes tasks in that same state, so the order of assigning, reviewing and
 * approving decides what a later step sees. Where several outcomes must start from one point, the
 * state is copied first.
 */
#include "project/workflow/review.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json_record.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/testing/record_rows.hpp"
#include "project/workflow/assignments.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::workflow {
namespace {

using internal::counting_random;

// One message covers an edited assignment, a wrong version, a revoked task and a task that is
// already closed, so it does not tell these cases apart.
const std::string kUnknown = "unknown, revoked, modified or already merged assignment";

// Root "A" over pin p in plate q (10 µm clearance, 15 µm to spare), plate K and block b.
records::Model review_model() {
  // The bore of 6005 less the pin of 5990 leaves 15 µm where 10 is required, so the pin can grow
  // to 5995 but not to 6000. The component order A, p, q, K, b also matters: tests index p as 1, q
  // as 2 and K as 3.
  return {"A",
          {{"A", records::Shape::Assembly{{"p", "q", "K", "b"}}},
           {"p", records::Shape::Pin{5990, 20000}},
           {"q", records::Shape::Plate{40000, 30000, 8000, 6005}},
           {"K", records::Shape::Plate{20000, 20000, 5000, 3000}},
           {"b", records::Shape::Block{10000, 10000, 10000}}},
          {{"p", "q", 10}}};
}

// A project of `review_model` and the assignments made on it, with fixed ids.
struct Project {
  records::State state = internal::created(review_model());
  // One scripted source serves all assignments of a project, so ids repeat from run to run while
  // later assignments continue the sequence.
  platform::ScriptedRandom random = counting_random(64, 0x40);

  records::Packet assign(std::string_view assignee, std::vector<std::string> parts,
                         bool parallel = false) {
    // Adds the task to `state` in place, so the first call creates tasks[0], which several tests
    // rely on. With `parallel` set, a part already held by another open assignment can be assigned
    // again.
    auto packet = assign_parts(state, assignee, parts, parallel, random);
    EXPECT_TRUE(packet.has_value()) << packet.error().message();
    // A helper that returns a value cannot use ASSERT, so a failed assignment is recorded above
    // and an empty packet lets the test run on without reading a missing value.
    return packet.value_or(records::Packet{});
  }
};

// The packet with the part `id` of it changed by `edit`.
records::Packet returned(records::Packet packet, std::string_view id,
                         const std::function<void(records::Shape&)>& edit) {
  // Works on its own copy, so the issued packet stays usable for other returns, and calls can be
  // nested to edit several parts. An id the packet does not hold leaves it unchanged without a
  // failure.
  for (records::Component& c : packet.parts) {
    if (c.id == id) edit(c.shape);
  }
  return packet;
}

// These editors change one dimension and keep the rest. The part must already have the named kind
// of shape, since std::get throws on another one.
auto pin_diameter(std::uint32_t um) {
  return [um](records::Shape& s) { std::get<records::Shape::Pin>(s).diameter_um = um; };
}
auto plate_width(std::uint32_t um) {
  return [um](records::Shape& s) { std::get<records::Shape::Plate>(s).width_um = um; };
}
auto plate_bore(std::uint32_t um) {
  return [um](records::Shape& s) { std::get<records::Shape::Plate>(s).bore_um = um; };
}
auto block_width(std::uint32_t um) {
  return [um](records::Shape& s) { std::get<records::Shape::Block>(s).width_um = um; };
}

// An unknown id fails the test but still yields 0, so callers that index with the result need a
// state with at least one task.
std::size_t find_task_index(const records::State& state, std::string_view id) {
  for (std::size_t i = 0; i < state.tasks.size(); ++i) {
    if (state.tasks[i].assignment.id == id) return i;
  }
  ADD_FAILURE() << "no task " << id;
  return 0;
}

ReviewRequest single(records::Packet p) { return ReviewRequest::Single{std::move(p)}; }
// Keeps the order given and does not check the count, so tests can build requests that the review
// must refuse.
ReviewRequest combined(std::vector<records::Packet> p) {
  return ReviewRequest::Combined{std::move(p)};
}

// Reviews and approves `request` by "owner"; the review.
Review approved(records::State& state, const ReviewRequest& request) {
  auto r = review(state, "owner", request);
  EXPECT_TRUE(r.has_value()) << r.error().message();
  if (!r) return {};
  // Approval repeats the review on the same state, so the digest just obtained matches as long as
  // nothing changes the state in between. On success `state` has the tasks closed and, unless the
  // review is identical, a new head.
  auto head = approve(state, "owner", request, r->approval);
  EXPECT_TRUE(head.has_value()) << head.error().message();
  return *r;
}

TEST(ProjectReview, SinglePlateWidth) {
  Project project;
  const records::Packet issued = project.assign("bob", {"K"});
  const records::Packet back = returned(issued, "K", plate_width(21000));
  const auto r = review(project.state, "owner", single(back));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const records::Shape old_k = records::Shape::Plate{20000, 20000, 5000, 3000};
  const records::Shape new_k = records::Shape::Plate{21000, 20000, 5000, 3000};
  // A difference lists the values at the base, at the head and in the proposal. Base and head
  // agree here because nothing was merged since K was issued.
  EXPECT_EQ(r->differences, (std::vector<records::Difference>{{"K", old_k, old_k, new_k}}));
  // K takes part in no declared fit, so its new width is reported as unchecked instead of being
  // refused.
  EXPECT_EQ(r->unchecked, std::vector<std::string>{"K.width_um"});
  EXPECT_FALSE(r->identical);
  EXPECT_EQ(r->note,
            "Only declared pin and bore pairs are checked. Other fits, interference and mates are "
            "unchecked.");
  EXPECT_EQ(r->head, project.state.history.head.id);
  EXPECT_EQ(r->reviewer, "owner");
  EXPECT_EQ(r->affected_assemblies, std::set<std::string>{"A"});
  EXPECT_TRUE(r->base_interfaces.empty());
  EXPECT_TRUE(r->head_interfaces.empty());
  // The fit of p and q is listed although K does not touch it, whereas the base and head lists
  // above stay empty.
  EXPECT_EQ(r->proposed_interfaces,
            (std::vector<records::Interface>{{{"p", "q", 10}, 5990, 6005}}));
  EXPECT_FALSE(r->merged_model.has_value());
  // The digest is taken over the packet as returned, with the new width, not over the packet as
  // issued.
  EXPECT_EQ(r->action, records::Action(records::Action::Merge{
                           issued.assignment, {}, records::proposal_digest(back)}));
  EXPECT_EQ(r->proposed.record.parent, project.state.history.head.id);
  // The approval serves both as the digest the approver must present and as the id of the new
  // revision, which is why the head's id and the Merged status below carry it too.
  EXPECT_EQ(r->proposed.id, r->approval);
  EXPECT_EQ(r->approval, records::record_digest(records::DigestKind::revision, r->proposed.record));

  const records::State before = project.state;
  const auto head = approve(project.state, "owner", single(back), r->approval);
  ASSERT_TRUE(head.has_value()) << head.error().message();
  EXPECT_EQ(*head, r->approval);
  EXPECT_EQ(project.state.history.head, r->proposed);
  // The replaced head moves into `previous`, which then holds just the project's first revision.
  EXPECT_EQ(project.state.history.previous.size(), 1u);
  EXPECT_EQ(project.state.tasks[0].status, records::Status(records::Status::Merged{r->approval}));
  EXPECT_TRUE(records::verify_state(project.state).has_value());
  // The return cannot be taken in twice.
  EXPECT_EQ(review(project.state, "owner", single(back)).error().message(), kUnknown);
}

TEST(ProjectReview, DeclaredFitsAreChecked) {
  Project project;
  const records::Packet issued = project.assign("bob", {"p"});
  // The limit is inclusive: 6005 - 5995 = 10 µm, exactly the clearance the fit requires.
  const auto fine =
      review(project.state, "owner", single(returned(issued, "p", pin_diameter(5995))));
  ASSERT_TRUE(fine.has_value()) << fine.error().message();
  // The diameter is covered by the fit of p and q, so a change to it is not listed as unchecked.
  EXPECT_TRUE(fine->unchecked.empty());
  EXPECT_EQ(fine->base_interfaces, (std::vector<records::Interface>{{{"p", "q", 10}, 5990, 6005}}));
  EXPECT_EQ(fine->head_interfaces, fine->base_interfaces);
  EXPECT_EQ(fine->proposed_interfaces,
            (std::vector<records::Interface>{{{"p", "q", 10}, 5995, 6005}}));

  // The pin's length is no fit's business.
  const auto longer =
      review(project.state, "owner", single(returned(issued, "p", [](records::Shape& s) {
               // Both dimensions change, but only the length is expected as unchecked, so coverage
               // is decided by dimension and not by part.
               std::get<records::Shape::Pin>(s) = {5995, 21000};
             })));
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(longer->unchecked, std::vector<std::string>{"p.length_um"});

  // 6005 - 6000 leaves 5 µm, below the required 10, so the merged model fails validation and no
  // review comes back.
  const auto blocked =
      review(project.state, "owner", single(returned(issued, "p", pin_diameter(6000))));
  ASSERT_FALSE(blocked.has_value());
  ASSERT_NE(blocked.error().get_if<records::ProjectError::Blocked>(), nullptr);
  // The whole text is fixed, including the escaped µ and dash. The contributors stay empty because
  // this is a single return; a combined review fills them in.
  EXPECT_EQ(blocked.error().message(),
            "pin p (6000 \u00b5m) and plate q (6005 \u00b5m bore) require at least 10 \u00b5m "
            "diametral clearance \u2014 affected assemblies {\"A\"}, dimensions [Difference { id: "
            "\"p\", base: Pin { diameter_um: 5990, length_um: 20000 }, head: Pin { diameter_um: "
            "5990, length_um: 20000 }, proposed: Pin { diameter_um: 6000, length_um: 20000 } }], "
            "contributors by part {}");
}

TEST(ProjectReview, Refusals) {
  Project project;
  const records::Packet bob = project.assign("bob", {"b", "K"});
  const records::Packet carol = project.assign("carol", {"p"});
  const records::Packet dave = project.assign("dave", {"q"});
  // This return has a real change, so a row built from it is refused for its own edit and not for
  // lack of changes.
  const records::Packet changed = returned(bob, "K", plate_width(21000));
  // Copied after all three assignments, so it differs from the project's state only in the status
  // of bob's task.
  records::State revoked = project.state;
  revoked.tasks[0].status = records::Status::Revoked{};

  // Starts from a fresh copy of `changed` at each call, so edits do not carry over from row to
  // row.
  auto with = [&](const std::function<void(records::Packet&)>& edit) {
    records::Packet p = changed;
    edit(p);
    return p;
  };
  const records::Component& bob_b = bob.parts[1];  // the model's order: K, then b
  // Rows below erase or reshape parts[1] and expect "b" in the error, so a different order would
  // make them test the wrong part.
  ASSERT_EQ(bob_b.id, "b");
  struct RefusalRow {
    std::string_view name;
    const records::State* state;
    std::string reviewer;
    ReviewRequest request;
    std::string error;
  };
  // The row with the bad reviewer also has too few returns and expects the reviewer error, which
  // fixes the order of those two checks. The digests and ids in a restore row are compared before
  // any merging matters: restoring the head itself counts as no change.
  const RefusalRow rows[] = {
      {"unchanged return", &project.state, "owner", single(bob), "no proposed changes"},
      {"parallel_with edited", &project.state, "owner", single(with([](records::Packet& p) {
         p.assignment.parallel_with.push_back({"x", "y"});
       })),
       kUnknown},
      {"base edited", &project.state, "owner",
       single(with([](records::Packet& p) { p.assignment.base = std::string(64, '0'); })),
       kUnknown},
      {"revoked task", &revoked, "owner", single(changed), kUnknown},
      {"version 2", &project.state, "owner",
       single(with([](records::Packet& p) { p.version = 2; })), kUnknown},
      {"interfaces edited", &project.state, "owner", single(with([](records::Packet& p) {
         // The added entry matches the model's real fit, yet it is refused: K and b touch no fit,
         // so the list was issued empty and has to come back that way.
         p.interfaces.push_back({{"p", "q", 10}, 5990, 6005});
       })),
       "assignment interfaces are read-only"},
      {"part dropped", &project.state, "owner",
       single(with([](records::Packet& p) { p.parts.erase(p.parts.begin() + 1); })),
       "out of scope, missing, duplicate or changed definition type: {\"b\"}"},
      {"part of another assignment", &project.state, "owner",
       single(with([&](records::Packet& p) { p.parts.push_back(carol.parts[0]); })),
       "out of scope, missing, duplicate or changed definition type: {\"p\"}"},
      {"part listed twice", &project.state, "owner",
       single(with([&](records::Packet& p) { p.parts.push_back(bob_b); })),
       "out of scope, missing, duplicate or changed definition type: {\"b\"}"},
      {"block turned into a plate", &project.state, "owner", single(with([](records::Packet& p) {
         // The id and the number of parts remain right; the change of kind alone puts b out of
         // scope.
         p.parts[1].shape = records::Shape::Plate{10000, 10000, 10000, 100};
       })),
       "out of scope, missing, duplicate or changed definition type: {\"b\"}"},
      {"several offenders, each once", &project.state, "owner",
       single(with([&](records::Packet& p) {
         // Bob was given K and b. K is missing, p and q belong to others, and b is in order, so it
         // is not named. The second q adds no second entry, and the ids come out sorted with
         // capitals first.
         p.parts = {carol.parts[0], dave.parts[0], dave.parts[0], bob_b};
       })),
       "out of scope, missing, duplicate or changed definition type: {\"K\", \"p\", \"q\"}"},
      {"one combined return", &project.state, "owner", combined({records::Packet{}}),
       "select 2\u201332 returns for combined review"},
      {"33 combined returns", &project.state, "owner", combined(std::vector<records::Packet>(33)),
       "select 2\u201332 returns for combined review"},
      {"invalid reviewer", &project.state, "bad id", combined({records::Packet{}}),
       "invalid reviewer"},
      {"restore of an unknown revision", &project.state, "owner",
       ReviewRequest::Restore{std::string(64, '0')}, "unknown revision"},
      {"restore of the head", &project.state, "owner",
       ReviewRequest::Restore{project.state.history.head.id}, "no proposed changes"},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = review(*row.state, row.reviewer, row.request);
    // Stops the test before error() is read from a result that holds a review.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), row.error);
  }
}

TEST(ProjectReview, ParallelReturnsSharingAPart) {
  Project project;
  const records::Packet bob = project.assign("bob", {"p"});
  // Bob already holds p, so Carol can get it only as a parallel assignment, and hers then names
  // his as a peer. His own assignment still matches its task, as his return is accepted further
  // down.
  const records::Packet carol = project.assign("carol", {"p", "q"}, true);
  ASSERT_EQ(carol.assignment.parallel_with,
            (std::vector<records::Peer>{{bob.assignment.id, "bob"}}));
  const records::Packet bob_back = returned(bob, "p", pin_diameter(5995));

  // Carol leaves p at its issued value, yet the pair is refused: overlap is judged by the parts
  // assigned, not by the parts changed.
  EXPECT_EQ(
      review(project.state, "owner", combined({bob_back, returned(carol, "q", plate_bore(6010))}))
          .error()
          .message(),
      "duplicate or overlapping assignment in combined review");

  // Bob's merge is made on a copy, which becomes the common starting point of the rows below.
  records::State after_bob = project.state;
  approved(after_bob, single(bob_back));

  struct SecondRow {
    std::string_view name;
    records::Packet back;
    bool merges;
  };
  // Carol's base has p at 5990 and the head now has 5995. A proposal of 5995 equals the head and
  // one of 5990 equals the base, so both merge; 5980 differs from both and conflicts.
  const SecondRow rows[] = {
      {"same value as the first",
       returned(returned(carol, "p", pin_diameter(5995)), "q", plate_bore(6010)), true},
      {"shared part left alone", returned(carol, "q", plate_bore(6010)), true},
      {"another value", returned(carol, "p", pin_diameter(5980)), false},
  };
  for (const SecondRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = review(after_bob, "owner", single(row.back));
    if (row.merges) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      // In the row that leaves p alone Carol still sends 5990, so finding 5995 here shows that an
      // untouched part does not undo the head's change.
      EXPECT_EQ(r->proposed.record.model.components[1].shape,
                (records::Shape(records::Shape::Pin{5995, 20000})));
      EXPECT_EQ(r->proposed.record.model.components[2].shape,
                (records::Shape(records::Shape::Plate{40000, 30000, 8000, 6010})));
      continue;
    }
    ASSERT_FALSE(r.has_value());
    const auto* divergent = r.error().get_if<records::ProjectError::Divergent>();
    ASSERT_NE(divergent, nullptr) << r.error().message();
    ASSERT_EQ(divergent->conflicts.size(), 1u);
    const records::Conflict& c = divergent->conflicts[0];
    // The digests are taken from the conflict itself, so this comparison fixes just the wording
    // and layout; the values are checked next.
    EXPECT_EQ(r.error().message(),
              "divergent edits to [Conflict { id: \"p\", base: \"" + c.base + "\", head: \"" +
                  c.head + "\", proposal: \"" + c.proposal +
                  "\" }] \u2014 compare with head and submit a revised proposal");
    // Computes the three digests independently: SHA-256 over a prefix, the word shape and compact
    // JSON, with zero bytes between them. Key order and separators must match the C++ side byte
    // for byte. The loop runs in the order base 5990, head 5995, proposal 5980, and the test needs
    // Python 3 at this path.
    const auto python = records::internal::command_output(
        "/usr/bin/python3 -c 'import hashlib, json\n"
        "for d in (5990, 5995, 5980):\n"
        "  t = json.dumps({\"kind\": \"pin\", \"diameter_um\": d, \"length_um\": 20000}, "
        "separators=(\",\", \":\"))\n"
        "  print(hashlib.sha256(b\"halvermoss/project/v1\\0shape\\0\" + t.encode()).hexdigest())'");
    ASSERT_TRUE(python.has_value());
    EXPECT_EQ(*python, c.base + "\n" + c.head + "\n" + c.proposal + "\n");
  }
}

TEST(ProjectReview, CombinedReviews) {
  Project project;
  const records::Packet bob = project.assign("bob", {"p"});
  const records::Packet carol = project.assign("carol", {"q"});
  const records::Packet dave = project.assign("dave", {"K"});
  // Eve's assignment overlaps the other three, which is allowed while it is open; overlap is
  // refused only between returns in one combined request.
  const records::Packet eve = project.assign("eve", {"p", "q", "K"}, true);

  // Returns of one base: that base's interfaces, no return bases.
  const auto one_base = review(
      project.state, "owner",
      combined({returned(dave, "K", plate_width(21000)), returned(bob, "p", pin_diameter(5995))}));
  ASSERT_TRUE(one_base.has_value()) << one_base.error().message();
  EXPECT_EQ(one_base->base_interfaces,
            (std::vector<records::Interface>{{{"p", "q", 10}, 5990, 6005}}));
  EXPECT_TRUE(one_base->returns.empty());
  EXPECT_EQ(one_base->merged_model, one_base->proposed.record.model);
  const auto* set = std::get_if<records::Action::MergeSet>(&one_base->action);
  ASSERT_NE(set, nullptr);
  // Must stop on a wrong count, because the next check indexes both entries.
  ASSERT_EQ(set->returns.size(), 2u);
  // Review order is assignment id order, whatever the request's order.
  EXPECT_LT(set->returns[0].assignment.id, set->returns[1].assignment.id);

  // A blocked combined review names who changed what.
  const auto blocked = review(
      project.state, "owner",
      combined({returned(bob, "p", pin_diameter(6000)), returned(dave, "K", plate_width(21000))}));
  ASSERT_FALSE(blocked.has_value());
  const auto* b = blocked.error().get_if<records::ProjectError::Blocked>();
  ASSERT_NE(b, nullptr) << blocked.error().message();
  // Dave is named although K plays no part in the failing clearance: the map covers the changed
  // parts, not just those of the broken fit.
  EXPECT_EQ(b->contributors, (std::map<std::string, std::string>{{"K", "dave"}, {"p", "bob"}}));
  EXPECT_TRUE(blocked.error().message().ends_with(
      "contributors by part {\"K\": \"dave\", \"p\": \"bob\"}"));

  // Eve's values become the head; the three others then return the same values.
  const records::Shape new_p = records::Shape::Pin{5995, 20000};
  const records::Shape new_q = records::Shape::Plate{40000, 30000, 8000, 6010};
  const records::Shape new_k = records::Shape::Plate{21000, 20000, 5000, 3000};
  // Replaces the whole shape, so the later returns match the head in every dimension.
  auto set_to = [](const records::Shape& v) { return [v](records::Shape& s) { s = v; }; };
  // Closes Eve's task alone; the tasks of bob, carol and dave stay open with their old base.
  approved(project.state,
           single(returned(returned(returned(eve, "p", set_to(new_p)), "q", set_to(new_q)), "K",
                           set_to(new_k))));
  const std::string head = project.state.history.head.id;
  const ReviewRequest three =
      combined({returned(carol, "q", set_to(new_q)), returned(bob, "p", set_to(new_p)),
                returned(dave, "K", set_to(new_k))});
  const auto same = review(project.state, "owner", three);
  ASSERT_TRUE(same.has_value()) << same.error().message();
  // The proposals differ from their base, so this is not refused as unchanged, but the merged
  // model equals the head.
  EXPECT_TRUE(same->identical);
  EXPECT_EQ(same->approval,
            records::record_digest(records::DigestKind::identical, same->proposed.record));
  const auto before_previous = project.state.history.previous.size();
  // An identical review creates no revision, so the result is the existing head's id and not the
  // approval digest.
  ASSERT_EQ(approve(project.state, "owner", three, same->approval).value(), head);
  EXPECT_EQ(project.state.history.head.id, head);
  EXPECT_EQ(project.state.history.previous.size(), before_previous);
  for (const records::Contribution& c : std::get<records::Action::MergeSet>(same->action).returns) {
    SCOPED_TRACE(c.assignment.assignee);
    EXPECT_TRUE(c.already_current);
    // Looked up by id because contributions are in id order, which need not be the order in which
    // tasks were assigned.
    const records::Task& task =
        project.state.tasks[find_task_index(project.state, c.assignment.id)];
    // The status keeps the unchanged head, the reviewer, this return's own proposal digest and the
    // approval shared by all three.
    EXPECT_EQ(task.status, records::Status(records::Status::AlreadyCurrent{
                               head, "owner", c.proposal, same->approval}));
  }
}

TEST(ProjectReview, ReturnsOfDifferentBases) {
  Project project;
  const records::Packet bob = project.assign("bob", {"p"});
  const records::Packet dave = project.assign("dave", {"b"});
  // Moves the head between the two assignments, so Carol's K is issued from a later revision than
  // Bob's p.
  approved(project.state, single(returned(dave, "b", block_width(11000))));
  const records::Packet carol = project.assign("carol", {"K"});
  ASSERT_NE(carol.assignment.base, bob.assignment.base);
  const auto r = review(
      project.state, "owner",
      combined({returned(carol, "K", plate_width(21000)), returned(bob, "p", pin_diameter(5995))}));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  // Without a common base there is no single list to show, so each return carries its own base and
  // interfaces instead.
  EXPECT_TRUE(r->base_interfaces.empty());
  std::vector<ReturnBase> expected = {
      {bob.assignment.id, bob.assignment.base, bob.interfaces},
      {carol.assignment.id, carol.assignment.base, carol.interfaces}};
  // Returns are reported in order of assignment id, which the order of the assign calls does not
  // settle.
  if (expected[1].assignment < expected[0].assignment) std::swap(expected[0], expected[1]);
  EXPECT_EQ(r->returns, expected);
  EXPECT_EQ(r->head_interfaces, (std::vector<records::Interface>{{{"p", "q", 10}, 5990, 6005}}));
}

TEST(ProjectReview, Restore) {
  Project project;
  const std::string first = project.state.history.head.id;
  // A copy is needed, since the head is about to be replaced and this model is compared with the
  // restored one at the end.
  const records::Model first_model = project.state.history.head.record.model;
  const records::Packet bob = project.assign("bob", {"p", "K"});
  approved(project.state,
           single(returned(returned(bob, "K", plate_width(21000)), "p", pin_diameter(5995))));
  // Refers into the current head, so it is used only before the approval below replaces that head.
  const records::Model& head_model = project.state.history.head.record.model;

  const ReviewRequest restore = ReviewRequest::Restore{first};
  const auto r = review(project.state, "owner", restore);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->action, records::Action(records::Action::Restore{first}));
  // A restore has no assignment base, so the head's value stands in both places and the old
  // revision supplies the proposal. Index 1 is p and 3 is K, in the head's order.
  EXPECT_EQ(r->differences,
            (std::vector<records::Difference>{
                {"p", head_model.components[1].shape, head_model.components[1].shape,
                 first_model.components[1].shape},
                {"K", head_model.components[3].shape, head_model.components[3].shape,
                 first_model.components[3].shape}}));
  EXPECT_EQ(r->unchecked, std::vector<std::string>{"K.width_um"});
  // Shows the head's pin of 5995, not the 5990 that the restore brings back.
  EXPECT_EQ(r->base_interfaces, (std::vector<records::Interface>{{{"p", "q", 10}, 5995, 6005}}));
  EXPECT_TRUE(r->returns.empty());
  const auto tasks = project.state.tasks;
  const auto head = approve(project.state, "owner", restore, r->approval);
  ASSERT_TRUE(head.has_value()) << head.error().message();
  EXPECT_EQ(*head, r->approval);
  // The old values return in a new revision on top of the history; the head does not go back to
  // the old id.
  EXPECT_EQ(project.state.history.head.record.model, first_model);
  // A restore covers no assignment, so the tasks stay as they were, including bob's merged one.
  EXPECT_EQ(project.state.tasks, tasks);
  // The head now holds the same values as the first revision, so nothing is left to restore.
  EXPECT_EQ(review(project.state, "owner", restore).error().message(), "no proposed changes");
}

TEST(ProjectReview, ApprovalAgainstAMovedHeadIsStale) {
  Project project;
  const records::Packet bob = project.assign("bob", {"K"});
  const records::Packet carol = project.assign("carol", {"b"});
  const ReviewRequest bob_back = single(returned(bob, "K", plate_width(21000)));
  const auto early = review(project.state, "owner", bob_back);
  ASSERT_TRUE(early.has_value());
  // Carol's b does not conflict with K, so Bob's return stays mergeable, but the proposed record
  // names its parent and the new head gives it another digest.
  approved(project.state, single(returned(carol, "b", block_width(11000))));
  const records::State before = project.state;
  const auto late = approve(project.state, "owner", bob_back, early->approval);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().message(),
            "approval does not match the current head, reviewer and proposed result \u2014 "
            "review again");
  // A refused approval must leave tasks, history and drafts as they were.
  EXPECT_EQ(project.state, before);
  // Another reviewer than the one who reviewed is stale too.
  const auto now = review(project.state, "owner", bob_back);
  ASSERT_TRUE(now.has_value());
  // The digest is fresh and the head has not moved, so the different reviewer alone makes it
  // stale.
  EXPECT_EQ(approve(project.state, "other", bob_back, now->approval).error(),
            records::ProjectError(records::ProjectError::StaleApproval{}));
  EXPECT_EQ(project.state, before);
}

TEST(ProjectReview, CloseTaskRemovesTheAssignmentsDrafts) {
  Project project;
  const records::Packet bob = project.assign("bob", {"K"});
  // Drafts are matched by assignment id, so the second entry must survive the closing of Bob's
  // task.
  project.state.drafts = {{bob.assignment.id, records::Shape::Block{1, 1, 1}},
                          {"other", records::Shape::Block{2, 2, 2}}};
  // Four different values, so the Merged status below can only have taken its "r" from the
  // revision field.
  const ApprovalContext context{"h", "owner", "a", "r"};
  records::State unknown = project.state;
  EXPECT_EQ(close_task(unknown, context, "nothing", "p", false).error().message(), kUnknown);
  // An unknown assignment must leave the state untouched, drafts included.
  EXPECT_EQ(unknown, project.state);
  ASSERT_TRUE(close_task(project.state, context, bob.assignment.id, "p", false));
  EXPECT_EQ(project.state.tasks[0].status, records::Status(records::Status::Merged{"r"}));
  EXPECT_EQ(project.state.drafts,
            (std::vector<records::Draft>{{"other", records::Shape::Block{2, 2, 2}}}));
  // Asking for the already-current outcome does not help either: a merged task is no longer open,
  // so a second closing is refused.
  EXPECT_EQ(close_task(project.state, context, bob.assignment.id, "p", true).error().message(),
            kUnknown);
}

}  // namespace
}  // namespace hv::workflow
