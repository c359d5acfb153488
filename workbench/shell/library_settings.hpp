// The Parts Library's settings as the window keeps them, per account: the parts site and the
// parts client (the client program and the Python that runs it). The record is a small JSON
// file of its own in the folder "library-settings" beside the account's compute-access record,
// named by the same account key ("<key>.json"), replaced whole through staged publishing. A
// store without a folder (a session-only account) keeps it for the run only.
//
// The command-line options win for the run: a --parts-site given at start is used instead of the
// saved site, --parts-python with --parts-client instead of the saved client. The record is
// still read and saved; it takes effect in a run without those options.
//
// Nothing here fails the caller: a record that cannot be read starts empty and a write that
// fails leaves the record as it was on disk; both come back as a sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/account_store.hpp"
#include "workbench/shell/start_options.hpp"

namespace hv::shell {

struct LibrarySettingsRecord {
  std::uint8_t version = 1;
  std::optional<std::string> site;    // accepted by library::validate_parts_site
  std::optional<std::string> python;  // absolute; present exactly when `client` is
  std::optional<std::string> client;  // absolute
  friend bool operator==(const LibrarySettingsRecord&, const LibrarySettingsRecord&) = default;
};

// The record as JSON and back. Reading is strict: unknown keys, a version other than 1, a site
// that validate_parts_site refuses, a relative path, or only one of the two client paths is
// refused with its reason.
[[nodiscard]] std::string write_library_settings(const LibrarySettingsRecord& record);
[[nodiscard]] std::expected<LibrarySettingsRecord, std::string> read_library_settings(
    std::string_view bytes);

// What the settings window holds while it is open: the three fields as typed.
struct LibrarySettingsForm {
  std::string site;
  std::string python;
  std::string client;
  friend bool operator==(const LibrarySettingsForm&, const LibrarySettingsForm&) = default;
};

[[nodiscard]] LibrarySettingsForm form_of(const LibrarySettingsRecord& record);

// The sentence under the site field: "No site: nothing goes online." for an empty field,
// "Online actions use <origin>." for an accepted address, else validate_parts_site's refusal.
// `accepted` tells the two good cases from the refusal.
struct SiteSentence {
  std::string text;
  bool accepted = false;
  friend bool operator==(const SiteSentence&, const SiteSentence&) = default;
};
[[nodiscard]] SiteSentence site_sentence(std::string_view typed);

// The form as a record: each field trimmed of White_Space, an empty one left out. Error: the
// site's refusal, "Give both the client program and its Python, or neither.", or "The client
// program must be an absolute path, not …" / "The Python must be an absolute path, not …".
[[nodiscard]] std::expected<LibrarySettingsRecord, std::string> record_of_form(
    const LibrarySettingsForm& form);

// The settings the library runs with: the options' where given, else the record's. The project
// folder and the client's time limits come from `options` unchanged.
[[nodiscard]] PartsClientSettings effective_library_settings(const PartsClientSettings& options,
                                                             const LibrarySettingsRecord& record);

// The window's notes on what the options override for this run, one per overridden setting:
// "--parts-site is given for this run: the library uses <site>, not the site saved here." and
// "--parts-python and --parts-client are given for this run: the library uses them, not the
// client saved here."
[[nodiscard]] std::vector<std::string> option_override_notes(const PartsClientSettings& options);

// The record of one account, loaded at the start and replaced on every save.
class LibrarySettingsStore {
 public:
  LibrarySettingsStore() = default;
  // The record beside the account's record; none for a store without a location.
  explicit LibrarySettingsStore(const client::AccountStore& account);
  // A store in `folder` under `key`, for tests.
  LibrarySettingsStore(std::string folder, std::string key);

  // Reads the record; a sentence when it could not be read ("The Parts Library settings
  // /…/k.json could not be read (…); the library starts without them.").
  [[nodiscard]] std::optional<std::string> load();

  [[nodiscard]] const LibrarySettingsRecord& record() const { return record_; }
  // Replaces the record; on a failed write the record in memory stays as it was and the sentence
  // is returned ("The Parts Library settings were not saved: …").
  [[nodiscard]] std::optional<std::string> save(LibrarySettingsRecord record);

  // Where the record lives; none for a session-only store.
  [[nodiscard]] std::optional<std::string> path() const;

 private:
  std::optional<std::string> folder_;
  std::string key_;
  LibrarySettingsRecord record_;
};

}  // namespace hv::shell
