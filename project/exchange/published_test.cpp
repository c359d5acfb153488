/*
 * Builds short revision histories in memory, writes them into real Git repositories and checks
 * what reading, integrating and cloning make of them. Records are first linked by parent and
 * digest, then turned into commits and rendered as a fast-import stream. A test can therefore
 * change a record before linking, which leaves every digest right and breaks only a rule, or
 * change the commits afterwards, which leaves the revisions right and breaks only the texts. Where
 * an operation must be refused, the tests also compare the project file or folder before and
 * after.
 */
#include "project/exchange/published.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "project/exchange/testing/git_testing.hpp"
#include "project/records/digest.hpp"
#include "project/workflow/store.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::exchange {
namespace {

namespace fs = std::filesystem;
using internal::getenv_text;
using internal::slurp;
using internal::spit;

// The message of the error that history_failure returns. Many different rules share it, so each
// table row has to break one thing only.
const std::string kHistory = "project history or checksum failed validation";
// Expected when the given head is not the head of the store.
const std::string kStale =
    "approval does not match the current head, reviewer and proposed result \u2014 review again";
// Expected when the given head is right but the store holds a revision that the published line
// lacks.
const std::string kDivergent = "divergent project \u2014 review the changes before integration";
// The committer time in Git's form of seconds and offset. It has to equal the one publishing
// writes, or the comparison of rendered and published streams fails.
const std::string kTime = "946684800 +0000";

// A success becomes "ok", so a row that is wrongly accepted shows up as a plain text difference
// and error() is never called on a value.
template <class T>
std::string message(const std::expected<T, records::ProjectError>& result) {
  return result ? "ok" : result.error().message();
}

// Of these fields check_revision_action reads the base, the assignee and the parts.
records::Assignment assignment(std::string id, std::string base, std::string assignee,
                               std::vector<std::string> parts) {
  return {std::move(id), std::move(base), std::move(assignee), std::move(parts), {"A"}, {}};
}

records::Contribution contribution(records::Assignment a) {
  // Copied first, because the next line moves the assignment away.
  std::vector<std::string> parts = a.parts;
  return {std::move(a), {}, std::string(64, 'c'), std::move(parts), false};
}

// The records of the four revisions of `four_revisions`: create, a merge of bob's pin, a combined
// merge of carol's plate and dave's block, and a restore of revision 1.
std::vector<records::Record> four_records() {
  // The head of a freshly created project serves as revision 0 and supplies the model that the
  // others are derived from.
  const records::Revision first = workflow::internal::created().history.head;
  std::vector<records::Record> records{first.record};
  records::Model m1 = first.record.model;
  // Position 1 is the pin "p", 2 the plate "q" and 3 the block "b"; the parts named in the
  // assignments have to agree with the positions changed here.
  std::get<records::Shape::Pin>(m1.components[1].shape).diameter_um = 5980;
  records.push_back(
      {{}, "owner", records::Action::Merge{assignment("t1", first.id, "bob", {"p"}), {}, ""}, m1});
  records::Model m2 = m1;
  std::get<records::Shape::Plate>(m2.components[2].shape).bore_um = 6010;
  std::get<records::Shape::Block>(m2.components[3].shape).width_um = 11000;
  // The returns here and the source of the restore below stay empty, since they name revision ids
  // that exist only once chain has computed them. genuine_actions fills them in.
  records.push_back({{}, "owner", records::Action::MergeSet{{}}, m2});
  // Going back to m1 undoes both changes of m2, so this model differs from the one before it at
  // positions 2 and 3.
  records.push_back({{}, "owner", records::Action::Restore{}, m1});
  return records;
}

// Links the records into revisions: each record's parent is the one before, each id its digest.
// `fix` runs on each record once its parent is set and the ids before it are known.
std::vector<records::Revision> chain(
    std::vector<records::Record> records,
    const std::function<void(std::size_t, records::Record&, const std::vector<records::Revision>&)>&
        fix) {
  std::vector<records::Revision> out;
  for (std::size_t k = 0; k < records.size(); ++k) {
    records::Record& r = records[k];
    r.parent = k == 0 ? std::nullopt : std::optional<std::string>(out.back().id);
    // The fix has to run between setting the parent and taking the digest. Whatever it changes is
    // then covered by the id, so a row that breaks an action rule is refused for that rule and not
    // for a wrong digest.
    fix(k, r, out);
    // Taken before the record is moved into the list on the next line.
    std::string id = records::record_digest(records::DigestKind::revision, r);
    out.push_back({std::move(id), std::move(r)});
  }
  return out;
}

// The genuine actions of the four revisions, naming the earlier ids.
void genuine_actions(std::size_t k, records::Record& r,
                     const std::vector<records::Revision>& before) {
  // Revision 0 is left alone: a create names no earlier revision.
  if (k == 1) {
    std::get<records::Action::Merge>(r.action).assignment.base = before[0].id;
  } else if (k == 2) {
    // Both returns start from revision 1 and name different parts, and together they cover exactly
    // the two positions that m2 changes.
    std::get<records::Action::MergeSet>(r.action).returns = {
        contribution(assignment("t2", before[1].id, "carol", {"q"})),
        contribution(assignment("t3", before[1].id, "dave", {"b"}))};
  } else if (k == 3) {
    // Revision 1 is the one whose model is m1, which is what the last record carries.
    std::get<records::Action::Restore>(r.action).from = before[1].id;
  }
}

std::vector<records::Revision> four_revisions() { return chain(four_records(), genuine_actions); }

records::State state_of(std::span<const records::Revision> revisions) {
  records::State state;
  state.version = 2;
  // Needs at least one revision; the rest are added through advance, the same way clone_published
  // builds its state.
  state.history.head = revisions.front();
  for (std::size_t k = 1; k < revisions.size(); ++k) {
    const auto advanced = state.history.advance(revisions[k]);
    // The message is evaluated only when the expectation fails, so error() is not called on a
    // success.
    EXPECT_TRUE(advanced.has_value()) << advanced.error().message();
  }
  return state;
}

// One commit of a fast-import stream as publishing writes it, open to editing.
struct StreamCommit {
  Commit commit;
  std::optional<std::string> raw_message;  // in place of the commit's compact text
  // Path and content in stream order, with graph.json first in the first commit.
  std::vector<std::pair<std::string, std::string>> files;
  std::string time = kTime;
};

std::vector<StreamCommit> stream_commits(std::span<const records::Revision> revisions) {
  std::vector<StreamCommit> out;
  const records::Model* previous = nullptr;
  for (const records::Revision& r : revisions) {
    const records::Model& model = r.record.model;
    // The null `previous` marks the first commit, which has to list every position.
    StreamCommit c{
        {r.id, r.record.by, r.record.action, changed_positions(previous, model)}, {}, {}};
    if (previous == nullptr) {
      Graph graph{model.root, {}, model.fits};
      for (const records::Component& component : model.components)
        graph.ids.push_back(component.id);
      c.files.emplace_back("graph.json", serialize_graph(graph));
    }
    // The files are laid out once, from the genuine positions. An edit that later alters only
    // `changed` leaves them as they are, so the commit text and the tree then disagree.
    for (const std::uint64_t i : c.commit.changed) {
      const records::Component& component = model.components[i];
      c.files.emplace_back(slot_path(component.id), platform::write_json_compact(component));
    }
    out.push_back(std::move(c));
    // Points into the caller's revisions, which outlive the loop.
    previous = &model;
  }
  return out;
}

std::string render(const std::vector<StreamCommit>& commits) {
  std::string stream;
  const auto data = [&stream](std::string_view bytes) {
    // The count gives the exact length in bytes, so the content may itself hold line feeds. The
    // text "merged" becomes "data 6", then the six bytes; the line feed added after them is not
    // part of the content.
    stream += fmt::format("data {}\n", bytes.size());
    stream += bytes;
    stream += '\n';
  };
  for (const StreamCommit& c : commits) {
    // No parent is named: fast-import continues a branch from the commit it last put there, which
    // gives one line of first parents.
    stream += "commit refs/heads/main\n";
    stream += fmt::format("committer Halvermoss <exchange@halvermoss.io> {}\n", c.time);
    data(c.raw_message ? *c.raw_message : serialize_commit(c.commit));
    for (const auto& [path, content] : c.files) {
      // Only the listed paths change; all others are kept from the parent commit.
      stream += "M 100644 inline " + path + "\n";
      data(content);
    }
    stream += '\n';
  }
  return stream + "done\n";
}

// The content of `path` in the commit's files.
std::string& file_of(StreamCommit& c, const std::string& path) {
  // The result is a reference, so assigning to it or swapping two of them edits the commit itself.
  for (auto& [p, content] : c.files) {
    if (p == path) return content;
  }
  // Records a failure but does not stop the test; the first file is returned so that the reference
  // has something to bind to.
  ADD_FAILURE() << "no file " << path;
  return c.files.front().second;
}

// The base fixture supplies the root folder and the repositories; the two helpers put the same
// revisions into either a project folder or an exchange repository.
class ReadPublished : public internal::ExchangeFolderTest {
 protected:
  // A new project folder in the root holding `revisions`.
  workflow::ProjectStore stored(const std::string& name,
                                std::span<const records::Revision> revisions) {
    workflow::ProjectStore store((root_ / name).string());
    const auto written = store.write_new(state_of(revisions));
    EXPECT_TRUE(written.has_value()) << written.error().message();
    return store;
  }
  // A repository holding `revisions` as publishing writes them.
  Repository published(const std::string& name, std::span<const records::Revision> revisions) {
    const Repository repo = make(name);
    const auto stream = publication_stream(revisions);
    EXPECT_TRUE(stream.has_value());
    // After a failed stream the import runs on an empty text, so the helper still returns a
    // repository and the failure above is reported.
    const auto tip = repo.fast_import(stream.value_or(""));
    EXPECT_TRUE(tip.has_value()) << tip.error().message();
    return repo;
  }
};

TEST_F(ReadPublished, RoundTripOfFourActions) {
  const std::vector<records::Revision> revisions = four_revisions();
  workflow::ProjectStore project = stored("project", revisions);
  const auto snapshots = project.snapshots();
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().message();
  // The project must list exactly the revisions it was built from, because its snapshots are the
  // yardstick for the reading below.
  ASSERT_EQ(*snapshots, revisions);

  const Repository repo = make("exchange.git");
  const StateSource load = [&project] { return project.load_locked(); };
  const auto plan = prepare_publication(repo.path(), load);
  ASSERT_TRUE(plan.has_value()) << plan.error().message();
  // Publishing takes the digest from the plan, so the preparation has to come first.
  const auto tip = publish(repo.path(), load, plan->digest);
  ASSERT_TRUE(tip.has_value()) << tip.error().message();

  const auto read = read_published_history(repo);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, *snapshots);

  workflow::ProjectStore clone((root_ / "clone").string());
  const auto cloned = clone_published(repo.path(), clone);
  ASSERT_TRUE(cloned.has_value()) << cloned.error().message();
  // The returned id and the stored head are checked separately, then the whole list, so a clone
  // with the right head but wrong earlier revisions would fail.
  EXPECT_EQ(*cloned, revisions.back().id);
  EXPECT_EQ(clone.load_locked()->history.head.id, revisions.back().id);
  EXPECT_EQ(*clone.snapshots(), revisions);

  // A copy stopped at revision 1 is brought to the published head.
  workflow::ProjectStore copy = stored("copy", std::span(revisions).first(2));
  // The copy holds revisions 0 and 1, so its head is revisions[1] and two more have to be added.
  const auto integrated = integrate_published(repo.path(), copy, revisions[1].id);
  ASSERT_TRUE(integrated.has_value()) << integrated.error().message();
  EXPECT_EQ(*integrated, revisions.back().id);
  EXPECT_EQ(*copy.snapshots(), revisions);
  // The replicas built while reading must be gone once the calls have returned.
  EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

TEST_F(ReadPublished, TheEditedStreamsOfTheTableAreRefusedWhole) {
  const std::vector<records::Revision> revisions = four_revisions();
  // Rendering the unedited commits must give the published stream byte for byte. Without this a
  // row could be refused for a flaw of render and not for its edit.
  ASSERT_EQ(render(stream_commits(revisions)), *publication_stream(revisions));
  // One project serves all rows, which works only because each refusal has to leave its file
  // untouched.
  workflow::ProjectStore local = stored("local", std::span(revisions).first(1));
  const std::string before = slurp(root_ / "local" / "project.json");

  using Edit = std::function<void(std::vector<StreamCommit>&)>;
  using Fix =
      std::function<void(std::size_t, records::Record&, const std::vector<records::Revision>&)>;
  // Histories of the first `count` revisions with `fix` applied after the genuine actions, then
  // `edit` applied to the commits.
  struct Row {
    const char* name;
    std::size_t count;
    Fix fix;
    Edit edit;
    std::string expected;
  };
  const Fix keep = [](std::size_t, records::Record&, const std::vector<records::Revision>&) {};
  const Edit as_published = [](std::vector<StreamCommit>&) {};
  const std::vector<Row> rows = {
      {"message with a final line feed", 4, keep,
       [](auto& c) { c[1].raw_message = serialize_commit(c[1].commit) + "\n"; }, kHistory},
      {"message keys reordered", 4, keep,
       [](auto& c) {
         // Swaps the first two keys and keeps their values. A text {"id":"X","by":"owner",...}
         // becomes {"by":"owner","id":"X",...}, which holds the same record but is not its
         // canonical text.
         const std::string text = serialize_commit(c[1].commit);
         const std::string id = R"({"id":")" + c[1].commit.id + R"(",)";
         const std::string by = R"("by":"owner",)";
         // A failed assertion leaves only this lambda, so the commit would stay unedited and the
         // row would then fail as well.
         ASSERT_TRUE(text.starts_with(id + by));
         c[1].raw_message = "{" + by + id.substr(1) + text.substr(id.size() + by.size());
       },
       kHistory},
      {"message that is not JSON", 4, keep, [](auto& c) { c[2].raw_message = "merged"; },
       "invalid JSON: expected value at line 1 column 1"},
      {"component in another id's slot", 4, keep,
       [](auto& c) { std::swap(file_of(c[0], slot_path("p")), file_of(c[0], slot_path("q"))); },
       kHistory},
      {"first commit lists n-1 positions", 4, keep,
       [](auto& c) {
         // The position and its file go together, so the tree still fits the list and only the
         // count, 3 of 4, is wrong.
         c[0].commit.changed.pop_back();
         c[0].files.pop_back();
       },
       kHistory},
      {"entries not ascending", 4, keep,
       [](auto& c) {
         // The genuine list is {2, 3}. Both positions exist, so only their order can be refused.
         c[2].commit.changed = {3, 2};
       },
       kHistory},
      {"entry beyond the graph", 4, keep,
       [](auto& c) {
         // The graph has four ids at positions 0 to 3, so 4 is the first one outside.
         c[1].commit.changed = {1, 4};
       },
       kHistory},
      {"merge outside its assignment", 2,
       [](std::size_t k, records::Record& r, const std::vector<records::Revision>&) {
         // The model still changes the pin "p", while the assignment now allows only "q".
         if (k == 1) std::get<records::Action::Merge>(r.action).assignment.parts = {"q"};
       },
       as_published, kHistory},
      {"combined merge of one return", 3,
       [](std::size_t k, records::Record& r, const std::vector<records::Revision>& before) {
         if (k != 2) return;
         auto& returns = std::get<records::Action::MergeSet>(r.action).returns;
         returns.pop_back();
         // The dropped return covered the block, so its change is taken back too. Otherwise the
         // row would be refused for a change nobody was assigned and the count would go untested.
         r.model.components[3] = before[1].record.model.components[3];
       },
       as_published, kHistory},
      {"combined merge of returns sharing a part", 3,
       [](std::size_t k, records::Record& r, const std::vector<records::Revision>&) {
         // The second return still names "b", so the two now overlap in that part.
         if (k == 2)
           std::get<records::Action::MergeSet>(r.action).returns[0].assignment.parts = {"q", "b"};
       },
       as_published, kHistory},
      {"restore one dimension off", 4,
       [](std::size_t k, records::Record& r, const std::vector<records::Revision>&) {
         // Revision 1 has 5980 here. The id named by the restore is right, and the models differ
         // by this one value.
         if (k == 3) std::get<records::Shape::Pin>(r.model.components[1].shape).diameter_um = 5981;
       },
       as_published, kHistory},
      {"second create", 2,
       [](std::size_t k, records::Record& r, const std::vector<records::Revision>&) {
         // The project id is well formed with 32 digits, so only the place of the action can be at
         // fault.
         if (k == 1) r.action = records::Action::Create{std::string(32, 'a')};
       },
       as_published, kHistory},
      {"commit time a second late", 4, keep, [](auto& c) { c[2].time = "946684801 +0000"; },
       kHistory},
      {"graph of 8193 ids", 1, keep,
       [](auto& c) {
         auto graph = *deserialize_graph(file_of(c[0], "graph.json"));
         // Starting from the graph's four ids, x0 to x8188 are added, 8189 in all, which makes
         // 8193, one more than allowed.
         for (int i = 0; graph.ids.size() < 8193; ++i) graph.ids.push_back(fmt::format("x{}", i));
         file_of(c[0], "graph.json") = serialize_graph(graph);
       },
       kHistory},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const auto fix = [&row](std::size_t k, records::Record& r,
                            const std::vector<records::Revision>& before) {
      // The genuine ids go in first so that the row's fix can overwrite them or build on them.
      genuine_actions(k, r, before);
      row.fix(k, r, before);
    };
    auto records = four_records();
    // Shortens the history, so that the changed revision of a row with a smaller count is the last
    // one and nothing follows it.
    records.resize(row.count);
    const std::vector<records::Revision> edited = chain(std::move(records), fix);
    std::vector<StreamCommit> commits = stream_commits(edited);
    row.edit(commits);
    const Repository repo = make(fmt::format("tampered-{}.git", i));
    // Git itself has to take the edited stream; the refusal must come from the reading.
    ASSERT_TRUE(repo.fast_import(render(commits)).has_value());
    EXPECT_EQ(message(integrate_published(repo.path(), local, revisions[0].id)), row.expected);
    // Neither the head nor any other byte of the project may change, even when the early commits
    // of the edited history were fine.
    EXPECT_EQ(slurp(root_ / "local" / "project.json"), before);
  }
  // The untouched prefixes the rows start from read.
  for (std::size_t count = 1; count <= revisions.size(); ++count) {
    SCOPED_TRACE(count);
    const Repository repo =
        published(fmt::format("prefix-{}.git", count), std::span(revisions).first(count));
    // Prefixes of one to four revisions are all accepted, which shows that cutting a history short
    // is not what gets a row refused.
    EXPECT_EQ(read_published_history(repo).value(),
              std::vector(revisions.begin(), revisions.begin() + count));
  }
}

TEST_F(ReadPublished, AGraphOf8192IdsReadsAndAnEmptyRepositoryHasNoRevisions) {
  // 8191 pins make 8192 components, as asserted below: exactly the largest graph allowed. The
  // table's 8193 ids cover the other side of the limit.
  const records::State big = workflow::internal::created(workflow::internal::long_pins(8191));
  const auto revisions = big.history.snapshots();
  ASSERT_TRUE(revisions.has_value());
  ASSERT_EQ(revisions->front().record.model.components.size(), 8192u);
  const Repository repo = published("big.git", *revisions);
  EXPECT_EQ(read_published_history(repo).value(), *revisions);

  const Repository empty = make("empty.git");
  EXPECT_EQ(message(read_published_history(empty)), "no published revisions");
  workflow::ProjectStore clone((root_ / "clone").string());
  EXPECT_EQ(message(clone_published(empty.path(), clone)), "no published revisions");
  // The store is written only after a successful read, so not even the folder may appear.
  EXPECT_FALSE(fs::exists(root_ / "clone"));
}

TEST_F(ReadPublished, IntegrationNeedsTheExpectedHeadOnThePublishedLine) {
  const std::vector<records::Revision> revisions = four_revisions();
  const Repository repo = published("exchange.git", revisions);
  workflow::ProjectStore copy = stored("copy", std::span(revisions).first(2));
  const std::string before = slurp(root_ / "copy" / "project.json");
  // The copy stands at revision 1 while the call names revision 0, so it must be refused although
  // the published line would fit.
  EXPECT_EQ(message(integrate_published(repo.path(), copy, revisions[0].id)), kStale);
  EXPECT_EQ(slurp(root_ / "copy" / "project.json"), before);

  // A local revision the exchange never saw.
  std::vector<records::Revision> diverged(revisions.begin(), revisions.begin() + 2);
  // Adds a third revision with a pin of 5970 on top of revision 1; the published line has a
  // different successor there.
  diverged.push_back(workflow::internal::child_revision(
      state_of(diverged).history, workflow::internal::with_pin(state_of(diverged).history, 5970)));
  workflow::ProjectStore apart = stored("apart", diverged);
  const std::string apart_before = slurp(root_ / "apart" / "project.json");
  // The expected head is the real one this time, so the refusal can only concern the differing
  // histories.
  EXPECT_EQ(message(integrate_published(repo.path(), apart, diverged.back().id)), kDivergent);
  EXPECT_EQ(slurp(root_ / "apart" / "project.json"), apart_before);
}

TEST_F(ReadPublished, CloneIntoAnExistingFolderIsRefusedBeforeGitRuns) {
  const std::vector<records::Revision> revisions = four_revisions();
  const Repository repo = published("exchange.git", revisions);
  workflow::ProjectStore project = stored("project", std::span(revisions).first(1));
  const std::string before = slurp(root_ / "project" / "project.json");
  // An empty folder must be refused just like one that holds a project, since only its existence
  // counts.
  fs::create_directory(root_ / "empty");
  // Any Git run would now fail to start.
  ::setenv("HALVERMOSS_GIT", (root_ / "no-git").c_str(), 1);
  for (const char* name : {"empty", "project"}) {
    SCOPED_TRACE(name);
    workflow::ProjectStore store((root_ / name).string());
    // This message, and not the one about launching Git, shows that the folder was tested first.
    EXPECT_EQ(message(clone_published(repo.path(), store)), "project I/O: already exists");
  }
  EXPECT_EQ(slurp(root_ / "project" / "project.json"), before);
  EXPECT_TRUE(fs::is_empty(root_ / "empty"));
  workflow::ProjectStore fresh((root_ / "fresh").string());
  // The counter-check: with a free target the clone does reach Git and fails there, which proves
  // that the setting above took effect.
  EXPECT_EQ(message(clone_published(repo.path(), fresh)),
            "cannot launch Git, check HALVERMOSS_GIT");
  EXPECT_FALSE(fs::exists(root_ / "fresh"));
}

// Run in a child by the test below: clones HV_CLONE_REPOSITORY into HV_CLONE_TARGET.
TEST(ReadPublishedHelper, Clone) {
  // In an ordinary run the variable is unset and the test is skipped. The parent test sets both
  // variables, so the second one is read without a check.
  const auto repository = getenv_text("HV_CLONE_REPOSITORY");
  if (!repository)
    GTEST_SKIP() << "run by ReadPublished.KilledCloneLeavesNothingOrALoadableProject";
  workflow::ProjectStore store(*getenv_text("HV_CLONE_TARGET"));
  const auto cloned = clone_published(*repository, store);
  EXPECT_TRUE(cloned.has_value()) << cloned.error().message();
}

TEST_F(ReadPublished, KilledCloneLeavesNothingOrALoadableProject) {
  const std::vector<records::Revision> revisions = four_revisions();
  const Repository repo = published("exchange.git", revisions);
  bool saw_project = false;
  // Sixteen runs with delays from 0 to 600 ms place the kill at different moments of the clone,
  // from its very start to after its end.
  for (int delay_ms = 0; delay_ms <= 600; delay_ms += 40) {
    SCOPED_TRACE(delay_ms);
    const fs::path target = root_ / fmt::format("clone-{}", delay_ms);
    auto child = helper("ReadPublishedHelper.Clone", {"HV_CLONE_REPOSITORY=" + repo.path(),
                                                      "HV_CLONE_TARGET=" + target.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    (void)child.kill();
    // A run without project.json counts as having left no project, and there is nothing more to
    // check.
    if (!fs::exists(target) || !fs::exists(target / "project.json")) continue;
    workflow::ProjectStore store(target.string());
    const auto state = store.load_locked();
    ASSERT_TRUE(state.has_value()) << state.error().message();
    // A loadable project is not enough: it has to stand at the last published revision, never at
    // one part of the way.
    EXPECT_EQ(state->history.head.id, revisions.back().id);
    saw_project = true;
  }
  // Without this the test would also pass if every child were killed before writing anything.
  EXPECT_TRUE(saw_project) << "no clone finished within the longest delay";
  // Killed clones leave their replicas behind.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const auto& e : fs::directory_iterator(root_ / "tmp")) {
    // Replicas are the only leftovers allowed in the temporary folder; any other name fails the
    // test.
    EXPECT_TRUE(e.path().filename().string().starts_with("hv-replica-")) << e.path();
    fs::remove_all(e.path());
  }
}

}  // namespace
}  // namespace hv::exchange
