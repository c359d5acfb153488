// The capabilities document a probed worker prints, read leniently and then accepted or refused.
//
// `read_capabilities` takes the probe's whole output: one JSON object (or an array of its sixteen
// values in the order of `Capabilities`), white space around it. Keys that `Capabilities` does
// not declare are skipped with their value, which need only be well-formed JSON: its strings may
// hold bytes that are not UTF-8. `version` (an integer 0 to 65535), `worker` and `evaluator`
// (strings) are required; a declared key given twice, null or a value of the wrong form for these
// three or for `extrude` refuses the document. A family entry is read whole and then recognised: an
// object holding its record's fields once each, of their forms, is `Known` (other keys skipped);
// any other well-formed value is `Other`; null is absent. Its refusals are the JSON reader's.
//
// `accept_capabilities` checks, in order: version 1 (else Protocol with version); the worker id,
// byte for byte, and an evaluator that is an identifier (else Protocol with wrong_worker); an
// extrusion entry serving f64 on cpu (else Protocol with unsupported). The families never refuse
// the document: each is served or not.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "client/worker_error.hpp"
#include "compute/jobs/job.hpp"
#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"

namespace hv::client {

struct Extrude {
  std::string precision;
  std::vector<std::string> backends;
  friend bool operator==(const Extrude&, const Extrude&) = default;
};

constexpr auto json_shape(std::type_identity<Extrude>) {
  using namespace platform::json;
  return record<Extrude>("Extrude", field("precision", &Extrude::precision),
                         field("backends", &Extrude::backends))
      .accept_unknown_keys();
}

// A family entry that was read but is not of its record's shape: never served.
struct OtherEntry {
  friend bool operator==(const OtherEntry&, const OtherEntry&) = default;
};

struct ProfileKnown {
  std::string schema;
  std::vector<std::string> backends;
  std::string units;
  std::int64_t chord_nm = 0;
  friend bool operator==(const ProfileKnown&, const ProfileKnown&) = default;
};

struct SketchKnown {
  std::string schema;
  std::vector<std::string> backends;
  std::string units;
  friend bool operator==(const SketchKnown&, const SketchKnown&) = default;
};

struct MeshKnown {
  std::string schema;
  std::vector<std::string> backends;
  std::uint32_t chord_nm = 0;
  friend bool operator==(const MeshKnown&, const MeshKnown&) = default;
};

struct PlateKnown {
  std::string precision;
  std::vector<std::string> backends;
  std::string kernel;
  std::string schema;
  friend bool operator==(const PlateKnown&, const PlateKnown&) = default;
};

struct CurveKnown {
  std::string schema;
  std::vector<std::string> backends;
  std::string units;
  std::string xy_units;
  std::int64_t chord_nm = 0;
  std::string measurement;
  friend bool operator==(const CurveKnown&, const CurveKnown&) = default;
};

using ProfileExtension = std::variant<ProfileKnown, OtherEntry>;
using SketchExtension = std::variant<SketchKnown, OtherEntry>;
using MeshExtension = std::variant<MeshKnown, OtherEntry>;
using PlateExtension = std::variant<PlateKnown, OtherEntry>;
using CurveExtension = std::variant<CurveKnown, OtherEntry>;

// The document as read; an absent entry (missing or null) is nullopt.
struct Capabilities {
  std::uint16_t version = 0;
  std::string worker;
  std::string evaluator;
  std::optional<Extrude> extrude;
  std::optional<PlateExtension> plate;
  std::optional<PlateExtension> fillet;
  std::optional<MeshExtension> plate_mesh;
  std::optional<SketchExtension> sketch;
  std::optional<ProfileExtension> pocket;
  std::optional<ProfileExtension> stock;
  std::optional<ProfileExtension> profile_many;
  std::optional<ProfileExtension> profile_round;
  std::optional<CurveExtension> curve_prism;
  std::optional<ProfileExtension> profile;
  std::optional<ProfileExtension> profile_v2;
  std::optional<ProfileExtension> revolve;
  friend bool operator==(const Capabilities&, const Capabilities&) = default;
};

// What an accepted probe says the worker serves.
struct AcceptedCapabilities {
  jobs::Target target;  // the document's worker and evaluator, backend cpu
  std::optional<std::string> plate_kernel;
  std::optional<std::string> fillet_kernel;
  bool pocket = false;
  bool stock = false;
  bool profile_many = false;
  bool profile_round = false;
  bool profile = false;
  bool profile_v2 = false;
  bool revolve = false;
  bool sketch = false;
  bool plate_mesh = false;
  // 255 when served, else the number (0 to 5) of the first test the entry failed.
  std::uint8_t curve_prism = 0;
  friend bool operator==(const AcceptedCapabilities&, const AcceptedCapabilities&) = default;
};

inline constexpr std::uint8_t kCurvePrismServed = 255;

[[nodiscard]] std::expected<Capabilities, platform::JsonError> read_capabilities(
    std::string_view output);

// `worker_id` is the id the probe passed to the worker. Never InvalidMessage.
[[nodiscard]] std::expected<AcceptedCapabilities, WorkerError> accept_capabilities(
    const Capabilities& document, std::string_view worker_id);

// The tests acceptance is made of. Texts compare by length and bytes, nothing trimmed or folded.
// At least one backend is exactly "cpu".
[[nodiscard]] bool serves_cpu(const std::vector<std::string>& backends);
// Precision "f64" on cpu.
[[nodiscard]] bool extrude_served(const Extrude& extrude);
// Known, of that schema, in "nm" with a chord of 5000, on cpu.
[[nodiscard]] bool profile_family_served(const std::optional<ProfileExtension>& entry,
                                         std::string_view schema);
// 0 absent or Other; 1 schema, 2 units or xy_units, 3 chord, 4 measurement, 5 backends; 255
// served.
[[nodiscard]] std::uint8_t curve_prism_verdict(const std::optional<CurveExtension>& entry);
// The kernel text "OCCT-7.9.<release>" (the release in plain decimal, at most 4294967295) of a
// Known entry of that schema serving f64 on cpu, when the evaluator ends with
// "-occt-7.9.<release>"; else nothing.
[[nodiscard]] std::optional<std::string> plate_family_kernel(
    const std::optional<PlateExtension>& entry, std::string_view evaluator,
    std::string_view schema);

}  // namespace hv::client
