/*
 * Tests library requests at two levels: run_library_request called directly, and
 * ProcessLibraryClient, which runs the same requests on its own thread. The direct tests use
 * either a local site with the client from the testing folder, or pins written by hand and opened
 * by small fake clients. The thread tests follow submit, cancel and poll, and watch the child
 * process through a pid file. They rely on Linux: they read /proc and start programs such as
 * /usr/bin/python3 and /usr/bin/mkfifo.
 */
#include "workbench/library/library_requests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/json_writer.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/library/testing/stand_in_site.hpp"
#include "workbench/library/library_client.hpp"

namespace hv::library {
namespace {

using testing_site::Site;
using testing_site::stand_in;
using testing_site::kClient;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using E = PartsClientError;
using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::write_file;

const std::string kClients = HV_TEST_DATA "/clients/";
const std::string kBracketSha = "1e8d1840e046db2582513e12d3945c836afe32c5d98cbdc07703a8345a2e31d4";

// The cancel flag stays false for the whole call, so tests using this helper see only results of
// uncancelled requests; cancelling is tested through the thread's handle.
LibraryResult run(const LibraryRequest& request, const PartsClientSettings& settings) {
  const std::atomic<bool> cancel{false};
  return run_library_request(request, settings, cancel);
}

// Gives the text of whichever side the result holds, for use in failure messages.
std::string describe(const LibraryResult& result) {
  return result ? debug_text(*result) : debug_text(result.error());
}

// Defined after kBracketSha because both are built at start-up, in the order they stand in the
// file.
const LibraryRequest kPullBracket =
    LibraryRequest::Pull{{"bracket-12", "r3"}, "MIT", kBracketSha};

// Runs the three requests in the order a user would: list, pull, then scan the pin that the pull
// made. A second pull of the same revision must then fail and leave the pin as it was.
TEST(LibraryRequests, EndToEndWithTheStandIn) {
  ScratchFolder t("e2e");
  Site site(t.at("site"));
  ASSERT_FALSE(site.url().empty()) << "the site did not start";
  const std::string project = t.at("p");
  fs::create_directories(project);
  const auto settings = stand_in(site.url(), project);

  const auto catalog = run(LibraryRequest::Refresh{}, settings);
  ASSERT_TRUE(catalog.has_value()) << describe(catalog);
  const auto& records = std::get<LibraryReply::Catalog>(*catalog).records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(record_key(records[0]), (PartKey{"bracket-12", "r3"}));
  EXPECT_EQ(record_key(records[1]), (PartKey{"washer-m8", "1"}));
  EXPECT_EQ(records[0].sha256, kBracketSha);

  const std::string model = project + "/parts/part-bracket-12/rev-r3/model.step";
  const auto pulled = run(kPullBracket, settings);
  ASSERT_TRUE(pulled.has_value()) << describe(pulled);
  EXPECT_EQ(*pulled, LibraryReply{LibraryReply::Pulled{model}});
  EXPECT_EQ(platform::sha256_hex(read_file(model)), kBracketSha);

  const auto pins = run(LibraryRequest::ScanPins{}, settings);
  ASSERT_TRUE(pins.has_value()) << describe(pins);
  // The expected record is the one from the catalogue, so the part.json written by the pull has to
  // agree with it in every field.
  const LibraryReply::Pins want{{{{"bracket-12", "r3"}, PinCheck::Verified{model, records[0]}}},
                                {}};
  EXPECT_EQ(*pins, LibraryReply{want});

  // Both files' bytes are joined into one string, so one comparison after the refused pull shows a
  // change in either.
  const std::string before = read_file(model) + read_file(project + "/parts/part-bracket-12/rev-r3/part.json");
  EXPECT_EQ(run(kPullBracket, settings).error(),
            E{E::Failed{"a pin for bracket-12 revision r3 already exists; it is kept"}});
  EXPECT_EQ(read_file(model) + read_file(project + "/parts/part-bracket-12/rev-r3/part.json"), before);
}

TEST(LibraryRequests, PullFailures) {
  ScratchFolder t("pull");
  Site site(t.at("site"));
  ASSERT_FALSE(site.url().empty());
  const std::string project = t.at("p");
  fs::create_directories(project);
  // With neither site nor project set, the site's refusal is the one reported, which fixes the
  // order of the two checks.
  EXPECT_EQ(run(kPullBracket, stand_in(std::nullopt, std::nullopt)).error(),
            E{E::Refused{"No parts site is configured, so nothing goes online."}});
  EXPECT_EQ(run(kPullBracket, stand_in(site.url(), std::nullopt)).error(),
            E{E::Refused{"No project folder is configured."}});
  // The uppercase letter makes "Ab" an invalid ID, so this error comes from the check before the
  // client run and not from the site.
  const auto ab = run(LibraryRequest::Pull{{"Ab", "r3"}, "MIT", kBracketSha},
                      stand_in(site.url(), project));
  EXPECT_EQ(parts_client_error_text(ab.error()),
            "Unexpected output from the parts client: invalid part ID or revision");
  EXPECT_EQ(run(LibraryRequest::Pull{{"bracket-12", "r9"}, "MIT", kBracketSha},
                stand_in(site.url(), project))
                .error(),
            E{E::Failed{"Unknown part or revision: bracket-12 r9"}});
  // The address is copied before the site stops, so the last pull goes to a port that was just in
  // use and now refuses connections; errno 111 is that refusal on Linux.
  const std::string url = site.url();
  site.stop();
  const auto offline = run(kPullBracket, stand_in(url, project));
  EXPECT_EQ(parts_client_error_text(offline.error()),
            "Offline, or " + url + " cannot be reached: <urlopen error [Errno 111] Connection "
            "refused>");
  EXPECT_FALSE(fs::exists(project + "/parts/part-bracket-12/rev-r3"));
}

// Serves the site over TLS with a self-signed certificate made on the spot. The client has no
// reason to accept it, and the failure must arrive as Offline with the TLS message inside.
TEST(LibraryRequests, AnUntrustedCertificateIsOffline) {
  ScratchFolder t("tls");
  platform::ChildCommand openssl;
  openssl.program = "/usr/bin/openssl";
  openssl.arguments = {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", t.at("key.pem"),
                       "-out", t.at("cert.pem"), "-days", "2", "-subj", "/CN=127.0.0.1"};
  platform::RunOptions o;
  // Making an RSA key takes a varying amount of time, so the child gets a generous 60 seconds.
  o.deadline = std::chrono::steady_clock::now() + 60s;
  const auto made = platform::run_child(openssl, o);
  // A value only means that the child ran; its exit status has to be checked as well.
  ASSERT_TRUE(made.has_value() && made->status.success());
  Site site(t.at("site"), {"--tls", t.at("cert.pem"), t.at("key.pem")});
  ASSERT_TRUE(site.url().starts_with("https://127.0.0.1:")) << site.url();
  const std::string project = t.at("p");
  fs::create_directories(project);
  const auto got = run(kPullBracket, stand_in(site.url(), project));
  ASSERT_FALSE(got.has_value());
  // get_if gives null for any other kind of error, and the assertion below ends the test before
  // the pointer is used.
  const auto* offline = std::get_if<E::Offline>(&got.error());
  ASSERT_NE(offline, nullptr) << describe(got);
  EXPECT_EQ(offline->site, site.url());
  EXPECT_NE(offline->message.find("CERTIFICATE_VERIFY_FAILED"), std::string::npos)
      << offline->message;
  EXPECT_FALSE(fs::exists(project + "/parts/part-bracket-12"));
}

// A project folder whose pins are made by hand; the fake client answers each open with the
// pin's path and logs it.
struct Pins {
  // Declared before `project`, whose initialiser calls t.at; members are initialised in the order
  // of declaration.
  ScratchFolder t{"pins"};
  std::string project = t.at("p");
  Pins() { fs::create_directories(project); }

  std::string pin(const std::string& id, const std::string& revision) const {
    return project + "/parts/part-" + id + "/rev-" + revision;
  }
  PartRecord record(const std::string& id, const std::string& revision,
                    const std::string& model_bytes) const {
    // The digest is computed from the given bytes, so a pin written with the same bytes verifies
    // until a test changes one of its files.
    return {id, revision, "Part " + id, platform::sha256_hex(model_bytes), "MIT", "Notice.",
            "https://parts.test/" + id};
  }
  // A pin with a model and its record; returns the record.
  PartRecord add(const std::string& id, const std::string& revision) const {
    // The text contains the ID and revision, so each pin has its own digest and a mix-up between
    // pins would show.
    const std::string model = "ISO-10303-21; " + id + " " + revision;
    fs::create_directories(pin(id, revision));
    write_file(pin(id, revision) + "/model.step", model);
    const PartRecord r = record(id, revision, model);
    write_file(pin(id, revision) + "/part.json", platform::write_json_compact(r));
    return r;
  }
  // Leaves the site unset, which a pin scan does not need and a refresh refuses.
  PartsClientSettings fake(const std::string& client = "fake_open.py") const {
    PartsClientSettings s;
    s.interpreter = "/usr/bin/python3";
    s.client = kClients + client;
    s.project = project;
    return s;
  }
  std::string opens() const {
    // read_file gives "<unreadable>" for a log that does not exist; here that means no open was
    // logged, so it becomes an empty string.
    const std::string log = read_file(t.at("opens.log"));
    return log == "<unreadable>" ? "" : log;
  }
  LibraryReply::Pins scan(const PartsClientSettings& s) const {
    const auto got = run(LibraryRequest::ScanPins{}, s);
    // gtest's ASSERT macros work only in functions returning void, so the error is recorded with
    // EXPECT and an empty reply lets the caller carry on.
    EXPECT_TRUE(got.has_value()) << describe(got);
    if (!got) return {};
    return std::get<LibraryReply::Pins>(*got);
  }
};

// Builds the expected status of a pin that did not pass, to keep the lists below short.
PinStatus failed(std::string id, std::string revision, std::string message) {
  return {{std::move(id), std::move(revision)}, PinCheck::Failed{std::move(message)}};
}

// A project without a "parts" folder and a project folder that does not exist both give an empty
// reply, while a project that was never configured is refused.
TEST(LibraryRequests, ScanWithoutPins) {
  Pins p;
  EXPECT_EQ(p.scan(p.fake()), LibraryReply::Pins{});
  PartsClientSettings missing = p.fake();
  missing.project = p.t.at("nowhere");
  EXPECT_EQ(p.scan(missing), LibraryReply::Pins{});
  EXPECT_EQ(run(LibraryRequest::ScanPins{}, stand_in(std::nullopt, std::nullopt)).error(),
            E{E::Refused{"No project folder is configured."}});
}

// Each entry meets a different rule. The file "part-x" cannot be listed, "part-" has an empty ID,
// "Ab" is not a valid ID, "other" lacks the prefix, and part-b holds no "rev-" folder, so the last
// two leave no trace in the reply.
TEST(LibraryRequests, ScanEntries) {
  Pins p;
  const PartRecord a = p.add("a", "1");
  write_file(p.project + "/parts/part-x", "not a folder");
  fs::create_directories(p.project + "/parts/part-/rev-1");
  fs::create_directories(p.project + "/parts/part-Ab/rev-1");
  fs::create_directories(p.project + "/parts/other/rev-1");
  fs::create_directories(p.project + "/parts/part-b/notes");
  const auto got = p.scan(p.fake());
  const std::string bad = "The folder name is not a valid part ID or revision.";
  // The order is that of the bytes: the empty ID first, then "Ab", then "a", since uppercase
  // letters sort before lowercase ones.
  EXPECT_EQ(got.pins, (std::vector<PinStatus>{
                          failed("", "1", bad),
                          failed("Ab", "1", bad),
                          {{"a", "1"}, PinCheck::Verified{p.pin("a", "1") + "/model.step", a}},
                      }));
  EXPECT_EQ(got.incomplete, (std::vector<std::string>{"Could not list " + p.project +
                                                      "/parts/part-x: not a directory"}));
  EXPECT_EQ(p.opens(), "a 1\n");  // no client run for the bad names
}

// The revisions are added as 2 and then 10, so the expected order cannot come from the order of
// creation. The log shows that the client runs follow the sorted order too.
TEST(LibraryRequests, ScanOrderIsByBytes) {
  Pins p;
  p.add("a", "2");
  p.add("a", "10");
  p.add("b", "1");
  const auto got = p.scan(p.fake());
  ASSERT_EQ(got.pins.size(), 3u);
  EXPECT_EQ(got.pins[0].key, (PartKey{"a", "10"}));
  EXPECT_EQ(got.pins[1].key, (PartKey{"a", "2"}));
  EXPECT_EQ(got.pins[2].key, (PartKey{"b", "1"}));
  EXPECT_EQ(p.opens(), "a 10\na 2\nb 1\n");
}

TEST(LibraryRequests, AtMost500Pins) {
  Pins p;
  // Creates revisions 0 to 500, which is 501 folders, one above the limit. They stay empty, so
  // none can verify; only the number of statuses matters here.
  for (int i = 0; i < 501; ++i) fs::create_directories(p.pin("a", std::to_string(i)));
  PartsClientSettings s = p.fake();
  s.interpreter = HV_FAKE_INTERPRETER;
  const auto over = p.scan(s);
  EXPECT_TRUE(over.pins.empty());
  ASSERT_FALSE(over.incomplete.empty());
  EXPECT_EQ(over.incomplete.front(),
            "This project has 501 pin folders; the panel checks at most 500, so none were "
            "checked.");
  // Removing one folder leaves exactly 500, the largest number that is still checked.
  fs::remove(p.pin("a", "0"));
  const auto all = p.scan(s);
  EXPECT_EQ(all.pins.size(), 500u);
  EXPECT_TRUE(all.incomplete.empty());
}

// Each pin starts out valid and is then altered in one way, so its status can be traced to that
// one change. All are scanned together, which also shows that a bad pin does not stop the ones
// after it.
TEST(LibraryRequests, PartJsonReadBack) {
  Pins p;
  const std::string prefix = "The pin's part.json could not be read back: ";
  const PartRecord link_target = p.add("link", "1");
  fs::rename(p.pin("link", "1") + "/part.json", p.t.at("record.json"));
  // The link leads to the pin's own valid record, moved out of the folder, so it can only be
  // turned down for being a link.
  fs::create_symlink(p.t.at("record.json"), p.pin("link", "1") + "/part.json");
  p.add("fifo", "1");
  fs::remove(p.pin("fifo", "1") + "/part.json");
  // A scan that opened this FIFO to read it would hang waiting for a writer, so the test also
  // shows that the kind is checked first.
  platform::ChildCommand mkfifo;
  mkfifo.program = "/usr/bin/mkfifo";
  mkfifo.arguments = {p.pin("fifo", "1") + "/part.json"};
  ASSERT_TRUE(platform::run_child(mkfifo, {}).has_value());
  const PartRecord full = p.add("full", "1");
  std::string padded = platform::write_json_compact(full);
  // JSON allows trailing spaces, so the record stays valid at exactly 4194304 bytes and must still
  // verify; the "huge" pin gets one byte more and must fail.
  padded.resize(kMaxPartJsonBytes, ' ');
  write_file(p.pin("full", "1") + "/part.json", padded);
  p.add("huge", "1");
  write_file(p.pin("huge", "1") + "/part.json", padded + " ");
  const PartRecord other = p.add("mixed", "3");
  PartRecord two = other;
  // The record is valid but names revision 2 while lying in the folder of revision 3, so only the
  // comparison of keys can catch it.
  two.revision = "2";
  write_file(p.pin("mixed", "3") + "/part.json", platform::write_json_compact(two));
  p.add("moved", "1");
  write_file(p.pin("moved", "1") + "/model.step", "changed after the pull");
  p.add("nojson", "1");
  fs::remove(p.pin("nojson", "1") + "/part.json");

  const auto got = p.scan(p.fake());
  EXPECT_EQ(got.pins,
            (std::vector<PinStatus>{
                failed("fifo", "1", prefix + "not a regular file"),
                {{"full", "1"}, PinCheck::Verified{p.pin("full", "1") + "/model.step", full}},
                failed("huge", "1", prefix + "too large"),
                failed("link", "1", prefix + "not a regular file"),
                failed("mixed", "3", "The pin's part.json names another part or revision."),
                failed("moved", "1",
                       "The pin's model.step does not match the SHA-256 in its part.json."),
                failed("nojson", "1", prefix + "entity not found"),
            }));
  (void)link_target;
  // Nothing was repaired or removed.
  EXPECT_EQ(read_file(p.pin("moved", "1") + "/model.step"), "changed after the pull");
  EXPECT_TRUE(fs::is_symlink(p.pin("link", "1") + "/part.json"));
}

// Makes the same change as the "moved" pin above but opens it with kClient, which reports the
// mismatch itself. The message is therefore the client's own and not the one from check_pin_files.
TEST(LibraryRequests, TheStandInChecksTheModelToo) {
  Pins p;
  p.add("moved", "1");
  write_file(p.pin("moved", "1") + "/model.step", "changed after the pull");
  PartsClientSettings s = p.fake();
  s.client = kClient;
  EXPECT_EQ(p.scan(s).pins,
            (std::vector<PinStatus>{
                failed("moved", "1", "the pin's model.step does not match its SHA-256")}));
}

// The limit applies to each open separately: both pins time out after 1 s, and the second is still
// tried after the first has failed.
TEST(LibraryRequests, AnOpenOverItsLimitFailsOnlyItsPin) {
  Pins p;
  p.add("a", "1");
  p.add("b", "1");
  PartsClientSettings s = p.fake("slow.py");
  s.open_limit = 1s;
  const auto got = p.scan(s);
  ASSERT_EQ(got.pins.size(), 2u);
  EXPECT_EQ(got.pins[0],
            failed("a", "1", "The parts client did not finish within 1 s and was stopped."));
  EXPECT_EQ(got.pins[1],
            failed("b", "1", "The parts client did not finish within 1 s and was stopped."));

  // The same two pins are present, but an interpreter that cannot be started fails the whole
  // request instead of giving two failed pins.
  PartsClientSettings broken = p.fake();
  broken.interpreter = "/nope/python3";
  EXPECT_EQ(run(LibraryRequest::ScanPins{}, broken).error(),
            E{E::CouldNotStart{"/nope/python3 (entity not found)"}});
}

// The thread and its handle.

std::optional<FinishedRequest> wait_for(LibraryClient& client, std::chrono::seconds limit = 30s) {
  // Uses the steady clock, so a change of the system time cannot stretch or cut the wait. An empty
  // result means that the limit passed without a finished request.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (auto done = client.poll()) return done;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

// Waits until the process named in the pid file has ended, and gives false when the limit passes
// first. A file that is missing or still empty counts as not yet known, so the loop tries again.
bool pid_gone(const std::string& pid_file, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const std::string pid = read_file(pid_file);
    if (pid != "<unreadable>" && !pid.empty()) {
      const std::string stat = read_file("/proc/" + pid + "/stat");
      // The stat line reads like "123 (python3) S 1", and the name in brackets may itself contain
      // brackets or spaces. Searching from the end finds the closing one, here at index 12, and
      // the state letter stands two further on, at 14.
      const auto close = stat.rfind(") ");
      // State Z is a process that has exited but has not been collected by its parent, so it
      // counts as gone, as does a missing stat file.
      if (stat == "<unreadable>" || (close != std::string::npos && stat[close + 2] == 'Z')) {
        return true;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Reads the name of each thread of this process from /proc. The kernel ends the name with a
// newline, which is removed so that names can be compared whole.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string comm = read_file(task.path().string() + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    names.push_back(comm);
  }
  return names;
}

// A refusal comes straight back from submit, without a poll, and leaves the client free to take
// the next request.
TEST(LibraryThread, SubmitRefusals) {
  Pins p;
  ProcessLibraryClient no_site(p.fake());
  EXPECT_EQ(no_site.submit(LibraryRequest::Refresh{}).error(),
            E{E::Refused{"No parts site is configured, so nothing goes online."}});
  ASSERT_TRUE(no_site.submit(LibraryRequest::ScanPins{}).has_value());
  const auto scanned = wait_for(no_site);
  ASSERT_TRUE(scanned.has_value());
  EXPECT_EQ(scanned->request, LibraryRequest{LibraryRequest::ScanPins{}});
  EXPECT_EQ(scanned->result, LibraryResult{LibraryReply::Pins{}});
  // A finished request is handed out once; the next poll finds nothing.
  EXPECT_FALSE(no_site.poll().has_value());

  // Refresh with a site but no project starts (and fails in the client: nothing listens).
  PartsClientSettings site_only = p.fake();
  site_only.project.reset();
  site_only.site = "http://127.0.0.1:1";
  ProcessLibraryClient refresh(site_only);
  // The same settings refuse a pull and accept a refresh, since only the pull needs a project.
  EXPECT_EQ(refresh.submit(kPullBracket).error(), E{E::Refused{"No project folder is configured."}});
  ASSERT_TRUE(refresh.submit(LibraryRequest::Refresh{}).has_value());
  ASSERT_TRUE(wait_for(refresh).has_value());
}

// Follows one scan from idle to cancelled. While idle, cancel gives false and there is no elapsed
// time; once submitted, the client is Busy for any further request.
TEST(LibraryThread, CancelBusyAndThreadName) {
  Pins p;
  p.add("a", "1");
  ProcessLibraryClient client(p.fake("slow.py"));
  EXPECT_FALSE(client.cancel());
  EXPECT_FALSE(client.elapsed().has_value());
  ASSERT_TRUE(client.submit(LibraryRequest::ScanPins{}).has_value());
  EXPECT_TRUE(client.elapsed().has_value());
  EXPECT_EQ(client.submit(LibraryRequest::ScanPins{}).error(), E{E::Busy{}});
  // The request runs on its own named thread while the client sleeps.
  const auto until = std::chrono::steady_clock::now() + 20s;
  // Waits for the child's pid file, so the cancel below meets a running client process and not a
  // request that has yet to start one.
  while (!fs::exists(p.t.at("client.pid")) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  const auto names = thread_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "parts-client"), names.end());
  EXPECT_TRUE(client.cancel());
  // Only the first cancel of a request gives true. The client stays Busy after it, because the
  // cancelled request has not been collected yet.
  EXPECT_FALSE(client.cancel());
  EXPECT_EQ(client.submit(LibraryRequest::ScanPins{}).error(), E{E::Busy{}});
  const auto done = wait_for(client);
  ASSERT_TRUE(done.has_value());
  // The poll reports Cancelled, whatever error the interrupted scan itself came back with.
  EXPECT_EQ(done->result, LibraryResult{std::unexpected(E{E::Cancelled{}})});
  // The cancel must end the child process too, not only the wait for it.
  EXPECT_TRUE(pid_gone(p.t.at("client.pid"), 5s));
  EXPECT_FALSE(client.elapsed().has_value());
}

// Until a result is polled the request counts as running, so a late cancel is still accepted and
// replaces the finished scan's reply.
TEST(LibraryThread, ACancelAfterTheResultStillReadsCancelled) {
  Pins p;
  ProcessLibraryClient client(p.fake());
  ASSERT_TRUE(client.submit(LibraryRequest::ScanPins{}).has_value());
  std::this_thread::sleep_for(300ms);  // the empty scan has long finished
  EXPECT_TRUE(client.cancel());
  const auto done = wait_for(client);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->result, LibraryResult{std::unexpected(E{E::Cancelled{}})});
}

TEST(LibraryThread, DroppingTheClientStopsThePull) {
  Pins p;
  PartsClientSettings s = p.fake("slow.py");
  // A pull is refused without a site, so an address is set just to get past submit.
  s.site = "http://127.0.0.1:1";
  {
    // The inner block ends the client's life while its pull is running. The scratch folder in `p`
    // lives on, so the pid file can still be read afterwards.
    ProcessLibraryClient client(s);
    ASSERT_TRUE(client.submit(kPullBracket).has_value());
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(p.t.at("client.pid")) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
    }
    // Without a pid file there would be no process to watch, and the check after the block could
    // only time out.
    ASSERT_TRUE(fs::exists(p.t.at("client.pid")));
  }
  EXPECT_TRUE(pid_gone(p.t.at("client.pid"), 5s));
}

}  // namespace
}  // namespace hv::library
