// The records of "project.json": the `Envelope` (a checksum and the project `State`), the earlier
// `Legacy` state layout, and the history: a `Journal` of the head `Revision` (with its `Record`
// and full model) and the older revisions as `Previous` entries with undo pairs, each made by an
// `Action`.
//
// The file is the compact text of the envelope, nothing before or after it: `{"checksum":"`,
// the 64 digits in bytes 14 to 77, then `","state":` and the state. A `State` leaves out
// "reservations" and "drafts" while they are empty (and reads them as empty when missing); a
// `Record` writes "parent" as null when it has none (and reads it as none when missing or null).
// The in-memory flag `State::from_legacy` is never written and is false after reading.
//
// The readers check the JSON form only (keys, types, widths); the checksum, the version, the
// history links and the ids are the store's business. Their refusals are the record layer's
// texts (platform/json_record.hpp) followed by " at line L column C", for example
// "invalid length 2, expected struct State with 5 elements" or
// "invalid value: integer `65536`, expected u16". The writers do not fail.
#pragma once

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

#include "platform/json_record.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/task.hpp"

namespace hv::records {

// The four kinds of history action; named `Action::Merge` and so on through `Action` below.
namespace actions {

// The first revision of the project `project`.
struct Create {
  std::string project;
  friend bool operator==(const Create&, const Create&) = default;
};

// One returned work file accepted: the first three values of its review's contribution.
struct Merge {
  Assignment assignment;
  std::vector<Peer> later_overlaps;
  std::string proposal;
  friend bool operator==(const Merge&, const Merge&) = default;
};

// A combined review accepted, one contribution per return in the review's order.
struct MergeSet {
  std::vector<Contribution> returns;
  friend bool operator==(const MergeSet&, const MergeSet&) = default;
};

// The model of the earlier revision `from` brought back.
struct Restore {
  std::string from;
  friend bool operator==(const Restore&, const Restore&) = default;
};

}  // namespace actions

struct Action : std::variant<actions::Create, actions::Merge, actions::MergeSet, actions::Restore> {
  using Create = actions::Create;
  using Merge = actions::Merge;
  using MergeSet = actions::MergeSet;
  using Restore = actions::Restore;
  using variant::variant;

  friend bool operator==(const Action&, const Action&) = default;
};

// Tagged inside its object by "kind", written first.
constexpr auto json_shape(std::type_identity<Action>) {
  using namespace platform::json;
  using A = Action;
  return tagged<A>(
      "Action", "kind",
      struct_variant<A::Create>("create", "Create", field("project", &A::Create::project)),
      struct_variant<A::Merge>("merge", "Merge", field("assignment", &A::Merge::assignment),
                               field("later_overlaps", &A::Merge::later_overlaps),
                               field("proposal", &A::Merge::proposal)),
      struct_variant<A::MergeSet>("merge_set", "MergeSet", field("returns", &A::MergeSet::returns)),
      struct_variant<A::Restore>("restore", "Restore", field("from", &A::Restore::from)));
}

// The content of one revision; its id is the digest of this record's canonical text.
struct Record {
  std::optional<std::string> parent;  // none only for the first revision
  std::string by;
  Action action;
  Model model;
  friend bool operator==(const Record&, const Record&) = default;
};

constexpr auto json_shape(std::type_identity<Record>) {
  using namespace platform::json;
  return record<Record>("Record", field("parent", &Record::parent), field("by", &Record::by),
                        field("action", &Record::action), field("model", &Record::model));
}

struct Revision {
  std::string id;
  Record record;
  friend bool operator==(const Revision&, const Revision&) = default;
};

constexpr auto json_shape(std::type_identity<Revision>) {
  using namespace platform::json;
  return record<Revision>("Revision", field("id", &Revision::id),
                          field("record", &Revision::record));
}

// A component's position in the model's "components" list and the shape it had in the older
// revision; written as a two-value array.
using UndoPair = std::pair<std::uint64_t, Shape>;

// An older revision kept without its model: the model of the revision after it with every undo
// pair given back.
struct Previous {
  std::string id;
  std::string by;
  Action action;
  std::vector<UndoPair> undo;  // ascending positions
  friend bool operator==(const Previous&, const Previous&) = default;
};

constexpr auto json_shape(std::type_identity<Previous>) {
  using namespace platform::json;
  return record<Previous>("Previous", field("id", &Previous::id), field("by", &Previous::by),
                          field("action", &Previous::action), field("undo", &Previous::undo));
}

// The history: the head with its model, and the older revisions, oldest first. The operations
// on it are described in project/records/journal.hpp.
struct Journal {
  Revision head;
  std::vector<Previous> previous;

  // Makes `next` the head, the old head a `Previous` with its undo values; `History` with the
  // journal unchanged when `next` is not a child of the head changing only leaf dimensions.
  [[nodiscard]] std::expected<void, ProjectError> advance(Revision next);
  // The revision `id` with its whole model (the head itself, or a verified rebuilt copy).
  [[nodiscard]] std::expected<Revision, ProjectError> find(std::string_view id) const;
  // Every revision with its whole model, oldest first, the head last.
  [[nodiscard]] std::expected<std::vector<Revision>, ProjectError> snapshots() const;
  // Turns `current` into the revision recorded at `previous[index]` (index inside the list).
  [[nodiscard]] static std::expected<void, ProjectError> step_back(
      Revision& current, std::span<const Previous> previous, std::size_t index);

  friend bool operator==(const Journal&, const Journal&) = default;
};

constexpr auto json_shape(std::type_identity<Journal>) {
  using namespace platform::json;
  return record<Journal>("Journal", field("head", &Journal::head),
                         field("previous", &Journal::previous));
}

// The current state layout.
struct State {
  std::uint16_t version = 0;  // 2 in every file this system writes
  Journal history;
  std::vector<Task> tasks;
  std::vector<Reservation> reservations;
  std::vector<Draft> drafts;
  // Set only by converting a `Legacy` state: the next save keeps the old file. Never written.
  bool from_legacy = false;
  friend bool operator==(const State&, const State&) = default;
};

// The array form may end after "tasks" or after "reservations".
constexpr auto json_shape(std::type_identity<State>) {
  using namespace platform::json;
  return record<State>(
      "State", field("version", &State::version), field("history", &State::history),
      field("tasks", &State::tasks),
      field("reservations", &State::reservations).omit_when_empty().may_end_array(),
      field("drafts", &State::drafts).omit_when_empty().may_end_array());
}

// The earlier state layout: every revision whole, oldest first. Read from old files only.
struct Legacy {
  std::uint16_t version = 0;  // 1
  std::vector<Revision> history;
  std::vector<Task> tasks;
  friend bool operator==(const Legacy&, const Legacy&) = default;
};

constexpr auto json_shape(std::type_identity<Legacy>) {
  using namespace platform::json;
  return record<Legacy>("Legacy", field("version", &Legacy::version),
                        field("history", &Legacy::history), field("tasks", &Legacy::tasks));
}

// The whole content of "project.json" in the current layout.
struct Envelope {
  std::string checksum;  // the "state" digest of `state_to_json(state)`; compared by the store
  State state;
  friend bool operator==(const Envelope&, const Envelope&) = default;
};

constexpr auto json_shape(std::type_identity<Envelope>) {
  using namespace platform::json;
  return record<Envelope>("Envelope", field("checksum", &Envelope::checksum),
                          field("state", &Envelope::state));
}

// "project.json" of the earlier layout.
struct LegacyEnvelope {
  std::string checksum;  // the "state" digest of `legacy_to_json(state)`
  Legacy state;
  friend bool operator==(const LegacyEnvelope&, const LegacyEnvelope&) = default;
};

constexpr auto json_shape(std::type_identity<LegacyEnvelope>) {
  using namespace platform::json;
  return record<LegacyEnvelope>("Envelope", field("checksum", &LegacyEnvelope::checksum),
                                field("state", &LegacyEnvelope::state));
}

// The whole bytes of "project.json" as one envelope, then only white space. The store tries the
// current layout first and the legacy one only when that fails, reporting the first refusal.
[[nodiscard]] std::expected<Envelope, platform::JsonError> parse_current_envelope(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<Envelope, platform::JsonError> parse_current_envelope(
    std::string_view text);
[[nodiscard]] std::expected<LegacyEnvelope, platform::JsonError> parse_legacy_envelope(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<LegacyEnvelope, platform::JsonError> parse_legacy_envelope(
    std::string_view text);

// Each reads one record at the reader's position; the reader then stands after its value.
[[nodiscard]] std::expected<Envelope, platform::JsonError> deserialize_envelope(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<LegacyEnvelope, platform::JsonError> deserialize_legacy_envelope(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<State, platform::JsonError> deserialize_state(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Legacy, platform::JsonError> deserialize_legacy_state(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Journal, platform::JsonError> deserialize_journal(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Revision, platform::JsonError> deserialize_revision(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Record, platform::JsonError> deserialize_record(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Previous, platform::JsonError> deserialize_previous(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Action, platform::JsonError> deserialize_action(
    platform::JsonReader& reader);

// With the reader inside an "undo" array (after its opening bracket or after a pair): the next
// pair, or no value once the closing bracket has been read.
[[nodiscard]] std::expected<std::optional<UndoPair>, platform::JsonError> next_index_shape_pair(
    platform::JsonReader& reader);

// Canonical texts: the value of "state" in the file and the input of the "state" digest; the
// legacy state's (for its checksum only); a record's (the input of the "revision" digest).
[[nodiscard]] std::string state_to_json(const State& state);
[[nodiscard]] std::string legacy_to_json(const Legacy& legacy);
[[nodiscard]] std::string record_to_json(const Record& record);

// Each writes one record into the writer, in the writer's style.
void journal_to_json(platform::JsonWriter& writer, const Journal& journal);
void revision_to_json(platform::JsonWriter& writer, const Revision& revision);
void previous_to_json(platform::JsonWriter& writer, const Previous& previous);
void action_to_json(platform::JsonWriter& writer, const Action& action);

}  // namespace hv::records
