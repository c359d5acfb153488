/*
 * Translates project store errors into the refusals the window receives, and turns each refusal
 * into one display sentence. A blocked result is flattened into plain view records, so the refusal
 * keeps its own copies and the store's error can go away. The functions share no state, and the
 * text is built only from what the refusal carries.
 */
#include "workbench/collaboration/service_types.hpp"

#include <fmt/format.h>

#include "platform/overloaded.hpp"
#include "workbench/collaboration/internal/joined.hpp"

namespace hv::collaboration {
namespace {

using internal::joined;
using platform::Overloaded;

// Requires `blocked.cause` to be set, as it is dereferenced unchecked. The reason is the cause's
// bare message; `collab_error_text` adds the "Blocked: " prefix.
BlockedView blocked_view(const records::ProjectError::Blocked& blocked) {
  BlockedView view;
  view.reason = blocked.cause->message();
  // Any other cause leaves `clearance` empty. The fields are filled by position, so swapping two
  // of the three numbers would still compile.
  if (const auto* c = blocked.cause->get_if<records::ProjectError::Clearance>()) {
    view.clearance = ClearanceError{c->pin, c->plate, c->pin_um, c->bore_um, c->min_um};
  }
  view.parents.assign(blocked.affected_assemblies.begin(), blocked.affected_assemblies.end());
  for (const auto& d : blocked.dimensions) {
    view.changes.push_back({d.id, d.base, d.head, d.proposed});
  }
  view.contributors.assign(blocked.contributors.begin(), blocked.contributors.end());
  return view;
}

}  // namespace

// There is no catch-all branch, so a new `CollabError` variant fails to compile until it has a
// text here. Every branch must return `std::string`, hence the wrapped literals.
std::string collab_error_text(const CollabError& error) {
  return std::visit(
      Overloaded{
          [](const errors::NotConfigured& e) { return e.text; },
          [](const errors::File& e) { return e.text; },
          [](const errors::Exists& e) {
            return fmt::format(
                "{} already exists. Files are never overwritten: choose a new name.", e.path);
          },
          [](const errors::WrongAssignment& e) {
            return fmt::format(
                "This file is the return for assignment {} ({}), not the selected assignment "
                "{}{}. Select that task to review it.",
                e.returned, e.returned_assignee, e.selected,
                e.selected_assignee ? " (" + *e.selected_assignee + ")" : std::string());
          },
          [](const errors::Overlap& e) {
            // A single part ("pin", "agent-1") gives "Already assigned: pin (held by agent-1)."
            return fmt::format("Already assigned: {}.", joined(e.parts, [](const auto& p) {
                                 return fmt::format("{} (held by {})", p.first, p.second);
                               }));
          },
          [](const errors::Conflict& e) {
            return fmt::format("Divergent edits to {}.",
                               joined(e.conflicts, [](const ConflictView& c) { return c.id; }));
          },
          [](const errors::Blocked& e) { return "Blocked: " + e.view.reason; },
          [](const errors::StaleTicket&) {
            // The text is fixed; what moved is only in the refusal's `view`.
            return std::string(
                "The approval no longer matches the current head, reviewer and proposed result. "
                "Review again.");
          },
          [](const errors::Ticket&) {
            return std::string("Unknown, revoked, modified or already merged assignment.");
          },
          [](const errors::Scope& e) {
            return fmt::format("Out of scope, missing, duplicate or changed definitions: {}.",
                               joined(e.ids, [](const std::string& id) { return id; }));
          },
          [](const errors::Refused& e) { return e.text; },
          [](const errors::Busy&) { return std::string("Another project request is running."); },
      },
      error);
}

CollabError project_error_to_collab(const records::ProjectError& error) {
  using E = records::ProjectError;
  if (const auto* e = error.get_if<E::AlreadyAssigned>()) {
    return errors::Overlap{e->parts};
  }
  if (const auto* e = error.get_if<E::OutOfScope>()) {
    // Nothing sorts here: `ids` keeps the order of `parts`.
    return errors::Scope{{e->parts.begin(), e->parts.end()}};
  }
  if (const auto* e = error.get_if<E::Divergent>()) {
    errors::Conflict out;
    for (const auto& c : e->conflicts) out.conflicts.push_back({c.id, c.base, c.head, c.proposal});
    return out;
  }
  if (const auto* e = error.get_if<E::Blocked>()) {
    return errors::Blocked{blocked_view(*e)};
  }
  if (error.get_if<E::UnknownAssignment>() != nullptr) {
    return errors::Ticket{};
  }
  // A project error kind not tested above ends here without a compile error, keeping its message
  // but no structured details.
  return errors::Refused{error.message()};
}

}  // namespace hv::collaboration
