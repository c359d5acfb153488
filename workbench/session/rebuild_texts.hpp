// What the workbench tells the user about a local rebuild, by the state that decides it: the
// notice of a revision that was not computed (a draft, or a sketch that is not a valid profile
// yet), of one that was not sent (the local worker probing, unavailable or not probed, the job
// refused on its way, a worker that cannot extrude general profiles), the draft sentence and the
// event-log line of a queued job. Each notice's detail is also its event-log line.
//
// Pure functions of their arguments; nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/worker_error.hpp"
#include "compute/jobs/job.hpp"
#include "workbench/session/part_operation.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/loops.hpp"

namespace hv::session {

// How a sketch problem's kind (its stage) is named: in the summary of a sketch without relations
// and in the draft sentence of a sketch with relations. 0 "the sketch is not a closed profile
// yet", 1 "the sketch geometry is invalid", 2 and above "valid, but not displayable by this
// version" (summary) or "valid, but beyond this version's display limits" (draft).
struct ProblemKindTexts {
  std::string_view summary;
  std::string_view draft;
};
[[nodiscard]] ProblemKindTexts problem_kind_texts(const sketch::SketchProblem& problem);

// Only for a sketch with relations whose problems keep it from being computed (`operation` is
// the content's): "Draft, not computed (<kind>): <first message> Nothing is sent until an edit
// makes it valid."
[[nodiscard]] std::optional<std::string> draft_status_text(const sketch::Content& content,
                                                           const PartOperation& operation);

// Revision `revision` is not computed because of `problems`: with the draft sentence `draft`,
// "Revision <r> is a draft: not computed"; without it "Revision <r> not computed: <kind>" (the
// first problem's, or not closed yet without one) and every problem's message. Dismiss only.
[[nodiscard]] Attention not_computed_notice(std::string document, std::uint64_t revision,
                                            const std::vector<sketch::SketchProblem>& problems,
                                            const std::optional<std::string>& draft);

// Revision `revision` was not sent because the local worker is not ready: still probing (Rebuild),
// unavailable with its error (Re-probe) or not probed (Re-probe). `probe` is never ProbeReady.
[[nodiscard]] Attention local_worker_not_ready_notice(std::string document, std::uint64_t revision,
                                                      const ProbeState& probe);

// Revision `revision` was not sent: the job failed its checks or the local worker refused it.
// `reprobe` (the error means the worker needs a fresh probe) asks for Re-probe, else Rebuild.
[[nodiscard]] Attention local_refusal_notice(std::string document, std::uint64_t revision,
                                             const client::WorkerError& error, bool reprobe);

// "Revision <r> not sent: this worker cannot extrude general profiles" for a worker without the
// profile operation; `worker` names it at the start of a clause ("The local worker").
[[nodiscard]] Attention profile_refusal_notice(std::string document, std::uint64_t revision,
                                               std::string_view worker);

// "<request> · document <id> · revision <r> · job revision <n> · digest <12> · evaluator <e> ·
// queued for <route>: <operation summary>."
[[nodiscard]] std::string local_queued_line(const jobs::Job& job, std::uint64_t revision,
                                            const client::ComputeRoute& route);

}  // namespace hv::session
