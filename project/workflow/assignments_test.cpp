/*
 * Tests project creation, part assignment and packet building on small models held in memory. A
 * counting random source makes ids predictable, so whole records can be compared with expected
 * ones. Refusals are checked by copying the state before the call and comparing it afterwards,
 * which shows that nothing was half recorded. Packet text and a stored project file are also
 * compared with what Python scripts produce, as a second opinion on format and digests.
 */
#include "project/workflow/assignments.hpp"

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json_record.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/testing/record_rows.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::workflow {
namespace {

using internal::counting_random;

// Root "r" over subassembly "S" (pin p, plate q) and blocks x and y; p sits in q.
records::Model nested_model() {
  // The model has six components, a count that the selection size rows below depend on. The bore
  // of q, 6005, is 15 wider than pin p, 5990.
  return {"r",
          {{"r", records::Shape::Assembly{{"S", "x", "y"}}},
           {"S", records::Shape::Assembly{{"p", "q"}}},
           {"p", records::Shape::Pin{5990, 20000}},
           {"q", records::Shape::Plate{40000, 30000, 8000, 6005}},
           {"x", records::Shape::Block{1000, 1000, 1000}},
           {"y", records::Shape::Block{2000, 2000, 2000}}},
          {{"p", "q", 10}}};
}

std::string id_of(std::size_t n) {
  // The id `counting_random` makes for its n-th 16 bytes (salt 0): bytes 16n .. 16n+15, last
  // first.
  std::string out;
  for (std::size_t i = 16; i-- > 0;) {
    // For n = 1 the bytes are 16 to 31, so the id starts with 1f1e and ends with 10. The cast
    // keeps the low eight bits, so n = 16 would give the same id as n = 0.
    const auto b = static_cast<std::uint8_t>(16 * n + i);
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

TEST(ProjectAssignments, RandomIdWritesTheBytesLastToFirst) {
  platform::ScriptedRandom counting({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  EXPECT_EQ(random_id(counting).value(), "0f0e0d0c0b0a09080706050403020100");
  // Covers what the counting bytes cannot: a high half that is not zero, and a leading "01" that
  // must keep its zero.
  platform::ScriptedRandom high({0xff, 0xa0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01});
  EXPECT_EQ(random_id(high).value(), "0100000000000000000000000000a0ff");
  platform::ScriptedRandom empty;
  EXPECT_EQ(random_id(empty).error().message(), "cannot generate a project or assignment ID");
  // Fifteen bytes are one short of an id, so the call must fail rather than return a partial or
  // padded id.
  platform::ScriptedRandom short_source(std::vector<std::uint8_t>(15, 7));
  EXPECT_EQ(random_id(short_source).error().message(),
            "cannot generate a project or assignment ID");
  // The system source has no predictable output, so only the form of the id and the difference
  // between two of them can be checked.
  const auto a = random_id(platform::system_random());
  const auto b = random_id(platform::system_random());
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a->size(), 32u);
}

TEST(ProjectAssignments, CreateProject) {
  // The argument is the number of ids the source can supply: one is exactly what a new project
  // draws.
  auto random = counting_random(1);
  const auto state = create_project("alice", nested_model(), random);
  ASSERT_TRUE(state.has_value()) << state.error().message();
  EXPECT_EQ(state->version, 2);
  EXPECT_FALSE(state->from_legacy);
  EXPECT_TRUE(state->history.previous.empty());
  EXPECT_TRUE(state->tasks.empty());
  // The expected record is built by hand with the first counting id as the project id, and the
  // revision id must then be the digest of that record.
  const records::Record expected{std::nullopt, "alice", records::Action::Create{id_of(0)},
                                 nested_model()};
  EXPECT_EQ(state->history.head.record, expected);
  EXPECT_EQ(state->history.head.id,
            records::record_digest(records::DigestKind::revision, expected));
  EXPECT_TRUE(records::verify_state(*state).has_value());

  struct CreateRow {
    std::string_view name;
    std::string author;
    records::Model model;
    bool source_works;
    std::string error;
  };
  records::Model invalid = nested_model();
  invalid.root = "nothing";
  // The first row is wrong in both model and author, and expects the model's error, which fixes
  // the order of the checks. The author of 129 bytes consists of an allowed letter, so its length
  // alone is refused.
  const CreateRow rows[] = {
      {"invalid model and author", "bad id", invalid, true, "missing component \"nothing\""},
      {"invalid author", "bad id", nested_model(), true, "invalid author"},
      {"empty author", "", nested_model(), true, "invalid author"},
      {"author of 129 bytes", std::string(129, 'a'), nested_model(), true, "invalid author"},
      {"random source fails", "alice", nested_model(), false,
       "cannot generate a project or assignment ID"},
  };
  for (const CreateRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A source with no ids fails on the first draw, which create_project reaches only after the
    // model and author have passed.
    auto source = counting_random(row.source_works ? 1 : 0);
    const auto made = create_project(row.author, row.model, source);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().message(), row.error);
  }

  auto first = create_project("alice", nested_model(), platform::system_random());
  auto second = create_project("alice", nested_model(), platform::system_random());
  ASSERT_TRUE(first && second);
  // Equal inputs must still give separate projects: the random project id differs, and through the
  // digest so does the revision id.
  EXPECT_NE(std::get<records::Action::Create>(first->history.head.record.action).project,
            std::get<records::Action::Create>(second->history.head.record.action).project);
  EXPECT_NE(first->history.head.id, second->history.head.id);
}

// One step of a scenario: an assignment made before the call under test.
struct Prior {
  std::string assignee;
  std::vector<std::string> selection;
  // The default lets rows leave out the flag, as in {"alice", {"p"}}.
  bool parallel = false;
};

// One case of the table. A new state gets the assignments in before, then edit, and then the call
// under test. A row with an error also requires the state to be unchanged; check runs for
// successful rows that set it.
struct AssignRow {
  std::string_view name;
  std::vector<Prior> before;
  std::function<void(records::State&)> edit;  // applied after `before`
  std::string assignee;
  std::vector<std::string> selection;
  bool parallel;
  std::string error;                                 // empty: the call succeeds
  std::function<void(const records::State&)> check;  // on success, the state after the call
};

TEST(ProjectAssignments, AssignPartsTable) {
  // Returns an edit that closes the first task directly in the state. The status is captured by
  // value because the parameter is gone by the time the edit runs.
  auto close_first = [](records::Status status) {
    return [status](records::State& s) { s.tasks[0].status = status; };
  };
  // Two rows fix the bound on the selection's length. The model has six components, so six entries
  // pass even though all are "p", while seven are refused with the same message as an empty
  // selection.
  const AssignRow rows[] = {
      {"part of an open task",
       {{"alice", {"p"}}},
       nullptr,
       "bob",
       {"p"},
       false,
       "already assigned (component, assignee): [(\"p\", \"alice\")]",
       nullptr},
      {"subassembly over an open part",
       {{"alice", {"q"}}, {"carol", {"x"}}},
       nullptr,
       "bob",
       {"S", "x"},
       false,
       "already assigned (component, assignee): [(\"q\", \"alice\"), (\"x\", \"carol\")]",
       nullptr},
      {"part of an open task, in parallel",
       {{"alice", {"p"}}},
       nullptr,
       "bob",
       {"p"},
       true,
       "",
       [](const records::State& s) {
         ASSERT_EQ(s.tasks.size(), 2u);
         // The link is recorded on both sides: the new assignment names the older one as a peer,
         // and the older task names the new one as a later overlap.
         EXPECT_EQ(s.tasks[1].assignment.parallel_with,
                   (std::vector<records::Peer>{{s.tasks[0].assignment.id, "alice"}}));
         EXPECT_EQ(s.tasks[0].later_overlaps,
                   (std::vector<records::Peer>{{s.tasks[1].assignment.id, "bob"}}));
       }},
      {"after a revoke",
       {{"alice", {"p"}}},
       close_first(records::Status::Revoked{}),
       "bob",
       {"p"},
       false,
       "",
       [](const records::State& s) {
         // A closed task that had the same part is neither a peer nor told of the new assignment.
         EXPECT_TRUE(s.tasks[1].assignment.parallel_with.empty());
         EXPECT_TRUE(s.tasks[0].later_overlaps.empty());
       }},
      {"after a merge",
       {{"alice", {"p"}}},
       close_first(records::Status::Merged{std::string(64, 'c')}),
       "bob",
       {"p"},
       false,
       "",
       [](const records::State& s) { EXPECT_TRUE(s.tasks[1].assignment.parallel_with.empty()); }},
      {"reserved part, in parallel",
       {},
       [](records::State& s) {
         // Carol holds p and y, while selecting S covers p and q. Only the shared p may appear in
         // the error, and the parallel flag does not lift the refusal.
         s.reservations.push_back({std::string(32, 'e'), "carol", {"p", "y"}});
       },
       "bob",
       {"S"},
       true,
       "already assigned (component, assignee): [(\"p\", \"carol\")]",
       nullptr},
      {"assembly and one of its parts",
       {},
       nullptr,
       "bob",
       {"S", "p"},
       false,
       "",
       [](const records::State& s) {
         const records::Assignment& a = s.tasks.back().assignment;
         // S already covers p, so naming p as well must not list it twice.
         EXPECT_EQ(a.parts, (std::vector<std::string>{"p", "q"}));
         // S holds the parts directly and r holds S, so both are affected. The order is by byte
         // value, which puts the capital S before r.
         EXPECT_EQ(a.affected_assemblies, (std::vector<std::string>{"S", "r"}));
         EXPECT_EQ(a.base, s.history.head.id);
         EXPECT_EQ(a.assignee, "bob");
       }},
      {"more entries than components",
       {},
       nullptr,
       "bob",
       {"p", "p", "p", "p", "p", "p", "p"},
       false,
       "select parts or subassemblies",
       nullptr},
      {"as many entries as components",
       {},
       nullptr,
       "bob",
       {"p", "p", "p", "p", "p", "p"},
       false,
       "",
       nullptr},
      {"empty selection", {}, nullptr, "bob", {}, false, "select parts or subassemblies", nullptr},
      {"missing component",
       {},
       nullptr,
       "bob",
       {"x", "zz"},
       false,
       "missing component \"zz\"",
       nullptr},
      {"invalid assignee", {}, nullptr, "bad id", {"x"}, false, "invalid assignee", nullptr},
  };
  for (const AssignRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A new state and a new source for each row keep the rows independent of each other.
    records::State state = internal::created(nested_model());
    // Eight ids are more than any row draws, so no row fails for want of random bytes.
    auto random = counting_random(8);
    for (const Prior& prior : row.before) {
      ASSERT_TRUE(assign_parts(state, prior.assignee, prior.selection, prior.parallel, random));
    }
    if (row.edit) row.edit(state);
    // Copied after the preparation, so the comparison below covers the tested call alone.
    const records::State before = state;
    const auto packet = assign_parts(state, row.assignee, row.selection, row.parallel, random);
    if (!row.error.empty()) {
      ASSERT_FALSE(packet.has_value());
      EXPECT_EQ(packet.error().message(), row.error);
      EXPECT_EQ(state, before);
      continue;
    }
    ASSERT_TRUE(packet.has_value()) << packet.error().message();
    ASSERT_EQ(state.tasks.size(), before.tasks.size() + 1);
    EXPECT_EQ(packet->version, 1);
    EXPECT_EQ(packet->assignment, state.tasks.back().assignment);
    EXPECT_EQ(state.tasks.back().status, records::Status(records::Status::Open{}));
    // The new task starts with no later overlaps, even when it overlaps older tasks itself.
    EXPECT_TRUE(state.tasks.back().later_overlaps.empty());
    if (row.check) row.check(state);
  }
}

TEST(ProjectAssignments, FailingSourceLeavesTheStateAlone) {
  records::State state = internal::created(nested_model());
  const records::State before = state;
  platform::ScriptedRandom empty;
  // Part x is free and the assignee is valid, so the call gets as far as drawing the id and fails
  // there.
  EXPECT_EQ(
      assign_parts(state, "bob", std::vector<std::string>{"x"}, false, empty).error().message(),
      "cannot generate a project or assignment ID");
  EXPECT_EQ(state, before);
}

TEST(ProjectAssignments, FindOpenTask) {
  records::State state = internal::created(nested_model());
  auto random = counting_random(3);
  ASSERT_TRUE(assign_parts(state, "alice", std::vector<std::string>{"x"}, false, random));
  ASSERT_TRUE(assign_parts(state, "bob", std::vector<std::string>{"y"}, false, random));
  // Copied as a string because the id is needed again after the task has been closed.
  const std::string first = state.tasks[0].assignment.id;
  EXPECT_EQ(find_open_task(state, state.tasks[1].assignment.id).value(), 1u);
  EXPECT_EQ(find_open_task(state, first).value(), 0u);
  // Closing the task hides it from the lookup although it keeps its position in the list.
  state.tasks[0].status = records::Status::Revoked{};
  EXPECT_EQ(find_open_task(state, first).error().message(),
            "unknown, revoked, modified or already merged assignment");
  // No task here has an empty id, so this is an ordinary miss. It compares the error value itself,
  // where the check above compares the message.
  EXPECT_EQ(find_open_task(state, "").error(),
            records::ProjectError(records::ProjectError::UnknownAssignment{}));
}

// Hits the limit to the byte. A trial assignment shows how long the packet is, the model's values
// are widened by the missing amount, and the real call then runs on the widened model. 1048575
// bytes must pass and 1048576 must be refused.
TEST(ProjectAssignments, PacketSizeLimit) {
  for (const std::size_t size : {kPacketSizeLimit - 1, kPacketSizeLimit}) {
    SCOPED_TRACE(size);
    records::Model model = internal::long_pins(3900);
    records::State trial = internal::created(model);
    // The trial and the real call each start a new counting source, so both draw the same id and
    // their packets differ only through the model.
    auto trial_random = counting_random(1);
    const auto plain =
        assign_parts(trial, "bob", std::vector<std::string>{"root"}, false, trial_random);
    ASSERT_TRUE(plain.has_value()) << plain.error().message();
    // The trial must be shorter than the target: the difference taken next is unsigned and would
    // wrap if it were longer.
    ASSERT_LT(packet_text(*plain).size(), size);
    ASSERT_TRUE(internal::widen_values(model, size - packet_text(*plain).size()));

    records::State state = internal::created(model);
    records::Assignment expected = plain->assignment;
    // Widening the model changes the digest that serves as the head's id, so the trial's base no
    // longer exists in this state and has to be replaced.
    expected.base = state.history.head.id;
    const auto built = build_packet(state, expected);
    ASSERT_TRUE(built.has_value());
    // Confirms that the packet has exactly the wanted size before the limit is tested; without it,
    // a sizing error could look like a wrong limit.
    ASSERT_EQ(packet_text(*built).size(), size);

    const records::State before = state;
    auto random = counting_random(1);
    const auto packet = assign_parts(state, "bob", std::vector<std::string>{"root"}, false, random);
    if (size < kPacketSizeLimit) {
      ASSERT_TRUE(packet.has_value()) << packet.error().message();
      EXPECT_EQ(packet, built);
      EXPECT_EQ(state.tasks.size(), 1u);
    } else {
      ASSERT_FALSE(packet.has_value());
      EXPECT_EQ(packet.error().message(), "assignment exceeds packet size limit");
      EXPECT_EQ(state, before);
    }
  }
}

// Root "r" over pins p, p2 and plates q, q2; p sits in q and p2 in q2.
records::Model two_fits() {
  return {"r",
          {{"r", records::Shape::Assembly{{"p", "q", "p2", "q2"}}},
           {"p", records::Shape::Pin{5990, 20000}},
           {"q", records::Shape::Plate{40000, 30000, 8000, 6005}},
           {"p2", records::Shape::Pin{3000, 1000}},
           {"q2", records::Shape::Plate{10000, 10000, 1000, 3100}}},
          {{"p2", "q2", 20}, {"p", "q", 10}}};
}

// `text` written again by python's encoder in `form`; empty when python could not run.
std::string python_form(const std::string& text, std::string_view form) {
  const std::string path = ::testing::TempDir() + "/packet_text.json";
  {
    // The block closes the stream before Python runs, so the whole text is in the file by then.
    // Binary mode keeps the line feeds as they are.
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  // A failed command gives an empty string, which cannot equal a real packet text, so a missing
  // Python makes the comparison fail instead of passing unnoticed.
  return records::internal::command_output("/usr/bin/python3 " HV_TEST_DATA "/json_forms.py " +
                                           std::string(form) + " < " + path)
      .value_or(std::string());
}

TEST(ProjectAssignments, PacketsCarryTheBaseAndTheTouchingFits) {
  records::State state = internal::created(two_fits());
  auto random = counting_random(2);
  const auto packet = assign_parts(state, "bob", std::vector<std::string>{"p"}, false, random);
  ASSERT_TRUE(packet.has_value()) << packet.error().message();
  // The interface carries the bore of q although q is not among the assigned parts. The fit of p2
  // in q2 touches nothing assigned and is left out.
  EXPECT_EQ(packet->interfaces, (std::vector<records::Interface>{{{"p", "q", 10}, 5990, 6005}}));
  EXPECT_EQ(packet->parts,
            (std::vector<records::Component>{{"p", records::Shape::Pin{5990, 20000}}}));

  // Later revisions change the pin and the bore; the packet keeps the base's values.
  for (std::uint32_t d : {5980u, 5970u}) {
    // Positions 1 and 2 are p and q. The bore follows the pin at a distance of 15: 5980 with 5995,
    // then 5970 with 5985.
    records::Model m = state.history.head.record.model;
    std::get<records::Shape::Pin>(m.components[1].shape).diameter_um = d;
    std::get<records::Shape::Plate>(m.components[2].shape).bore_um = d + 15;
    ASSERT_TRUE(state.history.advance(internal::child_revision(state.history, m)));
  }
  const records::Assignment& assignment = state.tasks[0].assignment;
  // The base now lies two revisions behind the head, so this goes through the journal lookup
  // instead of using the head in place.
  EXPECT_EQ(build_packet(state, assignment), packet);

  records::Assignment unknown = assignment;
  // Has the length of a revision id but names none in the journal.
  unknown.base = std::string(64, 'f');
  EXPECT_EQ(build_packet(state, unknown).error().message(), "unknown revision");

  const std::string text = packet_text(*packet);
  // Fixes the key order and the indentation of two spaces at the start; the Python comparison
  // covers the rest of the text.
  EXPECT_TRUE(text.starts_with("{\n  \"version\": 1,\n  \"assignment\": {\n    \"id\": \""));
  EXPECT_EQ(python_form(text, "pretty"), text);
}

TEST(ProjectAssignments, PacketOfAPlateCarriesEveryFitInFitOrder) {
  records::Model m = two_fits();
  // Two of these fits touch q and the middle one does not. The fit of p2 comes first although p
  // precedes p2 in the components, so the expected list shows that fit order decides.
  m.fits = {{"p2", "q", 3000}, {"p2", "q2", 20}, {"p", "q", 10}};
  records::State state = internal::created(m);
  auto random = counting_random(1);
  const auto packet = assign_parts(state, "bob", std::vector<std::string>{"q"}, false, random);
  ASSERT_TRUE(packet.has_value()) << packet.error().message();
  // In the first entry the inner 3000 belongs to the fit, and the second 3000 is the diameter of
  // pin p2.
  EXPECT_EQ(packet->interfaces, (std::vector<records::Interface>{{{"p2", "q", 3000}, 3000, 6005},
                                                                 {{"p", "q", 10}, 5990, 6005}}));
  EXPECT_EQ(
      packet->parts,
      (std::vector<records::Component>{{"q", records::Shape::Plate{40000, 30000, 8000, 6005}}}));
}

TEST(ProjectAssignments, StateFixtureChecksAsPythonComputesIt) {
  const std::string path = HV_TEST_DATA "/project.json";
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const auto envelope = records::parse_current_envelope(bytes.str());
  ASSERT_TRUE(envelope.has_value()) << envelope.error().text();
  const records::State& state = envelope->state;
  // These counts make sure the stored file has an older revision, tasks and a reservation, so the
  // digest checks below cover more than empty lists.
  ASSERT_EQ(state.history.previous.size(), 1u);
  ASSERT_EQ(state.tasks.size(), 2u);
  ASSERT_EQ(state.reservations.size(), 1u);
  EXPECT_EQ(records::state_digest(state), envelope->checksum);
  EXPECT_EQ(records::record_digest(records::DigestKind::revision, state.history.head.record),
            state.history.head.id);
  EXPECT_TRUE(records::verify_state(state).has_value());
  // Writing the parsed envelope again must give the file byte for byte, so a change in key order,
  // spacing or number form shows up here.
  EXPECT_EQ(platform::write_json_compact(*envelope), bytes.str());

  // The script works out the checksum and the head id from the same file, so agreement does not
  // rest on the C++ digest code alone.
  const auto all = records::internal::command_output(
      "/usr/bin/python3 " HV_TEST_DATA "/state_checksum.py " + path);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(*all, "checksum " + envelope->checksum + "\nhead " + state.history.head.id + "\n");
}

}  // namespace
}  // namespace hv::workflow
