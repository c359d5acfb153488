// Record digests: every identity and checksum of a project. A digest is SHA-256 over the domain
// tag "halvermoss/project/v1", a zero byte, the kind word, a zero byte and the record's canonical
// (compact) JSON text, written as 64 lower-case hexadecimal digits. The kind keeps digests of
// different purposes apart: one record hashed under two kinds gives two unrelated values.
//
// Nothing here fails except `publication_digest`, whose path must be valid UTF-8
// (`InvalidJson` "path contains invalid UTF-8 characters"): every other record's writer cannot
// fail.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_record.hpp"
#include "platform/json_writer.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"

namespace hv::records {

inline constexpr std::string_view kDigestDomain = "halvermoss/project/v1";

// What a digest is for; each names its record type.
enum class DigestKind : std::uint8_t {
  state,          // a `State` or `Legacy`: the project file's checksum
  revision,       // a history `Record`: the id of its revision
  identical,      // a history `Record`: the approval of a review that changes nothing
  proposal,       // a returned `Packet`
  shape,          // a `Shape` of a merge conflict
  layout_graph,   // a model's graph (`graph_fingerprint`)
  layout,         // a layout file's record
  layout_model,   // a `Model` that a placement was made for
  bounds,         // a placement's bounds list
  preview_frame,  // a preview frame's content
  publication,    // [path, text, text or null] of the exchange
  git_slot,       // one text: the exchange's name of a part's file
  offer,          // three texts
  transfer,       // three texts
  exchange_link,  // a project folder's record of its exchange
};

// "state", "revision", ..., "layout-graph", "preview-frame", "git-slot", ...
[[nodiscard]] std::string_view digest_kind_word(DigestKind kind) noexcept;

// The digest of a canonical text that the caller has written.
[[nodiscard]] std::string digest_of_canonical_text(DigestKind kind, std::string_view canonical);

// The digest of any record the JSON record layer writes (structs, tuples, lists, JsonValue).
template <class T>
[[nodiscard]] std::string project_digest(DigestKind kind, const T& record) {
  platform::JsonWriter writer;  // the text grows as needed; no limit applies here
  platform::write_json(writer, record);
  return digest_of_canonical_text(kind, writer.text());
}

// A history record under `DigestKind::revision` or `DigestKind::identical` (any other kind is a
// broken invariant).
[[nodiscard]] std::string record_digest(DigestKind kind, const Record& record);

// The proposal digest of a returned packet; the digest of a conflicting shape.
[[nodiscard]] std::string proposal_digest(const Packet& packet);
[[nodiscard]] std::string shape_digest(const Shape& shape);

// The "state" digest of a current or a legacy state.
[[nodiscard]] std::string state_digest(const State& state);
[[nodiscard]] std::string state_digest(const Legacy& legacy);

// The exchange's publication identity of [path, text, other]; refuses a path of invalid UTF-8.
[[nodiscard]] std::expected<std::string, ProjectError> publication_digest(
    std::string_view path, std::string_view text, const std::optional<std::string>& other);

}  // namespace hv::records
