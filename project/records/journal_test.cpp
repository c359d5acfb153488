/*
 * Checks the journal's operations for both their results and their exact errors. The journal tests
 * start from `created`, directly or through a helper, derive a next revision with `child_revision`
 * and pass it to `advance`, which turns the old head into a `Previous` holding undo values. A
 * child must be built from the journal's current head, because `advance` takes no other parent.
 * Whole revisions kept aside while a journal grows are what `find`, `snapshots` and
 * `convert_legacy` are compared with. The table tests change a fresh copy for each row, so no row
 * sees the change of another.
 */
#include "project/records/journal.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json_record.hpp"
#include "project/records/digest.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::records {
namespace {

using workflow::internal::child_revision;
using workflow::internal::created;
using workflow::internal::small_model;
using workflow::internal::with_pin;

// The one error expected for a broken chain, digest, version or undo value. A model that fails its
// own validation keeps its specific error instead, such as `Clearance` in the tables below.
const ProjectError kHistory = ProjectError::History{};

TEST(ProjectJournal, AdvanceAcceptsOnlyLeafDimensionChanges) {
  struct AdvanceRow {
    std::string_view name;
    std::function<void(Model&)> change;
  };
  // The first row changes nothing at all, since a revision equal to its parent is refused just
  // like one that changes too much.
  const AdvanceRow refused[] = {
      {"model equal to the head's", [](Model&) {}},
      {"children list changed",
       [](Model& m) {
         std::get<Shape::Assembly>(m.components[0].shape).children = {"q", "p", "b"};
       }},
      {"component added",
       [](Model& m) {
         // The block is added both as a component and as a child of the assembly, so the model
         // gains no unattached part and it is the differing component count that stands against
         // it.
         m.components.push_back({"c", Shape::Block{1000, 1000, 1000}});
         std::get<Shape::Assembly>(m.components[0].shape).children.push_back("c");
       }},
      {"component removed",
       [](Model& m) {
         m.components.pop_back();
         std::get<Shape::Assembly>(m.components[0].shape).children.pop_back();
       }},
      {"component moved", [](Model& m) { std::swap(m.components[2], m.components[3]); }},
      {"kind changed",
       [](Model& m) {
         m.components[3].shape = Shape::Plate{10000, 10000, 10000, 100};
       }},
      {"fit clearance changed", [](Model& m) { m.fits[0].min_clearance_um = 5; }},
      {"root changed", [](Model& m) { m.root = "p"; }},
      {"id changed with its value",
       [](Model& m) {
         // The component count, the root and the children list stay as they were. Undo values
         // address components by position, so a position must keep its id for the whole history.
         m.components[3] = {"c", Shape::Block{1, 1, 1}};
       }},
  };
  const State start = created();
  for (const AdvanceRow& row : refused) {
    SCOPED_TRACE(row.name);
    Journal journal = start.history;
    Model model = journal.head.record.model;
    row.change(model);
    // The child is made after the change, so its parent and id fit the changed model and the
    // refusal can only come from comparing the two models.
    const auto advanced = journal.advance(child_revision(journal, model));
    ASSERT_FALSE(advanced.has_value());
    EXPECT_EQ(advanced.error(), kHistory);
    EXPECT_EQ(journal, start.history);
  }

  Journal journal = start.history;
  const Revision old_head = journal.head;
  const Revision next = child_revision(journal, with_pin(journal, 5980));
  ASSERT_TRUE(journal.advance(next).has_value());
  EXPECT_EQ(journal.head, next);
  ASSERT_EQ(journal.previous.size(), 1u);
  const Previous& p = journal.previous[0];
  EXPECT_EQ(p.id, old_head.id);
  EXPECT_EQ(p.by, "alice");
  EXPECT_EQ(p.action, old_head.record.action);
  // The pin at position 1 went from 5990 to 5980. The entry keeps the whole old shape, including
  // the unchanged length of 20000, and has no pair for positions that did not change.
  EXPECT_EQ(p.undo, (std::vector<UndoPair>{{1, Shape::Pin{5990, 20000}}}));
}

TEST(ProjectJournal, AdvanceRefusesAWrongParent) {
  const State start = created();
  struct ParentRow {
    std::string_view name;
    std::optional<std::string> parent;
  };
  const ParentRow rows[] = {{"no parent", std::nullopt}, {"another parent", std::string(64, 'e')}};
  for (const ParentRow& row : rows) {
    SCOPED_TRACE(row.name);
    Journal journal = start.history;
    Revision next = child_revision(journal, with_pin(journal, 5980));
    next.record.parent = row.parent;
    // The parent is part of the digested record, so the id is computed again after it is replaced.
    // The revision then agrees with itself and only its link to the head is wrong.
    next.id = record_digest(DigestKind::revision, next.record);
    EXPECT_EQ(journal.advance(next).error(), kHistory);
    EXPECT_EQ(journal, start.history);
  }
}

TEST(ProjectJournal, FindRebuildsOlderRevisions) {
  const State start = created();
  Journal journal = start.history;
  const Revision first = journal.head;
  // Holds the expected revisions whole and oldest first, while the journal keeps only its head
  // whole. Each child is stored before `advance` makes it the head, so the next one is derived
  // from it.
  std::vector<Revision> made{first};
  for (std::uint32_t d : {5980u, 5970u, 5960u}) {
    made.push_back(child_revision(journal, with_pin(journal, d)));
    ASSERT_TRUE(journal.advance(made.back()).has_value());
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    const auto found = journal.find(made[i].id);
    ASSERT_TRUE(found.has_value()) << found.error().message();
    // The last index is answered by the head itself; the first needs three steps back, from 5960
    // through 5970 and 5980 to the original diameter. Comparing whole revisions also covers
    // parent, author and action, not just the model.
    EXPECT_EQ(*found, made[i]);
  }
  const auto found = journal.find(first.id);
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->record.parent.has_value());
  EXPECT_TRUE(std::holds_alternative<Action::Create>(found->record.action));
  EXPECT_EQ(found->record.model, small_model());

  const auto snapshots = journal.snapshots();
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().message();
  // `made` is in creation order, so this also fixes the order of the list: oldest first, head
  // last.
  EXPECT_EQ(*snapshots, made);
  EXPECT_EQ(journal.find(std::string(64, '0')).error().message(), "unknown revision");
}

TEST(ProjectJournal, OneRevisionJournal) {
  const State state = created();
  const auto snapshots = state.history.snapshots();
  ASSERT_TRUE(snapshots.has_value());
  EXPECT_EQ(*snapshots, std::vector<Revision>{state.history.head});
  EXPECT_EQ(state.history.find(state.history.head.id), state.history.head);
  // An id of the right length, an empty one and a short one give the same error: `find` has no
  // separate refusal for a malformed id.
  for (const std::string& other : {std::string(64, 'a'), std::string(), std::string("x")}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(state.history.find(other).error(), invalid_error("unknown revision"));
  }
  EXPECT_TRUE(verify_state(state).has_value());
}

TEST(ProjectJournal, AlteredPreviousIdFailsItsChecks) {
  State state = created();
  Journal& journal = state.history;
  for (std::uint32_t d : {5980u, 5970u}) {
    ASSERT_TRUE(journal.advance(child_revision(journal, with_pin(journal, d))).has_value());
  }
  ASSERT_TRUE(verify_state(state).has_value());

  // The oldest entry: the chain of ids stays, but the rebuilt record digests to its old id.
  State older = state;
  // Replaces the first character by one that surely differs: '0' becomes '1', anything else
  // becomes '0'. The length stays the same.
  older.history.previous[0].id[0] = older.history.previous[0].id[0] == '0' ? '1' : '0';
  EXPECT_EQ(older.history.find(older.history.previous[0].id).error(), kHistory);
  // `verify_state` still succeeds because it checks only the head and its link to the newest
  // entry. Damage further back shows when a revision is rebuilt, so success here says nothing
  // about the older entries.
  EXPECT_TRUE(verify_state(older).has_value());

  // The newest entry: the head's parent no longer names it.
  State newest = state;
  newest.history.previous[1].id[0] = newest.history.previous[1].id[0] == '0' ? '1' : '0';
  EXPECT_EQ(newest.history.find(newest.history.previous[1].id).error(), kHistory);
  EXPECT_EQ(verify_state(newest).error(), kHistory);
}

TEST(ProjectJournal, VerifyStateTable) {
  State two = created();
  ASSERT_TRUE(two.history.advance(child_revision(two.history, with_pin(two.history, 5980))));
  struct VerifyRow {
    std::string_view name;
    std::function<void(State&)> change;
    std::optional<ProjectError> error;
  };
  const VerifyRow rows[] = {
      {"as made", [](State&) {}, std::nullopt},
      {"version 1", [](State& s) { s.version = 1; }, kHistory},
      {"version 3", [](State& s) { s.version = 3; }, kHistory},
      {"head without parent", [](State& s) { s.history.head.record.parent.reset(); }, kHistory},
      {"head id changed", [](State& s) { s.history.head.id = std::string(64, 'b'); }, kHistory},
      {"head value changed",
       [](State& s) {
         // The id is left alone, so the record no longer digests to it and the result is
         // `History`.
         std::get<Shape::Pin>(s.history.head.record.model.components[1].shape).length_um = 1;
       },
       kHistory},
      {"head model invalid, id recomputed",
       [](State& s) {
         // The bore of `q` is 6005, and 6005 - 6000 = 5 is less than the required 10. The id is
         // computed again so that the digest check passes and validation is reached; with the old
         // id this row would end in `History`.
         std::get<Shape::Pin>(s.history.head.record.model.components[1].shape).diameter_um = 6000;
         s.history.head.id = record_digest(DigestKind::revision, s.history.head.record);
       },
       ProjectError::Clearance{"p", 6000, "q", 6005, 10}},
      {"previous dropped", [](State& s) { s.history.previous.clear(); }, kHistory},
  };
  for (const VerifyRow& row : rows) {
    SCOPED_TRACE(row.name);
    State s = two;
    row.change(s);
    const auto verified = verify_state(s);
    if (row.error) {
      ASSERT_FALSE(verified.has_value());
      EXPECT_EQ(verified.error(), *row.error);
    } else {
      EXPECT_TRUE(verified.has_value()) << verified.error().message();
    }
  }
}

TEST(ProjectJournal, StepBackRefusesBadUndoValues) {
  State state = created();
  ASSERT_TRUE(state.history.advance(child_revision(state.history, with_pin(state.history, 5980))));
  struct UndoRow {
    std::string_view name;
    UndoPair undo;
  };
  // The model has positions 0 to 3, so 4 is the first one outside. Position 1 holds a pin, which a
  // block may not replace. Position 0 does hold an assembly, yet the last row is refused although
  // the kind matches, because assemblies never change between revisions.
  const UndoRow rows[] = {
      {"position outside the model", {4, Shape::Pin{1, 1}}},
      {"another kind", {1, Shape::Block{1, 1, 1}}},
      {"an assembly", {0, Shape::Assembly{{"p", "q", "b"}}}},
  };
  for (const UndoRow& row : rows) {
    SCOPED_TRACE(row.name);
    Journal journal = state.history;
    // Only the undo list is replaced. The entry's id still equals the head's parent, so the step
    // gets past the link check and fails on the undo value.
    journal.previous[0].undo = {row.undo};
    Revision current = journal.head;
    EXPECT_EQ(Journal::step_back(current, journal.previous, 0).error(), kHistory);
    EXPECT_EQ(journal.find(journal.previous[0].id).error(), kHistory);
    EXPECT_EQ(journal.snapshots().error(), kHistory);
  }
}

// A model whose compact text is exactly `bytes` long.
Model model_of_size(std::size_t bytes) {
  Model m = workflow::internal::long_pins(5300);
  const std::size_t size = platform::write_json_compact(m).size();
  // `bytes - size` below is unsigned and would wrap to a huge number if the starting model were
  // already larger than the target.
  EXPECT_LE(size, bytes);
  EXPECT_TRUE(workflow::internal::widen_values(m, bytes - size));
  EXPECT_EQ(platform::write_json_compact(m).size(), bytes);
  return m;
}

TEST(ProjectJournal, SnapshotsAreBoundedByTheHeadSize) {
  // The numbers meet the bound exactly: 1048576 bytes times 128 revisions is 134217728, which is
  // still allowed. One more revision gives 135266304 and is refused.
  auto state = created(model_of_size(1048576));
  Journal& journal = state.history;
  // 127 more revisions, each changing the first pin's diameter (nine digits) without changing
  // its length.
  const std::uint32_t first =
      std::get<Shape::Pin>(journal.head.record.model.components[1].shape).diameter_um;
  // The loop relies on this value: 100000001 to 100000127 all have nine digits, so the compact
  // text keeps its length and the head's size stays at 1048576.
  ASSERT_EQ(first, 100000000u);
  for (std::uint32_t i = 0; i < 127; ++i) {
    Model m = journal.head.record.model;
    std::get<Shape::Pin>(m.components[1].shape).diameter_um = first + 1 + i;
    ASSERT_TRUE(journal.advance(child_revision(journal, std::move(m))).has_value());
  }
  const auto listed = journal.snapshots();
  ASSERT_TRUE(listed.has_value()) << listed.error().message();
  ASSERT_EQ(listed->size(), 128u);
  EXPECT_EQ(listed->back(), journal.head);
  EXPECT_FALSE(listed->front().record.parent.has_value());

  Model m = journal.head.record.model;
  // Going back to the first diameter is a real change, since the head now has 100000127. It again
  // keeps nine digits, so only the number of revisions grows, from 128 to 129.
  std::get<Shape::Pin>(m.components[1].shape).diameter_um = first;
  ASSERT_TRUE(journal.advance(child_revision(journal, std::move(m))).has_value());
  ASSERT_EQ(platform::write_json_compact(journal.head.record.model).size(), 1048576u);
  EXPECT_EQ(journal.snapshots().error().message(),
            "snapshot list too large \u2014 read individual revisions");
}

Legacy three_revision_legacy() {
  State state = created();
  Journal journal = state.history;
  std::vector<Revision> all{journal.head};
  for (std::uint32_t d : {5980u, 5970u}) {
    all.push_back(child_revision(journal, with_pin(journal, d)));
    EXPECT_TRUE(journal.advance(all.back()).has_value());
  }
  // The task copies the first revision's id here, before the return statement moves the list away.
  Task task{{std::string(32, '1'), all[0].id, "bob", {"b"}, {"A"}, {}}, {}, Status::Open{}};
  return {1, std::move(all), {task}};
}

TEST(ProjectJournal, ConvertLegacyRefusals) {
  const Legacy valid = three_revision_legacy();
  struct LegacyRow {
    std::string_view name;
    std::function<void(Legacy&)> change;
    ProjectError error;
  };
  // Erasing the first entry leaves a revision with a parent in front. Erasing the second leaves
  // the last one naming a parent that is no longer the entry before it.
  const LegacyRow rows[] = {
      {"version 2", [](Legacy& l) { l.version = 2; }, kHistory},
      {"empty history", [](Legacy& l) { l.history.clear(); }, kHistory},
      {"first revision has a parent", [](Legacy& l) { l.history.erase(l.history.begin()); },
       kHistory},
      {"first revision's id wrong", [](Legacy& l) { l.history[0].id = std::string(64, '0'); },
       kHistory},
      {"chain broken", [](Legacy& l) { l.history.erase(l.history.begin() + 1); }, kHistory},
      {"neighbour changes nothing",
       [](Legacy& l) {
         // A journal of just the first entry gives the replacement the right parent and id. The
         // third entry is cut off because its parent was the replaced revision, which would be a
         // second fault in the same row.
         Journal j{l.history[0], {}};
         l.history[1] = child_revision(j, l.history[0].record.model);
         l.history.resize(2);
       },
       kHistory},
      {"neighbour changes a fit",
       [](Legacy& l) {
         Journal j{l.history[0], {}};
         Model m = l.history[0].record.model;
         m.fits[0].min_clearance_um = 5;
         l.history[1] = child_revision(j, m);
         l.history.resize(2);
       },
       kHistory},
      {"a later revision's model invalid",
       [](Legacy& l) {
         Journal j{l.history[0], {}};
         // 6000 leaves 5 of the required 10 in the bore of 6005. The validation error is passed on
         // unchanged rather than turned into `History`.
         l.history[1] = child_revision(j, with_pin(j, 6000));
         l.history.resize(2);
       },
       ProjectError::Clearance{"p", 6000, "q", 6005, 10}},
  };
  for (const LegacyRow& row : rows) {
    SCOPED_TRACE(row.name);
    Legacy legacy = valid;
    row.change(legacy);
    const auto converted = convert_legacy(std::move(legacy));
    ASSERT_FALSE(converted.has_value());
    EXPECT_EQ(converted.error(), row.error);
  }
}

TEST(ProjectJournal, ConvertLegacyKeepsEveryRevision) {
  const Legacy legacy = three_revision_legacy();
  // Passes a copy, since `legacy` is needed below as the expected value.
  const auto state = convert_legacy(legacy);
  ASSERT_TRUE(state.has_value()) << state.error().message();
  EXPECT_EQ(state->version, 2);
  EXPECT_TRUE(state->from_legacy);
  EXPECT_EQ(state->tasks, legacy.tasks);
  EXPECT_TRUE(state->reservations.empty());
  EXPECT_TRUE(state->drafts.empty());
  EXPECT_EQ(state->history.head, legacy.history[2]);
  ASSERT_EQ(state->history.previous.size(), 2u);
  // Entries run oldest first, and the head is not among them: three legacy revisions become two
  // entries and a head.
  EXPECT_EQ(state->history.previous[0].id, legacy.history[0].id);
  EXPECT_EQ(state->history.previous[1].id, legacy.history[1].id);
  EXPECT_TRUE(verify_state(*state).has_value());
  for (const Revision& r : legacy.history) {
    SCOPED_TRACE(r.id);
    const auto found = state->history.find(r.id);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, r);
    EXPECT_TRUE(verify_revision(*found).has_value());
  }
  EXPECT_EQ(state->history.snapshots().value(), legacy.history);
}

TEST(ProjectJournal, GraphFingerprint) {
  const Model example{"A",
                      {{"A", Shape::Assembly{{"P", "B"}}},
                       {"B", Shape::Block{1000, 2000, 3000}},
                       {"P", Shape::Pin{6000, 20000}}},
                      {}};
  const std::string fingerprint = graph_fingerprint(example);
  // Fixes the digest itself, so a change to the canonical form is noticed even if both sides of
  // the next comparison change together.
  EXPECT_EQ(fingerprint, "5c1a9d3d545e4b09de87172c8ebb66376c26c8b8fa81ef8990d4149f721d08ff");
  EXPECT_EQ(fingerprint,
            digest_of_canonical_text(
                DigestKind::layout_graph,
                R"(["A",[["A","assembly",["P","B"]],["B","block",[]],["P","pin",[]]]])"));

  struct GraphRow {
    std::string_view name;
    std::function<void(Model&)> change;
    bool same;
  };
  // Nodes are sorted by id, so the order of components does not count, whereas children keep their
  // order and do. Dimensions and fits are not part of the digested text.
  const GraphRow rows[] = {
      {"dimension changed",
       [](Model& m) { std::get<Shape::Pin>(m.components[2].shape).diameter_um = 1; }, true},
      {"components reordered", [](Model& m) { std::swap(m.components[0], m.components[2]); }, true},
      {"fit added",
       [](Model& m) {
         m.fits.push_back({"P", "B", 1});
       },
       true},
      {"children swapped",
       [](Model& m) {
         std::get<Shape::Assembly>(m.components[0].shape).children = {"B", "P"};
       },
       false},
      {"kind changed",
       [](Model& m) {
         m.components[1].shape = Shape::Plate{1, 1, 1, 1};
       },
       false},
      {"root changed", [](Model& m) { m.root = "B"; }, false},
  };
  for (const GraphRow& row : rows) {
    SCOPED_TRACE(row.name);
    Model m = example;
    row.change(m);
    EXPECT_EQ(graph_fingerprint(m) == fingerprint, row.same);
  }
  EXPECT_EQ(validated_graph_fingerprint(example).value(), fingerprint);
  Model invalid = example;
  // No component is called "Z", so validation fails before a fingerprint is returned.
  invalid.root = "Z";
  EXPECT_EQ(validated_graph_fingerprint(invalid).error(), ProjectError::MissingComponent{"Z"});
}

}  // namespace
}  // namespace hv::records
