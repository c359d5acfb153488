// Start records the shell's tests share: an SSH endpoint that contacts nothing until Connect,
// and a start record with a given remote choice and a session-only account.
#pragma once

#include <string>
#include <utility>

#include "workbench/session/remote/remote_options.hpp"
#include "workbench/shell/start_options.hpp"

namespace hv::shell::testing {

inline remote::SshSettings ssh_endpoint(std::string host = "h.example") {
  remote::SshSettings ssh;
  ssh.ssh_program = "/usr/bin/ssh";
  ssh.account = "me";
  ssh.host = std::move(host);
  ssh.port = 22;
  ssh.remote_worker_path = "/opt/hv/halvermoss-worker";
  ssh.remote_worker_id = "w1";
  return ssh;
}

inline StartOptions start_with(RemoteChoice remote) {
  StartOptions s("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
  s.remote = std::move(remote);
  s.account = AccountSessionOnly{};
  return s;
}

}  // namespace hv::shell::testing
