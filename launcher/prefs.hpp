// The two beta choices in "preferences.json" and the first-run questions that settle them.
//
// The file is one compact JSON object, `{"crashes":true,"updates":false}`, each member true,
// false or null. Reading is strict and silent: a missing, unreadable or malformed file, a member
// given twice, a value other than a boolean or null, anything but white space after the object,
// a file of more than 64 KiB, a link or anything but a regular file all read as both choices
// unset. Saving writes the file in place and reports only whether it worked; a failed save shows
// the save-failure notice and leaves both choices unset for the launch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/setup.hpp"
#include "platform/desktop/message_box.hpp"

namespace hv::launcher {

enum class Choice : std::uint8_t {
  unset,  // never answered, answered without a box, or the file could not be read
  yes,
  no,
};

struct Prefs {
  Choice crashes = Choice::unset;
  Choice updates = Choice::unset;
  friend bool operator==(const Prefs&, const Prefs&) = default;
};

inline constexpr std::string_view kPrefsFileName = "preferences.json";
inline constexpr std::size_t kPrefsReadLimit = 64 * 1024;

inline constexpr std::string_view kBoxCaption = "Halvermoss Beta";
inline constexpr std::uint32_t kQuestionFlags = 0x124;
inline constexpr std::uint32_t kErrorFlags = 0x10;
inline constexpr std::string_view kSaveFailureNotice =
    "Settings could not be saved. Reporting and downloads are off for this launch. Check write "
    "access before trying again.";

// The choices held by a file's bytes; absent when the bytes are not a readable preferences file.
[[nodiscard]] std::optional<Prefs> parse_prefs(std::string_view bytes);

// The compact text written to the file, without a final line feed.
[[nodiscard]] std::string prefs_text(const Prefs& prefs);

// The choices stored in the data folder (both unset on any failure).
[[nodiscard]] Prefs read_prefs(const std::string& data_folder);

// Creates the data folder with its parents and writes the file in place; false on failure.
[[nodiscard]] bool save_prefs(const std::string& data_folder, const Prefs& prefs);

// Every launcher box: the caption "Halvermoss Beta", the text and the flags; the button number.
[[nodiscard]] int message_box(desktop::MessageBoxes& boxes, std::string_view text,
                              std::uint32_t flags);

// The question texts, naming the host names of both servers.
[[nodiscard]] std::string crash_question(const LauncherSetup& setup);
[[nodiscard]] std::string update_question(const LauncherSetup& setup);

// Reads the stored choices and asks what must be asked: in settings mode both questions, else
// only the unset ones (crash question first), saving only when something was asked. Returns the
// choices of this launch; after a failed save, the notice has been shown once and both are unset.
[[nodiscard]] Prefs settle_prefs(const std::string& data_folder, bool settings_mode,
                                 const LauncherSetup& setup, desktop::MessageBoxes& boxes);

}  // namespace hv::launcher
