// The in-window file browser: one folder's sub-folders and files with their sizes and dates,
// folders first, and the name box beside it, where a name in the shown folder or an absolute
// path is typed. The windows that choose a part file, a place to save one or a project folder
// host it: they draw their own heading, name box and buttons and hand the browser the keys.
//
// Keyboard: the arrows move the selection (also while the name box has the focus), Enter opens
// the selected folder or chooses the file, Backspace in the list goes to the parent folder, and
// Tab (Shift+Tab back) moves between the list, the name box and the window's buttons.
//
// Nothing here fails: a folder that cannot be listed shows its error in place of its entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::ui {

inline constexpr std::string_view kPartExtension = ".hvpart";
inline constexpr std::string_view kTypeAbsolutePath =
    "Type an absolute path (starting with / on macOS and Linux, or a drive on Windows).";
// The accessibility names of the list and of the button that shows the parent folder.
inline constexpr const char* kBrowserListName = "Folder contents";
inline constexpr const char* kBrowserUpName = "Parent folder";

// What a browser chooses from; each kind remembers its own last folder.
enum class FolderKind : std::uint8_t { parts = 0, projects = 1, exports = 2 };
inline constexpr FolderKind kFolderKinds[] = {FolderKind::parts, FolderKind::projects,
                                              FolderKind::exports};
// "parts", "projects", "exports".
[[nodiscard]] std::string_view folder_kind_name(FolderKind kind);

enum class BrowserPurpose : std::uint8_t {
  open_file,     // an existing file
  save_file,     // a name nothing has yet
  choose_folder,  // a folder, existing or new
  export_file     // a name to write an export to: a new one, or an existing file to replace
};

struct BrowserEntry {
  std::string name;
  bool folder = false;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const BrowserEntry&, const BrowserEntry&) = default;
};

// The entries of `folder` a browser shows: its sub-folders and, unless `folders_only`, its
// regular files whose names end with `extension` (every file when it is empty). Links are
// followed: a link to a folder is a folder, one to a regular file a file, a dangling link is
// left out, as are FIFOs, sockets, devices and names that begin with ".". Sorted folders first,
// then by name with the ASCII letters folded, then bytewise. Error: the folder's listing error.
[[nodiscard]] std::expected<std::vector<BrowserEntry>, platform::FileError> list_browser_entries(
    const std::string& folder, bool folders_only, std::string_view extension);

// "0 B", "812 B", "4.2 KB", "13.0 MB", "2.1 GB" (powers of 1,000).
[[nodiscard]] std::string entry_size_text(std::uint64_t bytes);
// The local date and time to the minute: "2021-03-04 05:06".
[[nodiscard]] std::string entry_date_text(std::int64_t modified_ns);

// Where the keyboard is: the list, the name box, or the host window's button `focus - 2`.
inline constexpr int kFocusList = 0;
inline constexpr int kFocusName = 1;

struct FileBrowser {
  FolderKind kind = FolderKind::parts;
  BrowserPurpose purpose = BrowserPurpose::open_file;
  std::string folder;  // absolute, without a final "/" except for the root
  std::vector<BrowserEntry> entries;
  std::optional<std::string> listing_error;  // "{folder}: {error words}"
  std::optional<std::size_t> selected;
  int focus = kFocusName;
  bool focus_moved = true;   // the focus changes in the next frame
  bool scroll_to_selection = false;
  // The extensions of an exports browser's files, the one added to a name first (".step",
  // ".stp"); the list shows the files with any of them, the letter case ignored.
  std::vector<std::string> export_extensions;

  // The extension of the kind's files: ".hvpart" for parts, none for folders, the first of
  // `export_extensions` for exports.
  [[nodiscard]] std::string_view extension() const;
  // True when the file name ends with one of the kind's extensions (for exports, the letter
  // case ignored); every name for a kind without one.
  [[nodiscard]] bool has_extension(std::string_view name) const;
};

// A browser on `folder`, listed.
[[nodiscard]] FileBrowser make_file_browser(FolderKind kind, BrowserPurpose purpose,
                                            std::string folder);
// An exports browser on `folder` that shows the folders and the files with the extensions.
[[nodiscard]] FileBrowser make_export_browser(std::vector<std::string> extensions,
                                              std::string folder);
// Shows another folder (listed afresh, nothing selected). A folder that cannot be listed is
// still shown, with its error.
void browse_to(FileBrowser& browser, std::string folder);
// The shown folder's parent; nothing at the root.
void go_to_parent(FileBrowser& browser);
// Moves the selection by `delta` rows (clamped; the first or last row when nothing was
// selected). A selected file's name goes into the name box.
void move_selection(FileBrowser& browser, int delta, std::string& name);
// Selects row `index`, as a click does.
void select_entry(FileBrowser& browser, std::size_t index, std::string& name);

// What a browser's step came to: browsing on, a chosen path, or a refusal to show.
struct BrowsingOn {};
struct BrowserChosen {
  std::string path;
};
struct BrowserRefused {
  std::string text;
};
using BrowserOutcome = std::variant<BrowsingOn, BrowserChosen, BrowserRefused>;

// Enter on the selection: a folder is opened, a file chosen (through the name box's rules).
[[nodiscard]] BrowserOutcome activate_selected(FileBrowser& browser, std::string& name);
// The name box's text taken, trimmed of White_Space: an absolute path, or a name in the shown
// folder (a name with a "/" that is not absolute is kTypeAbsolutePath, so is an empty one except
// when choosing a folder, which then chooses the shown one). A folder is opened instead of
// chosen unless a folder is wanted and the text named it. For part files ".hvpart" is added when
// missing: always for a save, for an open when only the name with it exists. A save to a name
// that exists is refused at once ("… already exists. Files are never overwritten: choose a new
// name."). An export adds its first extension unless the name has one of them, and chooses an
// existing file too (its host asks whether to replace it).
[[nodiscard]] BrowserOutcome submit_name(FileBrowser& browser, std::string& name);

enum class BrowserKey : std::uint8_t { up, down, page_up, page_down, enter, backspace, tab, back_tab };

// One key while the browser's window has the keyboard, with `buttons` buttons in the host window
// after the name box. The list takes all of them; the name box the arrows, Enter and Tab (the
// name box's own editing has Backspace); a button only Tab (the host presses it). Enter in the
// name box is `submit_name`.
[[nodiscard]] BrowserOutcome browser_key(FileBrowser& browser, std::string& name, BrowserKey key,
                                         int buttons);

// The folder line ("Up" button and the shown folder) and the list, `height` points high, in the
// current window: the rows are selectable entries recorded under their names, the list a region
// under kBrowserListName. A click selects, a double click activates. Keys are the host's (see
// `browser_keys_of_frame`).
[[nodiscard]] BrowserOutcome draw_file_browser(FileBrowser& browser, std::string& name,
                                               float height, const Palette& palette,
                                               AccessibilityRegistry& registry);

// The browser keys pressed in this frame (Tab and the arrows repeat), in the order above.
[[nodiscard]] std::vector<BrowserKey> browser_keys_of_frame();

// The toolkit id of the list, for the host's focus.
[[nodiscard]] std::uint32_t browser_list_id();

// Keeps the keyboard focus, with its highlight, on the widget `id` of the current window while
// the browser's focus is there (`moved`: it has just gone there, and the pointer's hover waits
// until the pointer moves).
void hold_keyboard_focus(std::uint32_t id, bool moved);

}  // namespace hv::ui
