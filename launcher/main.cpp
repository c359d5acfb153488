// halvermoss-launcher: starts the newest verified build of the workbench.
#include <string>
#include <vector>

#include "launcher/run.hpp"
#include "platform/desktop/message_box.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  hv::desktop::SdlMessageBoxes boxes;
  hv::launcher::LauncherServices services;
  services.boxes = &boxes;
  return hv::launcher::run_launcher(hv::launcher::LauncherSetup::built_in(), arguments, services);
}
