// Helpers shared by the tests that run Git: whole-file reads and writes, the environment
// variables a test changes (put back as they were when the test ends), the test's own Git, and
// a fixture with a private folder for repositories.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "project/exchange/repository.hpp"

namespace hv::exchange::internal {

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void spit(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::optional<std::string> getenv_text(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
}

// Remembers variables before a test changes them and restores them all when it goes.
class SavedEnvironment {
 public:
  SavedEnvironment() = default;
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;
  ~SavedEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void remember(const std::string& name) { saved_.emplace_back(name, getenv_text(name.c_str())); }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The test's own Git, started directly with this process's environment: what a person at the
// machine would run.
struct PlainRun {
  platform::ExitStatus status;
  std::string output;
};

inline PlainRun plain_git(const std::vector<std::string>& args, const std::string& input = "") {
  platform::ChildCommand command;
  command.program = "/usr/bin/git";
  command.arguments = args;
  command.input = platform::StreamMode::pipe;
  command.output = platform::StreamMode::pipe;
  platform::RunOptions options;
  options.input = input;
  options.output_cap = std::size_t{1} << 28;
  options.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  auto run = platform::run_child(command, options);
  if (!run) return {{true, -1}, ""};
  return {run->status, std::move(run->output)};
}

// Aborts a set-up that cannot go on (a repository that cannot be made, a test binary that cannot
// start itself).
#define HV_CHECK_HELPER(cond)                          \
  do {                                                 \
    if (!(cond)) {                                     \
      ADD_FAILURE() << "helper set-up failed: " #cond; \
      std::abort();                                    \
    }                                                  \
  } while (false)

// A private folder for the repositories and a private TMPDIR, which must be empty afterwards;
// HALVERMOSS_GIT unset. Every repository a test registers must pass `git fsck --strict` when
// the test ends.
class ExchangeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    std::random_device random;
    root_ = fs::temp_directory_path() / fmt::format("hv-exchange-{:08x}{:08x}", random(), random());
    fs::create_directories(root_ / "tmp");
    root_ = fs::canonical(root_);
    remember("HALVERMOSS_GIT");
    remember("TMPDIR");
    ::unsetenv("HALVERMOSS_GIT");
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  }

  void TearDown() override {
    for (const std::filesystem::path& repo : checked_) {
      const PlainRun fsck = plain_git({"-C", repo.string(), "fsck", "--strict"});
      EXPECT_TRUE(fsck.status.success()) << "git fsck --strict in " << repo;
    }
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "tmp")) << "a temporary file was left behind";
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  void remember(const char* name) { saved_.remember(name); }

  // Creates a repository at `name` (relative names inside the root) and registers it for the
  // final fsck.
  Repository make(const std::filesystem::path& name) {
    const std::filesystem::path path = name.is_absolute() ? name : root_ / name;
    auto repo = Repository::create(path.string());
    HV_CHECK_HELPER(repo.has_value());
    checked_.push_back(path);
    return std::move(*repo);
  }

  // Starts this test binary again, running only `test` with the extra environment.
  static platform::Child helper(const std::string& test, const std::vector<std::string>& env) {
    const auto self = platform::own_executable_path();
    HV_CHECK_HELPER(self.has_value());
    auto environment = platform::own_environment();
    environment.insert(environment.end(), env.begin(), env.end());
    platform::ChildCommand command;
    command.program = *self;
    command.arguments = {"--gtest_filter=" + test};
    command.environment = environment;
    auto child = platform::Child::start(command);
    HV_CHECK_HELPER(child.has_value());
    return std::move(*child);
  }

  std::filesystem::path root_;
  std::vector<std::filesystem::path> checked_;
  SavedEnvironment saved_;
};

}  // namespace hv::exchange::internal
