// For the collaboration service tests only: a scratch folder per test, whole-file reads and
// writes, shell commands, the plate-and-pin model and a short description of each result.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "platform/testing/scratch_files.hpp"
#include "project/records/model.hpp"
#include "workbench/collaboration/service_types.hpp"

namespace hv::collaboration::internal {

namespace fs = std::filesystem;

using platform::testing::command_output;
using platform::testing::read_file;
using platform::testing::shell_quoted;
using platform::testing::write_file;

// A fresh, empty folder for one test, removed afterwards.
struct ScratchFolder : platform::testing::ScratchFolder {
  ScratchFolder() : platform::testing::ScratchFolder("hv-collab-") {}
};

// Assembly "hinge" of plate "leaf" and pin "pin", the pin in the plate's bore.
inline records::Model hinge_model() {
  using records::Shape;
  return {"hinge",
          {{"hinge", Shape::Assembly{{"leaf", "pin"}}},
           {"leaf", Shape::Plate{40000, 30000, 8000, 6005}},
           {"pin", Shape::Pin{5990, 20000}}},
          {{"pin", "leaf", 10}}};
}

// The file `source` with the first `from` in its text replaced by `to`, written as `target`
// (a returned file made from a work file); `from` must be there.
inline void write_edited_copy(const std::string& source, std::string_view from, std::string_view to,
                              const std::string& target) {
  std::string text = read_file(source);
  const std::size_t at = text.find(from);
  HV_CHECK(at != std::string::npos, "the text to replace is in the file");
  text.replace(at, from.size(), to);
  write_file(target, text);
}

inline std::string model_file_text(const records::Model& model) {
  return platform::write_json_pretty(model) + "\n";
}

// What a result is, in one line: the refusal's text, or the reply's kind and what tells it.
inline std::string describe(const CollabResult& result) {
  if (!result) return collab_error_text(result.error());
  return std::visit(
      [](const auto& reply) -> std::string {
        using R = std::decay_t<decltype(reply)>;
        if constexpr (std::is_same_v<R, replies::Loaded>) {
          return fmt::format("Loaded: {} revisions, {} tasks", reply.view.revisions.size(),
                             reply.view.tasks.size());
        } else if constexpr (std::is_same_v<R, replies::NoProject>) {
          return fmt::format("NoProject: folder_exists {}", reply.folder_exists);
        } else if constexpr (std::is_same_v<R, replies::Created>) {
          return "Created";
        } else if constexpr (std::is_same_v<R, replies::Assigned>) {
          return "Assigned " + reply.path;
        } else if constexpr (std::is_same_v<R, replies::AssignedNotWritten>) {
          return fmt::format("AssignedNotWritten {}: {}", reply.path, reply.error);
        } else if constexpr (std::is_same_v<R, replies::Reissued>) {
          return "Reissued " + reply.path;
        } else if constexpr (std::is_same_v<R, replies::Revoked>) {
          return "Revoked";
        } else if constexpr (std::is_same_v<R, replies::Reviewed>) {
          return fmt::format("Reviewed: {} returns, {} changes", reply.view.returns.size(),
                             reply.view.changes.size());
        } else if constexpr (std::is_same_v<R, replies::Approved>) {
          return fmt::format("Approved: {} closed, already current {}", reply.closed.size(),
                             reply.already_current);
        } else if constexpr (std::is_same_v<R, replies::OpenedWorkFile>) {
          return "OpenedWorkFile " + reply.path;
        } else if constexpr (std::is_same_v<R, replies::ProposalSaved>) {
          return "ProposalSaved " + reply.path;
        } else if constexpr (std::is_same_v<R, replies::PublicationPlanned>) {
          return fmt::format("PublicationPlanned: {} revisions", reply.plan.revisions);
        } else if constexpr (std::is_same_v<R, replies::Published>) {
          return fmt::format("Published: {} revisions", reply.revisions);
        } else if constexpr (std::is_same_v<R, replies::ExchangeChecked>) {
          return fmt::format("ExchangeChecked: {} not published, {} not brought in",
                             reply.standing.not_published, reply.standing.not_brought_in);
        } else if constexpr (std::is_same_v<R, replies::BroughtIn>) {
          return fmt::format("BroughtIn: {}", reply.added);
        } else if constexpr (std::is_same_v<R, replies::OpenedFromExchange>) {
          return "OpenedFromExchange " + reply.folder;
        } else if constexpr (std::is_same_v<R, replies::HostKeyUnknown>) {
          return fmt::format("HostKeyUnknown {}:{}", reply.question.host, reply.question.port);
        } else {
          return "HostKeyTrusted " + reply.known_hosts_file;
        }
      },
      *result);
}

}  // namespace hv::collaboration::internal
