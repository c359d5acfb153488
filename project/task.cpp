/*
 * Gives the task records plain named functions for reading and writing JSON, each a one-line
 * forward to a shared template. Records are read either from a JsonReader, with a JsonError on
 * failure, or from a JsonContent, with a string as the error; writing goes to a JsonWriter.
 * Nothing here names a field or keeps state.
 */
#include "project/task.hpp"

#include "project/internal/read_at.hpp"

namespace hv::project {

using platform::JsonContent;
using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

// In this group the type argument alone decides what is read, and the template's result is
// returned unchanged.
std::expected<Peer, JsonError> deserialize_peer(JsonReader& reader) {
  return internal::read_at<Peer>(reader);
}

std::expected<Assignment, JsonError> deserialize_assignment(JsonReader& reader) {
  return internal::read_at<Assignment>(reader);
}

std::expected<Status, JsonError> deserialize_status(JsonReader& reader) {
  return internal::read_at<Status>(reader);
}

std::expected<Task, JsonError> deserialize_task(JsonReader& reader) {
  return internal::read_at<Task>(reader);
}

std::expected<Contribution, JsonError> deserialize_contribution(JsonReader& reader) {
  return internal::read_at<Contribution>(reader);
}

std::expected<Reservation, JsonError> deserialize_reservation(JsonReader& reader) {
  return internal::read_at<Reservation>(reader);
}

std::expected<Draft, JsonError> deserialize_draft(JsonReader& reader) {
  return internal::read_at<Draft>(reader);
}

// Only Peer, Assignment and Contribution have this second form, which starts from a JsonContent
// instead of a reader.
std::expected<Peer, std::string> deserialize_peer_content(const JsonContent& content) {
  return platform::read_json_content<Peer>(content);
}

std::expected<Assignment, std::string> deserialize_assignment_content(const JsonContent& content) {
  return platform::read_json_content<Assignment>(content);
}

std::expected<Contribution, std::string> deserialize_contribution_content(
    const JsonContent& content) {
  return platform::read_json_content<Contribution>(content);
}

// The writers add to a writer the caller owns and return nothing, so a caller learns of no failure
// from the call itself.
void peer_to_json(JsonWriter& writer, const Peer& peer) { platform::write_json(writer, peer); }

void assignment_to_json(JsonWriter& writer, const Assignment& assignment) {
  platform::write_json(writer, assignment);
}

void status_to_json(JsonWriter& writer, const Status& status) {
  platform::write_json(writer, status);
}

void task_to_json(JsonWriter& writer, const Task& task) { platform::write_json(writer, task); }

void contribution_to_json(JsonWriter& writer, const Contribution& contribution) {
  platform::write_json(writer, contribution);
}

void reservation_to_json(JsonWriter& writer, const Reservation& reservation) {
  platform::write_json(writer, reservation);
}

void draft_to_json(JsonWriter& writer, const Draft& draft) { platform::write_json(writer, draft); }

}  // namespace hv::project
