/*
 * Tests the project store against real folders: creation, reading, saving, limits, locking between
 * threads and programs, refusals, and what is left after a failed or killed save. Most tests start
 * from a `Folder` (a project in the current form) or a `LegacyFolder` (one in the older form), run
 * store operations, then compare the bytes and names left on disk. Failures inside a save are
 * produced by `TwinFiles`, which fails a named step, pauses before the rename or serves bytes from
 * memory. The kill and trace tests start this same binary again as a child, which does the job
 * given in HV_STORE_CHILD and can be killed or traced from outside. They need a Linux system with
 * strace, flock and a shell.
 */
#include "project/workflow/store.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/json_record.hpp"
#include "platform/testing/scratch_files.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/testing/record_rows.hpp"
#include "project/workflow/assignments.hpp"
#include "project/workflow/testing/history_testing.hpp"
#include "project/workflow/testing/store_testing.hpp"

namespace hv::workflow {
namespace {

namespace fs = std::filesystem;
using internal::counting_random;

// The same words are expected for an id that never existed, an assignment already merged or
// revoked, and a reservation already released, so a caller cannot tell these cases apart by the
// message.
const std::string kUnknown = "unknown, revoked, modified or already merged assignment";

// Root "A" over pin p in plate q, plate K and blocks b0 … b99.
records::Model store_model() {
  records::Model m{"A",
                   {{"A", records::Shape::Assembly{{"p", "q", "K"}}},
                    {"p", records::Shape::Pin{5990, 20000}},
                    {"q", records::Shape::Plate{40000, 30000, 8000, 6005}},
                    {"K", records::Shape::Plate{20000, 20000, 5000, 3000}}},
                   {{"p", "q", 10}}};
  // A block has to stand both in the root's children and among the components, hence the two
  // loops. The hundred blocks give the two writers of `TwoWriters` fifty parts each with no
  // overlap.
  auto& children = std::get<records::Shape::Assembly>(m.components[0].shape).children;
  for (int i = 0; i < 100; ++i) children.push_back(fmt::format("b{}", i));
  for (int i = 0; i < 100; ++i) {
    m.components.push_back({fmt::format("b{}", i), records::Shape::Block{1000, 1000, 1000}});
  }
  return m;
}

// A fresh, empty folder of its own for one test, removed when the test program ends.
std::string scratch() {
  // The deque is static, so the folders outlive the test that asked for them and go when the
  // program ends. Growing a deque at its end leaves the elements in place, so no folder object is
  // moved or copied, which could otherwise remove a folder still in use.
  static std::deque<hv::platform::testing::ScratchFolder> folders;
  return folders.emplace_back("store-").path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, std::string_view bytes) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, so a store
  // called on the next line sees the whole content. A file already there is cut to nothing first.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every name in the folder with its size and modification time.
std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type>> listing(
    const std::string& folder) {
  std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type>> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    // Folders count as size 0, since only regular files have a size to ask for. Two equal listings
    // mean that no name came or went and nothing was written again in between, as a rewrite of the
    // same length would still change the time.
    const auto size = e.is_regular_file() ? e.file_size() : 0;
    out[e.path().filename().string()] = {size, fs::last_write_time(e.path())};
  }
  return out;
}

std::vector<std::string> staged_files(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".tmp")) out.push_back(e.path().string());
  }
  return out;
}

// A created project folder "p" in a scratch folder, its store and the random bytes it uses.
struct Folder {
  // The order of these members matters: they are initialised from top to bottom, and `path` uses
  // `parent` while `store` uses `path` and `random`. The store keeps the address of `random`, so a
  // copied or moved `Folder` would hold a store that still draws from the old object.
  std::string parent = scratch();
  std::string path = parent + "/p";
  platform::ScriptedRandom random = counting_random(400, 0x11);
  ProjectStore store{path, system_store_files(), random};

  explicit Folder(bool make = true) {
    if (make) {
      const auto id = store.create("owner", store_model());
      EXPECT_TRUE(id.has_value()) << id.error().message();
    }
  }
  std::string file() const { return path + "/project.json"; }
};

TEST(ProjectStore, CreateWritesAVerifiedProject) {
  Folder f;
  const std::string bytes = read_file(f.file());
  EXPECT_TRUE(bytes.starts_with("{\"checksum\":\""));
  const auto state = f.store.load_locked();
  ASSERT_TRUE(state.has_value()) << state.error().message();
  EXPECT_EQ(state->history.head.record.model, store_model());
  // Writing the loaded state again gives the very bytes on disk. This pins down three things at
  // once: the file is in compact form, its checksum is that of the state, and reading loses
  // nothing.
  EXPECT_EQ(platform::write_json_compact(records::Envelope{records::state_digest(*state), *state}),
            bytes);
  EXPECT_EQ(read_file(f.path + "/project.lock"), "");
  EXPECT_TRUE(staged_files(f.path).empty());
}

TEST(ProjectStore, ReadLimit) {
  Folder f;
  const std::string bytes = read_file(f.file());
  ASSERT_LT(bytes.size(), kProjectFileLimit);
  // Spaces after the JSON value are allowed, so padding brings the file to exactly 16777216 bytes
  // without changing the project. This is the largest size that must still be read.
  write_file(f.file(), bytes + std::string(kProjectFileLimit - bytes.size(), ' '));
  const auto read = f.store.tasks();
  EXPECT_TRUE(read.has_value()) << read.error().message();
  // One byte more, and not JSON: refused by its size before any parsing.
  write_file(f.file(), bytes + std::string(kProjectFileLimit - bytes.size(), ' ') + "x");
  EXPECT_EQ(f.store.tasks().error().message(), "file exceeds size limit");
}

TEST(ProjectStore, WriteLimit) {
  Folder f;
  records::State state = f.store.load_locked().value();
  // The reservation starts with an empty assignee so that `base` measures all the other bytes.
  // Each letter "a" then adds one byte to the file, and `size - base` letters give a file of
  // exactly `size` bytes, as the checksum keeps its length.
  state.reservations.push_back({"r", "", {}});
  const std::size_t base =
      platform::write_json_compact(records::Envelope{records::state_digest(state), state}).size();
  for (const std::size_t size : {kProjectFileLimit, kProjectFileLimit + 1}) {
    SCOPED_TRACE(size);
    records::State s = state;
    s.reservations[0].assignee.assign(size - base, 'a');
    const auto before = listing(f.path);
    // `write_state` leaves locking to its caller. The lock ends with this round of the loop; if it
    // lived longer, the next round, and the `reservations` call after the loop, would wait for it
    // without end.
    const auto lock = f.store.lock_project();
    ASSERT_TRUE(lock.has_value());
    const auto written = f.store.write_state(s);
    if (size == kProjectFileLimit) {
      ASSERT_TRUE(written.has_value()) << written.error().message();
      EXPECT_EQ(fs::file_size(f.file()), kProjectFileLimit);
    } else {
      ASSERT_FALSE(written.has_value());
      EXPECT_EQ(written.error().message(), "project exceeds prototype storage limit");
      // The refusal must come before anything is written: no staged file may remain, and the file
      // saved in the first round must keep its size and time.
      EXPECT_EQ(listing(f.path), before);
    }
  }
  // The state on disk is still the one of the accepted round, so its assignee is one letter
  // shorter than the refused one.
  EXPECT_EQ(f.store.reservations().value()[0].assignee.size(), kProjectFileLimit - base);
}

TEST(ProjectStore, FoldersWithoutALock) {
  Folder f;
  fs::remove(f.path + "/project.lock");
  const std::string missing = "project I/O: \"" + f.path +
                              "/project.lock\": entity not found. The project's lock file is gone: "
                              "make an empty file of this name beside \"project.json\", then try "
                              "again.";
  const std::vector<std::string> one{"p"};
  ProjectStore& s = f.store;
  // Each entry runs one operation and returns its error's words. The ids, such as "x", exist
  // nowhere, so the common message also shows that the lock is taken before any argument is looked
  // up. A new operation that takes the lock belongs in this table.
  const std::vector<std::pair<std::string_view, std::function<std::string()>>> calls = {
      {"load_locked", [&] { return s.load_locked().error().message(); }},
      {"tasks", [&] { return s.tasks().error().message(); }},
      {"snapshots", [&] { return s.snapshots().error().message(); }},
      {"revision_view", [&] { return s.revision_view(std::nullopt).error().message(); }},
      {"packet", [&] { return s.packet("x").error().message(); }},
      {"review", [&] { return s.review("owner", ReviewRequest::Restore{"x"}).error().message(); }},
      {"assign", [&] { return s.assign("bob", one, false).error().message(); }},
      {"revoke", [&] { return s.revoke("x").error().message(); }},
      {"approve",
       [&] { return s.approve("owner", ReviewRequest::Restore{"x"}, "a").error().message(); }},
      {"integrate", [&] { return s.integrate({}, "x").error().message(); }},
      {"read_checksum", [&] { return s.read_checksum().error().message(); }},
      {"start_draft",
       [&] {
         return s.start_draft("r", "p", "v", records::Shape::Pin{1, 1}).error().message();
       }},
      {"draft_packet", [&] { return s.draft_packet("x").error().message(); }},
      {"reservations", [&] { return s.reservations().error().message(); }},
      {"reservation_packet", [&] { return s.reservation_packet("x").error().message(); }},
      {"release", [&] { return s.release("x").error().message(); }},
      {"reserve", [&] { return s.reserve("bob", one).error().message(); }},
  };
  const std::string before = read_file(f.file());
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), missing);
    // An operation must not make the missing lock file itself; the message leaves that to the
    // user. The check runs after each call, so the entry at fault is the one named by the trace.
    EXPECT_FALSE(fs::exists(f.path + "/project.lock"));
    EXPECT_EQ(read_file(f.file()), before);
  }
}

TEST(ProjectStore, CreateNeedsANewFolderUnderAnExistingParent) {
  const std::string parent = scratch();
  {
    fs::create_directory(parent + "/empty");
    platform::ScriptedRandom random = counting_random(4);
    ProjectStore store(parent + "/empty", system_store_files(), random);
    EXPECT_EQ(store.create("owner", store_model()).error().message(),
              "project I/O: \"" + parent +
                  "/empty\": already exists. Create makes a new folder: choose a name that is "
                  "not in use, or Load the project there.");
    // Even an empty folder counts as taken. It holds no "project.lock", so it is no half-made
    // project that Create could finish, and it must be left as it was.
    EXPECT_TRUE(fs::is_empty(parent + "/empty"));
  }
  {
    platform::ScriptedRandom random = counting_random(4);
    ProjectStore store(parent + "/missing/p", system_store_files(), random);
    EXPECT_EQ(store.create("owner", store_model()).error().message(),
              "project I/O: \"" + parent +
                  "/missing\": entity not found. Create makes only the project's own folder: "
                  "make this folder first, or choose one that exists.");
    EXPECT_FALSE(fs::exists(parent + "/missing"));
  }
  {
    // A refused model makes no folder either.
    platform::ScriptedRandom random = counting_random(4);
    ProjectStore store(parent + "/bad", system_store_files(), random);
    records::Model bad = store_model();
    bad.root = "zz";
    // The root names a component that the model lacks. The error is the model's, not one of file
    // I/O, which shows that the model is checked before the disk is touched.
    EXPECT_EQ(store.create("owner", bad).error().message(), "missing component \"zz\"");
    EXPECT_FALSE(fs::exists(parent + "/bad"));
  }
}

TEST(ProjectStore, ProjectFileMustBeARegularFile) {
  struct KindRow {
    std::string_view name;
    std::function<void(const std::string&)> make;  // makes "project.json" at the path
  };
  const KindRow rows[] = {
      {"fifo",
       [](const std::string& p) {
         ASSERT_TRUE(records::internal::command_output("mkfifo '" + p + "'").has_value());
       }},
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const KindRow& row : rows) {
    SCOPED_TRACE(row.name);
    Folder f;
    fs::remove(f.file());
    row.make(f.file());
    // Opening a FIFO for reading normally blocks until a writer comes. The call therefore runs on
    // a thread of its own, where a blocked read shows up as a timeout after five seconds and not
    // as a hung test program.
    auto call = std::async(std::launch::async, [&] { return f.store.tasks(); });
    if (call.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the read blocked";
      // Let a reader stuck on the FIFO go: a writer opens and closes it.
      std::ofstream unblock(f.file());
    }
    // The future is collected after the possible unblocking. If the reader were still stuck here,
    // `get` would wait for ever.
    const auto result = call.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "expected a regular file");
  }
  Folder f;
  // The counterpart of the refused rows: a link is followed, and what counts is the file at its
  // end. A link to a regular file therefore reads like the file itself.
  fs::rename(f.file(), f.path + "/real.json");
  fs::create_symlink("real.json", f.file());
  EXPECT_TRUE(f.store.tasks().has_value());
}

// A legacy "project.json" in a new folder: three revisions by "owner" and no tasks.
struct LegacyFolder {
  std::string path = scratch() + "/p";
  std::string bytes;
  LegacyFolder() {
    records::State state = internal::created(store_model());
    records::Journal journal = state.history;
    std::vector<records::Revision> all{journal.head};
    // Each child is built on the journal as it stands, so the journal has to advance before the
    // next one is made. With the first revision's pin of 5990 the list holds three revisions, with
    // pins 5990, 5980 and 5970, oldest first.
    for (std::uint32_t d : {5980u, 5970u}) {
      all.push_back(internal::child_revision(journal, internal::with_pin(journal, d)));
      EXPECT_TRUE(journal.advance(all.back()));
    }
    const records::Legacy legacy{1, std::move(all), {}};
    bytes = platform::write_json_compact(
        records::LegacyEnvelope{records::state_digest(legacy), legacy});
    // The store's own Create writes the current form, so the folder is made by hand. The empty
    // "project.lock" is part of it: without that file the store's operations would refuse the
    // folder before reading the project.
    fs::create_directories(path);
    write_file(path + "/project.lock", "");
    write_file(path + "/project.json", bytes);
  }
  std::string file() const { return path + "/project.json"; }
  std::string kept() const { return path + "/project.v1.json"; }
};

TEST(ProjectStore, LegacyFiles) {
  const std::vector<std::string> one{"p"};
  {
    LegacyFolder l;
    platform::ScriptedRandom random = counting_random(8);
    ProjectStore store(l.path, system_store_files(), random);
    const auto before = listing(l.path);
    // Reading alone must not convert the file. Both a plain read and a refused review leave every
    // name, size and time in the folder as they were.
    EXPECT_TRUE(store.tasks().has_value());
    const auto reviewed = store.review("owner", ReviewRequest::Restore{"x"});
    EXPECT_EQ(reviewed.error().message(), "unknown revision");
    EXPECT_EQ(listing(l.path), before);
    EXPECT_EQ(read_file(l.file()), l.bytes);

    // The first operation that saves converts the project: the old bytes stay under
    // "project.v1.json" and "project.json" takes the current form.
    ASSERT_TRUE(store.assign("bob", one, false).has_value());
    EXPECT_EQ(read_file(l.kept()), l.bytes);
    write_file(l.path + "/../expected", l.bytes);
    EXPECT_TRUE(
        records::internal::command_output("cmp -s '" + l.path + "/../expected' '" + l.kept() + "'")
            .has_value());
    const auto current = records::parse_current_envelope(read_file(l.file()));
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->state.version, 2);
    // The older form keeps one list of revisions, the current one a head and the revisions before
    // it. Three revisions therefore become one head and two previous ones.
    EXPECT_EQ(current->state.history.previous.size(), 2u);
    EXPECT_FALSE(store.load_locked().value().from_legacy);
  }
  {
    LegacyFolder l;
    // The name for the kept copy is taken by a file with other content. The save must stop there,
    // as going on would either overwrite that file or lose the old project bytes.
    write_file(l.kept(), "other bytes");
    platform::ScriptedRandom random = counting_random(8);
    ProjectStore store(l.path, system_store_files(), random);
    EXPECT_EQ(store.assign("bob", one, false).error().message(),
              "project I/O: \"" + l.kept() +
                  "\": already exists. It holds other bytes than \"project.json\": move it out "
                  "of the way, then try again.");
    EXPECT_EQ(read_file(l.file()), l.bytes);
    EXPECT_TRUE(staged_files(l.path).empty());
  }
  {
    // A save that fails after the link leaves both names on the old file; the next goes on.
    LegacyFolder l;
    internal::TwinFiles twin;
    twin.fail = "rename";
    platform::ScriptedRandom random = counting_random(8);
    ProjectStore failing(l.path, twin, random);
    EXPECT_EQ(failing.assign("bob", one, false).error().message(),
              "project I/O: \"" + l.file() +
                  "\": input/output error. The disk reported a fault: check it, then try again.");
    EXPECT_EQ(read_file(l.kept()), l.bytes);
    EXPECT_EQ(read_file(l.file()), l.bytes);
    ProjectStore store(l.path, system_store_files(), random);
    // "project.v1.json" already exists from the failed attempt, but with the same bytes as
    // "project.json", so the save accepts it and goes on. Only a file with other bytes is refused,
    // as in the case before.
    ASSERT_TRUE(store.assign("bob", one, false).has_value());
    EXPECT_EQ(read_file(l.kept()), l.bytes);
    EXPECT_EQ(store.tasks().value().size(), 1u);
  }
}

TEST(ProjectStore, FailedSavesChangeNothing) {
  const std::vector<std::string> one{"p"};
  // The names are those of the `StoreFiles` calls in the order a save makes them, and the twin
  // fails the one named. The folder flush is left out because it comes after the rename, when the
  // save has already happened.
  for (const std::string step : {"create_staging", "write_all", "sync", "link", "rename"}) {
    SCOPED_TRACE(step);
    LegacyFolder l;  // legacy, so that the save makes the link too
    internal::TwinFiles twin;
    twin.fail = step;
    platform::ScriptedRandom random = counting_random(8);
    ProjectStore store(l.path, twin, random);
    const auto assigned = store.assign("bob", one, false);
    ASSERT_FALSE(assigned.has_value());
    // The error names the file that the failed step was about: the link makes "project.v1.json",
    // while the other steps all serve "project.json".
    const std::string file = step == "link" ? l.kept() : l.file();
    EXPECT_EQ(assigned.error().message(),
              "project I/O: \"" + file +
                  "\": input/output error. The disk reported a fault: check it, then try again.");
    EXPECT_EQ(read_file(l.file()), l.bytes);
    // A save that fails while its process lives removes its own staged file. Only a killed writer
    // can leave one behind.
    EXPECT_TRUE(staged_files(l.path).empty());
  }
}

// The folder flush comes after the rename: the operation has happened, and says what the failed
// flush risks; the next operation goes through and clears the warning.
TEST(FlushFailure, AFailedFolderSyncOfTheStoreIsASaveWithAWarning) {
  Folder f;
  internal::TwinFiles twin;
  twin.fail = "sync_folder";
  ProjectStore store(f.path, twin, f.random);
  const std::vector<std::string> one{"p"};
  // A store that has not saved yet has nothing to warn of.
  EXPECT_FALSE(store.flush_warning().has_value());
  const auto assigned = store.assign("bob", one, false);
  ASSERT_TRUE(assigned.has_value()) << assigned.error().message();
  EXPECT_EQ(store.flush_warning(),
            f.path +
                "/project.json is saved, but its folder could not be flushed to the disk "
                "(input/output error): after a power cut or a system crash the project may show "
                "its previous state.");
  // Read through the other store, whose file operations do not fail, the assignment is there: the
  // save did reach "project.json".
  EXPECT_EQ(f.store.tasks().value().size(), 1u);
  twin.fail.clear();
  const std::vector<std::string> other{"q"};
  ASSERT_TRUE(store.assign("carol", other, false).has_value());
  EXPECT_FALSE(store.flush_warning().has_value());
  EXPECT_EQ(f.store.tasks().value().size(), 2u);
}

TEST(ProjectStore, TooManyStagingNameClashes) {
  Folder f;
  // Every draw gives the same six characters, and that name exists.
  platform::ScriptedRandom same(std::vector<std::uint8_t>(16 + 6 * 100, 0));
  // Six zero bytes spell "AAAAAA", so each try meets this file. The script holds 16 + 6 × 100 =
  // 616 bytes, which covers six for each of the 100 tries allowed by `kStagingAttempts`; the save
  // must give up then and not draw on.
  write_file(f.path + "/.tmpAAAAAA", "");
  ProjectStore store(f.path, system_store_files(), same);
  const std::vector<std::string> one{"p"};
  const std::string before = read_file(f.file());
  EXPECT_EQ(store.assign("bob", one, false).error().message(),
            "project I/O: \"" + f.file() +
                "\": too many temporary files exist. Remove the hidden temporary files in its "
                "folder, then try again.");
  EXPECT_EQ(read_file(f.file()), before);
}

TEST(ProjectStore, TwoWriters) {
  Folder f;
  auto writer = [&](int first) {
    // Each thread opens a store of its own and so takes the lock through its own descriptor, as
    // two programs would. With one shared store the test would also depend on that object bearing
    // calls from two threads.
    ProjectStore store(f.path);
    for (int i = first; i < first + 50; ++i) {
      const std::vector<std::string> one{fmt::format("b{}", i)};
      const auto packet = store.assign(fmt::format("w{}", i), one, false);
      EXPECT_TRUE(packet.has_value()) << packet.error().message();
    }
  };
  std::thread a(writer, 0);
  std::thread b(writer, 50);
  a.join();
  b.join();
  const auto state = f.store.load_locked();
  ASSERT_TRUE(state.has_value()) << state.error().message();
  // A transaction that read the state before the other writer's save and wrote it afterwards would
  // drop that writer's task. Fewer than 100 tasks would therefore mean that the lock did not cover
  // the whole of read, change and write.
  EXPECT_EQ(state->tasks.size(), 100u);

  // One part, two stores at once: exactly one wins.
  std::vector<std::expected<records::Packet, records::ProjectError>> results(
      2, std::unexpected(records::ProjectError(records::ProjectError::History{})));
  auto race = [&](int who) {
    ProjectStore store(f.path);
    const std::vector<std::string> one{"K"};
    // The two threads write to different elements of a vector that no longer grows, so they need
    // no lock here. The vector starts out with errors because a result must hold something before
    // its thread has run.
    results[who] = store.assign(who == 0 ? "x" : "y", one, false);
  };
  std::thread c(race, 0);
  std::thread d(race, 1);
  c.join();
  d.join();
  // Two unequal flags mean one success and one failure. Both winning would give the part to two
  // assignees; both losing would mean that the refused call had spoiled the other.
  EXPECT_NE(results[0].has_value(), results[1].has_value());
  const auto& loser = results[0] ? results[1] : results[0];
  ASSERT_FALSE(loser.has_value());
  EXPECT_NE(loser.error().get_if<records::ProjectError::AlreadyAssigned>(), nullptr)
      << loser.error().message();
}

TEST(ProjectStore, WaitsForAnotherProgramsLock) {
  Folder f;
  const std::string marker = f.parent + "/held";
  // flock(1) holds the lock for two seconds, then the shell notes that it let go.
  const std::string command = "(flock '" + f.path + "/project.lock' sh -c 'touch \"" + marker +
                              "\"; sleep 2'; touch '" + f.parent + "/released') &";
  // The command ends in "&", so the shell returns at once while the holder goes on in the
  // background. A result of 0 only says that it was started.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The marker is touched by the command that flock runs, so it appears only once the lock is
  // held. Without this wait the store could take the lock first, and the test would show nothing.
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(marker));
  const std::vector<std::string> one{"p"};
  const auto started = std::chrono::steady_clock::now();
  const auto assigned = f.store.assign("bob", one, false);
  ASSERT_TRUE(assigned.has_value()) << assigned.error().message();
  // It waited for the holder's two seconds (less the moment the marker took to be seen).
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  // The shell touches "released" only after flock(1) has exited; allow it a moment.
  for (int i = 0; i < 100 && !fs::exists(f.parent + "/released"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(f.parent + "/released"));
  // The store let go as well: flock(1) takes the lock again at once.
  EXPECT_TRUE(
      records::internal::command_output("flock -n '" + f.path + "/project.lock' true").has_value());
}

TEST(ProjectStore, Operations) {
  Folder f;
  ProjectStore& s = f.store;
  const auto bob = s.assign("bob", std::vector<std::string>{"K"}, false);
  const auto carol = s.assign("carol", std::vector<std::string>{"b0"}, false);
  ASSERT_TRUE(bob && carol);
  // Issuing the packet again must give an equal one, so that an assignee who lost it can carry on
  // with the same assignment.
  EXPECT_EQ(s.packet(bob->assignment.id), *bob);
  EXPECT_EQ(s.packet("nothing").error().message(), kUnknown);

  // An approval made before another moved the head is stale and writes nothing.
  records::Packet bob_back = *bob;
  std::get<records::Shape::Plate>(bob_back.parts[0].shape).width_um = 21000;
  records::Packet carol_back = *carol;
  std::get<records::Shape::Block>(carol_back.parts[0].shape).width_um = 1100;
  const ReviewRequest bob_request = ReviewRequest::Single{bob_back};
  const ReviewRequest carol_request = ReviewRequest::Single{carol_back};
  // This approval is made against the head as it is now. It goes stale below when carol's change
  // is approved and the head moves, although bob's packet itself stays the same.
  const auto early = s.review("owner", bob_request);
  ASSERT_TRUE(early.has_value()) << early.error().message();
  const auto carol_review = s.review("owner", carol_request);
  ASSERT_TRUE(carol_review.has_value());
  const auto head = s.approve("owner", carol_request, carol_review->approval);
  ASSERT_TRUE(head.has_value()) << head.error().message();
  EXPECT_EQ(s.revision_view(std::nullopt).value().id, *head);
  const std::string after_carol = read_file(f.file());
  EXPECT_EQ(s.approve("owner", bob_request, early->approval).error(),
            records::ProjectError(records::ProjectError::StaleApproval{}));
  EXPECT_EQ(read_file(f.file()), after_carol);

  // Revoking: merged, unknown and revoked ids are refused; an open one loses its drafts.
  EXPECT_EQ(s.revoke(carol->assignment.id).error().message(), kUnknown);
  EXPECT_EQ(s.revoke("nothing").error().message(), kUnknown);
  {
    // The lock lives in this block only. `revoke` below takes the lock itself and would wait for
    // ever if this one were still held. Reading and writing under one lock makes the change a
    // transaction like the store's own.
    auto lock = s.lock_project();
    records::State state = s.read_state().value();
    // One draft belongs to bob's assignment and one to an id that has nothing to do with it, so
    // that the revocation can be seen to drop the first and keep the second.
    state.drafts = {{bob->assignment.id, records::Shape::Plate{1, 1, 1, 1}},
                    {"x", records::Shape::Pin{1, 1}}};
    ASSERT_TRUE(s.write_state(state));
  }
  ASSERT_TRUE(s.revoke(bob->assignment.id).has_value());
  records::State state = s.load_locked().value();
  EXPECT_EQ(state.tasks[0].status, records::Status(records::Status::Revoked{}));
  EXPECT_EQ(state.drafts, (std::vector<records::Draft>{{"x", records::Shape::Pin{1, 1}}}));
  EXPECT_EQ(s.revoke(bob->assignment.id).error().message(), kUnknown);

  // Reserving: a reserved part and a part of an open task are refused.
  const auto reserved = s.reserve("dana", std::vector<std::string>{"b1", "b2"});
  ASSERT_TRUE(reserved.has_value()) << reserved.error().message();
  EXPECT_EQ(reserved->parts, (std::set<std::string>{"b1", "b2"}));
  EXPECT_EQ(reserved->definitions.size(), 2u);
  EXPECT_EQ(s.reserve("erin", std::vector<std::string>{"b2"}).error().message(),
            "already assigned (component, assignee): [(\"b2\", \"dana\")]");
  ASSERT_TRUE(s.assign("frank", std::vector<std::string>{"b3"}, false));
  // One part in conflict refuses the whole selection. "b4" is free and so is not listed in the
  // message, and it is not reserved on its own either.
  EXPECT_EQ(s.reserve("erin", std::vector<std::string>{"b3", "b4"}).error().message(),
            "already assigned (component, assignee): [(\"b3\", \"frank\")]");
  EXPECT_EQ(s.reserve("bad id", std::vector<std::string>{"b4"}).error().message(),
            "invalid assignee");
  EXPECT_EQ(s.reservation_packet(reserved->id), *reserved);

  // A first draft on the reservation, its packet, and releasing the rest.
  const auto drafted = s.start_draft(reserved->id, "b1", s.revision_view(std::nullopt)->id,
                                     records::Shape::Block{1500, 1000, 1000});
  ASSERT_TRUE(drafted.has_value()) << drafted.error().message();
  EXPECT_EQ(s.draft_packet(drafted->assignment.id), *drafted);
  // Starting the draft turned "b1" into an assignment, so it left the reservation, which now holds
  // just "b2". Releasing it afterwards frees that remaining part.
  EXPECT_EQ(s.reservations().value()[0].parts, std::set<std::string>{"b2"});
  ASSERT_TRUE(s.release(reserved->id).has_value());
  EXPECT_TRUE(s.reservations().value().empty());
  EXPECT_EQ(s.release(reserved->id).error().message(), kUnknown);

  const auto snapshots = s.snapshots();
  ASSERT_TRUE(snapshots.has_value());
  // Creation and carol's approval are the two revisions. Assigning, reserving, revoking and
  // drafting change the project file but add nothing to the history.
  EXPECT_EQ(snapshots->size(), 2u);
  EXPECT_EQ(s.revision_view(snapshots->front().id).value(), snapshots->front());
}

TEST(ProjectStore, ReadChecksum) {
  Folder f;
  const auto compact = f.store.read_checksum();
  ASSERT_TRUE(compact.has_value());
  ASSERT_TRUE(compact->has_value());
  // The checksum read takes a fixed 80 bytes from the start of the file, without parsing it or
  // verifying the project.
  EXPECT_EQ(compact->value().size(), 80u);
  EXPECT_EQ(**compact, read_file(f.file()).substr(0, 80));
  EXPECT_TRUE(compact->value().starts_with("{\"checksum\":\""));

  const std::string bytes = read_file(f.file());
  const auto value = platform::parse_json_value(bytes);
  ASSERT_TRUE(value.has_value());
  platform::JsonWriter pretty(platform::JsonWriter::Style::pretty);
  platform::write_json_value(pretty, *value);
  write_file(f.file(), pretty.text());
  EXPECT_TRUE(f.store.tasks().has_value());  // the checksum is over the state, not the bytes
  // The indented form no longer begins with `{"checksum":"` without a space or line break, so the
  // quick read gives none. That is no error: the same file has just been loaded in full.
  EXPECT_EQ(f.store.read_checksum().value(), std::nullopt);

  // One byte less than the 80 that are read, so the file ends during the read. A short file is an
  // error here, unlike a long one in another layout.
  write_file(f.file(), bytes.substr(0, 79));
  EXPECT_EQ(f.store.read_checksum().error().message(),
            "project I/O: \"" + f.file() +
                "\": failed to fill whole buffer. The file ends early: put back a whole copy of it.");
}

TEST(ProjectStore, Integrate) {
  Folder f;
  const std::string head = f.store.revision_view(std::nullopt).value().id;
  const records::State state = f.store.load_locked().value();
  const std::string divergent = "divergent project \u2014 review the changes before integration";
  // An empty list does not hold the current head, so there is no point from which to go forward. A
  // list with only a foreign revision is refused for the same reason just below.
  EXPECT_EQ(f.store.integrate({}, head).error().message(), divergent);
  records::Revision other = state.history.head;
  other.id = std::string(64, '0');
  EXPECT_EQ(f.store.integrate({other}, head).error().message(), divergent);
  // The list does hold the real head, but the caller expected another one. The project has moved
  // since the caller looked, hence a stale approval and not a divergent project.
  EXPECT_EQ(f.store.integrate({state.history.head}, std::string(64, '1')).error(),
            records::ProjectError(records::ProjectError::StaleApproval{}));

  const std::string before = read_file(f.file());
  const auto before_time = fs::last_write_time(f.file());
  // The pause makes sure that a second write gets a later time even where file times are coarse.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The foreign revision stands before the head and is passed over, since only what follows the
  // head is added. Here nothing follows, so the head and the bytes stay the same, yet the file is
  // saved anew.
  EXPECT_EQ(f.store.integrate({other, state.history.head}, head).value(), head);
  EXPECT_EQ(read_file(f.file()), before);
  EXPECT_NE(fs::last_write_time(f.file()), before_time);  // written again

  const records::Revision next =
      internal::child_revision(state.history, internal::with_pin(state.history, 5980));
  // The list starts with the current head and has one child after it. That child is added and
  // becomes the new head.
  EXPECT_EQ(f.store.integrate({state.history.head, next}, head).value(), next.id);
  EXPECT_EQ(f.store.revision_view(std::nullopt).value(), next);
}

TEST(ProjectStore, ReadRefusals) {
  Folder f;
  const std::string bytes = read_file(f.file());
  struct ReadRow {
    std::string_view name;
    std::string text;
    std::string error;
  };
  std::string changed = bytes;
  const std::size_t at = changed.find("5990");
  ASSERT_NE(at, std::string::npos);
  // The pin's 5990 becomes 4990: the text is still good JSON of the same length and shape, so only
  // the checksum can give the change away.
  changed[at] = '4';
  records::State state = f.store.load_locked().value();
  // The checksum is computed after this change and so fits the state. The refusal must come from
  // the version alone.
  state.version = 3;
  const std::string v3 =
      platform::write_json_compact(records::Envelope{records::state_digest(state), state});
  const ReadRow rows[] = {
      {"a value changed", changed, "project history or checksum failed validation"},
      {"version 3 with its checksum", v3, "project history or checksum failed validation"},
      {"not JSON", "[1, 2",
       "invalid JSON: invalid type: integer `1`, expected a string at line 1 column 2"},
      {"legacy-looking text",
       R"({"checksum":"x","state":{"version":1,"history":[],"tasks":[],"x":1}})",
       // The current form's refusal, not the legacy one's.
       "invalid JSON: invalid length 0, expected struct Journal with 2 elements at line 1 "
       "column 49"},
  };
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(f.file(), row.text);
    EXPECT_EQ(f.store.tasks().error().message(), row.error);
  }
}

TEST(ProjectStore, EveryPrefixOfAProjectFileIsRefused) {
  Folder f;
  ASSERT_TRUE(f.store.assign("bob", std::vector<std::string>{"K"}, false));
  const std::string bytes = read_file(f.file());
  internal::TwinFiles twin;
  ProjectStore store(f.path, twin, f.random);
  // The loop starts with the empty file and stops one byte short of the whole. `read_state` takes
  // no lock and the twin serves the bytes from memory, so thousands of cuts cost no disk access.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    twin.served = bytes.substr(0, n);
    const auto state = store.read_state();
    ASSERT_FALSE(state.has_value()) << n;
    const auto kind = state.error().kind();
    // A cut file must fail as bad JSON or as a failed verification. Any other kind would mean that
    // the cut was mistaken for something else, such as a system fault.
    ASSERT_TRUE(kind == records::ProjectErrorKind::invalid_json ||
                kind == records::ProjectErrorKind::history)
        << n << ": " << state.error().message();
  }
  twin.served = bytes;
  // The full bytes do load, which proves that the refusals above came from the cuts and not from
  // the twin or the file itself.
  EXPECT_TRUE(store.read_state().has_value());
}

// The other half of the crash and trace tests, run in a child process of this binary:
// HV_STORE_CHILD is "assign:FOLDER" (one assignment), "pause:FOLDER" (one assignment that
// stops between staging and rename, after creating FOLDER/../paused, until it is killed) or
// "create:FOLDER" (the project of `store_model` created there).
TEST(ProjectStoreChild, AssignOnce) {
  const char* job = std::getenv("HV_STORE_CHILD");
  // In a normal run of the program the variable is unset and the test skips itself; it does its
  // work only when a parent test starts it.
  if (job == nullptr) GTEST_SKIP() << "run by the crash and trace tests";
  const std::string text(job);
  // The job is split at its first colon, so a folder name may contain further colons.
  const std::string mode = text.substr(0, text.find(':'));
  const std::string folder = text.substr(text.find(':') + 1);
  internal::TwinFiles twin;
  if (mode == "pause") {
    // The twin calls this when the staged file is complete and synced but not yet renamed. The
    // file "paused" tells the parent that this point is reached; the loop then keeps the process
    // there, holding the project's lock, until it is killed.
    twin.pause = [&] {
      write_file(folder + "/../paused", "");
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    };
  }
  if (mode == "create") {
    // The markers bound the calls of the creation in a trace.
    platform::ScriptedRandom random = counting_random(4);
    ProjectStore store(folder, system_store_files(), random);
    (void)::access("/hv-create-begins", F_OK);
    const auto made = store.create("owner", store_model());
    (void)::access("/hv-create-ends", F_OK);
    ASSERT_TRUE(made.has_value()) << made.error().message();
    return;
  }
  ProjectStore store(folder, twin);
  const auto packet = store.assign("child", std::vector<std::string>{"K"}, false);
  ASSERT_TRUE(packet.has_value()) << packet.error().message();
}

// The link /proc/self/exe gives the running binary whatever the current folder is, so the child is
// the same build as its parent.
std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(ProjectStore, KilledBetweenStagingAndRename) {
  Folder f;
  const std::string before = read_file(f.file());
  // The child runs in the background and the shell prints its process id. Its output goes to
  // /dev/null; otherwise it would keep the pipe open, and reading the command's output would last
  // until the child's end.
  const auto pid = records::internal::command_output(
      "HV_STORE_CHILD='pause:" + f.path + "' '" + self_path() +
      "' --gtest_filter=ProjectStoreChild.AssignOnce >/dev/null 2>&1 & echo $!");
  ASSERT_TRUE(pid.has_value());
  const std::string id = pid->substr(0, pid->find('\n'));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(f.parent + "/paused") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(f.parent + "/paused"));
  ASSERT_TRUE(records::internal::command_output("kill -KILL " + id).has_value());
  // Signal 0 only asks whether the process exists. The wait matters because the lock is let go
  // when the process is gone, not when the signal is sent.
  while (records::internal::command_output("kill -0 " + id + " 2>/dev/null").has_value()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_file(f.file()), before);
  EXPECT_TRUE(f.store.tasks().has_value());
  // The killed writer could not clean up, so one staged file may be left, but no more. Its name
  // has 10 characters: 4 of ".tmp" and 6 random ones.
  EXPECT_LE(staged_files(f.path).size(), 1u);
  for (const std::string& staged : staged_files(f.path)) {
    EXPECT_EQ(fs::path(staged).filename().string().size(), 10u) << staged;
  }
  EXPECT_TRUE(
      records::internal::command_output("flock -n '" + f.path + "/project.lock' true").has_value());
  // The next save needs no repair step: the dead writer's lock is free and "K" was never assigned,
  // as the rename did not happen.
  const auto assigned = f.store.assign("bob", std::vector<std::string>{"K"}, false);
  EXPECT_TRUE(assigned.has_value()) << assigned.error().message();
}

// Each refusal of a missing or misplaced file names it, and says what to do next.
TEST(ProjectStore, RefusalsNameTheirFile) {
  struct Case {
    std::string_view name;
    std::function<void(const std::string& parent)> setup;  // around the folder "p"
    bool create;  // Create the project there, else Load it
    std::string_view file;  // the named path, under the parent
    std::string_view words;
    std::string_view next;
  };
  const std::vector<Case> cases = {
      {"no folder", [](const std::string&) {}, false, "/p", "entity not found",
       "No folder has this name: choose the project's folder, or Create a project there."},
      {"a folder without a project", [](const std::string& p) { fs::create_directory(p + "/p"); },
       false, "/p/project.lock", "entity not found",
       "The folder holds no project: choose the project's folder, or Create a project in a new "
       "one."},
      {"the state file gone",
       [](const std::string& p) {
         fs::create_directory(p + "/p");
         write_file(p + "/p/project.lock", "");
         // The extra file makes the difference from the next case. A folder with nothing but the
         // lock file and staged files counts as an interrupted creation; with anything else in it,
         // the project is taken to have lost its state file.
         write_file(p + "/p/notes.txt", "x");
       },
       false, "/p/project.json", "entity not found",
       "The project's state file is gone: put back a copy of it, then try again."},
      {"a creation cut short by an older store",
       [](const std::string& p) {
         fs::create_directory(p + "/p");
         write_file(p + "/p/project.lock", "");
         write_file(p + "/p/.tmpAbC123", "{\"checksum\"");
       },
       false, "/p/project.json", "entity not found",
       "The project's creation was interrupted: Create it again in this folder to finish it."},
      {"Create with a missing parent", [](const std::string&) {}, true, "/gone", "entity not found",
       "Create makes only the project's own folder: make this folder first, or choose one that "
       "exists."},
      {"Create under a file", [](const std::string& p) { write_file(p + "/gone", "x"); }, true,
       "/gone", "not a directory",
       "Create makes the project's folder inside a folder: choose a folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string parent = scratch();
    c.setup(parent);
    // Create cases aim one level below "gone", which their setup leaves missing or makes a plain
    // file. The refusal must name that parent and not the project folder.
    const std::string folder = parent + (c.create ? "/gone/p" : "/p");
    platform::ScriptedRandom random = counting_random(4);
    ProjectStore store(folder, system_store_files(), random);
    const std::string message = c.create ? store.create("owner", store_model()).error().message()
                                         : store.load_locked().error().message();
    EXPECT_EQ(message, fmt::format("project I/O: \"{}{}\": {}. {}", parent, c.file, c.words,
                                   c.next));
  }
}

TEST(ProjectStore, CreateFinishesWhatAnInterruptedCreateLeft) {
  const std::string parent = scratch();
  // A hidden folder of a creation cut short, and a project folder half made by an older store.
  fs::create_directory(parent + "/.hv-creating-p");
  write_file(parent + "/.hv-creating-p/project.lock", "");
  write_file(parent + "/.hv-creating-p/.tmp000000", "{");
  fs::create_directory(parent + "/p");
  write_file(parent + "/p/project.lock", "");
  write_file(parent + "/p/.tmpAbC123", "{\"checksum\"");
  platform::ScriptedRandom random = counting_random(4);
  ProjectStore store(parent + "/p", system_store_files(), random);
  const auto made = store.create("owner", store_model());
  ASSERT_TRUE(made.has_value()) << made.error().message();
  // Together with the count of 1 on the next line this shows that "p" is all that is left: the
  // hidden folder was cleared away, not left beside the project.
  EXPECT_EQ(fs::directory_iterator(parent)->path().filename(), "p");
  EXPECT_EQ(std::distance(fs::directory_iterator(parent), fs::directory_iterator()), 1);
  EXPECT_TRUE(store.load_locked().has_value());
  EXPECT_TRUE(staged_files(parent + "/p").empty());
}

TEST(ProjectStore, CreateLeavesWhatIsNotItsOwn) {
  const std::string parent = scratch();
  fs::create_directory(parent + "/.hv-creating-p");
  write_file(parent + "/.hv-creating-p/project.lock", "");
  const std::string hidden = parent + "/.hv-creating-p";
  platform::ScriptedRandom random = counting_random(4);
  ProjectStore store(parent + "/p", system_store_files(), random);
  {
    // Another creation holds the lock.
    auto held = platform::lock_file(hidden + "/project.lock", false);
    ASSERT_TRUE(held.has_value());
    // Create does not wait for this lock as the other operations do. A held lock means that
    // another creation is at work, so it refuses at once and leaves the hidden folder alone.
    EXPECT_EQ(store.create("owner", store_model()).error().message(),
              "project I/O: \"" + parent +
                  "/p\": device or resource busy. Another program is creating this project now: "
                  "wait for it, then Load the project.");
    EXPECT_TRUE(fs::exists(hidden + "/project.lock"));
  }
  // The lock was let go at the end of the block, so the folder now counts as left over. The file
  // in it is none of the store's, and clearing must stop before it.
  write_file(hidden + "/mine.txt", "kept");
  EXPECT_EQ(store.create("owner", store_model()).error().message(),
            "project I/O: \"" + hidden +
                "\": directory not empty. This folder is left from an interrupted Create and "
                "holds other files: move them out, then Create again.");
  EXPECT_EQ(read_file(hidden + "/mine.txt"), "kept");
  EXPECT_FALSE(fs::exists(parent + "/p"));
}

// The Create of a child of this binary, killed with SIGKILL at each of its system calls in turn
// (strace's fault injection, at the n-th call of that name, counted in a first traced run).
// After each kill, Load succeeds, or Create does and leaves the project folder alone.
TEST(CreateKills, AtEverySystemCall) {
  const std::string parent = scratch();
  const std::string trace = parent + "/trace";
  const std::string child = "ASAN_OPTIONS=detect_leaks=0 HV_STORE_CHILD='create:" + parent +
                            "/p' ";
  const std::string test = " '" + self_path() + "' --gtest_filter=ProjectStoreChild.AssignOnce";
  ASSERT_TRUE(records::internal::command_output(child + "strace -o '" + trace + "'" + test +
                                                " >/dev/null 2>&1")
                  .has_value());
  std::vector<std::pair<std::string, int>> calls;  // name, its count in the trace up to it
  {
    std::ifstream in(trace);
    // Calls are counted from the start of the process, not from the first marker, because strace's
    // `when=` counts that way too. If Create's first openat is the third of the process, it is
    // listed as ("openat", 3).
    std::map<std::string, int> seen;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      const auto open = line.find('(');
      // Lines without a bracket, and those on signals ("---") and exits ("+++"), are no system
      // calls and must not disturb the counts.
      if (open == std::string::npos || line.starts_with("---") || line.starts_with("+++")) {
        continue;
      }
      const std::string name = line.substr(0, open);
      const int n = ++seen[name];
      if (line.find("/hv-create-begins") != std::string::npos) {
        inside = true;
      } else if (line.find("/hv-create-ends") != std::string::npos) {
        break;
      } else if (inside) {
        calls.emplace_back(name, n);
      }
    }
  }
  // With an empty list the loop below would run no rounds and the test would pass without having
  // tested anything.
  ASSERT_GE(calls.size(), 20u) << "the trace holds Create's calls";
  std::cout << calls.size() << " system calls of Create\n";
  for (const auto& [name, n] : calls) {
    const std::string at = fmt::format("{} #{}", name, n);
    SCOPED_TRACE(at);
    const std::string run = scratch();
    const std::string folder = run + "/p";
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 HV_STORE_CHILD='create:" + folder +
                                "' strace -o /dev/null -e trace=" + name + " -e inject=" + name +
                                fmt::format(":signal=KILL:when={}", n) + test +
                                " >/dev/null 2>&1; echo $?";
    const auto status = records::internal::command_output(command);
    ASSERT_TRUE(status.has_value());
    // The shell reports death by a signal as 128 plus its number, and SIGKILL is 9: 128 + 9 = 137.
    // Any other status means that the child was not killed at the chosen call, so the round would
    // prove nothing.
    EXPECT_EQ(*status, "137\n") << "killed at that call";
    platform::ScriptedRandom random = counting_random(4);
    ProjectStore store(folder, system_store_files(), random);
    // The project folder appears by a single rename. If it exists it must be complete and load,
    // and a second Create must refuse it; if not, Load must refuse and Create must succeed over
    // whatever the killed one left.
    if (fs::exists(folder)) {
      const auto loaded = store.load_locked();
      EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
      const auto again = store.create("owner", store_model());
      ASSERT_FALSE(again.has_value());
      EXPECT_NE(again.error().message().find("\"" + folder + "\""), std::string::npos);
    } else {
      const auto loaded = store.load_locked();
      ASSERT_FALSE(loaded.has_value());
      EXPECT_NE(loaded.error().message().find("\"" + folder + "\""), std::string::npos)
          << loaded.error().message();
      const auto made = store.create("owner", store_model());
      EXPECT_TRUE(made.has_value()) << made.error().message();
    }
    // Nothing else is left beside the project, and the project holds only its own files.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(run)) names.push_back(e.path().filename());
    // A hidden folder left by the kill would show up here as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"p"});
    EXPECT_TRUE(store.load_locked().has_value());
    EXPECT_TRUE(staged_files(folder).empty());
  }
}

TEST(ProjectStore, SaveOrderUnderStrace) {
  Folder f;
  const std::string trace = f.parent + "/trace";
  const auto ran = records::internal::command_output(
      // The leak checker cannot run under ptrace.
      "ASAN_OPTIONS=detect_leaks=0 HV_STORE_CHILD='assign:" + f.path + "' strace -f -o '" + trace +
      "' -e trace=flock,openat,fsync,fdatasync,link,linkat,rename,renameat,renameat2 '" +
      self_path() + "' --gtest_filter=ProjectStoreChild.AssignOnce >/dev/null 2>&1");
  ASSERT_TRUE(ran.has_value()) << "strace or the child failed";
  EXPECT_EQ(f.store.tasks().value().size(), 1u);
  // From the lock on: the steps of one save, in this order.
  std::ifstream in(trace);
  std::vector<std::string> steps;
  std::string staged_fd;
  std::string folder_fd;
  for (std::string line; std::getline(in, line);) {
    // The result of a call stands after the last "= " of its trace line. For openat it is the
    // number of the new descriptor, by which the later fsync lines are told apart.
    auto result = [&] { return line.substr(line.rfind("= ") + 2); };
    if (line.find("flock(") != std::string::npos && line.find("LOCK_EX") != std::string::npos) {
      steps.push_back("lock");
    } else if (line.find("openat(") != std::string::npos &&
               line.find("/.tmp") != std::string::npos &&
               line.find("O_CREAT|O_EXCL") != std::string::npos) {
      staged_fd = result();
      steps.push_back("create staging");
    } else if (line.find("openat(") != std::string::npos &&
               line.find("O_DIRECTORY") != std::string::npos &&
               line.find("\"" + f.path + "\"") != std::string::npos) {
      // Each time the folder is opened the newest number counts, as descriptor numbers are given
      // out again after a close.
      folder_fd = result();
      if (folder_fd == staged_fd) staged_fd.clear();  // the staged file's number, reused
    } else if (line.find("fsync(") != std::string::npos) {
      const std::string fd = line.substr(line.find("fsync(") + 6);
      // The closing bracket is part of the comparison, so that descriptor 1 is not taken for 12:
      // "12)" starts with "1" but not with "1)".
      if (!folder_fd.empty() && fd.starts_with(folder_fd + ")")) {
        steps.push_back("sync folder");
      } else if (!staged_fd.empty() && fd.starts_with(staged_fd + ")")) {
        steps.push_back("sync staging");
      }
    } else if (line.find("rename") != std::string::npos &&
               line.find("/project.json\"") != std::string::npos) {
      steps.push_back("rename");
    }
  }
  // The order is what makes a save survive a crash. Renaming before the staged file is synced
  // could leave a "project.json" without its content, and flushing the folder before the rename
  // would not cover the new entry.
  EXPECT_EQ(steps, (std::vector<std::string>{"lock", "create staging", "sync staging", "rename",
                                             "sync folder"}));
}

}  // namespace
}  // namespace hv::workflow
