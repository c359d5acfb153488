/*
 * Runs the file layer against a real file system, with plain files, FIFOs, links and folders made
 * under a fresh temporary folder. FIFOs and links are set up with direct system calls or
 * std::filesystem, and refusals are mostly compared by their error text. The lock tests depend on
 * the exact order in which descriptors are opened, copied and closed, and one of them needs a
 * second thread.
 */
#include "platform/file.hpp"
#include "platform/paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace hv::platform {
namespace {

namespace fs = std::filesystem;

// Owns one folder for the length of a test. The destructor removes the whole tree and takes links
// away as links, without following them.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a string literal.
    char tmpl[] = "/tmp/hv-file-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string at(const char* name) const { return (path / name).string(); }
};

// The temporary stream dies at the end of the statement, which flushes and closes the file before
// the next call looks at it. An existing file is truncated.
void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(File, BoundedReadsOfRegularFilesOnly) {
  TempDir dir;
  write(dir.at("ten"), "0123456789");
  ASSERT_EQ(::mkfifo(dir.at("fifo").c_str(), 0644), 0);
  fs::create_symlink(dir.at("ten"), dir.at("link"));
  fs::create_directory(dir.at("sub"));
  struct Row {
    const char* name;
    std::size_t limit;
    std::string expected;  // the bytes, or the error's text
    bool ok;
  };
  // The limit is inclusive: ten bytes read with a limit of 10, and are refused with 9. The link is
  // refused although its target would pass.
  const Row rows[] = {
      {"ten", 10, "0123456789", true},
      {"ten", 9, "file too large", false},
      {"ten", 0, "file too large", false},
      {"fifo", 10, "not a regular file", false},
      {"link", 10, "too many levels of symbolic links", false},
      {"sub", 10, "not a regular file", false},
      {"missing", 10, "entity not found", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = read_regular_file(dir.at(row.name), row.limit);
    // This has to stop the row on a mismatch: the next line picks the value or the error by
    // row.ok, and taking the wrong one of the two is undefined.
    ASSERT_EQ(r.has_value(), row.ok);
    EXPECT_EQ(row.ok ? *r : r.error().text(), row.expected);
  }
  // Relative to an opened folder.
  auto folder = open_folder(dir.path.string());
  ASSERT_TRUE(folder.has_value());
  // The bare name has no folder part, so it is the descriptor passed along that leads to the file.
  auto r = read_regular_file("ten", 10, &*folder);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "0123456789");
}

TEST(File, InspectTellsWhatANameIs) {
  TempDir dir;
  write(dir.at("ten"), "0123456789");
  // Sets the mode outright, so that the 0640 expected below does not depend on the umask of the
  // process.
  ASSERT_EQ(::chmod(dir.at("ten").c_str(), 0640), 0);
  ASSERT_EQ(::mkfifo(dir.at("fifo").c_str(), 0644), 0);
  fs::create_symlink(dir.at("ten"), dir.at("link"));
  fs::create_symlink(dir.at("nowhere"), dir.at("dangling"));
  fs::create_directory(dir.at("sub"));
  struct Row {
    const char* name;
    bool follow;
    std::string expected;  // the kind, or the error's text
  };
  const Row rows[] = {
      {"ten", false, "regular"},     {"ten", true, "regular"},
      {"link", false, "link"},       {"link", true, "regular"},
      {"dangling", false, "link"},   {"dangling", true, "entity not found"},
      {"sub", false, "folder"},      {"fifo", false, "other"},
      {"missing", false, "entity not found"},
  };
  // Indexed by the numeric value of info->kind, so the order here has to match the order of its
  // enumerators.
  const char* kinds[] = {"regular", "folder", "link", "other"};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.follow ? " followed" : ""));
    const auto info = inspect_path(dir.at(row.name), row.follow);
    EXPECT_EQ(info ? kinds[static_cast<int>(info->kind)] : info.error().text(), row.expected);
  }
  // Compares one file reached in two ways, by its name and by an open descriptor; same_file has to
  // hold between them and fail against the folder.
  const auto named = inspect_path(dir.at("ten"));
  auto opened = open_regular(dir.at("ten"));
  ASSERT_TRUE(named && opened);
  const auto held = inspect_fd(opened->fd);
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->same_file(*named));
  EXPECT_EQ(held->size, 10u);
  EXPECT_EQ(held->mode, 0640u);
  EXPECT_FALSE(held->same_file(*inspect_path(dir.at("sub"))));
  // The mode is changed through the descriptor and read back through the name.
  ASSERT_TRUE(set_mode_fd(opened->fd, 0400).has_value());
  EXPECT_EQ(inspect_path(dir.at("ten"))->mode, 0400u);
  EXPECT_TRUE(close_fd(opened->fd).has_value());
  EXPECT_FALSE(opened->fd.valid());
}

TEST(File, InspectGivesTheModificationTime) {
  TempDir dir;
  write(dir.at("dated"), "x");
  // 2021-03-04 05:06:07.000000089 UTC, on the file and, through the link, not on the link.
  const struct timespec times[2] = {{1'614'834'367, 89}, {1'614'834'367, 89}};
  // The second entry of the array is the modification time; flags of 0 make the call follow links.
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.at("dated").c_str(), times, 0), 0);
  fs::create_symlink(dir.at("dated"), dir.at("link"));
  // Seconds and nanoseconds end up in one integer: 1614834367 * 1000000000 + 89. A conversion
  // through a double would lose the final 89.
  EXPECT_EQ(inspect_path(dir.at("dated"))->modified_ns, 1'614'834'367'000'000'089);
  EXPECT_EQ(inspect_path(dir.at("link"), true)->modified_ns, 1'614'834'367'000'000'089);
  // Without following, the time is that of the link itself, which was made just now.
  EXPECT_NE(inspect_path(dir.at("link"))->modified_ns, 1'614'834'367'000'000'089);
  auto opened = open_regular(dir.at("dated"));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(inspect_fd(opened->fd)->modified_ns, 1'614'834'367'000'000'089);
}

TEST(File, WriteInPlace) {
  TempDir dir;
  ASSERT_TRUE(write_file_in_place(dir.at("f"), "long first text").has_value());
  // The second text is shorter on purpose. Were the old bytes not cut off, the file would read
  // "shortfirst text".
  ASSERT_TRUE(write_file_in_place(dir.at("f"), "short").has_value());
  EXPECT_EQ(*read_regular_file(dir.at("f"), 100), "short");
  // A FIFO without a reader is refused at once instead of blocking; a link is refused.
  ASSERT_EQ(::mkfifo(dir.at("fifo").c_str(), 0644), 0);
  auto fifo = write_file_in_place(dir.at("fifo"), "x");
  ASSERT_FALSE(fifo.has_value());
  EXPECT_EQ(fifo.error().text(), "no such device or address");
  fs::create_symlink(dir.at("f"), dir.at("link"));
  auto link = write_file_in_place(dir.at("link"), "x");
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(link.error().text(), "too many levels of symbolic links");
  // The refused write through the link must also have left the link's target as it was.
  EXPECT_EQ(*read_regular_file(dir.at("f"), 100), "short");
}

TEST(File, CreateFoldersAndList) {
  TempDir dir;
  ASSERT_TRUE(create_folders(dir.at("a/b/c")).has_value());
  // Folders that already exist are no error, and neither is a trailing slash.
  ASSERT_TRUE(create_folders(dir.at("a/b/c/")).has_value());
  write(dir.at("a/file"), "");
  auto blocked = create_folders(dir.at("a/file/d"));
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error(), "not a directory");
  auto names = list_folder(dir.at("a"));
  ASSERT_TRUE(names.has_value());
  // The expected list is in name order and one level deep: c, inside b, is not in it.
  EXPECT_EQ(*names, (std::vector<std::string>{"b", "file"}));
  EXPECT_EQ(list_folder(dir.at("nope")).error().text(), "entity not found");
  EXPECT_EQ(join_path("/x", "y"), "/x/y");
  EXPECT_EQ(join_path("/x/", "y"), "/x/y");
}

// Uses EXPECT because ASSERT returns without a value, which a function with a result cannot do.
ino_t inode_of(int fd) {
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return st.st_ino;
}

TEST(File, LockFileWaitsKeepsBytesAndFollowsAReplacement) {
  using namespace std::chrono_literals;
  TempDir dir;
  const std::string lock = dir.at("held.lock");
  // Without the create flag a missing lock file is an error and must not appear as a side effect.
  EXPECT_EQ(lock_file(lock, false).error().text(), "entity not found");
  EXPECT_FALSE(fs::exists(lock));
  write(lock, "x");

  auto first = lock_file(lock, true);
  ASSERT_TRUE(first.has_value()) << first.error().text();
  EXPECT_EQ(*read_regular_file(lock, 10), "x") << "the lock file was truncated";

  // The waiter opens the file the first holder locked; the holder replaces it before letting go.
  std::atomic<bool> locked{false};
  // A plain variable is enough: the main thread reads it after join, which orders the waiter's
  // write before that read.
  ino_t waiter_inode = 0;
  std::thread waiter([&] {
    auto second = lock_file(lock, true);
    ASSERT_TRUE(second.has_value()) << second.error().text();
    waiter_inode = inode_of(second->get());
    locked = true;
  });
  // Gives the waiter time to open the old file and block on it. A thread that starts late cannot
  // fail the next check, since locked is still false then.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(locked) << "a second holder did not wait";
  write(dir.at("fresh"), "");
  // The name now leads to a new inode, while the old one lives on through the open descriptors.
  ASSERT_EQ(::rename(dir.at("fresh").c_str(), lock.c_str()), 0);
  // Lets the waiter have the old inode's lock. It has to notice that the name has moved on and
  // lock the new file, which the inode comparison at the end shows.
  first->reset();
  waiter.join();
  EXPECT_TRUE(locked);
  const auto now = open_regular(lock);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(waiter_inode, inode_of(now->fd.get())) << "the waiter holds a file with no name";
}

// A child started by another thread while a lock is held has a copy of the descriptor until it
// closes it on its way to its program; the copy here stands for it.
TEST(File, AHeldLockIsLetGoOfWhileACopyOfItsDescriptorIsStillOpen) {
  TempDir dir;
  const std::string path = dir.at("held.lock");
  write(path, "");
  // Each call makes a new open file description. A flock belongs to the description, so two calls
  // conflict even within one process.
  const auto open_lock = [&] { return UniqueFd(::open(path.c_str(), O_RDWR | O_CLOEXEC)); };
  const auto outcome = [](const std::expected<void, FileError>& locked) {
    return locked ? std::string("locked") : locked.error().text();
  };

  UniqueFd first = open_lock();
  ASSERT_TRUE(first.valid());
  ASSERT_EQ(outcome(try_lock(first, true)), "locked");
  // A dup shares the description, and with it the lock.
  const UniqueFd copy(::dup(first.get()));
  ASSERT_TRUE(copy.valid());
  HeldLock held(std::move(first));
  EXPECT_EQ(outcome(try_lock(open_lock(), true)), "would block") << "the lock is held";
  // Closing the descriptor would not be enough here, as the copy keeps the description open; the
  // lock has to be given up explicitly.
  held.reset();
  EXPECT_FALSE(held.fd().valid());
  EXPECT_EQ(outcome(try_lock(open_lock(), true)), "locked") << "the copy kept the lock";

  // A plain close leaves the lock with the copy: what HeldLock is for.
  UniqueFd plain = open_lock();
  ASSERT_EQ(outcome(try_lock(plain, true)), "locked");
  const UniqueFd plain_copy(::dup(plain.get()));
  plain.reset();
  EXPECT_EQ(outcome(try_lock(open_lock(), true)), "would block");
}

TEST(File, ReplaceFileSynced) {
  TempDir dir;
  write(dir.at("config"), "old bytes");
  ASSERT_TRUE(replace_file_synced(dir.path.string(), "config", "new").has_value());
  ASSERT_TRUE(replace_file_synced(dir.path.string(), "marker", "made").has_value());
  EXPECT_EQ(*read_regular_file(dir.at("config"), 100), "new");
  EXPECT_EQ(*read_regular_file(dir.at("marker"), 100), "made");
  EXPECT_EQ(open_regular(dir.at("marker"))->mode, 0644u);
  // A folder in the way refuses the rename; the staged file goes.
  fs::create_directory(dir.at("sub"));
  write(dir.at("sub/inside"), "");
  EXPECT_EQ(replace_file_synced(dir.path.string(), "sub", "x").error().text(), "is a directory");
  EXPECT_EQ(replace_file_synced(dir.at("missing"), "f", "x").error().text(), "entity not found");
  // The exact listing shows that neither the successful replacements nor the refused one left a
  // staged file behind.
  EXPECT_EQ(*list_folder(dir.path.string()), (std::vector<std::string>{"config", "marker", "sub"}));
}

}  // namespace
}  // namespace hv::platform
