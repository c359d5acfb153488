// Tests only: a remote rebuild request that still holds, placed in a session in a chosen phase,
// for tests of what the workbench shows and allows while the account's choice is read, asked
// for or stored. Whatever the request needs to hold is set first: a remote target (the
// simulated remote when none is configured), a connection (a default pinned target when it is
// not connected) and a computable part (the 40 × 20 mm rectangle, 10 mm deep). No account
// request is made for it.
#pragma once

#include <utility>

#include "platform/check.hpp"
#include "workbench/session/session.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::session::testing {

inline void place_remote_request(Session& s, RemoteRequestPhase phase) {
  if (!s.remote().configured()) writable(s).remote.endpoint = remote::Simulated{};
  if (!std::holds_alternative<remote::Connected>(s.remote().connection)) {
    writable(s).remote.connection = remote::Connected{};
  }
  if (!checked_operation(s.part().content)) {
    writable(s).part.content =
        sketch::simple_rectangle_content({40'000'000}, {20'000'000}, {10'000'000});
  }
  std::optional<jobs::Operation> operation = checked_operation(s.part().content);
  HV_CHECK(operation.has_value(), "the placed request's part yields an operation");
  writable(s).remote_request =
      RemoteRebuildRequest{std::get<remote::Connected>(s.remote().connection).target,
                           s.part().id,
                           s.remote().endpoint,
                           std::move(*operation),
                           s.part().revision,
                           s.supersede_generation(),
                           s.remote_generation(),
                           0,
                           phase};
}

}  // namespace hv::session::testing
