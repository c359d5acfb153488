/*
 * Turns the command line into a start record, runs the window with it and returns the process's
 * exit code. Help and export finish early without a window; otherwise the record is filled step by
 * step, with later steps relying on earlier ones. A smoke run gets a handle and a watchdog before
 * the window opens, and its report decides the exit code afterwards. Outside effects such as
 * output, the window and the watchdog thread go through the hooks, apart from the folder calls and
 * the export command.
 */
#include "workbench/shell/startup.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "platform/paths.hpp"
#include "workbench/session/exports/export_command.hpp"
#include "workbench/session/remote/session_tag.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {
namespace {

// Printed before the start record is built, so the operator sees what will be sent before the
// window can send it.
constexpr std::string_view kSmokeRemoteNotice =
    "smoke-remote: running this flag is the operator's explicit approval for two remote rebuilds "
    "of fixture A on the configured endpoint (40 \u00d7 20 \u00d7 10 mm, then 40 \u00d7 20 "
    "\u00d7 15 mm) and for answering the first-use question with \"Allow remote compute\" in the "
    "isolated account root given with --account-root (never this account's own setting). Each "
    "rebuild sends one job: the part ID, request ID, job revision, pinned target, input digest "
    "and the three dimensions. Nothing else is sent.\n";

// Avoids a doubled slash: "/d" and "/d/" both give "/d/hinge-project".
std::string joined(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// Flushes after each text, so lines already written survive when the watchdog ends the process
// with std::_Exit.
void write_stream(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int run_workbench(std::span<const std::string> arguments, const StartupHooks& hooks) {
  const auto& out = hooks.write_out;
  const auto& err = hooks.write_err;
  // For options that cannot be used as given: the sentence, then the usage text, and exit code 2.
  // A folder that cannot be used also returns 2 but prints its own line without the usage text.
  const auto refuse = [&](std::string_view sentence) {
    err(fmt::format("{}: {}\n{}\n", kProgramName, sentence, usage_text()));
    return 2;
  };

  // Comes first because the option parser takes the executable's path as an argument.
  const auto exe = hooks.own_executable();
  if (!exe) {
    err(fmt::format("{}: cannot find its own executable: {}\n", kProgramName, exe.error()));
    return 1;
  }
  auto parsed = parse_launch_options(arguments, *exe);
  if (!parsed) return refuse(parsed.error());
  LaunchOptions& o = *parsed;
  if (o.help) {
    out(fmt::format("{}\n", usage_text()));
    return 0;
  }
  // An export is a complete run of its own: it returns here, before any account, smoke or window
  // setting is made. Its line goes to standard output on success and to standard error, behind the
  // program name, on failure.
  if (o.export_paths) {
    const exports::ExportOutcome outcome = exports::run_export_command(
        {o.export_paths->part, o.export_paths->output, o.worker_program, o.worker_timeout,
         o.replace},
        hooks.session_tag());
    if (outcome.exit_code == 0) {
      out(outcome.line + "\n");
    } else {
      err(fmt::format("{}: {}\n", kProgramName, outcome.line));
    }
    return outcome.exit_code;
  }
  if (o.smoke_remote) out(kSmokeRemoteNotice);

  StartOptions s(hooks.session_tag(), LocalWorkerSettings{o.worker_program, o.worker_timeout});
  // A configured remote wins over the simulated one; with neither, the record keeps its default of
  // no remote.
  if (o.remote) {
    s.remote = *o.remote;
  } else if (o.simulated) {
    s.remote = RemoteSimulated{};
  }
  const bool any_smoke = o.smoke || o.smoke_parts || o.smoke_collab || o.smoke_part ||
                         o.smoke_profile || o.smoke_dimensions || o.smoke_arcs || o.smoke_features || o.smoke_turned || o.smoke_quit ||
                         o.smoke_remote;
  // Keeps smoke runs away from this computer's own account setting. --smoke-quit counts here as
  // well, although it gets no handle further down.
  if (any_smoke) s.account = AccountSessionOnly{};
  // Must follow the line above, so that a root given explicitly replaces the session-only choice
  // in a smoke run. The folder is created here if needed, and a failure stops the start.
  if (o.account_root) {
    if (auto made = platform::create_folders(*o.account_root); !made) {
      err(fmt::format("{}: --account-root {}: {}\n", kProgramName, *o.account_root, made.error()));
      return 2;
    }
    s.account = AccountIsolatedRoot{*o.account_root};
  }
  if (o.smoke_remote) s.remote_smoke = RemoteSmokeGroup{};

  // Half a client is refused instead of being taken as not configured, so a forgotten option shows
  // up at once.
  if (o.parts_python.has_value() != o.parts_client.has_value()) {
    return refuse("give both --parts-python and --parts-client, or neither");
  }
  // Sets the two paths and keeps the default time limits, from which the parts run's limit is
  // computed below.
  if (o.parts_python) s.parts.client = PartsClientProcess{*o.parts_python, *o.parts_client};
  s.parts.site = o.parts_site;
  s.parts.project = o.project;

  s.collab_project = o.collab_project;
  if (o.collab_actor) s.collab_actor = *o.collab_actor;
  if (o.smoke_collab) {
    const std::string& folder = *o.smoke_collab;
    // This folder must already exist, while the folders of the runs in the table below are
    // created.
    if (!platform::is_existing_folder(folder)) {
      err(fmt::format("{}: --smoke-collab {}: give an existing folder for the demo files\n",
                      kProgramName, folder));
      return 2;
    }
    // Options given explicitly win over the demo's values. With --smoke-collab /d alone, the
    // project becomes /d/hinge-project and the actor "lead" instead of the record's default
    // "owner".
    if (!o.collab_project) s.collab_project = joined(folder, "hinge-project");
    if (!o.collab_actor) s.collab_actor = "lead";
    s.collab_smoke = SmokeFolderGroup{folder};
    out(fmt::format("smoke-collab: project {} \u00b7 files in {} \u00b7 actor {}\n",
                    *s.collab_project, folder, s.collab_actor));
  }
  s.quit_log_path = o.smoke_quit;

  // Each row ties an option to its field in the start record. The last two members are references,
  // so the loop reads the parsed options and writes straight into the record; the table must be
  // used before the record is moved away.
  const struct {
    std::string_view option;
    std::string_view line;
    const std::optional<std::string>& folder;
    std::optional<SmokeFolderGroup>& group;
  } folder_runs[] = {
      {"--smoke-part", "smoke-part", o.smoke_part, s.part_smoke},
      {"--smoke-profile", "smoke-profile", o.smoke_profile, s.profile_smoke},
      {"--smoke-dimensions", "smoke-dimensions", o.smoke_dimensions, s.dimensions_smoke},
      {"--smoke-arcs", "smoke-arcs", o.smoke_arcs, s.arcs_smoke},
      {"--smoke-features", "smoke-features", o.smoke_features, s.features_smoke},
      {"--smoke-turned", "smoke-turned", o.smoke_turned, s.turned_smoke},
  };
  for (const auto& run : folder_runs) {
    if (!run.folder) continue;
    if (auto made = platform::create_folders(*run.folder); !made) {
      err(fmt::format("{}: {} {}: {}\n", kProgramName, run.option, *run.folder, made.error()));
      return 2;
    }
    run.group = SmokeFolderGroup{*run.folder};
    out(fmt::format("{}: files in {}\n", run.line, *run.folder));
  }

  // One handle per process, so with several runs asked for the first match sets the limit: remote,
  // then parts, then the 30 s runs. The parts limit needs the client set above. --smoke-quit alone
  // gets no handle and so no watchdog.
  if (o.smoke_remote) {
    s.smoke = SmokeHandle(std::chrono::seconds(120));
  } else if (o.smoke_parts) {
    s.smoke = SmokeHandle(parts_smoke_time_limit(s.parts.client));
  } else if (o.smoke || o.smoke_collab || o.smoke_part || o.smoke_profile || o.smoke_dimensions ||
             o.smoke_arcs || o.smoke_features || o.smoke_turned) {
    s.smoke = SmokeHandle(std::chrono::seconds(30));
  }
  // Started before the window, so a window that hangs while opening is caught too, and after the
  // last check that can refuse the start.
  if (s.smoke) hooks.start_watchdog(*s.smoke);

  if (o.smoke_parts) {
    s.parts_smoke = PartsSmokeGroup{o.smoke_parts->part_id, o.smoke_parts->search_text};
    out(fmt::format("smoke-parts: site {} \u00b7 project {} \u00b7 client {}\n",
                    o.parts_site ? *o.parts_site : "(none: nothing goes online)",
                    path_or_none_text(o.project), parts_client_text(s.parts.client)));
  }
  // Only this run speeds up the time factor; the others keep 1.0.
  if (o.smoke) {
    s.time_factor = 4.0;
    out(fmt::format("smoke: worker {} ({}) \u00b7 remote: {} (step 5)\n", o.worker_program,
                    o.worker_given ? "from --worker" : "sibling of this executable",
                    "Simulated remote (demo option, no network)"));
  }

  // Copied before the record is moved into the window. Copies share one state, so the report the
  // application publishes can be read from this one.
  const std::optional<SmokeHandle> smoke = s.smoke;
  const auto ran = hooks.run_window(std::move(s));
  if (!ran) {
    err(fmt::format("{}: could not run the window: {}\n", kProgramName, ran.error()));
    return 1;
  }
  // An ordinary session, or one with just a quit log, ends with 0 once the window has closed
  // normally.
  if (!smoke) return 0;
  return finish_smoke_run(*smoke, out, err);
}

// The hooks are filled by position, so their order must follow the fields of StartupHooks; the two
// writers have the same type, and swapping them would compile.
StartupHooks program_hooks() {
  return StartupHooks{
      [] { return platform::own_executable_path(); },
      [](std::string_view text) { write_stream(stdout, text); },
      [](std::string_view text) { write_stream(stderr, text); },
      [](const SmokeHandle& handle) { start_smoke_watchdog(handle); },
      [](StartOptions start) { return run_workbench_window(std::move(start)); },
      [] { return remote::session_tag(); },
  };
}

}  // namespace hv::shell
