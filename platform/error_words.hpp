// The system's error texts: one wording of errno values for every message that shows an error
// kind.
//
// Ten kinds have short words of their own ("permission denied", "entity not found", "timed out",
// "would block", "invalid data", "already exists", "invalid input", "broken pipe",
// "connection reset", "not connected"); every other errno reads as the system's description with
// a lower-case first letter ("bad file descriptor", "exec format error"), from a fixed table so
// that the text never depends on the locale. A number outside the table reads "system error N".
// Nothing here fails.
#pragma once

#include <string>
#include <string_view>

namespace hv::platform {

// The kind of data that is not what it must be (a link where a folder belongs, a record that
// does not parse); it has no errno of its own.
inline constexpr std::string_view kInvalidDataWords = "invalid data";

// The words for errno value `error` (see the banner).
[[nodiscard]] std::string error_words(int error);

}  // namespace hv::platform
