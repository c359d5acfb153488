// `PartsClientError`: the error of every parts-library request, nine kinds, each with the
// sentence the library shows (parts_client_error_text) and a debug form naming its fields.
// Nothing here fails.
#pragma once

#include <chrono>
#include <string>
#include <variant>

namespace hv::library {

// The variants of `PartsClientError`, in this order.
namespace client_errors {
// The client could not reach the site: "Offline, or {site} cannot be reached: {message}".
struct Offline {
  std::string site;
  std::string message;
  friend bool operator==(const Offline&, const Offline&) = default;
};
// The client ran and reported a failure; the message is shown unchanged.
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// The client ran past its time limit and was stopped.
struct TimedOut {
  std::chrono::nanoseconds limit{0};
  friend bool operator==(const TimedOut&, const TimedOut&) = default;
};
// A stream ("stdout" or "stderr") reached its cap and the client was stopped.
struct TooMuchOutput {
  std::string stream;
  friend bool operator==(const TooMuchOutput&, const TooMuchOutput&) = default;
};
// The client's reply could not be read.
struct UnexpectedOutput {
  std::string detail;
  friend bool operator==(const UnexpectedOutput&, const UnexpectedOutput&) = default;
};
// The client or its thread could not be started.
struct CouldNotStart {
  std::string detail;
  friend bool operator==(const CouldNotStart&, const CouldNotStart&) = default;
};
// Another library request is still running.
struct Busy {
  friend bool operator==(const Busy&, const Busy&) = default;
};
// The user cancelled the request.
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
// The configuration does not allow the request; the message is shown unchanged.
struct Refused {
  std::string message;
  friend bool operator==(const Refused&, const Refused&) = default;
};
}  // namespace client_errors

struct PartsClientError
    : std::variant<client_errors::Offline, client_errors::Failed, client_errors::TimedOut,
                   client_errors::TooMuchOutput, client_errors::UnexpectedOutput,
                   client_errors::CouldNotStart, client_errors::Busy, client_errors::Cancelled,
                   client_errors::Refused> {
  using Offline = client_errors::Offline;
  using Failed = client_errors::Failed;
  using TimedOut = client_errors::TimedOut;
  using TooMuchOutput = client_errors::TooMuchOutput;
  using UnexpectedOutput = client_errors::UnexpectedOutput;
  using CouldNotStart = client_errors::CouldNotStart;
  using Busy = client_errors::Busy;
  using Cancelled = client_errors::Cancelled;
  using Refused = client_errors::Refused;
  using variant::variant;
  friend bool operator==(const PartsClientError&, const PartsClientError&) = default;
};

// "The parts client did not finish within 2.5 s and was stopped." and the like.
[[nodiscard]] std::string parts_client_error_text(const PartsClientError& error);

// A time limit in seconds with one decimal, a final ".0" dropped: 30 s gives "30", 2.5 s "2.5".
[[nodiscard]] std::string limit_seconds_text(std::chrono::nanoseconds limit);

// `TimedOut(30s)`, `Offline { site: "https://h", message: "x" }`, `Refused("...")`, `Busy`.
[[nodiscard]] std::string debug_text(const PartsClientError& error);

}  // namespace hv::library
