/*
 * Keeps an account's recent files and last folders in memory and mirrors them to two JSON records
 * on disk. The json_shape functions hold the rules a record must meet, the free functions change
 * the lists and turn them into text and back, and FileChoices joins both to the disk. load fills
 * the memory from the records; later changes go to memory first and then through the one private
 * write. Failures travel back as sentences, so memory may be ahead of the disk after a failed
 * write.
 */
#include "workbench/shell/file_choices.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "platform/file.hpp"
#include "platform/json_record.hpp"
#include "platform/paths.hpp"
#include "platform/staged_publish.hpp"

namespace hv::shell {

constexpr auto json_shape(std::type_identity<RecentKind>) {
  // The names stand in the order of the enumerators: part_file is 0, project is 1.
  return platform::json::unit_enum<RecentKind>("RecentKind", {"part_file", "project"});
}

constexpr auto json_shape(std::type_identity<RecentEntry>) {
  using namespace platform::json;
  return record<RecentEntry>("RecentEntry", field("kind", &RecentEntry::kind),
                             field("path", &RecentEntry::path))
      .check([](const RecentEntry& e) -> std::expected<void, std::string> {
        // A relative path would mean a different file whenever the program starts in another
        // working directory.
        if (!platform::is_absolute_path(e.path)) {
          return std::unexpected(std::string("a recent path is not absolute"));
        }
        return {};
      });
}

constexpr auto json_shape(std::type_identity<RecentFiles>) {
  using namespace platform::json;
  return record<RecentFiles>("RecentFiles", field("version", &RecentFiles::version),
                             field("entries", &RecentFiles::entries))
      .check([](const RecentFiles& r) -> std::expected<void, std::string> {
        if (r.version != 1) return std::unexpected(std::string("unknown version"));
        // add_recent cuts the list to the same bound, so a list grown through it meets this check
        // when read back.
        if (r.entries.size() > kRecentBound) {
          return std::unexpected(std::string("more than 10 recent files"));
        }
        return {};
      });
}

constexpr auto json_shape(std::type_identity<LastFolders>) {
  using namespace platform::json;
  return record<LastFolders>("LastFolders", field("version", &LastFolders::version),
                             field("parts", &LastFolders::parts),
                             field("projects", &LastFolders::projects),
                             field("exports", &LastFolders::exports).omit_when_empty())
      .check([](const LastFolders& f) -> std::expected<void, std::string> {
        if (f.version != 1) return std::unexpected(std::string("unknown version"));
        // A folder that was never set passes; only a set one must be absolute.
        for (const auto* folder : {&f.parts, &f.projects, &f.exports}) {
          if (*folder && !platform::is_absolute_path(**folder)) {
            return std::unexpected(std::string("a folder is not absolute"));
          }
        }
        return {};
      });
}

namespace {

// Limit given to the read of either record. Ten paths of 4096 bytes come to 40 KiB before escaping
// and field names.
constexpr std::size_t kMaxRecordBytes = 64 * 1024;
constexpr std::string_view kRecentSuffix = ".recent.json";
constexpr std::string_view kFoldersSuffix = ".folders.json";

// Gives a reference into `folders`, so assigning to the result changes that object, which must
// outlive the reference.
std::optional<std::string>& folder_of(LastFolders& folders, ui::FolderKind kind) {
  switch (kind) {
    case ui::FolderKind::parts: return folders.parts;
    case ui::FolderKind::projects: return folders.projects;
    case ui::FolderKind::exports: return folders.exports;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new kind lacks its case.
  return folders.parts;
}

}  // namespace

// `entry` is taken by value, so it stays intact even if the caller passes an element of this very
// list. With A, B, C held, adding C erases it and puts it in front: C, A, B. Equality covers kind
// and path, so one path under two kinds makes two entries.
void add_recent(RecentFiles& recent, RecentEntry entry) {
  auto& e = recent.entries;
  e.erase(std::remove(e.begin(), e.end(), entry), e.end());
  e.insert(e.begin(), std::move(entry));
  if (e.size() > kRecentBound) e.resize(kRecentBound);
}

std::vector<std::string> drop_missing_recent(
    RecentFiles& recent, const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> notes;
  auto& e = recent.entries;
  for (auto it = e.begin(); it != e.end();) {
    if (exists(it->path)) {
      ++it;
      continue;
    }
    // The sentence is made before the erase, which destroys the path it quotes.
    notes.push_back(
        fmt::format("Dropped {} from the recent files: it is no longer there.", it->path));
    // erase returns the entry after the removed one, so the loop steps forward only past entries
    // it keeps.
    it = e.erase(it);
  }
  return notes;
}

std::string write_recent_files(const RecentFiles& recent) {
  return platform::write_json_pretty(recent) + "\n";
}

std::expected<RecentFiles, std::string> read_recent_files(std::string_view bytes) {
  auto read = platform::read_json<RecentFiles>(bytes);
  if (!read) return std::unexpected(read.error().text());
  return std::move(*read);
}

std::string write_last_folders(const LastFolders& folders) {
  return platform::write_json_pretty(folders) + "\n";
}

std::expected<LastFolders, std::string> read_last_folders(std::string_view bytes) {
  auto read = platform::read_json<LastFolders>(bytes);
  if (!read) return std::unexpected(read.error().text());
  return std::move(*read);
}

// The folder is a sibling of the account's own: records in /a/b give /a/file-choices. Without a
// location or a parent folder, folder_ stays unset and nothing is read or written.
FileChoices::FileChoices(const client::AccountStore& account) {
  if (!account.location) return;
  const std::string& records = account.location->folder;
  const auto root = platform::parent_folder_of(records);
  if (!root) return;
  folder_ = platform::join_path(*root, "file-choices");
  key_ = account.location->key;
}

FileChoices::FileChoices(std::string folder, std::string key)
    : folder_(std::move(folder)), key_(std::move(key)) {}

std::optional<std::string> FileChoices::recent_path() const {
  if (!folder_) return std::nullopt;
  return platform::join_path(*folder_, key_ + std::string(kRecentSuffix));
}

std::optional<std::string> FileChoices::folders_path() const {
  if (!folder_) return std::nullopt;
  return platform::join_path(*folder_, key_ + std::string(kFoldersSuffix));
}

std::vector<std::string> FileChoices::load() {
  std::vector<std::string> notes;
  // Both lists are emptied first, even without a folder, so a record that is absent or refused
  // leaves an empty list and not the values of an earlier load.
  recent_ = {};
  folders_ = {};
  if (!folder_) return notes;
  const auto read = [&](const std::string& path, std::string_view what, auto parse, auto& into) {
    // No record yet is the normal first run and earns no sentence.
    if (!platform::path_exists(path)) return;
    auto bytes = platform::read_regular_file(path, kMaxRecordBytes);
    if (!bytes) {
      notes.push_back(fmt::format("The {} {} could not be read ({}); it starts empty.", what, path,
                                  bytes.error().text()));
      return;
    }
    auto parsed = parse(*bytes);
    if (!parsed) {
      notes.push_back(fmt::format("The {} {} could not be read ({}); it starts empty.", what, path,
                                  parsed.error()));
      return;
    }
    // Assigned only after the whole record parsed and passed its checks, so a refused one leaves
    // nothing half filled. The file itself stays as it was until the next write replaces it.
    into = std::move(*parsed);
  };
  read(*recent_path(), "recent files list", read_recent_files, recent_);
  read(*folders_path(), "list of last folders", read_last_folders, folders_);
  // Has to follow the reading, since it works on recent_. It may write the shortened list back,
  // and a failure of that write is among the notes.
  for (std::string& note : drop_missing()) notes.push_back(std::move(note));
  return notes;
}

// No value means either written or no folder to write to; callers treat both as success.
std::optional<std::string> FileChoices::write(std::string_view suffix, std::string_view bytes,
                                              std::string_view what) const {
  if (!folder_) return std::nullopt;
  const std::string name = key_ + std::string(suffix);
  // The constructors create nothing on disk, so the folder may not exist before the first write.
  if (auto made = platform::make_folders(*folder_); !made) {
    return fmt::format("The {} was not saved: {}", what,
                       platform::path_error_text(*folder_, made.error()));
  }
  auto written = platform::replace_file_synced(*folder_, name, bytes, platform::kStagedPrefix, 0644);
  if (!written) {
    return fmt::format("The {} was not saved: {}", what,
                       platform::path_error_text(platform::join_path(*folder_, name),
                                                 written.error()));
  }
  return std::nullopt;
}

std::optional<std::string> FileChoices::remember(RecentEntry entry) {
  add_recent(recent_, std::move(entry));
  return write(kRecentSuffix, write_recent_files(recent_), "recent files list");
}

std::vector<std::string> FileChoices::drop_missing() {
  std::vector<std::string> notes = drop_missing_recent(
      recent_, [](const std::string& path) { return platform::path_exists(path); });
  // Tested before the write's own sentence is added, so an unchanged list costs no write.
  if (!notes.empty()) {
    if (auto failed = write(kRecentSuffix, write_recent_files(recent_), "recent files list")) {
      notes.push_back(std::move(*failed));
    }
  }
  return notes;
}

std::optional<std::string> FileChoices::last_folder(ui::FolderKind kind) const {
  // folder_of needs a mutable object, so this const method asks it for a slot in a copy; the
  // result is returned by value because the copy ends here.
  LastFolders copy = folders_;
  return folder_of(copy, kind);
}

std::optional<std::string> FileChoices::remember_folder(ui::FolderKind kind, std::string folder) {
  auto& slot = folder_of(folders_, kind);
  // An unset slot never equals a folder, so the first one is always stored; browsing the same
  // folder again skips the write.
  if (slot == folder) return std::nullopt;
  slot = std::move(folder);
  return write(kFoldersSuffix, write_last_folders(folders_), "list of last folders");
}

}  // namespace hv::shell
