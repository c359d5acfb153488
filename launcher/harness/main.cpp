// launcher-harness: runs the launcher's start-up routine with a setup read from a file, for the
// tests only (it is never installed and the shipped program reads no such file).
//
//   launcher-harness --setup FILE -- ARGS...
//
// FILE is one JSON object: the launcher folder, the built-in build, both base addresses, both
// key texts, the scripted box answers and a file that receives one JSON line per box shown, an
// optional fixed clock and an optional step of the update check after which the harness kills
// itself with SIGKILL. Everything after "--" reaches the routine as the launcher's arguments.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "launcher/harness/setup.hpp"
#include "launcher/run.hpp"
#include "platform/file.hpp"
#include "platform/json_record.hpp"
#include "platform/json_writer.hpp"
#include "platform/desktop/message_box.hpp"
#include "platform/this_process.hpp"

namespace {

using hv::launcher::harness::HarnessSetup;

// Answers from the script and appends each box to the log as it is shown, so that a harness
// killed later still leaves its boxes behind.
class LoggedBoxes final : public hv::desktop::MessageBoxes {
 public:
  LoggedBoxes(std::vector<int> answers, std::string log)
      : scripted_(std::move(answers)), log_(std::move(log)) {}
  int show(std::string_view caption, std::string_view text, std::uint32_t flags) override {
    hv::platform::JsonWriter w;
    w.begin_object();
    w.key("caption");
    w.string(caption);
    w.key("flags");
    w.integer(std::uint64_t{flags});
    w.key("text");
    w.string(text);
    w.end_object();
    std::ofstream(log_, std::ios::app) << w.text() << "\n";
    return scripted_.show(caption, text, flags);
  }

 private:
  hv::desktop::ScriptedMessageBoxes scripted_;
  std::string log_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3 || args[0] != "--setup" || args[2] != "--") return 64;
  const auto text = hv::platform::read_regular_file(args[1], 1 << 20);
  if (!text) return 65;
  auto setup_file = hv::platform::read_json<HarnessSetup>(*text);
  if (!setup_file) return 66;
  const HarnessSetup& h = *setup_file;

  hv::launcher::LauncherSetup setup;
  setup.primary_base = h.primary;
  setup.backup_base = h.backup;
  setup.server_key_pem = h.key_pem;
  setup.verify_key_hex = h.key_hex;
  setup.curl_program = "/usr/bin/curl";
  setup.built_in_build = h.built_in_build;

  LoggedBoxes boxes(h.answers, h.box_log);
  hv::launcher::LauncherServices services;
  services.boxes = &boxes;
  services.own_path = hv::platform::join_path(h.launcher_folder, "halvermoss-launcher");
  if (h.now) {
    services.update.now = [now = *h.now] { return now; };
  }
  if (h.kill_after) {
    services.update.step = [kill = *h.kill_after](std::string_view step) {
      if (step == kill) hv::platform::kill_self();
    };
  }
  std::vector<std::string> arguments(args.begin() + 3, args.end());
  return hv::launcher::run_launcher(setup, arguments, services);
}
