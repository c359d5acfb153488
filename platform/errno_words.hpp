// The system's error texts in this system's words.
//
// Error messages quote the kind of a failed system call in fixed lower-case words that do not
// depend on the locale: "permission denied", "entity not found", "would block" and the others.
// The texts never come from strerror at run time.
#pragma once

#include <string>
#include <string_view>

namespace hv::platform {

// The kind of data that is not what it must be (a link where a folder belongs, a record that
// does not parse); it has no errno of its own.
inline constexpr std::string_view kInvalidDataWords = "invalid data";

// The words for one errno value: the ten kind words for the errors they name, the system's
// own description with a lower-case first letter for the other common values, and
// "system error N" for a number outside the table.
[[nodiscard]] std::string errno_words(int error_number);

}  // namespace hv::platform
