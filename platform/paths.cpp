/*
 * Answers questions about path texts from their separators and bytes alone, and does the folder
 * work through direct POSIX calls. The text checks split at '/' and resolve neither links nor "."
 * and "..". `make_folders` creates the folders and keeps the errno of a failure, while
 * `create_folders` wraps it and turns that failure into words. The two `data_root` forms share one
 * search order, the first feeding the second from the real environment. No state is kept between
 * calls.
 */
#include "platform/paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errno_words.hpp"

namespace hv::platform {
namespace {

// The views point into the caller's bytes, so they must not outlive them. Empty pieces are
// dropped: "/k//id/" gives "k" and "id", and "/" gives nothing.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto next = path.find('/', i);
    const auto end = next == std::string_view::npos ? path.size() : next;
    if (end > i) out.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

}  // namespace

bool is_absolute_path(std::string_view path) noexcept { return !path.empty() && path[0] == '/'; }

bool same_path_components(std::string_view a, std::string_view b) {
  // `components` drops the leading separator, so without the first comparison "/k/id" and "k/id"
  // would count as equal.
  return is_absolute_path(a) == is_absolute_path(b) && components(a) == components(b);
}

std::string sibling_path(std::string_view path, std::string_view file_name) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(file_name);
  std::string out(path.substr(0, slash + 1));
  out += file_name;
  return out;
}

std::expected<std::string, std::string> own_executable_path() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(errno_words(errno));
    // `readlink` cuts silently and adds no terminator, so a full buffer proves nothing: a 256-byte
    // path is read again into 512 bytes.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    // The link may have been cut at the buffer's end: try again with twice the room.
    buffer.resize(buffer.size() * 2);
  }
}

std::expected<void, std::string> create_folders(const std::string& path) {
  auto made = make_folders(path);
  if (!made) return std::unexpected(made.error().text());
  return {};
}

std::expected<void, FileError> make_folders(const std::string& path) {
  const auto failed = [](int error) {
    return std::unexpected(FileError{FileErrorKind::system, error});
  };
  if (path.empty()) return failed(ENOENT);
  // Create each prefix that ends before a separator, then the whole path. A prefix that
  // already exists is passed over; whether it is a folder shows at the next step.
  std::size_t i = 1;
  // For "/a//b" the prefixes are "/a", then "/a/", which is skipped as repeated, then the whole
  // text. Starting at 1 keeps a leading separator from giving an empty prefix.
  for (;;) {
    const auto slash = path.find('/', i);
    const bool last = slash == std::string::npos;
    const std::string prefix = last ? path : path.substr(0, slash);
    // A doubled separator gives a prefix that was made one step earlier.
    const bool repeated = !last && prefix.back() == '/';
    if (!repeated && ::mkdir(prefix.c_str(), 0777) != 0) {
      const int error = errno;
      if (error != EEXIST) return failed(error);
      // A file in the middle of the path shows as ENOTDIR at the next `mkdir`. The last step has
      // no next one, so it needs this check.
      if (last && !is_existing_folder(prefix)) return failed(EEXIST);
    }
    if (last) return {};
    i = slash + 1;
  }
}

bool is_existing_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> data_root() {
  return data_root([](std::string_view name) -> std::optional<std::string> {
    if (const char* v = std::getenv(std::string(name).c_str()); v != nullptr) return std::string(v);
    return std::nullopt;
  });
}

std::optional<std::string> data_root(const EnvironmentLookup& env) {
  for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME"}) {
    if (auto v = env(name)) return v;
  }
  if (auto home = env("HOME")) return *home + "/.local/share";
  return std::nullopt;
}

bool is_acceptable_program_path(const std::string& path) {
  if (!is_absolute_path(path)) return false;
  struct stat st {};
  // A missing entry is accepted; another failure, such as ENOTDIR for a file used as a folder, is
  // refused.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool is_plain_absolute_path(std::string_view path) noexcept {
  const auto is_name_byte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  };
  if (path.empty() || path.front() != '/') return false;
  path.remove_prefix(1);
  for (;;) {
    const std::size_t slash = path.find('/');
    // With no separator left, `slash` is npos and `substr` takes the rest. Both "/" and "/a/" end
    // in an empty component and are refused.
    const std::string_view component = path.substr(0, slash);
    if (component.empty() || component == "." || component == "..") return false;
    for (const char c : component) {
      if (!is_name_byte(c)) return false;
    }
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace hv::platform
