/*
 * Creates a project's first state and hands out parts of the head model as assignments. Assigning
 * works out the scope, checks it against reservations and open tasks, builds the packet, and only
 * then changes the state. A packet is derived from an assignment and the model of its base
 * revision, so it can also be built after the head has moved on. Randomness comes from the
 * caller's source, and failures come back as ProjectError values.
 */
#include "project/assignments.hpp"

#include <array>
#include <optional>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "curves/identifier.hpp"
#include "platform/json_record.hpp"
#include "project/digest.hpp"
#include "project/journal.hpp"
#include "project/validation.hpp"

namespace hv::project {

// Gives 32 lowercase hex digits for 16 random bytes, written from the last byte to the first:
// bytes 01, 02 up to 10 become "100f" and so on down to "01".
std::expected<std::string, ProjectError> random_id(platform::RandomSource& random) {
  std::array<std::uint8_t, 16> bytes{};
  if (!random.fill(bytes)) {
    return std::unexpected(invalid_error("cannot generate a project or assignment ID"));
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  // The test runs before the decrement, so the unsigned index visits 15 down to 0 and never wraps
  // inside the body.
  for (std::size_t i = bytes.size(); i-- > 0;) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xf];
  }
  return out;
}

std::expected<State, ProjectError> create_project(std::string_view author, Model model,
                                                  platform::RandomSource& random) {
  // The model and author are checked before an ID is drawn, so refused input takes nothing from
  // the random source.
  auto valid = validate_model(model);
  if (!valid) return std::unexpected(std::move(valid.error()));
  if (!curves::is_valid_id(author)) return std::unexpected(invalid_error("invalid author"));
  auto project = random_id(random);
  if (!project) return std::unexpected(std::move(project.error()));
  Record record{std::nullopt, std::string(author), Action::Create{std::move(*project)},
                std::move(model)};
  // The revision's ID is computed from the complete record, so this has to happen before the next
  // line moves the record away.
  std::string id = record_digest(DigestKind::revision, record);
  return State{2, Journal{Revision{std::move(id), std::move(record)}, {}}, {}, {}, {}, false};
}

// The parallel flag waives only the conflict with open tasks; a reserved part refuses the
// assignment either way.
std::expected<Packet, ProjectError> assign_parts(State& state, std::string_view assignee,
                                                 std::span<const std::string> selection,
                                                 bool parallel, platform::RandomSource& random) {
  if (!curves::is_valid_id(assignee)) return std::unexpected(invalid_error("invalid assignee"));
  const Model& head_model = state.history.head.record.model;
  auto scope = assignment_scope(head_model, selection);
  if (!scope) return std::unexpected(std::move(scope.error()));

  // All conflicts are gathered before refusing, so the error lists each reserved part with its
  // holder rather than just the first one found.
  ProjectError::AlreadyAssigned reserved;
  for (const auto& reservation : state.reservations) {
    for (const auto& part : *scope) {
      if (reservation.parts.contains(part)) reserved.parts.emplace_back(part, reservation.assignee);
    }
  }
  if (!reserved.parts.empty()) return std::unexpected(std::move(reserved));

  ProjectError::AlreadyAssigned held;
  std::vector<Peer> peers;
  for (const auto& task : state.tasks) {
    if (!std::holds_alternative<Status::Open>(task.status)) continue;
    bool overlaps = false;
    for (const auto& part : task.assignment.parts) {
      if (!scope->contains(part)) continue;
      // With a scope of a, b and c and an open task on b and c, held gets two entries but peers
      // only one for that task.
      held.parts.emplace_back(part, task.assignment.assignee);
      overlaps = true;
    }
    if (overlaps) peers.push_back({task.assignment.id, task.assignment.assignee});
  }
  if (!parallel && !held.parts.empty()) return std::unexpected(std::move(held));

  auto id = random_id(random);
  if (!id) return std::unexpected(std::move(id.error()));
  const std::set<std::string> affected = find_affected_assemblies(head_model, *scope);
  // The peers are copied, not moved, because the loops below still walk them.
  Assignment assignment{std::move(*id),
                        state.history.head.id,
                        std::string(assignee),
                        {scope->begin(), scope->end()},
                        {affected.begin(), affected.end()},
                        peers};
  auto packet = build_packet(state, assignment);
  if (!packet) return std::unexpected(std::move(packet.error()));
  // The limit applies to the pretty-printed text, and a packet of exactly the limit is refused
  // too.
  if (packet_text(*packet).size() >= kPacketSizeLimit) {
    return std::unexpected(invalid_error("assignment exceeds packet size limit"));
  }

  // Every lookup comes before the first change, so a refusal leaves the state whole.
  std::vector<std::size_t> overlapped;
  overlapped.reserve(peers.size());
  for (const auto& peer : peers) {
    auto task = find_open_task(state, peer.id);
    if (!task) return std::unexpected(std::move(task.error()));
    overlapped.push_back(*task);
  }
  // Earlier overlapping tasks learn of the new one here, while the new assignment lists them as
  // its peers, so both sides know of the overlap.
  for (const std::size_t task : overlapped) {
    state.tasks[task].later_overlaps.push_back({assignment.id, assignment.assignee});
  }
  // The assignment is moved last, since the loop above still reads its ID and assignee.
  state.tasks.push_back({std::move(assignment), {}, Status::Open{}});
  return packet;
}

// Returns an index into the tasks. A task that exists but is no longer open gives the same error
// as an unknown ID.
std::expected<std::size_t, ProjectError> find_open_task(const State& state, std::string_view id) {
  for (std::size_t i = 0; i < state.tasks.size(); ++i) {
    const Task& task = state.tasks[i];
    if (task.assignment.id == id && std::holds_alternative<Status::Open>(task.status)) return i;
  }
  return std::unexpected(ProjectError(ProjectError::UnknownAssignment{}));
}

std::expected<Packet, ProjectError> build_packet(const State& state,
                                                 const Assignment& assignment) {
  // The head needs no rebuilding: use it in place rather than copy its model.
  std::optional<Revision> rebuilt;
  // Points either into the state or into the rebuilt revision, which is declared outside the
  // branch so that it lives as long as this pointer is used.
  const Model* base_model = &state.history.head.record.model;
  if (assignment.base != state.history.head.id) {
    auto base = state.history.find(assignment.base);
    if (!base) return std::unexpected(std::move(base.error()));
    rebuilt = std::move(*base);
    base_model = &rebuilt->record.model;
  }
  const Model& model = *base_model;
  const std::set<std::string> parts(assignment.parts.begin(), assignment.parts.end());
  auto interfaces = interfaces_for_parts(model, parts);
  if (!interfaces) return std::unexpected(std::move(interfaces.error()));
  Packet packet{1, assignment, std::move(*interfaces), {}};
  // Walking the model, not the assignment, puts the parts in the model's component order.
  for (const auto& c : model.components) {
    if (parts.contains(c.id)) packet.parts.push_back(c);
  }
  return packet;
}

// The size limit in assign_parts is measured on this text, so a change of format shifts what fits.
std::string packet_text(const Packet& packet) { return platform::write_json_pretty(packet); }

}  // namespace hv::project
