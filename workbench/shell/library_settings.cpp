/*
 * Keeps the Parts Library settings: an optional site and an optional client program with its
 * Python. A record is read from JSON or built from the text of a settings form, and both ways
 * apply the same rules, so what the form accepts can be loaded again. The store holds the current
 * record and keeps it in one file per account key; load and save return a message on failure and
 * nothing on success. Options given for the run take precedence over the saved record when the two
 * are merged, and notes tell the user where that happens.
 */
#include "workbench/shell/library_settings.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/file.hpp"
#include "platform/json_record.hpp"
#include "platform/paths.hpp"
#include "platform/staged_publish.hpp"
#include "platform/unicode.hpp"
#include "workbench/library/parts_site.hpp"

namespace hv::shell {

// The JSON form of the record together with the rules it must meet. An absent site is valid, and
// so is leaving out both client paths.
constexpr auto json_shape(std::type_identity<LibrarySettingsRecord>) {
  using namespace platform::json;
  using R = LibrarySettingsRecord;
  return record<R>("LibrarySettingsRecord", field("version", &R::version), field("site", &R::site),
                   field("python", &R::python), field("client", &R::client))
      .check([](const R& r) -> std::expected<void, std::string> {
        if (r.version != 1) return std::unexpected(std::string("unknown version"));
        if (r.site) {
          if (auto valid = library::validate_parts_site(*r.site); !valid) {
            return std::unexpected(valid.error());
          }
        }
        // One path without the other could not start a client, so exactly one being present is
        // refused.
        if (r.python.has_value() != r.client.has_value()) {
          return std::unexpected(std::string("the client program and its Python come together"));
        }
        for (const auto* path : {&r.python, &r.client}) {
          if (*path && !platform::is_absolute_path(**path)) {
            return std::unexpected(std::string("a client path is not absolute"));
          }
        }
        return {};
      });
}

namespace {

constexpr std::size_t kMaxRecordBytes = 64 * 1024;
constexpr std::string_view kFolderName = "library-settings";
constexpr std::string_view kWhat = "Parts Library settings";

// Text of nothing but white space counts as absent, so emptying a form field clears that setting.
std::optional<std::string> trimmed(std::string_view text) {
  const std::string_view t = platform::trim_white_space(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace

std::string write_library_settings(const LibrarySettingsRecord& record) {
  return platform::write_json_pretty(record) + "\n";
}

std::expected<LibrarySettingsRecord, std::string> read_library_settings(std::string_view bytes) {
  auto read = platform::read_json<LibrarySettingsRecord>(bytes);
  if (!read) return std::unexpected(read.error().text());
  return std::move(*read);
}

// Absent values become empty fields; record_of_form turns empty fields back into absent values.
LibrarySettingsForm form_of(const LibrarySettingsRecord& record) {
  return {record.site.value_or(""), record.python.value_or(""), record.client.value_or("")};
}

// The sentence shown for the site as typed, and whether it is acceptable. An empty field is
// acceptable: it means working offline.
SiteSentence site_sentence(std::string_view typed) {
  const auto site = trimmed(typed);
  if (!site) return {"No site: nothing goes online.", true};
  if (auto valid = library::validate_parts_site(*site); !valid) return {valid.error(), false};
  return {fmt::format("Online actions use {}.", library::parts_site_origin(*site)), true};
}

// Repeats the rules of json_shape with messages worded for the form, and stops at the first one
// broken.
std::expected<LibrarySettingsRecord, std::string> record_of_form(const LibrarySettingsForm& form) {
  LibrarySettingsRecord record;
  record.site = trimmed(form.site);
  if (record.site) {
    if (auto valid = library::validate_parts_site(*record.site); !valid) {
      return std::unexpected(valid.error());
    }
  }
  record.python = trimmed(form.python);
  record.client = trimmed(form.client);
  if (record.python.has_value() != record.client.has_value()) {
    return std::unexpected(std::string("Give both the client program and its Python, or neither."));
  }
  // The client comes first, so if both paths are relative the message is about the client program.
  const struct {
    const std::optional<std::string>& path;
    std::string_view what;
  } paths[] = {{record.client, "The client program"}, {record.python, "The Python"}};
  for (const auto& p : paths) {
    if (p.path && !platform::is_absolute_path(*p.path)) {
      return std::unexpected(fmt::format("{} must be an absolute path, not {}", p.what, *p.path));
    }
  }
  return record;
}

// Site and client are settled separately: a site from the options can go with a saved client. The
// client and its Python are taken over only as a pair, and only when the options configure no
// client.
PartsClientSettings effective_library_settings(const PartsClientSettings& options,
                                               const LibrarySettingsRecord& record) {
  PartsClientSettings out = options;
  if (!out.site) out.site = record.site;
  if (std::holds_alternative<PartsClientNotConfigured>(out.client) && record.python &&
      record.client) {
    out.client = PartsClientProcess{*record.python, *record.client};
  }
  return out;
}

// Gives one note for each setting the options override, so the list is empty when they set
// neither.
std::vector<std::string> option_override_notes(const PartsClientSettings& options) {
  std::vector<std::string> notes;
  if (options.site) {
    notes.push_back(fmt::format(
        "--parts-site is given for this run: the library uses {}, not the site saved here.",
        library::parts_site_origin(*options.site)));
  }
  if (!std::holds_alternative<PartsClientNotConfigured>(options.client)) {
    notes.emplace_back(
        "--parts-python and --parts-client are given for this run: the library uses them, not "
        "the client saved here.");
  }
  return notes;
}

// Without an account location, or a parent of its folder, the store has no folder and its settings
// last only as long as the store.
LibrarySettingsStore::LibrarySettingsStore(const client::AccountStore& account) {
  if (!account.location) return;
  const auto root = platform::parent_folder_of(account.location->folder);
  if (!root) return;
  // Beside the account's folder, not in it: for /data/accounts this gives /data/library-settings.
  folder_ = platform::join_path(*root, kFolderName);
  key_ = account.location->key;
}

LibrarySettingsStore::LibrarySettingsStore(std::string folder, std::string key)
    : folder_(std::move(folder)), key_(std::move(key)) {}

std::optional<std::string> LibrarySettingsStore::path() const {
  if (!folder_) return std::nullopt;
  return platform::join_path(*folder_, key_ + ".json");
}

// The record is reset first, so after a refused file the defaults apply and not what was held
// before. A file that doesn't exist is the normal first start and gives no message.
std::optional<std::string> LibrarySettingsStore::load() {
  record_ = {};
  const auto file = path();
  if (!file || !platform::path_exists(*file)) return std::nullopt;
  const auto refused = [&](std::string_view why) {
    return fmt::format("The {} {} could not be read ({}); the library starts without them.", kWhat,
                       *file, why);
  };
  auto bytes = platform::read_regular_file(*file, kMaxRecordBytes);
  if (!bytes) return refused(bytes.error().text());
  auto parsed = read_library_settings(*bytes);
  if (!parsed) return refused(parsed.error());
  record_ = std::move(*parsed);
  return std::nullopt;
}

// The record in memory changes only after the file has been written, so a failed save leaves the
// old settings in force. Without a folder there is nothing to write, and the save succeeds in
// memory alone.
std::optional<std::string> LibrarySettingsStore::save(LibrarySettingsRecord record) {
  if (folder_) {
    const std::string name = key_ + ".json";
    // The folder may not exist before the first save.
    if (auto made = platform::make_folders(*folder_); !made) {
      return fmt::format("The {} were not saved: {}", kWhat,
                         platform::path_error_text(*folder_, made.error()));
    }
    // The file is replaced as a whole, not edited in place, so the complete record is passed every
    // time.
    auto written = platform::replace_file_synced(*folder_, name, write_library_settings(record),
                                                 platform::kStagedPrefix, 0644);
    if (!written) {
      return fmt::format("The {} were not saved: {}", kWhat,
                         platform::path_error_text(platform::join_path(*folder_, name),
                                                   written.error()));
    }
  }
  record_ = std::move(record);
  return std::nullopt;
}

}  // namespace hv::shell
