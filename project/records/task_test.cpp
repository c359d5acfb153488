/*
 * Checks the task records' JSON forms with tables of an input and the exact text expected back.
 * Each input is read as the record type and written compact again, so an accepted row shows the
 * canonical form and a refused row shows the whole message with its position. Records are read
 * both straight from the text and from the held members of a tagged object, and the two ways
 * differ in where they stop and what they report. A small tagged record near the end brings the
 * contribution content reader under the same kind of table.
 */
#include "project/records/task.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <gtest/gtest.h>

#include "project/records/project_file.hpp"
#include "project/records/testing/record_rows.hpp"
#include "project/records/testing/record_testing.hpp"

namespace hv::records {
namespace {

using internal::check_rows;
using internal::Row;

// The column tells which step refused. A bad tag is refused at the tag: "Merged" ends at column
// 16, and a second "kind" key ends at column 21. A fault in the other members is reported at the
// closing bracket, because they are held until the tag has chosen a variant: the unknown `head`
// gives column 43, the end of the object.
TEST(TaskRecords, StatusForms) {
  const std::string merged = R"({"kind":"merged","revision":"r"})";
  // In array form the tag comes first and is not counted in the lengths. Four values after
  // "already_current" are needed, so three give "invalid length 3" with the variant's name, and
  // five give "invalid length 5" with only the expected count. "open" drops extra members of an
  // object but refuses an extra array value.
  const Row rows[] = {
      {"open with another member", R"({"kind":"open","x":[1]})", R"({"kind":"open"})"},
      {"revoked with members before the kind", R"({"by":null,"x":{"y":1},"kind":"revoked"})",
       R"({"kind":"revoked"})"},
      {"open alone in an array", R"(["open"])", R"({"kind":"open"})"},
      {"open followed by a value", R"(["open",1])",
       "refused: invalid length 1, expected 0 elements in sequence at line 1 column 10"},
      {"merged in an array", R"(["merged","r"])", merged},
      {"kind after the revision", R"({"revision":"r","kind":"merged"})", merged},
      {"merged alone in an array", R"(["merged"])",
       "refused: invalid length 0, expected struct variant Status::Merged with 1 element at line "
       "1 column 10"},
      {"merged without its revision", R"({"kind":"merged"})",
       "refused: missing field `revision` at line 1 column 17"},
      {"merged with a head", R"({"kind":"merged","revision":"r","head":"h"})",
       "refused: unknown field `head`, expected `revision` at line 1 column 43"},
      {"merged with a revision that is no string", R"({"kind":"merged","revision":7})",
       "refused: invalid type: integer `7`, expected a string at line 1 column 30"},
      {"already current in an array", R"(["already_current","h","b","p","a"])",
       R"({"kind":"already_current","head":"h","by":"b","proposal":"p","approval":"a"})"},
      {"already current too short", R"(["already_current","h","b","p"])",
       "refused: invalid length 3, expected struct variant Status::AlreadyCurrent with 4 "
       "elements at line 1 column 31"},
      {"already current too long", R"(["already_current","h","b","p","a","x"])",
       "refused: invalid length 5, expected 4 elements in sequence at line 1 column 39"},
      {"already current with another key",
       R"({"kind":"already_current","head":"h","by":"b","proposal":"p","approval":"a","x":1})",
       "refused: unknown field `x`, expected one of `head`, `by`, `proposal`, `approval` at line "
       "1 column 82"},
      {"kind in upper case", R"({"kind":"Merged","revision":"r"})",
       "refused: unknown variant `Merged`, expected one of `open`, `revoked`, `merged`, "
       "`already_current` at line 1 column 16"},
      {"kind as a number", R"({"kind":1})",
       "refused: invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {"kind twice with equal values", R"({"kind":"open","kind":"open"})",
       "refused: duplicate field `kind` at line 1 column 21"},
      {"no kind", R"({"revision":"r"})", "refused: missing field `kind` at line 1 column 16"},
      {"empty array", "[]", "refused: missing field `kind` at line 1 column 2"},
      {"a bare name", R"("open")",
       "refused: invalid type: string \"open\", expected internally tagged enum Status at line 1 "
       "column 6"},
  };
  check_rows<Status>(rows);
}

// These records have no tag, so they are read straight from the text, and an unknown key is
// refused as soon as its name ends: `comment` at column 19, before its value. A missing key is
// known only at the closing brace, and the first one in shape order is named: with both `parts`
// and `parallel_with` absent, the message names `parts`.
TEST(TaskRecords, AssignmentTaskAndContributionForms) {
  const std::string assignment =
      R"({"id":"i","base":"b","assignee":"a","parts":["p","p"],"affected_assemblies":[],"parallel_with":[]})";
  // The three-value peer stops the reader at the first character of its third value, column 30,
  // with "trailing characters". The held form of the same mistake is worded differently; see
  // PeerListsInsideAnActionNameTheirLength.
  const Row assignment_rows[] = {
      {"empty parallel_with, repeats kept", assignment, assignment},
      {"array form", R"(["i","b","a",["p","p"],[],[]])", assignment},
      {"without parts and parallel_with",
       R"({"id":"i","base":"b","assignee":"a","affected_assemblies":[]})",
       "refused: missing field `parts` at line 1 column 61"},
      {"without parallel_with",
       R"({"id":"i","base":"b","assignee":"a","parts":[],"affected_assemblies":[]})",
       "refused: missing field `parallel_with` at line 1 column 72"},
      {"unknown key", R"({"id":"i","comment":""})",
       "refused: unknown field `comment`, expected one of `id`, `base`, `assignee`, `parts`, "
       "`affected_assemblies`, `parallel_with` at line 1 column 19"},
      {"parts not a list", R"(["i","b","a","p",[],[]])",
       "refused: invalid type: string \"p\", expected a sequence at line 1 column 16"},
      {"peer array of three in parallel_with", R"(["i","b","a",[],[],[["x","y","z"]]])",
       "refused: trailing characters at line 1 column 30"},
  };
  check_rows<Assignment>(assignment_rows);

  // The expected text comes from the writer, so this row shows that key order on input does not
  // matter; it does not pin the written bytes by itself.
  const std::string task = platform::write_json_compact(internal::sample_open_task());
  // Escaped by hand to match tricky_text() and the id kAssignmentB, so a change to either must be
  // repeated here. Doubled backslashes leave JSON escapes for the reader to decode, while the
  // accented letter and DEL stand in the text as raw bytes. The peer's keys are reversed too.
  const std::string reversed = R"({"status":{"kind":"open"},"later_overlaps":[{"assignee":")" +
                               std::string("q\\\"b\\\\s/\\u0001\\u001f\u00e9\\b\\f\\n\\r\\t\x7f") +
                               R"(","id":"ffeeddccbbaa99887766554433221100"}],"assignment":)" +
                               platform::write_json_compact(internal::sample_assignment()) + "}";
  const Row task_rows[] = {
      {"keys in reverse order", reversed, task},
      {"peer array of three in later_overlaps",
       R"([["i","b","a",[],[],[]],[["x","y","z"]],["open"]])",
       "refused: trailing characters at line 1 column 35"},
      {"without later_overlaps", R"({"assignment":["i","b","a",[],[],[]],"status":["open"]})",
       "refused: missing field `later_overlaps` at line 1 column 55"},
      {"array form too short", R"([["i","b","a",[],[],[]],[]])",
       "refused: invalid length 2, expected struct Task with 3 elements at line 1 column 27"},
  };
  check_rows<Task>(task_rows);

  // The flag takes only true or false: the text "true", the number 1 and null are each refused
  // where the value ends, at columns 43, 38 and 41.
  const Row contribution_rows[] = {
      {"already current as a text", R"([["i","b","a",[],[],[]],[],"p",["x"],"true"])",
       "refused: invalid type: string \"true\", expected a boolean at line 1 column 43"},
      {"already current as a number", R"([["i","b","a",[],[],[]],[],"p",["x"],1])",
       "refused: invalid type: integer `1`, expected a boolean at line 1 column 38"},
      {"already current null", R"([["i","b","a",[],[],[]],[],"p",["x"],null])",
       "refused: invalid type: null, expected a boolean at line 1 column 41"},
      {"without changed_parts",
       R"({"assignment":["i","b","a",[],[],[]],"later_overlaps":[],"proposal":"p","already_current":true})",
       "refused: missing field `changed_parts` at line 1 column 95"},
      {"array form", R"([["i","b","a",[],[],[]],[],"p",["x","x"],true])",
       R"({"assignment":{"id":"i","base":"b","assignee":"a","parts":[],"affected_assemblies":[],"parallel_with":[]},"later_overlaps":[],"proposal":"p","changed_parts":["x","x"],"already_current":true})"},
  };
  check_rows<Contribution>(contribution_rows);
}

// The peer array ["x","y","z"] that gives "trailing characters" in a plain Task is counted here,
// giving "invalid length 3".
TEST(TaskRecords, PeerListsInsideAnActionNameTheirLength) {
  // Inside a tagged record the lists are read from its held members, where a record array with
  // values to spare names its length instead of stopping at the first extra value.
  const Row rows[] = {
      {"peer array of three",
       R"({"kind":"merge","assignment":["i","b","a",[],[],[]],"later_overlaps":[["x","y","z"]],"proposal":"p"})",
       "refused: invalid length 3, expected 2 elements in sequence at line 1 column 100"},
      {"peers as plain ids",
       R"({"kind":"merge","assignment":["i","b","a",[],[],[]],"later_overlaps":["x"],"proposal":"p"})",
       "refused: invalid type: string \"x\", expected struct Peer at line 1 column 90"},
      {"assignment array too long", R"(["merge",["i","b","a",[],[],[],7],[],"p"])",
       "refused: invalid length 7, expected 6 elements in sequence at line 1 column 41"},
      {"peer array of two", R"(["merge",["i","b","a",[],[],[["x","y"]]],[["u","v"]],"p"])",
       R"({"kind":"merge","assignment":{"id":"i","base":"b","assignee":"a","parts":[],"affected_assemblies":[],"parallel_with":[{"id":"x","assignee":"y"}]},"later_overlaps":[{"id":"u","assignee":"v"}],"proposal":"p"})"},
  };
  // Positions are those of the whole action, not of the faulty list: column 100 is the closing
  // brace of the first row, and column 41 the closing bracket of the array with the overlong
  // assignment. Nested lengths do count every value there, so that assignment has length 7 against
  // 6.
  check_rows<Action>(rows);
}

TEST(TaskRecords, ReservationPartsAreASetAndDraftsHoldAShape) {
  const Row reservation_rows[] = {
      {"repeats and disorder", R"({"id":"r","assignee":"c","parts":["b","a","b"]})",
       R"({"id":"r","assignee":"c","parts":["a","b"]})"},
      {"byte order", R"(["r","c",["\u00e9","z","Z","a-1","a"]])",
       "{\"id\":\"r\",\"assignee\":\"c\",\"parts\":[\"Z\",\"a\",\"a-1\",\"z\",\"\u00e9\"]}"},
      {"empty parts", R"(["r","c",[]])", R"({"id":"r","assignee":"c","parts":[]})"},
      {"parts with a number", R"(["r","c",["a",1]])",
       "refused: invalid type: integer `1`, expected a string at line 1 column 15"},
      {"without parts", R"({"id":"r","assignee":"c"})",
       "refused: missing field `parts` at line 1 column 25"},
  };
  check_rows<Reservation>(reservation_rows);

  // Array forms nest: in ["block",1,2,3] the kind comes first and the numbers follow in field
  // order. The bad kind is refused where "disc" ends, column 36, before the outer record is
  // finished. With two known keys the message says "`ticket` or `shape`"; with more it says "one
  // of".
  const Row draft_rows[] = {
      {"array form", R"(["t",["block",1,2,3]])",
       R"({"ticket":"t","shape":{"kind":"block","width_um":1,"height_um":2,"depth_um":3}})"},
      {"unknown key", R"({"ticket":"t","part":"p"})",
       "refused: unknown field `part`, expected `ticket` or `shape` at line 1 column 20"},
      {"shape with a bad kind", R"({"ticket":"t","shape":{"kind":"disc"}})",
       "refused: unknown variant `disc`, expected one of `assembly`, `block`, `plate`, `pin` at "
       "line 1 column 36"},
  };
  check_rows<Draft>(draft_rows);
}

// A tagged record whose one variant is a contribution read from the held members.
struct Held {
  Contribution contribution;
  friend bool operator==(const Held&, const Held&) = default;
};
using Wrapped = std::variant<Held>;
// Receives the members without the tag. A refusal is passed on as plain text, and the tagged
// reader around it supplies the position.
std::expected<Held, std::string> read_held(const platform::JsonContent& content) {
  auto contribution = deserialize_contribution_content(content);
  // The error has to be rewrapped, since an expected of Contribution and an expected of Held are
  // different types; error() may be read only on this failed branch.
  if (!contribution) return std::unexpected(std::move(contribution.error()));
  return Held{std::move(*contribution)};
}
// Writes the fields alone, without braces of their own, so that they land beside "kind" in the
// same object. Writing the contribution as a complete record would not give the flat text that the
// test below expects.
void write_held(platform::JsonWriter& writer, const Held& held) {
  platform::write_json_fields(writer, held.contribution);
}
constexpr auto json_shape(std::type_identity<Wrapped>) {
  using namespace platform::json;
  // The reader and writer must agree with each other, because check_rows sends every accepted row
  // through both.
  return tagged<Wrapped>("Wrapped", "kind", custom_variant<Held>("held", &read_held, &write_held));
}

// The first row puts "kind" between the members, so those before it must be held and those after
// it joined to them; the output then has the tag first. The spare value makes six after the tag
// against five fields, reported at column 52, the closing bracket. The unknown `x` is likewise
// reported at the closing brace, column 21, where an untagged record would stop at the key.
TEST(TaskRecords, ContentReadersReadHeldMembers) {
  const Row rows[] = {
      {"members around the tag",
       R"({"assignment":["i","b","a",[],[],[]],"later_overlaps":[],"kind":"held","proposal":"p","changed_parts":["x"],"already_current":false})",
       R"({"kind":"held","assignment":{"id":"i","base":"b","assignee":"a","parts":[],"affected_assemblies":[],"parallel_with":[]},"later_overlaps":[],"proposal":"p","changed_parts":["x"],"already_current":false})"},
      {"array form with a value to spare",
       R"(["held",["i","b","a",[],[],[]],[],"p",["x"],false,1])",
       "refused: invalid length 6, expected 5 elements in sequence at line 1 column 52"},
      {"unknown member", R"({"kind":"held","x":1})",
       "refused: unknown field `x`, expected one of `assignment`, `later_overlaps`, `proposal`, "
       "`changed_parts`, `already_current` at line 1 column 21"},
  };
  check_rows<Wrapped>(rows);
}

}  // namespace
}  // namespace hv::records
