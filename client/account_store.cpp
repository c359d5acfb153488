/*
 * Keeps an account's compute-access choice as a small JSON record, and offers the same load and
 * save over that file, over memory or as a store that refuses both. A location comes first:
 * namespace and account text are hashed into a key, and the record's name, the lock's name and the
 * account field inside the record all use that key. A save checks the folder, takes the exclusive
 * lock, loads the current choice, compares it with the expected one and only then replaces the
 * file. Loading takes no lock of its own, which lets save call it while holding one.
 */
#include "client/account_store.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "platform/errno_words.hpp"
#include "platform/folder_files.hpp"
#include "platform/hex.hpp"
#include "platform/json_record.hpp"
#include "platform/paths.hpp"
#include "platform/sha256.hpp"
#include "platform/unicode.hpp"

namespace hv::client {
namespace {

using platform::join_path;

// No byte below U+0020, U+007F, and no C1 control (U+0080 to U+009F, in UTF-8 C2 80 to C2 9F).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7f) return true;
    // The second byte counts only after C2, since 80 to 9F also end ordinary letters: "À" is C3 80
    // and passes, while C2 85 is refused. A C2 at the very end has no next byte to look at.
    if (b == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

std::unexpected<AccountError> fail(AccountErrorKind kind, std::string_view text = {}) {
  return std::unexpected(AccountError{kind, std::string(text)});
}

std::unexpected<AccountError> invalid_settings() {
  return fail(AccountErrorKind::invalid_data, kInvalidSettings);
}

std::unexpected<AccountError> system_failure(const platform::FileError& error) {
  return std::unexpected(account_error_from(error));
}

// The number is compared only for a system fault, so a fault such as too_large never passes for an
// errno.
bool is_errno(const platform::FileError& error, int number) {
  return error.fault == platform::FileErrorKind::system && error.error == number;
}

// Whether `path` exists as an entry of the kind `wanted` (links never followed).
std::expected<bool, AccountError> check_entry(const std::string& path, platform::EntryKind wanted) {
  const auto found = platform::inspect_path(path);
  if (!found) {
    // Only ENOENT means absent. Any other failure, such as a folder that may not be searched,
    // stays an error, so it is not mistaken for an account without a choice.
    if (is_errno(found.error(), ENOENT)) return false;
    return system_failure(found.error());
  }
  if (found->kind != wanted) return invalid_settings();
  return true;
}

std::expected<ComputeAccess, std::string> access_from_name(std::string&& name) {
  // Matching against compute_access_name keeps the names read equal to the names written. A new
  // choice must be added to this list and to the message below, or its written records could not
  // be read back.
  for (const ComputeAccess access :
       {ComputeAccess::undecided, ComputeAccess::local_only, ComputeAccess::allow_remote}) {
    if (name == compute_access_name(access)) return access;
  }
  return std::unexpected(fmt::format(
      "unknown variant `{}`, expected one of `undecided`, `local_only`, `allow_remote`", name));
}

}  // namespace

constexpr auto json_shape(std::type_identity<ComputeAccess>) {
  using namespace hv::platform::json;
  return via<ComputeAccess, std::string>(
      [](const ComputeAccess& access) { return std::string(compute_access_name(access)); },
      access_from_name);
}

// The shape fixes names and types only. A record with version 2 or another account's key still
// parses, and AccountStore::load turns it away.
constexpr auto json_shape(std::type_identity<ComputeAccessRecord>) {
  using namespace hv::platform::json;
  return record<ComputeAccessRecord>("ComputeAccessRecord",
                                     field("version", &ComputeAccessRecord::version),
                                     field("account", &ComputeAccessRecord::account),
                                     field("compute", &ComputeAccessRecord::compute));
}

std::string_view account_error_kind_words(AccountErrorKind kind) {
  switch (kind) {
    case AccountErrorKind::not_found:
      return "entity not found";
    case AccountErrorKind::invalid_input:
      return "invalid input";
    case AccountErrorKind::invalid_data:
      return platform::kInvalidDataWords;
    case AccountErrorKind::already_exists:
      return "already exists";
    case AccountErrorKind::permission_denied:
      return "permission denied";
    case AccountErrorKind::would_block:
      return "would block";
    case AccountErrorKind::other:
      return "other error";
  }
  // Reached only for a value outside the enumerators, which would otherwise run off the end of the
  // function.
  return "other error";
}

std::string account_error_text(const AccountError& error) {
  if (!error.text.empty()) return error.text;
  return std::string(account_error_kind_words(error.kind));
}

AccountError account_error_from(const platform::FileError& error) {
  // Faults that are not system errors keep this kind, as do errno values not listed below; the
  // text still tells them apart.
  AccountErrorKind kind = AccountErrorKind::other;
  if (error.fault == platform::FileErrorKind::system) {
    switch (error.error) {
      case ENOENT:
        kind = AccountErrorKind::not_found;
        break;
      case EINVAL:
        kind = AccountErrorKind::invalid_input;
        break;
      case EEXIST:
        kind = AccountErrorKind::already_exists;
        break;
      case EACCES:
      case EPERM:
        kind = AccountErrorKind::permission_denied;
        break;
      case EWOULDBLOCK:
        kind = AccountErrorKind::would_block;
        break;
      default:
        break;
    }
  }
  return AccountError{kind, error.text()};
}

std::string_view compute_access_name(ComputeAccess access) {
  switch (access) {
    case ComputeAccess::undecided:
      return "undecided";
    case ComputeAccess::local_only:
      return "local_only";
    case ComputeAccess::allow_remote:
      return "allow_remote";
  }
  return "undecided";
}

std::expected<ComputeAccessRecord, std::string> parse_compute_access_record(std::string_view bytes) {
  // The record layer also reads a record from an array of its values; a stored record is an
  // object.
  const std::size_t first = bytes.find_first_not_of(" \t\n\r");
  // The npos test must come first, because indexing with npos would read out of range. Empty or
  // all-blank input therefore ends here as well.
  if (first == std::string_view::npos || bytes[first] != '{') {
    return std::unexpected(std::string("expected an object"));
  }
  auto record = platform::read_json<ComputeAccessRecord>(bytes);
  if (!record) return std::unexpected(record.error().text());
  return std::move(*record);
}

std::string write_compute_access_record(const ComputeAccessRecord& record) {
  return platform::write_json_compact(record);
}

std::expected<AccountLocation, AccountError> AccountStore::at(std::string_view root,
                                                              std::string_view name_space,
                                                              std::string_view account_text) {
  // Trimmed of White_Space at both ends: no blank, tab, no-break space or em space there.
  const bool trimmed =
      !account_text.empty() && platform::trim_white_space(account_text) == account_text;
  if (!platform::is_absolute_path(root) || account_text.size() > 1024 || !trimmed ||
      has_control_character(account_text)) {
    return std::unexpected(
        AccountError{AccountErrorKind::invalid_input, std::string(kInvalidAccountRoot)});
  }
  // The zero bytes keep the parts apart: without them "ab" with "c" and "a" with "bc" would give
  // one key. The account text cannot hold a zero byte itself, as control characters were refused
  // above. Changing any hashed string or its order gives every account a new key, and its saved
  // choice would no longer be found.
  platform::Sha256 hash;
  hash.update(std::string_view("halvermoss/compute-access/v1"));
  hash.update_u8(0);
  hash.update(name_space);
  hash.update_u8(0);
  hash.update(account_text);
  const auto digest = hash.finish();
  // The key is hexadecimal digits only, so slashes or dots in an account text never reach a file
  // name.
  return AccountLocation{join_path(root, "compute-access"), platform::lower_hex(digest)};
}

std::expected<AccountLocation, AccountError> AccountStore::this_computer(
    const EnvironmentLookup& env) {
  const auto folder = platform::data_root(env);
  if (!folder) {
    return std::unexpected(AccountError{AccountErrorKind::not_found, std::string(kNoSettingsFolder)});
  }
  return at(join_path(*folder, "halvermoss.io"), "offline", "current");
}

std::expected<AccountLocation, AccountError> AccountStore::for_account(
    std::string_view root, std::string_view account_text) {
  // The namespace differs from the one in this_computer, so the account text "current" given here
  // leads to another key than this computer's own account.
  return at(root, "account", account_text);
}

std::string record_path(const AccountLocation& location) {
  return join_path(location.folder, location.key + ".json");
}

std::string lock_path(const AccountLocation& location) {
  return join_path(location.folder, location.key + ".lock");
}

std::expected<bool, AccountError> check_settings_folder(const AccountLocation& location) {
  return check_entry(location.folder, platform::EntryKind::folder);
}

std::expected<bool, AccountError> check_settings_file(const std::string& path) {
  return check_entry(path, platform::EntryKind::regular);
}

std::expected<platform::HeldLock, AccountError> AccountStore::lock(const AccountLocation& location,
                                                                   bool exclusive) {
  const std::string path = lock_path(location);
  const auto exists = check_settings_file(path);
  if (!exists) return std::unexpected(exists.error());
  // A reader does not create the lock file; only a caller asking for the exclusive lock does.
  if (!*exists && !exclusive) return fail(AccountErrorKind::permission_denied);
  auto opened = platform::open_for_lock(path, /*create=*/exclusive);
  if (!opened) {
    // The entry can change between the check and the open, so a wrong kind of file met here gets
    // the same answer as one met by the check.
    if (opened.error().fault == platform::FileErrorKind::not_regular ||
        is_errno(opened.error(), ELOOP)) {
      return invalid_settings();
    }
    return system_failure(opened.error());
  }
  // The descriptor is inspected rather than the path, so the answer is about the file that was
  // opened. A lock file is always empty; one with content is something else and is refused.
  const auto held = platform::inspect_fd(*opened);
  if (!held) return system_failure(held.error());
  if (held->kind != platform::EntryKind::regular || held->size != 0) return invalid_settings();
  if (auto locked = platform::try_lock(*opened, exclusive); !locked) {
    if (is_errno(locked.error(), EWOULDBLOCK)) return fail(AccountErrorKind::would_block);
    return system_failure(locked.error());
  }
  // The HeldLock takes over the descriptor before the last check, so a refusal below also lets go
  // of the lock.
  platform::HeldLock lock(std::move(*opened));
  // A lock file can be removed or replaced while it is held: the name must still lead to the
  // locked file.
  const auto named = platform::inspect_path(path);
  // An flock belongs to the file, not to its name. Without this comparison a second process could
  // lock a new file under the same name, and both would save at once.
  if (!named || !named->same_file(*held)) return invalid_settings();
  return lock;
}

std::expected<ComputeAccess, AccountError> AccountStore::load(const AccountLocation& location) {
  const auto folder = check_settings_folder(location);
  if (!folder) return std::unexpected(folder.error());
  if (!*folder) return ComputeAccess::undecided;
  const std::string path = record_path(location);
  const auto file = check_settings_file(path);
  if (!file) return std::unexpected(file.error());
  if (!*file) return ComputeAccess::undecided;
  const auto bytes = platform::read_regular_file(path, kMaxAccountRecordBytes);
  if (!bytes) {
    const auto& error = bytes.error();
    if (error.fault == platform::FileErrorKind::too_large ||
        error.fault == platform::FileErrorKind::not_regular || is_errno(error, ELOOP)) {
      return invalid_settings();
    }
    return system_failure(error);
  }
  const auto record = parse_compute_access_record(*bytes);
  // The account field must repeat the key, so a record copied from another account's file is
  // refused. A stored undecided is refused too: save never writes it, and a missing record is its
  // only form on disk.
  if (!record || record->version != 1 || record->account != location.key ||
      record->compute == ComputeAccess::undecided) {
    return invalid_settings();
  }
  return record->compute;
}

std::expected<void, AccountError> AccountStore::save(const AccountLocation& location,
                                                     ComputeAccess expected, ComputeAccess next) {
  // Once a choice is stored, a save can change it but not take it back to undecided.
  if (next == ComputeAccess::undecided) return fail(AccountErrorKind::invalid_input);
  const auto folder = check_settings_folder(location);
  if (!folder) return std::unexpected(folder.error());
  if (!*folder) {
    if (auto made = platform::make_folders(location.folder); !made) {
      return system_failure(made.error());
    }
    // The path is inspected again after the creation, so the steps below start only from an entry
    // seen to be a real folder.
    const auto again = check_settings_folder(location);
    if (!again) return std::unexpected(again.error());
    if (!*again) return invalid_settings();
  }
  // The lock must live until the function returns, since it covers the load, the comparison and
  // the replacement together.
  const auto held = lock(location, /*exclusive=*/true);
  if (!held) return std::unexpected(held.error());
  const auto current = load(location);
  if (!current) return std::unexpected(current.error());
  // If two sessions both loaded undecided and the first saved local_only, the second still expects
  // undecided and stops here instead of overwriting it.
  if (*current != expected) return fail(AccountErrorKind::already_exists, kChoiceChanged);
  // This comes after the comparison, so saving an unchanged choice still reports a stale
  // expectation, but writes nothing.
  if (next == expected) return {};
  // With a key of 64 digits and allow_remote this makes 116 bytes with the line feed, well under
  // kMaxAccountRecordBytes. A longer record format must stay under that limit or load will refuse
  // it.
  const std::string text =
      write_compute_access_record(ComputeAccessRecord{1, location.key, next}) + "\n";
  if (auto replaced = platform::replace_file_synced(location.folder, location.key + ".json", text,
                                                    ".tmp", 0600);
      !replaced) {
    return system_failure(replaced.error());
  }
  return {};
}

std::expected<ComputeAccess, AccountError> SessionOnlyBackend::load() {
  std::lock_guard lock(mutex_);
  return value_;
}

std::expected<void, AccountError> SessionOnlyBackend::save(ComputeAccess expected,
                                                           ComputeAccess next) {
  if (next == ComputeAccess::undecided) {
    return std::unexpected(AccountError{AccountErrorKind::invalid_input, {}});
  }
  // Comparison and assignment share one hold of the mutex, so of two threads expecting the same
  // old value and saving a different one, only the first succeeds.
  std::lock_guard lock(mutex_);
  if (value_ != expected) {
    return std::unexpected(AccountError{AccountErrorKind::already_exists, std::string(kChoiceChanged)});
  }
  value_ = next;
  return {};
}

std::expected<ComputeAccess, AccountError> UnopenableBackend::load() {
  return std::unexpected(AccountError{AccountErrorKind::other, std::string(kSettingsNotOpened)});
}

std::expected<void, AccountError> UnopenableBackend::save(ComputeAccess, ComputeAccess) {
  return std::unexpected(AccountError{AccountErrorKind::other, std::string(kSettingsNotOpened)});
}

std::expected<ComputeAccess, AccountError> FileBackend::load() {
  return AccountStore::load(location_);
}

std::expected<void, AccountError> FileBackend::save(ComputeAccess expected, ComputeAccess next) {
  return AccountStore::save(location_, expected, next);
}

AccountStore AccountStore::with_file(AccountLocation location, std::string_view label) {
  // The backend gets its own copy of the location, so this must run before the move in the next
  // statement.
  auto backend = std::make_shared<FileBackend>(location);
  return AccountStore{std::move(location), std::move(backend), std::string(label)};
}

AccountStore AccountStore::session_only(ComputeAccess initial) {
  // No location is given, so code holding this store has no file to lock or read.
  return AccountStore{std::nullopt, std::make_shared<SessionOnlyBackend>(initial),
                      std::string(kSessionOnlyLabel)};
}

AccountStore AccountStore::unopenable() {
  return AccountStore{std::nullopt, std::make_shared<UnopenableBackend>(), std::string(kCustomLabel)};
}

}  // namespace hv::client
