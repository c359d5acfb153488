/*
 * Starts Git as a child process and returns its standard output, or a `ProjectError` when any step
 * fails. Both public runners go through one private function, which differs only in whether it
 * gets an ssh transport. That function prepares the input and output files, builds the arguments
 * and environment, starts the child and polls it until it exits, runs late or writes too much. The
 * small checks above it keep their values plain enough to stand in an argument vector or a shell
 * text without quoting.
 */
#include "project/exchange/git.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "project/exchange/exchange_link.hpp"

namespace hv::exchange {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultGit = "/usr/bin/git";
constexpr std::size_t kMaxSshWordBytes = 4096;
// Git removes its lock files when told to end; a push killed outright could leave one behind.
constexpr std::chrono::milliseconds kStopGrace{1000};

records::ProjectError io_error(const platform::FileError& e) {
  return records::ProjectError::Io{e};
}

std::unexpected<records::ProjectError> refused(const char* message) {
  return std::unexpected(records::invalid_error(message));
}

// Expects a path holding a slash, as both callers pass absolute ones. "/usr/bin/git" gives
// "/usr/bin"; "/git" has its slash at 0 and gives "/" rather than an empty text.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Blanks, quotes, '$', ';' and other bytes a shell acts on are left out, so an accepted word means
// itself without quoting. The ranges are spelled out so that no locale can widen them.
bool is_word_byte(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '/' || c == '=' || c == ',' || c == ':' || c == '@' ||
         c == '+';
}

}  // namespace

bool is_plain_ssh_word(std::string_view word) noexcept {
  if (word.empty() || word.size() > kMaxSshWordBytes) return false;
  if (!std::all_of(word.begin(), word.end(), is_word_byte)) return false;
  // A leading '-' is held to letters after it: "-o" passes, while "-" and "-oPort=22" do not. An
  // option and its value therefore come as two words, "-o" and "Port=22".
  if (word.front() != '-') return true;
  return word.size() >= 2 && std::all_of(word.begin() + 1, word.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

// The constructor is private, so a transport built from parts has passed these checks. One bad
// word refuses the whole transport.
std::expected<SshTransport, records::ProjectError> SshTransport::make(
    std::string program, std::vector<std::string> words) {
  if (!platform::is_plain_absolute_path(program))
    return std::unexpected(records::invalid_error(std::string(kBadSshWord)));
  for (const std::string& word : words) {
    if (!is_plain_ssh_word(word))
      return std::unexpected(records::invalid_error(std::string(kBadSshWord)));
  }
  return SshTransport(std::move(program), std::move(words));
}

// Nothing is quoted here, which holds only because each word is plain. "/usr/bin/ssh" with "-o"
// and "Port=22" gives "/usr/bin/ssh -o Port=22".
std::string SshTransport::command() const {
  std::string text = program_;
  for (const std::string& word : words_) {
    text += ' ';
    text += word;
  }
  return text;
}

std::optional<ObjectId> ObjectId::parse(std::string_view text) {
  if (text.size() != 40) return std::nullopt;
  const bool hex = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  if (!hex) return std::nullopt;
  return ObjectId(std::string(text));
}

std::string GitArg::text() const {
  if (const auto* literal = std::get_if<std::string_view>(&value_)) return std::string(*literal);
  return std::get<std::string>(value_);
}

std::expected<std::string, records::ProjectError> git_program() {
  const char* named = std::getenv("HALVERMOSS_GIT");
  // A variable set to an empty text does not fall back to the default; it is refused just below.
  // That test must also stay ahead of `back()`, which needs at least one byte.
  std::string git = named != nullptr ? named : kDefaultGit;
  if (git.empty() || git[0] != '/') {
    return refused("set HALVERMOSS_GIT to an absolute executable path");
  }
  if (git.back() == '/') return refused("invalid Git executable");
  return git;
}

namespace {

std::expected<std::string, records::ProjectError> run_git_with(const std::string& folder,
                                                               const GitArgs& args,
                                                               std::string_view input,
                                                               const GitLimits& limits,
                                                               const SshTransport* ssh) {
  // Checked before any file or process exists. An input of exactly the budget passes.
  if (input.size() > kGitTransferBudget) return refused("Git input exceeds transfer budget");

  const std::string temp = platform::temporary_root();
  auto in = platform::anonymous_file(temp);
  if (!in) return std::unexpected(io_error(in.error()));
  if (auto w = platform::write_all(*in, input); !w) return std::unexpected(io_error(w.error()));
  // Writing left the file offset at the end. The child reads through the same offset, so without
  // this step it would see an empty input.
  if (auto r = platform::rewind_fd(*in); !r) return std::unexpected(io_error(r.error()));
  // A file, unlike a pipe, cannot fill up and block Git while the loop below only watches its
  // size.
  auto out = platform::anonymous_file(temp);
  if (!out) return std::unexpected(io_error(out.error()));

  const auto found = git_program();
  if (!found) return std::unexpected(found.error());
  const std::string& git = *found;

  // Git must not walk up from a damaged repository into an enclosing one.
  const auto canonical = platform::canonical_path(folder);
  if (!canonical) return std::unexpected(io_error(canonical.error()));

  platform::ChildCommand command;
  command.program = git;
  // These stand before the caller's arguments because Git takes its global options ahead of the
  // subcommand. Settings given with `-c` override the repository's own configuration, so a
  // repository cannot turn its hooks or a file system monitor back on.
  command.arguments = {"--no-pager",
                       "-c",
                       "gc.auto=0",
                       "-c",
                       "core.fsmonitor=false",
                       "-c",
                       "core.hooksPath=/dev/null"};
  for (const GitArg& a : args) command.arguments.push_back(a.text());
  // The list starts empty instead of from this process's environment, so an inherited variable
  // such as GIT_DIR cannot redirect Git.
  std::vector<std::string> env;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr)
    env.push_back(std::string("TMPDIR=") + tmp);
  env.push_back("PATH=" + parent_of(git));
  if (ssh != nullptr) {
    // Git runs this text through a shell: only plain words may stand in it.
    if (!platform::is_plain_absolute_path(ssh->program()) ||
        !std::all_of(ssh->words().begin(), ssh->words().end(),
                     [](const std::string& w) { return is_plain_ssh_word(w); })) {
      return std::unexpected(records::invalid_error(std::string(kBadSshWord)));
    }
  }
  for (const char* fixed : {"GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null",
                            "GIT_NO_REPLACE_OBJECTS=1", "GIT_TERMINAL_PROMPT=0"}) {
    env.emplace_back(fixed);
  }
  // Git refuses transports that are not listed here, so a run without an ssh transport reaches
  // only local repositories.
  env.emplace_back(ssh == nullptr ? "GIT_ALLOW_PROTOCOL=file" : "GIT_ALLOW_PROTOCOL=file:ssh");
  env.emplace_back("LC_ALL=C");
  if (ssh != nullptr) {
    // Without this Git would guess from the program's name which options the client understands.
    env.emplace_back("GIT_SSH_VARIANT=ssh");
    env.push_back("GIT_SSH_COMMAND=" + ssh->command());
  }
  // For "/a/b/work" the ceiling is "/a/b": Git still looks in the folder itself but does not climb
  // into the parent.
  env.push_back("GIT_CEILING_DIRECTORIES=" + parent_of(*canonical));
  command.environment = std::move(env);
  command.working_folder = folder;
  command.input = platform::StreamMode::descriptor;
  command.output = platform::StreamMode::descriptor;
  command.error = platform::StreamMode::null;
  command.descriptors[0] = in->get();
  command.descriptors[1] = out->get();

  auto child = platform::Child::start(command);
  if (!child) return refused("cannot launch Git, check HALVERMOSS_GIT");
  in->reset();
  const auto deadline = Clock::now() + limits.deadline;

  // The exit is asked for first, so a child already finished when the deadline passes still counts
  // as finished. Time and output size are checked only while it runs.
  for (;;) {
    const auto exited = child->has_exited();
    if (!exited)
      return std::unexpected(
          io_error(platform::FileError{platform::FileErrorKind::system, exited.error()}));
    if (*exited) break;
    if (Clock::now() >= deadline) {
      (void)child->stop(kStopGrace, limits.poll);
      return refused("Git process exceeded time or transfer limit");
    }
    const auto size = platform::file_size(*out);
    if (!size) return std::unexpected(io_error(size.error()));
    if (*size > kGitTransferBudget) {
      (void)child->stop(kStopGrace, limits.poll);
      return refused("Git process exceeded time or transfer limit");
    }
    std::this_thread::sleep_for(limits.poll);
  }

  const auto status = child->wait();
  if (!status)
    return std::unexpected(
        io_error(platform::FileError{platform::FileErrorKind::system, status.error()}));
  if (!status->success()) return refused("Git operation refused or failed");
  const auto size = platform::file_size(*out);
  if (!size) return std::unexpected(io_error(size.error()));
  // The loop sees the size only between sleeps, so a child can pass the budget and exit before the
  // next look. This check catches that case before anything is read into memory.
  if (*size > kGitTransferBudget) return refused("Git transfer too large");
  // The child's writes moved the shared offset to the end, so reading has to start over from the
  // front.
  if (auto r = platform::rewind_fd(*out); !r) return std::unexpected(io_error(r.error()));
  auto bytes = platform::read_bounded(*out, kGitTransferBudget);
  if (!bytes) return std::unexpected(io_error(bytes.error()));
  return std::move(*bytes);
}

}  // namespace

std::expected<std::string, records::ProjectError> run_git(const std::string& folder,
                                                          const GitArgs& args,
                                                          std::string_view input,
                                                          const GitLimits& limits) {
  // The null transport is what limits this run to the file protocol.
  return run_git_with(folder, args, input, limits, nullptr);
}

std::expected<std::string, records::ProjectError> run_git_over_ssh(const std::string& folder,
                                                                   const GitArgs& args,
                                                                   std::string_view input,
                                                                   const SshTransport& ssh,
                                                                   const GitLimits& limits) {
  return run_git_with(folder, args, input, limits, &ssh);
}

}  // namespace hv::exchange
