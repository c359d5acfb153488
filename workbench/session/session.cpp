#include "workbench/session/session.hpp"

#include <fmt/format.h>

namespace hv::session {

Session::Session(IdSource ids, std::unique_ptr<client::ComputeWorker> local, RemoteTarget remote_target,
                 AccountThread account)
    : remote(std::move(remote_target)),
      ids_(std::move(ids)),
      local_(std::move(local)),
      account_(std::move(account)) {}

std::expected<Session, std::string> Session::start(IdSource ids,
                                                   std::unique_ptr<client::ComputeWorker> local,
                                                   RemoteTarget remote, client::AccountStore account) {
  const std::string document = ids.next_document_id();
  auto thread = start_account_thread(std::move(account));
  if (!thread) return std::unexpected(std::string(kAccountThreadFailure));
  Session s(std::move(ids), std::move(local), std::move(remote), std::move(*thread));
  s.document_id = document;
  s.event_log.push_activity(0, ui::EventKind::info, std::nullopt,
                            fmt::format("New part {} at revision 0.", document));
  s.probe_local(false);
  return s;
}

void Session::probe_local(bool remote_flag) {
  if (remote_flag) return;
  if (auto started = local_->start_probe(); started) {
    probe_state = ProbeProbing{};
  } else if (started.error().kind != client::WorkerErrorKind::busy) {
    probe_state = ProbeUnavailable{started.error()};
  }
}

std::optional<std::string> Session::draft_status_text() const {
  if (profile_problems.empty()) return std::nullopt;
  return fmt::format("Draft, not computed ({}): {}. Nothing is sent until an edit makes it valid.",
                     profile_problems.size(), profile_problems.front());
}

}  // namespace hv::session
