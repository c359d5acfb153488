// Why a worker probe or job failed, in the workbench's own words: a short lower-case phrase for
// status texts and for use inside other sentences, and one or two full sentences for the event
// log and notices. Each takes the remote endpoint the error concerns (NoRemote: the local
// worker) and the `WorkerError`. Pure; nothing here fails.
#pragma once

#include <string>
#include <string_view>

#include "client/worker_error.hpp"
#include "compute/profiles/failure.hpp"
#include "workbench/session/remote/remote_target.hpp"

namespace hv::remote {

// "{description} ({display name})", e.g. "the job is no longer current (Stale)".
[[nodiscard]] std::string failure_phrase(profiles::JobError failure);

// A lower-case phrase without a final period: "still busy", "a@h:2222 is still busy".
[[nodiscard]] std::string compute_error_short_text(const RemoteEndpoint& endpoint,
                                                   const client::WorkerError& error);

// One or two sentences, each ending with a period.
[[nodiscard]] std::string compute_error_long_text(const RemoteEndpoint& endpoint,
                                                  const client::WorkerError& error);

// The text with its first character (a UTF-8 code point) replaced by its full upper-case form,
// which may be longer ("ßx" gives "SSx"); the rest unchanged. A first byte that does not decode
// is kept.
[[nodiscard]] std::string capitalize_first(std::string_view text);

}  // namespace hv::remote
