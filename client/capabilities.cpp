/*
 * Turns a probed worker's printed text into a record of what that worker serves, in two stages.
 * Reading accepts an object or a positional array, and both forms meet in one switch whose index
 * is a position in the key table. Acceptance then runs the tests that can refuse the document and,
 * once these pass, stores one verdict per family. A family entry that does not fit its record
 * survives reading as OtherEntry, which the family tests count as not served. Reading fails with
 * the JSON reader's error, acceptance with a protocol error.
 */
#include "client/capabilities.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

#include "curves/identifier.hpp"

namespace hv::client {

// The Known fields of each family record; keys outside them are skipped.
constexpr auto json_shape(std::type_identity<ProfileKnown>) {
  using namespace platform::json;
  return record<ProfileKnown>("ProfileExtension", field("schema", &ProfileKnown::schema),
                              field("backends", &ProfileKnown::backends),
                              field("units", &ProfileKnown::units),
                              field("chord_nm", &ProfileKnown::chord_nm))
      .accept_unknown_keys();
}

// There is no chord_nm here, so a sketch entry that carries one is still Known: the key is skipped
// and its value is not tested.
constexpr auto json_shape(std::type_identity<SketchKnown>) {
  using namespace platform::json;
  return record<SketchKnown>("SketchExtension", field("schema", &SketchKnown::schema),
                             field("backends", &SketchKnown::backends),
                             field("units", &SketchKnown::units))
      .accept_unknown_keys();
}

// MeshKnown holds chord_nm in 32 unsigned bits, so a chord of -1 or 4294967296 makes this record
// fail and the entry Other. The profile record, with 64 signed bits, reads both.
constexpr auto json_shape(std::type_identity<MeshKnown>) {
  using namespace platform::json;
  return record<MeshKnown>("MeshExtension", field("schema", &MeshKnown::schema),
                           field("backends", &MeshKnown::backends),
                           field("chord_nm", &MeshKnown::chord_nm))
      .accept_unknown_keys();
}

// Both the plate and the fillet entry are read with this shape; the schema text passed to
// plate_family_kernel tells them apart later.
constexpr auto json_shape(std::type_identity<PlateKnown>) {
  using namespace platform::json;
  return record<PlateKnown>("PlateExtension", field("precision", &PlateKnown::precision),
                            field("backends", &PlateKnown::backends),
                            field("kernel", &PlateKnown::kernel),
                            field("schema", &PlateKnown::schema))
      .accept_unknown_keys();
}

constexpr auto json_shape(std::type_identity<CurveKnown>) {
  using namespace platform::json;
  return record<CurveKnown>(
             "CurveExtension", field("schema", &CurveKnown::schema),
             field("backends", &CurveKnown::backends), field("units", &CurveKnown::units),
             field("xy_units", &CurveKnown::xy_units), field("chord_nm", &CurveKnown::chord_nm),
             field("measurement", &CurveKnown::measurement))
      .accept_unknown_keys();
}

namespace {

using platform::JsonReader;

// The declared keys, in the order of the positional form.
constexpr std::array<std::string_view, 16> kKeys = {
    "version",     "worker",  "evaluator",  "extrude", "plate",        "fillet",
    "plate_mesh",  "sketch",  "pocket",     "stock",   "profile_many", "profile_round",
    "curve_prism", "profile", "profile_v2", "revolve"};
// Counts from the front of kKeys, so the required keys must stay first in that table.
constexpr std::size_t kRequired = 3;  // version, worker, evaluator

// A family entry: null is absent; any other value is read whole (a malformed one refuses the
// document) and is Known when it is an object that its record reads, else Other. The record
// reads the entry's own text, so that a refusal of it leaves the document's reader going on.
template <class Known>
bool read_entry(JsonReader& reader, std::optional<std::variant<Known, OtherEntry>>& entry) {
  JsonReader::Next next = JsonReader::Next::null;
  if (!reader.peek(next)) return false;
  if (next == JsonReader::Next::null) {
    entry.reset();
    return reader.read_null();
  }
  // The two offsets around the skip cut out the entry's own text for the second reader.
  const std::size_t start = reader.offset();
  // A malformed value such as [1,] stops here and refuses the whole document, before the record is
  // tried.
  if (!reader.skip_value()) return false;
  // Set before the record is tried, so both ways out below leave a present entry that is not
  // recognised.
  entry = OtherEntry{};
  // An array must stop here: a record can also be read from an array of its values, as extrude is,
  // but a family entry in that form counts as Other.
  if (next != JsonReader::Next::object) return true;
  // The error of this second read is dropped. A pocket without chord_nm, for example, stays Other
  // and the document reads on.
  auto known = platform::read_json<Known>(reader.input().substr(start, reader.offset() - start));
  if (known) entry = std::move(*known);
  return true;
}

// The case numbers are positions in kKeys and also the order of the positional form. A key added
// or moved there needs the same change here, or a value lands in the wrong member.
bool read_field(JsonReader& reader, std::size_t index, Capabilities& c) {
  switch (index) {
    case 0:
      return platform::read_json_at(reader, c.version);
    case 1:
      return platform::read_json_at(reader, c.worker);
    case 2:
      return platform::read_json_at(reader, c.evaluator);
    case 3:
      return platform::read_json_at(reader, c.extrude);
    case 4:
      return read_entry(reader, c.plate);
    case 5:
      return read_entry(reader, c.fillet);
    case 6:
      return read_entry(reader, c.plate_mesh);
    case 7:
      return read_entry(reader, c.sketch);
    case 8:
      return read_entry(reader, c.pocket);
    case 9:
      return read_entry(reader, c.stock);
    case 10:
      return read_entry(reader, c.profile_many);
    case 11:
      return read_entry(reader, c.profile_round);
    case 12:
      return read_entry(reader, c.curve_prism);
    case 13:
      return read_entry(reader, c.profile);
    case 14:
      return read_entry(reader, c.profile_v2);
    case 15:
      return read_entry(reader, c.revolve);
    default:
      return reader.fail_unplaced("no such capabilities field");
  }
}

// Every position must be filled, so null stands for an absent family. When the array ends early, i
// is the number of values already read: fifteen values give "invalid length 15".
bool read_positional(JsonReader& reader, Capabilities& c) {
  if (!reader.begin_array()) return false;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    bool more = false;
    if (!reader.next_element(more)) return false;
    if (!more) {
      return reader.fail(
          fmt::format("invalid length {}, expected struct Capabilities with 16 elements", i));
    }
    if (!read_field(reader, i, c)) return false;
  }
  // Fails when a seventeenth value follows.
  return reader.end_array();
}

bool read_document(JsonReader& reader, Capabilities& c) {
  JsonReader::Next next = JsonReader::Next::null;
  if (!reader.peek(next)) return false;
  if (next == JsonReader::Next::array) return read_positional(reader, c);
  if (next != JsonReader::Next::object)
    return platform::refuse_json_type(reader, "struct Capabilities");
  if (!reader.begin_object()) return false;
  // Indexed like kKeys. It records that a key was given, whatever its value, so a null followed by
  // an object for the same key is still a duplicate.
  std::array<bool, kKeys.size()> seen{};
  for (;;) {
    std::string_view key;
    bool more = false;
    if (!reader.next_key(key, more)) return false;
    if (!more) break;
    // A plain search through the sixteen names; ending at kKeys.size() means the key is not
    // declared.
    std::size_t index = 0;
    while (index < kKeys.size() && kKeys[index] != key) ++index;
    if (index == kKeys.size()) {
      // Undeclared keys are not recorded in seen, so the same one may come twice.
      if (!reader.begin_member_value() || !reader.skip_value_any_bytes()) return false;
      continue;
    }
    if (seen[index]) return reader.fail(fmt::format("duplicate field `{}`", key));
    seen[index] = true;
    if (!reader.begin_member_value() || !read_field(reader, index, c)) return false;
  }
  // Absence is judged by seen and not by the values, because a version of 0 or an empty worker
  // could also have been written in the document. The first missing key in table order is the one
  // reported.
  for (std::size_t i = 0; i < kRequired; ++i) {
    if (!seen[i]) return reader.fail(fmt::format("missing field `{}`", kKeys[i]));
  }
  return true;
}

std::unexpected<WorkerError> refuse(profiles::JobError failure) {
  return std::unexpected(protocol_error(failure));
}

// The release of a plate kernel "OCCT-7.9.<release>" when it is a number in plain decimal that
// fits 32 bits.
std::optional<std::string_view> kernel_release(std::string_view kernel) {
  constexpr std::string_view kPrefix = "OCCT-7.9.";
  // The bare prefix "OCCT-7.9." carries no release and gives nothing.
  if (!kernel.starts_with(kPrefix) || kernel.size() == kPrefix.size()) return std::nullopt;
  // A view into the caller's kernel text, as is the returned value, so the result must not outlive
  // that text.
  const std::string_view release = kernel.substr(kPrefix.size());
  // Digits after at most one '+', up to 4294967295 ...
  const std::string_view digits = release.starts_with('+') ? release.substr(1) : release;
  std::uint32_t number = 0;
  const char* end = digits.data() + digits.size();
  // The empty test comes first because front() needs a character. The digit test turns away "-1"
  // and a second sign.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  // 4294967296 gives an out-of-range ec, while "1a" parses as 1 and leaves ptr short of end; both
  // are refused.
  const auto [ptr, ec] = std::from_chars(digits.data(), end, number);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  // ... and written as the number is written: no '+', no leading zero.
  if (release != fmt::format("{}", number)) return std::nullopt;
  return release;
}

}  // namespace

std::expected<Capabilities, platform::JsonError> read_capabilities(std::string_view output) {
  JsonReader reader(output);
  Capabilities document;
  // finish() runs after the document is complete and refuses a second value behind it. In either
  // failure the partly filled document is discarded and the reader holds the error.
  if (!read_document(reader, document) || !reader.finish()) {
    return std::unexpected(reader.error());
  }
  return document;
}

bool serves_cpu(const std::vector<std::string>& backends) {
  for (const auto& b : backends) {
    if (b == "cpu") return true;
  }
  return false;
}

bool extrude_served(const Extrude& extrude) {
  return extrude.precision == "f64" && serves_cpu(extrude.backends);
}

bool profile_family_served(const std::optional<ProfileExtension>& entry, std::string_view schema) {
  // An absent entry and an Other entry both become a null pointer, so one test covers them.
  const ProfileKnown* known = entry ? std::get_if<ProfileKnown>(&*entry) : nullptr;
  return known != nullptr && known->schema == schema && known->units == "nm" &&
         known->chord_nm == 5000 && serves_cpu(known->backends);
}

// The order of the tests is part of the result: an entry with a wrong schema and no backends gives
// 1, not 5. Reordering them changes the numbers callers see.
std::uint8_t curve_prism_verdict(const std::optional<CurveExtension>& entry) {
  const CurveKnown* known = entry ? std::get_if<CurveKnown>(&*entry) : nullptr;
  if (known == nullptr) return 0;
  if (known->schema != "resolved-prism-half-nm-v1") return 1;
  if (known->units != "nm" || known->xy_units != "half_nm") return 2;
  if (known->chord_nm != 5000) return 3;
  if (known->measurement != "arc-prism-q384-atan192-v1") return 4;
  if (!serves_cpu(known->backends)) return 5;
  return kCurvePrismServed;
}

std::optional<std::string> plate_family_kernel(const std::optional<PlateExtension>& entry,
                                               std::string_view evaluator,
                                               std::string_view schema) {
  const PlateKnown* known = entry ? std::get_if<PlateKnown>(&*entry) : nullptr;
  if (known == nullptr) return std::nullopt;
  const auto release = kernel_release(known->kernel);
  if (!release) return std::nullopt;
  if (known->precision != "f64" || known->schema != schema || !serves_cpu(known->backends)) {
    return std::nullopt;
  }
  // The evaluator must name the same release in lower case at its very end. Release 1 matches
  // "e-occt-7.9.1" but not "e-occt-7.9.10".
  if (!evaluator.ends_with(fmt::format("-occt-7.9.{}", *release))) return std::nullopt;
  // Returns an owned copy of the whole kernel text, not the release view.
  return known->kernel;
}

// The first failing test decides the error, so a document with version 2 and another worker's id
// is refused for its version. The families are looked at only after all of these tests pass.
std::expected<AcceptedCapabilities, WorkerError> accept_capabilities(const Capabilities& document,
                                                                     std::string_view worker_id) {
  using profiles::JobError;
  if (document.version != 1) return refuse(JobError::version);
  if (document.worker != worker_id) return refuse(JobError::wrong_worker);
  if (!curves::is_valid_id(document.evaluator)) return refuse(JobError::wrong_worker);
  // The presence test must stay on the left, since it guards the dereference.
  if (!document.extrude || !extrude_served(*document.extrude)) return refuse(JobError::unsupported);

  AcceptedCapabilities a;
  // The backend can be fixed as cpu because extrude_served has just required it.
  a.target = {document.worker, document.evaluator, jobs::Backend::cpu};
  a.pocket = profile_family_served(document.pocket, "xy-pocket-nm-v1");
  a.stock = profile_family_served(document.stock, "xy-stock-nm-v1");
  a.profile_many = profile_family_served(document.profile_many, "xy-profile-many-nm-v1");
  a.curve_prism = curve_prism_verdict(document.curve_prism);
  a.profile_round = profile_family_served(document.profile_round, "xy-profile-round-nm-v1");
  a.profile = profile_family_served(document.profile, "xy-profile-nm-v1");
  a.profile_v2 = profile_family_served(document.profile_v2, "xy-profile-nm-v2");
  a.revolve = profile_family_served(document.revolve, "dz-revolve-nm-v1");
  if (document.sketch) {
    const auto* sketch = std::get_if<SketchKnown>(&*document.sketch);
    // The pointer is null for an Other entry; when the entry is absent this block is skipped and
    // the flag keeps its default false.
    a.sketch = sketch != nullptr && sketch->schema == "xy-offset-nm-v1" && sketch->units == "nm" &&
               serves_cpu(sketch->backends);
  }
  if (document.plate_mesh) {
    const auto* mesh = std::get_if<MeshKnown>(&*document.plate_mesh);
    a.plate_mesh = mesh != nullptr && mesh->schema == "indexed-pm-v1" && mesh->chord_nm == 5000 &&
                   serves_cpu(mesh->backends);
  }
  // Both calls test against the document's one evaluator, so plate and fillet can be served
  // together only with the same release.
  a.plate_kernel = plate_family_kernel(document.plate, document.evaluator, "AP214IS");
  a.fillet_kernel =
      plate_family_kernel(document.fillet, document.evaluator, "plate-origin-fillet-v1");
  return a;
}

}  // namespace hv::client
