/*
 * Turns the state that stopped or queued a local rebuild into the words the user reads. The notice
 * functions each build one Attention, made of document, summary, detail, offered actions and
 * revision, and the action offered follows from the cause: dismiss when the sketch or the worker's
 * abilities are the obstacle, re-probe or rebuild when the local worker's state is.
 * draft_status_text supplies the sentence that not_computed_notice takes as `draft`, and both name
 * a problem's kind through problem_kind_texts. Worker errors are worded by the remote failure
 * texts, called with an endpoint that stands for no remote.
 */
#include "workbench/session/rebuild_texts.hpp"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "workbench/session/remote/failure_texts.hpp"

namespace hv::session {
namespace {

// Passed to the shared failure texts so that they speak of the local worker.
const remote::RemoteEndpoint kLocalWorker = remote::NoRemote{};

}  // namespace

// The views refer to string literals, so they stay valid after `problem` is gone.
ProblemKindTexts problem_kind_texts(const sketch::SketchProblem& problem) {
  switch (problem.stage) {
    case 0: return {"the sketch is not a closed profile yet", "the sketch is not a closed profile yet"};
    case 1: return {"the sketch geometry is invalid", "the sketch geometry is invalid"};
    // Stage 2 and anything above it; the one case where the summary and draft wordings differ.
    default:
      return {"valid, but not displayable by this version",
              "valid, but beyond this version's display limits"};
  }
}

std::optional<std::string> draft_status_text(const sketch::Content& content,
                                             const PartOperation& operation) {
  // Relations decide whether a sketch counts as a draft at all, so they are tested before the
  // operation is looked at.
  if (content.sketch.relations.empty()) return std::nullopt;
  const auto* problems = std::get_if<std::vector<sketch::SketchProblem>>(&operation);
  // Null for a planned operation, NoSolid or a FeatureBuildError: none of these gives a draft
  // sentence.
  if (problems == nullptr || problems->empty()) return std::nullopt;
  // Just the first problem is named. With "Too wide." (stage 2) ahead of "L3 ends free." (stage
  // 0), the sentence gives the display limits and "Too wide.".
  return fmt::format("Draft, not computed ({}): {} Nothing is sent until an edit makes it valid.",
                     problem_kind_texts(problems->front()).draft, problems->front().message);
}

Attention not_computed_notice(std::string document, std::uint64_t revision,
                              const std::vector<sketch::SketchProblem>& problems,
                              const std::optional<std::string>& draft) {
  // The summary and detail start empty and are filled by the branch taken; `document` has been
  // moved from after this line.
  Attention attention{std::move(document), {}, {}, {AttentionAction::dismiss}, revision};
  // A draft sentence takes precedence: `problems` is then not read, since the sentence already
  // carries the first message.
  if (draft) {
    attention.summary = fmt::format("Revision {} is a draft: not computed", revision);
    attention.detail = fmt::format(
        "{} Revision {} keeps its positions and relations so it can be repaired. Any solid "
        "shown is from an earlier revision and is stale; a pending reply for it was retired.",
        *draft, revision);
    return attention;
  }
  // With no problem to name, a value-initialised one stands in; its stage 0 reads as not closed
  // yet. The view outlives that temporary because it refers to a literal.
  const std::string_view kind =
      problems.empty() ? problem_kind_texts(sketch::SketchProblem{}).summary
                       : problem_kind_texts(problems.front()).summary;
  attention.summary = fmt::format("Revision {} not computed: {}", revision, kind);
  std::string messages;
  for (const auto& problem : problems) {
    // A space goes between messages only, and each message brings its own full stop: "L3 ends
    // free. L4 ends free."
    if (!messages.empty()) messages += ' ';
    messages += problem.message;
  }
  attention.detail = fmt::format("Nothing was sent. {}", messages);
  return attention;
}

Attention local_worker_not_ready_notice(std::string document, std::uint64_t revision,
                                        const ProbeState& probe) {
  // Re-probe is the default action; the probing branch replaces it, as a probe is already under
  // way there.
  Attention attention{std::move(document), {}, {}, {AttentionAction::re_probe}, revision};
  if (std::holds_alternative<ProbeProbing>(probe)) {
    attention.summary = "Local worker is still being checked";
    attention.detail = fmt::format(
        "Revision {} was not sent: the local worker is still being probed. Rebuild when it is "
        "ready.",
        revision);
    attention.actions = {AttentionAction::rebuild};
  } else if (const auto* unavailable = std::get_if<ProbeUnavailable>(&probe)) {
    attention.summary =
        fmt::format("Local worker unavailable: {}",
                    remote::compute_error_short_text(kLocalWorker, unavailable->error));
    // The long error text is a sentence with its own full stop, so the template adds none after
    // it.
    attention.detail = fmt::format(
        "Revision {} was not sent: {} Nothing ran on the remote worker. Re-probe the local "
        "worker after fixing it, then Rebuild.",
        revision, remote::compute_error_long_text(kLocalWorker, unavailable->error));
  } else {
    // Takes every state that is neither probing nor unavailable, so the caller must keep
    // ProbeReady out.
    attention.summary = "Local worker not probed";
    attention.detail = fmt::format(
        "Revision {} was not sent: the local worker has no valid probe. Re-probe the local "
        "worker, then Rebuild.",
        revision);
  }
  return attention;
}

Attention local_refusal_notice(std::string document, std::uint64_t revision,
                               const client::WorkerError& error, bool reprobe) {
  const std::string short_text = remote::compute_error_short_text(kLocalWorker, error);
  const std::string long_text = remote::compute_error_long_text(kLocalWorker, error);
  // The caller's flag picks the notice; the error's kind affects just the wording.
  if (reprobe) {
    return Attention{
        std::move(document), fmt::format("Local worker not ready: {}", short_text),
        fmt::format("Revision {} was not sent to the local worker. {} Re-probe the local worker, "
                    "then Rebuild. Your edits and the last good model are kept.",
                    revision, long_text),
        {AttentionAction::re_probe}, revision};
  }
  return Attention{
      std::move(document), fmt::format("Revision {} was not sent: local worker {}", revision, short_text),
      fmt::format("Revision {} was not sent to the local worker. {} Your edits and the last good "
                  "model are kept. Rebuild to send it again.",
                  revision, long_text),
      {AttentionAction::rebuild}, revision};
}

Attention profile_refusal_notice(std::string document, std::uint64_t revision,
                                 std::string_view worker) {
  // `worker` appears in the detail alone, after a colon and as the subject of "does not offer";
  // the summary says "this worker".
  return Attention{
      std::move(document),
      fmt::format("Revision {} not sent: this worker cannot extrude general profiles", revision),
      fmt::format("Revision {} was not sent: {} does not offer the profile operation, so it cannot "
                  "extrude this sketch. Only a single rectangle at the origin can be computed by "
                  "such a worker; nothing is sent in this part's place. Use a worker built with "
                  "OW-040 or later.",
                  revision, worker),
      {AttentionAction::dismiss},
      revision};
}

std::string local_queued_line(const jobs::Job& job, std::uint64_t revision,
                              const client::ComputeRoute& route) {
  // Two revisions appear in the line: `revision` comes from the caller, stamp.revision from the
  // job, and they may differ.
  const jobs::Stamp& stamp = job.stamp;
  return fmt::format(
      "{} · document {} · revision {} · job revision {} · digest {} · evaluator {} · queued for "
      "{}: {}.",
      stamp.request, stamp.document, revision, stamp.revision, short_digest(stamp.input_sha256),
      stamp.target.evaluator, client::compute_route_label(route), operation_summary_text(job));
}

}  // namespace hv::session
