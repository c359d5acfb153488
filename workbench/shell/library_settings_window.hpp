// The Parts Library Settings window: the parts site, the client program and its Python, each
// typed or (the two paths) chosen in the file browser, with Save and Cancel. It opens from the
// Parts Library panel's "Settings…" button and the command "Parts Library Settings…", centred
// over the workbench without a title bar; Escape or a click outside is Cancel.
//
// Save checks the form (record_of_form), writes the account's record and has the library use the
// new settings for its next request; a refusal stays in the window and nothing is saved. When
// the command-line options set the site or the client for this run, the window says so: the
// saved values then take effect in a run without those options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/window.hpp"
#include "workbench/shell/library_settings.hpp"
#include "workbench/ui/file_browser.hpp"

namespace hv::shell {

class WorkbenchApp;

inline constexpr float kLibrarySettingsWidth = 600;
inline constexpr const char* kLibrarySettingsHeading = "Parts Library Settings";
// The accessibility names of the fields and of the buttons that choose a path.
inline constexpr const char* kSiteFieldName = "Parts site";
inline constexpr const char* kClientFieldName = "Client program";
inline constexpr const char* kPythonFieldName = "Python";
inline constexpr const char* kChooseClientName = "Choose the client program\u2026";
inline constexpr const char* kChoosePythonName = "Choose the Python\u2026";
inline constexpr const char* kSaveSettingsName = "Save settings";

// Which path the window's file browser is choosing.
enum class SettingsPath : std::uint8_t { client, python };

struct SettingsBrowsing {
  SettingsPath path = SettingsPath::client;
  ui::FileBrowser browser;
  std::string name;  // the browser's name box
  std::optional<std::string> error;
};

struct LibrarySettingsWindow {
  LibrarySettingsForm form;
  std::optional<std::string> error;  // Save's refusal
  std::optional<SettingsBrowsing> browsing;
  bool just_opened = true;  // the site field takes the keyboard focus once
};

// Opens the window on the account's saved settings.
void open_library_settings(WorkbenchApp& app);

// Save in the window: the form checked and saved; the window closes and the library takes the
// settings for its next request. A refusal stays in the window's `error`. True when saved.
bool save_library_settings(WorkbenchApp& app);

// The file browser for one of the two paths, on the folder of the path typed there when it is
// absolute, else on the root.
void browse_for_settings_path(WorkbenchApp& app, SettingsPath path);
// The browser's outcome: a chosen file goes into its field and the browser closes.
void take_settings_browser_outcome(WorkbenchApp& app, ui::BrowserOutcome outcome);

// Step 7 of the frame pass, after the file windows: the settings window while it is open.
void draw_library_settings(WorkbenchApp& app, desktop::WindowPass& pass);

}  // namespace hv::shell
