/*
 * Turns an errno number into a short lower-case English phrase for use in messages. The lookup
 * walks a constant table from the top and returns the words of the first row whose number matches;
 * a number without a row gets a generic text that carries the number itself. The code neither
 * reads errno nor changes any shared state, so the caller passes in the value it saved from the
 * failed call.
 */
#include "platform/errno_words.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace hv::platform {
namespace {

// One row of the table. If two errno names have the same number on a platform, the earlier row
// wins.
struct ErrnoText {
  int value;
  // Points to a string literal, which lives as long as the program, so the row owns nothing.
  const char* words;
};

// The kind words first; where two errno values share a kind they share its words. The rest are
// the C library's descriptions with a lower-case first letter, fixed here so that no message
// follows the process locale.
constexpr ErrnoText kTable[] = {
    {EACCES, "permission denied"},
    {EPERM, "permission denied"},
    {ENOENT, "entity not found"},
    {ETIMEDOUT, "timed out"},
    {EAGAIN, "would block"},
    {EEXIST, "already exists"},
    {EINVAL, "invalid input"},
    {EPIPE, "broken pipe"},
    {ECONNRESET, "connection reset"},
    {ENOTCONN, "not connected"},
    {EBADF, "bad file descriptor"},
    {ENOEXEC, "exec format error"},
    {ENOTDIR, "not a directory"},
    {EISDIR, "is a directory"},
    {ENAMETOOLONG, "file name too long"},
    {ELOOP, "too many levels of symbolic links"},
    {ENOSPC, "no space left on device"},
    {EROFS, "read-only file system"},
    {EIO, "input/output error"},
    {EMFILE, "too many open files"},
    {ENFILE, "too many open files in system"},
    {ENOMEM, "cannot allocate memory"},
    {EXDEV, "invalid cross-device link"},
    {ENOTEMPTY, "directory not empty"},
    {EBUSY, "device or resource busy"},
    {EINTR, "interrupted system call"},
    {ECHILD, "no child processes"},
    {ESRCH, "no such process"},
    {EFAULT, "bad address"},
    {E2BIG, "argument list too long"},
    {EFBIG, "file too large"},
    {ENXIO, "no such device or address"},
    {ENODEV, "no such device"},
    {ETXTBSY, "text file busy"},
    {EDQUOT, "disk quota exceeded"},
    {EMLINK, "too many links"},
    {ESPIPE, "illegal seek"},
    {EOVERFLOW, "value too large for defined data type"},
    {ECONNREFUSED, "connection refused"},
    {EHOSTUNREACH, "no route to host"},
    {ENETUNREACH, "network is unreachable"},
    {EADDRINUSE, "address already in use"},
    {EADDRNOTAVAIL, "cannot assign requested address"},
    {ECONNABORTED, "software caused connection abort"},
    {ENOSYS, "function not implemented"},
    {ENOTSUP, "operation not supported"},
    {EILSEQ, "invalid or incomplete multibyte or wide character"},
    {ERANGE, "numerical result out of range"},
    {EDOM, "numerical argument out of domain"},
    {EDEADLK, "resource deadlock avoided"},
    {ENOLCK, "no locks available"},
    {ESTALE, "stale file handle"},
};

}  // namespace

std::string errno_words(int error_number) {
  for (const auto& entry : kTable) {
    // The return type makes a std::string copy of the words here, so callers never hold a pointer
    // into the table.
    if (entry.value == error_number) return entry.words;
  }
  // Zero and negative numbers have no row either: 0 gives "system error 0", and a negated code
  // such as -5 gives "system error -5", not the words for 5.
  return fmt::format("system error {}", error_number);
}

}  // namespace hv::platform
