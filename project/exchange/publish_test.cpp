/*
 * Runs whole publications against real Git repositories and checks them against an independent
 * Python script, plain Git's own output and replicas built in the test process. Most tests go
 * through `publish_now`, which plans and then publishes with that plan's digest; the tests of
 * stale approvals split the two so that something can change in between. The observer of `publish`
 * lets a test act at a chosen step, and `PublishHelper` turns this same binary into a child
 * process, set up through environment variables, that can race or die there. Leftover replicas are
 * looked for in the "tmp" folder under `root_`.
 */
#include "project/exchange/publish.hpp"

#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "platform/this_process.hpp"
#include "project/exchange/testing/git_testing.hpp"
#include "project/records/digest.hpp"
#include "project/records/testing/record_rows.hpp"
#include "project/workflow/assignments.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::exchange {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using internal::getenv_text;
using internal::plain_git;
using internal::slurp;
using internal::spit;

// Expected both when the confirmed digest is not the plan's and when the target's tip moves after
// the digest matched, so the text alone does not tell which check refused.
const std::string kStale =
    "approval does not match the current head, reviewer and proposed result \u2014 review again";
const std::string kPushRefused =
    "Git push refused \u2014 check for concurrent or divergent history";
// Written out instead of joined from `kPublishedCommitter` and `kPublishedTime`, so changing
// either constant, and with it every commit id, fails a test.
const std::string kIdentity = "Halvermoss <exchange@halvermoss.io> 946684800 +0000";

// Turns either outcome into text, so one comparison covers both: a call that succeeds where a
// refusal is expected fails as "ok" against the refusal.
template <class T>
std::string message(const std::expected<T, records::ProjectError>& result) {
  return result ? "ok" : result.error().message();
}

// The arguments are pasted into the command line as they are, so a caller quotes a value that may
// hold spaces, as the digest test does with the target's path. A script that cannot be run records
// a failure and yields an empty text, so the caller's own comparison still runs.
std::string reference(const std::string& args) {
  const auto out = records::internal::command_output(
      "/usr/bin/python3 " HV_TEST_DATA "/publish_reference.py " + args);
  EXPECT_TRUE(out.has_value()) << "publish_reference.py " << args;
  return out.value_or("");
}

// Git and the script end their output with a newline, which an id does not have.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The state of the fixture record: one revision of three components.
records::State fixture_state() {
  const auto record =
      platform::read_json<records::Record>(slurp(HV_TEST_DATA "/publish_record.json"));
  EXPECT_TRUE(record.has_value()) << record.error().text();
  records::State state;
  state.version = 2;
  // The head's id is the digest of its own record, the same rule `advance` follows for later
  // revisions; the script recomputes it from the fixture file.
  state.history.head = {records::record_digest(records::DigestKind::revision, *record), *record};
  return state;
}

// A new head on `state` by `by` with `action`, the plate (position 2) bored to `bore_um`.
void advance(records::State& state, std::string by, records::Action action, std::uint32_t bore_um) {
  // The new record names the present head as its parent and starts from a copy of its model, so it
  // has to be built before the history advances.
  records::Record r{state.history.head.id, std::move(by), std::move(action),
                    state.history.head.record.model};
  // `std::get` throws when position 2 is not a plate, so this helper suits the fixture's order of
  // frame, pin and plate.
  std::get<records::Shape::Plate>(r.model.components[2].shape).bore_um = bore_um;
  // The digest comes after the bore is set. Taken earlier it would name a record with the old
  // bore.
  std::string id = records::record_digest(records::DigestKind::revision, r);
  const auto advanced = state.history.advance({std::move(id), std::move(r)});
  // A failed assertion here returns from this helper only; the calling test is marked as failed
  // but goes on with the old head.
  ASSERT_TRUE(advanced.has_value()) << advanced.error().message();
}

// Another project: the small model of the history tests, created with other random bytes.
records::State other_state(std::uint8_t salt) {
  // The salt alone decides the random bytes, so equal salts give equal projects. The race test
  // relies on this: a child rebuilds from the number the same state its parent planned.
  auto random = workflow::internal::counting_random(1, salt);
  auto state = workflow::create_project("olga", workflow::internal::small_model(), random);
  EXPECT_TRUE(state.has_value());
  return state.value_or(records::State{});
}

// The state is captured by copy, so every load gives the state as it was when the source was made,
// whatever `advance` does to the original later.
StateSource source_of(const records::State& state) {
  return [state]() -> std::expected<records::State, records::ProjectError> { return state; };
}

// Plans and publishes `state` into `folder`.
std::expected<std::string, records::ProjectError> publish_now(
    const fs::path& folder, const records::State& state, const PublishObserver& observer = {}) {
  // The state is loaded once for the plan and again for the publication. Only the digest ties the
  // two together, which is why an unchanged state and target are accepted.
  const auto plan = prepare_publication(folder.string(), source_of(state));
  if (!plan) return std::unexpected(plan.error());
  return publish(folder.string(), source_of(state), plan->digest, observer);
}

// A newline at the end adds no empty last line, and an empty text gives no lines at all.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The names of the replica folders left in the private TMPDIR.
std::vector<std::string> replicas_in(const fs::path& tmp) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp)) names.push_back(e.path().filename());
  return names;
}

class Publish : public internal::ExchangeFolderTest {
 protected:
  // A failing command is recorded but its output is still returned, so the comparison in the test
  // shows what Git printed.
  std::string git_out(const Repository& repo, const std::vector<std::string>& args) {
    std::vector<std::string> all{"-C", repo.path()};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = plain_git(all);
    EXPECT_TRUE(run.status.success()) << fmt::format("git {}", fmt::join(args, " "));
    return run.output;
  }
  // The message of a commit: what follows the first empty line of its raw text.
  std::string commit_message(const Repository& repo, const std::string& id) {
    const std::string raw = git_out(repo, {"cat-file", "commit", id});
    // A raw commit is its header lines, an empty line and the message. Skipping exactly two
    // characters keeps the message byte for byte, so an added newline at its end would be noticed.
    const std::size_t at = raw.find("\n\n");
    return at == std::string::npos ? "" : raw.substr(at + 2);
  }
};

TEST_F(Publish, OneRevisionAsOneCommitThatAnIndependentEncoderRebuilds) {
  const records::State state = fixture_state();
  const Repository target = make("target.git");
  const auto tip = publish_now(target.path(), state);
  ASSERT_TRUE(tip.has_value()) << tip.error().message();
  // The first star unwraps the result of reading the tip, the second the optional that is empty
  // for a repository without commits.
  EXPECT_EQ(**target.tip(), *ObjectId::parse(*tip));

  EXPECT_EQ(git_out(target, {"log", "--date=raw", "--format=%an <%ae> %ad|%cn <%ce> %cd"}),
            kIdentity + "|" + kIdentity + "\n");
  const records::Model& model = state.history.head.record.model;
  // The first commit has no revision before it, so it lists every position of the fixture's three
  // components.
  const Commit expected{
      state.history.head.id, "alice", state.history.head.record.action, {0, 1, 2}};
  const std::string message = commit_message(target, *tip);
  EXPECT_EQ(message, serialize_commit(expected));
  EXPECT_FALSE(message.ends_with("\n"));
  EXPECT_EQ(deserialize_commit(message)->changed, (std::vector<std::uint64_t>{0, 1, 2}));

  const std::string slots = reference("slot frame pin-1 plate-1");
  std::vector<std::string> expected_tree{"100644 blob graph.json"};
  // Slot names are digests, so their order in the tree has nothing to do with the order of the
  // components; both lists are sorted before they are compared.
  for (const std::string& path : lines(slots)) expected_tree.push_back("100644 blob " + path);
  std::sort(expected_tree.begin(), expected_tree.end());
  std::vector<std::string> tree;
  // The mode "100644" takes six characters and a space, so the type starts at index 7. Searching
  // for a space from there finds the one after "blob", at index 11, and the kept text is "100644
  // blob" plus the path, without the object id.
  for (const std::string& line : lines(git_out(target, {"ls-tree", "-r", *tip}))) {
    // "<mode> <type> <id>\t<path>"
    tree.push_back(line.substr(0, line.find(' ', 7)) + " " + line.substr(line.find('\t') + 1));
  }
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, expected_tree);
  for (std::size_t i = 0; i < model.components.size(); ++i) {
    EXPECT_EQ(slot_path(model.components[i].id), lines(slots)[i]);
    // The file holds the compact JSON and nothing else, not even a newline at its end.
    EXPECT_EQ(git_out(target, {"show", *tip + ":" + lines(slots)[i]}),
              platform::write_json_compact(model.components[i]));
  }
  EXPECT_EQ(git_out(target, {"show", *tip + ":graph.json"}),
            R"({"root":"frame","ids":["frame","pin-1","plate-1"],)"
            R"("fits":[{"pin":"pin-1","plate":"plate-1","min_clearance_um":10}]})");

  // Python, from the fixture file, without Git: the revision id and the same commit id.
  EXPECT_EQ(reference("commit " HV_TEST_DATA "/publish_record.json"),
            state.history.head.id + " " + *tip + "\n");
}

TEST_F(Publish, LaterRevisionsWriteOnlyWhatChangedAndFastForward) {
  records::State state = fixture_state();
  const Repository target = make("target.git");
  const auto first = publish_now(target.path(), state);
  ASSERT_TRUE(first.has_value()) << first.error().message();

  // The restore action takes the head's id before the call, so it names the revision that the new
  // one follows.
  advance(state, "bob", records::Action::Restore{state.history.head.id}, 6100);
  const auto second = publish_now(target.path(), state);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  // The second publication writes the first revision again in a fresh replica. Its commit gets the
  // id already in the target, so the push is a plain fast-forward; any difference in bytes would
  // make the histories diverge.
  EXPECT_EQ(trimmed(git_out(target, {"rev-parse", *second + "^"})), *first);
  EXPECT_EQ(git_out(target, {"rev-list", "--count", *second}), "2\n");
  const Commit commit = *deserialize_commit(commit_message(target, *second));
  EXPECT_EQ(commit.changed, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(commit.by, "bob");
  EXPECT_EQ(commit.id, state.history.head.id);
  // Only the plate's file differs from the parent, so neither "graph.json" nor the files of the
  // unchanged components were altered.
  EXPECT_EQ(git_out(target, {"diff-tree", "-r", "--name-only", "--no-commit-id", *second}),
            slot_path("plate-1") + "\n");

  // One more local revision: the earlier publication is the beginning of the new one.
  advance(state, "carol", records::Action::Restore{state.history.head.id}, 6200);
  const auto third = publish_now(target.path(), state);
  ASSERT_TRUE(third.has_value()) << third.error().message();
  EXPECT_EQ(trimmed(git_out(target, {"rev-parse", *third + "^"})), *second);
}

TEST_F(Publish, TheSameHistoryGivesTheSameTipAnywhere) {
  records::State state = fixture_state();
  advance(state, "bob", records::Action::Restore{state.history.head.id}, 6100);
  fs::create_directories(root_ / "elsewhere" / "deeper");
  const Repository a = make("a.git");
  const Repository b = make(root_ / "elsewhere" / "deeper" / "b.git");
  const auto tip_a = publish_now(a.path(), state);
  const auto tip_b = publish_now(b.path(), state);
  ASSERT_TRUE(tip_a.has_value()) << tip_a.error().message();
  ASSERT_TRUE(tip_b.has_value()) << tip_b.error().message();
  EXPECT_EQ(*tip_a, *tip_b);
  const auto revisions = state.history.snapshots();
  ASSERT_TRUE(revisions.has_value());
  // No target takes part in this replica, so an equal tip shows that the ids come from the
  // revisions and not from a path or a target.
  const auto replica = build_replica(*revisions);
  ASSERT_TRUE(replica.has_value()) << replica.error().message();
  EXPECT_EQ(replica->tip().text(), *tip_a);
}

TEST_F(Publish, FromAProjectFolder) {
  records::State state = fixture_state();
  workflow::ProjectStore store((root_ / "project").string());
  ASSERT_TRUE(store.write_new(state).has_value());
  const Repository target = make("target.git");
  const auto plan = prepare_publication(target.path(), store);
  ASSERT_TRUE(plan.has_value()) << plan.error().message();
  EXPECT_EQ(plan->head, state.history.head.id);

  // A local revision after the plan: the plan is stale, and the next one publishes it.
  records::State newer = state;
  advance(newer, "bob", records::Action::Restore{newer.history.head.id}, 6100);
  // The store now holds a newer head than the plan. `publish` loads the state anew, so its own
  // digest covers that head and no longer equals the confirmed one.
  ASSERT_TRUE(store.integrate(*newer.history.snapshots(), state.history.head.id).has_value());
  EXPECT_EQ(message(publish(target.path(), store, plan->digest)), kStale);
  // The refusal came before anything reached the target, so it still has no tip.
  EXPECT_FALSE(target.tip()->has_value());
  const auto fresh = prepare_publication(target.path(), store);
  ASSERT_TRUE(fresh.has_value());
  const auto tip = publish(target.path(), store, fresh->digest);
  ASSERT_TRUE(tip.has_value()) << tip.error().message();
  EXPECT_EQ(*tip, build_replica(*newer.history.snapshots())->tip().text());

  // A folder without a project.
  workflow::ProjectStore missing((root_ / "none").string());
  EXPECT_EQ(message(prepare_publication(target.path(), missing)),
            "project I/O: \"" + missing.folder() +
                "\": entity not found. No folder has this name: choose the project's folder, or "
                "Create a project there.");
}

TEST(PublishSlots, SlotPathsDependOnTheIdAlone) {
  // Pairs such as "a" and "A" differ only in letter case. Their digests differ too, so their files
  // stay apart even on a file system that ignores case.
  const std::vector<std::string> ids{"a", "A", "pin-1", "PIN-1", "plate.x_2", std::string(64, 'z')};
  std::string args = "slot";
  for (const std::string& id : ids) args += " " + id;
  const std::vector<std::string> expected = lines(reference(args));
  ASSERT_EQ(expected.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    const std::string path = slot_path(ids[i]);
    EXPECT_EQ(path, expected[i]);
    // "parts/" is 6 characters, then 2 digest digits, a slash, the other 62 digits and ".json"
    // with 5: 76 in all, whatever the id's length. The slash between the digits is therefore at
    // index 8.
    ASSERT_EQ(path.size(), 6 + 2 + 1 + 62 + 5);
    EXPECT_TRUE(path.starts_with("parts/"));
    EXPECT_EQ(path[8], '/');
  }
  EXPECT_NE(slot_path("a"), slot_path("A"));
  EXPECT_NE(slot_path("pin-1"), slot_path("PIN-1"));
}

TEST(PublishSlots, ChangedPositions) {
  const records::Model before = workflow::internal::small_model();
  records::Model after = before;
  std::get<records::Shape::Plate>(after.components[2].shape).bore_um += 1;
  records::Model renamed = before;
  // Only the id differs, yet the position counts as changed: components are compared by position
  // and as a whole, not matched by id.
  renamed.components[3].id = "B";
  records::Model longer = before;
  longer.components.push_back({"extra", records::Shape::Pin{1, 1}});
  struct Row {
    const char* name;
    const records::Model* previous;
    const records::Model* current;
    std::vector<std::uint64_t> changed;
  };
  // The small model has positions 0 to 3, so the component pushed onto `longer` stands at 4, where
  // the previous model has nothing to compare with.
  const Row rows[] = {
      {"first revision", nullptr, &before, {0, 1, 2, 3}},
      {"one bore", &before, &after, {2}},
      {"same model", &before, &before, {}},
      {"another id", &before, &renamed, {3}},
      {"a position the previous lacks", &before, &longer, {4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(changed_positions(row.previous, *row.current), row.changed);
  }
}

TEST(PublishRecords, ReadersTakeBothFormsAndNameTheRecords) {
  const Graph graph{"r", {"r", "p"}, {{"p", "q", 3}}};
  const std::string graph_text = serialize_graph(graph);
  EXPECT_EQ(
      graph_text,
      R"({"root":"r","ids":["r","p"],"fits":[{"pin":"p","plate":"q","min_clearance_um":3}]})");
  EXPECT_EQ(*deserialize_graph(graph_text), graph);
  EXPECT_EQ(*deserialize_graph(R"(["r",["r","p"],[["p","q",3]]])"), graph);
  // The positions are neither ascending nor distinct, and the graph above has a fit whose plate is
  // not among its ids. Both survive the round trip: these readers check the form of the record,
  // not whether its values make sense together.
  const Commit commit{std::string(64, 'a'), "alice", records::Action::Restore{"x"}, {2, 0, 2}};
  const std::string commit_text = serialize_commit(commit);
  EXPECT_EQ(commit_text,
            R"({"id":")" + std::string(64, 'a') +
                R"(","by":"alice","action":{"kind":"restore","from":"x"},"changed":[2,0,2]})");
  EXPECT_EQ(*deserialize_commit(commit_text), commit);
  struct Row {
    const char* name;
    std::string text;
    bool graph;
    std::string refusal;
  };
  // Columns count from 1, and an unknown or repeated key is reported at its closing quote. In the
  // third row the text before the key takes 12 + 9 + 10 = 31 characters, so the three characters
  // of the quoted x end at column 34.
  const Row rows[] = {
      {"graph of two values", R"(["r",[]])", true,
       "invalid length 2, expected struct Graph with 3 elements at line 1 column 8"},
      {"graph as a number", "7", true,
       "invalid type: integer `7`, expected struct Graph at line 1 column 1"},
      {"graph with another key", R"({"root":"r","ids":[],"fits":[],"x":1})", true,
       "unknown field `x`, expected one of `root`, `ids`, `fits` at line 1 column 34"},
      {"commit of three values", R"(["a","b",{"kind":"restore","from":"x"}])", false,
       "invalid length 3, expected struct Commit with 4 elements at line 1 column 39"},
      {"commit with a negative position",
       R"({"id":"a","by":"b","action":{"kind":"restore","from":"x"},"changed":[-1]})", false,
       "invalid value: integer `-1`, expected u64 at line 1 column 71"},
      {"commit with a key twice",
       R"({"id":"a","id":"a","by":"b","action":{"kind":"restore","from":"x"},"changed":[]})", false,
       "duplicate field `id` at line 1 column 14"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row has to be a refusal, because `error()` may not be called on a result that holds a
    // value.
    const std::string said = row.graph ? deserialize_graph(row.text).error().text()
                                       : deserialize_commit(row.text).error().text();
    EXPECT_EQ(said, row.refusal);
  }
}

TEST_F(Publish, PlanDigestAndLabels) {
  records::State state = fixture_state();
  // From here on each new name stands in just one place of the history, so a plan that overlooks
  // one of these places loses exactly that name from the expected set.
  const records::Assignment merged{"a1",      state.history.head.id, "dora", {"plate-1"},
                                   {"frame"}, {{"a0", "eve"}}};
  advance(state, "bob", records::Action::Merge{merged, {{"a2", "fay"}}, std::string(64, 'p')},
          6100);
  // Built after the first advance, so both assignments of the set refer to the merge revision and
  // not to the fixture's.
  const records::Assignment first{"a3", state.history.head.id, "gus", {"plate-1"},
                                  {},   {{"a4", "hal"}}};
  const records::Assignment second{"a5", state.history.head.id, "ivy", {"pin-1"}, {}, {}};
  advance(
      state, "bob",
      records::Action::MergeSet{{{first, {{"a6", "jon"}}, std::string(64, 'q'), {"plate-1"}, false},
                                 {second, {}, std::string(64, 'r'), {"pin-1"}, true}}},
      6200);
  const Repository target = make("target.git");
  const auto plan = prepare_publication(target.path(), source_of(state));
  ASSERT_TRUE(plan.has_value()) << plan.error().message();
  EXPECT_EQ(plan->repository, target.path());
  EXPECT_EQ(plan->head, state.history.head.id);
  EXPECT_EQ(plan->tip, std::nullopt);
  // The fixture's revision and the two advances.
  EXPECT_EQ(plan->revisions, 3u);
  EXPECT_EQ(plan->labels, (std::set<std::string>{"alice", "bob", "dora", "eve", "fay", "gus", "hal",
                                                 "ivy", "jon"}));
  // No tip is passed to the script, which matches the null that stands in the digest of an empty
  // target.
  EXPECT_EQ(plan->digest,
            trimmed(reference(fmt::format("publication '{}' {}", target.path(), plan->head))));
  // A plan for a target with a tip covers it.
  const auto published = publish(target.path(), source_of(state), plan->digest);
  ASSERT_TRUE(published.has_value()) << published.error().message();
  const auto again = prepare_publication(target.path(), source_of(state));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->tip, *published);
  // The path and the head are the same as in the first plan; the tip alone makes the digest
  // another one.
  EXPECT_EQ(again->digest, *records::publication_digest(target.path(), plan->head, *published));
  EXPECT_NE(again->digest, plan->digest);
}

// The objects a repository holds, loose and packed.
std::string object_count(const Repository& repo) {
  const auto run = plain_git({"-C", repo.path(), "count-objects", "-v"});
  std::string out;
  // Git prints further figures, such as sizes; only the numbers of loose and of packed objects are
  // kept.
  for (const std::string& line : lines(run.output)) {
    if (line.starts_with("count:") || line.starts_with("in-pack:")) out += line + ";";
  }
  return out;
}

TEST_F(Publish, StaleApprovals) {
  records::State state = fixture_state();
  const Repository target = make("target.git");
  const auto plan = prepare_publication(target.path(), source_of(state));
  ASSERT_TRUE(plan.has_value());

  // A new local revision after the plan.
  records::State newer = state;
  advance(newer, "bob", records::Action::Restore{newer.history.head.id}, 6100);
  EXPECT_EQ(message(publish(target.path(), source_of(newer), plan->digest)), kStale);
  EXPECT_FALSE(target.tip()->has_value());
  // Not even unreferenced objects were transferred, which the missing tip alone would not show.
  EXPECT_EQ(object_count(target), "count: 0;in-pack: 0;");
  EXPECT_EQ(message(publish(target.path(), source_of(state), std::string(64, '0'))), kStale);

  // Another publisher fills the target between the plan and the publication.
  const records::State other = other_state(0x10);
  const auto theirs = publish_now(target.path(), other);
  ASSERT_TRUE(theirs.has_value()) << theirs.error().message();
  // The local state is still the planned one. The plan made now covers the other publisher's tip
  // instead of null, and that is enough to change the digest.
  EXPECT_EQ(message(publish(target.path(), source_of(state), plan->digest)), kStale);
  EXPECT_EQ((*target.tip())->text(), *theirs);

  // Or while the replica is being built: the check under the lock sees it.
  const Repository late = make("late.git");
  const auto late_plan = prepare_publication(late.path(), source_of(state));
  ASSERT_TRUE(late_plan.has_value());
  // Stays empty if the observer never reaches the step or the inner publication fails, so the
  // assertion below proves that the target really was filled.
  std::optional<std::string> filled;
  const auto result =
      publish(late.path(), source_of(state), late_plan->digest, [&](PublishStep step) {
        // The inner publication runs to its end inside the callback. That works at this step
        // because the outer call takes the target's lock only afterwards; its digest has already
        // matched, so only the check of the tip is left to refuse.
        if (step == PublishStep::replica_built) {
          const auto t = publish_now(late.path(), other);
          if (t) filled = *t;
        }
      });
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(message(result), kStale);
  EXPECT_EQ((*late.tip())->text(), *filled);
}

TEST_F(Publish, Refusals) {
  // 1025 revisions: the replica was made, then refused and removed.
  records::State state = fixture_state();
  // 1024 advances on top of the fixture's revision make 1025, one more than
  // `kMaxPublishedRevisions`. The bore alternates between 6006 and 6007, so neighbouring revisions
  // differ.
  for (std::uint32_t k = 0; k < 1024; ++k) {
    advance(state, "bob", records::Action::Restore{state.history.head.id}, 6006 + k % 2);
  }
  const Repository target = make("target.git");
  EXPECT_EQ(message(publish_now(target.path(), state)), "unsupported revision count");
  EXPECT_EQ(replicas_in(root_ / "tmp"), std::vector<std::string>{});
  EXPECT_FALSE(target.tip()->has_value());
  // The lower end of the range: an empty history is refused with the same text.
  EXPECT_EQ(message(build_replica({})), "unsupported revision count");

  // Another project's history in the target.
  const auto theirs = publish_now(target.path(), other_state(0x20));
  ASSERT_TRUE(theirs.has_value()) << theirs.error().message();
  // `publish_now` plans with the foreign tip already in place, so the digest matches and the tip
  // has not moved. It is Git that refuses, because the two histories share no commit.
  EXPECT_EQ(message(publish_now(target.path(), fixture_state())), kPushRefused);
  EXPECT_EQ((*target.tip())->text(), *theirs);

  // A target whose path is not UTF-8.
  const fs::path odd = root_ / "odd\xff.git";
  // The byte 0xff never occurs in UTF-8. The repository itself can be made under such a name; the
  // plan fails because its digest is taken over JSON that contains the path.
  make(odd);
  const auto plan = prepare_publication(odd.string(), source_of(state));
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(plan.error().kind(), records::ProjectErrorKind::invalid_json);
  EXPECT_EQ(plan.error().message(), "invalid JSON: path contains invalid UTF-8 characters");

  // Failures of the target and of the state come first.
  EXPECT_EQ(message(prepare_publication((root_ / "missing").string(), source_of(state))),
            "project I/O: entity not found");
  const StateSource failing = [] {
    return std::expected<records::State, records::ProjectError>(
        std::unexpected(records::ProjectError(records::ProjectError::History{})));
  };
  // The empty digest matches no plan, yet the state's own error is returned, since the state is
  // loaded before any digest is compared.
  EXPECT_EQ(message(publish(target.path(), failing, "")),
            "project history or checksum failed validation");
}

TEST_F(Publish, AStreamAboveTheBudgetIsRefused) {
  // 8192 pins with long ids, all changed by every revision: about 1.9 MB of stream each.
  records::Model model = workflow::internal::long_pins(8191);
  // Each call edits the one captured model and copies it into the revision. Using k + 1 as the
  // diameter keeps it above zero and gives every revision another value, so all the edited pins
  // are written again.
  const auto revision = [&model](std::uint32_t k) {
    for (std::size_t i = 1; i < model.components.size(); ++i) {
      std::get<records::Shape::Pin>(model.components[i].shape).diameter_um = k + 1;
    }
    // The number is padded with zeros to 64 digits, so every id has the same length and adds the
    // same number of bytes to the stream.
    return records::Revision{fmt::format("{:064}", k),
                             {std::nullopt, "bob", records::Action::Restore{"r"}, model}};
  };
  std::vector<records::Revision> revisions{revision(0)};
  const std::size_t first = publication_stream(revisions)->size();
  revisions.push_back(revision(1));
  // Measured on the second revision because the first also carries "graph.json" and so costs a
  // different amount.
  const std::size_t later = publication_stream(revisions)->size() - first;
  // The most revisions that surely fit, then two more.
  const std::size_t fits = (kPublicationStreamBudget - first) / later;
  // With `fits` revisions the estimate is first + (fits - 1) * later, which leaves room for at
  // least one more `later`. That margin absorbs the bytes added when diameters grow from one digit
  // to two.
  while (revisions.size() < fits) {
    revisions.push_back(revision(static_cast<std::uint32_t>(revisions.size())));
  }
  const auto stream = publication_stream(revisions);
  ASSERT_TRUE(stream.has_value()) << stream.error().message();
  // Guards the test itself: two more revisions, each at least as large as `later`, must pass the
  // budget, or the refusal below would prove nothing.
  ASSERT_GT(stream->size() + 2 * later, kPublicationStreamBudget);
  revisions.push_back(revision(static_cast<std::uint32_t>(revisions.size())));
  revisions.push_back(revision(static_cast<std::uint32_t>(revisions.size())));
  EXPECT_EQ(message(publication_stream(revisions)), "history exceeds Git transfer budget");
  EXPECT_EQ(message(build_replica(revisions)), "history exceeds Git transfer budget");
  // The refusal leaves no temporary folder behind.
  EXPECT_EQ(replicas_in(root_ / "tmp"), std::vector<std::string>{});
}

TEST_F(Publish, HooksOfTheTargetNeverRun) {
  const Repository target = make("target.git");
  const fs::path canaries = root_ / "canaries";
  fs::create_directories(canaries);
  fs::create_directories(fs::path(target.path()) / "hooks");
  // The list covers hooks of the receiving side and "pre-push" of the sending side. Each would
  // leave a file with its own name, so the folder shows which one ran.
  for (const char* hook : {"pre-receive", "update", "post-receive", "post-update",
                           "reference-transaction", "pre-push"}) {
    const fs::path file = fs::path(target.path()) / "hooks" / hook;
    spit(file, fmt::format("#!/bin/sh\ntouch '{}/{}'\n", canaries.string(), hook));
    // Git ignores a hook that is not executable, so without this the test would pass for the wrong
    // reason.
    fs::permissions(file, fs::perms::owner_all);
  }
  ASSERT_TRUE(publish_now(target.path(), fixture_state()).has_value());
  EXPECT_TRUE(fs::is_empty(canaries)) << "a hook ran";
}

TEST_F(Publish, APushReportedAsFailedAfterItLanded) {
  const fs::path wrap = root_ / "wrap";
  fs::create_directories(wrap);
  // The wrapper runs the real Git with the same arguments and passes on its status, except that it
  // exits with 1 whenever one argument is exactly "push". The push lands but is reported as
  // failed.
  spit(wrap / "git",
       "#!/bin/sh\n/usr/bin/git \"$@\"\nrc=$?\nfor a; do [ \"$a\" = push ] && exit 1; done\n"
       "exit $rc\n");
  fs::permissions(wrap / "git", fs::perms::owner_all);
  const records::State state = fixture_state();
  const Repository target = make("target.git");
  const auto replica = build_replica(*state.history.snapshots());
  ASSERT_TRUE(replica.has_value());
  ::setenv("HALVERMOSS_GIT", (wrap / "git").c_str(), 1);
  // The wrapper does fail every push.
  EXPECT_EQ(message(replica->repository().push_to(make("probe.git"))), kPushRefused);
  // Publishing succeeds although the push reports a failure: what decides is whether the target's
  // tip is the replica's afterwards.
  const auto tip = publish_now(target.path(), state);
  ASSERT_TRUE(tip.has_value()) << tip.error().message();
  EXPECT_EQ(*tip, replica->tip().text());
  // A push that really failed stays refused.
  const auto other = publish_now(target.path(), other_state(0x30));
  // Here the real Git refuses too, the tip stays that of the first project, and the reported
  // failure stands.
  EXPECT_EQ(message(other), kPushRefused);
}

// Run in a child by the tests below: publishes the fixture project (or, with HV_PUBLISH_SALT,
// another one) into HV_PUBLISH_TARGET with the digest HV_PUBLISH_DIGEST once HV_PUBLISH_GO
// exists, killing itself after step HV_PUBLISH_KILL_AT when that is set, and writes the tip or
// the refusal to HV_PUBLISH_REPORT.
TEST(PublishHelper, Publish) {
  const auto target = getenv_text("HV_PUBLISH_TARGET");
  // Without a target this is an ordinary run of the whole suite, where there is nothing to do.
  if (!target) GTEST_SKIP() << "run by the Publish tests";
  const auto salt = getenv_text("HV_PUBLISH_SALT");
  // The salt arrives in decimal: 0x40 is passed as "64" and 0x41 as "65".
  const records::State state =
      salt ? other_state(static_cast<std::uint8_t>(std::stoi(*salt))) : fixture_state();
  // Its appearance is the common start signal for several children; without the variable the child
  // starts at once.
  const auto go = getenv_text("HV_PUBLISH_GO");
  while (go && !fs::exists(*go)) std::this_thread::yield();
  const auto kill_at = getenv_text("HV_PUBLISH_KILL_AT");
  const auto tip = publish(*target, source_of(state), *getenv_text("HV_PUBLISH_DIGEST"),
                           [&kill_at](PublishStep step) {
                             // Steps are compared as decimal text, so "9" stands for
                             // `tip_verified`. The observer hears of a step once it is complete,
                             // so the process dies with that step's effects in place.
                             if (kill_at && std::to_string(static_cast<int>(step)) == *kill_at)
                               platform::kill_self();
                           });
  // Written only when `publish` returns, so a killed child leaves no report. A refusal is written
  // as well and does not fail the child.
  spit(*getenv_text("HV_PUBLISH_REPORT"), tip ? *tip : tip.error().message());
}

TEST_F(Publish, TwoWritersOfOneEmptyTarget) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Repository target = make(fmt::format("target-{}.git", round));
    const fs::path go = root_ / fmt::format("go-{}", round);
    std::vector<platform::Child> children;
    std::vector<std::string> expected_tips;
    for (int i = 0; i < 2; ++i) {
      const records::State state = other_state(static_cast<std::uint8_t>(0x40 + i));
      // Both plans are made while the target is empty and before either child may start, so each
      // digest covers a null tip and only one can still be true once the other child has pushed.
      const auto plan = prepare_publication(target.path(), source_of(state));
      ASSERT_TRUE(plan.has_value());
      expected_tips.push_back(build_replica(*state.history.snapshots())->tip().text());
      children.push_back(
          helper("PublishHelper.Publish",
                 {"HV_PUBLISH_TARGET=" + target.path(), fmt::format("HV_PUBLISH_SALT={}", 0x40 + i),
                  "HV_PUBLISH_DIGEST=" + plan->digest, "HV_PUBLISH_GO=" + go.string(),
                  fmt::format("HV_PUBLISH_REPORT={}/report-{}-{}", root_.string(), round, i)}));
    }
    // Created only after both children are launched, so that they begin as close together as
    // possible.
    spit(go, "");
    for (auto& child : children) EXPECT_TRUE(child.wait()->success());
    const std::string reports[2] = {slurp(root_ / fmt::format("report-{}-0", round)),
                                    slurp(root_ / fmt::format("report-{}-1", round))};
    // If the first report is not its expected tip, the second child is taken as the winner and the
    // next check fails unless it really won. Two winners, or none, are therefore both noticed.
    const int winner = reports[0] == expected_tips[0] ? 0 : 1;
    EXPECT_EQ(reports[winner], expected_tips[winner]);
    // The loser gets this text whether it finds the other tip when planning or only under the
    // lock.
    EXPECT_EQ(reports[1 - winner], kStale);
    EXPECT_EQ((*target.tip())->text(), expected_tips[winner]);
  }
}

TEST_F(Publish, KilledPublisherLeavesNoTipOrTheWholeHistory) {
  const records::State state = fixture_state();
  // The temporary replica is gone after this statement, so it is not counted among the leftovers
  // below.
  const std::string tip = build_replica(*state.history.snapshots())->tip().text();
  // The numbers run from `opened` to `tip_verified`, so the child dies once after each step.
  for (int step = 1; step <= 9; ++step) {
    SCOPED_TRACE(step);
    const Repository target = make(fmt::format("target-{}.git", step));
    const auto plan = prepare_publication(target.path(), source_of(state));
    ASSERT_TRUE(plan.has_value());
    auto child = helper("PublishHelper.Publish",
                        {"HV_PUBLISH_TARGET=" + target.path(), "HV_PUBLISH_DIGEST=" + plan->digest,
                         fmt::format("HV_PUBLISH_KILL_AT={}", step),
                         "HV_PUBLISH_REPORT=" + (root_ / "report").string()});
    // Signal 9 is SIGKILL, which gives no destructor a chance to run. A child that never reached
    // the step would have ended normally, so this also proves that the step was reported.
    EXPECT_EQ(child.wait(), (platform::ExitStatus{true, 9}));
    EXPECT_FALSE(fs::exists(root_ / "report")) << slurp(root_ / "report");
    fs::remove(root_ / "report");
    const auto left = target.tip();
    ASSERT_TRUE(left.has_value());
    if (*left) {
      EXPECT_EQ((*left)->text(), tip);
    }
    // Up to step 7 the target must be empty and at step 9 it must hold the history. At step 8 the
    // push has merely returned, so only the check above applies: no tip, or the right one.
    if (step >= static_cast<int>(PublishStep::tip_verified)) {
      EXPECT_TRUE(left->has_value());
    }
    if (step < static_cast<int>(PublishStep::pushed)) {
      EXPECT_FALSE(left->has_value());
    }
    // The lock is free.
    {
      // The lock file exists only from step 6 on, once a publisher has taken the lock. The system
      // drops a dead process's lock, so it can be taken here; the inner block ends before the next
      // publication, which needs the lock itself.
      const auto lock = platform::open_regular(target.path() + "/publication.lock");
      ASSERT_EQ(lock.has_value(), step >= static_cast<int>(PublishStep::locked));
      if (lock) {
        EXPECT_TRUE(platform::try_lock(lock->fd, true).has_value());
      }
    }
    // The only remainder is the killed publisher's replica.
    const auto left_over = replicas_in(root_ / "tmp");
    if (step >= static_cast<int>(PublishStep::replica_built)) {
      ASSERT_EQ(left_over.size(), 1u);
      EXPECT_TRUE(left_over[0].starts_with("hv-replica-"));
      // Removed by hand because its owner is dead; otherwise the next round would count it too.
      fs::remove_all(root_ / "tmp" / left_over[0]);
    } else {
      EXPECT_EQ(left_over, std::vector<std::string>{});
    }
    // A retry ends at the same tip from either state the kill can leave: an empty target gets the
    // whole history, and a target that already holds it stays as it is.
    const auto again = publish_now(target.path(), state);
    ASSERT_TRUE(again.has_value()) << again.error().message();
    EXPECT_EQ(*again, tip);
  }
}

}  // namespace
}  // namespace hv::exchange
