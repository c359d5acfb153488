// The part file's shared conventions and its version 1: the plain rectangle part (one rectangle
// R1 at the origin with Boss-Extrude1) as nine lines of JSON text, written in one exact form and
// read strictly.
//
// `read_part_file_v1` decodes, checks, writes the record again and accepts the bytes only when
// they are identical; it refuses with `PartFileV1Error`, whose text is a sentence fragment
// ("larger than the 64 KiB limit; refused before reading it") for the open flow to embed.
// `part_file_v1_from_part` refuses with `SaveError`. Every function here is pure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json_reader.hpp"
#include "platform/json_value.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/ui/units.hpp"

namespace hv::part_files {

// The value of "format" in every part file.
inline constexpr std::string_view kPartFormat = "halvermoss.io/part";
// The highest revision a part file holds: 2^53 - 1.
inline constexpr std::uint64_t kMaxPartFileRevision = 9'007'199'254'740'991;
inline constexpr std::size_t kMaxPartFileV1Bytes = 65'536;

// A text shown quoted: a double quote, the text with \", \\, \n, \r, \t and \0 escaped and any
// other character below U+0020 or equal to U+007F written \u{1b}, then a double quote.
[[nodiscard]] std::string quoted_value(std::string_view text);

// A version 1 part: the rectangle's width and height and the extrusion's depth.
struct PartFile {
  std::string id;
  std::uint64_t revision = 0;
  ui::Length width;
  ui::Length height;
  ui::Length depth;
  friend bool operator==(const PartFile&, const PartFile&) = default;
};

enum class PartFileV1ErrorKind : std::uint8_t {
  too_large,        // more than 64 KiB, before anything is read
  byte_order_mark,  // it starts with EF BB BF
  not_utf8,
  not_decodable,  // text: the JSON reader's refusal with its position
  format,         // text: the format found
  version,        // text: the version found, in compact JSON
  part_id,        // text: the ID, which breaks the identifier rule
  revision,       // number: the revision above 2^53 - 1
  size,           // text: the key; length: zero or too large
  not_exact,      // decodable and valid, but not byte for byte what the writer gives
};

struct PartFileV1Error {
  PartFileV1ErrorKind kind = PartFileV1ErrorKind::too_large;
  std::string text;
  std::uint64_t number = 0;
  ui::LengthInputError length;
  friend bool operator==(const PartFileV1Error&, const PartFileV1Error&) = default;
};

[[nodiscard]] std::string part_file_v1_error_text(const PartFileV1Error& error);

// Why a part could not become a part file record.
enum class SaveErrorKind : std::uint8_t {
  invalid_part_id,    // text: the ID
  revision_too_high,  // revision: above 2^53 - 1
  not_readable,       // id: the reader's refusal of the bytes the save would write
};

struct SaveError {
  SaveErrorKind kind = SaveErrorKind::invalid_part_id;
  std::string id;
  std::uint64_t revision = 0;
  friend bool operator==(const SaveError&, const SaveError&) = default;
};

[[nodiscard]] std::string save_refusal_text(const SaveError& refusal);

// The nine lines, each ending with a line feed.
[[nodiscard]] std::string write_part_file_v1(const PartFile& file);

[[nodiscard]] std::expected<PartFile, PartFileV1Error> read_part_file_v1(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<PartFile, PartFileV1Error> read_part_file_v1(std::string_view text);

// The record of a plain rectangle part (`as_simple_rectangle` holds for `content`).
[[nodiscard]] std::expected<PartFile, SaveError> part_file_v1_from_part(
    std::string_view id, std::uint64_t revision, const sketch::Content& content);

// The refusal of a save whose ID or revision a part file cannot hold; none when both fit.
[[nodiscard]] std::expected<void, SaveError> check_saved_identity(std::string_view id,
                                                                  std::uint64_t revision);

// The refusal of a length stored in a part file: zero, or above the largest length; none when it
// is in range.
[[nodiscard]] std::optional<ui::LengthInputError> stored_length_refusal(std::uint64_t nm);

// True when the text is well-formed UTF-8.
[[nodiscard]] bool is_utf8(std::string_view text);

// The "version" of a part file text, when the text decodes as an object holding one; other keys
// are not read.
[[nodiscard]] std::expected<platform::JsonValue, platform::JsonError> probe_part_file_version(
    std::string_view text);

}  // namespace hv::part_files
