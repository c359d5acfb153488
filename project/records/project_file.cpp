/*
 * Connects the record types of the project file to the shared JSON layer, in both directions. The
 * parse functions take a whole text, the deserialize functions take one value at a reader's
 * position, and the writers either return a compact string or write into the caller's writer. Keys
 * and their order come from each type's `json_shape`, so a change of format belongs there, not
 * here. `next_index_shape_pair` differs from the rest: it takes one step through an array per call
 * and leaves the loop to its caller.
 */
#include "project/records/project_file.hpp"

#include "project/records/internal/read_at.hpp"

namespace hv::records {

using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

std::expected<Envelope, JsonError> parse_current_envelope(std::span<const std::uint8_t> bytes) {
  return platform::read_json<Envelope>(bytes);
}

std::expected<Envelope, JsonError> parse_current_envelope(std::string_view text) {
  return platform::read_json<Envelope>(text);
}

std::expected<LegacyEnvelope, JsonError> parse_legacy_envelope(
    std::span<const std::uint8_t> bytes) {
  return platform::read_json<LegacyEnvelope>(bytes);
}

std::expected<LegacyEnvelope, JsonError> parse_legacy_envelope(std::string_view text) {
  return platform::read_json<LegacyEnvelope>(text);
}

std::expected<Envelope, JsonError> deserialize_envelope(JsonReader& reader) {
  return internal::read_at<Envelope>(reader);
}

std::expected<LegacyEnvelope, JsonError> deserialize_legacy_envelope(JsonReader& reader) {
  return internal::read_at<LegacyEnvelope>(reader);
}

std::expected<State, JsonError> deserialize_state(JsonReader& reader) {
  return internal::read_at<State>(reader);
}

std::expected<Legacy, JsonError> deserialize_legacy_state(JsonReader& reader) {
  return internal::read_at<Legacy>(reader);
}

std::expected<Journal, JsonError> deserialize_journal(JsonReader& reader) {
  return internal::read_at<Journal>(reader);
}

std::expected<Revision, JsonError> deserialize_revision(JsonReader& reader) {
  return internal::read_at<Revision>(reader);
}

std::expected<Record, JsonError> deserialize_record(JsonReader& reader) {
  return internal::read_at<Record>(reader);
}

std::expected<Previous, JsonError> deserialize_previous(JsonReader& reader) {
  return internal::read_at<Previous>(reader);
}

std::expected<Action, JsonError> deserialize_action(JsonReader& reader) {
  return internal::read_at<Action>(reader);
}

// The result has three outcomes: a refusal, a pair, or success holding an empty optional at the
// end of the array. For an array of two pairs, the first two calls return a pair each and the
// third returns the empty optional. The caller must stop there, as the closing bracket has been
// consumed.
std::expected<std::optional<UndoPair>, JsonError> next_index_shape_pair(JsonReader& reader) {
  bool more = false;
  if (!reader.next_element(more)) return std::unexpected(reader.error());
  if (!more) return std::nullopt;
  auto pair = internal::read_at<UndoPair>(reader);
  if (!pair) return std::unexpected(std::move(pair.error()));
  return std::optional<UndoPair>(std::move(*pair));
}

// Returns a finished string instead of taking a writer, so no caller's style can alter the text
// that a digest is made from.
std::string state_to_json(const State& state) { return platform::write_json_compact(state); }

std::string legacy_to_json(const Legacy& legacy) { return platform::write_json_compact(legacy); }

std::string record_to_json(const Record& record) { return platform::write_json_compact(record); }

void journal_to_json(JsonWriter& writer, const Journal& journal) {
  platform::write_json(writer, journal);
}

void revision_to_json(JsonWriter& writer, const Revision& revision) {
  platform::write_json(writer, revision);
}

void previous_to_json(JsonWriter& writer, const Previous& previous) {
  platform::write_json(writer, previous);
}

void action_to_json(JsonWriter& writer, const Action& action) {
  platform::write_json(writer, action);
}

}  // namespace hv::records
