/*
 * Holds the part record functions to exact results: which field values are accepted, the words of
 * the refusals, the JSON forms a record may take, how a catalog reply is split and read, and when
 * a path printed by the client counts as the project's pin. The tests start from the accepted
 * record of valid_record and change what they test, so a refusal points at that change. Most JSON
 * text comes from record_line, which tests writer and parser against each other. Files are created
 * only for the pulled path table, in a scratch folder that PinnedProject owns.
 */
#include "workbench/library/part_record.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/json_writer.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::library {
namespace {

namespace fs = std::filesystem;

// Several tests repeat these values as literals: the key text "bracket-12 revision r3", the notice
// in the JSON array and the folder part-bracket-12/rev-r3. A change here has to be made there as
// well.
PartRecord valid_record() {
  return {"bracket-12",   "r3", "Angle bracket", std::string(64, 'a'),
          "MIT",          "Copyright the authors.\nPermission is granted.", "https://parts.test/b"};
}

// JSON writes the line feed inside the notice as the two characters \n, so a record stays on one
// line and can serve as one line of a catalog reply.
std::string record_line(const PartRecord& r) { return platform::write_json_compact(r); }

// Rows at a limit come in pairs, the last accepted size and the first refused one, such as 65536
// and 65537 bytes for the notice. The row that blanks both license and source expects "empty
// license", which fixes the order of those two checks.
TEST(PartRecordCheck, OneFieldChangedAtATime) {
  const std::string hex_upper(64, 'A');
  // 200 characters but 201 bytes, as the first character takes two bytes in UTF-8. Its acceptance
  // shows that the name limit counts characters; one more "n" makes 201 characters and is refused.
  const std::string name_200 = "\xc3\xa9" + std::string(199, 'n');
  const struct {
    std::string name;
    // std::function gives one type to the lambdas without captures and to those that refer to
    // hex_upper and name_200, two locals that must outlive the loop below.
    std::function<void(PartRecord&)> change;
    std::string error;  // empty: accepted
  } cases[] = {
      {"valid", [](PartRecord&) {}, ""},
      {"empty id", [](PartRecord& r) { r.id = ""; }, "empty id"},
      {"blank name", [](PartRecord& r) { r.name = "  "; }, "empty name"},
      {"blank notice", [](PartRecord& r) { r.notice = "\xc2\xa0\n"; }, "empty notice"},
      {"blank source before blank license", [](PartRecord& r) { r.license = "\t"; r.source = " "; },
       "empty license"},
      {"id of 64", [](PartRecord& r) { r.id = std::string(64, 'a'); }, ""},
      {"id of 65", [](PartRecord& r) { r.id = std::string(65, 'a'); }, "invalid part ID"},
      {"id upper case", [](PartRecord& r) { r.id = "Ab"; }, "invalid part ID"},
      {"id starts with -", [](PartRecord& r) { r.id = "-a"; }, "invalid part ID"},
      {"id with a dot", [](PartRecord& r) { r.id = "a.b"; }, "invalid part ID"},
      {"id digit, - and _", [](PartRecord& r) { r.id = "9a-b_c"; }, ""},
      {"id with spaces around", [](PartRecord& r) { r.id = " ab"; }, "invalid part ID"},
      {"revision", [](PartRecord& r) { r.revision = "R3"; }, "invalid revision"},
      {"name of 200 characters", [&](PartRecord& r) { r.name = name_200; }, ""},
      {"name of 201 characters", [&](PartRecord& r) { r.name = name_200 + "n"; }, "invalid name"},
      {"name with a line feed", [](PartRecord& r) { r.name = "a\nb"; }, "invalid name"},
      {"name with U+0085", [](PartRecord& r) { r.name = "a\xc2\x85"; }, "invalid name"},
      {"sha256 upper case", [&](PartRecord& r) { r.sha256 = hex_upper; }, "invalid SHA-256"},
      {"sha256 of 63", [](PartRecord& r) { r.sha256 = std::string(63, 'f'); }, "invalid SHA-256"},
      {"license", [](PartRecord& r) { r.license = "mit"; }, "unsupported license mit"},
      {"license with spaces", [](PartRecord& r) { r.license = " MIT"; }, "unsupported license  MIT"},
      {"license CC0", [](PartRecord& r) { r.license = "CC0-1.0"; }, ""},
      {"license CC-BY", [](PartRecord& r) { r.license = "CC-BY-4.0"; }, ""},
      {"notice with tabs and CRLF", [](PartRecord& r) { r.notice = "a\tb\r\nc\r\n"; }, ""},
      {"notice with U+0007", [](PartRecord& r) { r.notice = "a\x07"; }, "invalid license notice"},
      {"notice with U+0085", [](PartRecord& r) { r.notice = "a\xc2\x85"; },
       "invalid license notice"},
      {"notice of 65536 bytes", [](PartRecord& r) { r.notice = std::string(65536, 'x'); }, ""},
      {"notice of 65537 bytes", [](PartRecord& r) { r.notice = std::string(65537, 'x'); },
       "invalid license notice"},
      {"source one-letter host", [](PartRecord& r) { r.source = "https://a"; }, ""},
      {"source no host", [](PartRecord& r) { r.source = "https:///x"; },
       "source is not an HTTPS link"},
      {"source empty host before ?", [](PartRecord& r) { r.source = "https://?x"; },
       "source is not an HTTPS link"},
      {"source http", [](PartRecord& r) { r.source = "http://a"; }, "source is not an HTTPS link"},
      {"source upper case", [](PartRecord& r) { r.source = "HTTPS://a"; },
       "source is not an HTTPS link"},
      {"source with a space", [](PartRecord& r) { r.source = "https://a b"; },
       "source is not an HTTPS link"},
      {"source with a tab", [](PartRecord& r) { r.source = "https://a\tb"; },
       "source is not an HTTPS link"},
      {"source with U+00A0", [](PartRecord& r) { r.source = "https://a\xc2\xa0" "b"; }, ""},
      {"source of 2048", [](PartRecord& r) { r.source = "https://" + std::string(2040, 'a'); }, ""},
      {"source of 2049", [](PartRecord& r) { r.source = "https://" + std::string(2041, 'a'); },
       "source is not an HTTPS link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each row, so that the change of one row does not reach the next.
    PartRecord r = valid_record();
    c.change(r);
    const auto got = check_part_record(r);
    if (c.error.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error();
    } else {
      // Must stop here when the record was accepted, because error() may not be called on an
      // expected that holds a value. ASSERT leaves the whole test, so the rows after a wrongly
      // accepted one do not run.
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(PartRecordCheck, KeysAndIdentifiers) {
  EXPECT_EQ(key_text(record_key(valid_record())), "bracket-12 revision r3");
  EXPECT_EQ(record_key(valid_record()), (PartKey{"bracket-12", "r3"}));
  EXPECT_TRUE(is_sha256_hex(std::string(64, '0')));
  // The length is right and "g" is the first letter after the hex digits, so the character alone
  // causes the refusal.
  EXPECT_FALSE(is_sha256_hex(std::string(64, 'g')));
  EXPECT_FALSE(is_part_id(""));
  // A lower case letter, but outside ASCII.
  EXPECT_FALSE(is_part_id("\xc3\xa9"));
  // The key is built directly, without a check, so its revision can hold a quote; the debug form
  // escapes it.
  EXPECT_EQ(debug_text(PartKey{"bracket-12", "r\"3"}),
            "PartKey { id: \"bracket-12\", revision: \"r\\\"3\" }");
}

TEST(PartRecordParse, JsonForms) {
  const PartRecord r = valid_record();
  const auto object = parse_part_record(record_line(r));
  ASSERT_TRUE(object.has_value()) << object.error();
  EXPECT_EQ(*object, r);

  // The array form has no field names, so position decides: id, revision, name, sha256, license,
  // notice, source. The notice is spelled out with an escaped \n because JSON allows no bare line
  // feed inside a string, and inserting r.notice would put one there.
  const std::string array = fmt::format(
      "[\"{}\",\"{}\",\"{}\",\"{}\",\"{}\",\"Copyright the authors.\\nPermission is granted.\","
      "\"{}\"]",
      r.id, r.revision, r.name, r.sha256, r.license, r.source);
  const auto from_array = parse_part_record(array);
  ASSERT_TRUE(from_array.has_value()) << from_array.error();
  EXPECT_EQ(*from_array, r);

  std::string eighth = record_line(r);
  // Position 1 is just after the opening brace, so the unknown field is read first. Column 4 in
  // the message is the closing quote of "x", after the brace, the opening quote and the letter.
  eighth.insert(1, "\"x\":\"y\",");
  EXPECT_EQ(parse_part_record(eighth).error(),
            "not a part record (unknown field `x`, expected one of `id`, `revision`, `name`, "
            "`sha256`, `license`, `notice`, `source` at line 1 column 4)");
  // A record that reads is checked.
  PartRecord bad = r;
  // The JSON is well formed, so the refusal comes from the record check and has no "not a part
  // record" prefix.
  bad.license = "GPL";
  EXPECT_EQ(parse_part_record(record_line(bad)).error(), "unsupported license GPL");
}

TEST(PartRecordCatalog, Replies) {
  const std::string a = record_line(valid_record());
  PartRecord other = valid_record();
  other.id = "pin-8";
  const std::string b = record_line(other);
  PartRecord renamed = valid_record();
  renamed.name = "Another name";
  // The number stands in column 7, the column that the refusal below names.
  const std::string bad_line = "{\"id\":1}";

  // Blank lines before the first record, CRLF between the records and no line end after the last
  // one are accepted, and the records keep the order of the reply.
  const auto two = read_catalog_reply("\r\n\r\n" + a + "\r\n" + b);
  ASSERT_TRUE(two.has_value()) << debug_text(two.error());
  EXPECT_EQ(*two, (std::vector<PartRecord>{valid_record(), other}));
  // A reply without records is an empty catalog, not an error.
  EXPECT_EQ(read_catalog_reply(""), std::vector<PartRecord>{});
  EXPECT_EQ(read_catalog_reply("\n\n\r\n"), std::vector<PartRecord>{});

  const struct {
    std::string name;
    std::string reply;
    std::string text;
  } refusals[] = {
      {"bad third line", "\r\n\r\n" + bad_line,
       "Unexpected output from the parts client: line 3: not a part record (invalid type: "
       "integer `1`, expected a string at line 1 column 7)"},
      {"twice", a + "\n" + record_line(renamed) + "\n",
       "Unexpected output from the parts client: line 2: bracket-12 revision r3 appears twice"},
      {"spaces", a + "\n   \n",
       "Unexpected output from the parts client: line 2: not a part record (EOF while parsing a "
       "value at line 1 column 3)"},
      {"lone carriage return", "\r",
       "Unexpected output from the parts client: line 1: not a part record (EOF while parsing a "
       "value at line 1 column 1)"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    const auto got = read_catalog_reply(c.reply);
    ASSERT_FALSE(got.has_value());
    // The kind is checked apart from the sentence, since Failed and Refused show their message
    // unchanged and could produce the same text.
    ASSERT_TRUE(std::holds_alternative<PartsClientError::UnexpectedOutput>(got.error()));
    EXPECT_EQ(parts_client_error_text(got.error()), c.text);
  }
}

TEST(PartRecordCatalog, AtMost100000Records) {
  std::string reply;
  for (std::size_t i = 0; i < kMaxCatalogRecords; ++i) {
    PartRecord r = valid_record();
    // Gives the records the ids p0, p1 and so on; with equal ids the reply would be refused for a
    // repeated key before the limit is reached.
    r.id = fmt::format("p{}", i);
    reply += record_line(r) + "\n";
  }
  const auto full = read_catalog_reply(reply);
  ASSERT_TRUE(full.has_value()) << debug_text(full.error());
  EXPECT_EQ(full->size(), kMaxCatalogRecords);
  // Blank lines after the last record do not count.
  EXPECT_TRUE(read_catalog_reply(reply + "\n\n").has_value());
  PartRecord one_more = valid_record();
  one_more.id = "extra";
  // The reply ends with a line feed, so the added record is a line of its own. Its id is new,
  // which leaves the limit as the reason for the refusal.
  EXPECT_EQ(read_catalog_reply(reply + record_line(one_more)).error(),
            PartsClientError{PartsClientError::UnexpectedOutput{"more than 100000 records"}});
  // The limit comes before the line is read: a bad 100001st line reports the limit.
  EXPECT_EQ(read_catalog_reply(reply + "x").error(),
            PartsClientError{PartsClientError::UnexpectedOutput{"more than 100000 records"}});
}

// A final line end opens no further line, but a line feed alone still gives one empty line, which
// keeps line numbers right. One carriage return at most is taken off a line: "a\r\r\n" leaves
// "a\r".
TEST(PartRecordCatalog, ReplyLines) {
  EXPECT_EQ(reply_lines(""), std::vector<std::string_view>{});
  EXPECT_EQ(reply_lines("a\n"), std::vector<std::string_view>{"a"});
  EXPECT_EQ(reply_lines("a\r\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(reply_lines("a\r\r\n"), std::vector<std::string_view>{"a\r"});
  EXPECT_EQ(reply_lines("\n"), std::vector<std::string_view>{""});
}

// A project folder with the pins of bracket-12 r3 and part-b rev-1.
struct PinnedProject {
  // Must stay the first member: members are initialised in the order of declaration, and the three
  // paths below are built from this folder.
  platform::testing::ScratchFolder scratch{"pinned"};
  std::string project = scratch.at("p");
  std::string model = project + "/parts/part-bracket-12/rev-r3/model.step";
  std::string other = project + "/parts/part-b/rev-1/model.step";
  PinnedProject() {
    fs::create_directories(fs::path(model).parent_path());
    fs::create_directories(fs::path(other).parent_path());
    platform::testing::write_file(model, "ISO-10303-21;");
    platform::testing::write_file(other, "ISO-10303-21;");
  }
};

// Paths are matched by the file they lead to, not by their spelling: dot parts, a symbolic link
// and a relative path are accepted. The text is not trimmed, so a trailing space names another
// file and shows up in the refusal before the comma.
TEST(PartRecordPulledPath, Table) {
  PinnedProject p;
  const PartKey key{"bracket-12", "r3"};
  const std::string dotted = p.project + "/./parts/../parts/part-bracket-12/rev-r3/model.step";
  // The link lies outside the project folder and is accepted because it leads to the pin.
  const std::string link = p.scratch.at("link.step");
  fs::create_symlink(p.model, link);
  const std::string cwd_relative = fs::relative(p.model, fs::current_path()).string();
  const struct {
    std::string name;
    std::string output;
    std::string detail;  // empty: accepted
  } cases[] = {
      {"blank lines around", "\n" + p.model + "\n\n", ""},
      {"CRLF", p.model + "\r\n", ""},
      {"dot parts", dotted + "\n", ""},
      {"a link to the pin", link, ""},
      {"relative to the working folder", cwd_relative, ""},
      {"two lines", p.model + "\n" + p.model + "\n", "expected exactly one line with the STEP path"},
      {"no line", "\n\r\n", "expected exactly one line with the STEP path"},
      {"another pin", p.other + "\n",
       "the client reported " + p.other + ", not this project's pin"},
      {"a trailing space", p.model + " ", "the client reported " + p.model + " , not this project's pin"},
      {"missing", p.project + "/parts/part-x/rev-1/model.step",
       "the client reported " + p.project + "/parts/part-x/rev-1/model.step, not this project's pin"},
      {"not UTF-8", "\xff\xfe", "the printed path is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_pulled_model_path(c.output, p.project, key);
    if (c.detail.empty()) {
      ASSERT_TRUE(got.has_value()) << debug_text(got.error());
      // The result is the path built from project and key, even where the client printed the link
      // or a relative path.
      EXPECT_EQ(*got, p.model);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), PartsClientError{PartsClientError::UnexpectedOutput{c.detail}});
    }
  }
  // The built path keeps the project folder as given.
  const auto through_dots =
      read_pulled_model_path(p.model, p.scratch.path + "/./p", key);
  ASSERT_TRUE(through_dots.has_value());
  EXPECT_EQ(*through_dots, p.scratch.path + "/./p/parts/part-bracket-12/rev-r3/model.step");
  // The pin's file gone: refused as not this project's pin.
  fs::remove(p.model);
  // The printed text still equals the built path letter for letter, so equal text alone does not
  // get a path accepted.
  EXPECT_EQ(read_pulled_model_path(p.model, p.project, key).error(),
            PartsClientError{PartsClientError::UnexpectedOutput{
                "the client reported " + p.model + ", not this project's pin"}});
}

TEST(PartRecordPulledPath, ProjectPathText) {
  // The byte 0xff cannot occur in UTF-8. A bad project path is reported as Refused, whereas a bad
  // path printed by the client is UnexpectedOutput.
  EXPECT_EQ(project_path_text("/p/q"), "/p/q");
  EXPECT_EQ(project_path_text("/p/\xff"),
            std::unexpected(PartsClientError{
                PartsClientError::Refused{"The project path is not valid Unicode."}}));
}

}  // namespace
}  // namespace hv::library
