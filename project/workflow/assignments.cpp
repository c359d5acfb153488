/*
 * Works on a project state in memory, with no file access or locking of its own. create_project
 * builds the first state, and assign_parts is the one function here that changes an existing
 * state. It resolves the selection, collects conflicts, builds and measures the packet with
 * build_packet and packet_text, and only then records the task. Ids come from random_id, so the
 * caller's random source decides them.
 */
#include "project/workflow/assignments.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "curves/identifier.hpp"
#include "platform/json_record.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/validation.hpp"

namespace hv::workflow {

std::expected<std::string, records::ProjectError> random_id(platform::RandomSource& random) {
  std::array<std::uint8_t, 16> bytes{};
  if (!random.fill(bytes)) {
    return std::unexpected(records::invalid_error("cannot generate a project or assignment ID"));
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  // The index is unsigned, so the test and decrement are joined to stop after 0 without wrapping.
  // Within a byte the high half comes first: 0xa0 gives "a0".
  for (std::size_t i = bytes.size(); i-- > 0;) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xf];
  }
  return out;
}

std::expected<records::State, records::ProjectError> create_project(
    std::string_view author, records::Model model, platform::RandomSource& random) {
  auto valid = records::validate_model(model);
  if (!valid) return std::unexpected(std::move(valid.error()));
  if (!curves::is_valid_id(author))
    return std::unexpected(records::invalid_error("invalid author"));
  auto project = random_id(random);
  if (!project) return std::unexpected(std::move(project.error()));
  records::Record record{std::nullopt, std::string(author),
                         records::Action::Create{std::move(*project)}, std::move(model)};
  // The digest must be taken before the record is moved into the journal below. It covers the
  // random project id, so equal authors and models still give different revision ids.
  std::string id = records::record_digest(records::DigestKind::revision, record);
  return records::State{
      2,    records::Journal{records::Revision{std::move(id), std::move(record)}, {}}, {}, {}, {},
      false};
}

std::expected<records::Packet, records::ProjectError> assign_parts(
    records::State& state, std::string_view assignee, std::span<const std::string> selection,
    bool parallel, platform::RandomSource& random) {
  if (!curves::is_valid_id(assignee))
    return std::unexpected(records::invalid_error("invalid assignee"));
  // A reference into the state. It stays valid to the end because this function changes the tasks
  // but never the history.
  const records::Model& head_model = state.history.head.record.model;
  auto scope = records::assignment_scope(head_model, selection);
  if (!scope) return std::unexpected(std::move(scope.error()));

  records::ProjectError::AlreadyAssigned reserved;
  for (const auto& reservation : state.reservations) {
    for (const auto& part : *scope) {
      if (reservation.parts.contains(part)) reserved.parts.emplace_back(part, reservation.assignee);
    }
  }
  if (!reserved.parts.empty()) return std::unexpected(std::move(reserved));

  // held gets one entry per shared part, peers one per overlapping task. If an open task of alice
  // has p and q and both are selected, held has two entries and peers has one.
  records::ProjectError::AlreadyAssigned held;
  std::vector<records::Peer> peers;
  for (const auto& task : state.tasks) {
    // Merged and revoked tasks no longer hold their parts.
    if (!std::holds_alternative<records::Status::Open>(task.status)) continue;
    bool overlaps = false;
    for (const auto& part : task.assignment.parts) {
      if (!scope->contains(part)) continue;
      held.parts.emplace_back(part, task.assignment.assignee);
      overlaps = true;
    }
    if (overlaps) peers.push_back({task.assignment.id, task.assignment.assignee});
  }
  if (!parallel && !held.parts.empty()) return std::unexpected(std::move(held));

  auto id = random_id(random);
  if (!id) return std::unexpected(std::move(id.error()));
  const std::set<std::string> affected = records::find_affected_assemblies(head_model, *scope);
  // The base is the current head. peers is copied rather than moved because the lookups below
  // still read it, and the parts are listed in the scope's own order.
  records::Assignment assignment{std::move(*id),
                                 state.history.head.id,
                                 std::string(assignee),
                                 {scope->begin(), scope->end()},
                                 {affected.begin(), affected.end()},
                                 peers};
  auto packet = build_packet(state, assignment);
  if (!packet) return std::unexpected(std::move(packet.error()));
  // Measured on the finished packet, with its id and peers filled in, because those add to the
  // text too.
  if (packet_text(*packet).size() >= kPacketSizeLimit) {
    return std::unexpected(records::invalid_error("assignment exceeds packet size limit"));
  }

  // Every lookup comes before the first change, so a refusal leaves the state whole.
  std::vector<std::size_t> overlapped;
  overlapped.reserve(peers.size());
  for (const auto& peer : peers) {
    auto task = find_open_task(state, peer.id);
    if (!task) return std::unexpected(std::move(task.error()));
    overlapped.push_back(*task);
  }
  for (const std::size_t task : overlapped) {
    // Reads the new assignment's id and assignee, so it must run before the push below moves the
    // assignment away.
    state.tasks[task].later_overlaps.push_back({assignment.id, assignment.assignee});
  }
  state.tasks.push_back({std::move(assignment), {}, records::Status::Open{}});
  return packet;
}

// Returns a position rather than a pointer, which stays usable when the task list grows. A closed
// task gives the same error as an id that never existed.
std::expected<std::size_t, records::ProjectError> find_open_task(const records::State& state,
                                                                 std::string_view id) {
  for (std::size_t i = 0; i < state.tasks.size(); ++i) {
    const records::Task& task = state.tasks[i];
    if (task.assignment.id == id && std::holds_alternative<records::Status::Open>(task.status))
      return i;
  }
  return std::unexpected(records::ProjectError(records::ProjectError::UnknownAssignment{}));
}

std::expected<records::Packet, records::ProjectError> build_packet(
    const records::State& state, const records::Assignment& assignment) {
  // The head needs no rebuilding: use it in place rather than copy its model.
  std::optional<records::Revision> rebuilt;
  const records::Model* base_model = &state.history.head.record.model;
  // An assignment made before the head moved needs its base looked up in the journal, so later
  // revisions do not leak into its packet.
  if (assignment.base != state.history.head.id) {
    auto base = state.history.find(assignment.base);
    if (!base) return std::unexpected(std::move(base.error()));
    rebuilt = std::move(*base);
    // Set only after the move, so that it points into rebuilt, which lives until the function
    // returns.
    base_model = &rebuilt->record.model;
  }
  const records::Model& model = *base_model;
  const std::set<std::string> parts(assignment.parts.begin(), assignment.parts.end());
  auto interfaces = records::interfaces_for_parts(model, parts);
  if (!interfaces) return std::unexpected(std::move(interfaces.error()));
  records::Packet packet{1, assignment, std::move(*interfaces), {}};
  for (const auto& c : model.components) {
    if (parts.contains(c.id)) packet.parts.push_back(c);
  }
  return packet;
}

std::string packet_text(const records::Packet& packet) {
  return platform::write_json_pretty(packet);
}

}  // namespace hv::workflow
