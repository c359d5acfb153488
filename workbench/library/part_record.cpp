/*
 * Checks part records and reads the parts client's replies, returning an error for input it
 * refuses. parse_part_record decodes one record and hands it to check_part_record;
 * read_catalog_reply does this for the non-empty lines from reply_lines and gives up the whole
 * reply at the first failure. read_pulled_model_path instead compares the one printed path with
 * the path built from project and key. No state is kept between calls, and only that path reader
 * touches the file system.
 */
#include "workbench/library/part_record.hpp"

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "platform/quoted.hpp"
#include "platform/unicode.hpp"

namespace hv::library {
namespace {

bool blank(std::string_view text) { return platform::trim_white_space(text).empty(); }

// Scalar values of the text (an undecodable byte counts as one), and whether one of them is a
// control character that `allowed` does not let pass.
struct Scan {
  std::size_t characters = 0;
  bool control = false;
};

// Runs on after a control character is found, so the count covers the whole text. The allowed test
// is asked only about control characters.
template <typename Allowed>
Scan scan(std::string_view text, Allowed allowed) {
  Scan s;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = platform::decode_utf8_at(text, i);
    ++s.characters;
    if (platform::is_control_character(d.code_point) && !allowed(d.code_point)) s.control = true;
    i += d.length;
  }
  return s;
}

constexpr std::size_t kMaxNameCharacters = 200;
constexpr std::size_t kMaxNoticeBytes = 65536;
constexpr std::size_t kMaxSourceBytes = 2048;

bool valid_source(std::string_view source) {
  constexpr std::string_view kScheme = "https://";
  if (source.size() < kScheme.size() || source.size() > kMaxSourceBytes) return false;
  if (!source.starts_with(kScheme)) return false;
  const std::string_view rest = source.substr(kScheme.size());
  if (rest.substr(0, rest.find_first_of("/?#")).empty()) return false;
  const auto s = scan(source, [](char32_t) { return false; });
  return !s.control && source.find(' ') == std::string_view::npos;
}

}  // namespace

// Shifting a into the sum makes the result depend on which text is the ID. A plain a ^ b would be
// 0 for each key whose ID and revision are the same text.
std::size_t PartKeyHash::operator()(const PartKey& key) const noexcept {
  const std::size_t a = std::hash<std::string>{}(key.id);
  const std::size_t b = std::hash<std::string>{}(key.revision);
  return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

PartKey record_key(const PartRecord& record) { return {record.id, record.revision}; }

std::string key_text(const PartKey& key) {
  return fmt::format("{} revision {}", key.id, key.revision);
}

// Used for revisions as well as IDs. Neither "." nor "/" passes, so an accepted text adds no
// folder level to the path that read_pulled_model_path builds.
bool is_part_id(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!alnum(text.front())) return false;
  for (const char c : text) {
    if (!alnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::expected<void, std::string> check_part_record(const PartRecord& r) {
  // The blank test covers all seven fields before any format is checked, so a record with a
  // malformed ID and a blank source reports "empty source". The table's order decides which blank
  // field is named.
  const std::array<std::pair<std::string_view, const std::string*>, 7> fields = {{
      {"id", &r.id},
      {"revision", &r.revision},
      {"name", &r.name},
      {"sha256", &r.sha256},
      {"license", &r.license},
      {"notice", &r.notice},
      {"source", &r.source},
  }};
  for (const auto& [key, value] : fields) {
    if (blank(*value)) return std::unexpected(fmt::format("empty {}", key));
  }
  if (!is_part_id(r.id)) return std::unexpected("invalid part ID");
  if (!is_part_id(r.revision)) return std::unexpected("invalid revision");
  const auto name = scan(r.name, [](char32_t) { return false; });
  // The limit counts decoded characters: 200 two-byte letters take 400 bytes and still pass.
  if (name.characters > kMaxNameCharacters || name.control) {
    return std::unexpected("invalid name");
  }
  if (!is_sha256_hex(r.sha256)) return std::unexpected("invalid SHA-256");
  if (r.license != "CC-BY-4.0" && r.license != "CC0-1.0" && r.license != "MIT") {
    return std::unexpected(fmt::format("unsupported license {}", r.license));
  }
  // A notice may run over several lines, so tab, line feed and carriage return pass here, unlike
  // in a name. Its limit is in bytes.
  const auto notice =
      scan(r.notice, [](char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; });
  if (r.notice.size() > kMaxNoticeBytes || notice.control) {
    return std::unexpected("invalid license notice");
  }
  if (!valid_source(r.source)) return std::unexpected("source is not an HTTPS link");
  return {};
}

std::expected<PartRecord, std::string> parse_part_record(std::string_view bytes) {
  auto record = records::read_part_record(bytes);
  if (!record) return std::unexpected(fmt::format("not a part record ({})", record.error().text()));
  // Only decoding failures get the "not a part record" wrapping; a failed field check is passed on
  // unchanged.
  if (auto checked = check_part_record(*record); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return std::move(*record);
}

// The views point into text, which has to outlive them. Empty lines are kept so that callers can
// number lines: "a\r\n\nb" gives "a", "" and "b", while "a\n" gives only "a".
std::vector<std::string_view> reply_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::expected<std::vector<PartRecord>, PartsClientError> read_catalog_reply(
    std::string_view text) {
  const auto unexpected = [](std::string detail) {
    return std::unexpected(PartsClientError{PartsClientError::UnexpectedOutput{std::move(detail)}});
  };
  std::vector<PartRecord> records;
  std::unordered_set<PartKey, PartKeyHash> keys;
  const auto lines = reply_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Tested after the empty-line skip and before parsing, so a full catalogue may still be
    // followed by empty lines, but one more non-empty line refuses the reply.
    if (records.size() == kMaxCatalogRecords) {
      return unexpected(fmt::format("more than {} records", kMaxCatalogRecords));
    }
    auto record = parse_part_record(lines[i]);
    if (!record) return unexpected(fmt::format("line {}: {}", i + 1, record.error()));
    PartKey key = record_key(*record);
    // The key is ID and revision together, so one ID may appear with several revisions. A repeat
    // is refused even if the two records are identical.
    if (keys.contains(key)) {
      return unexpected(fmt::format("line {}: {} appears twice", i + 1, key_text(key)));
    }
    keys.insert(std::move(key));
    records.push_back(std::move(*record));
  }
  return records;
}

std::expected<std::string, PartsClientError> read_pulled_model_path(std::string_view output,
                                                                    const std::string& project,
                                                                    const PartKey& key) {
  const auto unexpected = [](std::string detail) {
    return std::unexpected(PartsClientError{PartsClientError::UnexpectedOutput{std::move(detail)}});
  };
  if (!platform::is_valid_utf8(output)) return unexpected("the printed path is not UTF-8");
  std::vector<std::string_view> lines;
  for (const std::string_view line : reply_lines(output)) {
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.size() != 1) return unexpected("expected exactly one line with the STEP path");
  const std::string printed(lines.front());

  namespace fs = std::filesystem;
  const fs::path expected = fs::path(project) / "parts" / ("part-" + key.id) /
                            ("rev-" + key.revision) / "model.step";
  // Two codes are needed because a successful call clears the one it is given, so a shared code
  // would lose a failure of the first call.
  std::error_code e1;
  std::error_code e2;
  // canonical resolves links, "." and ".." like realpath(3), relative paths against the
  // working folder, and fails for a file that does not exist.
  const fs::path resolved_printed = fs::canonical(fs::path(printed), e1);
  const fs::path resolved_expected = fs::canonical(expected, e2);
  // Both sides are resolved so that a project reached through a link still matches what the client
  // printed. The model file has to exist by now, or canonical fails and the reply is refused.
  if (e1 || e2 || resolved_printed != resolved_expected) {
    return unexpected(fmt::format("the client reported {}, not this project's pin", printed));
  }
  return expected.string();
}

// The text is returned unchanged or not at all. Failure is Refused rather than UnexpectedOutput,
// as the fault lies in the given path and not in a client's reply.
std::expected<std::string, PartsClientError> project_path_text(const std::string& project) {
  if (!platform::is_valid_utf8(project)) {
    return std::unexpected(
        PartsClientError{PartsClientError::Refused{"The project path is not valid Unicode."}});
  }
  return project;
}

std::string debug_text(const PartKey& key) {
  // Doubled braces are how fmt prints a literal brace.
  return fmt::format("PartKey {{ id: {}, revision: {} }}", platform::quoted_text(key.id),
                     platform::quoted_text(key.revision));
}

std::string debug_text(const PartRecord& r) {
  const auto q = platform::quoted_text;
  return fmt::format(
      "PartRecord {{ id: {}, revision: {}, name: {}, sha256: {}, license: {}, notice: {}, "
      "source: {} }}",
      q(r.id), q(r.revision), q(r.name), q(r.sha256), q(r.license), q(r.notice), q(r.source));
}

}  // namespace hv::library
