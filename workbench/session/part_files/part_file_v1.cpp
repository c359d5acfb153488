/*
 * Turns the plain rectangle part into one fixed JSON text and back, and words the refusals of both
 * directions. Reading narrows step by step: raw bytes, the version alone, strict decoding into
 * V1Fields, ranges, and last a rewrite that must equal the input. Saving passes
 * check_saved_identity before a record is built for the writer. No state is kept between calls.
 * The checks of identity, stored lengths, UTF-8 and version also serve the readers of later
 * versions.
 */
#include "workbench/session/part_files/part_file_v1.hpp"

#include <fmt/format.h>

#include <type_traits>

#include "curves/identifier.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "platform/quoted.hpp"
#include "platform/unicode.hpp"
#include "project/records/part_file_records.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::part_files {
namespace {

using ui::Length;
using ui::LengthInputError;
using ui::LengthInputErrorKind;

// The version 1 keys as decoded: all required, no other key.
struct V1Fields {
  std::string format;
  std::uint64_t version = 0;
  std::string id;
  std::uint64_t revision = 0;
  // Sizes stay raw nanometre counts until stored_length_refusal has passed them; only then do they
  // become Length values.
  std::uint64_t width_nm = 0;
  std::uint64_t height_nm = 0;
  std::uint64_t depth_nm = 0;
};
// The parameter only carries the type, so an unqualified call with that tag finds this overload
// through the namespace of V1Fields.
constexpr auto json_shape(std::type_identity<V1Fields>) {
  using namespace hv::platform::json;
  return record<V1Fields>(
      "Fields", field("format", &V1Fields::format), field("version", &V1Fields::version),
      field("id", &V1Fields::id), field("revision", &V1Fields::revision),
      field("width_nm", &V1Fields::width_nm), field("height_nm", &V1Fields::height_nm),
      field("depth_nm", &V1Fields::depth_nm));
}

// Fills only kind and text. A caller that needs number or length sets it on the returned error, as
// the revision and size refusals do.
PartFileV1Error v1_error(PartFileV1ErrorKind kind, std::string text = {}) {
  PartFileV1Error e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

}  // namespace

std::string quoted_value(std::string_view text) { return platform::quoted_bytes(text); }

// An empty result means the length lies in 1 to kMaxLengthNm, both ends included. With the maximum
// of 1,000,000 mm, 1000000000001 nm is the first value refused as too large.
std::optional<LengthInputError> stored_length_refusal(std::uint64_t nm) {
  if (nm == 0) {
    return LengthInputError{LengthInputErrorKind::zero, {}};
  }
  if (nm > ui::kMaxLengthNm) {
    return LengthInputError{LengthInputErrorKind::too_large, {}};
  }
  return std::nullopt;
}

// Reads only the members that belong to the kind: text for most, number for a revision, text and
// length together for a size, as in "width_nm: Must be greater than 0 mm."
std::string part_file_v1_error_text(const PartFileV1Error& e) {
  using K = PartFileV1ErrorKind;
  switch (e.kind) {
    case K::too_large:
      return "larger than the 64 KiB limit; refused before reading it";
    case K::byte_order_mark:
      return "it starts with a byte-order mark";
    case K::not_utf8:
      return "it is not UTF-8 text";
    case K::not_decodable:
      return fmt::format("it is not a valid v1 part file ({})", e.text);
    case K::format:
      return fmt::format("its format is {}, not {}", quoted_value(e.text),
                         quoted_value(kPartFormat));
    case K::version:
      return fmt::format(
          "it is version {}; this build reads only version 1 and never rewrites another version",
          e.text);
    case K::part_id:
      return fmt::format("its part ID {} is not a valid v1 ID", quoted_value(e.text));
    case K::revision:
      return fmt::format("its revision {} is above the v1 limit of {}", e.number,
                         kMaxPartFileRevision);
    case K::size:
      return fmt::format("{}: {}", e.text, ui::length_input_error_text(e.length));
    case K::not_exact:
      return "it is not in the exact form this version writes (spacing, key order, number form "
             "or trailing bytes differ)";
  }
  // The switch has no default, so a compiler that checks enum switches can report a kind without a
  // sentence. This line serves only a value outside the enumerators.
  return {};
}

std::string save_refusal_text(const SaveError& r) {
  switch (r.kind) {
    case SaveErrorKind::invalid_part_id:
      return fmt::format(
          "Nothing was saved: the part ID {} is not a valid v1 ID. Your part is kept as it is.",
          quoted_value(r.id));
    case SaveErrorKind::revision_too_high:
      return fmt::format(
          "Nothing was saved: revision {} is above the v1 limit of {}. Your part is kept as it "
          "is.",
          r.revision, kMaxPartFileRevision);
    // Here id carries the reader's sentence rather than an ID, so it is inserted without quotes.
    case SaveErrorKind::not_readable:
      return fmt::format(
          "Nothing was saved: the part could not be written as a file that opens again ({}). "
          "Your part is kept as it is.",
          r.id);
  }
  return {};
}

// The ID goes in without JSON escaping; the reader and part_file_v1_from_part both run
// curves::is_valid_id before they build a record. Any change to spacing or key order here makes
// the reader refuse files written before.
std::string write_part_file_v1(const PartFile& file) {
  return fmt::format(
      "{{\n  \"format\": \"{}\",\n  \"version\": 1,\n  \"id\": \"{}\",\n  \"revision\": {},\n"
      "  \"width_nm\": {},\n  \"height_nm\": {},\n  \"depth_nm\": {}\n}}\n",
      kPartFormat, file.id, file.revision, file.width.nm, file.height.nm, file.depth.nm);
}

bool is_utf8(std::string_view text) {
  // Steps by whole characters and stops at the first malformed one. Empty text counts as
  // well-formed.
  for (std::size_t i = 0; i < text.size();) {
    const platform::DecodedChar c = platform::decode_utf8_at(text, i);
    if (!c.valid) {
      return false;
    }
    i += c.length;
  }
  return true;
}

std::expected<platform::JsonValue, platform::JsonError> probe_part_file_version(
    std::string_view text) {
  auto probe = records::deserialize_version_only(text);
  if (!probe) {
    return std::unexpected(std::move(probe.error()));
  }
  // The raw JSON value is handed on, not a number, so that a caller can report 1.0, null or "1" as
  // found.
  return std::move(probe->version);
}

std::expected<PartFile, PartFileV1Error> read_part_file_v1(std::span<const std::uint8_t> bytes) {
  // Views the same bytes as characters without copying. The record owns its strings, so it may
  // outlive the buffer.
  return read_part_file_v1(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<PartFile, PartFileV1Error> read_part_file_v1(std::string_view text) {
  using K = PartFileV1ErrorKind;
  if (text.size() > kMaxPartFileV1Bytes) {
    return std::unexpected(v1_error(K::too_large));
  }
  // These three bytes are themselves valid UTF-8, so is_utf8 below would let them through.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(v1_error(K::byte_order_mark));
  }
  if (!is_utf8(text)) {
    return std::unexpected(v1_error(K::not_utf8));
  }
  // Asked before strict decoding, because a file of another version has other keys and would be
  // refused for those instead of its version. When the probe fails, control falls through and the
  // full decoder words the refusal.
  if (const auto version = probe_part_file_version(text)) {
    const bool one = version->kind() == platform::JsonValue::Kind::non_negative &&
                     version->as_non_negative() == 1;
    if (!one) {
      return std::unexpected(v1_error(K::version, platform::write_json_compact(*version)));
    }
  }
  const auto fields = platform::read_json<V1Fields>(text, records::kPartFileReading);
  if (!fields) {
    return std::unexpected(v1_error(K::not_decodable, fields.error().text()));
  }
  if (fields->version != 1) {
    return std::unexpected(v1_error(K::version, std::to_string(fields->version)));
  }
  if (fields->format != kPartFormat) {
    return std::unexpected(v1_error(K::format, fields->format));
  }
  if (!curves::is_valid_id(fields->id)) {
    return std::unexpected(v1_error(K::part_id, fields->id));
  }
  if (fields->revision > kMaxPartFileRevision) {
    PartFileV1Error e = v1_error(K::revision);
    e.number = fields->revision;
    return std::unexpected(std::move(e));
  }
  // The first size out of range is the one reported: with width and height both 0, the text names
  // width_nm. The first pair fixes the element type of the two braced entries.
  for (const auto& [key, nm] : {std::pair{"width_nm", fields->width_nm},
                                {"height_nm", fields->height_nm},
                                {"depth_nm", fields->depth_nm}}) {
    if (const auto refusal = stored_length_refusal(nm)) {
      PartFileV1Error e = v1_error(K::size, key);
      e.length = *refusal;
      return std::unexpected(std::move(e));
    }
  }
  PartFile file{fields->id, fields->revision, Length{fields->width_nm}, Length{fields->height_nm},
                Length{fields->depth_nm}};
  // Catches what decoding forgives, such as swapped keys, extra spaces or an escaped character in
  // the ID.
  if (write_part_file_v1(file) != text) {
    return std::unexpected(v1_error(K::not_exact));
  }
  return file;
}

std::expected<void, SaveError> check_saved_identity(std::string_view id, std::uint64_t revision) {
  // The ID comes first, so when both values are bad only the ID is reported.
  if (!curves::is_valid_id(id)) {
    return std::unexpected(SaveError{SaveErrorKind::invalid_part_id, std::string(id), 0});
  }
  if (revision > kMaxPartFileRevision) {
    return std::unexpected(SaveError{SaveErrorKind::revision_too_high, {}, revision});
  }
  return {};
}

std::expected<PartFile, SaveError> part_file_v1_from_part(std::string_view id,
                                                          std::uint64_t revision,
                                                          const sketch::Content& content) {
  if (auto fits = check_saved_identity(id, revision); !fits) {
    return std::unexpected(std::move(fits.error()));
  }
  const auto plain = sketch::as_simple_rectangle(content);
  // A condition on the caller, not a refusal: other parts must be sent to a later version before
  // this call.
  HV_CHECK(plain.has_value(), "a version 1 part file is built only for the plain rectangle part");
  return PartFile{std::string(id), revision, plain->width, plain->height, plain->depth};
}

}  // namespace hv::part_files
