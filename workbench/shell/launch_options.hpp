// The workbench's command line: the options, their checks and the usage text.
//
// parse_launch_options is a pure function of the arguments and the running executable's path;
// it touches no file. A refusal is one sentence (for example "unknown argument --bogus"), which
// start-up prints after "halvermoss-workbench: " and follows with the usage text.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "workbench/session/remote/remote_options.hpp"

namespace hv::shell {

inline constexpr std::string_view kProgramName = "halvermoss-workbench";
inline constexpr std::string_view kWorkerFileName = "halvermoss-worker";
inline constexpr std::uint64_t kMaxWorkerTimeoutMs = 600000;

struct PartsSmokeOption {
  std::string part_id;
  std::string search_text;  // the part ID when --smoke-parts-search is absent
  friend bool operator==(const PartsSmokeOption&, const PartsSmokeOption&) = default;
};

// --export: the part file and the file to write, both absolute.
struct ExportPaths {
  std::string part;
  std::string output;
  friend bool operator==(const ExportPaths&, const ExportPaths&) = default;
};

struct LaunchOptions {
  std::string worker_program;  // absolute
  bool worker_given = false;
  std::chrono::milliseconds worker_timeout{10000};
  std::optional<std::string> parts_python;
  std::optional<std::string> parts_client;
  std::optional<std::string> parts_site;
  std::optional<std::string> project;
  std::optional<std::string> collab_project;
  std::optional<std::string> collab_actor;
  std::optional<std::string> smoke_collab;
  std::optional<std::string> smoke_part;
  std::optional<std::string> smoke_profile;
  std::optional<std::string> smoke_dimensions;
  std::optional<std::string> smoke_arcs;
  std::optional<std::string> smoke_features;
  std::optional<std::string> smoke_turned;
  std::optional<std::string> smoke_quit;
  std::optional<PartsSmokeOption> smoke_parts;
  std::optional<remote::SshSettings> remote;
  std::optional<std::string> account_root;
  std::optional<ExportPaths> export_paths;
  bool replace = false;  // --replace: an --export may write over an existing file
  bool smoke = false;
  bool help = false;
  bool simulated = false;  // --simulated-remote or --smoke
  bool smoke_remote = false;
  friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

// The usage text, without a final line feed.
[[nodiscard]] std::string_view usage_text();

// The executable's path with its last component replaced by the worker's file name.
[[nodiscard]] std::string default_worker_path(std::string_view executable_path);

// Reads the arguments (without the program name) left to right, then checks how the options
// combine. Error: the refusal sentence.
[[nodiscard]] std::expected<LaunchOptions, std::string> parse_launch_options(
    std::span<const std::string> arguments, std::string_view executable_path);

}  // namespace hv::shell
