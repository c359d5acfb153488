/*
 * Turns the arguments of one call into one line of text: worker_main passes them to command, which
 * describes the worker, runs a job read from the input stream, or builds an example job. A job
 * passes its checks, the target rules, the evaluation and the output check in a fixed order, and
 * the first failure is the answer. That failure travels inside the reply on the output stream,
 * while a failed command gives an error line and exit code 1. Nothing is kept between calls, and
 * the stream descriptors are borrowed and never closed here.
 */
#include "worker/worker.hpp"

#include <fmt/core.h>

#include <utility>
#include <variant>

#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/sketch_solve.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "curves/identifier.hpp"
#include "platform/file.hpp"
#include "worker/finishers.hpp"

namespace hv::worker {

namespace {

using jobs::Job;
using jobs::Operation;
using jobs::OperationKind;
using jobs::Output;
using profiles::JobError;
using K = OperationKind;

// Compared whole with the evaluator a job names, and also written into the capabilities and the
// example jobs. Once it changes, jobs built with the former text are answered wrong_worker.
constexpr std::string_view kEvaluator = "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu";

// Writes the whole text to a descriptor that stays open; false on a write error.
bool write_text(int fd, std::string_view text) {
  // UniqueFd would close the descriptor when it goes out of scope, so the result is kept as a bool
  // and the descriptor released before the return.
  platform::UniqueFd borrowed(fd);
  const bool written = platform::write_all(borrowed, text).has_value();
  (void)borrowed.release();
  return written;
}

// The enumerator's value serves as the variant's index, so OperationKind and the variant's
// alternatives must keep the same order. Asking for a kind the operation does not hold throws
// std::bad_variant_access, so callers look at kind() first.
template <OperationKind Kind>
const auto& payload(const Operation& operation) {
  return std::get<static_cast<std::size_t>(Kind)>(operation);
}

// Wraps a finisher's payload as the output of operation kind `Kind`.
template <OperationKind Kind, class Payload>
std::expected<Output, JobError> output(std::expected<Payload, JobError>&& payload) {
  if (!payload) return std::unexpected(payload.error());
  return jobs::make_output<Kind>(std::move(*payload));
}

// The evaluation of one operation. Plate and fillet never reach it.
std::expected<Output, JobError> evaluate(const Operation& operation) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when a kind is added.
  switch (operation.kind()) {
    case K::pocket: {
      auto section = solids::run_pocket(payload<K::pocket>(operation));
      if (!section) return std::unexpected(section.error());
      return output<K::pocket>(finish_pocket(std::move(*section)));
    }
    // The section goes to finish_pocket just as a pocket's does, but whatever made run_stock fail
    // is answered as bounds, where a pocket keeps its own error.
    case K::stock: {
      auto section = solids::run_stock(payload<K::stock>(operation));
      if (!section) return std::unexpected(JobError::bounds);
      return output<K::stock>(finish_pocket(std::move(*section)));
    }
    case K::profile:
      return output<K::profile>(finish_profile(payload<K::profile>(operation)));
    case K::profile_v2: {
      auto section = solids::build_profile_v2(payload<K::profile_v2>(operation));
      if (!section) return std::unexpected(JobError::bounds);
      return output<K::profile_v2>(finish_profile_v2(std::move(*section)));
    }
    case K::profile_many:
      return output<K::profile_many>(finish_profile_many(payload<K::profile_many>(operation)));
    case K::curve_prism:
      return output<K::curve_prism>(finish_curve_prism(payload<K::curve_prism>(operation)));
    case K::profile_round:
      return output<K::profile_round>(finish_profile_round(payload<K::profile_round>(operation)));
    case K::extrude: {
      const auto& e = payload<K::extrude>(operation);
      // Width by height comes first, then depth, which settles how the product rounds: 40 by 20 by
      // 5 gives 800, then 4000.
      const double volume = (e.width_mm * e.height_mm) * e.depth_mm;
      return jobs::make_output<K::extrude>(
          Output::Prism{{e.width_mm, e.height_mm, e.depth_mm}, volume});
    }
    case K::preview: {
      const auto& p = payload<K::preview>(operation);
      return jobs::make_output<K::preview>(Output::Preview{jobs::run_preview(p.points_mm, p.rows)});
    }
    case K::sketch: {
      auto solution = jobs::solve_sketch(payload<K::sketch>(operation));
      if (!solution) return std::unexpected(solution.error());
      return jobs::make_output<K::sketch>(std::move(*solution));
    }
    // The two stages fail differently: an error in preparing the section is passed on as it is, a
    // failure in meshing it becomes compute.
    case K::revolve: {
      const auto prepared = solids::prepare_revolve(payload<K::revolve>(operation));
      if (!prepared) return std::unexpected(prepared.error());
      auto mesh = solids::revolve_mesh(*prepared);
      if (!mesh) return std::unexpected(JobError::compute);
      return jobs::make_output<K::revolve>(std::move(*mesh));
    }
    case K::plate_mesh: {
      auto mesh = solids::run_plate_mesh(payload<K::plate_mesh>(operation));
      if (!mesh) return std::unexpected(mesh.error());
      return jobs::make_output<K::plate_mesh>(std::move(*mesh));
    }
    case K::plate:
    case K::fillet:
      break;
  }
  return std::unexpected(JobError::unsupported);
}

// The rules of the job's target: this worker and evaluator, an evaluated kind, the cpu backend.
std::optional<JobError> target_failure(std::string_view worker_id, const Job& job) {
  const jobs::Target& target = job.stamp.target;
  // Tested before the kind and the backend, so a plate job addressed to another worker is answered
  // wrong_worker and not unsupported.
  if (target.worker != worker_id || target.evaluator != kEvaluator) return JobError::wrong_worker;
  const OperationKind kind = job.operation.kind();
  // These two kinds are the ones evaluate has no result for; the two places must change together.
  if (kind == K::plate || kind == K::fillet || target.backend != jobs::Backend::cpu) {
    return JobError::unsupported;
  }
  return std::nullopt;
}

// A curve prism job with its section computed once: the bounds check, the evaluation and the
// output check would each compute the same section from the same boundary, so the steps and
// their order are those of validate_job, evaluate and check_output, and so are the answers.
std::optional<JobError> curve_prism_job_failure(std::string_view worker_id, const Job& job,
                                                Output& output) {
  if (const auto failure = jobs::check_stamp_identity(job.stamp)) return failure;
  // The section comes before the digest and target checks although it is needed only after them: a
  // job with both a bad boundary and a bad digest must be answered bounds.
  const auto section = solids::run_curve_prism(payload<K::curve_prism>(job.operation).boundary);
  if (!section) return JobError::bounds;
  if (const auto failure = jobs::check_stamp_digest(job)) return failure;
  if (const auto failure = target_failure(worker_id, job)) return failure;
  auto mesh = finish_curve_prism(*section);
  if (!mesh) return mesh.error();
  // The mesh is compared with the section it was made from, and a disagreement is reported as
  // invalid_output without handing the mesh out.
  if (solids::check_curve_prism_reply_triangles(*section, *mesh) != solids::kReplyAgrees) {
    return JobError::invalid_output;
  }
  // Assigned in the last step, so a failure leaves the caller's output as it was.
  output = jobs::make_output<K::curve_prism>(std::move(*mesh));
  return std::nullopt;
}

// A profile_many job with its section built once, in the steps and order of validate_job,
// evaluate and check_output. The output check would rebuild the same section, compare the
// reply's triangle count, measure and digest with it (all taken from that section by
// finish_profile_many_output) and run the cap check that finish_profile_many_output has just run
// on the same triangles, so its answer is already known.
std::optional<JobError> profile_many_job_failure(std::string_view worker_id, const Job& job,
                                                 Output& output) {
  if (const auto failure = jobs::check_stamp_identity(job.stamp)) return failure;
  const auto section = solids::build_profile_many(payload<K::profile_many>(job.operation));
  // The builder's own error is passed on here, where a curve prism turns any failure of its
  // section into bounds.
  if (!section) return section.error();
  if (const auto failure = jobs::check_stamp_digest(job)) return failure;
  if (const auto failure = target_failure(worker_id, job)) return failure;
  auto mesh = finish_profile_many(*section);
  if (!mesh) return mesh.error();
  output = jobs::make_output<K::profile_many>(std::move(*mesh));
  return std::nullopt;
}

// Returns nothing on success, with the result in output. The two kinds with a path of their own
// branch off before validate_job, since that would already compute their section once.
std::optional<JobError> job_failure(std::string_view worker_id, const Job& job, Output& output) {
  if (job.operation.kind() == K::curve_prism) return curve_prism_job_failure(worker_id, job, output);
  if (job.operation.kind() == K::profile_many) {
    return profile_many_job_failure(worker_id, job, output);
  }
  if (const auto failure = jobs::validate_job(job)) return failure;
  if (const auto failure = target_failure(worker_id, job)) return failure;
  auto evaluated = evaluate(job.operation);
  if (!evaluated) return evaluated.error();
  // The result is checked while still local and moved out only once it agrees with the operation.
  if (const auto failure = jobs::check_output(job.operation, *evaluated)) return failure;
  output = std::move(*evaluated);
  return std::nullopt;
}

// One command: its line, or its error text.
std::expected<std::string, std::string> command(std::span<const std::string_view> args,
                                                const Streams& streams) {
  // Both args[0] and args[1] are read below without a bounds check, so this test must stay first.
  if (args.size() < 2) return std::unexpected(std::string(kUsage));
  const std::string_view worker_id = args[0];
  // Checked ahead of the command word: the id is later placed in JSON unescaped, and a bad id is
  // reported even when the word is unknown too.
  if (!curves::is_valid_id(worker_id)) return std::unexpected(std::string("invalid worker id"));
  const std::string_view word = args[1];
  // Word and argument count are matched together, so a known word with an extra argument falls
  // through to the usage text.
  if (word == "capabilities" && args.size() == 2) return capabilities_document(worker_id);
  if (word == "run" && args.size() == 2) {
    auto frame = read_frame(streams.in);
    if (!frame) return std::unexpected(std::move(frame.error()));
    const auto job = jobs::read_job(*frame);
    if (!job) return std::unexpected(job.error().text());
    // A job that fails is still a reply, not a command error.
    return jobs::write_reply(run_job(worker_id, *job));
  }
  if (word == "example" && args.size() == 3) {
    // Settled before the input is read, so an unknown name fails without waiting for a frame.
    const auto backend = jobs::backend_from_name(args[2]);
    if (!backend) return std::unexpected(std::string("unknown backend"));
    auto frame = read_frame(streams.in);
    if (!frame) return std::unexpected(std::move(frame.error()));
    auto operation = jobs::read_operation(*frame);
    if (!operation) return std::unexpected(operation.error().text());
    // The backend is the caller's choice, while target_failure accepts cpu alone.
    jobs::Target target{std::string(worker_id), std::string(kEvaluator), *backend};
    const auto job =
        jobs::build_job("fixture", 1, "sample", std::move(target), std::move(*operation));
    if (!job) return std::unexpected(std::string(profiles::display_name(job.error())));
    return jobs::write_job(*job);
  }
  return std::unexpected(std::string(kUsage));
}

}  // namespace

std::string_view evaluator_id() noexcept { return kEvaluator; }

// The JSON is put together by hand, without spaces and with its keys in alphabetical order, so a
// new key belongs at its sorted place. Each piece but the last ends in a comma.
std::string capabilities_document(std::string_view worker_id) {
  // The worker id passed the identifier rule, so it needs no escaping.
  constexpr std::string_view kFamily = R"(,"units":"nm"})";
  std::string out;
  out += R"({"curve_prism":{"backends":["cpu"],"chord_nm":5000,)"
         R"("measurement":"arc-prism-q384-atan192-v1","schema":"resolved-prism-half-nm-v1",)"
         R"("units":"nm","xy_units":"half_nm"},)";
  out += fmt::format(R"("evaluator":"{}",)", kEvaluator);
  out += R"("extrude":{"backends":["cpu"],"precision":"f64"},)";
  out += R"("plate_mesh":{"backends":["cpu"],"chord_nm":5000,"schema":"indexed-pm-v1"},)";
  // The opening brace is doubled for fmt, but the closing one arrives inside kFamily, an argument,
  // and so is single. For pocket this appends
  // "pocket":{"backends":["cpu"],"chord_nm":5000,"schema":"xy-pocket-nm-v1","units":"nm"} and a
  // comma.
  const auto family = [&out, kFamily](std::string_view key, std::string_view schema) {
    out += fmt::format(R"("{}":{{"backends":["cpu"],"chord_nm":5000,"schema":"{}"{},)", key,
                       schema, kFamily);
  };
  family("pocket", "xy-pocket-nm-v1");
  out += R"("preview":{"devices":[{"api":"C++","backend":"cpu","driver":"",)"
         R"("name":"x86_64-linux-gnu","vendor":"native"}],"precision":"f32"},)";
  family("profile", "xy-profile-nm-v1");
  family("profile_many", "xy-profile-many-nm-v1");
  family("profile_round", "xy-profile-round-nm-v1");
  family("profile_v2", "xy-profile-nm-v2");
  family("revolve", "dz-revolve-nm-v1");
  out += R"("sketch":{"backends":["cpu"],"schema":"xy-offset-nm-v1","units":"nm"},)";
  family("stock", "xy-stock-nm-v1");
  // The doubled brace prints as one and closes the object opened by the first piece.
  out += fmt::format(R"("version":1,"worker":"{}"}})", worker_id);
  return out;
}

// Quotes the text and escapes line breaks and other control characters, so an error stays on one
// line whatever it contains.
std::string quoted_error(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // below; as unsigned they are copied, which keeps UTF-8 text whole.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Reads at most kMaxFrameBytes and releases the descriptor before looking at the result, so it
// stays open on failure as well.
std::expected<std::string, std::string> read_frame(int fd) {
  platform::UniqueFd borrowed(fd);
  auto frame = platform::read_bounded(borrowed, kMaxFrameBytes);
  (void)borrowed.release();
  if (!frame) {
    if (frame.error().fault == platform::FileErrorKind::too_large) {
      return std::unexpected(std::string("frame too large"));
    }
    return std::unexpected(frame.error().text());
  }
  return std::move(*frame);
}

jobs::Reply run_job(std::string_view worker_id, const Job& job) {
  Output output;
  if (const auto failure = job_failure(worker_id, job, output)) {
    // The job's stamp goes back with a failure as with a result, so either reply can be matched to
    // its job.
    return {job.stamp, jobs::Outcome{*failure}};
  }
  return {job.stamp, jobs::Outcome{std::move(output)}};
}

int worker_main(std::span<const std::string_view> args, const Streams& streams) {
  // The whole line is ready before anything is written, so a failed command leaves the output
  // stream empty.
  const auto line = command(args, streams);
  if (!line) {
    (void)write_text(streams.err, "Error: " + quoted_error(line.error()) + "\n");
    return 1;
  }
  // A result that could not be written counts as a failure too, so exit code 0 means the line was
  // written in full.
  return write_text(streams.out, *line + "\n") ? 0 : 1;
}

}  // namespace hv::worker
