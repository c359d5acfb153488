// Tests only: small projects whose histories the exchange publishes and reads back, and the
// checks every test of a shared exchange makes on it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "project/exchange/testing/git_testing.hpp"
#include "project/records/digest.hpp"
#include "project/workflow/store.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::exchange::internal {

// A merge of `assignee`'s work on the pin "p" on top of the state's head, recorded by "owner".
inline void merge_pin(records::State& state, const std::string& task, const std::string& assignee,
                      std::uint32_t pin_um) {
  const records::Journal& journal = state.history;
  records::Assignment assignment{task, journal.head.id, assignee, {"p"}, {"A"}, {}};
  records::Record record{journal.head.id, "owner",
                         records::Action::Merge{std::move(assignment), {}, ""},
                         workflow::internal::with_pin(journal, pin_um)};
  std::string id = records::record_digest(records::DigestKind::revision, record);
  const auto advanced = state.history.advance({std::move(id), std::move(record)});
  EXPECT_TRUE(advanced.has_value()) << advanced.error().message();
}

// alice's small project with `merges` merges of bob's pin after its creation.
inline records::State project_of(std::size_t merges) {
  records::State state = workflow::internal::created();
  for (std::size_t k = 0; k < merges; ++k) {
    merge_pin(state, "t" + std::to_string(k + 1), "bob", static_cast<std::uint32_t>(5980 - k));
  }
  return state;
}

// A new project folder at `folder` holding `state`.
inline void store_new(const std::filesystem::path& folder, const records::State& state) {
  workflow::ProjectStore store(folder.string());
  const auto written = store.write_new(state);
  EXPECT_TRUE(written.has_value()) << written.error().message();
}

// `git fsck --full` prints nothing and succeeds, and the history of the branch is one line.
// With `refused_pushes`, objects that no ref reaches are not reported: a push the remote
// refused leaves what it sent there, unreferenced.
inline void expect_clean_and_linear(const std::filesystem::path& repository,
                                    bool refused_pushes = false) {
  std::vector<std::string> words = {"-C", repository.string(), "fsck", "--full", "--no-progress"};
  if (refused_pushes) words.emplace_back("--no-dangling");
  const PlainRun fsck = plain_git(words);
  EXPECT_TRUE(fsck.status.success()) << repository;
  EXPECT_EQ(fsck.output, "") << repository;
  const PlainRun merges =
      plain_git({"-C", repository.string(), "rev-list", "--merges", "refs/heads/main"});
  EXPECT_EQ(merges.output, "") << repository;
}

}  // namespace hv::exchange::internal
