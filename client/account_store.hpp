// The account's compute-access choice and the stores that keep it: the record file under a
// location ("<key>.json", the empty lock file "<key>.lock" and, during a write, a ".tmp" file),
// read strictly and replaced by compare-and-set under a non-waiting exclusive flock; the worker
// client reads it again under a shared one.
//
// An AccountStore pairs a backend (load the choice, save a new one) with an optional location on
// disk and a label naming the kind of store. Errors are AccountError values: "no user settings
// folder" (not found) when no settings folder is known, "invalid account or settings root"
// (invalid input) for a root that is not absolute or an unacceptable account text, "invalid
// account compute settings" (invalid data) for a record, folder or lock file that is not what it
// must be, "account choice changed, reload settings" (already exists) for a save whose expected
// choice is stale, invalid input without text for saving undecided, permission denied without
// text for a shared lock on an account never saved, would block without text while another
// holds the lock, "the account settings could not be opened" (other) from the unopenable store,
// and any other system failure as its kind and the system's error words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.hpp"
#include "platform/paths.hpp"

namespace hv::client {

enum class ComputeAccess : std::uint8_t { undecided = 0, local_only = 1, allow_remote = 2 };

enum class AccountErrorKind : std::uint8_t {
  not_found,
  invalid_input,
  invalid_data,
  already_exists,
  permission_denied,
  would_block,
  other,
};

struct AccountError {
  AccountErrorKind kind = AccountErrorKind::other;
  std::string text;  // may be empty: the kind's words then stand alone
  friend bool operator==(const AccountError&, const AccountError&) = default;
};

// The kind in the platform's error words ("entity not found", "would block", "other error").
[[nodiscard]] std::string_view account_error_kind_words(AccountErrorKind kind);
// The error's text, or its kind's words when it has none.
[[nodiscard]] std::string account_error_text(const AccountError& error);
// A failed system call as an AccountError: its kind where it has one, and its error words.
[[nodiscard]] AccountError account_error_from(const platform::FileError& error);

// The JSON names of the choices: "undecided", "local_only", "allow_remote".
[[nodiscard]] std::string_view compute_access_name(ComputeAccess access);

// The stored record. Written compact with the keys in this order; read with the three keys in
// any order, each once, and only blanks, tabs, line feeds and carriage returns around the
// object.
struct ComputeAccessRecord {
  std::uint8_t version = 1;
  std::string account;
  ComputeAccess compute = ComputeAccess::undecided;
  friend bool operator==(const ComputeAccessRecord&, const ComputeAccessRecord&) = default;
};

// The record, or the reader's refusal.
[[nodiscard]] std::expected<ComputeAccessRecord, std::string> parse_compute_access_record(
    std::string_view bytes);
// {"version":1,"account":"…","compute":"…"} without a line feed.
[[nodiscard]] std::string write_compute_access_record(const ComputeAccessRecord& record);

inline constexpr std::string_view kNoSettingsFolder = "no user settings folder";
inline constexpr std::string_view kInvalidAccountRoot = "invalid account or settings root";
inline constexpr std::string_view kChoiceChanged = "account choice changed, reload settings";
inline constexpr std::string_view kSettingsNotOpened = "the account settings could not be opened";
inline constexpr std::string_view kInvalidSettings = "invalid account compute settings";

// The largest record file read.
inline constexpr std::size_t kMaxAccountRecordBytes = 1024;

// The labels of the four kinds of store.
inline constexpr std::string_view kThisComputerLabel = "this computer's account";
inline constexpr std::string_view kIsolatedRootLabel = "isolated account root";
inline constexpr std::string_view kSessionOnlyLabel = "session only";
inline constexpr std::string_view kCustomLabel = "custom";

// The account text of an isolated account root.
inline constexpr std::string_view kIsolatedAccountText = "offline-os-account";

// Where one account's record lives: the settings root joined with "compute-access", and the
// record's key, the SHA-256 (64 lower-case hexadecimal digits) of "halvermoss/compute-access/v1",
// a zero byte, the namespace, a zero byte and the account text.
struct AccountLocation {
  std::string folder;
  std::string key;
  friend bool operator==(const AccountLocation&, const AccountLocation&) = default;
};

using platform::EnvironmentLookup;

// The two operations every store offers; implementations are safe to share between threads.
class AccountBackend {
 public:
  virtual ~AccountBackend() = default;
  [[nodiscard]] virtual std::expected<ComputeAccess, AccountError> load() = 0;
  // Stores `next` when the stored choice is still `expected`.
  [[nodiscard]] virtual std::expected<void, AccountError> save(ComputeAccess expected,
                                                               ComputeAccess next) = 0;
};

// The choice kept in memory for this run.
class SessionOnlyBackend final : public AccountBackend {
 public:
  explicit SessionOnlyBackend(ComputeAccess initial = ComputeAccess::undecided)
      : value_(initial) {}
  std::expected<ComputeAccess, AccountError> load() override;
  // Error: invalid input (no text) for undecided; kChoiceChanged when `expected` is stale.
  std::expected<void, AccountError> save(ComputeAccess expected, ComputeAccess next) override;

 private:
  std::mutex mutex_;
  ComputeAccess value_;
};

// Both operations fail with kSettingsNotOpened.
class UnopenableBackend final : public AccountBackend {
 public:
  std::expected<ComputeAccess, AccountError> load() override;
  std::expected<void, AccountError> save(ComputeAccess expected, ComputeAccess next) override;
};

// The record file under a location: AccountStore::load and AccountStore::save.
class FileBackend final : public AccountBackend {
 public:
  explicit FileBackend(AccountLocation location) : location_(std::move(location)) {}
  std::expected<ComputeAccess, AccountError> load() override;
  std::expected<void, AccountError> save(ComputeAccess expected, ComputeAccess next) override;

 private:
  AccountLocation location_;
};

// Whether the settings folder exists (false when missing); invalid data when something other
// than a folder has its name (links are not followed).
[[nodiscard]] std::expected<bool, AccountError> check_settings_folder(
    const AccountLocation& location);
// Whether a settings file exists; invalid data when something other than a regular file has its
// name.
[[nodiscard]] std::expected<bool, AccountError> check_settings_file(const std::string& path);

// The record's and the lock file's paths.
[[nodiscard]] std::string record_path(const AccountLocation& location);
[[nodiscard]] std::string lock_path(const AccountLocation& location);

// A handle to one account's choice; copies share the backend.
struct AccountStore {
  std::optional<AccountLocation> location;
  std::shared_ptr<AccountBackend> backend;
  std::string label;

  // The location for a root, namespace and account text. Error: kInvalidAccountRoot unless the
  // root is absolute and the text has 1 to 1024 bytes, no surrounding white space and no
  // control character.
  [[nodiscard]] static std::expected<AccountLocation, AccountError> at(
      std::string_view root, std::string_view name_space, std::string_view account_text);
  // This computer's account: under the per-user data folder (platform::data_root) joined with
  // "halvermoss.io", namespace "offline", account text "current". Error: kNoSettingsFolder.
  [[nodiscard]] static std::expected<AccountLocation, AccountError> this_computer(
      const EnvironmentLookup& env);
  // An isolated or other account under a root: namespace "account".
  [[nodiscard]] static std::expected<AccountLocation, AccountError> for_account(
      std::string_view root, std::string_view account_text);

  // The opened lock file, holding a shared or exclusive flock taken without waiting and let go
  // of when the HeldLock goes. A shared lock needs the lock file (permission denied without
  // it); an exclusive one creates it.
  [[nodiscard]] static std::expected<platform::HeldLock, AccountError> lock(
      const AccountLocation& location, bool exclusive);
  // The stored choice (undecided without a record), read without a lock.
  [[nodiscard]] static std::expected<ComputeAccess, AccountError> load(
      const AccountLocation& location);
  // Stores `next` if the stored choice is still `expected`, under the exclusive lock; the
  // record is replaced whole (staged, flushed, renamed, folder flushed).
  [[nodiscard]] static std::expected<void, AccountError> save(const AccountLocation& location,
                                                              ComputeAccess expected,
                                                              ComputeAccess next);

  // The file store on a location.
  [[nodiscard]] static AccountStore with_file(AccountLocation location, std::string_view label);
  // The memory store labelled "session only".
  [[nodiscard]] static AccountStore session_only(ComputeAccess initial = ComputeAccess::undecided);
  // The store without location labelled "custom" whose load and save fail.
  [[nodiscard]] static AccountStore unopenable();
};

}  // namespace hv::client
