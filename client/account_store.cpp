#include "client/account_store.hpp"

#include "platform/hex.hpp"
#include "platform/paths.hpp"
#include "platform/sha256.hpp"

namespace hv::client {
namespace {

std::string joined(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// No byte below U+0020, U+007F, and no C1 control (U+0080 to U+009F, in UTF-8 C2 80 to C2 9F).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7f) return true;
    if (b == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

}  // namespace

std::expected<AccountLocation, AccountError> account_location_at(std::string_view root,
                                                                 std::string_view name_space,
                                                                 std::string_view account_text) {
  const bool trimmed = !account_text.empty() && !is_white(account_text.front()) &&
                       !is_white(account_text.back());
  if (!platform::is_absolute_path(root) || account_text.size() > 1024 || !trimmed ||
      has_control_character(account_text)) {
    return std::unexpected(
        AccountError{AccountErrorKind::invalid_input, std::string(kInvalidAccountRoot)});
  }
  platform::Sha256 hash;
  hash.update(std::string_view("halvermoss/compute-access/v1"));
  hash.update_u8(0);
  hash.update(name_space);
  hash.update_u8(0);
  hash.update(account_text);
  const auto digest = hash.finish();
  return AccountLocation{joined(root, "compute-access"), platform::lower_hex(digest)};
}

std::expected<AccountLocation, AccountError> this_computer_location(const EnvironmentLookup& env) {
  const auto folder = platform::data_root(env);
  if (!folder) {
    return std::unexpected(AccountError{AccountErrorKind::not_found, std::string(kNoSettingsFolder)});
  }
  return account_location_at(joined(*folder, "halvermoss.io"), "offline", "current");
}

std::expected<AccountLocation, AccountError> account_location_for(std::string_view root,
                                                                  std::string_view account_text) {
  return account_location_at(root, "account", account_text);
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

std::expected<ComputeAccess, AccountError> FileBackend::load() { return ComputeAccess::undecided; }

std::expected<void, AccountError> FileBackend::save(ComputeAccess, ComputeAccess) { return {}; }

AccountStore AccountStore::with_file(AccountLocation location, std::string_view label) {
  auto backend = std::make_shared<FileBackend>(location);
  return AccountStore{std::move(location), std::move(backend), std::string(label)};
}

AccountStore AccountStore::session_only(ComputeAccess initial) {
  return AccountStore{std::nullopt, std::make_shared<SessionOnlyBackend>(initial),
                      std::string(kSessionOnlyLabel)};
}

AccountStore AccountStore::unopenable() {
  return AccountStore{std::nullopt, std::make_shared<UnopenableBackend>(), std::string(kCustomLabel)};
}

}  // namespace hv::client
