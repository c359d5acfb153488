/*
 * Turns a project record into its identifying hash. The record-specific functions choose a kind
 * and go through `project_digest`, which writes the JSON and hands it to
 * `digest_of_canonical_text`, where the hash input is put together. Changing the domain, a kind
 * word or the order of the pieces changes the digests made from them.
 */
#include "project/records/digest.hpp"

#include <array>
#include <tuple>

#include "platform/check.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"
#include "platform/unicode.hpp"

namespace hv::records {

std::string_view digest_kind_word(DigestKind kind) noexcept {
  // Indexed by the enumerator's value, so the words must keep the order of `DigestKind`:
  // `git_slot` is 11 and finds "git-slot".
  static constexpr std::array<std::string_view, 15> kWords = {
      "state",        "revision", "identical",    "proposal", "shape",
      "layout-graph", "layout",   "layout-model", "bounds",   "preview-frame",
      "publication",  "git-slot", "offer",        "transfer", "exchange-link"};
  return kWords[static_cast<std::size_t>(kind)];
}

std::string digest_of_canonical_text(DigestKind kind, std::string_view canonical) {
  platform::Sha256 hash;
  hash.update(kDigestDomain);
  hash.update_u8(0);
  hash.update(digest_kind_word(kind));
  // Ends the kind word, so that no word can run into the text that follows.
  hash.update_u8(0);
  hash.update(canonical);
  const platform::Digest digest = hash.finish();
  return platform::lower_hex(digest);
}

std::string record_digest(DigestKind kind, const Record& record) {
  HV_CHECK(kind == DigestKind::revision || kind == DigestKind::identical,
           "a history record is hashed as a revision or as an identical result");
  return project_digest(kind, record);
}

std::string proposal_digest(const Packet& packet) {
  return project_digest(DigestKind::proposal, packet);
}

std::string shape_digest(const Shape& shape) { return project_digest(DigestKind::shape, shape); }

std::string state_digest(const State& state) { return project_digest(DigestKind::state, state); }

std::string state_digest(const Legacy& legacy) { return project_digest(DigestKind::state, legacy); }

std::expected<std::string, ProjectError> publication_digest(
    std::string_view path, std::string_view text, const std::optional<std::string>& other) {
  // Runs first, so a refused path is neither written nor hashed.
  if (!platform::is_valid_utf8(path)) {
    return std::unexpected(
        ProjectError::InvalidJson{{"path contains invalid UTF-8 characters", 0, 0}});
  }
  // An absent `other` is written as null and so stays distinct from a present but empty text.
  return project_digest(DigestKind::publication,
                        std::tuple<std::string, std::string, std::optional<std::string>>(
                            std::string(path), std::string(text), other));
}

}  // namespace hv::records
