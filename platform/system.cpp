/*
 * Answers questions about the running process from the kernel, the environment and the system
 * clock, and keeps nothing between calls.
 */
#include "platform/system.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace hv::platform {

std::optional<std::string> own_executable_path() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path silently, so a result filling all 4096 bytes counts as truncated;
  // 4095 is the longest accepted.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

std::optional<std::string> data_root() {
  auto value = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
  // Set but empty still counts as set: an empty LOCALAPPDATA ends the search with an empty string.
  if (auto v = value("LOCALAPPDATA")) return v;
  if (auto v = value("XDG_DATA_HOME")) return v;
  if (auto v = value("HOME")) return *v + "/.local/share";
  return std::nullopt;
}

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // Without the test, -1 would wrap to a huge unsigned number.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

int process_id() { return static_cast<int>(::getpid()); }

void exit_immediately(int code) { ::_exit(code); }

void kill_self() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(137);
}

}  // namespace hv::platform
