/*
 * Pins down how queries rank commands, using the real command table except for one hand-made
 * entry. Some tests compare complete id lists, so adding or moving a table row or editing a
 * keyword can change them; the vocabulary tests only require that certain commands are among the
 * results. The last test also limits how far down an exchange command may appear.
 */
#include "workbench/shell/command_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "workbench/shell/commands.hpp"

namespace hv::shell {
namespace {

TEST(SearchCommands, RanksByScoreThenTableOrder) {
  struct Row {
    const char* query;
    std::vector<CommandId> ids;
  };
  // For extrude, command 11 scores 1 because its name starts with the word, 59 scores 2 because
  // its name contains it, and 13 scores 4 through the keyword edit extrude. For view, 24 scores 1,
  // then 19 to 21 score 3 and 22 and 42 score 4. Zoom In is absent although its place reads View
  // tools, since places are not searched.
  const Row rows[] = {
      {"extrude", {11, 59, 13}},
      {"sketch", {0, 51, 10, 12}},
      {"remote", {39, 40, 36, 37, 38}},
      {"view", {24, 19, 20, 21, 22, 42}},
      {"  ", {}},
      {"", {}},
      {"zzz", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    EXPECT_EQ(search_commands(row.query), row.ids);
  }
}

TEST(SearchCommands, TheArcAndSlotToolsAnswerTheirWords) {
  struct Row {
    const char* query;
    std::vector<CommandId> include;
  };
  const Row rows[] = {
      {"arc", {cmd::centerpoint_arc, cmd::three_point_arc, cmd::tangent_arc}},
      {"radius", {cmd::centerpoint_arc, cmd::three_point_arc, cmd::tangent_arc, cmd::sketch_fillet}},
      {"slot", {cmd::straight_slot}},
      {"tangent", {cmd::tangent_arc, cmd::sketch_fillet}},
      {"round end", {cmd::centerpoint_arc, cmd::tangent_arc, cmd::sketch_fillet, cmd::straight_slot}},
      {"fillet", {cmd::sketch_fillet}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    const std::vector<CommandId> found = search_commands(row.query);
    // Checks presence only, so other commands may match as well and the order is free.
    for (const CommandId id : row.include) {
      EXPECT_NE(std::ranges::find(found, id), found.end()) << static_cast<int>(id);
    }
  }
}

TEST(SearchCommands, TheFeatureCommandsAnswerTheirWords) {
  struct Row {
    const char* query;
    std::vector<CommandId> include;
  };
  // These lists name the commands that must be found, not all that are. The word cut, for
  // instance, also reaches Help through its keyword shortcuts, and hole also reaches Circle.
  const Row rows[] = {
      {"hole", {cmd::hole}},
      {"drill", {cmd::hole}},
      {"counterbore", {cmd::hole}},
      {"pocket", {cmd::cut_extrude}},
      {"cut", {cmd::cut_extrude}},
      {"fillet", {cmd::fillet, cmd::sketch_fillet}},
      {"round", {cmd::fillet}},
      {"pattern", {cmd::linear_pattern, cmd::circular_pattern}},
      {"array", {cmd::linear_pattern, cmd::circular_pattern}},
      {"mirror", {cmd::mirror}},
      {"suppress", {cmd::suppress_feature}},
      {"rollback", {cmd::roll_back, cmd::roll_forward}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    const std::vector<CommandId> found = search_commands(row.query);
    for (const CommandId id : row.include) {
      EXPECT_NE(std::ranges::find(found, id), found.end()) << static_cast<int>(id);
    }
  }
}

TEST(SearchCommands, TheTurnedPartsCommandsAnswerTheirWords) {
  struct Row {
    const char* query;
    std::vector<CommandId> include;
  };
  // The word turn gives both of its commands a score of 3, and Centerline comes first because it
  // stands earlier in the table. The loop below therefore tests presence and not rank.
  const Row rows[] = {
      {"revolve", {cmd::revolved_boss}},
      {"turn", {cmd::revolved_boss, cmd::centerline}},
      {"lathe", {cmd::revolved_boss, cmd::centerline}},
      {"shaft", {cmd::revolved_boss, cmd::chamfer}},
      {"axis", {cmd::revolved_boss, cmd::centerline}},
      {"centerline", {cmd::centerline}},
      {"chamfer", {cmd::chamfer}},
      {"bevel", {cmd::chamfer}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    const std::vector<CommandId> found = search_commands(row.query);
    for (const CommandId id : row.include) {
      EXPECT_NE(std::ranges::find(found, id), found.end()) << static_cast<int>(id);
    }
  }
  // The command itself comes first for its own word.
  EXPECT_EQ(search_commands("revolve").front(), cmd::revolved_boss);
}

TEST(SearchCommands, TrimsAndLowerCasesTheQuery) {
  const auto results = search_command_results(" DIMENSION ");
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.front().id, cmd::smart_dimension);
  // The score is 2 because the name Smart Dimension contains the word but does not start with it;
  // the keyword dimension, worth 3, is never reached.
  EXPECT_EQ(results.front().score, 2);
  // Unicode white space (no-break space, ideographic space) is trimmed too.
  EXPECT_EQ(search_commands("\u00a0Sketch\u3000"), (std::vector<CommandId>{0, 51, 10, 12}));
}

TEST(SearchCommands, ScoresEachKindOfMatch) {
  EXPECT_EQ(search_command_results("sketch").front().score, 0);
  EXPECT_EQ(search_command_results("extrude").front().score, 1);
  const auto edit = search_command_results("extrude");
  // The size is asserted first because the next line indexes the third result.
  ASSERT_EQ(edit.size(), 3u);
  EXPECT_EQ(edit[2].score, 4);  // "edit extrude"
  const auto view = search_command_results("view");
  ASSERT_EQ(view.size(), 6u);
  // The first result is View Orientation with a score of 1, so index 1 is the first match made
  // through a keyword, here view front.
  EXPECT_EQ(view[1].score, 3);
  EXPECT_EQ(view[5].score, 4);  // Project, through "review"
}

TEST(SearchCommands, PrefixOnALaterKeywordBeatsContainmentInAnEarlierOne) {
  // For view, the first keyword only contains the query and the second starts with it, so the
  // answer is 3 although the weaker match comes earlier. For iew, no keyword starts with it and
  // the answer is 4.
  const CommandEntry entry{"Thing", "", {"a view", "viewer"}, 0, kNoIcon};
  EXPECT_EQ(score_command_match(entry, "view"), 3);
  EXPECT_EQ(score_command_match(entry, "iew"), 4);
  EXPECT_EQ(score_command_match(entry, "zzz"), std::nullopt);
}

}  // namespace
}  // namespace hv::shell

namespace hv::shell {
namespace {

// Every word a user may try for the exchange finds its commands near the top.
TEST(ExchangePanel, CommandSearchFindsTheExchangeCommands) {
  const struct {
    const char* query;
    CommandId first;  // the first exchange command among the results
  } cases[] = {
      {"publish", cmd::publish_exchange}, {"share", cmd::publish_exchange},
      {"push", cmd::publish_exchange},    {"exchange", cmd::publish_exchange},
      {"clone", cmd::open_from_exchange}, {"fetch", cmd::open_from_exchange},
      {"pull", cmd::bring_in},            {"sync", cmd::publish_exchange},
      {"bring in", cmd::bring_in},        {"check exchange", cmd::check_exchange},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.query);
    const std::vector<CommandId> found = search_commands(row.query);
    // Picks the first result in the id range from publish_exchange to check_exchange, which works
    // only while the exchange commands have consecutive ids. Other commands may come before it:
    // share finds Project first and Publish to Exchange second.
    const auto at = std::ranges::find_if(found, [](CommandId id) {
      return id >= cmd::publish_exchange && id <= cmd::check_exchange;
    });
    ASSERT_NE(at, found.end());
    EXPECT_EQ(*at, row.first);
    // The offset counts from zero, so the exchange command must be among the first three results.
    EXPECT_LT(at - found.begin(), 3);
  }
}

}  // namespace
}  // namespace hv::shell
