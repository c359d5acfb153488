// `ProjectError`: the one error value of the project model. It has 18 kinds in a fixed order
// (`ProjectErrorKind`), each with its own payload, and one display text (`message()`) that the
// collaboration screens and the assembly preview show unchanged.
//
// Inside messages, texts and ids stand quoted (platform/quoted.hpp), lists as [a, b], sets and
// maps in key order as {a, b} and {k: v}, pairs as (a, b) and records as Name { f: v, g: w }.
// Nothing here fails.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/file.hpp"
#include "platform/json_reader.hpp"
#include "project/records/model.hpp"

namespace hv::records {

class ProjectError;

// A part that the head and a proposal both changed, away from the base: the part's id and the
// three shape digests (64 lower-case hex digits each).
struct Conflict {
  std::string id;
  std::string base;
  std::string head;
  std::string proposal;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};

// A part whose dimensions differ between the base, the head and the proposed result.
struct Difference {
  std::string id;
  Shape base;
  Shape head;
  Shape proposed;
  friend bool operator==(const Difference&, const Difference&) = default;
};

enum class ProjectErrorKind : std::uint8_t {
  layout_invalid,
  too_many_occurrences,
  io,
  invalid_json,
  invalid,
  missing_component,
  cycle,
  invalid_dimensions,
  clearance,
  already_assigned,
  out_of_scope,
  divergent,
  blocked,
  unknown_assignment,
  stale_approval,
  part_changed,
  fit_changed,
  history,
};

// The payloads, one per kind, in the order of `ProjectErrorKind`.
namespace errors {

struct LayoutInvalid {
  std::string assembly;  // the assembly whose layout group is at fault
  std::string reason;
  friend bool operator==(const LayoutInvalid&, const LayoutInvalid&) = default;
};
struct TooManyOccurrences {
  std::uint64_t count = 0;
  friend bool operator==(const TooManyOccurrences&, const TooManyOccurrences&) = default;
};
// With `file`, the message names it and ends with `next`, what the user can do about it.
struct Io {
  explicit Io(platform::FileError error, std::string file = {}, std::string next = {})
      : error(error), file(std::move(file)), next(std::move(next)) {}
  platform::FileError error;
  std::string file;  // the path at fault; empty for the bare "project I/O: " and the words
  std::string next;
  friend bool operator==(const Io&, const Io&) = default;
};
struct InvalidJson {
  platform::JsonError error;
  friend bool operator==(const InvalidJson&, const InvalidJson&) = default;
};
struct Invalid {
  std::string message;  // one of the fixed texts, shown alone
  friend bool operator==(const Invalid&, const Invalid&) = default;
};
struct MissingComponent {
  std::string id;
  friend bool operator==(const MissingComponent&, const MissingComponent&) = default;
};
struct Cycle {
  std::string id;
  friend bool operator==(const Cycle&, const Cycle&) = default;
};
struct InvalidDimensions {
  std::string id;
  friend bool operator==(const InvalidDimensions&, const InvalidDimensions&) = default;
};
struct Clearance {
  std::string pin;
  std::uint32_t pin_um = 0;
  std::string plate;
  std::uint32_t bore_um = 0;
  std::uint32_t min_um = 0;
  friend bool operator==(const Clearance&, const Clearance&) = default;
};
struct AlreadyAssigned {
  std::vector<std::pair<std::string, std::string>> parts;  // (part id, assignee id)
  friend bool operator==(const AlreadyAssigned&, const AlreadyAssigned&) = default;
};
struct OutOfScope {
  std::set<std::string> parts;
  friend bool operator==(const OutOfScope&, const OutOfScope&) = default;
};
struct Divergent {
  std::vector<Conflict> conflicts;
  friend bool operator==(const Divergent&, const Divergent&) = default;
};
// Owns its cause: copying a `Blocked` copies the cause too.
struct Blocked {
  std::vector<Difference> dimensions;
  std::unique_ptr<ProjectError> cause;  // never null
  std::set<std::string> affected_assemblies;
  std::map<std::string, std::string> contributors;  // part id to assignee id

  Blocked(std::vector<Difference> dimensions, ProjectError cause,
          std::set<std::string> affected_assemblies,
          std::map<std::string, std::string> contributors);
  Blocked(const Blocked& other);
  Blocked(Blocked&&) noexcept = default;
  Blocked& operator=(const Blocked& other);
  Blocked& operator=(Blocked&&) noexcept = default;
  ~Blocked();
  friend bool operator==(const Blocked& a, const Blocked& b);
};
struct UnknownAssignment {
  friend bool operator==(const UnknownAssignment&, const UnknownAssignment&) = default;
};
struct StaleApproval {
  friend bool operator==(const StaleApproval&, const StaleApproval&) = default;
};
struct PartChanged {
  friend bool operator==(const PartChanged&, const PartChanged&) = default;
};
struct FitChanged {
  friend bool operator==(const FitChanged&, const FitChanged&) = default;
};
struct History {
  friend bool operator==(const History&, const History&) = default;
};

}  // namespace errors

class ProjectError {
 public:
  using LayoutInvalid = errors::LayoutInvalid;
  using TooManyOccurrences = errors::TooManyOccurrences;
  using Io = errors::Io;
  using InvalidJson = errors::InvalidJson;
  using Invalid = errors::Invalid;
  using MissingComponent = errors::MissingComponent;
  using Cycle = errors::Cycle;
  using InvalidDimensions = errors::InvalidDimensions;
  using Clearance = errors::Clearance;
  using AlreadyAssigned = errors::AlreadyAssigned;
  using OutOfScope = errors::OutOfScope;
  using Divergent = errors::Divergent;
  using Blocked = errors::Blocked;
  using UnknownAssignment = errors::UnknownAssignment;
  using StaleApproval = errors::StaleApproval;
  using PartChanged = errors::PartChanged;
  using FitChanged = errors::FitChanged;
  using History = errors::History;

  using Payload =
      std::variant<LayoutInvalid, TooManyOccurrences, Io, InvalidJson, Invalid, MissingComponent,
                   Cycle, InvalidDimensions, Clearance, AlreadyAssigned, OutOfScope, Divergent,
                   Blocked, UnknownAssignment, StaleApproval, PartChanged, FitChanged, History>;

  template <class P>
    requires std::is_constructible_v<Payload, P&&>
  ProjectError(P&& payload) : payload_(std::forward<P>(payload)) {}  // NOLINT: implicit

  [[nodiscard]] ProjectErrorKind kind() const noexcept {
    return static_cast<ProjectErrorKind>(payload_.index());
  }
  // The payload of kind P, or nullptr when the error is of another kind.
  template <class P>
  [[nodiscard]] const P* get_if() const noexcept {
    return std::get_if<P>(&payload_);
  }

  // The display text.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const ProjectError&, const ProjectError&) = default;

 private:
  Payload payload_;
};

// `Invalid` with one of the fixed texts.
[[nodiscard]] inline ProjectError invalid_error(std::string message) {
  return ProjectError::Invalid{std::move(message)};
}

}  // namespace hv::records
