/*
 * Drives the worker by two routes and compares what comes back with pinned text and structured
 * values. The command route gives worker_main anonymous files as its three streams and reads both
 * outputs back, so exit codes, error lines and the frame limit are tested without a child process.
 * The direct route passes jobs to run_job and inspects the reply's outcome, which holds either an
 * output or a failure kind. Most failure cases start from a valid job and alter a field or two, so
 * the expected kind shows which check answers first. The family cases also compare the reply with
 * the finishers, the output check and the capabilities document.
 */
#include "worker/worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/sketch.hpp"
#include "compute/jobs/testing/sketch_testing.hpp"
#include "compute/solids/plate.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "compute/solids/prism_part.hpp"
#include "compute/solids/revolve.hpp"
#include "compute/solids/testing/curve_testing.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "worker/finishers.hpp"
#include "worker/testing/worker_fixtures.hpp"

namespace hv::worker {
namespace {

// The exit code of one command with the complete bytes of both its outputs, line feeds included.
struct Ran {
  int exit = 0;
  std::string out;
  std::string err;
};

// The command's writes leave the file offset at the end, so without the rewind the read would give
// nothing. The bound is 67108864 bytes, eight times the frame limit. A failed read is recorded as
// a test failure and gives an empty text, so the caller carries on.
std::string contents(const platform::UniqueFd& fd) {
  EXPECT_TRUE(platform::rewind_fd(fd).has_value());
  auto text = platform::read_bounded(fd, 64 << 20);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// Runs worker_main with standard input holding `input` and both outputs captured in files.
Ran run(std::vector<std::string_view> args, std::string_view input = "") {
  // Files hold the whole input before the command starts. A pipe would block this single thread
  // once its buffer was full, as the inputs of 8 MiB would fill it with no reader running.
  const std::string folder = testing::TempDir();
  auto in = platform::anonymous_file(folder);
  auto out = platform::anonymous_file(folder);
  auto err = platform::anonymous_file(folder);
  HV_CHECK(in && out && err, "the test's streams open");
  // The command reads through this same descriptor, so it has to be back at the start after the
  // write.
  HV_CHECK(platform::write_all(*in, input).has_value() && platform::rewind_fd(*in).has_value(),
           "the test's input is written");
  // The command only borrows the descriptors: the three owners stay alive here, so the outputs can
  // still be read after it returns.
  const int exit = worker_main(args, {in->get(), out->get(), err->get()});
  return {exit, contents(*out), contents(*err)};
}

// The sizes are whole numbers here but 40.0, 20.0 and 5.0 in the job below: the operation is read
// and written anew, not copied through as text.
constexpr std::string_view kExtrude =
    R"({"kind":"extrude","width_mm":40,"height_mm":20,"depth_mm":5})";
// The exact line that `example` must give for kExtrude, without its line feed. The digest is taken
// from the operation alone, so an edit to the sizes needs a new digest, while an edit to the
// target does not.
constexpr std::string_view kExampleJob =
    R"({"stamp":{"version":1,"document":"fixture","revision":1,"request":"sample",)"
    R"("target":{"worker":"w1","evaluator":"hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu",)"
    R"("backend":"cpu"},)"
    R"("input_sha256":"51c5d9af2528f7a0135d57906958a198b90dd744a02d923dc54c18b6d805063f"},)"
    R"("operation":{"kind":"extrude","width_mm":40.0,"height_mm":20.0,"depth_mm":5.0}})";

TEST(WorkerMain, QuotedForm) {
  struct Row {
    std::string text;
    std::string quoted;
  };
  const std::vector<Row> rows = {
      {"invalid worker id", R"("invalid worker id")"},
      {R"(a "b" c)", R"("a \"b\" c")"},
      {R"(back\slash)", R"("back\\slash")"},
      {"line\nfeed\rreturn\ttab", R"("line\nfeed\rreturn\ttab")"},
      {std::string("one\x01two", 7), R"("one\u{1}two")"},
      {std::string("\x1f\x7f", 2), R"("\u{1f}\u{7f}")"},
      {"", R"("")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.quoted);
    EXPECT_EQ(quoted_error(row.text), row.quoted);
  }
}

TEST(WorkerMain, CommandErrors) {
  const std::string usage =
      R"(Error: "usage: halvermoss-worker <worker-id> capabilities | run | example <backend>")"
      "\n";
  // The rows hold views of the arguments, so this text needs a name that outlives them; a
  // temporary would leave the view dangling.
  const std::string long_id(129, 'w');
  // One byte over the limit and nothing but spaces. The expected error is about the size, not the
  // missing value, so the length is judged before the JSON is read.
  const std::string too_large(kMaxFrameBytes + 1, ' ');
  struct Row {
    const char* name;
    std::vector<std::string_view> args;
    std::string input;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"no arguments", {}, "", usage},
      {"a worker id alone", {"w1"}, "", usage},
      {"run with one more argument", {"w1", "run", "x"}, "", usage},
      {"RUN", {"w1", "RUN"}, "", usage},
      {"example without a backend", {"w1", "example"}, "", usage},
      {"a bad id with a bad word", {"a b", "RUN"}, "", "Error: \"invalid worker id\"\n"},
      {"a 129-byte id", {long_id, "run"}, "", "Error: \"invalid worker id\"\n"},
      {"an unknown backend", {"w1", "example", "gpu"}, std::string(kExtrude),
       "Error: \"unknown backend\"\n"},
      {"a frame of 8388609 bytes", {"w1", "run"}, too_large, "Error: \"frame too large\"\n"},
      {"empty input", {"w1", "run"}, "",
       "Error: \"EOF while parsing a value at line 1 column 0\"\n"},
      {"a job and a second value", {"w1", "run"}, std::string(kExampleJob) + "\n{}",
       "Error: \"trailing characters at line 2 column 1\"\n"},
      {"an extrude out of bounds", {"w1", "example", "cpu"},
       R"({"kind":"extrude","width_mm":0,"height_mm":20,"depth_mm":5})",
       "Error: \"Bounds\"\n"},
      {"a width that is a text", {"w1", "example", "cpu"}, R"({"kind":"extrude","width_mm":"x"})",
       R"(Error: "invalid type: string \"x\", expected f64")"
       "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Ran ran = run(row.args, row.input);
    EXPECT_EQ(ran.exit, 1);
    // A failed command must leave standard output empty, so a caller never finds part of a line
    // there.
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, row.err);
  }
}

TEST(WorkerMain, ExampleAndRun) {
  const Ran example = run({"w1", "example", "cpu"}, kExtrude);
  EXPECT_EQ(example.exit, 0);
  EXPECT_EQ(example.err, "");
  EXPECT_EQ(example.out, std::string(kExampleJob) + "\n");
  // The example's line goes in unchanged, with its line feed, so white space after the job must be
  // accepted.
  const Ran ran = run({"w1", "run"}, example.out);
  EXPECT_EQ(ran.exit, 0);
  EXPECT_EQ(ran.err, "");
  // Cuts `"stamp":{...}` out of the job: the slice starts after the opening brace and its length
  // is one less than the position of `,"operation"`, so it ends just before that comma. The
  // expected reply is rebuilt around it, with the volume 40 * 20 * 5 = 4000.
  const std::string stamp(kExampleJob.substr(1, kExampleJob.find(R"(,"operation")") - 1));
  EXPECT_EQ(ran.out, "{" + stamp +
                         R"(,"outcome":{"Ok":{"kind":"prism","size_mm":[40.0,20.0,5.0],)"
                         R"("volume_mm3":4000.0}}})"
                         "\n");
  // Building a job does not ask whether the backend can evaluate it: the amd job is written with
  // exit code 0, and its evaluator still ends in cpu.
  const Ran amd = run({"w1", "example", "amd"}, kExtrude);
  EXPECT_EQ(amd.exit, 0);
  EXPECT_NE(amd.out.find(R"("evaluator":"hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu",)"
                         R"("backend":"amd")"),
            std::string::npos);
  // Exactly 8388608 bytes are read and answered.
  std::string padded = example.out;
  // Pads the job with spaces to exactly the limit, the counterpart of the frame one byte longer
  // that CommandErrors expects to be refused.
  padded.resize(kMaxFrameBytes, ' ');
  const Ran full = run({"w1", "run"}, padded);
  EXPECT_EQ(full.exit, 0);
  EXPECT_EQ(full.out, ran.out);
}

// A valid job that the tests then damage field by field. The worker name is a parameter; the
// evaluator and backend are those run_job accepts.
jobs::Job extrude_job(std::string worker = "w1") {
  auto job = jobs::build_job(
      "fixture", 1, "sample", {std::move(worker), std::string(evaluator_id()), jobs::Backend::cpu},
      jobs::make_operation<jobs::OperationKind::extrude>(jobs::Operation::Extrude{40, 20, 5}));
  HV_CHECK(job.has_value(), "the extrude job builds");
  // The move takes the job out of the expected; returning `*job` alone would copy it.
  return std::move(*job);
}

// Empty when the reply holds an output, so a row that expects success can be compared in the same
// way as one that expects a failure.
std::optional<profiles::JobError> failure_of(const jobs::Reply& reply) {
  const auto* failure = std::get_if<profiles::JobError>(&reply.outcome);
  if (failure == nullptr) return std::nullopt;
  return *failure;
}

TEST(RunJob, FailuresAreReplies) {
  using profiles::JobError;
  jobs::Job other_evaluator = extrude_job();
  other_evaluator.stamp.target.evaluator = "hv-0.1.0-other";
  jobs::Job zeros = extrude_job();
  // As long as a real digest, so the row tests the value and not the length.
  zeros.stamp.input_sha256 = std::string(64, '0');
  jobs::Job version_2 = extrude_job();
  version_2.stamp.version = 2;
  jobs::Job nvidia = extrude_job();
  // Only the backend differs from a job that runs. The digest is computed from the operation,
  // which has not changed, so the refusal comes from the backend.
  nvidia.stamp.target.backend = jobs::Backend::nvidia;
  nvidia.stamp.input_sha256 = jobs::input_sha256(nvidia.operation);
  // Here the backend is cpu and the job builds, yet the run refuses it: support depends on the
  // operation kind as well as on the backend.
  auto plate = jobs::build_job(
      "fixture", 1, "sample", {"w1", std::string(evaluator_id()), jobs::Backend::cpu},
      jobs::make_operation<jobs::OperationKind::plate>(solids::Plate{40, 20, 5, {}}));
  ASSERT_TRUE(plate.has_value());
  struct Row {
    const char* name;
    std::string_view worker;
    jobs::Job job;
    std::optional<JobError> failure;
  };
  // Version 2 run as w2 has two faults and must answer `version`, so the version is checked before
  // the worker.
  const std::vector<Row> rows = {
      {"the job", "w1", extrude_job(), std::nullopt},
      {"run as w2", "w2", extrude_job(), JobError::wrong_worker},
      {"another evaluator", "w1", other_evaluator, JobError::wrong_worker},
      {"a digest of zeros", "w1", zeros, JobError::digest},
      {"version 2", "w1", version_2, JobError::version},
      {"version 2 run as w2", "w2", version_2, JobError::version},
      {"an extrude for nvidia", "w1", nvidia, JobError::unsupported},
      {"a plate for cpu", "w1", *plate, JobError::unsupported},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const jobs::Reply reply = run_job(row.worker, row.job);
    // The stamp comes back as received even when it is the reason for the refusal: a job for w1
    // run as w2 still names w1.
    EXPECT_EQ(reply.stamp, row.job.stamp);
    EXPECT_EQ(failure_of(reply), row.failure);
  }
  const std::string written = jobs::write_reply(run_job("w1", version_2));
  EXPECT_NE(written.find(R"({"stamp":{"version":2,)"), std::string::npos);
  EXPECT_NE(written.find(R"("outcome":{"Err":"version"}})"), std::string::npos);
}

// A family whose job computes its section once answers as the general steps (validation,
// evaluation, output check), each refusal in their order: `good` passes, `refused` fails its
// bounds check, and `finish` is the family's finisher from the operation alone.
template <jobs::OperationKind Kind, class Finish>
void expect_answers_of_general_steps(jobs::Operation good_operation,
                                     jobs::Operation refused_operation, Finish finish) {
  using profiles::JobError;
  // Puts the job together by hand because build_job refuses an operation that is out of bounds,
  // and the refused cases need exactly such a job. The digest is computed last, from the operation
  // already moved into the job, so it matches and cannot be the cause of a refusal.
  const auto job_of = [](jobs::Operation operation) {
    jobs::Job job;
    job.stamp = extrude_job().stamp;
    job.operation = std::move(operation);
    job.stamp.input_sha256 = jobs::input_sha256(job.operation);
    return job;
  };
  const jobs::Job good = job_of(std::move(good_operation));
  // These two assertions check the caller's operations before the rows rely on them. A failure
  // leaves only this helper; the calling test goes on to its next statement.
  ASSERT_EQ(jobs::validate_job(good), std::nullopt);
  const jobs::Job refused = job_of(std::move(refused_operation));
  ASSERT_EQ(jobs::check_bounds(refused.operation), JobError::bounds);
  // This job and the next carry a stamp fault on top of the bounds fault, so the answer tells
  // which check comes first.
  jobs::Job version_2 = refused;
  version_2.stamp.version = 2;
  jobs::Job revision_0 = refused;
  revision_0.stamp.revision = 0;
  jobs::Job zeros = good;
  zeros.stamp.input_sha256 = std::string(64, '0');
  jobs::Job refused_zeros = refused;
  refused_zeros.stamp.input_sha256 = std::string(64, '0');
  jobs::Job nvidia = good;
  nvidia.stamp.target.backend = jobs::Backend::nvidia;
  struct Row {
    const char* name;
    std::string_view worker;
    jobs::Job job;
    std::optional<JobError> failure;
  };
  // The rows with two faults fix the order: version and identity before bounds, bounds before
  // digest and worker, digest before worker. A shortcut that computes the section early must still
  // report the same first failure.
  const std::vector<Row> rows = {
      {"the job", "w1", good, std::nullopt},
      {"version 2 of a refused operation", "w1", version_2, JobError::version},
      {"revision 0 of a refused operation", "w1", revision_0, JobError::identity},
      {"a refused operation run as w2", "w2", refused, JobError::bounds},
      {"a refused operation with a wrong digest", "w1", refused_zeros, JobError::bounds},
      {"a wrong digest run as w2", "w2", zeros, JobError::digest},
      {"run as w2", "w2", good, JobError::wrong_worker},
      {"for nvidia", "w1", nvidia, JobError::unsupported},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const jobs::Reply reply = run_job(row.worker, row.job);
    EXPECT_EQ(reply.stamp, row.job.stamp);
    EXPECT_EQ(failure_of(reply), row.failure);
    // A refused job has no output to compare.
    if (row.failure) continue;
    // The output the finisher gives from the operation alone, accepted by the output check.
    const auto& part = std::get<static_cast<std::size_t>(Kind)>(row.job.operation);
    auto expected = finish(part);
    ASSERT_TRUE(expected.has_value());
    const auto* output = std::get_if<jobs::Output>(&reply.outcome);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(*output, jobs::make_output<Kind>(std::move(*expected)));
    EXPECT_EQ(jobs::check_output(row.job.operation, *output), std::nullopt);
  }
}

TEST(RunJob, ACurvePrismJobAnswersAsTheGeneralSteps) {
  using jobs::OperationKind;
  curves::Boundary flat = solids::internal::dome_fixture();
  // A depth of zero is the only change, and it alone must fail the bounds check.
  flat.depth_nm = 0;
  expect_answers_of_general_steps<OperationKind::curve_prism>(
      jobs::make_operation<OperationKind::curve_prism>(
          solids::PrismPart{solids::internal::dome_fixture()}),
      jobs::make_operation<OperationKind::curve_prism>(solids::PrismPart{std::move(flat)}),
      [](const solids::PrismPart& part) { return finish_curve_prism(part); });
}

TEST(RunJob, AProfileManyJobAnswersAsTheGeneralSteps) {
  using jobs::OperationKind;
  const auto finish = [](const profiles::ProfileV2& profile) {
    return finish_profile_many(profile);
  };
  // 32 holes are too few for the family.
  expect_answers_of_general_steps<OperationKind::profile_many>(
      jobs::make_operation<OperationKind::profile_many>(internal::circle_grid_profile(33)),
      jobs::make_operation<OperationKind::profile_many>(internal::circle_grid_profile(32)), finish);
  // A hole that leaves the outline.
  profiles::ProfileV2 outside = internal::circle_grid_profile(40);
  // Replaces the last of the 40 holes. The count stays one that the family accepts, as the good
  // operation shows, so the refusal comes from where the hole lies.
  outside.holes[39] = profiles::internal::boundary(
      profiles::internal::circle("h39", {75 * internal::kMm, 5 * internal::kMm}, 4 * internal::kMm));
  expect_answers_of_general_steps<OperationKind::profile_many>(
      jobs::make_operation<OperationKind::profile_many>(internal::circle_grid_profile(40)),
      jobs::make_operation<OperationKind::profile_many>(std::move(outside)), finish);
}

// The operation must pass build_job, so this helper suits operations within their bounds; refused
// ones need a job put together by hand.
jobs::Reply answer(jobs::Operation operation) {
  auto job = jobs::build_job("fixture", 1, "sample",
                             {"w1", std::string(evaluator_id()), jobs::Backend::cpu},
                             std::move(operation));
  HV_CHECK(job.has_value(), "the job builds");
  return run_job("w1", *job);
}

// The reply's outcome as written.
std::string outcome_text(const jobs::Reply& reply) {
  // `"outcome":` is 10 characters long, and the 11 taken off the length are those and the reply's
  // closing brace. This holds only while the outcome is the last member and no line feed follows.
  const std::string text = jobs::write_reply(reply);
  const std::size_t at = text.find(R"("outcome":)");
  return text.substr(at + 10, text.size() - at - 11);
}

// The kind's numeric value is used as the index into the output variant, so the enumerators and
// the alternatives must keep the same order. Null means either a failure or an output of another
// kind. The pointer leads into the reply, which must therefore outlive it.
template <jobs::OperationKind Kind>
const auto* output_of(const jobs::Reply& reply) {
  const auto* output = std::get_if<jobs::Output>(&reply.outcome);
  return output == nullptr ? nullptr : std::get_if<static_cast<std::size_t>(Kind)>(output);
}

TEST(RunJob, Answers) {
  using jobs::OperationKind;
  // The matrix rows keep each coordinate and add the last column: 1 + 10 = 11, 2 + 20 = 22, 3 + 30
  // = 33.
  jobs::Operation::Preview preview{{{1, 2, 3}}, {{{1, 0, 0, 10}, {0, 1, 0, 20}, {0, 0, 1, 30}}}};
  EXPECT_EQ(outcome_text(answer(jobs::make_operation<OperationKind::preview>(preview))),
            R"({"Ok":{"kind":"preview","points_mm":[[11.0,22.0,33.0]]}})");

  // A right triangle with one side on the axis, so turning it gives a cone with radius and height
  // of 1000000.
  const solids::Section cone{{{0, 0, "a"}, {1000000, 0, "b"}, {0, 1000000, "c"}}};
  const jobs::Reply turned = answer(jobs::make_operation<OperationKind::revolve>(cone));
  const auto* revolve = output_of<OperationKind::revolve>(turned);
  ASSERT_NE(revolve, nullptr);
  // The words are in base 2^32, lowest first: 232830643 * 2^32 + 2808348672 = 10^18. That is
  // radius squared times height, the factor that π/3 turns into the cone's volume.
  EXPECT_NE(outcome_text(turned).find(R"("volume_coefficient":[2808348672,232830643,0,0],)"),
            std::string::npos);
  EXPECT_EQ(revolve->directions.size(), 32u);
  // With 32 directions the base disc and the cone's side take 32 triangles each; the side on the
  // axis sweeps no area.
  EXPECT_EQ(revolve->triangles.size(), 64u);
  // The patches follow the section's edges: a to b sweeps the flat base, b to c the cone, and c to
  // a lies on the axis. The size is asserted because the next lines index into it.
  ASSERT_EQ(revolve->patches.size(), 3u);
  EXPECT_EQ(revolve->patches[0].surface, solids::SweptSurface::plane);
  EXPECT_EQ(revolve->patches[1].surface, solids::SweptSurface::cone);
  EXPECT_EQ(revolve->patches[2].surface, solids::SweptSurface::retired_axis);

  const solids::Plate cube{1, 1, 1, {}};
  const jobs::Reply meshed = answer(jobs::make_operation<OperationKind::plate_mesh>(cube));
  const auto* mesh = output_of<OperationKind::plate_mesh>(meshed);
  ASSERT_NE(mesh, nullptr);
  // The worker must pass on the mesh of a direct call unchanged. A cube has 8 corners and 6 faces
  // of two triangles, hence the 12 below.
  EXPECT_EQ(*mesh, *solids::run_plate_mesh(cube));
  EXPECT_EQ(mesh->vertices_pm.size(), 8u);
  EXPECT_EQ(mesh->triangles.size(), 12u);
  EXPECT_EQ(mesh->bore_error_nm, 0u);

  const jobs::Sketch sketch = jobs::internal::two_point_sketch();
  EXPECT_EQ(outcome_text(answer(jobs::make_operation<OperationKind::sketch>(sketch))),
            R"({"Ok":{"kind":"sketch","state":"solved","points":[{"id":"A","xy_nm":[0,0]},)"
            R"({"id":"B","xy_nm":[30,0]}],"free":[],"redundant":[]}})");
}

TEST(RunJob, EveryListedFamilyIsAnswered) {
  const std::string doc = capabilities_document("w1");
  std::size_t listed = 0;
  for (const internal::NamedOperation& fixture : internal::evaluated_fixtures()) {
    const jobs::Operation& operation = fixture.operation;
    // The kind's wire name, read back from the operation's own JSON.
    const std::string json = jobs::write_operation(operation);
    // `{"kind":"` is 9 characters long, so the name runs from there to the next quote: 7
    // characters for extrude. The kind must stay the first member.
    const std::string kind = json.substr(9, json.find('"', 9) - 9);
    SCOPED_TRACE(kind);
    // The match needs `backends` to be the first member of the family's object, which holds while
    // no other key sorts before it.
    if (doc.find("\"" + kind + "\":{\"backends\":[\"cpu\"]") != std::string::npos) ++listed;
    // Through the command line, as the workbench sends it: example, then run.
    const Ran example = run({"w1", "example", "cpu"}, json);
    ASSERT_EQ(example.exit, 0) << example.err;
    const Ran ran = run({"w1", "run"}, example.out);
    ASSERT_EQ(ran.exit, 0) << ran.err;
    const auto reply = jobs::read_reply(ran.out);
    ASSERT_TRUE(reply.has_value()) << reply.error().text();
    const auto* output = std::get_if<jobs::Output>(&reply->outcome);
    ASSERT_NE(output, nullptr) << ran.out.substr(0, 400);
    EXPECT_EQ(output->kind(), operation.kind());
    EXPECT_EQ(jobs::check_output(operation, *output), std::nullopt);
  }
  // Every family that lists its backends ran above (preview lists devices instead).
  std::size_t families = 0;
  for (std::size_t at = doc.find("\"backends\""); at != std::string::npos;
       at = doc.find("\"backends\"", at + 1)) {
    ++families;
  }
  // A family added to the document without a fixture makes the two counts differ. The fixed 11
  // below also catches a family lost from both.
  EXPECT_EQ(listed, families);
  EXPECT_EQ(listed, 11u);
}

TEST(CapabilitiesDocument, FixedLine) {
  const std::string doc = capabilities_document("w1");
  // The worker id is part of the document, so this length holds for a two-byte id.
  EXPECT_EQ(doc.size(), 1209u);
  // A reverse search from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(doc.rfind(
                R"({"curve_prism":{"backends":["cpu"],"chord_nm":5000,"measurement":"arc-prism-q384-atan192-v1",)"
                R"("schema":"resolved-prism-half-nm-v1","units":"nm","xy_units":"half_nm"},)"
                R"("evaluator":"hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu",)",
                0),
            0u);
  EXPECT_TRUE(doc.ends_with(R"("version":1,"worker":"w1"})"));
  const auto count = [&doc](std::string_view word) {
    std::size_t n = 0;
    for (std::size_t at = doc.find(word); at != std::string::npos; at = doc.find(word, at + 1)) ++n;
    return n;
  };
  // The words are counted without quotes, so longer names that contain them would count as well.
  EXPECT_EQ(count("chord_nm"), 9u);
  EXPECT_EQ(count("backends"), 11u);
  EXPECT_NE(doc.find(R"("devices":[{"api":"C++","backend":"cpu","driver":"","name":"x86_64-linux-gnu","vendor":"native"}])"),
            std::string::npos);
  EXPECT_EQ(evaluator_id().size(), 46u);
  // The input given here must not matter: the last line runs the command again with none and
  // expects the same output. The line feed comes from the command, not from the document.
  const Ran probe = run({"w1", "capabilities"}, "waiting input");
  EXPECT_EQ(probe.exit, 0);
  EXPECT_EQ(probe.out, doc + "\n");
  EXPECT_EQ(run({"w1", "capabilities"}).out, probe.out);
}

}  // namespace
}  // namespace hv::worker
