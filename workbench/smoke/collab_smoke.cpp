/*
 * Plays a scripted collaboration session as a state machine that advances by one pass at a time.
 * Each pass of run_collab_smoke either waits for the busy client, or handles the reply to the
 * current step and at once sends the next request. The step counter, the awaiting flag and the
 * report lines live in CollabSmokeRun, while the replies are read from the client's own fields.
 * After the approval, finish_collab_smoke checks the reloaded project, and the later steps publish
 * it and open a copy. The debug helpers spell out an unexpected refusal for the failure line.
 */
#include "workbench/smoke/collab_smoke.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/file.hpp"
#include "platform/overloaded.hpp"
#include "project/exchange/exchange_sync.hpp"
#include "project/exchange/git.hpp"
#include "project/records/debug_form.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/micrometre_text.hpp"
#include "workbench/ui/short_id.hpp"

namespace hv::smoke {
namespace {

namespace collab = collaboration;
using platform::Overloaded;
using ui::format_um_as_mm;
using ui::short_id;

// The highest step that is sent. Its reply ends the run whether it passes or fails, so the counter
// never moves past it.
constexpr std::uint64_t kLastStep = 12;
// Has a name of its own because a refusal is the wanted answer here. A step added after it would
// raise kLastStep but not this one.
constexpr std::uint64_t kPublishAgainStep = 12;

constexpr std::string_view kExchangeFolder = "exchange.git";
constexpr std::string_view kCopyFolder = "hinge-copy";

// Publishing, opening the copy and the fsck check all get their link here, so they work on the
// same repository even when a test names another one.
exchange::ExchangeLink exchange_of(const CollabSmokeRun& run) {
  if (run.exchange) return *run.exchange;
  return {platform::join_path(run.folder, kExchangeFolder), {}, {}};
}

// The exchange repository's folder on this computer: the local folder, or the folder of an ssh
// address (the smoke run's ssh exchange is on the loopback host).
std::string exchange_repository(const CollabSmokeRun& run) {
  const exchange::ExchangeLink link = exchange_of(run);
  // Only a location that parses as an ssh address is reduced to its path. One that does not parse,
  // or is of another kind, is used as written.
  auto location = exchange::parse_exchange_location(link.location);
  if (location) {
    if (const auto* ssh = std::get_if<exchange::SshAddress>(&location->where)) return ssh->path;
  }
  return link.location;
}

// What `git fsck --full` in the exchange had to say: nothing when it found nothing.
std::string exchange_fsck(const std::string& folder) {
  // An empty result means the check passed, and any other result is the failure text for the run.
  // Output counts as a failure even when git itself succeeds.
  auto said = exchange::run_git(folder, {"fsck", "--full"}, "");
  if (!said) return fmt::format("git fsck --full on the exchange: {}", said.error().message());
  if (!said->empty()) return fmt::format("git fsck --full on the exchange printed: {}", *said);
  return {};
}

// What handling a reply decided.
enum class Handled : std::uint8_t { next, repeat, ended };

std::string in_folder(const CollabSmokeRun& run, std::string_view name) {
  return platform::join_path(run.folder, name);
}

// Compares element by element without touching the disk: "a//b" equals "a/b", but "a/./b" does
// not, and links are not followed.
bool same_path(std::string_view a, std::string_view b) {
  return std::filesystem::path(a) == std::filesystem::path(b);
}

std::string debug_texts(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  // The texts are quoted here, before debug_list joins them as finished items.
  for (const std::string& t : texts) quoted.push_back(records::debug_text(t));
  return records::debug_list(quoted);
}

std::string debug_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> items;
  items.reserve(pairs.size());
  for (const auto& [a, b] : pairs) {
    items.push_back(fmt::format("({}, {})", records::debug_text(a), records::debug_text(b)));
  }
  return records::debug_list(items);
}

// Quotes inside the optional, so an absent text and an empty one stay different in the output.
std::string debug_optional_text(const std::optional<std::string>& text) {
  return records::debug_optional(text ? std::optional(records::debug_text(*text)) : std::nullopt);
}

std::string clearance_debug(const collab::ClearanceError& c) {
  // The printed name is this literal and does not follow the C++ type's name, so renaming the type
  // leaves the output as it is.
  return records::DebugRecord("ClearanceFailure")
      .field("pin", records::debug_text(c.pin))
      .field("plate", records::debug_text(c.plate))
      .field("pin_um", fmt::format("{}", c.pin_um))
      .field("bore_um", fmt::format("{}", c.bore_um))
      .field("min_um", fmt::format("{}", c.min_um))
      .text();
}

// The optional clearance is formatted only when there is one. A block for another reason still
// prints the field, as an absent value.
std::string blocked_debug(const collab::BlockedView& view) {
  std::vector<std::string> changes;
  for (const collab::ChangeView& c : view.changes) {
    changes.push_back(records::DebugRecord("ChangeView")
                          .field("id", records::debug_text(c.id))
                          .field("base", records::shape_diagnostic(c.base))
                          .field("head", records::shape_diagnostic(c.head))
                          .field("proposed", records::shape_diagnostic(c.proposed))
                          .text());
  }
  return records::DebugRecord("BlockedView")
      .field("reason", records::debug_text(view.reason))
      .field("clearance",
             records::debug_optional(
                 view.clearance ? std::optional(clearance_debug(*view.clearance)) : std::nullopt))
      .field("parents", debug_texts(view.parents))
      .field("changes", records::debug_list(changes))
      .field("contributors", debug_pairs(view.contributors))
      .text();
}

std::string error_debug(const collab::CollabError& error) {
  namespace e = collab::errors;
  using records::debug_text;
  using records::DebugRecord;
  // There is no catch-all handler, so a new kind of error does not compile until it gets a form
  // here. Every handler must return std::string, which is why the two errors without fields build
  // one from their name.
  return std::visit(
      Overloaded{
          [](const e::NotConfigured& x) {
            return DebugRecord("NotConfigured").field("text", debug_text(x.text)).text();
          },
          [](const e::File& x) {
            return DebugRecord("File").field("text", debug_text(x.text)).text();
          },
          [](const e::Exists& x) {
            return DebugRecord("Exists").field("path", debug_text(x.path)).text();
          },
          [](const e::WrongAssignment& x) {
            return DebugRecord("WrongAssignment")
                .field("selected", debug_text(x.selected))
                .field("selected_assignee", debug_optional_text(x.selected_assignee))
                .field("returned", debug_text(x.returned))
                .field("returned_assignee", debug_text(x.returned_assignee))
                .text();
          },
          [](const e::Overlap& x) {
            return DebugRecord("Overlap").field("parts", debug_pairs(x.parts)).text();
          },
          [](const e::Conflict& x) {
            std::vector<std::string> items;
            for (const collab::ConflictView& c : x.conflicts) {
              items.push_back(DebugRecord("ConflictView")
                                  .field("id", debug_text(c.id))
                                  .field("base", debug_text(c.base))
                                  .field("head", debug_text(c.head))
                                  .field("proposal", debug_text(c.proposal))
                                  .text());
            }
            return DebugRecord("Conflict").field("conflicts", records::debug_list(items)).text();
          },
          [](const e::Blocked& x) {
            return DebugRecord("Blocked").field("view", blocked_debug(x.view)).text();
          },
          [](const e::StaleTicket& x) {
            return DebugRecord("StaleTicket")
                .field("view", DebugRecord("StaleView")
                                   .field("reviewed_head", debug_text(x.view.reviewed_head))
                                   .field("current_head", debug_optional_text(x.view.current_head))
                                   .field("changed_files", debug_texts(x.view.changed_files))
                                   .text())
                .text();
          },
          [](const e::Ticket&) { return std::string("Ticket"); },
          [](const e::Scope& x) {
            return DebugRecord("Scope").field("ids", debug_texts(x.ids)).text();
          },
          [](const e::Refused& x) {
            return DebugRecord("Refused").field("text", debug_text(x.text)).text();
          },
          [](const e::Busy&) { return std::string("Busy"); },
      },
      error);
}

// "leaf-fixed 0.2 mm": the fit's plate and its gap, the bore less the pin.
std::string gap_text(const records::Interface& interface) {
  // The smaller value is always taken from the larger and the minus sign is added as text, so the
  // subtraction cannot go below zero. A bore of 8200 µm with a pin of 8000 µm gives 0.2, and the
  // two swapped give -0.2.
  const std::string gap = interface.bore_um >= interface.pin_um
                              ? format_um_as_mm(interface.bore_um - interface.pin_um)
                              : fmt::format("-{}", format_um_as_mm(interface.pin_um - interface.bore_um));
  return fmt::format("{} {} mm", interface.fit.plate, gap);
}

bool is_combined_merge(const records::Action& action) {
  return std::holds_alternative<records::Action::MergeSet>(action);
}

// The reply of `run.request`, taken by the client (and the reload after it).
Handled handle_reply(CollabSmokeRun& run, collab::CollabUi& client) {
  // The result tells run_collab_smoke what to do. "next" moves the counter on and sends the
  // following request. "repeat" keeps the step, and since awaiting is already cleared, the next
  // pass sends the same request again. "ended" requires run.ended to be set first, because that is
  // what the caller returns.
  switch (run.request) {
    case 1: {
      // This answers the creation sent by step 0. The view comes from the reload, and the revision
      // list must not be empty because back() is read below.
      if (!client.view || client.view->revisions.empty()) {
        run.ended = fail_smoke_run(run.lines, "the project did not load");
        return Handled::ended;
      }
      push_text_line(run.lines, fmt::format("created {} at revision {} from {}",
                                            client.project.value_or(std::string()),
                                            short_id(client.view->revisions.back().id), run.model));
      return Handled::next;
    }
    case 2:
    case 3: {
      // Without a written packet the assignment is asked for again on the next pass.
      if (!client.written) return Handled::repeat;
      const records::Packet& packet = client.written->packet;
      push_text_line(run.lines,
                     fmt::format("assigned {} to {} \u2192 {} ({} read-only interfaces disclosed)",
                                 fmt::join(packet.assignment.parts, ", "),
                                 packet.assignment.assignee, client.written->path,
                                 packet.interfaces.size()));
      // Step 6 needs this id to select the pin's task and to hand in its proposal. The leaves are
      // only returned by file path, so their id is not kept.
      if (run.request == 2) run.pin_assignment = packet.assignment.id;
      return Handled::next;
    }
    case 4:
    case 5:
      push_text_line(run.lines, fmt::format("contributor: {}", client.status.value_or(std::string())));
      return Handled::next;
    case 6: {
      // Here the refusal is the expected result: the 8 mm pin is returned while the plates at the
      // head still have their old bores. run_collab_smoke therefore lets an error through at this
      // step.
      const auto* blocked =
          client.last_error ? std::get_if<collab::errors::Blocked>(&*client.last_error) : nullptr;
      if (blocked != nullptr && blocked->view.clearance) {
        const collab::ClearanceError& c = *blocked->view.clearance;
        push_text_line(run.lines,
                       fmt::format("pin alone blocked: pin {} mm in {} ({} mm bore) needs at least "
                                   "{} mm clearance",
                                   format_um_as_mm(c.pin_um), c.plate, format_um_as_mm(c.bore_um),
                                   format_um_as_mm(c.min_um)));
        // Must come after the line is written, since c refers into last_error. An error left
        // standing could be taken for a failure of step 7.
        client.clear_last_error();
        return Handled::next;
      }
      // Blocked, but not for clearance: the return is asked for again. Only an answer that is no
      // block at all ends the run.
      if (blocked != nullptr) return Handled::repeat;
      run.ended = fail_smoke_run(
          run.lines, fmt::format("the pin alone was not blocked: {}", collab_error_debug(client.last_error)));
      return Handled::ended;
    }
    case 7: {
      if (!client.review) return Handled::repeat;
      const collab::ReviewView& review = *client.review;
      // A review of one proposal would not show that the pin and the bores land together, so
      // another kind fails the run.
      if (!std::holds_alternative<collab::review_kinds::Combined>(review.kind)) {
        run.ended = fail_smoke_run(run.lines, "not a combined review");
        return Handled::ended;
      }
      std::vector<std::string> gaps;
      for (const records::Interface& interface : review.result_interfaces)
        gaps.push_back(gap_text(interface));
      push_text_line(run.lines,
                     fmt::format("combined review: {} changes, clearances {}, unchecked {}, approval {}",
                                 review.changes.size(), fmt::join(gaps, ", "),
                                 debug_texts(review.unchecked), short_id(review.ticket)));
      return Handled::next;
    }
    case 8: {
      // The lines are moved into the check and taken back afterwards, because a pass at this point
      // is not the end of the run: publishing still follows.
      SmokeOutcome outcome = finish_collab_smoke(client.view, std::move(run.lines));
      run.lines = std::move(outcome.lines);
      if (!outcome.passed) {
        run.ended = SmokeOutcome{false, std::move(run.lines)};
        return Handled::ended;
      }
      // The ids are noted now, in store order, as the yardstick for the copy opened in step 11.
      run.published.clear();
      for (const records::Revision& r : client.view->revisions) run.published.push_back(r.id);
      return Handled::next;
    }
    case 9: {
      // The client keeps the plan, and step 10 confirms it without passing it again.
      if (!client.publication_plan) return Handled::repeat;
      const exchange::PublicationPlan& plan = client.publication_plan->plan;
      push_text_line(run.lines,
                     fmt::format("publication planned: {} revisions to {}; local head {}, {}; "
                                 "actors {}",
                                 plan.revisions, plan.repository, short_id(plan.head),
                                 plan.tip ? "exchange tip " + short_id(*plan.tip)
                                          : std::string("a new exchange"),
                                 fmt::join(plan.labels, ", ")));
      return Handled::next;
    }
    case 10:
      push_text_line(run.lines, fmt::format("exchange: {}", client.status.value_or(std::string())));
      return Handled::next;
    case 11: {
      // The window opens the new folder and loads it; the run waits for that.
      if (!client.project || !same_path(*client.project, in_folder(run, kCopyFolder)) ||
          !client.view) {
        // Setting the flag again makes the next pass come back to this check. With "repeat" alone,
        // send_request would ask a second time to open the exchange into the same folder.
        run.awaiting = true;
        return Handled::repeat;
      }
      std::vector<std::string> ids;
      for (const records::Revision& r : client.view->revisions) ids.push_back(r.id);
      // Compares number, ids and order together, so a copy with the same revisions in another
      // order fails too.
      if (ids != run.published) {
        run.ended = fail_smoke_run(
            run.lines, fmt::format("the project opened from the exchange holds {} other revisions",
                                   ids.size()));
        return Handled::ended;
      }
      push_text_line(run.lines,
                     fmt::format("opened from the exchange: the same {} revisions", ids.size()));
      // Runs git on the exchange repository itself, not on the copy.
      if (auto fsck = exchange_fsck(exchange_repository(run)); !fsck.empty()) {
        run.ended = fail_smoke_run(run.lines, fsck);
        return Handled::ended;
      }
      push_text_line(run.lines, "git fsck --full on the exchange printed nothing");
      return Handled::next;
    }
    // Only step 12 gets here. Step 0 never waits for a reply under its own number, because
    // send_request sets the counter to 1 before sending.
    default: {
      // Publishing again with nothing new is refused at the plan, with the exchange's sentence.
      const auto* refused =
          client.last_error ? std::get_if<collab::errors::Refused>(&*client.last_error) : nullptr;
      // The whole sentence must match the exchange's constant, so a refusal for another reason
      // fails the run.
      if (refused == nullptr || refused->text != exchange::kNothingToPublish) {
        run.ended = fail_smoke_run(
            run.lines, fmt::format("publishing again was not refused as nothing to publish: {}",
                                   collab_error_debug(client.last_error)));
        return Handled::ended;
      }
      // refused points into client.last_error, so its text has to be used before the error is
      // cleared.
      push_text_line(run.lines, fmt::format("publishing again: {}", refused->text));
      client.clear_last_error();
      run.ended = SmokeOutcome{true, std::move(run.lines)};
      return Handled::ended;
    }
  }
}

// Sends the request of `run.request` and sets `awaiting` when a reply is to be handled.
void send_request(SmokeHost& host, CollabSmokeRun& run, collab::CollabUi& client,
                  collab::ProjectScreenState& screen) {
  switch (run.request) {
    case 0:
      if (!host.project_panel_shown()) host.run_command(commands::project);
      // The counter moves before the request goes out, so the reply is handled as step 1, which
      // has nothing of its own to send.
      run.request = 1;
      // Step 1 reads the new project's view, so the reload has to be asked for together with the
      // creation.
      client.reload_after_reply = true;
      if (!client.send(collab::requests::Create{run.model})) {
        run.ended = fail_smoke_run(run.lines, "could not ask to create the project");
        return;
      }
      break;
    case 2:
    case 3: {
      // Steps 2 and 3 differ only in part, assignee and file name. The call's result is dropped
      // because the outcome is read from the client when the reply is handled.
      const bool pin = run.request == 2;
      const std::string part = pin ? "pin" : "leaves";
      screen.selected = collab::row_keys::Definition{part};
      (void)client.assign_and_export(std::string(pin ? kPinAssignee : kLeavesAssignee), {part},
                                     in_folder(run, pin ? "pin.json" : "leaves.json"));
      break;
    }
    case 4:
    case 5: {
      const bool pin = run.request == 4;
      screen.set_role(collab::ProjectRole::work_file);
      const std::string work_file = in_folder(run, pin ? "pin.json" : "leaves.json");
      // Steps 4 and 5 take at least two passes. The first asks to open the file and returns
      // without waiting for a reply, and a later pass finds it open and goes on to the edit. The
      // path is compared because in step 5 the pin's file may still be the open one.
      if (!client.work_file || !same_path(client.work_file->path, work_file)) {
        // Asked again on a later pass, once the work file is open.
        (void)client.send(collab::requests::OpenWorkFile{work_file});
        return;
      }
      if (pin) {
        // The text is in millimetres although the dimension's name ends in _um: "8" has to arrive
        // in the store as 8000.
        type_work_file_value(client, "pin", "diameter_um", "8");
      } else {
        // Both bores must grow, as the pin goes through both plates: 8200 − 8000 leaves 200 µm in
        // each.
        type_work_file_value(client, "leaf-fixed", "bore_um", "8.2");
        type_work_file_value(client, "leaf-moving", "bore_um", "8.2");
      }
      (void)client.save_proposal(in_folder(run, pin ? "new-pin.json" : "new-leaves.json"));
      break;
    }
    case 6: {
      // The id is set in step 2. Without it nothing is sent and the run stays at this step.
      if (!run.pin_assignment) return;
      const std::string returned = in_folder(run, "new-pin.json");
      // Steps 4 and 5 left the panel in the contributor's role, so it is switched back before the
      // owner's work goes on.
      screen.set_role(collab::ProjectRole::owner);
      screen.selected = collab::row_keys::Task{*run.pin_assignment};
      screen.returned_file_path = returned;
      (void)client.review_return(*run.pin_assignment, returned);
      break;
    }
    case 7: {
      screen.selected = collab::row_keys::Combined{};
      screen.combined_list =
          fmt::format("{}\n{}", in_folder(run, "new-pin.json"), in_folder(run, "new-leaves.json"));
      std::vector<std::string> paths;
      // Splits the panel's list into one path per line. rest is only a view of
      // screen.combined_list, which must not change during the loop, while the paths are copies.
      std::string_view rest = screen.combined_list;
      while (true) {
        // On the last line end is npos, so substr takes all that is left and the loop stops after
        // it. Two names with one newline between them give two paths.
        const auto end = rest.find('\n');
        paths.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
      }
      (void)client.review_combined(std::move(paths));
      break;
    }
    case 8:
      if (!client.approve_review()) {
        run.ended = fail_smoke_run(run.lines, "approve was refused before sending");
        return;
      }
      break;
    case 9:
    case kPublishAgainStep:
      // Steps 9 and 12 send the same request and differ in the answer they expect: a plan first,
      // then a refusal. A false result here means that the request was not made, which fails both.
      if (!client.plan_publication(exchange_of(run))) {
        run.ended = fail_smoke_run(run.lines, "could not ask for the publication plan");
        return;
      }
      break;
    case 10:
      if (!client.confirm_publication()) {
        run.ended = fail_smoke_run(run.lines, "the publication could not be confirmed");
        return;
      }
      break;
    case 11:
      if (!client.open_from_exchange(exchange_of(run), in_folder(run, kCopyFolder))) {
        run.ended = fail_smoke_run(run.lines, "could not ask to open from the exchange");
        return;
      }
      break;
    default: return;  // step 1 is sent by step 0
  }
  // The early returns above skip this, so unless the run has ended, the next pass calls
  // send_request again for the same step.
  run.awaiting = true;
}

}  // namespace

std::string hinge_model_path() { return HV_HINGE_MODEL; }

std::optional<SmokeOutcome> CollabSmokeRun::step(SmokeHost& host) { return run_collab_smoke(host, *this); }

std::optional<SmokeOutcome> run_collab_smoke(SmokeHost& host, CollabSmokeRun& run) {
  // A finished run keeps giving its outcome. Nothing below may run again, since the report lines
  // may already have been moved into it.
  if (run.ended) return run.ended;
  collab::CollabUi* client = host.collab();
  collab::ProjectScreenState* screen = host.project_screen();
  if (client == nullptr || screen == nullptr) {
    run.ended = fail_smoke_run(run.lines, "could not ask to create the project");
    return run.ended;
  }
  // While a request is pending, nothing is read or sent, so there is never more than one request
  // of this run under way.
  if (client->busy()) return std::nullopt;

  if (run.awaiting) {
    // Cleared before the reply is handled, because step 11 may set it again to keep waiting.
    run.awaiting = false;
    // Steps 6 and 12 expect a refusal and judge it themselves. At any other step an error ends the
    // run under that step's number.
    if (client->last_error && run.request != 6 && run.request != kPublishAgainStep) {
      run.ended = fail_smoke_run(run.lines, fmt::format("step {}: {}", run.request,
                                                        collab::collab_error_text(*client->last_error)));
      return run.ended;
    }
    if (handle_reply(run, *client) == Handled::next) {
      ++run.request;
      // Sending in the same pass saves one idle pass per step. A request that cannot be sent sets
      // run.ended, which is returned below.
      if (run.request <= kLastStep) send_request(host, run, *client, *screen);
    }
  } else if (run.request <= kLastStep) {
    send_request(host, run, *client, *screen);
  }
  // Empty as long as the run goes on.
  return run.ended;
}

SmokeOutcome finish_collab_smoke(const std::optional<collaboration::ProjectView>& view,
                                 std::vector<std::string> lines) {
  if (!view) return fail_smoke_run(lines, "the project did not reload");
  if (view->revisions.empty()) {
    push_text_line(lines, "store: 0 revisions");
    return fail_smoke_run(lines, "the pin and both bores did not land as one revision");
  }
  // The last revision in the list is taken as the head, so the checks below depend on that order.
  const records::Revision& head = view->revisions.back();
  // Counts only tasks merged by the head itself. A task closed by an earlier revision does not
  // count, which is how two separate merges are told from one.
  const auto merged_by_head =
      static_cast<std::size_t>(std::ranges::count_if(view->tasks, [&](const records::Task& task) {
        const auto* merged = std::get_if<records::Status::Merged>(&task.status);
        return merged != nullptr && merged->revision == head.id;
      }));
  const bool combined = is_combined_merge(head.record.action);
  // Two revisions are the creation and the merge. An intermediate one would make three and fail,
  // even with the right dimensions at the head.
  const bool sound = view->tasks.size() == 2 && merged_by_head == 2 && view->revisions.size() == 2 &&
                     combined;

  const std::span<const records::Component> components = head.record.model.components;
  const std::optional<ComponentDimension> pin = component_dimension(components, "pin");
  const std::optional<ComponentDimension> fixed = component_dimension(components, "leaf-fixed");
  const std::optional<ComponentDimension> moving = component_dimension(components, "leaf-moving");
  const ComponentDimension bore{"bore", 8200};
  // An absent component compares unequal to a value, so it fails without a check of its own. The
  // kind is compared as well: a plate under the id "pin" would give "bore" and fail.
  const bool right = pin == ComponentDimension{"diameter", 8000} && fixed == bore && moving == bore;

  // The findings are written before the verdict, so a failed run also shows what the store held.
  push_text_line(lines, fmt::format("store: {} revisions; head {} is a {} by {}; {} task(s) closed by it",
                                    view->revisions.size(), short_id(head.id),
                                    combined ? "combined merge" : "single change", head.record.by,
                                    merged_by_head));
  for (const auto& [id, found] : {std::pair{"pin", pin}, std::pair{"leaf-fixed", fixed},
                                  std::pair{"leaf-moving", moving}}) {
    // A component without a known dimension simply gets no line.
    if (found) {
      push_text_line(lines, fmt::format("head {} {} {} mm", id, found->kind, format_um_as_mm(found->um)));
    }
  }
  if (sound && right) {
    push_text_line(lines,
                   "the 8 mm pin and both 8.2 mm bores landed together in one revision; no "
                   "intermediate revision");
    return SmokeOutcome{true, std::move(lines)};
  }
  return fail_smoke_run(lines, "the pin and both bores did not land as one revision");
}

void type_work_file_value(collaboration::CollabUi& collab, std::string_view part,
                          std::string_view dimension, std::string text) {
  if (!collab.work_file) return;
  auto& edits = collab.work_file->edits;
  const auto row = std::ranges::find_if(edits, [&](const collaboration::DimensionEdit& edit) {
    // Both leaves have a "bore_um" row, so the dimension alone would always find the first of
    // them.
    return edit.part == part && edit.dimension == dimension;
  });
  if (row != edits.end()) row->text = std::move(text);
}

// The kind views a string literal and the size is a copy, so the result stays valid after the
// components are gone.
std::optional<ComponentDimension> component_dimension(
    std::span<const records::Component> components, std::string_view id) {
  const auto found = std::ranges::find_if(
      components, [&](const records::Component& component) { return component.id == id; });
  if (found == components.end()) return std::nullopt;
  if (const auto* plate = std::get_if<records::Shape::Plate>(&found->shape)) {
    return ComponentDimension{"bore", plate->bore_um};
  }
  if (const auto* pin = std::get_if<records::Shape::Pin>(&found->shape)) {
    return ComponentDimension{"diameter", pin->diameter_um};
  }
  return std::nullopt;
}

// The case without an error is settled here, since error_debug needs one to visit.
std::string collab_error_debug(const std::optional<collaboration::CollabError>& error) {
  return records::debug_optional(error ? std::optional(error_debug(*error)) : std::nullopt);
}

}  // namespace hv::smoke
