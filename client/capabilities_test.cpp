/*
 * Checks the reading and acceptance of capabilities, first on the text a worker program prints and
 * then on records built by hand. The fixture runs the program once for a suite and keeps its text,
 * and the cases edit copies of it by replacing one exact piece. Most of these edits go through
 * probe, and the whole accepted value is compared with what the unedited document gives, adjusted
 * for that case. The last tests call the family predicates directly, with no JSON involved.
 */
#include "client/capabilities.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/testing/worker_program.hpp"
#include <fmt/format.h>

#include "platform/check.hpp"
#include "platform/json_value.hpp"

namespace hv::client {
namespace {

using profiles::JobError;

// Reads and accepts as a probe does: a read error is InvalidMessage.
std::expected<AcceptedCapabilities, WorkerError> probe(std::string_view output,
                                                       std::string_view worker_id = "w1") {
  // The reader's own message is lost here, so cases that go through probe can tell that reading
  // failed but not why.
  const auto document = read_capabilities(output);
  if (!document) return std::unexpected(WorkerError{WorkerErrorKind::invalid_message});
  return accept_capabilities(*document, worker_id);
}

// Builds the expected error for comparison with ==, with only the kind and the failure set.
WorkerError protocol(JobError failure) {
  WorkerError e{WorkerErrorKind::protocol};
  e.failure = failure;
  return e;
}

// `text` with its one occurrence of `from` replaced by `to`.
std::string with(std::string text, std::string_view from, std::string_view to) {
  // Demands exactly one match. With none the case would test the unedited document, and with two
  // it might edit the wrong entry. The second search starts one byte later, so overlapping matches
  // are caught too.
  const auto at = text.find(from);
  HV_CHECK(at != std::string::npos && text.find(from, at + 1) == std::string::npos,
           "the edited text occurs once");
  return text.replace(at, from.size(), to);
}

// Holds the worker's document for the whole suite. The helpers return edited copies and leave the
// shared text as it was, so the tests do not depend on their order.
class CapabilitiesAcceptance : public ::testing::Test {
 protected:
  // Runs the worker program once per suite instead of once per test. A suite of a derived fixture
  // runs it again for itself.
  static void SetUpTestSuite() {
    document_ = new std::string(testing::run_worker_program({"w1", "capabilities"}));
  }
  // The pointer is cleared because a derived fixture's suite shares this static member and fills
  // it anew.
  static void TearDownTestSuite() {
    delete document_;
    document_ = nullptr;
  }
  static const std::string& document() { return *document_; }
  // The worker's evaluator, as its document names it.
  static std::string evaluator() {
    // Parses the document on each call; tests that need the name often keep it in a local.
    const auto value = platform::parse_json_value(document());
    HV_CHECK(value.has_value(), "the worker's document is JSON");
    return value->find("evaluator")->as_string();
  }
  // The compact text of the worker's entry `key`.
  static std::string entry(std::string_view key) {
    // The rewritten text is used as a search key in the document, so it must match the worker's
    // output byte for byte: same member order and no added spaces. If the worker printed its
    // entries in another style, with() would stop the test.
    const auto value = platform::parse_json_value(document());
    HV_CHECK(value.has_value() && value->find(key) != nullptr, "the worker's entry exists");
    platform::JsonWriter writer;
    platform::write_json_value(writer, *value->find(key));
    return writer.take();
  }
  // The document with `key` and its value taken out.
  static std::string without(std::string_view key) {
    // The pattern includes the comma after the value, so this works for a key that is not the
    // document's last member.
    const std::string member = fmt::format(R"("{}":{},)", key, entry(key));
    return with(document(), member, "");
  }
  // The document with `member` ("key":value) added first.
  static std::string adding(std::string_view member) {
    // substr(1) drops the document's opening brace, which is written again before the new member.
    // With a key the document already has, this makes a duplicate whose added value comes first.
    return "{" + std::string(member) + "," + document().substr(1);
  }

 private:
  static inline std::string* document_ = nullptr;
};

// The result expected of the unedited document: each flag set, the curve prism served, and both
// kernels left empty because the worker's document offers none.
AcceptedCapabilities worker_accepted(std::string evaluator) {
  AcceptedCapabilities a;
  a.target = {"w1", std::move(evaluator), jobs::Backend::cpu};
  a.pocket = a.stock = a.profile_many = a.profile_round = a.profile = a.profile_v2 = a.revolve =
      a.sketch = a.plate_mesh = true;
  a.curve_prism = kCurvePrismServed;
  return a;
}

TEST_F(CapabilitiesAcceptance, TheWorkersOwnDocument) {
  // The document ends in a newline, so the reading below also shows that trailing white space is
  // accepted.
  ASSERT_EQ(document().back(), '\n');
  const auto accepted = probe(document());
  ASSERT_TRUE(accepted.has_value()) << document();
  // Compares every member at once, so a flag added to AcceptedCapabilities must be set in
  // worker_accepted too if the worker serves it.
  EXPECT_EQ(*accepted, worker_accepted(evaluator()));
  EXPECT_FALSE(accepted->plate_kernel.has_value());
  EXPECT_FALSE(accepted->fillet_kernel.has_value());
  EXPECT_EQ(accepted->target.backend, jobs::Backend::cpu);
  // Asked as another worker, the same document names the wrong worker.
  EXPECT_EQ(probe(document(), "w2").error(), protocol(JobError::wrong_worker));
}

// Each case changes the worker's document, or replaces it, and names either the exact error or the
// difference from the normal result. A family edit should switch off that family and leave all
// others as they were, which the whole-value comparison proves.
TEST_F(CapabilitiesAcceptance, EditsOfTheWorkersDocument) {
  const std::string ev = evaluator();
  // With its quotes the evaluator is matched as a complete JSON string and not as part of a longer
  // one.
  const std::string quoted_ev = "\"" + ev + "\"";
  const std::string pocket = entry("pocket");
  const std::string curve = entry("curve_prism");
  // Written by hand because the worker's document has no usable plate entry. The fillet cases
  // reuse it with another schema.
  const std::string plate =
      R"({"precision":"f64","backends":["cpu"],"kernel":"OCCT-7.9.1","schema":"AP214IS"})";
  // The evaluator must end with the release named in the plate kernel, here 1, for that kernel to
  // be accepted.
  const std::string occt_ev = "\"" + ev + "-occt-7.9.1\"";

  // The sixteen values in the order of the table.
  std::string fifteen = "[1,\"w1\"," + quoted_ev + "," + entry("extrude") + ",null,null";
  // These names must follow the reader's key order from position 6 to 14. The two nulls before
  // them fill plate and fillet at positions 4 and 5, and revolve at position 15 is added below.
  for (const char* key : {"plate_mesh", "sketch", "pocket", "stock", "profile_many",
                          "profile_round", "curve_prism", "profile", "profile_v2"}) {
    fifteen += "," + entry(key);
  }
  // Made while the text is still open; the closing bracket of the short array is added only
  // afterwards.
  const std::string positional = fifteen + "," + entry("revolve") + "]";
  fifteen += "]";

  // No failure is set, since a reading error carries no protocol reason.
  const WorkerError unreadable{WorkerErrorKind::invalid_message};
  using Adjust = void (*)(AcceptedCapabilities&);
  // For accepted cases whose edit must make no difference, such as an undeclared key or an extrude
  // written as an array.
  const Adjust same = [](AcceptedCapabilities&) {};
  struct Case {
    const char* name;
    std::string text;
    std::optional<WorkerError> error;  // nullopt: accepted as `adjust` says
    // Null in the cases that expect an error, because the loop leaves them before it would be
    // called.
    Adjust adjust;
  };
  // Several cases come in pairs around a limit. An evaluator of 128 bytes passes and one of 129
  // does not. The document's own object counts as a level, so 126 nested arrays make 127 levels
  // and are read, while 127 make 128 and are refused. A byte 0xFF passes inside the value of an
  // undeclared top-level key, but not in the worker's name or anywhere within a family entry, even
  // under a key its record skips.
  const std::vector<Case> cases = {
      {"version 2", with(document(), R"("version":1)", R"("version":2)"),
       protocol(JobError::version), nullptr},
      {"version 1.0", with(document(), R"("version":1)", R"("version":1.0)"), unreadable, nullptr},
      {"version 65536", with(document(), R"("version":1)", R"("version":65536)"), unreadable,
       nullptr},
      {"version missing", with(document(), R"(,"version":1)", ""), unreadable, nullptr},
      {"worker W1", with(document(), R"("worker":"w1")", R"("worker":"W1")"),
       protocol(JobError::wrong_worker), nullptr},
      {"an empty evaluator", with(document(), quoted_ev, R"("")"),
       protocol(JobError::wrong_worker), nullptr},
      {"an evaluator with a space", with(document(), quoted_ev, R"("hv 0.1")"),
       protocol(JobError::wrong_worker), nullptr},
      {"an evaluator of 129 bytes",
       with(document(), quoted_ev, "\"" + std::string(129, 'e') + "\""),
       protocol(JobError::wrong_worker), nullptr},
      {"an evaluator of 128 bytes",
       with(document(), quoted_ev, "\"" + std::string(128, 'e') + "\""), std::nullopt,
       [](AcceptedCapabilities& a) { a.target.evaluator = std::string(128, 'e'); }},
      {"no extrude", without("extrude"), protocol(JobError::unsupported), nullptr},
      {"extrude null", with(document(), entry("extrude"), "null"),
       protocol(JobError::unsupported), nullptr},
      {"extrude in f32", with(document(), R"("precision":"f64")", R"("precision":"f32")"),
       protocol(JobError::unsupported), nullptr},
      {"extrude on amd", with(document(), entry("extrude"), R"({"backends":["amd"],"precision":"f64"})"),
       protocol(JobError::unsupported), nullptr},
      {"extrude as an array", with(document(), entry("extrude"), R"(["f64",["cpu"]])"),
       std::nullopt, same},
      {"extrude with a key more",
       with(document(), entry("extrude"), R"({"backends":["cpu"],"x":[{}],"precision":"f64"})"),
       std::nullopt, same},
      {"extrude yes", with(document(), entry("extrude"), R"("yes")"), unreadable, nullptr},
      {"pocket yes", with(document(), pocket, R"("yes")"), std::nullopt,
       [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket [1, 2]", with(document(), pocket, "[1, 2]"), std::nullopt,
       [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket without chord_nm", with(document(), pocket, with(pocket, R"("chord_nm":5000,)", "")),
       std::nullopt, [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket chord 5001", with(document(), pocket, with(pocket, "5000", "5001")), std::nullopt,
       [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket chord 5000.0", with(document(), pocket, with(pocket, "5000", "5000.0")),
       std::nullopt, [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket in mm", with(document(), pocket, with(pocket, R"("nm")", R"("mm")")), std::nullopt,
       [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket on amd", with(document(), pocket, with(pocket, R"(["cpu"])", R"(["amd"])")),
       std::nullopt, [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket with its schema twice",
       with(document(), pocket, with(pocket, R"("schema")", R"("schema":"x","schema")")),
       std::nullopt, [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"pocket with a key more", with(document(), pocket, with(pocket, "{", R"({"x":[1,{}],)")),
       std::nullopt, same},
      {"pocket twice", adding(R"("pocket":null)"), unreadable, nullptr},
      {"pocket null", with(document(), pocket, "null"), std::nullopt,
       [](AcceptedCapabilities& a) { a.pocket = false; }},
      {"a malformed pocket", with(document(), pocket, "[1,]"), unreadable, nullptr},
      {"an unknown key twice", adding(R"("note":{"a":[1,2.5,null]},"note":7)"), std::nullopt,
       same},
      {"a malformed unknown value", adding(R"("note":[1,})"), unreadable, nullptr},
      {"an unknown value 128 deep", adding(R"("note":)" + std::string(127, '[') + std::string(127, ']')),
       unreadable, nullptr},
      {"an unknown value 127 deep", adding(R"("note":)" + std::string(126, '[') + std::string(126, ']')),
       std::nullopt, same},
      {"curve prism xy_units nm", with(document(), R"("xy_units":"half_nm")", R"("xy_units":"nm")"),
       std::nullopt, [](AcceptedCapabilities& a) { a.curve_prism = 2; }},
      {"curve prism only on metal",
       with(document(), curve, with(curve, R"(["cpu"])", R"(["metal"])")), std::nullopt,
       [](AcceptedCapabilities& a) { a.curve_prism = 5; }},
      {"curve prism as an array", with(document(), curve, R"(["resolved-prism-half-nm-v1"])"),
       std::nullopt, [](AcceptedCapabilities& a) { a.curve_prism = 0; }},
      {"sketch in mm", with(document(), entry("sketch"), with(entry("sketch"), R"("nm")", R"("mm")")),
       std::nullopt, [](AcceptedCapabilities& a) { a.sketch = false; }},
      {"plate mesh chord 5001",
       with(document(), entry("plate_mesh"), with(entry("plate_mesh"), "5000", "5001")),
       std::nullopt, [](AcceptedCapabilities& a) { a.plate_mesh = false; }},
      {"plate mesh chord 2^32",
       with(document(), entry("plate_mesh"), with(entry("plate_mesh"), "5000", "4294967296")),
       std::nullopt, [](AcceptedCapabilities& a) { a.plate_mesh = false; }},
      {"a plate kernel the evaluator names",
       with(adding(R"("plate":)" + plate), quoted_ev, occt_ev), std::nullopt,
       [](AcceptedCapabilities& a) {
         // The edit put this suffix on the document's evaluator, so the expected target must carry
         // it as well as the kernel.
         a.target.evaluator += "-occt-7.9.1";
         a.plate_kernel = "OCCT-7.9.1";
       }},
      {"a fillet kernel the evaluator names",
       with(adding(R"("fillet":)" + with(plate, "AP214IS", "plate-origin-fillet-v1")), quoted_ev,
            occt_ev),
       std::nullopt,
       [](AcceptedCapabilities& a) {
         // The same kernel text now arrives through the fillet entry, so plate_kernel must stay
         // empty.
         a.target.evaluator += "-occt-7.9.1";
         a.fillet_kernel = "OCCT-7.9.1";
       }},
      {"a plate kernel with a leading zero",
       with(adding(R"("plate":)" + with(plate, "7.9.1", "7.9.01")), quoted_ev,
            "\"" + ev + "-occt-7.9.01\""),
       std::nullopt, [](AcceptedCapabilities& a) { a.target.evaluator += "-occt-7.9.01"; }},
      // An evaluator cannot hold the '+'.
      {"a plate kernel with a plus",
       with(adding(R"("plate":)" + with(plate, "7.9.1", "7.9.+1")), quoted_ev, occt_ev),
       std::nullopt, [](AcceptedCapabilities& a) { a.target.evaluator += "-occt-7.9.1"; }},
      {"an evaluator ending in upper case",
       with(adding(R"("plate":)" + plate), quoted_ev, "\"" + ev + "-OCCT-7.9.1\""), std::nullopt,
       [](AcceptedCapabilities& a) { a.target.evaluator += "-OCCT-7.9.1"; }},
      {"plate null", adding(R"("plate":null,"fillet":null)"), std::nullopt, same},
      {"the sixteen values", positional, std::nullopt, same},
      {"fifteen values", fifteen, unreadable, nullptr},
      {"seventeen values", positional.substr(0, positional.size() - 1) + ",null]", unreadable,
       nullptr},
      {"the sixteen values with an array extrude",
       with(positional, entry("extrude"), R"(["f64",["cpu"]])"), std::nullopt, same},
      {"a byte 0xFF in the skipped preview", with(document(), R"("api":"C++")", "\"api\":\"C\xff\""),
       std::nullopt, same},
      {"a byte 0xFF in the worker", with(document(), R"("worker":"w1")", "\"worker\":\"w1\xff\""),
       unreadable, nullptr},
      {"a byte 0xFF inside an entry",
       with(document(), pocket, with(pocket, "{", "{\"x\":\"\xff\",")), unreadable, nullptr},
      {"a second value", document() + "{}", unreadable, nullptr},
      {"white space around", " \r\n\t" + document() + " \t", std::nullopt, same},
      {"a string", R"("w1")", unreadable, nullptr},
  };
  // The trace names the failing case, since all of them share the assertions below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto accepted = probe(c.text);
    if (c.error) {
      ASSERT_FALSE(accepted.has_value());
      EXPECT_EQ(accepted.error(), *c.error);
      // Compares the displayed words as well as the error value.
      EXPECT_EQ(worker_error_display(accepted.error()), worker_error_display(*c.error));
      continue;
    }
    ASSERT_TRUE(accepted.has_value()) << worker_error_display(accepted.error());
    // Built afresh for each case, so one case's adjustment cannot carry over into the next.
    AcceptedCapabilities expected = worker_accepted(ev);
    c.adjust(expected);
    EXPECT_EQ(*accepted, expected);
  }
}

// The capability entries at the edges of what the reader takes, on the worker's own document.
class ReplyRecordsCapabilities : public CapabilitiesAcceptance {
 protected:
  // The document with the entry `key` replaced by `value`.
  static std::string replacing(std::string_view key, std::string_view value) {
    // The key is matched together with its value, which ties the edit to the entry meant.
    return with(document(), fmt::format(R"("{}":{})", key, entry(key)),
                fmt::format(R"("{}":{})", key, value));
  }
};

// Looks at the Capabilities as read, without acceptance, because the accepted flags cannot tell a
// Known entry with a wrong chord from an Other one: both come out false.
TEST_F(ReplyRecordsCapabilities, EntriesAtTheirEdges) {
  const std::string pocket = entry("pocket");
  const std::string mesh = entry("plate_mesh");
  // The edits below rely on both entries having this chord; checking it first gives a readable
  // failure, with the entry printed, if the worker's output changes.
  ASSERT_NE(pocket.find(R"("chord_nm":5000)"), std::string::npos) << pocket;
  ASSERT_NE(mesh.find(R"("chord_nm":5000)"), std::string::npos) << mesh;
  // False for an absent entry, an Other entry and a Known one with another chord alike.
  const auto known_pocket = [](const Capabilities& c, std::int64_t chord) {
    const auto* k = c.pocket ? std::get_if<ProfileKnown>(&*c.pocket) : nullptr;
    return k != nullptr && k->chord_nm == chord;
  };
  {
    SCOPED_TRACE("a pocket entry with a member more");
    // A member the record does not declare, nested values included, leaves the entry Known with
    // its chord intact.
    const auto read = read_capabilities(replacing(
        "pocket", with(pocket, R"("chord_nm":5000)", R"("chord_nm":5000,"note":{"a":[1]})")));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_TRUE(known_pocket(*read, 5000));
  }
  // Both numbers fit the profile record's 64 signed bits and neither fits the mesh record's 32
  // unsigned bits. The same text is thus Known in the pocket and Other in the mesh, and the
  // document as a whole is still read.
  for (const char* chord : {"-1", "4294967296"}) {
    SCOPED_TRACE(chord);
    const std::string edited = with(pocket, "5000", chord);
    std::string text = replacing("pocket", edited);
    // Works on the text that already has the edited pocket, so one document holds both changes.
    // The key in the pattern keeps the edit on the mesh entry.
    text = with(text, fmt::format(R"("plate_mesh":{})", mesh),
                fmt::format(R"("plate_mesh":{})", with(mesh, "5000", chord)));
    const auto read = read_capabilities(text);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_TRUE(known_pocket(*read, std::stoll(chord)));
    ASSERT_TRUE(read->plate_mesh.has_value());
    EXPECT_TRUE(std::holds_alternative<OtherEntry>(*read->plate_mesh));
  }
  {
    SCOPED_TRACE("an extrude entry without backends");
    // Extrude is not a family entry: a missing field is not turned into Other but refuses the
    // document.
    EXPECT_FALSE(read_capabilities(replacing("extrude", R"({"precision":"f64"})")).has_value());
  }
}

TEST(CapabilitiesTests, ServesCpu) {
  // An empty list serves nothing.
  EXPECT_FALSE(serves_cpu({}));
  // Neither a difference in case nor a trailing space is forgiven.
  EXPECT_FALSE(serves_cpu({"CPU", "amd", "cpu "}));
  EXPECT_TRUE(serves_cpu({"amd", "cpu", "metal"}));
}

TEST(CapabilitiesTests, PlateFamilyKernel) {
  struct Case {
    const char* kernel;
    const char* evaluator;
    const char* precision;
    std::vector<std::string> backends;
    const char* schema;
    std::optional<std::string> result;
  };
  // The refused rows mostly pair a bad kernel with an evaluator that repeats the same release, so
  // the kernel's form is what fails and not the match. Release 4294967295 is the largest that 32
  // bits hold, and the next number is refused. The row with "7.9.10" has a valid kernel whose
  // release is only the start of the evaluator's. The last rows spoil the precision, the backends
  // and the schema one at a time.
  const Case cases[] = {
      {"OCCT-7.9.1", "e-occt-7.9.1", "f64", {"cpu"}, "AP214IS", "OCCT-7.9.1"},
      {"OCCT-7.9.4294967295", "e-occt-7.9.4294967295", "f64", {"cpu"}, "AP214IS",
       "OCCT-7.9.4294967295"},
      {"OCCT-7.9.0", "e-occt-7.9.0", "f64", {"metal", "cpu"}, "AP214IS", "OCCT-7.9.0"},
      {"OCCT-7.9.4294967296", "e-occt-7.9.4294967296", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.", "e-occt-7.9.", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.+", "e-occt-7.9.+", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.-", "e-occt-7.9.-", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.-1", "e-occt-7.9.-1", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.1a", "e-occt-7.9.1a", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.01", "e-occt-7.9.01", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.+1", "e-occt-7.9.+1", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"occt-7.9.1", "e-occt-7.9.1", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.1", "e-occt-7.9.10", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.1", "e-OCCT-7.9.1", "f64", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.1", "e-occt-7.9.1", "f32", {"cpu"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.1", "e-occt-7.9.1", "f64", {"amd"}, "AP214IS", std::nullopt},
      {"OCCT-7.9.1", "e-occt-7.9.1", "f64", {"cpu"}, "plate-origin-fillet-v1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kernel) + " / " + c.evaluator);
    // Built directly as a Known entry, so the JSON reader plays no part in the result.
    const std::optional<PlateExtension> entry =
        PlateKnown{c.precision, c.backends, c.kernel, c.schema};
    EXPECT_EQ(plate_family_kernel(entry, c.evaluator, "AP214IS"), c.result);
  }
  // An absent entry and an unrecognised one both give nothing, although the evaluator here would
  // match.
  EXPECT_EQ(plate_family_kernel(std::nullopt, "e-occt-7.9.1", "AP214IS"), std::nullopt);
  EXPECT_EQ(plate_family_kernel(PlateExtension{OtherEntry{}}, "e-occt-7.9.1", "AP214IS"),
            std::nullopt);
}

TEST(CapabilitiesTests, CurvePrismVerdictNamesTheFirstFailedTest) {
  // Filled by position in the order CurveKnown declares its members; swapping two of its strings
  // there would still compile and spoil every row.
  const CurveKnown good{"resolved-prism-half-nm-v1", {"cpu"}, "nm", "half_nm", 5000,
                        "arc-prism-q384-atan192-v1"};
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing.
    void (*edit)(CurveKnown&);
    std::uint8_t verdict;
  };
  // Most rows spoil one field and expect that field's number. "schema before the rest" spoils the
  // schema and the backends together and expects 1, which fixes the order of the tests. The chord
  // of -5000 shows that the sign counts.
  const Case cases[] = {
      {"served", [](CurveKnown&) {}, 255},
      {"schema", [](CurveKnown& k) { k.schema = "resolved-prism-half-nm-v2"; }, 1},
      {"schema before the rest", [](CurveKnown& k) { k.schema = ""; k.backends = {}; }, 1},
      {"units", [](CurveKnown& k) { k.units = "mm"; }, 2},
      {"xy units", [](CurveKnown& k) { k.xy_units = "nm"; }, 2},
      {"chord", [](CurveKnown& k) { k.chord_nm = -5000; }, 3},
      {"measurement", [](CurveKnown& k) { k.measurement = "arc-prism-q384"; }, 4},
      {"backends", [](CurveKnown& k) { k.backends = {"metal"}; }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each edit works on its own copy, so good stays whole for the next row.
    CurveKnown known = good;
    c.edit(known);
    EXPECT_EQ(curve_prism_verdict(CurveExtension{known}), c.verdict);
  }
  // Absent and unrecognised entries share the verdict 0, so the number alone does not tell them
  // apart.
  EXPECT_EQ(curve_prism_verdict(std::nullopt), 0);
  EXPECT_EQ(curve_prism_verdict(CurveExtension{OtherEntry{}}), 0);
}

}  // namespace
}  // namespace hv::client
