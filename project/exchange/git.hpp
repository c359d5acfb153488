// The one place that starts the Git program. `run_git` runs it in a working folder with a fixed
// minimal environment and fixed leading options, feeds its standard input from an anonymous
// temporary file, collects its standard output in another, discards its standard error, and
// ends it at a deadline or when its output passes the budget. Git's own messages reach nothing.
//
// Errors (`ProjectError`): `Invalid` with "Git input exceeds transfer budget", "set
// HALVERMOSS_GIT to an absolute executable path", "invalid Git executable", "cannot launch Git,
// check HALVERMOSS_GIT", "Git process exceeded time or transfer limit", "Git operation refused
// or failed" (any exit but 0, or death by a signal) and "Git transfer too large"; `Io` when a
// temporary file, the working folder or the child's status cannot be used.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "project/records/error.hpp"

namespace hv::exchange {

// The input and the output of one run may each hold up to 128 MiB.
inline constexpr std::size_t kGitTransferBudget = std::size_t{128} << 20;

// A Git object id as Git prints it: exactly 40 hexadecimal digits, either case, kept as given.
class ObjectId {
 public:
  [[nodiscard]] static std::optional<ObjectId> parse(std::string_view text);
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;

 private:
  explicit ObjectId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

class Repository;
class SshRemote;

inline constexpr std::string_view kBadSshWord =
    "The ssh settings hold a word the exchange does not pass to ssh.";

// Letters, digits and "-._/=,:@+", at least one byte, at most 4096, and not starting with '-'
// unless it is an option word of letters alone ("-o", "-F", "-T"). Only such words reach the
// shell that Git runs `GIT_SSH_COMMAND` with.
[[nodiscard]] bool is_plain_ssh_word(std::string_view word) noexcept;

// How Git reaches an ssh exchange: the OpenSSH client program and its option words (no host,
// no remote command: Git adds those), built by the caller from settings it has checked.
class SshTransport {
 public:
  // Refuses (kBadSshWord) a program that is not a plain absolute path, or any word that is not
  // plain.
  [[nodiscard]] static std::expected<SshTransport, records::ProjectError> make(
      std::string program, std::vector<std::string> words);
  [[nodiscard]] const std::string& program() const noexcept { return program_; }
  [[nodiscard]] const std::vector<std::string>& words() const noexcept { return words_; }
  // The program and the words joined by single blanks: the value of GIT_SSH_COMMAND.
  [[nodiscard]] std::string command() const;
  friend bool operator==(const SshTransport&, const SshTransport&) = default;

 private:
  SshTransport(std::string program, std::vector<std::string> words)
      : program_(std::move(program)), words_(std::move(words)) {}
  std::string program_;
  std::vector<std::string> words_;
};

// One argument for Git: a string literal of this program or an object id, so that nothing from
// outside can become an option. Each stands as one element of Git's argument vector. The
// exchange repository also passes paths it has verified itself, the ssh exchange its address.
class GitArg {
 public:
  template <std::size_t N>
  consteval GitArg(const char (&literal)[N])  // NOLINT: implicit from literals by design
      : value_(std::string_view(literal, N - 1)) {}
  GitArg(const ObjectId& id) : value_(id.text()) {}  // NOLINT: implicit

  [[nodiscard]] std::string text() const;

 private:
  friend class Repository;
  friend class SshRemote;
  explicit GitArg(std::string text) : value_(std::move(text)) {}
  std::variant<std::string_view, std::string> value_;
};

using GitArgs = std::vector<GitArg>;

struct GitLimits {
  std::chrono::milliseconds deadline{30000};  // from the moment Git has started
  std::chrono::milliseconds poll{5};          // how often the child's end is asked for
};

// The Git executable the runner starts: HALVERMOSS_GIT when it is set (to anything, also an
// empty text), else /usr/bin/git. Refused as `run_git` refuses it: a path that is not absolute,
// or one without a file name.
[[nodiscard]] std::expected<std::string, records::ProjectError> git_program();

// Runs Git in `folder` (an existing folder) with `args` after the fixed leading options and
// `input` on its standard input; the whole standard output of a run that exits 0.
[[nodiscard]] std::expected<std::string, records::ProjectError> run_git(
    const std::string& folder, const GitArgs& args, std::string_view input,
    const GitLimits& limits = {});

// The same for a run that reaches an ssh exchange: GIT_SSH_COMMAND is the transport's command
// (its words checked once more), GIT_SSH_VARIANT is "ssh" and GIT_ALLOW_PROTOCOL "file:ssh".
[[nodiscard]] std::expected<std::string, records::ProjectError> run_git_over_ssh(
    const std::string& folder, const GitArgs& args, std::string_view input, const SshTransport& ssh,
    const GitLimits& limits = {});

}  // namespace hv::exchange
