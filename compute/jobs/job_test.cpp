// The worker exchange records: jobs with their stamps, the fourteen operations, replies with their
// outcomes, and the corpus of every kind.
#include "compute/jobs/job.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/profiles/failure.hpp"
#include "platform/json_value.hpp"

namespace hv::jobs {
namespace {

// The digest may stay empty or be any text, because the readers and writers tested here do not
// compare it with the operation.
Stamp sample_stamp(std::string digest = "") {
  return Stamp{
      1, "fixture", 1, "sample", Target{"local-1", "exact-cpu", Backend::cpu}, std::move(digest)};
}

Job extrude_job(double w, double h, double d) {
  Operation op = make_operation<OperationKind::extrude>(Operation::Extrude{w, h, d});
  // The digest is taken before `op` is moved into the job on the next line; the other order would
  // hash a moved-from operation.
  const std::string digest = input_sha256(op);
  return Job{sample_stamp(digest), std::move(op)};
}

// "at line 1 column C" just after the first occurrence of `part`.
std::string after(const std::string& doc, const std::string& part) {
  // The zero-based offset just past `part` equals the one-based column of its last character, so
  // no 1 is added. In {"x":1 the part "x" with its quotes starts at offset 1 and is 3 long, which
  // gives column 4. `part` must occur in `doc`, and its first occurrence must be the one meant.
  return " at line 1 column " + std::to_string(doc.find(part) + part.size());
}

// Success comes back as the word "read", so one table can hold texts that are accepted beside
// texts that are refused.
std::string refusal_of_job(const std::string& text) {
  const auto job = read_job(text);
  return job ? std::string("read") : job.error().text();
}

const std::string kTarget = R"({"worker":"local-1","evaluator":"exact-cpu","backend":"cpu"})";
const std::string kOp = R"({"kind":"extrude","width_mm":40,"height_mm":20,"depth_mm":5})";

// Version, revision and target are pasted in as raw JSON, not as values, so a test can send what a
// Stamp could never hold, such as 1.0 or 65536 for the version. The digest "ab" is not a real one;
// reading does not mind.
std::string stamp_with(const std::string& version, const std::string& revision = "1",
                       const std::string& target = kTarget) {
  return R"({"version":)" + version + R"(,"document":"fixture","revision":)" + revision +
         R"(,"request":"sample","target":)" + target + R"(,"input_sha256":"ab"})";
}

// The stamp comes first and the operation last, so the operation's closing brace is followed only
// by the job's own. Both parts are raw text and may be malformed on purpose.
std::string job_with(const std::string& stamp, const std::string& op = kOp) {
  return R"({"stamp":)" + stamp + R"(,"operation":)" + op + "}";
}

TEST(JobRecords, TheExtrudeExampleIsWrittenExactly) {
  const Job job = extrude_job(40, 20, 5);
  const std::string text = write_job(job);
  EXPECT_EQ(text, R"({"stamp":{"version":1,"document":"fixture","revision":1,"request":"sample",)"
                  R"("target":{"worker":"local-1","evaluator":"exact-cpu","backend":"cpu"},)"
                  R"("input_sha256":")" +
                      job.stamp.input_sha256 +
                      R"("},"operation":{"kind":"extrude","width_mm":40.0,"height_mm":20.0,)"
                      R"("depth_mm":5.0}})");
  // Key order and white space do not matter.
  const std::string loose =
      "{ \"operation\" : {\"depth_mm\":5, \"kind\":\"extrude\",\n\"height_mm\":20,"
      "\"width_mm\":40.0},\r\n\t\"stamp\":{\"target\":{\"backend\":\"cpu\",\"evaluator\":"
      "\"exact-cpu\",\"worker\":\"local-1\"},\"input_sha256\":\"" +
      job.stamp.input_sha256 +
      "\",\"request\":\"sample\",\"revision\":1,\"document\":\"fixture\",\"version\":1} }\n";
  // Here the operation precedes the stamp, the keys inside both are reordered, line ends are mixed
  // and 5 stands for 5.0. Reading must give the same job, and writing it again must bring back the
  // declared key order and the compact form.
  const auto read = read_job(loose);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(*read, job);
  EXPECT_EQ(write_job(*read), text);
}

TEST(JobRecords, RefusalsWithTheirPositions) {
  const std::string v10 = job_with(stamp_with("1.0"));
  const std::string v65536 = job_with(stamp_with("65536"));
  // This is one more than the largest 64-bit unsigned number, so it no longer reads as an integer
  // and is refused as a floating point type. 65536 above is still an integer and merely too large
  // for its field, hence the different wording, "invalid value".
  const std::string rev64 = job_with(stamp_with("1", "18446744073709551616"));
  const std::string upper = job_with(
      stamp_with("1", "1", R"({"worker":"local-1","evaluator":"exact-cpu","backend":"CPU"})"));
  const std::string named = job_with(
      stamp_with("1", "1", R"({"worker":"w","evaluator":"e","backend":"cpu","name":"x"})"));
  // Both document and request are absent. The refusal names the first one in declaration order,
  // and it can be raised only once the stamp's closing brace shows that no more keys follow.
  const std::string lacking =
      job_with(R"({"version":1,"revision":1,"target":)" + kTarget + R"(,"input_sha256":"ab"})");
  // Left open after the second key, because the table looks for the position there: the duplicate
  // is refused at its key, before its value is read. The row adds {}} to complete the text.
  const std::string twice = R"({"stamp":)" + stamp_with("1") + R"(,"stamp":)";
  const std::string second = job_with(stamp_with("1")) + " {}";
  // A record may also be given as an array, its values taken in field order. This one leaves out
  // the digest, so it ends after five of the six values and the refusal stands at the closing
  // bracket.
  const std::string five = job_with(R"([1,"fixture",1,"sample",)" + kTarget + "]");
  const std::string null_document =
      job_with(R"({"version":1,"document":null,"revision":1,"request":"r","target":)" + kTarget +
               R"(,"input_sha256":"ab"})");
  const std::string no_op = R"({"stamp":)" + stamp_with("1") + "}";
  // Each row's position is worked out from its own text, except in the last one, where the key is
  // inserted right after the opening brace and so ends at column 4. The first row shows that
  // reading accepts a version other than 1, since versions are left to job validation.
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } rows[] = {
      {"version 2 reads", job_with(stamp_with("2")), "read"},
      {"version 1.0", v10, "invalid type: floating point `1.0`, expected u16" + after(v10, "1.0")},
      {"version 65536", v65536,
       "invalid value: integer `65536`, expected u16" + after(v65536, "65536")},
      {"revision 2^64", rev64,
       "invalid type: floating point `1.8446744073709552e19`, expected u64" +
           after(rev64, "18446744073709551616")},
      {"backend CPU", upper,
       "unknown variant `CPU`, expected one of `cpu`, `amd`, `nvidia`, `metal`, `mlx`" +
           after(upper, R"("CPU")")},
      {"target name", named,
       "unknown field `name`, expected one of `worker`, `evaluator`, `backend`" +
           after(named, R"("name")")},
      {"stamp lacking document and request", lacking,
       "missing field `document`" + after(lacking, R"("input_sha256":"ab"})")},
      {"second stamp", twice + "{}}", "duplicate field `stamp`" + after(twice, R"(,"stamp")")},
      {"second value", second, "trailing characters" + after(second, "} {")},
      {"five-value stamp", five,
       "invalid length 5, expected struct Stamp with 6 elements" + after(five, "}]")},
      {"null document", null_document,
       "invalid type: unit value, expected a string" + after(null_document, "null")},
      {"no operation", no_op, "missing field `operation`" + after(no_op, "}}")},
      {"extra top-level key", job_with(stamp_with("1")).insert(1, R"("x":1,)"),
       "unknown field `x`, expected `stamp` or `operation` at line 1 column 4"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(refusal_of_job(row.text), row.expected) << row.text;
  }
}

// ---- Operations -------------------------------------------------------------------------------

const std::string kPlate = R"("width_mm":40,"height_mm":20,"depth_mm":5)";

// Puts the operation into an otherwise valid job, so that a refusal can come only from the
// operation and its position counts from the start of the whole job text.
std::string refusal_in_job(const std::string& op) {
  const std::string text = job_with(stamp_with("1"), op);
  const auto job = read_job(text);
  return job ? std::string("read") : job.error().text();
}

TEST(OperationRecords, EnvelopeAndPayloadRefusals) {
  const std::string kinds =
      "expected one of `pocket`, `stock`, `profile`, `profile_v2`, `profile_many`, "
      "`curve_prism`, `profile_round`, `revolve`, `sketch`, `plate`, `fillet`, `plate_mesh`, "
      "`extrude`, `preview`";
  const std::string rows3 = R"([[1,0,0,0],[0,1,0,0],[0,0,1,0]])";
  // Stops just before the radius value, so that each row supplies its own number and the rest of
  // the object. 4294967296 is 2^32, the first value that does not fit the 32-bit field.
  const std::string fillet_with = R"({"kind":"fillet","plate":{)" + kPlate + R"(},"radius_nm":)";
  // The rows fall into two groups. A fault in the envelope, such as a bad or repeated kind, is
  // placed at the token itself. A fault in the payload is placed after the whole operation,
  // wherever inside it the fault lies, so those rows leave `place` empty. In the array form the
  // first element is the kind, so ["extrude",1,2] has a payload of length 2, not 3.
  const struct {
    const char* name;
    std::string op;
    std::string expected;  // the message; " at line 1 column C" is added for the row's place
    std::string place;     // the part the position stands just after; empty: after the operation
  } rows[] = {
      {"Extrude", R"({"kind":"Extrude"})", "unknown variant `Extrude`, " + kinds, R"("Extrude")"},
      {"not an object", R"("extrude")",
       R"(invalid type: string "extrude", expected internally tagged enum Operation)",
       R"("extrude")"},
      {"kind 12", R"({"kind":12,)" + kPlate + "}",
       "invalid type: integer `12`, expected variant identifier", "12"},
      {"kind twice", R"({"kind":"plate","kind":"plate"})", "duplicate field `kind`",
       R"("kind":"plate","kind")"},
      {"radius as a float", fillet_with + R"(100000.0,"split_back":false})",
       "invalid type: floating point `100000.0`, expected u32", ""},
      {"radius beyond 32 bits", fillet_with + R"(4294967296,"split_back":false})",
       "invalid value: integer `4294967296`, expected u32", ""},
      {"plate with a kind",
       R"({"kind":"fillet","plate":{"kind":"plate",)" + kPlate +
           R"(},"radius_nm":1,"split_back":false})",
       "unknown field `kind`, expected one of `width_mm`, `height_mm`, `depth_mm`, `hole`", ""},
      {"plate extra key", R"({"kind":"plate",)" + kPlate + R"(,"name":"p"})",
       "unknown field `name`, expected one of `width_mm`, `height_mm`, `depth_mm`, `hole`", ""},
      {"preview point of two", R"({"kind":"preview","points_mm":[[1,2]],"rows":)" + rows3 + "}",
       "invalid length 2, expected an array of length 3", ""},
      {"preview of four rows",
       R"({"kind":"preview","points_mm":[],"rows":[[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]]})",
       "invalid length 4, expected 3 elements in sequence", ""},
      {"extrude extra key", R"({"kind":"extrude","width_mm":1,"height_mm":1,"depth_mm":1,"x":1})",
       "unknown field `x`, expected one of `width_mm`, `height_mm`, `depth_mm`", ""},
      {"extrude array too short", R"(["extrude",1,2])",
       "invalid length 2, expected struct variant Operation::Extrude with 3 elements", ""},
      {"missing payload field", R"({"kind":"plate","width_mm":1,"height_mm":1})",
       "missing field `depth_mm`", ""},
      {"profile_many like profile_v2",
       R"({"kind":"profile_many","outer":{"contour":{"shape":"circle","id":"c",)"
       R"("center_nm":[0,0],"diameter_nm":9}},"holes":[],"depth_nm":1,"x":0})",
       "unknown field `x`, expected one of `outer`, `holes`, `depth_nm`", ""},
      {"plate_mesh carries a plate", R"({"kind":"plate_mesh",)" + kPlate + "}", "read", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = job_with(stamp_with("1"), row.op);
    // An accepted row has no position to add, so it is compared with the bare word and skips the
    // rest of the loop.
    if (row.expected == "read") {
      EXPECT_EQ(refusal_in_job(row.op), "read");
      continue;
    }
    // For a payload refusal the whole operation text serves as the part to look for, which puts
    // the column on its closing brace.
    const std::string at = row.place.empty() ? after(text, row.op) : after(text, row.place);
    EXPECT_EQ(refusal_in_job(row.op), row.expected + at) << text;
  }
}

TEST(OperationRecords, AnOperationReadAloneHasNoPositionForPayloadRefusals) {
  // The same payload inside a job is refused with a position, as in the table above; read on its
  // own, the message must end after the field name.
  const auto missing = read_operation(R"({"kind":"plate","width_mm":1,"height_mm":1})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "missing field `depth_mm`");
  // The kind is part of the envelope, so this refusal keeps its position even here. The opening
  // brace, the quoted key and the colon take 8 columns and "Plate" with its quotes 7 more, hence
  // column 15.
  const auto envelope = read_operation(R"({"kind":"Plate"})");
  ASSERT_FALSE(envelope.has_value());
  EXPECT_EQ(envelope.error().text(),
            "unknown variant `Plate`, expected one of `pocket`, `stock`, `profile`, "
            "`profile_v2`, `profile_many`, `curve_prism`, `profile_round`, `revolve`, `sketch`, "
            "`plate`, `fillet`, `plate_mesh`, `extrude`, `preview` at line 1 column 15");
  // The kind with its comma takes 16 columns, the plate fields 41 and the closing brace 1; after
  // the space at 59 the stray x stands at 60, and the syntax refusal points at it.
  const auto trailing = read_operation(R"({"kind":"plate",)" + kPlate + "} x");
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error().text(), "trailing characters at line 1 column 60");
}

TEST(OperationRecords, PayloadKindsShareTheirRecords) {
  const auto mesh = read_operation(R"({"kind":"plate_mesh",)" + kPlate + "}");
  ASSERT_TRUE(mesh.has_value()) << mesh.error().text();
  EXPECT_EQ(mesh->kind(), OperationKind::plate_mesh);
  // The plate is fetched by index because its type appears twice in the variant, where a lookup by
  // type would not compile. The missing hole reads as none and is written back as an explicit
  // null.
  EXPECT_EQ(std::get<11>(*mesh), (solids::Plate{40, 20, 5, std::nullopt}));
  EXPECT_EQ(write_operation(*mesh), R"({"kind":"plate_mesh","width_mm":40.0,"height_mm":20.0,)"
                                    R"("depth_mm":5.0,"hole":null})");
  // substr(1) below drops the opening brace, so the kind can be put in front of the same fields.
  // The text is already in written form, so it serves as both the input and the expected output.
  const std::string v2 = R"({"outer":{"contour":{"shape":"circle","id":"c","center_nm":[0,0],)"
                         R"("diameter_nm":9}},"holes":[],"depth_nm":1})";
  const auto many = read_operation(R"({"kind":"profile_many",)" + v2.substr(1));
  ASSERT_TRUE(many.has_value()) << many.error().text();
  EXPECT_EQ(many->kind(), OperationKind::profile_many);
  EXPECT_EQ(write_operation(*many), R"({"kind":"profile_many",)" + v2.substr(1));
  // The preview writes 32-bit floats in their shortest form.
  Operation::Preview preview{{{0.1f, 1.0f, -2.5f}}, {}};
  // Widened to double first, 0.1f would be written as 0.10000000149011612, so the expected 0.1
  // shows that the float is formatted at its own precision. The rows were left empty in the
  // initializer and come out as zeros.
  EXPECT_EQ(write_operation(make_operation<OperationKind::preview>(preview)),
            R"({"kind":"preview","points_mm":[[0.1,1.0,-2.5]],"rows":[[0.0,0.0,0.0,0.0],)"
            R"([0.0,0.0,0.0,0.0],[0.0,0.0,0.0,0.0]]})");
}

// ---- Replies ----------------------------------------------------------------------------------

std::string stamp_text() { return stamp_with("1"); }

// The outcome is raw text too. The stamp before it is always valid, so a refusal comes from the
// outcome and its column lies beyond the stamp.
std::string reply_with(const std::string& outcome) {
  return R"({"stamp":)" + stamp_text() + R"(,"outcome":)" + outcome + "}";
}

std::string refusal_of_reply(const std::string& text) {
  const auto reply = read_reply(text);
  return reply ? std::string("read") : reply.error().text();
}

TEST(ReplyRecords, OutcomesAndOutputs) {
  const auto stale = read_reply(reply_with(R"({"Err":"stale"})"));
  ASSERT_TRUE(stale.has_value()) << stale.error().text();
  ASSERT_TRUE(std::holds_alternative<profiles::JobError>(stale->outcome));
  // The name in the JSON text is lower case while the display name is capitalised; the first row
  // of the table below shows that the display name is not accepted in its place.
  EXPECT_EQ(profiles::display_name(std::get<profiles::JobError>(stale->outcome)), "Stale");

  const std::string failures =
      "expected one of `version`, `identity`, `bounds`, `digest`, `wrong_worker`, "
      "`unsupported`, `compute`, `invalid_output`, `base_bounds`, `hole_bounds`, "
      "`fillet_bounds`, `fillet_build`, `base_build`, `hole_cut`, `invalid_solid`, "
      "`step_write`, `step_read`, `missing_face`, `ambiguous_face`, `stale`";
  // Outputs have names of their own where operations have plate, fillet, plate_mesh and extrude:
  // solid, rounded, mesh and prism. An output of kind "extrude" is therefore unknown, although the
  // alternative has the number of that operation.
  const std::string outputs =
      "expected one of `pocket`, `stock`, `profile`, `profile_v2`, `profile_many`, "
      "`curve_prism`, `profile_round`, `revolve`, `sketch`, `solid`, `rounded`, `mesh`, "
      "`prism`, `preview`";
  // Its table row cuts off the last character, the brace that closes the outcome, so that the
  // position falls on the brace that closes the output. no_step below is used the same way.
  const std::string no_bore = R"({"Ok":{"kind":"mesh","vertices_pm":[],"triangles":[]}})";
  const std::string no_step =
      R"({"Ok":{"kind":"solid","kernel":"k","size_mm":[1,1,1],"volume_mm3":1,"faces":[],)"
      R"("step_volume_mm3":1,"step_sha256":""}})";
  // Envelope faults stand at the offending token and payload faults at the output's closing brace.
  // Two rows are less regular: for "Err":19 the position is on the first digit, since no name can
  // start there, and with both keys present it stands after the first value, where the object
  // should have closed.
  const struct {
    const char* name;
    std::string outcome;
    std::string expected;
    std::string place;  // the position stands just after it
  } rows[] = {
      {"Stale capitalised", R"({"Err":"Stale"})", "unknown variant `Stale`, " + failures,
       R"("Stale")"},
      {"err given a number", R"({"Err":19})", "expected value", R"({"Err":1)"},
      {"ok in lower case", R"({"ok":{}})", "unknown variant `ok`, expected `Ok` or `Err`",
       R"("ok")"},
      {"both keys", R"({"Err":"stale","Ok":{}})",
       "invalid value: map, expected map with a single key", R"({"Err":"stale")"},
      {"output kind extrude", R"({"Ok":{"kind":"extrude"}})",
       "unknown variant `extrude`, " + outputs, R"("extrude")"},
      {"output not an object", R"({"Ok":3})",
       "invalid type: integer `3`, expected internally tagged enum Output", R"({"Ok":3)"},
      {"mesh without bore error", no_bore, "missing field `bore_error_nm`",
       no_bore.substr(0, no_bore.size() - 1)},
      {"solid without step", no_step, "missing field `step`",
       no_step.substr(0, no_step.size() - 1)},
      {"face id with an underscore",
       R"({"Ok":{"kind":"rounded","solid":{"kernel":"k","size_mm":[1,1,1],"volume_mm3":1,)"
       R"("faces":[],"step_volume_mm3":1,"step_sha256":"","step":""},"axis_xy_mm":[0,0],)"
       R"("back_successors":["base_back"]}})",
       "unknown variant `base_back`, expected one of `base.left`, `base.right`, `base.front`, "
       "`base.back`, `base.bottom`, `base.top`, `hole.wall`, `fillet.corner`, `base.back.left`, "
       "`base.back.right`",
       R"("base_back"]})"},
      {"prism extra key", R"({"Ok":{"kind":"prism","size_mm":[1,1,1],"volume_mm3":1,"x":1}})",
       "unknown field `x`, expected `size_mm` or `volume_mm3`", R"("x":1})"},
      {"preview output extra key", R"({"Ok":{"kind":"preview","points_mm":[],"rows":[]}})",
       "unknown field `rows`, expected `points_mm`", R"("rows":[]})"},
      {"null output field", R"({"Ok":{"kind":"prism","size_mm":[1,1,1],"volume_mm3":null}})",
       "invalid type: unit value, expected f64", R"("volume_mm3":null})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = reply_with(row.outcome);
    EXPECT_EQ(refusal_of_reply(text), row.expected + after(text, row.place)) << text;
    // The one-pass reading and the held reading refuse alike.
    const auto held = read_reply_held(text);
    // A text that reads here would have no error to look at, so this must stop the test before the
    // next line.
    ASSERT_FALSE(held.has_value());
    EXPECT_EQ(held.error().text(), row.expected + after(text, row.place));
  }
}

TEST(ReplyRecords, TheStampIsWrittenInTableOrder) {
  // The outcome comes before the stamp and the stamp's own keys are out of order. Version 2 and
  // the digest "AB" are kept as they came, because reading a reply checks neither.
  const std::string shuffled =
      R"({"outcome":{"Err":"digest"},"stamp":{"input_sha256":"AB","target":{"backend":"amd",)"
      R"("worker":"w","evaluator":"e"},"request":"r","revision":7,"document":"d","version":2}})";
  const auto reply = read_reply(shuffled);
  ASSERT_TRUE(reply.has_value()) << reply.error().text();
  EXPECT_EQ(write_reply(*reply),
            R"({"stamp":{"version":2,"document":"d","revision":7,"request":"r","target":)"
            R"({"worker":"w","evaluator":"e","backend":"amd"},"input_sha256":"AB"},)"
            R"("outcome":{"Err":"digest"}})");
  // The output is made with the operation's kind, extrude, and is written under its own name,
  // prism. The volume is 40 × 20 × 5 = 4000, and whole numbers in floating point fields are
  // written with a trailing .0.
  const Reply prism{sample_stamp("ab"),
                    Outcome{make_output<OperationKind::extrude>(Output::Prism{{40, 20, 5}, 4000})}};
  EXPECT_EQ(write_reply(prism),
            R"({"stamp":{"version":1,"document":"fixture","revision":1,"request":"sample",)"
            R"("target":{"worker":"local-1","evaluator":"exact-cpu","backend":"cpu"},)"
            R"("input_sha256":"ab"},"outcome":{"Ok":{"kind":"prism","size_mm":[40.0,20.0,5.0],)"
            R"("volume_mm3":4000.0}}})");
}

TEST(ReplyRecords, BackendFromItsExactName) {
  EXPECT_EQ(backend_from_name("mlx"), Backend::mlx);
  EXPECT_EQ(backend_from_name("cpu"), Backend::cpu);
  // "CPU" is the display name of this backend, not its name in the exchange, so it gives none, as
  // the empty text does.
  EXPECT_EQ(backend_from_name("CPU"), std::nullopt);
  EXPECT_EQ(backend_from_name(""), std::nullopt);
}

// ---- Corpus -----------------------------------------------------------------------------------

std::vector<std::string> corpus_lines(const char* file) {
  // A file that cannot be opened is reported by name and yields no lines. Without that check a
  // loop over the lines would simply do nothing and pass.
  std::ifstream in(std::string(HV_TEST_DATA) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(JobRecords, CorpusOfEveryKindRoundTripsByteForByte) {
  // One flag for each alternative, set by its index. A new kind needs a larger size here, larger
  // counts at the end and a line in each corpus file.
  std::vector<bool> operation_kinds(14), output_kinds(14);
  for (const std::string& line : corpus_lines("jobs.jsonl")) {
    SCOPED_TRACE(line);
    const auto job = read_job(line);
    ASSERT_TRUE(job.has_value()) << job.error().text();
    operation_kinds[job->operation.index()] = true;
    // The written text is compared with the line itself, so a corpus line must already be compact,
    // with its keys in declaration order and its numbers in their written form.
    EXPECT_EQ(write_job(*job), line);
  }
  for (const std::string& line : corpus_lines("replies.jsonl")) {
    SCOPED_TRACE(line);
    const auto reply = read_reply(line);
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
    // Replies that carry a failure set no flag, so they do not count towards the output kinds.
    if (const auto* out = std::get_if<Output>(&reply->outcome)) output_kinds[out->index()] = true;
    EXPECT_EQ(write_reply(*reply), line);
    const auto held = read_reply_held(line);
    ASSERT_TRUE(held.has_value()) << held.error().text();
    // Reading through held content must give the same value as the one-pass reading, not merely
    // succeed.
    EXPECT_EQ(*held, *reply);
  }
  // Guards the corpus itself: if the last line of some kind were removed, every remaining line
  // would still pass and only these counts would fail.
  EXPECT_EQ(std::count(operation_kinds.begin(), operation_kinds.end(), true), 14);
  EXPECT_EQ(std::count(output_kinds.begin(), output_kinds.end(), true), 14);
}

// The value written with its object keys shuffled and white space between the tokens.
void write_loose(const platform::JsonValue& v, std::mt19937_64& rng, std::string& out) {
  // The empty string is among the choices, so some tokens stay directly next to each other. All
  // the others consist of white space that JSON allows between tokens.
  static constexpr const char* kSpace[] = {"", " ", "\n", "\t ", "\r\n  "};
  const auto space = [&] { out += kSpace[rng() % 5]; };
  using Kind = platform::JsonValue::Kind;
  if (v.kind() == Kind::object) {
    // A copy is shuffled, so the parsed value keeps its order and can be written again in the next
    // round.
    auto members = v.as_object();
    std::shuffle(members.begin(), members.end(), rng);
    out += "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out += ",";
      space();
      // The key goes through a writer so that it is quoted and escaped as JSON requires.
      platform::JsonWriter key;
      key.string(members[i].first);
      out += key.take();
      space();
      out += ":";
      space();
      write_loose(members[i].second, rng, out);
      space();
    }
    out += "}";
  } else if (v.kind() == Kind::array) {
    // Elements stay in their order, unlike object keys: in an array the order is part of the
    // value, and moving a point would change the job.
    out += "[";
    for (std::size_t i = 0; i < v.as_array().size(); ++i) {
      if (i > 0) out += ",";
      space();
      write_loose(v.as_array()[i], rng, out);
    }
    space();
    out += "]";
  } else {
    // Numbers, strings, true, false and null are written as single tokens, with no white space put
    // inside them.
    platform::JsonWriter w;
    platform::write_json_value(w, v);
    out += w.take();
  }
}

TEST(JobRecords, ReformattedJobsReadEqualWithTheSameDigest) {
  // The fixed seed makes a failure repeatable with the same build. The generator runs on across
  // rounds and lines, so a changed corpus line also changes the layouts drawn after it.
  std::mt19937_64 rng(20261227);
  for (const std::string& line : corpus_lines("jobs.jsonl")) {
    SCOPED_TRACE(line);
    const auto job = read_job(line);
    ASSERT_TRUE(job.has_value()) << job.error().text();
    const auto value = platform::parse_json_value(line);
    ASSERT_TRUE(value.has_value());
    for (int round = 0; round < 8; ++round) {
      std::string loose;
      write_loose(*value, rng, loose);
      const auto again = read_job(loose);
      ASSERT_TRUE(again.has_value()) << again.error().text() << "\n" << loose;
      EXPECT_EQ(*again, *job);
      // The digest belongs to the operation's values and not to its text: if key order or white
      // space reached it, a reformatted job would be refused by validation.
      EXPECT_EQ(input_sha256(again->operation), input_sha256(job->operation));
    }
  }
}

}  // namespace
}  // namespace hv::jobs
