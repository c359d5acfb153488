// The worker exchange: the `Job` the workbench sends (a `Stamp` and an `Operation`) and the
// `Reply` that comes back (the same stamp and an outcome: an `Output` or a `JobError`).
//
// Every record has one JSON form (platform/json_record.hpp): keys in declaration order, every
// field written, compact text. The fourteen operations and outputs are tagged inside their
// object by "kind" and carry their payload's fields beside it; the reply outcome is
// {"Ok":output} or {"Err":"failure"}. The readers check the JSON form only; versions,
// identifiers, bounds and the digest are checked afterwards by job validation. Refusals are
// the record layer's messages with " at line L column C" (a found null reads "unit value"
// here), except that a payload refusal of an operation read on its own carries no position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "compute/jobs/sketch.hpp"
#include "compute/jobs/solution.hpp"
#include "compute/profiles/failure.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/plate.hpp"
#include "compute/solids/prism_part.hpp"
#include "compute/solids/result_mesh.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/stock.hpp"
#include "platform/json_record.hpp"

namespace hv::jobs {

// The compute backend a job asks for; only cpu is served.
enum class Backend : std::uint8_t {
  cpu = 0,
  amd = 1,
  nvidia = 2,
  metal = 3,
  mlx = 4,
};

constexpr auto json_shape(std::type_identity<Backend>) {
  return platform::json::unit_enum<Backend>("Backend", {"cpu", "amd", "nvidia", "metal", "mlx"})
      .null_payload();
}

// "CPU", "AMD", "NVIDIA", "Metal", "MLX".
[[nodiscard]] std::string_view backend_display_name(Backend backend) noexcept;

// The backend of exactly that name (case included), else none.
[[nodiscard]] std::optional<Backend> backend_from_name(std::string_view name) noexcept;

// Which worker is to answer. Equal when all three fields are equal, texts byte for byte.
struct Target {
  std::string worker;
  std::string evaluator;
  Backend backend = Backend::cpu;
  friend bool operator==(const Target&, const Target&) = default;
};

constexpr auto json_shape(std::type_identity<Target>) {
  using namespace platform::json;
  return record<Target>("Target", field("worker", &Target::worker),
                        field("evaluator", &Target::evaluator), field("backend", &Target::backend));
}

// The identity of one request, echoed unchanged in its reply.
struct Stamp {
  std::uint16_t version = 0;   // 1 for every job this system builds
  std::string document;        // the part document's id
  std::uint64_t revision = 0;  // the document's job counter, at least 1
  std::string request;
  Target target;
  std::string input_sha256;  // the operation's digest, 64 lower-case hexadecimal digits
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

constexpr auto json_shape(std::type_identity<Stamp>) {
  using namespace platform::json;
  return record<Stamp>("Stamp", field("version", &Stamp::version),
                       field("document", &Stamp::document), field("revision", &Stamp::revision),
                       field("request", &Stamp::request), field("target", &Stamp::target),
                       field("input_sha256", &Stamp::input_sha256));
}

// The two operations whose fields are their own.
namespace operations {

struct Extrude {  // a plain block, millimetres
  double width_mm = 0;
  double height_mm = 0;
  double depth_mm = 0;
  friend bool operator==(const Extrude&, const Extrude&) = default;
};

// Points mapped by an affine transform: coordinate r is rows[r][0..2] · p + rows[r][3].
struct Preview {
  std::vector<std::array<float, 3>> points_mm;
  std::array<std::array<float, 4>, 3> rows{};
  friend bool operator==(const Preview&, const Preview&) = default;
};

}  // namespace operations

// The operation kinds, in the order of the variants (digests, bounds and output checks dispatch
// on it).
enum class OperationKind : std::uint8_t {
  pocket = 0,
  stock = 1,
  profile = 2,
  profile_v2 = 3,
  profile_many = 4,
  curve_prism = 5,
  profile_round = 6,
  revolve = 7,
  sketch = 8,
  plate = 9,
  fillet = 10,
  plate_mesh = 11,
  extrude = 12,
  preview = 13,
};

// The alternative's index is the kind's number; profile_v2 and profile_many carry the same
// record, and so do plate and plate_mesh, so build one with `make_operation`.
struct Operation
    : std::variant<solids::Stock, solids::StockPart, profiles::Profile, profiles::ProfileV2,
                   profiles::ProfileV2, solids::PrismPart, solids::RoundPart, solids::Section,
                   Sketch, solids::Plate, solids::Fillet, solids::Plate, operations::Extrude,
                   operations::Preview> {
  using Extrude = operations::Extrude;
  using Preview = operations::Preview;
  using variant::variant;

  [[nodiscard]] OperationKind kind() const noexcept { return static_cast<OperationKind>(index()); }
  friend bool operator==(const Operation& a, const Operation& b) {
    return static_cast<const variant&>(a) == static_cast<const variant&>(b);
  }
};

template <OperationKind K, class P>
[[nodiscard]] Operation make_operation(P&& payload) {
  return Operation{std::in_place_index<static_cast<std::size_t>(K)>, std::forward<P>(payload)};
}

constexpr auto json_shape(std::type_identity<Operation>) {
  using namespace platform::json;
  using O = Operation;
  return tagged<O>(
      "Operation", "kind", variant<solids::Stock>("pocket"), variant<solids::StockPart>("stock"),
      variant<profiles::Profile>("profile"), variant<profiles::ProfileV2>("profile_v2"),
      variant<profiles::ProfileV2>("profile_many"), variant<solids::PrismPart>("curve_prism"),
      variant<solids::RoundPart>("profile_round"), variant<solids::Section>("revolve"),
      variant<Sketch>("sketch"), variant<solids::Plate>("plate"), variant<solids::Fillet>("fillet"),
      variant<solids::Plate>("plate_mesh"),
      struct_variant<O::Extrude>("extrude", "Extrude", field("width_mm", &O::Extrude::width_mm),
                                 field("height_mm", &O::Extrude::height_mm),
                                 field("depth_mm", &O::Extrude::depth_mm)),
      struct_variant<O::Preview>("preview", "Preview", field("points_mm", &O::Preview::points_mm),
                                 field("rows", &O::Preview::rows)));
}

// The two outputs whose fields are their own.
namespace outputs {

struct Prism {                      // the answer of extrude
  std::array<double, 3> size_mm{};  // width, height, depth of the job, unchanged
  double volume_mm3 = 0;            // (width × height) × depth
  friend bool operator==(const Prism&, const Prism&) = default;
};

struct Preview {  // the job's points mapped by its rows, in the job's order
  std::vector<std::array<float, 3>> points_mm;
  friend bool operator==(const Preview&, const Preview&) = default;
};

}  // namespace outputs

// The output kind that answers operation kind k has the number k.
struct Output : std::variant<solids::VolumeMesh, solids::VolumeMesh, profiles::Extrusion,
                             profiles::Extrusion, solids::MeasuredMesh, solids::PrismMesh,
                             solids::MeasuredMesh, solids::RevolveMesh, Solution, solids::Solid,
                             solids::Rounded, solids::Mesh, outputs::Prism, outputs::Preview> {
  using Prism = outputs::Prism;
  using Preview = outputs::Preview;
  using variant::variant;

  [[nodiscard]] OperationKind kind() const noexcept { return static_cast<OperationKind>(index()); }
  friend bool operator==(const Output& a, const Output& b) {
    return static_cast<const variant&>(a) == static_cast<const variant&>(b);
  }
};

// The output of kind K (the kind of the operation it answers).
template <OperationKind K, class P>
[[nodiscard]] Output make_output(P&& payload) {
  return Output{std::in_place_index<static_cast<std::size_t>(K)>, std::forward<P>(payload)};
}

constexpr auto json_shape(std::type_identity<Output>) {
  using namespace platform::json;
  using O = Output;
  return tagged<O>(
      "Output", "kind", variant<solids::VolumeMesh>("pocket"), variant<solids::VolumeMesh>("stock"),
      variant<profiles::Extrusion>("profile"), variant<profiles::Extrusion>("profile_v2"),
      variant<solids::MeasuredMesh>("profile_many"), variant<solids::PrismMesh>("curve_prism"),
      variant<solids::MeasuredMesh>("profile_round"), variant<solids::RevolveMesh>("revolve"),
      variant<Solution>("sketch"), variant<solids::Solid>("solid"),
      variant<solids::Rounded>("rounded"), variant<solids::Mesh>("mesh"),
      struct_variant<O::Prism>("prism", "Prism", field("size_mm", &O::Prism::size_mm),
                               field("volume_mm3", &O::Prism::volume_mm3)),
      struct_variant<O::Preview>("preview", "Preview", field("points_mm", &O::Preview::points_mm)));
}

struct Job {
  Stamp stamp;
  Operation operation;
  friend bool operator==(const Job&, const Job&) = default;
};

constexpr auto json_shape(std::type_identity<Job>) {
  using namespace platform::json;
  return record<Job>("Job", field("stamp", &Job::stamp), field("operation", &Job::operation));
}

// A computed output or the failure kind that stopped the job.
struct Outcome : std::variant<Output, profiles::JobError> {
  using variant::variant;
  friend bool operator==(const Outcome& a, const Outcome& b) {
    return static_cast<const variant&>(a) == static_cast<const variant&>(b);
  }
};

constexpr auto json_shape(std::type_identity<Outcome>) {
  using namespace platform::json;
  return external<Outcome>("Outcome", variant<Output>("Ok"), variant<profiles::JobError>("Err"));
}

struct Reply {
  Stamp stamp;  // the stamp of the job answered, as it was read
  Outcome outcome;
  friend bool operator==(const Reply&, const Reply&) = default;
};

constexpr auto json_shape(std::type_identity<Reply>) {
  using namespace platform::json;
  return record<Reply>("Reply", field("stamp", &Reply::stamp), field("outcome", &Reply::outcome));
}

// The compact text of a job, an operation or a reply: no spaces, no final line feed.
[[nodiscard]] std::string write_job(const Job& job);
[[nodiscard]] std::string write_operation(const Operation& operation);
[[nodiscard]] std::string write_reply(const Reply& reply);

// Read one whole text (only white space may follow). The caller bounds the size (8 MiB).
[[nodiscard]] std::expected<Job, platform::JsonError> read_job(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<Job, platform::JsonError> read_job(std::string_view text);
[[nodiscard]] std::expected<Reply, platform::JsonError> read_reply(std::string_view text);
// The same reading with every tagged object read as held content (no one-pass path): the
// reference that the one-pass reading must agree with.
[[nodiscard]] std::expected<Reply, platform::JsonError> read_reply_held(std::string_view text);
// An output or a failure name on its own, by the reply's rules.
[[nodiscard]] std::expected<Output, platform::JsonError> read_output(std::string_view text);
[[nodiscard]] std::expected<profiles::JobError, platform::JsonError> read_failure(
    std::string_view text);
// An operation on its own (the worker's example command): a refusal found in its payload carries
// no position; one in the envelope or the syntax does.
[[nodiscard]] std::expected<Operation, platform::JsonError> read_operation(std::string_view text);

}  // namespace hv::jobs
