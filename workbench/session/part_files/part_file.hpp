// The one entry to the part file formats: finding a file's version and reading it strictly,
// the part a file holds and its one-line summary, and the lowest version that holds a part for
// saving, with its exact bytes.
//
// Versions 1 to 6 are read. `parse_part_file` refuses with `PartFileError`, whose text is the version reader's sentence
// fragment; `part_file_for_save` refuses with `SaveError`, also when the bytes it would write
// would not open again. Every function here is pure.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "workbench/session/part_files/part_file_v1.hpp"
#include "workbench/session/part_files/part_file_v23.hpp"
#include "workbench/sketch/content.hpp"

namespace hv::part_files {

struct PartFileV2 {
  PartFileV23 file;
  friend bool operator==(const PartFileV2&, const PartFileV2&) = default;
};
struct PartFileV3 {
  PartFileV23 file;
  friend bool operator==(const PartFileV3&, const PartFileV3&) = default;
};
struct PartFileV4 {
  PartFileV23 file;
  friend bool operator==(const PartFileV4&, const PartFileV4&) = default;
};
struct PartFileV5 {
  PartFileV23 file;
  friend bool operator==(const PartFileV5&, const PartFileV5&) = default;
};

struct PartFileV6 {
  PartFileV23 file;
  friend bool operator==(const PartFileV6&, const PartFileV6&) = default;
};

// The variant index is the version less one.
using VersionedPartFile =
    std::variant<PartFile, PartFileV2, PartFileV3, PartFileV4, PartFileV5, PartFileV6>;

// A version this build does not read: the compact JSON text of its "version".
struct UnsupportedVersion {
  std::string version;
  friend bool operator==(const UnsupportedVersion&, const UnsupportedVersion&) = default;
};

using PartFileError = std::variant<PartFileV1Error, PartFileV23Error, UnsupportedVersion>;

[[nodiscard]] std::string part_file_error_text(const PartFileError& error);

[[nodiscard]] std::expected<VersionedPartFile, PartFileError> parse_part_file(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<VersionedPartFile, PartFileError> parse_part_file(
    std::string_view text);

[[nodiscard]] sketch::Content part_from_file(const VersionedPartFile& file);
[[nodiscard]] std::string part_file_id(const VersionedPartFile& file);
[[nodiscard]] std::uint64_t part_file_revision(const VersionedPartFile& file);

// "40 × 20 × 10 mm" for version 1; "version 2: 1 rectangle, depth 10 mm",
// "version 2: empty sketch, no extrusion" for the others; version 5 adds its features,
// "version 5: 1 rectangle, 2 circles, depth 10 mm, 3 features".
[[nodiscard]] std::string part_file_summary(const VersionedPartFile& file);

// The one rule of the versions a save writes: the lowest that holds the part. 6 with a centerline
// or Revolve1; else 5 with features;
// else 4 with arcs, slots or their relations; else 1 for the plain rectangle with its extrusion, 3 with
// relations, 2 for the rest. Each later kind of content takes the next version here, and a
// part without it keeps the version and the bytes it had before.
[[nodiscard]] unsigned lowest_version_for(const sketch::Content& content);

// The record of the version `lowest_version_for` picks. Its bytes are read back before it is
// handed out: a part they would not give back whole is refused, never saved with less.
[[nodiscard]] std::expected<VersionedPartFile, SaveError> part_file_for_save(
    std::string_view id, std::uint64_t revision, const sketch::Content& content);

[[nodiscard]] std::string write_part_file(const VersionedPartFile& file);

}  // namespace hv::part_files
