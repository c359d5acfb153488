// The account's compute-access choice and the stores that keep it.
//
// An AccountStore pairs a backend (load the choice, save a new one) with an optional location on
// disk and a label naming the kind of store. Errors are AccountError values: "no user settings
// folder" (not found) when no settings folder is known, "invalid account or settings root"
// (invalid input) for a root that is not absolute or an unacceptable account text, "account
// choice changed, reload settings" (already exists) for a save whose expected choice is stale,
// and "the account settings could not be opened" (other) from the unopenable store.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

inline constexpr std::string_view kNoSettingsFolder = "no user settings folder";
inline constexpr std::string_view kInvalidAccountRoot = "invalid account or settings root";
inline constexpr std::string_view kChoiceChanged = "account choice changed, reload settings";
inline constexpr std::string_view kSettingsNotOpened = "the account settings could not be opened";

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

// The location for a root, namespace and account text. Error: kInvalidAccountRoot unless the
// root is absolute and the text has 1 to 1024 bytes, no surrounding white space and no control
// character.
[[nodiscard]] std::expected<AccountLocation, AccountError> account_location_at(
    std::string_view root, std::string_view name_space, std::string_view account_text);

// This computer's account: under the local application data folder (platform::data_root) joined with
// "halvermoss.io", namespace "offline", account text "current". Error: kNoSettingsFolder.
[[nodiscard]] std::expected<AccountLocation, AccountError> this_computer_location(
    const EnvironmentLookup& env);

// An isolated or other account under a root: namespace "account".
[[nodiscard]] std::expected<AccountLocation, AccountError> account_location_for(
    std::string_view root, std::string_view account_text);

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

// The record file under a location. Reading and writing the record come with the account
// thread; until then a load finds no choice and a save stores nothing.
class FileBackend final : public AccountBackend {
 public:
  explicit FileBackend(AccountLocation location) : location_(std::move(location)) {}
  std::expected<ComputeAccess, AccountError> load() override;
  std::expected<void, AccountError> save(ComputeAccess expected, ComputeAccess next) override;

 private:
  AccountLocation location_;
};

// A handle to one account's choice; copies share the backend.
struct AccountStore {
  std::optional<AccountLocation> location;
  std::shared_ptr<AccountBackend> backend;
  std::string label;

  // The file store on a location.
  [[nodiscard]] static AccountStore with_file(AccountLocation location, std::string_view label);
  // The memory store labelled "session only".
  [[nodiscard]] static AccountStore session_only(ComputeAccess initial = ComputeAccess::undecided);
  // The store without location labelled "custom" whose load and save fail.
  [[nodiscard]] static AccountStore unopenable();
};

}  // namespace hv::client
