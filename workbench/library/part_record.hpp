// Part records as the parts library reads them: the key of a part revision, the checks of the
// seven fields, and the readers of the parts client's replies (the catalogue of a search, one
// record per line, and the one-line model path of a pull or an open).
//
// check_part_record and parse_part_record return plain message texts ("empty name", "invalid
// SHA-256", "not a part record (...)"); the reply readers fail with
// `PartsClientError::UnexpectedOutput` carrying the detail ("line 3: invalid part ID",
// "more than 100000 records", "the printed path is not UTF-8", ...); project_path_text fails
// with `Refused` "The project path is not valid Unicode.". The records are never written here.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/catalogue_record.hpp"
#include "workbench/library/parts_client_error.hpp"

namespace hv::library {

using records::PartRecord;

// One part revision: equal when both texts are equal byte for byte.
struct PartKey {
  std::string id;
  std::string revision;
  friend bool operator==(const PartKey&, const PartKey&) = default;
  friend auto operator<=>(const PartKey&, const PartKey&) = default;
};

struct PartKeyHash {
  [[nodiscard]] std::size_t operator()(const PartKey& key) const noexcept;
};

[[nodiscard]] PartKey record_key(const PartRecord& record);

// "bracket-12 revision r3".
[[nodiscard]] std::string key_text(const PartKey& key);

// 1 to 64 bytes of a-z, 0-9, "-" and "_", the first a letter or digit.
[[nodiscard]] bool is_part_id(std::string_view text);

// Exactly 64 lower-case hexadecimal digits.
[[nodiscard]] bool is_sha256_hex(std::string_view text);

// The first failing check of the record's fields, in field order, or nothing.
[[nodiscard]] std::expected<void, std::string> check_part_record(const PartRecord& record);

// One record in its JSON form (an object of the seven strings, or the array of them), checked.
// Reading failures are "not a part record (<the reader's message>)".
[[nodiscard]] std::expected<PartRecord, std::string> parse_part_record(std::string_view bytes);

inline constexpr std::size_t kMaxCatalogRecords = 100000;

// The reply's lines: split at line feeds, a carriage return before one dropped; a final line
// feed starts no further line.
[[nodiscard]] std::vector<std::string_view> reply_lines(std::string_view text);

// The records of a search reply in line order; empty lines are skipped, any other bad line, a
// repeated key or more than kMaxCatalogRecords records refuse the whole reply.
[[nodiscard]] std::expected<std::vector<PartRecord>, PartsClientError> read_catalog_reply(
    std::string_view text);

// The pin folder's model file of the key, "<project>/parts/part-<id>/rev-<revision>/model.step",
// when the output's one non-empty line names that same file (both resolved through the file
// system, a relative line against the working folder). Returns the built path, not the
// resolved one.
[[nodiscard]] std::expected<std::string, PartsClientError> read_pulled_model_path(
    std::string_view output, const std::string& project, const PartKey& key);

// The project folder as the text of the client's "--project" argument.
[[nodiscard]] std::expected<std::string, PartsClientError> project_path_text(
    const std::string& project);

// `PartKey { id: "bracket-12", revision: "r3" }`.
[[nodiscard]] std::string debug_text(const PartKey& key);
// `PartRecord { id: "…", revision: "…", name: "…", sha256: "…", license: "…", notice: "…",
// source: "…" }`.
[[nodiscard]] std::string debug_text(const PartRecord& record);

}  // namespace hv::library
