// Helpers shared by the launcher's tests (no tests of their own).
#include "launcher/testing/fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "launcher/harness/setup.hpp"
#include "platform/hex.hpp"
#include "platform/json_record.hpp"
#include "platform/sha256.hpp"

namespace hv::launcher::testing {

// Ties the members of a JSON log line to LoggedRequest for read_json in TestServer::requests. It
// stands in the type's own namespace so that argument-dependent lookup can find it through
// std::type_identity<LoggedRequest>.
constexpr auto json_shape(std::type_identity<LoggedRequest>) {
  using namespace hv::platform::json;
  return record<LoggedRequest>("LoggedRequest", field("body", &LoggedRequest::body),
                               field("headers", &LoggedRequest::headers),
                               field("method", &LoggedRequest::method),
                               field("path", &LoggedRequest::path));
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    // Two 32-bit draws form one 64-bit number, printed as 16 hexadecimal digits. create_directory
    // returns false for a name that already exists, so a clash draws again and two objects never
    // share a folder.
    path = fs::temp_directory_path() /
           fmt::format("hv-launcher-{:016x}", std::uint64_t{rd()} << 32 | rd());
    std::error_code ec;
    if (fs::create_directory(path, ec)) break;
  }
}

// Both calls take an error code because a destructor must not throw; a folder that can't be
// removed is left behind silently. Write permission on the folder itself is needed to delete its
// entries.
TempDir::~TempDir() {
  std::error_code ec;
  // A test may leave a folder without write permission behind.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

// Replaces the whole content; the parent folder must exist, since ofstream creates none.
// ASSERT_TRUE leaves just this function, so the caller runs on after a failed write, with the test
// marked as failed.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A missing file reads as an empty string, with no failure reported. The log readers below count
// on that when nothing has been written yet.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `argv` must hold at least the program, or at(0) throws. Output is capped at 64 MiB, error text
// at 1 MiB and the run at 60 seconds. The failure message carries the tool's error text only when
// the tool ran to an end; otherwise there is none to show.
std::optional<std::string> run_tool(std::vector<std::string> argv, std::string input) {
  platform::ChildCommand command;
  command.program = argv.at(0);
  command.arguments.assign(argv.begin() + 1, argv.end());
  command.input = platform::StreamMode::pipe;
  command.output = platform::StreamMode::pipe;
  command.error = platform::StreamMode::pipe;
  platform::RunOptions o;
  o.input = std::move(input);
  o.output_cap = 1 << 26;
  o.error_cap = 1 << 20;
  o.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto r = platform::run_child(command, o);
  if (!r || !r->status.success()) {
    ADD_FAILURE() << command.program << " failed" << (r ? ": " + r->error : std::string());
    return std::nullopt;
  }
  return r->output;
}

namespace {

// Shared by pki() and test_key(). As a function static it is made on first use and removed at
// normal exit, so the file paths they hand out stay valid for the whole test run.
TempDir& credentials_dir() {
  static TempDir dir;
  return dir;
}

}  // namespace

// Works in three steps: a self-signed authority, a request with the server's own key, then the
// authority's signature on that request. The static runs them once per process, so a failing
// openssl is reported in the test that called first, while later tests get the same paths without
// a new failure.
const Pki& pki() {
  static const Pki made = [] {
    const TempDir& d = credentials_dir();
    Pki p{d.at("ca.pem"), d.at("server.pem"), d.at("server.key")};
    const std::string curve = "ec_paramgen_curve:prime256v1";
    // -nodes leaves the key unencrypted, so openssl asks for no passphrase. CA:TRUE and
    // keyCertSign let a verifying client accept this certificate as an issuer.
    run_tool({"/usr/bin/openssl",
              "req",
              "-x509",
              "-newkey",
              "ec",
              "-pkeyopt",
              curve,
              "-nodes",
              "-keyout",
              d.at("ca.key"),
              "-out",
              p.ca_file,
              "-subj",
              "/CN=hv-test-ca",
              "-days",
              "3",
              "-addext",
              "basicConstraints=critical,CA:TRUE",
              "-addext",
              "keyUsage=critical,keyCertSign,cRLSign"});
    run_tool({"/usr/bin/openssl", "req", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout",
              p.key_file, "-out", d.at("server.csr"), "-subj", "/CN=127.0.0.1"});
    // A client that connects to an IP address looks for it as an IP entry in subjectAltName, so
    // the common name alone would not do. The extensions go into a file because `x509 -req` takes
    // them from -extfile.
    write_file(d.at("ext.cnf"),
               "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
               "extendedKeyUsage=serverAuth\n");
    run_tool({"/usr/bin/openssl", "x509", "-req", "-in", d.at("server.csr"), "-CA", p.ca_file,
              "-CAkey", d.at("ca.key"), "-CAcreateserial", "-out", p.cert_file, "-days", "3",
              "-extfile", d.at("ext.cnf")});
    return p;
  }();
  return made;
}

// Makes the key pair once per process and derives both public texts from the one private file, so
// `pem` and `hex` always describe the same key.
const TestKey& test_key() {
  static const TestKey made = [] {
    const TempDir& d = credentials_dir();
    TestKey k;
    k.private_file = d.at("update.key");
    run_tool({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", k.private_file});
    k.pem = run_tool({"/usr/bin/openssl", "pkey", "-in", k.private_file, "-pubout"}).value_or("");
    const std::string der =
        run_tool({"/usr/bin/openssl", "pkey", "-in", k.private_file, "-pubout", "-outform", "DER"})
            .value_or("");
    const auto* raw = reinterpret_cast<const std::uint8_t*>(der.data());
    // An Ed25519 public key in DER form is 44 bytes: a 12-byte header, then the 32 raw key bytes,
    // so the last 32 are taken from offset 12. If openssl failed, `der` is empty; the check then
    // keeps the pointer inside the buffer and leaves `hex` empty.
    if (der.size() >= 32) {
      k.hex = platform::lower_hex(std::span(raw + der.size() - 32, 32)) + "\n";
    }
    return k;
  }();
  return made;
}

// The message goes through a file in a folder of its own, removed on return. -rawin is needed
// because Ed25519 signs the message itself, not a digest made beforehand. Failure gives an empty
// string and a failed test.
std::string TestKey::sign(std::string_view bytes) const {
  TempDir d;
  write_file(d.at("msg"), bytes);
  return run_tool({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", private_file, "-in",
                   d.at("msg")})
      .value_or("");
}

// Reads pieces of up to 64 bytes until one brings a line feed. Bytes after it in the same piece
// are dropped, so a caller can't go on reading the second line from the child. Partial text before
// an early end is dropped too.
std::string first_line(platform::Child& child) {
  std::string line;
  char buf[64];
  while (line.find('\n') == std::string::npos) {
    auto got = platform::read_some(child.output(), buf);
    if (!got || *got == 0) return {};
    line.append(buf, *got);
  }
  return line.substr(0, line.find('\n'));
}

std::optional<std::string> LoggedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    // Header names are compared without regard to case, as HTTP requires. The sizes are compared
    // first because this form of std::equal doesn't check the end of `name`. With repeated headers
    // the first one wins.
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(a) == std::tolower(b);
        })) {
      return v;
    }
  }
  return std::nullopt;
}

// The credentials must exist before the script starts, as it gets their paths as arguments. The
// port is known only once the script prints it as its first line, so the constructor waits for
// that line before a test can call base().
TestServer::TestServer() {
  const Pki& p = pki();
  platform::ChildCommand command;
  command.program = "/usr/bin/python3";
  command.arguments = {HV_SOURCE_DIR "/launcher/testdata/https_server.py",
                       "--root",
                       root_.str(),
                       "--log",
                       log_dir_.at("log"),
                       "--cert",
                       p.cert_file,
                       "--key",
                       p.key_file};
  command.output = platform::StreamMode::pipe;
  command.error = platform::StreamMode::inherit;
  auto child = platform::Child::start(command);
  if (!child) {
    ADD_FAILURE() << "server did not start";
    // Leaves child_ empty and port_ at 0, so stop() and the destructor have nothing to end.
    return;
  }
  child_.emplace(std::move(*child));
  // A script that ends before printing a line gives an empty string, which atoi turns into 0; the
  // check below reports that.
  port_ = static_cast<std::uint16_t>(std::atoi(first_line(*child_).c_str()));
  EXPECT_NE(port_, 0) << "server gave no port";
  write_file(log_dir_.at("log"), "");
}

TestServer::~TestServer() { stop(); }

// Emptying child_ makes a second call do nothing, so a test may stop the server early and the
// destructor still runs without harm. port_ is kept: base() goes on naming the old address, which
// suits tests of an unreachable server.
void TestServer::stop() {
  if (child_) {
    child_->kill();
    child_.reset();
  }
}

std::string TestServer::base() const { return fmt::format("https://127.0.0.1:{}", port_); }

void TestServer::put(std::string_view rel, std::string_view bytes) const {
  // `rel` must not begin with a slash: joining an absolute path would discard the root and write
  // elsewhere.
  const fs::path path = root_.path / rel;
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
}

void TestServer::configure(std::string_view json) const {
  write_file(root_.path / ".server.json", json);
}

// Reads the whole log again at each call, so the result grows as requests arrive and keeps the
// order of the lines. An unreadable line fails the test, but the lines after it are still
// returned.
std::vector<LoggedRequest> TestServer::requests() const {
  std::vector<LoggedRequest> out;
  std::istringstream lines(read_file(log_dir_.at("log")));
  std::string line;
  while (std::getline(lines, line)) {
    auto r = platform::read_json<LoggedRequest>(line);
    if (!r) {
      ADD_FAILURE() << "log line: " << r.error().text();
      continue;
    }
    out.push_back(std::move(*r));
  }
  return out;
}

// Both key texts come from test_key(), the key that also signs the feeds made below.
LauncherSetup test_setup(std::string primary, std::string backup, std::uint64_t built_in) {
  LauncherSetup s;
  s.primary_base = std::move(primary);
  s.backup_base = std::move(backup);
  s.server_key_pem = test_key().pem;
  s.verify_key_hex = test_key().hex;
  s.curl_program = "/usr/bin/curl";
  s.built_in_build = built_in;
  return s;
}

// The final 1 replaces a value inherited from the user's environment, under which curl would not
// know the test authority.
void trust_test_authority() { ::setenv("CURL_CA_BUNDLE", pki().ca_file.c_str(), 1); }

std::string feed_text(std::uint64_t build, std::string_view workbench, std::string_view worker,
                      std::string_view platform) {
  // Doubled braces print as single ones, so build 7 begins {"build":7,"platform":"linux-x64". The
  // parameter `platform` doesn't hide the namespace in `platform::sha256_hex`, since a name before
  // :: is looked up only among namespaces and types.
  return fmt::format(R"({{"build":{},"platform":"{}","workbench":"{}","worker":"{}"}})", build,
                     platform, platform::sha256_hex(workbench), platform::sha256_hex(worker));
}

// A feed or signature already present in `files` is stored as it is, which lets a test plant one
// that doesn't match; `build` then has no effect on a given feed. The feed must be settled first
// because the signature covers its exact bytes.
BuildFiles make_build_folder(const fs::path& folder, std::uint64_t build, BuildFiles files) {
  fs::create_directories(folder);
  if (files.feed.empty()) files.feed = feed_text(build, files.workbench, files.worker);
  if (files.sig.empty()) files.sig = test_key().sign(files.feed);
  write_file(folder / "halvermoss-workbench", files.workbench);
  write_file(folder / "halvermoss-worker", files.worker);
  const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
  // ofstream creates files without execute permission, so mode 0755 is set after the programs are
  // written.
  fs::permissions(folder / "halvermoss-workbench", exec);
  fs::permissions(folder / "halvermoss-worker", exec);
  write_file(folder / "feed.json", files.feed);
  write_file(folder / "feed.sig", files.sig);
  return files;
}

}  // namespace hv::launcher::testing

namespace hv::launcher::testing {

constexpr auto json_shape(std::type_identity<Box>) {
  using namespace hv::platform::json;
  return record<Box>("Box", field("caption", &Box::caption), field("flags", &Box::flags),
                     field("text", &Box::text));
}

namespace {

// One line of the fake workbench's record as it stands in the file, with the arguments still in
// hexadecimal. That form carries arguments whose bytes would not be valid text in JSON; launch()
// decodes them into a FakeRun.
struct FakeLine {
  std::vector<std::string> argv;
  std::string argv0, cwd, exe;
};
constexpr auto json_shape(std::type_identity<FakeLine>) {
  using namespace hv::platform::json;
  return record<FakeLine>("FakeLine", field("argv", &FakeLine::argv),
                          field("argv0", &FakeLine::argv0), field("cwd", &FakeLine::cwd),
                          field("exe", &FakeLine::exe));
}

// Reads one JSON value per line. A missing file gives an empty list without a failure, which is
// the normal case for the record when the launcher never started the fake workbench.
template <class T>
std::vector<T> read_lines(const fs::path& path) {
  std::vector<T> out;
  std::istringstream lines(read_file(path));
  std::string line;
  while (std::getline(lines, line)) {
    auto r = platform::read_json<T>(line);
    if (!r) {
      ADD_FAILURE() << path << ": " << r.error().text();
      continue;
    }
    out.push_back(std::move(*r));
  }
  return out;
}

void make_executable(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace

std::string bin_path(std::string_view name) {
  return std::string(HV_BIN_DIR "/") + std::string(name);
}

// Read once and kept, since many helpers write or hash the same bytes.
const std::string& fake_workbench_bytes() {
  static const std::string bytes = read_file(bin_path("launcher-fake-workbench"));
  return bytes;
}

// Unlike a build folder, this one gets no feed or signature. The launcher needs no
// make_executable, because copy_file takes over the permissions of its source, while the two
// written files start without execute permission.
fs::path make_launcher_folder(const fs::path& folder, bool with_launcher) {
  fs::create_directories(folder);
  write_file(folder / "halvermoss-workbench", fake_workbench_bytes());
  make_executable(folder / "halvermoss-workbench");
  write_file(folder / "halvermoss-worker", "worker");
  make_executable(folder / "halvermoss-worker");
  if (with_launcher) {
    fs::copy_file(bin_path("halvermoss-launcher"), folder / "halvermoss-launcher",
                  fs::copy_options::overwrite_existing);
  }
  return folder;
}

// `feed` and `sig` stay empty, so make_build_folder fills them in. The build number in the
// worker's text gives each build a different worker hash, although the workbench is the same.
BuildFiles make_fake_build(const fs::path& folder, std::uint64_t build) {
  BuildFiles files;
  files.workbench = fake_workbench_bytes();
  files.worker = fmt::format("worker of {}", build);
  return make_build_folder(folder, build, files);
}

// The programs go under the build number, as in updates/linux-x64/7/halvermoss-worker for build 7,
// while the feed and signature have fixed paths. Publishing a second build therefore replaces the
// feed but leaves the first build's programs on the server.
BuildFiles publish_build(const TestServer& server, std::uint64_t build) {
  BuildFiles files;
  files.workbench = fake_workbench_bytes();
  files.worker = fmt::format("worker of {}", build);
  files.feed = feed_text(build, files.workbench, files.worker);
  files.sig = test_key().sign(files.feed);
  server.put("updates/linux-x64/feed.json", files.feed);
  server.put("updates/linux-x64/feed.sig", files.sig);
  server.put(fmt::format("updates/linux-x64/{}/halvermoss-workbench", build), files.workbench);
  server.put(fmt::format("updates/linux-x64/{}/halvermoss-worker", build), files.worker);
  return files;
}

fs::path data_of(const std::string& root) { return fs::path(root) / "Halvermoss" / "Beta"; }

// Prepares `work`, runs the harness or the given program to its end, then turns the two logs into
// boxes and runs. A launch that exits with an error code is not a test failure here; the caller
// judges `status`.
LaunchResult launch(const Launch& l, const fs::path& work) {
  fs::create_directories(work);
  const fs::path box_log = work / "boxes.jsonl";
  const fs::path record = work / "fake.jsonl";
  std::error_code ec;
  // The fake workbench appends to its record, so a leftover file from an earlier launch in the
  // same folder would add runs to this result. The error code keeps a missing file from throwing.
  fs::remove(box_log, ec);
  fs::remove(record, ec);
  write_file(box_log, "");

  platform::ChildCommand command;
  if (l.program.empty()) {
    harness::HarnessSetup h;
    h.launcher_folder = l.launcher_folder.string();
    h.built_in_build = l.built_in;
    h.primary = l.primary;
    h.backup = l.backup;
    h.key_pem = test_key().pem;
    h.key_hex = test_key().hex;
    h.answers = l.answers;
    h.box_log = box_log.string();
    h.now = l.now;
    h.kill_after = l.kill_after;
    write_file(work / "setup.json", platform::write_json_compact(h));
    command.program = bin_path("launcher-harness");
    // The "--" parts the harness's own options from `args`, which are added below for both kinds
    // of program.
    command.arguments = {"--setup", (work / "setup.json").string(), "--"};
  } else {
    command.program = l.program;
  }
  command.arguments.insert(command.arguments.end(), l.args.begin(), l.args.end());
  // The environment is built from nothing, so LOCALAPPDATA is absent unless the test sets it.
  // Sanitizer options are passed on so that the child runs under the same settings as the tests.
  std::vector<std::string> env = {"CURL_CA_BUNDLE=" + pki().ca_file,
                                  "HV_FAKE_RECORD=" + record.string()};
  if (l.data_root) env.push_back("LOCALAPPDATA=" + *l.data_root);
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    env.push_back(std::string("ASAN_OPTIONS=") + asan);
  env.insert(env.end(), l.env.begin(), l.env.end());
  command.environment = env;
  command.working_folder = l.working_folder;
  command.input = platform::StreamMode::null;
  command.output = platform::StreamMode::pipe;
  command.error = platform::StreamMode::pipe;
  platform::RunOptions o;
  o.output_cap = 1 << 20;
  o.error_cap = 1 << 20;
  o.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  LaunchResult result;
  auto r = platform::run_child(command, o);
  if (!r) {
    ADD_FAILURE() << "launch did not complete: fault " << static_cast<int>(r.error().fault);
    // A fault may still carry an exit status, which is kept. The logs are read in this case too,
    // so a test can see what happened before the fault.
    if (r.error().status) result.status = *r.error().status;
  } else {
    result.status = r->status;
    result.out = r->output;
    result.err = r->error;
  }
  result.boxes = read_lines<Box>(box_log);
  for (FakeLine& line : read_lines<FakeLine>(record)) {
    FakeRun run;
    for (const std::string& hex : line.argv) {
      std::string arg;
      // Two digits make one byte: "2d61" gives 0x2d and 0x61, the argument "-a". An empty string
      // gives an empty argument, which still counts as one in `argv`.
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        arg.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
      run.argv.push_back(arg);
    }
    run.argv0 = line.argv0;
    run.cwd = line.cwd;
    run.exe = line.exe;
    result.runs.push_back(std::move(run));
  }
  return result;
}

}  // namespace hv::launcher::testing

namespace hv::launcher::testing {

void LaunchTest::SetUpTestSuite() { trust_test_authority(); }

// The "local" folder is only named here, not created, so each test starts without a data folder
// unless it calls set_prefs or makes one itself.
void LaunchTest::SetUp() {
  make_launcher_folder(dir.path / "app");
  base.launcher_folder = dir.path / "app";
  base.data_root = dir.at("local");
}

// data() reads `base.data_root`, so a test that clears it to launch without LOCALAPPDATA must not
// call this afterwards.
void LaunchTest::set_prefs(std::string_view text) const {
  fs::create_directories(data());
  write_file(data() / "preferences.json", text);
}

}  // namespace hv::launcher::testing
