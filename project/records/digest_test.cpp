/*
 * Pins the digest format from three sides: bytes assembled by hand and hashed with plain SHA-256,
 * a fixed hexadecimal value, and the output of a Python reference script. Other tests show that
 * the kind separates digests, that the hash depends on the record read and not on the member order
 * of its source text, and that a publication path must be valid UTF-8. The comparison with the
 * script needs /usr/bin/python3 and the test data directory.
 */
#include "project/records/digest.hpp"

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json_record.hpp"
#include "platform/sha256.hpp"
#include "project/records/journal.hpp"
#include "project/records/testing/record_rows.hpp"

namespace hv::records {
namespace {

// The text of testdata/digest_reference.py.
const std::string kText = "say \"hi\"\\ then\ttab \x01 \u00b5m a/b \x7f";
const std::string kProject = "0123456789abcdef0123456789abcdef";

// `kText` is part of the record so that quotes, a backslash, control characters and a non-ASCII
// letter all pass through the JSON writer.
Record sample_record() {
  return {std::nullopt, kText, Action::Create{kProject},
          Model{"r", {{"r", Shape::Assembly{{"p"}}}, {"p", Shape::Pin{6000, 20000}}}, {}}};
}

// NAME to digest, as the reference script prints them; empty when it could not run.
std::map<std::string, std::string> reference_digests() {
  std::map<std::string, std::string> out;
  const auto all =
      internal::command_output("/usr/bin/python3 " HV_TEST_DATA "/digest_reference.py");
  // The empty map stands for a failed run. The caller asserts on it, so a missing interpreter
  // fails the test with a message of its own.
  if (!all) return out;
  // Extraction splits at white space, so each name has to be a single word followed by its digest.
  std::istringstream lines(*all);
  std::string name;
  std::string digest;
  while (lines >> name >> digest) out[name] = digest;
  return out;
}

TEST(ProjectDigests, WorkedExampleHashesSeventyNineBytes) {
  const Shape pin = Shape::Pin{6000, 20000};
  const std::string text = platform::write_json_compact(pin);
  EXPECT_EQ(text, R"({"kind":"pin","diameter_um":6000,"length_um":20000})");
  std::string bytes = "halvermoss/project/v1";
  // Appended as a character: inside a string literal the zero byte would end the text there.
  bytes += '\0';
  bytes += "shape";
  bytes += '\0';
  bytes += text;
  // 21 for the domain, 1, 5 for the kind word, 1, and 51 for the JSON.
  ASSERT_EQ(bytes.size(), 79u);
  EXPECT_EQ(shape_digest(pin), platform::sha256_hex(bytes));
  // Fixes the value itself; the comparison above would still hold if both sides used the same
  // faulty hash.
  EXPECT_EQ(shape_digest(pin), "b8fdd96fd8ffd0770b188aef265a468ff0b4dbc0ada9fc23a53533b0b212502d");
  EXPECT_EQ(project_digest(DigestKind::shape, pin), shape_digest(pin));
}

TEST(ProjectDigests, KindWords) {
  // This second copy of the words is tied to the enumerators by name, so it catches a word table
  // whose order has slipped.
  const std::vector<std::pair<DigestKind, std::string_view>> rows = {
      {DigestKind::state, "state"},
      {DigestKind::revision, "revision"},
      {DigestKind::identical, "identical"},
      {DigestKind::proposal, "proposal"},
      {DigestKind::shape, "shape"},
      {DigestKind::layout_graph, "layout-graph"},
      {DigestKind::layout, "layout"},
      {DigestKind::layout_model, "layout-model"},
      {DigestKind::bounds, "bounds"},
      {DigestKind::preview_frame, "preview-frame"},
      {DigestKind::publication, "publication"},
      {DigestKind::git_slot, "git-slot"},
      {DigestKind::offer, "offer"},
      {DigestKind::transfer, "transfer"},
      {DigestKind::exchange_link, "exchange-link"},
  };
  for (const auto& [kind, word] : rows) {
    SCOPED_TRACE(word);
    EXPECT_EQ(digest_kind_word(kind), word);
    // The word is what gets hashed: the same text under each kind gives its own digest.
    std::string bytes = "halvermoss/project/v1";
    bytes += '\0';
    bytes += word;
    bytes += '\0';
    bytes += "[]";
    // The text "[]" is hashed as given, so this checks the framing without any record writer.
    EXPECT_EQ(digest_of_canonical_text(kind, "[]"), platform::sha256_hex(bytes));
  }
}

// Both digests are taken over the same JSON; the kind word alone makes them differ.
TEST(ProjectDigests, RevisionAndIdenticalDiffer) {
  const Record record = sample_record();
  const std::string revision = record_digest(DigestKind::revision, record);
  const std::string identical = record_digest(DigestKind::identical, record);
  EXPECT_NE(revision, identical);
  // SHA-256 gives 32 bytes, written as two digits each.
  for (const std::string& d : {revision, identical}) {
    EXPECT_EQ(d.size(), 64u);
    EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos) << d;
  }
  // A revision checked with the wrong kind never verifies.
  EXPECT_TRUE(verify_revision({revision, record}).has_value());
  EXPECT_EQ(verify_revision({identical, record}).error(), ProjectError(ProjectError::History{}));
}

TEST(ProjectDigests, ReorderedMembersGiveTheDigestOfTheRecordInMemory) {
  const Record record = sample_record();
  // Members of the record, its action, model, components and shapes out of declared order; the
  // parent left out (read as none).
  const std::string text =
      R"({"model":{"fits":[],"components":[{"shape":{"children":["p"],"kind":"assembly"},"id":"r"},)"
      R"({"shape":{"length_um":20000,"kind":"pin","diameter_um":6000},"id":"p"}],"root":"r"},)"
      R"("action":{"project":"0123456789abcdef0123456789abcdef","kind":"create"},)"
      R"("by":"say \"hi\"\\ then\ttab \u0001 µm a\/b )"
      "\x7f\"}";
  auto read = platform::read_json<Record>(text);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(*read, record);
  EXPECT_EQ(record_digest(DigestKind::revision, *read),
            record_digest(DigestKind::revision, record));
}

TEST(ProjectDigests, TextsHashAsPythonWritesThem) {
  const auto reference = reference_digests();
  ASSERT_FALSE(reference.empty()) << "testdata/digest_reference.py did not run";
  const Record record = sample_record();
  // The empty optional becomes null in the third place of the hashed list.
  const auto publication =
      publication_digest("dir/\u00b5 file.json", kText, std::optional<std::string>());
  ASSERT_TRUE(publication.has_value());
  const Model graph_model{"A",
                          {{"A", Shape::Assembly{{"P", "B"}}},
                           {"P", Shape::Pin{6000, 20000}},
                           {"B", Shape::Block{1000, 1000, 1000}}},
                          {}};
  // The keys must match the names that the script prints. Comparing whole maps also fails on a
  // name that only one side has.
  const std::map<std::string, std::string> ours = {
      {"shape_pin", shape_digest(Shape::Pin{6000, 20000})},
      {"shape_assembly", shape_digest(Shape::Assembly{{kText, "\u00b5/"}})},
      {"record_revision", record_digest(DigestKind::revision, record)},
      {"record_identical", record_digest(DigestKind::identical, record)},
      {"publication", *publication},
      {"offer", project_digest(DigestKind::offer,
                               std::tuple<std::string, std::string, std::string>(kText, "b", "c"))},
      {"graph", graph_fingerprint(graph_model)},
  };
  EXPECT_EQ(ours, reference);
}

TEST(ProjectDigests, PublicationRefusesAPathOfInvalidUtf8) {
  struct PathRow {
    std::string_view name;
    std::string path;
    bool valid;
  };
  // The refused rows break UTF-8 in four ways: \x80 continues nothing, \xc2 lacks its second byte,
  // \xc0\xaf spells `/` in two bytes where one is required, and \xed\xa0\x80 encodes the surrogate
  // U+D800.
  const PathRow rows[] = {
      {"plain", "parts/a.json", true},          {"two-byte letter", "\u00b5", true},
      {"four-byte letter", "\U0001F600", true}, {"lone continuation byte", "a\x80", false},
      {"truncated sequence", "\xc2", false},    {"overlong slash", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
  };
  for (const PathRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto digest = publication_digest(row.path, "t", std::string("o"));
    if (row.valid) {
      ASSERT_TRUE(digest.has_value());
      // A present `other` is written as a plain text, so a tuple of three strings gives the same
      // digest as one with a filled optional.
      EXPECT_EQ(*digest, project_digest(DigestKind::publication,
                                        std::tuple<std::string, std::string, std::string>(
                                            row.path, "t", "o")));
    } else {
      ASSERT_FALSE(digest.has_value());
      EXPECT_EQ(digest.error().message(), "invalid JSON: path contains invalid UTF-8 characters");
    }
  }
}

}  // namespace
}  // namespace hv::records
