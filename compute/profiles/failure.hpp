// The twenty failure kinds of the job exchange.
//
// Every check and evaluation step of a job that can refuse names one `JobError`. Its number is its
// place in the list below; JSON carries its snake_case wire name as a bare string
// ("wrong_worker"), and users see its display name, the words capitalised and run together
// ("WrongWorker"). Reading any other string is refused as an unknown variant that lists the
// twenty wire names. A check that can fail returns std::optional<Failure>.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/json_record.hpp"

namespace hv::profiles {

enum class JobError : std::uint8_t {
  version = 0,          // the stamp's version is not 1
  identity = 1,         // revision 0, or an identifier that breaks the identifier rule
  bounds = 2,           // an operation outside its limits
  digest = 3,           // input_sha256 differs from the operation's digest
  wrong_worker = 4,     // the job is addressed to another worker or evaluator
  unsupported = 5,      // the worker does not serve this operation or backend
  compute = 6,          // the evaluation failed
  invalid_output = 7,   // an output that does not fit its job
  base_bounds = 8,      // plate sides outside their limits
  hole_bounds = 9,      // plate hole outside its limits
  fillet_bounds = 10,   // fillet radius outside its limits
  fillet_build = 11,    // building the fillet failed
  base_build = 12,      // building the base block failed
  hole_cut = 13,        // cutting the hole failed
  invalid_solid = 14,   // not a valid closed solid, or a section that cannot be capped
  step_write = 15,      // writing the STEP text failed
  step_read = 16,       // reading the STEP text back failed
  missing_face = 17,    // a named face was not found
  ambiguous_face = 18,  // a named face was found more than once
  stale = 19,           // a job or reply that does not belong to the current pending job
};

inline constexpr int kFailureCount = 20;

// "Version", "Identity", ... "Stale": the display name and nothing else.
[[nodiscard]] std::string_view display_name(JobError failure);

constexpr auto json_shape(std::type_identity<JobError>) {
  return platform::json::unit_enum<JobError>(
             "Failure",
             {"version",       "identity",     "bounds",         "digest",         "wrong_worker",
              "unsupported",   "compute",      "invalid_output", "base_bounds",    "hole_bounds",
              "fillet_bounds", "fillet_build", "base_build",     "hole_cut",       "invalid_solid",
              "step_write",    "step_read",    "missing_face",   "ambiguous_face", "stale"})
      .null_payload();
}

}  // namespace hv::profiles
