// For tests only: shell commands, strace(1) traces of a test program's request, the loop that
// kills a request with SIGKILL at every invocation of every system call it makes, and waiting
// for a test program held in a system call.
//
// A test program calls `mark_request_start` (request_marker.hpp) right before its request.
#pragma once

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/testing/request_marker.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::platform::testing {

// The system call name of one strace line ("123 openat(...) = 3" gives "openat"); "" for a
// line that starts no call (a resumed call, a signal, an exit).
inline std::string call_name(const std::string& line) {
  std::size_t at = line.find_first_not_of("0123456789");
  if (at == std::string::npos) return "";
  at = line.find_first_not_of(' ', at);
  if (at == std::string::npos) return "";
  const std::size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", at);
  if (end == std::string::npos || end == at || line[end] != '(') return "";
  return line.substr(at, end - at);
}

// The number a call returned ("... = 3" gives "3"); "" for anything else.
inline std::string call_result(const std::string& line) {
  const std::size_t at = line.rfind(" = ");
  if (at == std::string::npos) return "";
  const std::string rest = line.substr(at + 3);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return "";
  return rest;
}

// The system calls of one traced run, split at the request's marker.
struct RequestCalls {
  std::map<std::string, int> before;  // calls of each name up to the marker, itself included
  std::set<std::string> names;        // every call made after it

  [[nodiscard]] int count_before(const std::string& name) const {
    const auto found = before.find(name);
    return found == before.end() ? 0 : found->second;
  }
};

// Reads a trace written by `strace -f -o FILE` of a run that marked its request.
inline RequestCalls read_request_calls(const std::string& trace) {
  RequestCalls calls;
  std::ifstream in(trace);
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    const std::string name = call_name(line);
    if (name.empty()) continue;
    if (started) {
      calls.names.insert(name);
    } else {
      ++calls.before[name];
    }
    if (line.find(kRequestMarker) != std::string::npos) started = true;
  }
  return calls;
}

// Runs the request once per invocation of every system call in `calls`, killed by SIGKILL at
// that invocation, until a run of that call completes. `run` takes strace's options and gives
// the program's output ("" when it was killed); `reset` prepares each run and `check` looks at
// what it left. Gives the number of runs that were killed.
inline int kill_at_every_call(const RequestCalls& calls,
                              const std::function<std::string(const std::string&)>& run,
                              const std::function<void()>& reset,
                              const std::function<void()>& check) {
  int deaths = 0;
  for (const std::string& name : calls.names) {
    for (int n = calls.count_before(name) + 1;; ++n) {
      SCOPED_TRACE(fmt::format("SIGKILL at {} call {}", name, n));
      if (n >= calls.count_before(name) + 200) {
        ADD_FAILURE() << "the request never completed";
        break;
      }
      reset();
      const std::string out =
          run(fmt::format("-o /dev/null -e trace={0} -e inject={0}:signal=KILL:when={1}", name, n));
      check();
      if (!out.empty()) break;
      ++deaths;
    }
  }
  return deaths;
}

// The process running `program` whose command line holds `needle` (a scratch path of the
// test), once it runs; 0 when none turned up within ten seconds.
// The text of a /proc file, empty when it cannot be read: a process may end while its files are
// read, and the stream library then throws from inside the read.
inline std::string proc_text(const std::filesystem::path& file) {
  try {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return {};
  }
}

inline int process_of(const std::string& program, const std::string& needle) {
  for (int i = 0; i < 10'000; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string cmdline = proc_text(entry.path() / "cmdline");
      if (cmdline.starts_with(program + '\0') && cmdline.find(needle) != std::string::npos) {
        return std::stoi(pid);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// x86-64 system call numbers the tests wait in.
inline constexpr int kFlockCall = 73;
inline constexpr int kLinkCall = 86;

// Waits until the process has entered the system call `number`: held there by a strace delay,
// it stays in it. False after ten seconds.
inline bool wait_in_call(int pid, int number) {
  const std::string file = fmt::format("/proc/{}/syscall", pid);
  for (int i = 0; i < 10'000; ++i) {
    const std::string text = proc_text(file);
    const std::string first = text.substr(0, text.find_first_of(" \n"));
    if (first == std::to_string(number)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace hv::platform::testing
