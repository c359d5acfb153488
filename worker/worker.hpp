// The worker program: one request per process. The command line names the worker and one of
// three commands: `capabilities` writes the fixed capabilities document, `example` turns an
// operation on standard input into a stamped job, and `run` validates, evaluates and checks the
// job on standard input and answers it with one reply line.
//
// A command either writes its one line to standard output or fails with one error text, written
// to standard error as `Error: "<text>"` in the quoted form of quoted_error. Job failures are not
// command errors: run answers them as replies. Errors: the usage text, "invalid worker id",
// "unknown backend", "frame too large", the read error's words, the JSON reader's text, and for
// example the display name of the failure kind that building the job gave.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "compute/jobs/job.hpp"

namespace hv::worker {

// Standard input holds at most this many bytes.
inline constexpr std::size_t kMaxFrameBytes = 8388608;
inline constexpr std::string_view kUsage =
    "usage: halvermoss-worker <worker-id> capabilities | run | example <backend>";

// The evaluator every job's target must name: the build prefix and the backend part "cpu".
[[nodiscard]] std::string_view evaluator_id() noexcept;

// The capabilities document of the worker id, compact, members in byte order of their keys at
// every level; no line feed.
[[nodiscard]] std::string capabilities_document(std::string_view worker_id);

// The text between double quotes, `"` and `\` escaped with a backslash, line feed, carriage
// return and tab as \n, \r and \t, other control characters as \u{hex}.
[[nodiscard]] std::string quoted_error(std::string_view text);

// The descriptors of the three standard streams.
struct Streams {
  int in = 0;
  int out = 1;
  int err = 2;
};

// Reads at most kMaxFrameBytes + 1 bytes: the bytes, "frame too large" beyond the limit, or the
// read error's words.
[[nodiscard]] std::expected<std::string, std::string> read_frame(int fd);

// The checks, evaluation and output check of one job: its reply, the stamp as it was read.
[[nodiscard]] jobs::Reply run_job(std::string_view worker_id, const jobs::Job& job);

// Runs one command over the arguments (without the program name) and returns the exit code: 0
// once its line is written, 1 after an error line (or a failed write).
[[nodiscard]] int worker_main(std::span<const std::string_view> args, const Streams& streams);

}  // namespace hv::worker
