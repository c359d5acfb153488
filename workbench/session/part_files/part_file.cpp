/*
 * Turns bytes into one of six versioned records and back, and chooses the record a part is saved
 * as. Reading goes from the size limit through the UTF-8 check and the version probe to the reader
 * of that version, whose result is wrapped in the type that marks its version. Saving runs the
 * other way: the content alone decides the version, a builder makes the record, and the record is
 * written and parsed again through the same two public functions before it is returned. The
 * remaining functions visit the variant, where version 1 needs its own case because its record
 * holds three sizes instead of a sketch.
 */
#include "workbench/session/part_files/part_file.hpp"

#include <fmt/format.h>

#include "platform/json_value.hpp"
#include "platform/overloaded.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/turned.hpp"

namespace hv::part_files {

using platform::Overloaded;

// The visitor has no catch-all, so a new alternative in PartFileError does not compile until it
// gets its text here.
std::string part_file_error_text(const PartFileError& error) {
  return std::visit(
      Overloaded{
          [](const PartFileV1Error& e) { return part_file_v1_error_text(e); },
          [](const PartFileV23Error& e) { return part_file_v23_error_text(e); },
          [](const UnsupportedVersion& e) {
            // The version is the JSON text of the value, so a number shows as 7 while a string
            // keeps its quotes and shows as "7".
            return fmt::format(
                "it is version {}; this build reads versions 1 to 6 and never rewrites "
                "another version",
                e.version);
          },
      },
      error);
}

std::expected<VersionedPartFile, PartFileError> parse_part_file(
    std::span<const std::uint8_t> bytes) {
  return parse_part_file(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<VersionedPartFile, PartFileError> parse_part_file(std::string_view text) {
  // The size is checked before anything looks into the text, so an oversized input costs no
  // parsing. No version is known at this point, and the error carries version 2 whatever the text
  // says.
  if (text.size() > kMaxPartFileV23Bytes) {
    PartFileV23Error e;
    e.version = 2;
    e.kind = PartFileV23ErrorKind::too_large;
    return std::unexpected(PartFileError{e});
  }
  // Shared by the three ways into version 1: text that is not UTF-8, text in which no version can
  // be found, and a version of 1. In the first two the version 1 reader's own error becomes the
  // answer for input that cannot be assigned to a version.
  const auto as_v1 = [&]() -> std::expected<VersionedPartFile, PartFileError> {
    auto file = read_part_file_v1(text);
    if (!file) {
      return std::unexpected(PartFileError{std::move(file.error())});
    }
    return VersionedPartFile{std::move(*file)};
  };
  if (!is_utf8(text)) {
    return as_v1();
  }
  const auto version = probe_part_file_version(text);
  if (!version) {
    return as_v1();
  }
  // Only a non-negative integer can select a reader. A negative number, a string or another kind
  // of value skips the switch and ends in UnsupportedVersion, as does an integer such as 0 or 7
  // through the default case.
  if (version->kind() == platform::JsonValue::Kind::non_negative) {
    switch (version->as_non_negative()) {
      case 1:
        return as_v1();
      case 2: {
        auto file = read_part_file_v2(text);
        if (!file) return std::unexpected(PartFileError{std::move(file.error())});
        // Versions 2 to 6 share one payload type, so the wrapper is the only thing that records
        // which reader accepted the text. Wrapping in the wrong one would make write_part_file
        // pick another writer.
        return VersionedPartFile{PartFileV2{std::move(*file)}};
      }
      case 3: {
        auto file = read_part_file_v3(text);
        if (!file) return std::unexpected(PartFileError{std::move(file.error())});
        return VersionedPartFile{PartFileV3{std::move(*file)}};
      }
      case 4: {
        auto file = read_part_file_v4(text);
        if (!file) return std::unexpected(PartFileError{std::move(file.error())});
        return VersionedPartFile{PartFileV4{std::move(*file)}};
      }
      case 5: {
        auto file = read_part_file_v5(text);
        if (!file) return std::unexpected(PartFileError{std::move(file.error())});
        return VersionedPartFile{PartFileV5{std::move(*file)}};
      }
      case 6: {
        auto file = read_part_file_v6(text);
        if (!file) return std::unexpected(PartFileError{std::move(file.error())});
        return VersionedPartFile{PartFileV6{std::move(*file)}};
      }
      default:
        break;
    }
  }
  return std::unexpected(PartFileError{UnsupportedVersion{platform::write_json_compact(*version)}});
}

sketch::Content part_from_file(const VersionedPartFile& file) {
  // Version 1 stores only width, height and depth, so its content is rebuilt as a simple
  // rectangle. The generic case serves the others, and overload resolution prefers the exact
  // PartFile case to it.
  return std::visit(Overloaded{[](const PartFile& v1) {
                                 return sketch::simple_rectangle_content(v1.width, v1.height,
                                                                         v1.depth);
                               },
                               [](const auto& f) { return f.file.content; }},
                    file);
}

std::string part_file_id(const VersionedPartFile& file) {
  return std::visit(Overloaded{[](const PartFile& f) { return f.id; },
                               [](const auto& f) { return f.file.id; }},
                    file);
}

std::uint64_t part_file_revision(const VersionedPartFile& file) {
  return std::visit(Overloaded{[](const PartFile& f) { return f.revision; },
                               [](const auto& f) { return f.file.revision; }},
                    file);
}

std::string part_file_summary(const VersionedPartFile& file) {
  if (const auto* v1 = std::get_if<PartFile>(&file)) {
    return fmt::format("{} × {} × {} mm", ui::length_mm_text(v1->width.nm),
                       ui::length_mm_text(v1->height.nm), ui::length_mm_text(v1->depth.nm));
  }
  // The order of the variant's alternatives matters here: PartFileV5 has index 4 and is reported
  // as version 5.
  const auto version = static_cast<unsigned>(file.index() + 1);
  const sketch::Content content = part_from_file(file);
  std::string sketch = sketch::sketch_summary_text(content.sketch);
  if (sketch.empty()) {
    sketch = "empty sketch";
  }
  const std::size_t features = content.features.features.size();
  // No features give an empty string, so the callers below can append it unconditionally; 1 gives
  // ", 1 feature" and 3 give ", 3 features".
  const std::string feature_text =
      features == 0 ? std::string()
                    : fmt::format(", {} feature{}", features, features == 1 ? "" : "s");
  // Tested before the extrusion, so content with a revolve is described by its axis, without a
  // depth or a feature count.
  if (content.revolve) {
    return fmt::format("version {}: {}, {} about {}", version, sketch, sketch::kRevolveFeatureName,
                       sketch::centerline_name(content.revolve->axis));
  }
  if (content.extrusion) {
    return fmt::format("version {}: {}, depth {} mm{}", version, sketch,
                       ui::length_mm_text(content.extrusion->depth_nm), feature_text);
  }
  return fmt::format("version {}: {}, no extrusion{}", version, sketch, feature_text);
}

std::string write_part_file(const VersionedPartFile& file) {
  // One case for each wrapper, since the payload type alone could not tell the five later writers
  // apart.
  return std::visit(Overloaded{[](const PartFile& f) { return write_part_file_v1(f); },
                               [](const PartFileV2& f) { return write_part_file_v2(f.file); },
                               [](const PartFileV3& f) { return write_part_file_v3(f.file); },
                               [](const PartFileV4& f) { return write_part_file_v4(f.file); },
                               [](const PartFileV5& f) { return write_part_file_v5(f.file); },
                               [](const PartFileV6& f) { return write_part_file_v6(f.file); }},
                    file);
}

unsigned lowest_version_for(const sketch::Content& content) {
  // The tests run from the highest version down and the first match wins, so content of several
  // kinds gets the version of its newest kind. A sketch with arcs and a centerline gives 6, and a
  // rectangle with one feature gives 5 before the version 1 test is reached.
  if (content.sketch.centerline || content.revolve) return 6;
  if (!content.features.features.empty()) return 5;
  if (sketch::has_curves(content.sketch)) return 4;
  if (sketch::as_simple_rectangle(content)) return 1;
  if (!content.sketch.relations.empty()) return 3;
  return 2;
}

std::expected<VersionedPartFile, SaveError> part_file_for_save(std::string_view id,
                                                               std::uint64_t revision,
                                                               const sketch::Content& content) {
  // Every failing builder returns at once, so after the switch this holds the chosen record and
  // can be dereferenced.
  std::expected<VersionedPartFile, SaveError> built;
  switch (lowest_version_for(content)) {
    case 1: {
      auto v1 = part_file_v1_from_part(id, revision, content);
      if (!v1) return std::unexpected(std::move(v1.error()));
      built = VersionedPartFile{std::move(*v1)};
      break;
    }
    case 3: {
      auto v3 = part_file_v3_from_part(id, revision, content);
      if (!v3) return std::unexpected(std::move(v3.error()));
      built = VersionedPartFile{PartFileV3{std::move(*v3)}};
      break;
    }
    case 4: {
      auto v4 = part_file_v4_from_part(id, revision, content);
      if (!v4) return std::unexpected(std::move(v4.error()));
      built = VersionedPartFile{PartFileV4{std::move(*v4)}};
      break;
    }
    case 5: {
      auto v5 = part_file_v5_from_part(id, revision, content);
      if (!v5) return std::unexpected(std::move(v5.error()));
      built = VersionedPartFile{PartFileV5{std::move(*v5)}};
      break;
    }
    case 6: {
      auto v6 = part_file_v6_from_part(id, revision, content);
      if (!v6) return std::unexpected(std::move(v6.error()));
      built = VersionedPartFile{PartFileV6{std::move(*v6)}};
      break;
    }
    // Takes version 2, the one result of lowest_version_for without a case of its own.
    default: {
      auto v2 = part_file_v2_from_part(id, revision, content);
      if (!v2) return std::unexpected(std::move(v2.error()));
      built = VersionedPartFile{PartFileV2{std::move(*v2)}};
    }
  }
  // A save must never report success for a file that will not open again: the bytes are read
  // back here, so a sketch the stored-sketch checks refuse is refused before anything is written.
  const auto reread = parse_part_file(write_part_file(*built));
  if (!reread) {
    return std::unexpected(
        SaveError{SaveErrorKind::not_readable, part_file_error_text(reread.error()), 0});
  }
  // Nor for a file that opens as less than the part: content no version holds is refused here
  // rather than left out of the file.
  if (part_from_file(*reread) != content) {
    return std::unexpected(SaveError{SaveErrorKind::not_readable,
                                     "it would not hold the whole part (" +
                                         part_file_summary(*reread) + ")",
                                     0});
  }
  return built;
}

}  // namespace hv::part_files
