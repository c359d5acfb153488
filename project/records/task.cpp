/*
 * Gives the task records plain functions over the shared JSON layer, with the rules for each type
 * coming from its json_shape in the header. Reading from text goes through internal::read_at and
 * fails with a JsonError. Reading from held content goes through platform::read_json_content and
 * fails with a bare string.
 */
#include "project/records/task.hpp"

#include "project/records/internal/read_at.hpp"

namespace hv::records {

using platform::JsonContent;
using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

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

std::expected<Reservation, JsonError> deserialize_reservation(JsonReader& reader) {
  return internal::read_at<Reservation>(reader);
}

std::expected<Draft, JsonError> deserialize_draft(JsonReader& reader) {
  return internal::read_at<Draft>(reader);
}

// The error carries no position, because content is already detached from the text; a tagged
// reader that calls this adds the " at line L column C" itself.
std::expected<Peer, std::string> deserialize_peer_content(const JsonContent& content) {
  return platform::read_json_content<Peer>(content);
}

std::expected<Assignment, std::string> deserialize_assignment_content(const JsonContent& content) {
  return platform::read_json_content<Assignment>(content);
}

// Contribution has only this content reader here, with no counterpart taking a JsonReader.
std::expected<Contribution, std::string> deserialize_contribution_content(
    const JsonContent& content) {
  return platform::read_json_content<Contribution>(content);
}

void reservation_to_json(JsonWriter& writer, const Reservation& reservation) {
  platform::write_json(writer, reservation);
}

void draft_to_json(JsonWriter& writer, const Draft& draft) { platform::write_json(writer, draft); }

}  // namespace hv::records
