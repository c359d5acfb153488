/*
 * Tests the layout reader and writer by turning text into a layout and back, comparing either the
 * compact text or the refusal's message. The texts are built from one sample, and most table rows
 * are made by changing a single spot in it, so the expected line and column numbers depend on the
 * exact length of that sample. File tests write their bytes under the test temp folder first and
 * then read them through the size and file-kind checks. No model is involved, so a layout that
 * reads here may still be refused when it is placed.
 */
#include "project/placement/layout.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace hv::placement {
namespace {

namespace fs = std::filesystem;

// Stands in the graph_sha256 field of the samples. Its 64 characters count toward the expected
// columns: in the positional layout of three, 4 characters precede it, it ends at 68, and the
// closing bracket falls on column 82.
const std::string kFingerprint(64, 'a');

// A layout of assembly "A" with children P and B, in writing order.
std::string ordered_text() {
  // Doubled braces are fmt's escape for a single one. The result is already compact, without
  // spaces or line breaks, so it can serve both as input and as expected output. The translation
  // 1000000000000 needs more than 32 bits, so a narrower integer anywhere on the way would show up
  // as a changed text.
  return fmt::format(
      R"({{"version":1,"graph_sha256":"{}","root":{{"rotation":0,"translation_nm":[0,0,0]}},)"
      R"("groups":[{{"parent":"A","slots":[{{"id":"p","child":"P","transform":)"
      R"({{"rotation":1,"translation_nm":[-5,0,1000000000000]}}}},{{"id":"b","child":"B",)"
      R"("transform":{{"rotation":0,"translation_nm":[1,2,3]}}}}]}}]}})",
      kFingerprint);
}

// The same layout with every record's members in another order, spread over lines.
std::string reordered_text() {
  return fmt::format(
      "{{\n \"groups\":[{{\"slots\":[{{\"transform\":{{\"translation_nm\":[-5,0,1000000000000],"
      "\"rotation\":1}},\"child\":\"P\",\"id\":\"p\"}},{{\"child\":\"B\",\"transform\":"
      "{{\"translation_nm\":[1,2,3],\"rotation\":0}},\"id\":\"b\"}}],\"parent\":\"A\"}}],\n"
      " \"root\":{{\"translation_nm\":[0,0,0],\"rotation\":0}},\"graph_sha256\":\"{}\",\n"
      " \"version\":1\n}}\n",
      kFingerprint);
}

// The text of `layout` with `from` replaced once by `to` (which must occur).
std::string edited(std::string text, std::string_view from, std::string_view to) {
  // Only the first match is replaced. For `"rotation":1` that is slot p, since the root before it
  // has rotation 0. EXPECT_NE does not stop the test, so the guard below is needed: replace at
  // npos would throw.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The layout's compact text, or the refusal's display text.
std::string parsed(std::string_view text) {
  // Success and refusal both become one string, which lets a table row hold either outcome in a
  // single column. A refusal can't pass for a layout, as its message does not start with a brace.
  const auto layout = parse_layout(text);
  if (!layout) return layout.error().message();
  return layout_to_compact_text(*layout);
}

// Writes the bytes and returns the path. A second call with the same name replaces the earlier
// content, which the size table relies on when its rows share one file name.
std::string scratch_file(std::string_view name, std::string_view bytes) {
  const fs::path dir = fs::path(::testing::TempDir()) / "layout-files";
  fs::create_directories(dir);
  const fs::path path = dir / name;
  // Binary mode keeps the byte count exact on platforms that translate line ends. The unnamed
  // stream is flushed and closed at the end of this statement, so the bytes are on disk before the
  // caller reads them.
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

TEST(LayoutFile, ReadsTheObjectFormAndWritesItCompact) {
  EXPECT_EQ(parsed(ordered_text()), ordered_text());
  // Written again for the digest, the member order of the file does not matter.
  EXPECT_EQ(parsed(reordered_text()), ordered_text());
}

TEST(LayoutFile, ReaderTable) {
  const std::string base = ordered_text();
  struct Row {
    const char* name;
    std::string text;
    std::string expected;  // the compact text, or the display text of the refusal
  };
  // Reading checks that a number fits its type, not that its value is supported. Version 2 and
  // rotation 24 therefore come back unchanged here; place_layout refuses the one and
  // check_transform the other.
  const std::string version2 = edited(base, R"("version":1)", R"("version":2)");
  const std::string rotation24 = edited(base, R"("rotation":1)", R"("rotation":24)");
  // Columns are 1-based and point at the last character taken in before the refusal. The rotation
  // digit of slot p stands at column 222, so 256 is refused at 224 and -1 at 223. The sample is
  // 341 characters long, so in the row with text after the value the stray brace is at 343. The
  // positional rows give arrays instead of objects, with members in declared order, and must still
  // be written back as objects.
  const Row rows[] = {
      {"version 2 reads", version2, version2},
      {"rotation 24 reads", rotation24, rotation24},
      {"rotation 256", edited(base, R"("rotation":1)", R"("rotation":256)"),
       "invalid JSON: invalid value: integer `256`, expected u8 at line 1 column 224"},
      {"rotation -1", edited(base, R"("rotation":1)", R"("rotation":-1)"),
       "invalid JSON: invalid value: integer `-1`, expected u8 at line 1 column 223"},
      {"two translation values", edited(base, "[1,2,3]", "[1,2]"),
       "invalid JSON: invalid length 2, expected an array of length 3 at line 1 column 333"},
      {"four translation values", edited(base, "[1,2,3]", "[1,2,3,4]"),
       "invalid JSON: trailing characters at line 1 column 336"},
      {"fractional translation", edited(base, "[1,2,3]", "[1,2.5,3]"),
       "invalid JSON: invalid type: floating point `2.5`, expected i64 at line 1 column 334"},
      {"version above u16", edited(base, R"("version":1)", R"("version":65536)"),
       "invalid JSON: invalid value: integer `65536`, expected u16 at line 1 column 16"},
      {"name in the layout", edited(base, R"("version":1,)", R"("version":1,"name":"x",)"),
       "invalid JSON: unknown field `name`, expected one of `version`, `graph_sha256`, `root`, "
       "`groups` at line 1 column 19"},
      {"name in a group", edited(base, R"({"parent":"A",)", R"({"parent":"A","name":"x",)"),
       "invalid JSON: unknown field `name`, expected `parent` or `slots` at line 1 column 172"},
      {"name in a slot", edited(base, R"({"id":"p",)", R"({"id":"p","name":"x",)"),
       "invalid JSON: unknown field `name`, expected one of `id`, `child`, `transform` at line 1 "
       "column 191"},
      {"name in a transform",
       edited(base, R"({"rotation":0,"translation_nm":[0,0,0]})",
              R"({"rotation":0,"name":"x","translation_nm":[0,0,0]})"),
       "invalid JSON: unknown field `name`, expected `rotation` or `translation_nm` at line 1 "
       "column 122"},
      {"slots twice", edited(base, R"({"parent":"A",)", R"({"parent":"A","slots":[],)"),
       "invalid JSON: duplicate field `slots` at line 1 column 184"},
      {"slots missing", edited(base, R"("slots":)", R"("other":)"),
       "invalid JSON: unknown field `other`, expected `parent` or `slots` at line 1 column 173"},
      {"text after the value", base + " {}",
       "invalid JSON: trailing characters at line 1 column 343"},
      {"empty", "", "invalid JSON: EOF while parsing a value at line 1 column 0"},
      {"positional layout, groups as objects",
       fmt::format(R"([1,"{}",[0,[0,0,0]],[{{"parent":"A","slots":[{{"id":"p","child":"P",)"
                   R"("transform":[1,[-5,0,1000000000000]]}},["b","B",[0,[1,2,3]]]]}}]])",
                   kFingerprint),
       base},
      {"positional layout, groups as arrays",
       fmt::format(R"([1,"{}",[0,[0,0,0]],[["A",[["p","P",[1,[-5,0,1000000000000]]],)"
                   R"(["b","B",[0,[1,2,3]]]]]]])",
                   kFingerprint),
       base},
      {"positional layout of three", fmt::format(R"([1,"{}",[0,[0,0,0]]])", kFingerprint),
       "invalid JSON: invalid length 3, expected struct Layout with 4 elements at line 1 column "
       "82"},
      {"positional group of one", fmt::format(R"([1,"{}",[0,[0,0,0]],[["A"]]])", kFingerprint),
       "invalid JSON: invalid length 1, expected struct Group with 2 elements at line 1 column 88"},
      {"positional slot of two",
       fmt::format(R"([1,"{}",[0,[0,0,0]],[["A",[["p","P"]]]]])", kFingerprint),
       "invalid JSON: invalid length 2, expected struct Slot with 3 elements at line 1 column 98"},
      {"a group that is a number", fmt::format(R"([1,"{}",[0,[0,0,0]],[7]])", kFingerprint),
       "invalid JSON: invalid type: integer `7`, expected struct Group at line 1 column 84"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parsed(row.text), row.expected);
  }
}

TEST(LayoutFile, EveryProperPrefixIsRefused) {
  const std::string text = ordered_text();
  ASSERT_TRUE(parse_layout(text).has_value());
  // The sample ends with the brace that closes its outermost object, so every shorter cut,
  // including the empty one at n = 0, is incomplete. A reader that accepted one would take a
  // truncated file for a whole layout.
  for (std::size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(n);
    const auto layout = parse_layout(std::string_view(text).substr(0, n));
    // ASSERT rather than EXPECT, because asking for the error of a layout that was read is
    // undefined.
    ASSERT_FALSE(layout.has_value());
    EXPECT_EQ(layout.error().kind(), records::ProjectErrorKind::invalid_json);
  }
}

TEST(LayoutFile, ReadsWithinTheSizeLimit) {
  const std::string text = ordered_text();
  std::string padded = text;
  // Spaces after the value are allowed in JSON, so the padding brings the file to exactly the
  // limit without changing what it means. This needs the limit to be above the sample's length, or
  // resize would cut the text.
  padded.resize(kMaxLayoutFileBytes, ' ');
  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // The limit is inclusive. The second row differs from the first by one trailing space, so its
  // refusal can only come from the size.
  const Row rows[] = {
      {"exactly the limit", padded, text},
      {"one byte more, parsed it would be valid", padded + " ", "file exceeds size limit"},
      // Unparsed: the text's own fault would be reported otherwise.
      {"one byte more, not JSON", std::string(kMaxLayoutFileBytes + 1, '{'),
       "file exceeds size limit"},
      {"a broken text within the limit", "{",
       "invalid JSON: EOF while parsing an object at line 1 column 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto layout = read_layout_file(scratch_file("sized.json", row.bytes));
    EXPECT_EQ(layout ? layout_to_compact_text(*layout) : layout.error().message(), row.expected);
  }
}

TEST(LayoutFile, RefusesWhatIsNoRegularFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / "layout-folder";
  fs::create_directories(dir);
  const auto folder = read_layout_file(dir.string());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().message(), "expected a regular file");

  const auto missing = read_layout_file((dir / "absent.json").string());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "project I/O: entity not found");

  // A link is followed to its file.
  const std::string target = scratch_file("target.json", ordered_text());
  const fs::path link = dir / "link.json";
  // The temp folder may still hold the link from an earlier run, and create_symlink fails on an
  // existing path. remove deletes the link itself, not its target, and does nothing harmful when
  // there is none.
  fs::remove(link);
  fs::create_symlink(target, link);
  const auto linked = read_layout_file(link.string());
  ASSERT_TRUE(linked.has_value()) << linked.error().message();
  EXPECT_EQ(layout_to_compact_text(*linked), ordered_text());
}

}  // namespace
}  // namespace hv::placement
