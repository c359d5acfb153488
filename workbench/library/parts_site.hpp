// The parts site address: which addresses the --parts-site option accepts, and the short form
// that messages show.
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

// The display form of an address: the scheme, "://" and the authority (the text after "://" up
// to the first "/", "?" or "#"), so "https://h:8443/x/" gives "https://h:8443"; a text without
// "://" is returned unchanged.
[[nodiscard]] std::string parts_site_origin(std::string_view text);

}  // namespace hv::library
