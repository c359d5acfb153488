// The parts site address: which addresses the --parts-site option accepts.
//
// The error text is "--parts-site <the value, quoted>: <reason>", the reason one of
// "contains whitespace or a backslash", "must not have a query or fragment", "is not an
// absolute URL", "has no host", "must not contain credentials" and "use HTTPS, or plain HTTP
// only to 127.0.0.1 or [::1] for a local test site".
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace hv::library {

// Accepts an HTTPS address, or plain HTTP to 127.0.0.1 or [::1]; a path is allowed, a query,
// a fragment and credentials are not. The accepted text is kept as typed by the caller.
[[nodiscard]] std::expected<void, std::string> validate_parts_site(std::string_view text);

}  // namespace hv::library
