// A stand-in child program for tests of the code that starts outside programs. Started as
// FOLDER/NAME (its argv[0]), it writes FOLDER/record: one line per argument ("arg "), per
// environment entry ("env "), its working folder ("cwd "), each open descriptor ("fd "), and the
// length and SHA-256 of all it read on its standard input ("input "); texts are written with
// their bytes as lower-case hex, so that blanks and line feeds survive. Then it obeys
// FOLDER/actions, one per line:
//   exit N | signal N | sleep MS | write N (N bytes on stdout) | write_forever | stderr TEXT
//   ignore_term | record_term (a SIGTERM appends "term" to FOLDER/signals, then exits 143)
//   grandchild (forks a sleeping child in the same process group; its pid goes to
//   FOLDER/grandchild) | pid (its own pid into FOLDER/pid)
// and exits 0 at the end.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/hex.hpp"
#include "platform/sha256.hpp"

extern char** environ;

namespace {

std::string hex(std::string_view text) {
  return hv::platform::lower_hex(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Blocks SIGTERM in every thread and waits for it on a thread of its own, which notes it in
// `path` and ends the program as the signal would.
void record_term(const std::string& path) {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);
  std::thread([term, path] {
    int got = 0;
    sigwait(&term, &got);
    std::ofstream(path, std::ios::app) << "term\n";
    std::_Exit(143);
  }).detach();
}

void write_bytes(std::size_t count) {
  const std::string chunk(1 << 16, 'x');
  while (count > 0) {
    const std::size_t n = std::min(count, chunk.size());
    if (std::fwrite(chunk.data(), 1, n, stdout) != n) std::exit(3);
    count -= n;
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = argv[0];
  const std::string folder = self.substr(0, self.rfind('/'));
  std::ostringstream record;
  for (int i = 0; i < argc; ++i) record << "arg " << hex(argv[i]) << '\n';
  for (char** e = environ; *e != nullptr; ++e) record << "env " << hex(*e) << '\n';
  char cwd[4096];
  record << "cwd " << hex(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << '\n';
  if (DIR* d = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(d);
    std::vector<int> fds;
    while (const dirent* entry = ::readdir(d)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = std::atoi(entry->d_name);
      if (fd != own) fds.push_back(fd);
    }
    ::closedir(d);
    std::sort(fds.begin(), fds.end());
    for (int fd : fds) record << "fd " << fd << '\n';
  }
  hv::platform::Sha256 hash;
  std::size_t length = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    hash.update(std::string_view(buffer, static_cast<std::size_t>(got)));
    length += static_cast<std::size_t>(got);
  }
  const auto digest = hash.finish();
  record << "input " << length << ' ' << hv::platform::lower_hex(digest) << '\n';
  // Written whole under another name and renamed, so a test polling for the record never reads
  // it half written.
  std::ofstream(folder + "/record.tmp") << record.str();
  std::rename((folder + "/record.tmp").c_str(), (folder + "/record").c_str());

  std::ifstream actions(folder + "/actions");
  std::string line;
  while (std::getline(actions, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    long long n = 0;
    if (verb == "exit") {
      words >> n;
      return static_cast<int>(n);
    } else if (verb == "signal") {
      words >> n;
      ::signal(static_cast<int>(n), SIG_DFL);
      ::raise(static_cast<int>(n));
    } else if (verb == "sleep") {
      words >> n;
      ::usleep(static_cast<useconds_t>(n * 1000));
    } else if (verb == "write") {
      words >> n;
      write_bytes(static_cast<std::size_t>(n));
    } else if (verb == "write_forever") {
      for (;;) write_bytes(1 << 20);
    } else if (verb == "stderr") {
      std::fprintf(stderr, "%s\n", line.substr(7).c_str());
    } else if (verb == "ignore_term") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (verb == "record_term") {
      record_term(folder + "/signals");
    } else if (verb == "grandchild") {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) ::pause();
      }
      std::ofstream(folder + "/grandchild") << pid << '\n';
    } else if (verb == "pid") {
      std::ofstream(folder + "/pid") << ::getpid() << '\n';
    }
  }
  return 0;
}
