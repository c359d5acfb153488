/*
 * Pins down the JSON text of the project file records: the bytes the writers give, the other
 * spellings the readers accept, and the wording and position of a refusal. Tables pair an input
 * with the compact text it must be written back as, or with "refused: " and the error. Columns
 * count from 1 and name either the byte in the way or the last one consumed, so a change in how
 * far a reader looks ahead shows up here too. The last tests run a corpus through reading and
 * writing, compare it with separately made encodings and cut a file at successive lengths.
 */
#include "project/records/project_file.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "project/records/testing/record_rows.hpp"
#include "project/records/testing/record_testing.hpp"

namespace hv::records {
namespace {

using internal::check_rows;
using internal::hex64;
using internal::replace_once;
using internal::Row;

// The opening {"checksum":" takes indexes 0 to 12, the digits 13 to 76 and the closing quote is at
// 77. Reordering the envelope's keys or writing a space between them would move the digits and
// fail here.
TEST(ProjectFileRecords, EnvelopeBeginsWithTheChecksumAtFixedBytes) {
  const std::string digits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const State state = internal::sample_state();
  const std::string file = platform::write_json_compact(Envelope{digits, state});
  // Fatal, because the reads below go up to index 77.
  ASSERT_GT(file.size(), 80u);
  EXPECT_EQ(file.substr(0, 13), R"({"checksum":")");
  EXPECT_EQ(file.substr(13, 64), digits);  // bytes 14 to 77
  EXPECT_EQ(file[77], '"');                // byte 78
  EXPECT_EQ(file, R"({"checksum":")" + digits + R"(","state":)" + state_to_json(state) + "}");

  const auto read = parse_current_envelope(file);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(read->checksum, digits);
  EXPECT_EQ(read->state, state);
  EXPECT_FALSE(read->state.from_legacy);
}

TEST(ProjectFileRecords, EmptyReservationsAndDraftsAreLeftOut) {
  const State bare = internal::sample_bare_state();
  const std::string text = state_to_json(bare);
  EXPECT_EQ(text.find("reservations"), std::string::npos);
  EXPECT_EQ(text.find("drafts"), std::string::npos);
  // The loop below cuts off the last character to add more keys, which needs it to be the closing
  // brace.
  ASSERT_EQ(text.back(), '}');

  // The same state spelling both lists out, in either order, reads to the same canonical bytes.
  for (const std::string_view lists :
       {R"(,"reservations":[],"drafts":[])", R"(,"drafts":[],"reservations":[])"}) {
    SCOPED_TRACE(lists);
    const std::string spelled = text.substr(0, text.size() - 1) + std::string(lists) + "}";
    const auto read = platform::read_json<State>(spelled);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(*read, bare);
    EXPECT_EQ(state_to_json(*read), text);
  }

  State reserved = bare;
  reserved.reservations.push_back(internal::sample_reservation());
  const std::string with_reservation = state_to_json(reserved);
  // The leading bracket closes the list before it, so the match also fixes where reservations are
  // written.
  EXPECT_NE(with_reservation.find(R"(],"reservations":[{"id":)"), std::string::npos);
  EXPECT_EQ(with_reservation.find("drafts"), std::string::npos);

  // from_legacy is never written.
  State converted = bare;
  converted.from_legacy = true;
  EXPECT_EQ(state_to_json(converted), text);
}

TEST(ProjectFileRecords, StateAndEnvelopeForms) {
  const std::string journal = platform::write_json_compact(internal::sample_bare_state().history);
  const std::string bare = state_to_json(internal::sample_bare_state());
  const std::string reservation = platform::write_json_compact(internal::sample_reservation());
  // By position the values are version, history and tasks. The two lists that the object form
  // leaves out when empty may be missing here too.
  const std::string three = "[2," + journal + ",[]]";
  const std::string four = "[2," + journal + ",[]," + "[" + reservation + "]]";
  // One value too few, since tasks may not be left out. The error comes at the closing bracket,
  // whose column equals the length of the text, and the message still counts five fields.
  const std::string two = "[2," + journal + "]";
  // One past the largest 16-bit value. The text before the number is 11 characters, so 65536 fills
  // columns 12 to 16 and the error names its last digit.
  const std::string version_65536 = replace_once(bare, R"("version":2)", R"("version":65536)");
  const std::string version_float = replace_once(bare, R"("version":2)", R"("version":2.0)");
  // The error points at the closing quote of the unknown key. find gives the 0-based place of the
  // first letter, so the fifth letter is in column find + 5 and the quote in find + 6.
  const std::string unknown = replace_once(bare, R"("tasks":[])", R"("tasks":[],"notes":[])");
  const std::string with_reservation = R"({"version":2,"history":)" + journal +
                                       R"(,"tasks":[],"reservations":[)" + reservation + "]}";
  const Row state_rows[] = {
      {"array of three values", three, bare},
      {"array of four values", four, with_reservation},
      {"array of two values", two,
       "refused: invalid length 2, expected struct State with 5 elements at line 1 column " +
           std::to_string(two.size())},
      {"version 65536", version_65536,
       "refused: invalid value: integer `65536`, expected u16 at line 1 column 16"},
      {"version 2.0", version_float,
       "refused: invalid type: floating point `2.0`, expected u16 at line 1 column 14"},
      {"unknown key", unknown,
       "refused: unknown field `notes`, expected one of `version`, `history`, `tasks`, "
       "`reservations`, `drafts` at line 1 column " +
           std::to_string(unknown.find("notes") + 6)},
  };
  check_rows<State>(state_rows);

  // The fixed columns below rest on a checksum of 64 characters: its closing quote is byte 78, the
  // comma 79 and the next key opens at 80. The quote that ends State is then at 86, and that of a
  // second checksum at 89.
  const std::string checksum = hex64('9');
  const std::string file = R"({"checksum":")" + checksum + R"(","state":)" + bare + "}";
  const std::string reordered = R"({"state":)" + bare + R"(,"checksum":")" + checksum + R"("})";
  const std::string array = R"([")" + checksum + R"(",)" + three + "]";
  const std::string spaced = " \t\r\n" + replace_once(file, ",", " ,\n ") + "\n";
  const std::string capital = replace_once(file, R"("state")", R"("State")");
  const std::string twice = replace_once(file, R"(,"state")", R"(,"checksum":"x","state")");
  const Row envelope_rows[] = {
      {"keys in another order", reordered, file},
      {"array form", array, file},
      {"white space and a final line feed", spaced, file},
      {"key State", capital,
       "refused: unknown field `State`, expected `checksum` or `state` at line 1 column 86"},
      {"checksum twice", twice, "refused: duplicate field `checksum` at line 1 column 89"},
      {"text after the envelope", file + "\n{}", "refused: trailing characters at line 2 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF" + file, "refused: expected value at line 1 column 1"},
      {"checksum as a number", R"({"checksum":7,"state":[]})",
       "refused: invalid type: integer `7`, expected a string at line 1 column 13"},
  };
  check_rows<Envelope>(envelope_rows);
}

TEST(ProjectFileRecords, RecordParentActionAndUndoForms) {
  const std::string with_null = record_to_json(internal::sample_first_record());
  ASSERT_EQ(with_null.substr(0, 14), R"({"parent":null)");
  // The first 14 characters are {"parent":null and index 14 is the comma, so the rest from 15
  // behind a new brace is the same record without that key.
  const std::string without = "{" + with_null.substr(15);
  const auto read = platform::read_json<Record>(without);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  // A missing parent and a null one read alike, and the writer puts the null back.
  EXPECT_EQ(read->parent, std::nullopt);
  EXPECT_EQ(record_to_json(*read), with_null);

  // An action is an object whose kind need not come first, or an array that starts with the kind.
  // An unknown key in an action is reported at the end of the object, column 40 in the create row,
  // and not at the key as for State.
  const Row action_rows[] = {
      {"from before kind", R"({"from":"r","kind":"restore"})", R"({"kind":"restore","from":"r"})"},
      {"array of restore and an id", R"(["restore","r"])", R"({"kind":"restore","from":"r"})"},
      {"array of restore and two ids", R"(["restore","a","b"])",
       "refused: invalid length 2, expected 1 element in sequence at line 1 column 19"},
      {"kind Restore", R"({"kind":"Restore","from":"r"})",
       "refused: unknown variant `Restore`, expected one of `create`, `merge`, `merge_set`, "
       "`restore` at line 1 column 17"},
      {"create with another key", R"({"kind":"create","project":"p","by":"a"})",
       "refused: unknown field `by`, expected `project` at line 1 column 40"},
      {"merge without its proposal", R"(["merge",["i","b","a",[],[],[]],[]])",
       "refused: invalid length 2, expected struct variant Action::Merge with 3 elements at line "
       "1 column 35"},
      {"merge set with no returns", R"({"kind":"merge_set","returns":[]})",
       R"({"kind":"merge_set","returns":[]})"},
      {"not a record", "null",
       "refused: invalid type: null, expected internally tagged enum Action at line 1 column 4"},
  };
  check_rows<Action>(action_rows);

  const std::string pin = R"({"kind":"pin","diameter_um":1,"length_um":2})";
  // This prefix is 51 characters long, so the undo list opens at column 52 and its first pair at
  // 53. In [[0]] the 0 is at 54 and the bracket that ends the pair too early at 55.
  const std::string head = R"({"id":"p","by":"a","action":["restore","r"],"undo":)";
  // Positions are unsigned 64-bit: 18446744073709551615 is the largest and comes back digit for
  // digit. One more no longer fits, reads as floating point and is refused for its type at column
  // 73, the last of 20 digits that start at 54.
  const Row previous_rows[] = {
      {"pairs", head + "[[0," + pin + "],[18446744073709551615," + pin + "]]}",
       R"({"id":"p","by":"a","action":{"kind":"restore","from":"r"},"undo":[[0,)" + pin +
           "],[18446744073709551615," + pin + "]]}"},
      {"pair of three values", head + "[[0," + pin + ",1]]}",
       "refused: trailing characters at line 1 column 101"},
      {"pair of one value", head + "[[0]]}",
       "refused: invalid length 1, expected a tuple of size 2 at line 1 column 55"},
      {"pair as an object", head + "[{}]}",
       "refused: invalid type: map, expected a tuple of size 2 at line 1 column 52"},
      {"negative position", head + "[[-1," + pin + "]]}",
       "refused: invalid value: integer `-1`, expected u64 at line 1 column 55"},
      {"position 1.0", head + "[[1.0," + pin + "]]}",
       "refused: invalid type: floating point `1.0`, expected u64 at line 1 column 56"},
      {"position past 64 bits", head + "[[18446744073709551616," + pin + "]]}",
       "refused: invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 "
       "column 73"},
      {"undo missing", R"({"id":"p","by":"a","action":["restore","r"]})",
       "refused: missing field `undo` at line 1 column 44"},
  };
  check_rows<Previous>(previous_rows);
}

// In array form the parent can't be left out. With three values "a" lands in the parent's place
// and the action where a string is due, so the refusal names column 5, just before the action's
// bracket.
TEST(ProjectFileRecords, RecordArrayFormHoldsItsParent) {
  const std::string model = platform::write_json_compact(internal::sample_model());
  const Row rows[] = {
      {"array form with null", R"([null,"a",["restore","r"],)" + model + "]",
       R"({"parent":null,"by":"a","action":{"kind":"restore","from":"r"},"model":)" + model + "}"},
      {"array form with a parent", R"(["p","a",["restore","r"],)" + model + "]",
       R"({"parent":"p","by":"a","action":{"kind":"restore","from":"r"},"model":)" + model + "}"},
      {"array form without the parent", R"(["a",["restore","r"],)" + model + "]",
       "refused: invalid type: sequence, expected a string at line 1 column 5"},
      {"parent that is no string", R"({"parent":1})",
       "refused: invalid type: integer `1`, expected a string at line 1 column 11"},
  };
  check_rows<Record>(rows);
}

// The formats differ in their history: a legacy file holds a plain array of revisions, a current
// one a Journal of two elements, which may itself be spelled as an array. That is why the current
// reader gets some way into a legacy history before it refuses.
TEST(ProjectFileRecords, LegacyFilesReadOnlyThroughTheLegacyReader) {
  const Revision first{hex64('a'), internal::sample_first_record()};
  const Revision second{hex64('c'), internal::sample_merge_record()};
  const auto legacy_file = [](const std::vector<Revision>& history) {
    return platform::write_json_compact(
        LegacyEnvelope{hex64('8'), Legacy{1, history, {internal::sample_open_task()}}});
  };
  const std::string one = legacy_file({first});
  const std::string two = legacy_file({first, second});

  const auto read = parse_legacy_envelope(one);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(read->state.history, std::vector<Revision>{first});
  // The state's text runs from {"version" to the end of the file less one character, the
  // envelope's own closing brace.
  EXPECT_EQ(legacy_to_json(read->state),
            one.substr(one.find(R"({"version")"), one.size() - one.find(R"({"version")") - 1));

  // Even an empty reservations list is refused by the legacy reader. The key has 12 letters, so
  // find + 13 is the column of its closing quote.
  const std::string with_reservations =
      replace_once(one, R"(,"tasks":)", R"(,"reservations":[],"tasks":)");
  const auto refused = parse_legacy_envelope(with_reservations);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(),
            "unknown field `reservations`, expected one of `version`, `history`, `tasks` at line "
            "1 column " +
                std::to_string(with_reservations.find("reservations") + 13));

  // What the current reader finds wrong in a legacy file: the history.
  const std::size_t history = one.find(R"("history":)") + 10;
  // The array of revisions is taken for a Journal in array form. The first revision passes as its
  // first element; the second stands where a sequence is due, and the error names the comma before
  // it.
  const auto current_two = parse_current_envelope(two);
  ASSERT_FALSE(current_two.has_value());
  EXPECT_EQ(current_two.error().text(), "invalid type: map, expected a sequence at line 1 column " +
                                            std::to_string(two.find(R"(,{"id":"cccc)") + 1));
  // With one revision the array closes after a single element, so its length is what fails, at the
  // closing bracket. The version 1 ahead of it passes this reader in both cases.
  const auto current_one = parse_current_envelope(one);
  ASSERT_FALSE(current_one.has_value());
  EXPECT_EQ(current_one.error().text(),
            "invalid length 1, expected struct Journal with 2 elements at line 1 column " +
                std::to_string(one.find(R"(],"tasks")") + 1));
  EXPECT_EQ(one[history], '[');
}

// Pairs can be read without a surrounding record: the caller enters the outer array with
// begin_array, calls next_index_shape_pair until it gives an empty optional, and then calls
// finish.
TEST(ProjectFileRecords, UndoPairsReadOneByOne) {
  platform::JsonReader reader(
      R"([[3,["pin",1,2]] , [4,{"kind":"block","width_um":1,"height_um":2,"depth_um":3}]])");
  ASSERT_TRUE(reader.begin_array());
  std::vector<UndoPair> pairs;
  for (;;) {
    auto next = next_index_shape_pair(reader);
    // An error sits in the outer expected, while the end of the list is a success with an empty
    // optional. The two must be told apart in this order.
    ASSERT_TRUE(next.has_value()) << next.error().text();
    if (!next->has_value()) break;
    pairs.push_back(std::move(**next));
  }
  EXPECT_TRUE(reader.finish());
  EXPECT_EQ(pairs, (std::vector<UndoPair>{{3, Shape::Pin{1, 2}}, {4, Shape::Block{1, 2, 3}}}));

  // The shape ends at column 15 and the comma is 16, so the unwanted third value is at 17.
  platform::JsonReader bad(R"([[3,["pin",1,2],5]])");
  ASSERT_TRUE(bad.begin_array());
  EXPECT_EQ(next_index_shape_pair(bad).error().text(), "trailing characters at line 1 column 17");
  // The pair is closed but the outer array is not. The first call still succeeds; the second
  // reports the missing end at the last byte, column 16, and does not take it for the end of the
  // list.
  platform::JsonReader unclosed(R"([[3,["pin",1,2]])");
  ASSERT_TRUE(unclosed.begin_array());
  ASSERT_TRUE(next_index_shape_pair(unclosed).has_value());
  EXPECT_EQ(next_index_shape_pair(unclosed).error().text(),
            "EOF while parsing a list at line 1 column 16");
}

// An entry brings its two texts and a function that reads a text and writes it compact, so the
// loop needs no record types. Pretty layout is not kept: both texts must come back compact.
TEST(ProjectFileRecords, EveryRecordRoundTripsInBothForms) {
  for (const internal::CorpusEntry& entry : internal::record_corpus()) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.recompact(entry.compact), entry.compact);
    EXPECT_EQ(entry.recompact(entry.pretty), entry.compact);
  }
}

// A round trip can't show a mistake that reader and writer share; a comparison with bytes made
// elsewhere can.
TEST(ProjectFileRecords, WritersMatchAnIndependentEncoder) {
  const auto reference = internal::reference_encodings();
  const auto corpus = internal::record_corpus();
  // The loop goes by corpus entry and would pass over a reference without a partner, so the sizes
  // are compared first.
  ASSERT_EQ(reference.size(), corpus.size()) << "testdata/record_encoder.py did not run";
  for (const internal::CorpusEntry& entry : corpus) {
    SCOPED_TRACE(entry.name);
    const auto found = reference.find(entry.name);
    ASSERT_NE(found, reference.end());
    EXPECT_EQ(entry.compact, found->second.compact);
    EXPECT_EQ(entry.pretty, found->second.pretty);
  }
}

// Cuts the file at lengths from 0 to one byte short of the end. The last byte closes the envelope,
// so no shorter piece is complete, and the error must say that the input ran out. The file is
// parsed anew for each length, so the time grows with the square of its size.
TEST(ProjectFileRecords, EveryPrefixOfAProjectFileIsRefused) {
  const std::string file =
      platform::write_json_compact(Envelope{hex64('9'), internal::sample_state()});
  // The uncut file has to read, or the refusals below would prove nothing about the cuts.
  ASSERT_TRUE(parse_current_envelope(file).has_value());
  for (std::size_t n = 0; n < file.size(); ++n) {
    const auto read = parse_current_envelope(std::string_view(file).substr(0, n));
    ASSERT_FALSE(read.has_value()) << "prefix of " << n << " bytes";
    // This is the error without its line and column, which text() adds. A cut inside a hex escape
    // has a wording of its own.
    const std::string& message = read.error().message;
    EXPECT_TRUE(message.starts_with("EOF while parsing") ||
                message == "unexpected end of hex escape")
        << n << ": " << message;
  }
}

}  // namespace
}  // namespace hv::records
