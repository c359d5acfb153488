/*
 * Runs start_draft over a small two-revision model, then carries one of its results through review
 * and approve. Each test starts from a state built by a helper in the file and reads the outcome
 * from the returned state, since start_draft takes its input as const. The table test pairs each
 * refusal with its message, and the size test measures a trial packet first so that it can aim a
 * second one just under kPacketSizeLimit.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "project/workflow/assignments.hpp"
#include "project/workflow/review.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::workflow {
namespace {

using internal::counting_random;

// Root "A" over pin p in plate q, plate K and block b; the head changed p and K since the first
// revision, whose id `first` keeps.
struct Drafting {
  records::State state;
  std::string first;
};

Drafting drafting() {
  records::Model model{"A",
                       {{"A", records::Shape::Assembly{{"p", "q", "K", "b", "c"}}},
                        {"p", records::Shape::Pin{5990, 20000}},
                        {"q", records::Shape::Plate{40000, 30000, 8000, 6005}},
                        {"K", records::Shape::Plate{20000, 20000, 5000, 3000}},
                        {"b", records::Shape::Block{10000, 10000, 10000}},
                        {"c", records::Shape::Block{3000, 3000, 3000}}},
                       {{"p", "q", 10}}};
  Drafting d{internal::created(model), {}};
  // Read before the advance below, which puts a new revision at the head; afterwards this id names
  // the older revision that the "older revision" rows draft from.
  d.first = d.state.history.head.id;
  // The indices follow the component list above: 1 is p and 3 is K. Index 2 is a Plate as well, so
  // reordering the list could change q without any type error. The new diameter keeps the declared
  // fit exact: 6005 - 5995 = 10.
  std::get<records::Shape::Pin>(model.components[1].shape).diameter_um = 5995;
  std::get<records::Shape::Plate>(model.components[3].shape).width_um = 21000;
  EXPECT_TRUE(d.state.history.advance(internal::child_revision(d.state.history, model)));
  // "zz" is reserved although no component has that id, which lets a row get past the reservation
  // check and fail on the model lookup. "c" is alone in res-2, so drafting it empties that
  // reservation.
  d.state.reservations = {{"res-1", "dana", {"K", "b", "q", "zz"}}, {"res-2", "erin", {"c"}}};
  return d;
}

TEST(FirstDrafts, Table) {
  const Drafting d = drafting();
  const std::string head = d.state.history.head.id;
  // b assigned to bob before it was reserved.
  records::State held = d.state;
  held.reservations.clear();
  {
    auto random = counting_random(1, 0x90);
    ASSERT_TRUE(assign_parts(held, "bob", std::vector<std::string>{"b"}, false, random));
  }
  // Now b is both reserved in res-1 and held by bob's open task. start_draft's own checks pass,
  // and the refusal comes from assign_parts.
  held.reservations = d.state.reservations;
  const std::string invalid_draft = "change a valid dimension before starting work";
  const std::string unknown = "unknown, revoked, modified or already merged assignment";
  struct DraftRow {
    std::string_view name;
    const records::State* state;
    std::string reservation;
    std::string part;
    std::string from;
    records::Shape draft;
    std::string error;  // empty: accepted
  };
  // The older-revision rows differ in what moved since d.first. Nothing about b did, so it is
  // accepted; K went from width 20000 to 21000; q kept its own values, but its pin p went from
  // 5990 to 5995, so only the comparison of fits can catch it.
  const DraftRow rows[] = {
      {"the head's value", &d.state, "res-1", "b", head, records::Shape::Block{10000, 10000, 10000},
       invalid_draft},
      {"another kind", &d.state, "res-1", "b", head,
       records::Shape::Plate{10000, 10000, 10000, 100}, invalid_draft},
      {"invalid dimension", &d.state, "res-1", "b", head, records::Shape::Block{0, 10000, 10000},
       invalid_draft},
      {"from the head", &d.state, "res-1", "b", head, records::Shape::Block{11000, 10000, 10000},
       ""},
      {"older revision, same part and fits", &d.state, "res-1", "b", d.first,
       records::Shape::Block{11000, 10000, 10000}, ""},
      {"older revision, part changed", &d.state, "res-1", "K", d.first,
       records::Shape::Plate{22000, 20000, 5000, 3000},
       "the part changed on main \u2014 refresh and confirm your draft"},
      {"older revision, mating pin changed", &d.state, "res-1", "q", d.first,
       records::Shape::Plate{41000, 30000, 8000, 6005},
       "a declared fit changed on main \u2014 refresh and confirm your draft"},
      {"unknown revision", &d.state, "res-1", "b", std::string(64, '0'),
       records::Shape::Block{11000, 10000, 10000}, "unknown revision"},
      {"unknown reservation", &d.state, "res-9", "b", head,
       records::Shape::Block{11000, 10000, 10000}, unknown},
      {"part not reserved there", &d.state, "res-2", "b", head,
       records::Shape::Block{11000, 10000, 10000}, unknown},
      {"reserved part not in the model", &d.state, "res-1", "zz", head,
       records::Shape::Block{11000, 10000, 10000}, "missing component \"zz\""},
      {"part held by an open task", &held, "res-1", "b", head,
       records::Shape::Block{11000, 10000, 10000},
       "already assigned (component, assignee): [(\"b\", \"bob\")]"},
  };
  for (const DraftRow& row : rows) {
    SCOPED_TRACE(row.name);
    const records::State before = *row.state;
    auto random = counting_random(1, 0x20);
    const auto started =
        start_draft(*row.state, row.reservation, row.part, row.from, row.draft, random);
    // Checked for accepted and refused rows alike: the new task, draft and reservations may appear
    // only in started->state.
    EXPECT_EQ(*row.state, before);
    if (!row.error.empty()) {
      ASSERT_FALSE(started.has_value());
      EXPECT_EQ(started.error().message(), row.error);
      continue;
    }
    ASSERT_TRUE(started.has_value()) << started.error().message();
    const records::State& s = started->state;
    ASSERT_EQ(s.tasks.size(), before.tasks.size() + 1);
    const records::Assignment& a = s.tasks.back().assignment;
    EXPECT_EQ(a.assignee, "dana");
    EXPECT_EQ(a.parts, std::vector<std::string>{row.part});
    // This holds for the row drafted from d.first too: `from` only decides whether the draft is
    // allowed, and the task is still based on the head.
    EXPECT_EQ(a.base, head);
    EXPECT_EQ(started->packet.assignment, a);
    EXPECT_EQ(started->packet.parts, (std::vector<records::Component>{{row.part, row.draft}}));
    EXPECT_EQ(s.drafts, (std::vector<records::Draft>{{a.id, row.draft}}));
    // res-1 began as K, b, q and zz. The fixed expectation works because both accepted rows draft
    // b; an accepted row for another part would need its own set.
    EXPECT_EQ(s.reservations[0].parts, (std::set<std::string>{"K", "q", "zz"}));
    EXPECT_EQ(s.reservations.size(), 2u);
  }
}

TEST(FirstDrafts, LastPartTakesTheReservationAndTheReturnCarriesTheDraft) {
  const Drafting d = drafting();
  auto random = counting_random(1, 0x20);
  const records::Shape draft = records::Shape::Block{4000, 3000, 3000};
  const auto started = start_draft(d.state, "res-2", "c", d.state.history.head.id, draft, random);
  ASSERT_TRUE(started.has_value()) << started.error().message();
  // A mutable copy, because approve changes the state it is given, while started->packet stays as
  // issued and serves as the return.
  records::State state = started->state;
  ASSERT_EQ(state.reservations.size(), 1u);
  EXPECT_EQ(state.reservations[0].id, "res-1");

  // The base keeps the old value: the untouched work file proposes the draft.
  const records::Assignment& a = state.tasks.back().assignment;
  EXPECT_EQ(build_packet(state, a).value().parts,
            (std::vector<records::Component>{{"c", records::Shape::Block{3000, 3000, 3000}}}));
  const ReviewRequest request = ReviewRequest::Single{started->packet};
  const auto r = review(state, "owner", request);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const records::Shape old_c = records::Shape::Block{3000, 3000, 3000};
  // The three shapes are the base, head and proposed values. The first two are equal because c is
  // the same in both revisions.
  EXPECT_EQ(r->differences, (std::vector<records::Difference>{{"c", old_c, old_c, draft}}));

  // Approval closes the task and drops its draft.
  ASSERT_TRUE(approve(state, "owner", request, r->approval).has_value());
  EXPECT_TRUE(state.drafts.empty());
  // A merge that changes the head gives the new revision the approval digest as its id, so the
  // Merged status holds that same text.
  EXPECT_EQ(state.tasks.back().status, records::Status(records::Status::Merged{r->approval}));
}

// Pin p in plate q under root r, with `fits` declared fits of p in q, the first `wide` of them
// with a two-digit clearance.
records::State many_fits(std::size_t fits, std::size_t wide) {
  records::Model m{"r",
                   {{"r", records::Shape::Assembly{{"p", "q"}}},
                    {"p", records::Shape::Pin{5990, 20000}},
                    {"q", records::Shape::Plate{40000, 30000, 8000, 6005}}},
                   {}};
  m.fits.assign(fits, records::Fit{"p", "q", 1});
  // Going from 1 to 10 adds one digit, so each widened fit lengthens the packet text by one byte.
  // The clearance still holds: 6005 - 5990 = 15.
  for (std::size_t i = 0; i < wide; ++i) m.fits[i].min_clearance_um = 10;
  records::State state = internal::created(m);
  state.reservations = {{"res-1", "dana", {"p"}}};
  return state;
}

TEST(FirstDrafts, OversizedPacketIsRefused) {
  // The packet of p carries every fit as an interface; its text is tuned to 5 bytes under the
  // limit with p's own values, and the draft's values add 11 digits.
  constexpr std::size_t kFits = 6840;
  const records::State trial = many_fits(kFits, 0);
  auto trial_random = counting_random(1);
  // 5991 has as many digits as 5990, so this draft measures the packet at the length it has with
  // p's own values.
  const auto plain = start_draft(trial, "res-1", "p", trial.history.head.id,
                                 records::Shape::Pin{5991, 20000}, trial_random);
  ASSERT_TRUE(plain.has_value()) << plain.error().message();
  const std::size_t size = packet_text(plain->packet).size();
  // Guards the unsigned subtraction below from wrapping; the next check makes sure there are
  // enough fits to widen, as many_fits indexes the first `wide` of them.
  ASSERT_LE(size, kPacketSizeLimit - 5);
  ASSERT_LE(kPacketSizeLimit - 5 - size, kFits);
  // If the trial were 105 bytes under the limit, 100 fits would be widened, leaving the text 5
  // bytes under.
  const records::State state = many_fits(kFits, kPacketSizeLimit - 5 - size);

  struct SizeRow {
    std::string_view name;
    records::Shape draft;
    bool accepted;
  };
  // The second row takes the diameter from 4 digits to 10 and the length from 5 to 10, which is 6
  // + 5 = 11 more. From 5 under the limit, that lands 6 over it.
  const SizeRow rows[] = {
      {"same digits", records::Shape::Pin{5991, 20000}, true},
      {"eleven more digits", records::Shape::Pin{1000000000, 1000000000}, false},
  };
  for (const SizeRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto random = counting_random(1);
    const auto started = start_draft(state, "res-1", "p", state.history.head.id, row.draft, random);
    if (row.accepted) {
      ASSERT_TRUE(started.has_value()) << started.error().message();
      EXPECT_EQ(packet_text(started->packet).size(), kPacketSizeLimit - 5);
    } else {
      ASSERT_FALSE(started.has_value());
      EXPECT_EQ(started.error().message(), "first draft exceeds packet size limit");
    }
  }
}

}  // namespace
}  // namespace hv::workflow
