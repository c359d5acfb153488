/*
 * Checks errno_words against literal expected texts, so a changed word in an error message shows
 * up here. A single table covers the short kind words, descriptions from the wider table and the
 * numbered fallback.
 */
#include "platform/errno_words.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace hv::platform {
namespace {

// EAGAIN and EWOULDBLOCK are one number on Linux, yet both names are listed.
TEST(ErrorWords, KindsTableAndUnknownNumbers) {
  struct Row {
    int error;
    const char* words;
  };
  const Row rows[] = {
      {EACCES, "permission denied"},
      {ENOENT, "entity not found"},
      {ETIMEDOUT, "timed out"},
      {EAGAIN, "would block"},
      {EWOULDBLOCK, "would block"},
      {EEXIST, "already exists"},
      {EINVAL, "invalid input"},
      {EPIPE, "broken pipe"},
      {ECONNRESET, "connection reset"},
      {ENOTCONN, "not connected"},
      {EBADF, "bad file descriptor"},
      {ENOEXEC, "exec format error"},
      {ENOSPC, "no space left on device"},
      {EROFS, "read-only file system"},
      {EPERM, "permission denied"},
      {ELOOP, "too many levels of symbolic links"},
      {0, "system error 0"},
      {4242, "system error 4242"},
      {-1, "system error -1"},
  };
  for (const Row& row : rows) {
    // Adds the errno to a failure's output, since the loop shares one EXPECT line.
    SCOPED_TRACE(row.error);
    EXPECT_EQ(errno_words(row.error), row.words);
  }
  EXPECT_EQ(kInvalidDataWords, "invalid data");
}

}  // namespace
}  // namespace hv::platform
