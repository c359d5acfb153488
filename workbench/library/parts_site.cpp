/*
 * Judges the text of the --parts-site option and cuts an address down to its origin.
 * validate_parts_site puts the text through a chain of tests that stops at the first failure, and
 * an empty reason means acceptance. parts_site_origin checks nothing, so it also gives a result
 * for refused text. Neither keeps state between calls.
 */
#include "workbench/library/parts_site.hpp"

#include "platform/quoted.hpp"
#include "platform/unicode.hpp"

namespace hv::library {
namespace {

// A byte that is not well-formed UTF-8 decodes as U+FFFD, which is neither white space nor a
// control character: such bytes meet the later rules like any other character.
bool has_space_control_or_backslash(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = platform::decode_utf8_at(text, i);
    if (platform::is_white_space(d.code_point) || platform::is_control_character(d.code_point) ||
        d.code_point == U'\\') {
      return true;
    }
    i += d.length;
  }
  return false;
}

// The order of the tests decides which fault is named when a text has several. The returned views
// point at string literals, so they stay valid after the call.
std::string_view reason(std::string_view text) {
  if (has_space_control_or_backslash(text)) return "contains whitespace or a backslash";
  if (text.find_first_of("?#") != std::string_view::npos) return "must not have a query or fragment";
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return "is not an absolute URL";
  const auto scheme = text.substr(0, sep);
  const auto after = text.substr(sep + 3);
  const auto authority = after.substr(0, after.find('/'));
  if (authority.empty()) return "has no host";
  if (authority.find('@') != std::string_view::npos) return "must not contain credentials";
  std::string_view host;
  if (authority.front() == '[') {
    // An IPv6 address holds colons itself, so the bracket is handled before a port is cut:
    // "[::1]:8000" gives "::1", where cutting at the first colon would leave "[".
    const auto inner = authority.substr(1);
    host = inner.substr(0, inner.find(']'));
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  // The comparison is case-sensitive, so "HTTPS" falls through to the last reason.
  if (scheme == "https") return {};
  if (scheme == "http" && (host == "127.0.0.1" || host == "::1")) return {};
  return "use HTTPS, or plain HTTP only to 127.0.0.1 or [::1] for a local test site";
}

}  // namespace

std::expected<void, std::string> validate_parts_site(std::string_view text) {
  const auto why = reason(text);
  if (why.empty()) return {};
  return std::unexpected("--parts-site " + platform::quoted_text(text) + ": " + std::string(why));
}

std::string parts_site_origin(std::string_view text) {
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return std::string(text);
  const auto after = text.substr(sep + 3);
  return std::string(text.substr(0, sep + 3)) +
         std::string(after.substr(0, after.find_first_of("/?#")));
}

}  // namespace hv::library
