/*
 * Grades each command table entry against the query and sorts the matches. The query is trimmed
 * and lower-cased once, before the loop, and search_commands reuses the same results for their
 * ids.
 */
#include "workbench/shell/command_search.hpp"

#include <algorithm>
#include <string>

#include "platform/desktop/unicode_icu.hpp"
#include "platform/unicode.hpp"

namespace hv::shell {

std::optional<int> score_command_match(const CommandEntry& entry, std::string_view lowered_query) {
  // An empty query would otherwise count as a prefix of every name and score 1.
  if (lowered_query.empty()) return std::nullopt;
  // Both texts are UTF-8, so a byte-wise prefix or substring match is a match of whole code
  // points whenever the query itself is well-formed.
  const std::string name = desktop::lower_case(entry.name);
  if (name == lowered_query) return 0;
  if (name.starts_with(lowered_query)) return 1;
  if (name.find(lowered_query) != std::string::npos) return 2;
  // Keywords are compared as written, unlike the name, so the table must hold them in lower case.
  for (const std::string_view keyword : entry.keywords) {
    if (keyword.starts_with(lowered_query)) return 3;
  }
  for (const std::string_view keyword : entry.keywords) {
    if (keyword.find(lowered_query) != std::string_view::npos) return 4;
  }
  return std::nullopt;
}

std::vector<SearchResult> search_command_results(std::string_view query) {
  const std::string lowered = desktop::lower_case(platform::trim_white_space(query));
  std::vector<SearchResult> results;
  if (lowered.empty()) return results;
  const auto table = command_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (const auto score = score_command_match(table[i], lowered)) {
      results.push_back({i, *score, table[i].id});
    }
  }
  // The sort must be stable: rows were added in table order, and equal scores have to keep it.
  std::stable_sort(results.begin(), results.end(),
                   [](const SearchResult& a, const SearchResult& b) { return a.score < b.score; });
  return results;
}

std::vector<CommandId> search_commands(std::string_view query) {
  std::vector<CommandId> ids;
  for (const SearchResult& result : search_command_results(query)) ids.push_back(result.id);
  return ids;
}

}  // namespace hv::shell
