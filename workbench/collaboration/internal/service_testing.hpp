// For the collaboration service tests only: a scratch folder per test, whole-file reads and
// writes, shell commands, the two-plate-and-pin model and a short description of each result.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "platform/json_record.hpp"
#include "project/model.hpp"
#include "workbench/collaboration/service_types.hpp"

namespace hv::collaboration::internal {

namespace fs = std::filesystem;

// A fresh, empty folder for one test, removed afterwards.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    auto made = platform::make_temporary_folder(::testing::TempDir(), "hv-collab-");
    if (made) path = *made;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] std::string at(std::string_view name) const {
    return platform::join_path(path, name);
  }
  [[nodiscard]] std::vector<std::string> names(std::string_view folder = {}) const {
    auto listed = platform::list_folder(folder.empty() ? path : at(folder));
    return listed ? *listed : std::vector<std::string>{"<unlistable>"};
  }
};

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file, or "<unreadable>".
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<unreadable>";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Single-quoted for the shell (no quote occurs in the tests' paths).
inline std::string shell_quoted(std::string_view text) { return fmt::format("'{}'", text); }

// The standard output of a shell command, or none when it could not run or did not exit 0.
inline std::optional<std::string> command_output(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string all;
  char buffer[4096];
  for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    all.append(buffer, n);
  }
  if (::pclose(pipe) != 0) return std::nullopt;
  return all;
}

// Assembly "hinge" of plate "leaf" and pin "pin", the pin in the plate's bore.
inline project::Model hinge_model() {
  using project::Shape;
  return {"hinge",
          {{"hinge", Shape::Assembly{{"leaf", "pin"}}},
           {"leaf", Shape::Plate{40000, 30000, 8000, 6005}},
           {"pin", Shape::Pin{5990, 20000}}},
          {{"pin", "leaf", 10}}};
}

inline std::string model_file_text(const project::Model& model) {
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
        } else if constexpr (std::is_same_v<R, replies::OpenedWorkFile>) {
          return "OpenedWorkFile " + reply.path;
        } else {
          return "ProposalSaved " + reply.path;
        }
      },
      *result);
}

}  // namespace hv::collaboration::internal
