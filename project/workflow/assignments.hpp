// Creating a project, making ids, assigning parts and building work packets: pure functions on a
// `State` that the store runs under its lock.
//
// Errors, each a `ProjectError`:
// - `random_id`: `Invalid` "cannot generate a project or assignment ID" when the source fails.
// - `create_project`: the model's `validate_model` error (checked before the author), `Invalid`
//   "invalid author", or `random_id`'s error.
// - `assign_parts`: `Invalid` "invalid assignee"; `assignment_scope`'s errors ("select parts or
//   subassemblies", `MissingComponent`); `AlreadyAssigned` for reserved parts (even in parallel)
//   and, without the parallel flag, for parts of open tasks; `random_id`'s and `build_packet`'s
//   errors; `Invalid` "assignment exceeds packet size limit" for a packet text of 1 MiB or more.
//   A refusal leaves the state as it was.
// - `find_open_task`: `UnknownAssignment`.
// - `build_packet`: `Journal::find`'s errors for the base ("unknown revision", `History`, the
//   rebuilt model's validation error) and `check_fit`'s.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/random.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"

namespace hv::workflow {

// A packet's pretty text must be shorter than this.
inline constexpr std::size_t kPacketSizeLimit = 1048576;

// 16 bytes from the source read as a little-endian 128-bit number, in 32 lower-case hex digits:
// the bytes from the last to the first.
[[nodiscard]] std::expected<std::string, records::ProjectError> random_id(
    platform::RandomSource& random);

// A new state of version 2 whose journal holds one revision: parent none, by `author`, action
// `Create` with a fresh project id, and `model`.
[[nodiscard]] std::expected<records::State, records::ProjectError> create_project(
    std::string_view author, records::Model model, platform::RandomSource& random);

// Assigns the parts that `selection` covers to `assignee`: on success the state has a new open
// task (and earlier open tasks sharing a part, when `parallel` allowed it, name the new one in
// `later_overlaps`), and the result is the new assignment's packet.
[[nodiscard]] std::expected<records::Packet, records::ProjectError> assign_parts(
    records::State& state, std::string_view assignee, std::span<const std::string> selection,
    bool parallel, platform::RandomSource& random);

// The position in `state.tasks` of the first open task of the assignment `id`.
[[nodiscard]] std::expected<std::size_t, records::ProjectError> find_open_task(
    const records::State& state, std::string_view id);

// The packet of `assignment` as its base revision stands: version 1, the assignment, the
// interfaces of the base model's fits touching its parts (in fit order) and those parts (in
// component order).
[[nodiscard]] std::expected<records::Packet, records::ProjectError> build_packet(
    const records::State& state, const records::Assignment& assignment);

// The packet's pretty text, without the work file's final line feed.
[[nodiscard]] std::string packet_text(const records::Packet& packet);

}  // namespace hv::workflow
