// What the window remembers of the user's files between runs, per account: the recent files (the
// last 10 part files and project folders opened or saved, newest first) and the last folder each
// kind of browser showed. Each is a small JSON record of its own in the folder "file-choices"
// beside the account's compute-access record, named by the same account key
// ("<key>.recent.json", "<key>.folders.json"), replaced whole through staged publishing. A store
// without a folder (a session-only account) keeps them for the run only.
//
// Nothing here fails the caller: a record that cannot be read starts empty and a write that
// fails is kept in memory; both come back as a sentence for the event log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/account_store.hpp"
#include "workbench/ui/file_browser.hpp"

namespace hv::shell {

inline constexpr std::size_t kRecentBound = 10;

enum class RecentKind : std::uint8_t { part_file = 0, project = 1 };

struct RecentEntry {
  RecentKind kind = RecentKind::part_file;
  std::string path;
  friend bool operator==(const RecentEntry&, const RecentEntry&) = default;
};

struct RecentFiles {
  std::uint8_t version = 1;
  std::vector<RecentEntry> entries;  // newest first, at most kRecentBound
  friend bool operator==(const RecentFiles&, const RecentFiles&) = default;
};

struct LastFolders {
  std::uint8_t version = 1;
  std::optional<std::string> parts;
  std::optional<std::string> projects;
  // The folder of the last export; written only once set, so a record from before it had the
  // field is read as it is and keeps its bytes until an export is made.
  std::optional<std::string> exports;
  friend bool operator==(const LastFolders&, const LastFolders&) = default;
};

// The entry goes first; the same entry further down goes, and so does the eleventh.
void add_recent(RecentFiles& recent, RecentEntry entry);
// Drops the entries whose path `exists` says is gone; one event-log sentence per dropped entry:
// "Dropped /t/a.hvpart from the recent files: it is no longer there."
[[nodiscard]] std::vector<std::string> drop_missing_recent(
    RecentFiles& recent, const std::function<bool(const std::string&)>& exists);

// The records as JSON and back (strict; a version other than 1, a relative path or more than
// kRecentBound entries is refused).
[[nodiscard]] std::string write_recent_files(const RecentFiles& recent);
[[nodiscard]] std::expected<RecentFiles, std::string> read_recent_files(std::string_view bytes);
[[nodiscard]] std::string write_last_folders(const LastFolders& folders);
[[nodiscard]] std::expected<LastFolders, std::string> read_last_folders(std::string_view bytes);

// The records of one account, loaded at the start and written on every change.
class FileChoices {
 public:
  FileChoices() = default;
  // The records beside the account's record; none for a store without a location.
  explicit FileChoices(const client::AccountStore& account);
  // A store in `folder` under `key`, for tests.
  FileChoices(std::string folder, std::string key);

  // Reads both records; sentences for the event log: a record that cannot be read ("The recent
  // files list /…/k.recent.json could not be read (…); it starts empty.") and each dropped
  // entry.
  [[nodiscard]] std::vector<std::string> load();

  [[nodiscard]] const RecentFiles& recent() const { return recent_; }
  // add_recent, then the record written; a failed write is the sentence returned.
  [[nodiscard]] std::optional<std::string> remember(RecentEntry entry);
  // Drops what is gone (and writes the record when something went).
  [[nodiscard]] std::vector<std::string> drop_missing();

  // The last folder of the kind, if one was remembered.
  [[nodiscard]] std::optional<std::string> last_folder(ui::FolderKind kind) const;
  [[nodiscard]] std::optional<std::string> remember_folder(ui::FolderKind kind, std::string folder);

  [[nodiscard]] std::optional<std::string> recent_path() const;
  [[nodiscard]] std::optional<std::string> folders_path() const;

 private:
  [[nodiscard]] std::optional<std::string> write(std::string_view suffix, std::string_view bytes,
                                                 std::string_view what) const;

  std::optional<std::string> folder_;
  std::string key_;
  RecentFiles recent_;
  LastFolders folders_;
};

}  // namespace hv::shell
