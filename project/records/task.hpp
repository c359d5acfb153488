// Task and assignment records: which parts were handed to whom (`Assignment`), how one
// assignment names another (`Peer`), where each assignment stands (`Task` with its `Status`), one
// approved return of a combined merge (`Contribution`), and reserved work (`Reservation`,
// `Draft`). The project file holds them in compact form, work files in pretty form.
//
// Every key is always written and required on reading; lists keep their order and their
// repeats, except `Reservation::parts`, a set written in ascending byte order. A `Status` "open"
// or "revoked" drops any other member of its object. The readers check the JSON form only
// (ids, labels and parts are the project model's business). Refusals are the record layer's
// texts (platform/json_record.hpp) followed by " at line L column C", for example
// "unknown field `head`, expected `revision`"; the content readers give the text alone. The
// writers write into a JsonWriter in its style and do not fail.
#pragma once

#include <expected>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/json_record.hpp"
#include "project/records/model.hpp"

namespace hv::records {

// Another assignment, named by its id and assignee.
struct Peer {
  std::string id;
  std::string assignee;
  friend bool operator==(const Peer&, const Peer&) = default;
};

constexpr auto json_shape(std::type_identity<Peer>) {
  using namespace platform::json;
  return record<Peer>("Peer", field("id", &Peer::id), field("assignee", &Peer::assignee));
}

struct Assignment {
  std::string id;
  std::string base;  // the head revision's id when the assignment was made
  std::string assignee;
  std::vector<std::string> parts;
  std::vector<std::string> affected_assemblies;
  std::vector<Peer> parallel_with;  // open assignments sharing a part, when assigned in parallel
  friend bool operator==(const Assignment&, const Assignment&) = default;
};

constexpr auto json_shape(std::type_identity<Assignment>) {
  using namespace platform::json;
  using A = Assignment;
  return record<A>("Assignment", field("id", &A::id), field("base", &A::base),
                   field("assignee", &A::assignee), field("parts", &A::parts),
                   field("affected_assemblies", &A::affected_assemblies),
                   field("parallel_with", &A::parallel_with));
}

// The four kinds of status; named `Status::Merged` and so on through `Status` below.
namespace statuses {

// Waiting for the assignee's return.
struct Open {
  friend bool operator==(const Open&, const Open&) = default;
};

// Withdrawn by the owner.
struct Revoked {
  friend bool operator==(const Revoked&, const Revoked&) = default;
};

// An approved return made the revision `revision`.
struct Merged {
  std::string revision;
  friend bool operator==(const Merged&, const Merged&) = default;
};

// An approved return that the head already held: closed with a receipt, no revision made.
struct AlreadyCurrent {
  std::string head;
  std::string by;
  std::string proposal;
  std::string approval;
  friend bool operator==(const AlreadyCurrent&, const AlreadyCurrent&) = default;
};

}  // namespace statuses

struct Status
    : std::variant<statuses::Open, statuses::Revoked, statuses::Merged, statuses::AlreadyCurrent> {
  using Open = statuses::Open;
  using Revoked = statuses::Revoked;
  using Merged = statuses::Merged;
  using AlreadyCurrent = statuses::AlreadyCurrent;
  using variant::variant;

  friend bool operator==(const Status&, const Status&) = default;
};

// Tagged inside its object by "kind", written first.
constexpr auto json_shape(std::type_identity<Status>) {
  using namespace platform::json;
  using S = Status;
  return tagged<S>(
      "Status", "kind", unit_variant<S::Open>("open"), unit_variant<S::Revoked>("revoked"),
      struct_variant<S::Merged>("merged", "Merged", field("revision", &S::Merged::revision)),
      struct_variant<S::AlreadyCurrent>(
          "already_current", "AlreadyCurrent", field("head", &S::AlreadyCurrent::head),
          field("by", &S::AlreadyCurrent::by), field("proposal", &S::AlreadyCurrent::proposal),
          field("approval", &S::AlreadyCurrent::approval)));
}

struct Task {
  Assignment assignment;
  std::vector<Peer> later_overlaps;  // later parallel assignments, in the order they were made
  Status status;
  friend bool operator==(const Task&, const Task&) = default;
};

constexpr auto json_shape(std::type_identity<Task>) {
  using namespace platform::json;
  return record<Task>("Task", field("assignment", &Task::assignment),
                      field("later_overlaps", &Task::later_overlaps),
                      field("status", &Task::status));
}

// One approved return of a combined merge.
struct Contribution {
  Assignment assignment;
  std::vector<Peer> later_overlaps;
  std::string proposal;
  std::vector<std::string> changed_parts;
  bool already_current = false;
  friend bool operator==(const Contribution&, const Contribution&) = default;
};

constexpr auto json_shape(std::type_identity<Contribution>) {
  using namespace platform::json;
  using C = Contribution;
  return record<C>("Contribution", field("assignment", &C::assignment),
                   field("later_overlaps", &C::later_overlaps), field("proposal", &C::proposal),
                   field("changed_parts", &C::changed_parts),
                   field("already_current", &C::already_current));
}

// Parts held for one assignee before any of them is handed out.
struct Reservation {
  std::string id;
  std::string assignee;
  std::set<std::string> parts;  // ascending byte order, each once
  friend bool operator==(const Reservation&, const Reservation&) = default;
};

constexpr auto json_shape(std::type_identity<Reservation>) {
  using namespace platform::json;
  using R = Reservation;
  return record<R>("Reservation", field("id", &R::id), field("assignee", &R::assignee),
                   field("parts", &R::parts));
}

// The first draft of one reserved part, kept under the assignment recorded for it.
struct Draft {
  std::string ticket;
  Shape shape;
  friend bool operator==(const Draft&, const Draft&) = default;
};

constexpr auto json_shape(std::type_identity<Draft>) {
  using namespace platform::json;
  return record<Draft>("Draft", field("ticket", &Draft::ticket), field("shape", &Draft::shape));
}

// Each reads one record at the reader's position; the reader then stands after its value.
[[nodiscard]] std::expected<Peer, platform::JsonError> deserialize_peer(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Assignment, platform::JsonError> deserialize_assignment(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Status, platform::JsonError> deserialize_status(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Task, platform::JsonError> deserialize_task(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Reservation, platform::JsonError> deserialize_reservation(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Draft, platform::JsonError> deserialize_draft(
    platform::JsonReader& reader);

// Each reads one record from the held members of a tagged object (its tag set aside), by the
// same rules; an array with values to spare is refused as "invalid length N, expected M elements
// in sequence".
[[nodiscard]] std::expected<Peer, std::string> deserialize_peer_content(
    const platform::JsonContent& content);
[[nodiscard]] std::expected<Assignment, std::string> deserialize_assignment_content(
    const platform::JsonContent& content);
[[nodiscard]] std::expected<Contribution, std::string> deserialize_contribution_content(
    const platform::JsonContent& content);

// Each writes one record into the writer, in the writer's style.
void reservation_to_json(platform::JsonWriter& writer, const Reservation& reservation);
void draft_to_json(platform::JsonWriter& writer, const Draft& draft);

}  // namespace hv::records
