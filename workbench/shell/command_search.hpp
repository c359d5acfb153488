// The command search: the commands whose name or keywords hold the typed query, best first.
//
// A result's score is 0 when the trimmed, lower-cased query equals the lower-cased name, 1 when
// it starts the name, 2 when the name contains it, 3 when it starts a keyword and 4 when a
// keyword contains it (every keyword is tried for 3 before any for 4). Results are sorted by
// score, ties in table order. Nothing here fails: any bytes are a query, and a query that is
// empty after trimming matches nothing.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "workbench/shell/commands.hpp"

namespace hv::shell {

struct SearchResult {
  std::size_t position = 0;  // in the command table
  int score = 0;
  CommandId id = 0;
  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// The score of one entry for an already trimmed, lower-cased query; none when it does not match.
[[nodiscard]] std::optional<int> score_command_match(const CommandEntry& entry,
                                                     std::string_view lowered_query);

// Every matching entry, best first.
[[nodiscard]] std::vector<SearchResult> search_command_results(std::string_view query);

// The ids of search_command_results.
[[nodiscard]] std::vector<CommandId> search_commands(std::string_view query);

}  // namespace hv::shell
