/*
 * Turns returned packets, or a restore of an older revision, into a proposal against the head,
 * commits it on approval, and opens tasks from first drafts. review gathers pairs of base and
 * proposed values by component id, merges them three ways with the head, validates the whole
 * result and digests the record. approve keeps nothing from an earlier review: it runs review
 * again, compares digests, advances the history and then closes the tasks. start_draft edits a
 * copy of the state and hands it back with the packet, so a refusal leaves the caller's state
 * alone.
 */
#include "project/workflow/review.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "curves/identifier.hpp"
#include "platform/check.hpp"
#include "project/records/collection_steps.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/validation.hpp"
#include "project/workflow/assignments.hpp"

namespace hv::workflow {

namespace {

template <class T>
std::unexpected<records::ProjectError> fail(T payload) {
  return std::unexpected(records::ProjectError(std::move(payload)));
}

// Component id to (the value the proposal started from, the proposed value).
using ProposalMap = std::map<std::string, std::pair<records::Shape, records::Shape>, std::less<>>;

// take_return fills all three members for packets. A restore fills only the map, so bases must not
// be read for one.
struct Returns {
  ProposalMap map;
  std::vector<ReturnBase> bases;
  std::vector<records::Contribution> contributions;
};

// Checks one returned packet against its open task and the packet it was issued with, and adds
// its parts to the review's map.
std::expected<void, records::ProjectError> take_return(const records::State& state,
                                                       const records::ShapesById& head,
                                                       const records::Packet& returned,
                                                       Returns& out) {
  // The match is on the whole assignment, not just its id, so a packet whose assignment differs in
  // any compared field is treated as unknown, as is one whose task is no longer open.
  const records::Task* task = nullptr;
  for (const records::Task& t : state.tasks) {
    if (std::holds_alternative<records::Status::Open>(t.status) &&
        t.assignment == returned.assignment) {
      task = &t;
      break;
    }
  }
  if (task == nullptr || returned.version != 1)
    return fail(records::ProjectError::UnknownAssignment{});
  // The packet is rebuilt from the state, so the values and interfaces compared below do not
  // depend on what the return says about itself.
  auto issued = build_packet(state, task->assignment);
  if (!issued) return std::unexpected(std::move(issued.error()));
  if (returned.interfaces != issued->interfaces) {
    return std::unexpected(records::invalid_error("assignment interfaces are read-only"));
  }

  // A checklist of the issued ids. Each returned part strikes its id off, so a repeated id is no
  // longer found and counts as an offender, as do ids left at the end. With b and q issued and b
  // returned twice, the offenders are b and q.
  std::map<std::string_view, std::size_t> kinds;
  for (const records::Component& c : issued->parts) kinds.emplace(c.id, c.shape.index());
  std::set<std::string> offenders;
  std::map<std::string_view, const records::Shape*> proposed;
  for (const records::Component& c : returned.parts) {
    const auto found = kinds.find(c.id);
    if (found == kinds.end() || found->second != c.shape.index()) offenders.insert(c.id);
    if (found != kinds.end()) kinds.erase(found);
    proposed.emplace(c.id, &c.shape);
  }
  for (const auto& [id, kind] : kinds) offenders.emplace(id);
  if (!offenders.empty()) return fail(records::ProjectError::OutOfScope{std::move(offenders)});

  std::vector<std::string> changed;
  // Stays true only if each changed value is already the head's. With base 10 and proposed 12, a
  // head of 12 keeps it true and a head of 10 clears it.
  bool already_current = true;
  for (const records::Component& c : issued->parts) {
    // at() cannot throw here: with no offenders, every issued id was returned.
    const records::Shape& p = *proposed.at(c.id);
    if (p == c.shape) continue;
    changed.push_back(c.id);
    const auto in_head = head.find(c.id);
    if (in_head == head.end() || *in_head->second != p) already_current = false;
  }
  if (changed.empty()) return std::unexpected(records::invalid_error("no proposed changes"));

  // Unchanged parts are entered too, so two returns that share a part are refused even when
  // neither of them changed it.
  for (const records::Component& c : issued->parts) {
    if (!out.map.emplace(c.id, std::pair(c.shape, *proposed.at(c.id))).second) {
      return std::unexpected(
          records::invalid_error("duplicate or overlapping assignment in combined review"));
    }
  }
  out.bases.push_back({task->assignment.id, task->assignment.base, issued->interfaces});
  out.contributions.push_back({returned.assignment, task->later_overlaps,
                               records::proposal_digest(returned), std::move(changed),
                               already_current});
  return {};
}

// The changed members of `base` to `proposed` that no proposed interface checks, as "id.member".
void add_unchecked(const records::Difference& d, const std::set<std::string>& checked_pins,
                   const std::set<std::string>& checked_plates, std::vector<std::string>& out) {
  const platform::JsonValue b = records::shape_to_value(d.base);
  const platform::JsonValue p = records::shape_to_value(d.proposed);
  for (const auto& [name, value] : p.as_object()) {  // held in name order
    // A member that the base lacks counts as changed.
    const platform::JsonValue* before = b.find(name);
    if (before != nullptr && *before == value) continue;
    // Only these two members can be covered by a fit, and only on the matching side of it. Any
    // other changed member, such as width_um, is listed even when the part is in a fit.
    if (name == "bore_um" && checked_plates.contains(d.id)) continue;
    if (name == "diameter_um" && checked_pins.contains(d.id)) continue;
    out.push_back(d.id + "." + name);
  }
}

}  // namespace

// Leaves the state unchanged and stops at the first kind of refusal: bad returns come before
// conflicts, then an empty change, then a merged model that fails validation. Conflicts are
// gathered for all parts before they are reported.
std::expected<Review, records::ProjectError> review(const records::State& state,
                                                    std::string_view reviewer,
                                                    const ReviewRequest& request) {
  if (!curves::is_valid_id(reviewer))
    return std::unexpected(records::invalid_error("invalid reviewer"));
  const records::Revision& head = state.history.head;
  const records::Model& head_model = head.record.model;

  Returns returns;
  records::Action action;
  if (const auto* restore = std::get_if<ReviewRequest::Restore>(&request)) {
    auto found = state.history.find(restore->revision);
    if (!found) return std::unexpected(std::move(found.error()));
    const auto& older = found->record.model.components;
    HV_CHECK(older.size() == head_model.components.size(),
             "every revision of a journal has the head's components");
    // Components are paired by position, and the check above compares only the counts, so this
    // relies on revisions keeping the same component order. The head's value serves as the base,
    // which means a restore can never conflict in the merge below.
    for (std::size_t i = 0; i < older.size(); ++i) {
      const records::Component& h = head_model.components[i];
      returns.map.emplace(h.id, std::pair(h.shape, older[i].shape));
    }
    action = records::Action::Restore{restore->revision};
  } else {
    std::vector<const records::Packet*> packets;
    if (const auto* single = std::get_if<ReviewRequest::Single>(&request)) {
      packets.push_back(&single->packet);
    } else {
      const auto& combined = std::get<ReviewRequest::Combined>(request).packets;
      if (combined.size() < 2 || combined.size() > kMaxCombinedReturns) {
        return std::unexpected(
            records::invalid_error("select 2\u201332 returns for combined review"));
      }
      for (const records::Packet& p : combined) packets.push_back(&p);
    }
    // Sorting by assignment id makes the contributions, and so the approval digest, independent of
    // the order in which the caller listed the packets.
    std::stable_sort(packets.begin(), packets.end(),
                     [](const records::Packet* a, const records::Packet* b) {
                       return a->assignment.id < b->assignment.id;
                     });
    const records::ShapesById head_shapes = records::shapes_by_id(head_model);
    for (const records::Packet* p : packets) {
      auto taken = take_return(state, head_shapes, *p, returns);
      if (!taken) return std::unexpected(std::move(taken.error()));
    }
    if (std::holds_alternative<ReviewRequest::Single>(request)) {
      HV_CHECK(returns.contributions.size() == 1, "a single review has one contribution");
      records::Contribution& c = returns.contributions.front();
      action = records::Action::Merge{c.assignment, c.later_overlaps, c.proposal};
    } else {
      // Copied, not moved, because a validation failure below still reads the contributions to
      // name who changed what.
      action = records::Action::MergeSet{returns.contributions};
    }
  }

  // Starts from the head, so parts outside the returns, and parts returned unchanged, keep the
  // head's values.
  records::Model merged = head_model;
  std::vector<records::Difference> differences;
  std::vector<records::Conflict> conflicts;
  for (records::Component& c : merged.components) {
    const auto found = returns.map.find(c.id);
    if (found == returns.map.end()) continue;
    const auto& [b, p] = found->second;
    if (p == b) continue;
    // The head may still hold the base value or already hold the proposed one. With base 10 and
    // proposed 12, a head of 10 or 12 is accepted, while 11 is a conflict because someone else's
    // change would be overwritten.
    if (c.shape == b || c.shape == p) {
      differences.push_back({c.id, b, c.shape, p});
      c.shape = p;
    } else {
      conflicts.push_back({c.id, records::shape_digest(b), records::shape_digest(c.shape),
                           records::shape_digest(p)});
    }
  }
  if (!conflicts.empty()) return fail(records::ProjectError::Divergent{std::move(conflicts)});
  // A restore whose values all equal the head's ends here; a packet with no change was already
  // refused in take_return.
  if (differences.empty()) return std::unexpected(records::invalid_error("no proposed changes"));

  const std::set<std::string> changed =
      records::collect_texts(differences, &records::Difference::id);

  Review out;
  if (std::holds_alternative<records::Action::Restore>(action)) {
    auto interfaces = records::interfaces_for_parts(head_model, changed);
    if (!interfaces) return std::unexpected(std::move(interfaces.error()));
    out.base_interfaces = std::move(*interfaces);
  } else {
    // front() is valid because this branch has at least one return: one for a single review, two
    // or more for a combined one.
    const std::string& first_base = returns.bases.front().base;
    const bool one_base = std::all_of(returns.bases.begin(), returns.bases.end(),
                                      [&](const ReturnBase& r) { return r.base == first_base; });
    if (one_base && first_base == head.id) {
      auto interfaces = records::interfaces_for_parts(head_model, changed);
      if (!interfaces) return std::unexpected(std::move(interfaces.error()));
      out.base_interfaces = std::move(*interfaces);
    } else if (one_base) {
      auto base = state.history.find(first_base);
      if (!base) return std::unexpected(std::move(base.error()));
      auto interfaces = records::interfaces_for_parts(base->record.model, changed);
      if (!interfaces) return std::unexpected(std::move(interfaces.error()));
      out.base_interfaces = std::move(*interfaces);
    } else {
      // With different bases there is no one set of base interfaces, so each return's own issued
      // interfaces are passed on instead.
      out.returns = std::move(returns.bases);
    }
  }
  // Computed before validation because the Blocked error carries it as well.
  out.affected_assemblies = records::find_affected_assemblies(head_model, changed);

  // The merged model is checked as a whole, so returns that are each valid alone can be blocked
  // together, for example when one widens a pin and another narrows its bore.
  auto valid = records::validate_model(merged);
  if (!valid) {
    // Filled only for a combined review; for a single return or a restore the error carries an
    // empty map.
    std::map<std::string, std::string> contributors;
    if (std::holds_alternative<ReviewRequest::Combined>(request)) {
      for (const records::Contribution& c : returns.contributions) {
        for (const std::string& id : c.changed_parts) {
          contributors.insert_or_assign(id, c.assignment.assignee);
        }
      }
    }
    return fail(records::ProjectError::Blocked(std::move(differences), std::move(valid.error()),
                                               std::move(out.affected_assemblies),
                                               std::move(contributors)));
  }

  // The proposed interfaces cover every part of the merged model, while the head and base
  // interfaces cover only the changed parts.
  const std::set<std::string> all_ids =
      records::collect_texts(merged.components, &records::Component::id);
  auto proposed_interfaces = records::interfaces_for_parts(merged, all_ids);
  if (!proposed_interfaces) return std::unexpected(std::move(proposed_interfaces.error()));
  const std::set<std::string> checked_pins = records::collect_texts(
      *proposed_interfaces,
      [](const records::Interface& i) -> const std::string& { return i.fit.pin; });
  const std::set<std::string> checked_plates = records::collect_texts(
      *proposed_interfaces,
      [](const records::Interface& i) -> const std::string& { return i.fit.plate; });
  for (const records::Difference& d : differences) {
    add_unchecked(d, checked_pins, checked_plates, out.unchecked);
  }

  auto head_interfaces = records::interfaces_for_parts(head_model, changed);
  if (!head_interfaces) return std::unexpected(std::move(head_interfaces.error()));

  // True when every proposed value is already in the head. The differences are still not empty
  // then, because the merge also records parts whose head value equals the proposal.
  out.identical = merged == head_model;
  out.head = head.id;
  out.reviewer = std::string(reviewer);
  out.differences = std::move(differences);
  out.head_interfaces = std::move(*head_interfaces);
  out.proposed_interfaces = std::move(*proposed_interfaces);
  out.note = std::string(kReviewNote);
  // Must copy before the next statement moves the model into the record.
  if (std::holds_alternative<ReviewRequest::Combined>(request)) out.merged_model = merged;
  // The record names the head it builds on and the reviewer, so an approval digest stops matching
  // once the head moves or another reviewer presents it.
  records::Record record{head.id, std::string(reviewer), action, std::move(merged)};
  out.approval = records::record_digest(
      out.identical ? records::DigestKind::identical : records::DigestKind::revision, record);
  out.action = std::move(action);
  // The approval digest doubles as the id of the proposed revision, which is the id approve passes
  // to the history.
  out.proposed = {out.approval, std::move(record)};
  return out;
}

std::expected<void, records::ProjectError> close_task(records::State& state,
                                                      const ApprovalContext& context,
                                                      std::string_view assignment,
                                                      std::string_view proposal,
                                                      bool already_current) {
  // Looked up first, so a failure returns before the drafts or the status change. The result is an
  // index into state.tasks.
  auto task = find_open_task(state, assignment);
  if (!task) return std::unexpected(std::move(task.error()));
  std::erase_if(state.drafts, [&](const records::Draft& d) { return d.ticket == assignment; });
  records::Status& status = state.tasks[*task].status;
  // A return whose values were already in the head is recorded against that head and approval;
  // otherwise the status names the revision that merged it. One combined approval can produce
  // both.
  if (already_current) {
    status = records::Status::AlreadyCurrent{context.head, context.reviewer, std::string(proposal),
                                             context.approval};
  } else {
    status = records::Status::Merged{context.revision};
  }
  return {};
}

std::expected<std::string, records::ProjectError> approve(records::State& state,
                                                          std::string_view reviewer,
                                                          const ReviewRequest& request,
                                                          std::string_view approval) {
  auto reviewed = review(state, reviewer, request);
  if (!reviewed) return std::unexpected(std::move(reviewed.error()));
  // Stale means that the fresh review, made from the current state, no longer yields the digest
  // the caller approved.
  if (reviewed->approval != approval) return fail(records::ProjectError::StaleApproval{});

  struct Closing {
    std::string assignment;
    std::string proposal;
    bool already_current;
  };
  // A restore matches neither branch below, so it advances the history without closing a task.
  std::vector<Closing> closings;
  if (const auto* merge = std::get_if<records::Action::Merge>(&reviewed->action)) {
    closings.push_back({merge->assignment.id, merge->proposal, reviewed->identical});
  } else if (const auto* set = std::get_if<records::Action::MergeSet>(&reviewed->action)) {
    for (const records::Contribution& c : set->returns) {
      closings.push_back({c.assignment.id, c.proposal, c.already_current});
    }
  }
  // Every task to close is looked up, and the head advanced, before the first task changes, so a
  // refusal leaves the state as it was.
  for (const Closing& c : closings) {
    auto task = find_open_task(state, c.assignment);
    if (!task) return std::unexpected(std::move(task.error()));
  }
  // Filled before the advance, since proposed is moved there and its id could not be relied on
  // afterwards.
  const ApprovalContext context{reviewed->head, std::string(reviewer), reviewed->approval,
                                reviewed->proposed.id};
  // An identical proposal adds no revision; its task is still closed, and the id returned at the
  // end is that of the existing head.
  if (!reviewed->identical) {
    auto advanced = state.history.advance(std::move(reviewed->proposed));
    if (!advanced) return std::unexpected(std::move(advanced.error()));
  }
  for (const Closing& c : closings) {
    auto closed = close_task(state, context, c.assignment, c.proposal, c.already_current);
    HV_CHECK(closed.has_value(), "a task found open before the approval is still open");
  }
  return state.history.head.id;
}

std::expected<DraftStart, records::ProjectError> start_draft(
    const records::State& state, std::string_view reservation, std::string_view part,
    std::string_view from, const records::Shape& draft, platform::RandomSource& random) {
  const auto held =
      std::find_if(state.reservations.begin(), state.reservations.end(),
                   [&](const records::Reservation& r) { return r.id == reservation; });
  // An unknown reservation and a part it does not hold give the same error. A reserved part may
  // also be absent from the model, which is reported separately below.
  if (held == state.reservations.end()) return fail(records::ProjectError::UnknownAssignment{});
  const std::string id(part);
  if (!held->parts.contains(id)) return fail(records::ProjectError::UnknownAssignment{});

  const records::Model& head_model = state.history.head.record.model;
  const records::ShapesById head_shapes = records::shapes_by_id(head_model);
  const auto in_head = head_shapes.find(id);
  if (in_head == head_shapes.end()) return fail(records::ProjectError::MissingComponent{id});
  const records::Shape& current = *in_head->second;

  // A draft begun on an older revision is allowed only if neither the part nor its interfaces
  // differ from the head. Comparing the part alone is not enough: a plate can be unchanged while
  // the pin in its bore went from 5990 to 5995.
  if (from != state.history.head.id) {
    auto seen = state.history.find(from);
    if (!seen) return std::unexpected(std::move(seen.error()));
    const records::ShapesById seen_shapes = records::shapes_by_id(seen->record.model);
    const auto in_seen = seen_shapes.find(id);
    if (in_seen == seen_shapes.end()) return fail(records::ProjectError::MissingComponent{id});
    if (*in_seen->second != current) return fail(records::ProjectError::PartChanged{});
    const std::set<std::string> just{id};
    auto seen_fits = records::interfaces_for_parts(seen->record.model, just);
    if (!seen_fits) return std::unexpected(std::move(seen_fits.error()));
    auto head_fits = records::interfaces_for_parts(head_model, just);
    if (!head_fits) return std::unexpected(std::move(head_fits.error()));
    if (*seen_fits != *head_fits) return fail(records::ProjectError::FitChanged{});
  }

  // The draft must differ from the head's value, keep the same kind of shape and have valid
  // dimensions; one message covers all three.
  if (draft == current || draft.index() != current.index() ||
      !records::shape_dimensions_valid(draft)) {
    return std::unexpected(records::invalid_error("change a valid dimension before starting work"));
  }

  DraftStart out{state, {}};
  // `held` points into the caller's state, so its position is used to reach the same entry in the
  // copy. The position holds only until the erase_if below, which may shift entries.
  const auto at = static_cast<std::size_t>(held - state.reservations.begin());
  out.state.reservations[at].parts.erase(id);
  std::erase_if(out.state.reservations,
                [](const records::Reservation& r) { return r.parts.empty(); });
  const std::string assignee = held->assignee;
  auto packet = assign_parts(out.state, assignee, std::span(&id, 1), false, random);
  if (!packet) return std::unexpected(std::move(packet.error()));
  HV_CHECK(packet->parts.size() == 1, "a draft's packet holds its one part");
  // The draft replaces the value only in the packet. The task's base keeps the old value, which is
  // how review later sees the draft as a change.
  packet->parts.front().shape = draft;
  // Measured after the draft is in place, since its digits change the length. A text of exactly
  // kPacketSizeLimit bytes is refused too, and returning here discards the copy with its new task.
  if (packet_text(*packet).size() >= kPacketSizeLimit) {
    return std::unexpected(records::invalid_error("first draft exceeds packet size limit"));
  }
  // The id is read before the packet is moved out below. close_task later finds the draft by this
  // id and removes it.
  out.state.drafts.push_back({packet->assignment.id, draft});
  out.packet = std::move(*packet);
  return out;
}

}  // namespace hv::workflow
