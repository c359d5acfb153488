/*
 * Starts the client as a child process, empties its two output streams on one thread each, and
 * watches the run from the calling thread. While the run lasts, the threads talk through atomic
 * flags alone; the bytes they collect may be touched only after join. A run that ends by itself
 * gives its standard output, or an error made from the last line of its standard error. A run that
 * is cut short goes through one exit that kills the child and joins both readers.
 */
#include "workbench/library/parts_client_run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "platform/errno_words.hpp"
#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/unicode.hpp"
#include "workbench/library/part_record.hpp"
#include "workbench/library/parts_site.hpp"

namespace hv::library {
namespace {

using Clock = std::chrono::steady_clock;

// Without control characters, then at most kMaxClientMessage characters. The text is valid UTF-8.
std::string cleaned(std::string_view text) {
  std::string out;
  // Counts the characters kept, not bytes: 400 two-byte characters give 800 bytes, and the cut
  // cannot fall inside a character.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size() && characters < kMaxClientMessage;) {
    const auto d = platform::decode_utf8_at(text, i);
    if (!platform::is_control_character(d.code_point)) {
      out.append(text.substr(i, d.length));
      ++characters;
    }
    // Moves on past dropped characters too; otherwise the loop would stay at the first control
    // character.
    i += d.length;
  }
  return out;
}

std::string status_text(const platform::ExitStatus& status) {
  if (status.signalled) return fmt::format("signal {}", status.value);
  // As an unsigned number, a negative code has its top bit set and is shown in hex: -1 gives "exit
  // code: 0xffffffff", while 2 gives "exit code: 2".
  const auto code = static_cast<std::uint32_t>(status.value);
  if ((code & 0x80000000U) != 0) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", code);
}


// One output stream of the child, read on its own thread.
struct Reader {
  // To be set before start, because the new thread reads it without a lock.
  std::size_t bound = 0;
  // Belongs to the reading thread until join has returned.
  std::string bytes;
  std::atomic<bool> overflow{false};
  std::atomic<bool> done{false};
  std::thread thread;

  // The thread keeps a pointer to this Reader and a reference to stop, so both must outlive it.
  void start(platform::UniqueFd fd, const std::atomic<bool>& stop) {
    thread = std::thread([this, fd = std::move(fd), &stop]() mutable {
      // An exception that left the thread's function would end the whole process through
      // std::terminate.
      try {
        // Asks for one byte more than allowed, which tells a full stream from one that is too
        // long: with a bound of 65536, a length of 65537 raises overflow.
        bytes = platform::read_pipe_until_end(fd, bound + 1, stop, kClientWatchInterval);
      } catch (...) {
        bytes.clear();  // a reader that fails counts as having read nothing
      }
      fd.reset();
      if (bytes.size() > bound) {
        bytes.resize(bound);
        overflow.store(true);
      }
      done.store(true);
    });
  }
  void join() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

std::expected<PartsClientSettings, PartsClientError> PartsClientSettings::check() const {
  const auto refused = [](std::string message) {
    return std::unexpected(PartsClientError{PartsClientError::Refused{std::move(message)}});
  };
  if (!platform::is_absolute_path(interpreter) || !platform::is_absolute_path(client)) {
    return refused("The parts client needs absolute interpreter and script paths.");
  }
  // Project and site may be absent; they are checked only when given.
  if (project && !platform::is_absolute_path(*project)) {
    return refused("The project folder must be an absolute path.");
  }
  if (site) {
    if (auto valid = validate_parts_site(*site); !valid) return refused(valid.error());
  }
  return *this;
}

PartsClientError classify_client_failure(std::string_view errors,
                                         const platform::ExitStatus& status,
                                         const std::optional<std::string>& site) {
  // The views in lines and error_line point into this string, so it has to live until the message
  // is built. The replacement also gives cleaned the valid UTF-8 it needs.
  const std::string text = platform::with_replacement_characters(errors);
  const auto lines = reply_lines(text);
  std::string_view error_line;
  // Searches from the end because a Python traceback puts the exception itself on its last line.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string_view trimmed = platform::trim_white_space(*it);
    if (!trimmed.empty()) {
      error_line = trimmed;
      break;
    }
  }
  std::string message;
  if (error_line.empty()) {
    message = fmt::format("the parts client failed ({}) without a message", status_text(status));
  } else if (const auto at = error_line.find(": error: "); at != std::string_view::npos) {
    // 9 is the length of ": error: ". "client: error: no such part" becomes "no such part".
    message = std::string(error_line.substr(at + 9));
  } else {
    message = fmt::format("the parts client failed: {}", error_line);
  }
  // Comes before the search below, so a network text beyond the 400th character does not count.
  message = cleaned(message);
  for (const std::string_view failure : kNetworkFailureTexts) {
    if (message.find(failure) != std::string::npos) {
      return PartsClientError::Offline{site ? parts_site_origin(*site) : std::string("the site"),
                                       std::move(message)};
    }
  }
  return PartsClientError::Failed{std::move(message)};
}

std::expected<std::string, PartsClientError> run_parts_client(
    const PartsClientSettings& settings, const std::vector<std::string>& arguments,
    std::chrono::nanoseconds limit, const std::atomic<bool>& cancel) {
  // Taken before the start, so the time needed to start the child counts towards the limit.
  const Clock::time_point deadline = Clock::now() + limit;

  platform::ChildCommand command;
  command.program = settings.interpreter;
  // "-I" is Python's isolated mode, which ignores PYTHON variables and the user's own
  // site-packages.
  command.arguments = {"-I", settings.client};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.environment = platform::cleared_environment();
  command.working_folder = platform::temporary_root();
  command.input = platform::StreamMode::null;
  command.output = platform::StreamMode::pipe;
  command.error = platform::StreamMode::pipe;
  auto started = platform::Child::start(command);
  if (!started) {
    // No reader runs yet, so a plain return is enough here.
    return std::unexpected(PartsClientError::CouldNotStart{
        fmt::format("{} ({})", settings.interpreter, platform::errno_words(started.error()))});
  }
  platform::Child& child = *started;

  // Raised once the child is reaped on an error path, so that a reader whose pipe a process
  // outside the group still holds lets go.
  std::atomic<bool> stop{false};
  // Declared after stop and therefore destroyed before it, as the reader threads refer to that
  // flag.
  Reader out;
  Reader err;
  out.bound = kMaxClientOutput;
  err.bound = kMaxClientErrors;
  out.start(std::move(child.output()), stop);
  err.start(std::move(child.error()), stop);

  // The order matters: join would wait for a reader still blocked on an open pipe, so the child is
  // killed and stop is raised first.
  const auto fail = [&](PartsClientError error) -> std::expected<std::string, PartsClientError> {
    (void)child.kill();
    stop.store(true);
    out.join();
    err.join();
    return std::unexpected(std::move(error));
  };

  std::optional<platform::ExitStatus> status;
  for (;;) {
    // Cancel is looked at before the deadline, so a run that meets both counts as cancelled.
    if (cancel.load()) return fail(PartsClientError::Failed{"Cancelled."});
    if (Clock::now() >= deadline) return fail(PartsClientError::TimedOut{limit});
    if (out.overflow.load()) return fail(PartsClientError::TooMuchOutput{"stdout"});
    if (err.overflow.load()) return fail(PartsClientError::TooMuchOutput{"stderr"});
    // The exit is looked at once both streams have ended. has_exited comes before wait so that a
    // client which closed its streams but still runs does not hold up the cancel and deadline
    // checks.
    if (out.done.load() && err.done.load()) {
      const auto exited = child.has_exited();
      if (!exited) {
        return fail(PartsClientError::CouldNotStart{
            fmt::format("waiting for the client ({})", platform::errno_words(exited.error()))});
      }
      if (*exited) {
        const auto waited = child.wait();
        if (!waited) {
          return fail(PartsClientError::CouldNotStart{
              fmt::format("waiting for the client ({})", platform::errno_words(waited.error()))});
        }
        status = *waited;
        break;
      }
    }
    std::this_thread::sleep_for(kClientWatchInterval);
  }
  // Even with done set, the bytes may be read only after the join.
  out.join();
  err.join();
  // After a successful exit, whatever the client wrote to standard error is dropped.
  if (status->success()) return std::move(out.bytes);
  return std::unexpected(classify_client_failure(err.bytes, *status, settings.site));
}

}  // namespace hv::library
