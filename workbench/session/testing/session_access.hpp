// Tests and benchmarks only: the session's state, writable, to set up what the public operations
// reach slowly or not at all (a notice with a given text, a pending job that was never sent, a
// connection without its probe, a part's content without an edit). Take it anew for each change:
// `writable(s).notice = ...;` (taking it counts as a change of the part, so the session works out
// the part's operation again).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "workbench/session/session.hpp"

namespace hv::session::testing {

struct SessionState {
  sketch::PartDocument& part;
  ui::EventLog& event_log;
  ProbeState& probe_state;
  std::optional<PendingJob>& pending_job;
  std::optional<DisplayedResult>& displayed;
  std::optional<Attention>& notice;
  RemoteComputeSetting& remote_setting;
  remote::RemoteTarget& remote;
  std::uint64_t& remote_generation;
  std::optional<RemoteJobRecord>& last_remote_job;
  std::optional<RemoteJobRecord>& shown_remote_job;
  std::optional<Attention>& explanation_copy;
  std::optional<std::string>& status_notice;  // the sentence for the status line, not taken yet
  std::optional<RemoteRebuildRequest>& remote_request;
};

struct SessionAccess {
  static SessionState state(Session& s) {
    return SessionState{s.part_for_change(),
                        s.event_log_,
                        s.probe_state_,
                        s.pending_job_,
                        s.displayed_,
                        s.notice_,
                        s.remote_setting_,
                        s.remote_,
                        s.remote_generation_,
                        s.last_remote_job_,
                        s.shown_remote_job_,
                        s.explanation_copy_,
                        s.status_notice_,
                        s.remote_request_};
  }
};

inline SessionState writable(Session& s) { return SessionAccess::state(s); }

}  // namespace hv::session::testing
