// The session's handling of what comes back from a compute route: probe events, job replies and
// accepted results.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <fmt/format.h>

#include "client/worker_reply.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "curves/bigint.hpp"
#include "platform/check.hpp"
#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/units.hpp"

namespace hv::session {
namespace {

using client::WorkerError;
using client::WorkerErrorKind;
using jobs::OperationKind;
using ui::EventKind;

// Lives as long as the program, so error_target can return a reference to it.
const remote::RemoteEndpoint kLocalWorker = remote::NoRemote{};

// The kinds whose results this editor draws.
bool displayed_kind(OperationKind kind) {
  // Each kind listed here has its own handling in accept_job_result. Adding a kind to this list
  // without a branch there would run into the check in its last branch; a kind left out is
  // reported by handle_accepted as not displayed.
  return kind == OperationKind::extrude || kind == OperationKind::profile ||
         kind == OperationKind::profile_v2 || kind == OperationKind::curve_prism ||
         kind == OperationKind::profile_many || kind == OperationKind::profile_round ||
         kind == OperationKind::pocket || kind == OperationKind::stock ||
         kind == OperationKind::revolve;
}

// The enum value doubles as the variant's index, so the order of OperationKind and the order of
// the variant's alternatives must stay the same. Asking for a kind the operation does not hold
// makes std::get throw.
template <OperationKind K>
const auto& payload_of(const jobs::Operation& operation) {
  return std::get<static_cast<std::size_t>(K)>(operation);
}

// A diameter of zero or less gives no error. The test also guards the cast, which would turn a
// negative diameter into a huge unsigned one.
std::uint32_t chord_bound(std::int64_t diameter_nm) {
  return diameter_nm > 0 ? profiles::chord_error_bound(static_cast<std::uint64_t>(diameter_nm)) : 0;
}

// The largest chord error of the rounded corners: each is a quarter of the circle of its radius.
std::uint32_t fillets_chord_bound(const std::vector<solids::CornerFillet>& fillets) {
  std::uint32_t bound = 0;
  // The bound takes a diameter, hence the doubling: a radius of 3'000'000 nm is measured as a
  // circle of 6'000'000 nm.
  for (const solids::CornerFillet& f : fillets) bound = std::max(bound, chord_bound(2 * f.radius_nm));
  return bound;
}

// The drawn mesh of a plate with cuts stopping inside it: the faces rebuilt from the job and
// stitched with the reply's caps. The slot checked the caps against the same faces.
profiles::Extrusion plate_extrusion(const jobs::Operation& operation,
                                    const solids::VolumeMesh& reply) {
  // Stays empty when the pocket cannot be rebuilt, and the check below then stops before the
  // section is used.
  std::optional<solids::PocketSection> section;
  if (operation.kind() == OperationKind::pocket) {
    auto built = solids::run_pocket(payload_of<OperationKind::pocket>(operation));
    if (built) section = std::move(*built);
  } else {
    section = solids::run_stock(payload_of<OperationKind::stock>(operation));
  }
  HV_CHECK(section.has_value(), "the slot checked the plate reply against its job");
  // The reply is read-only, so its triangles are copied. They keep the reply's cap order, which is
  // the order the assembly receives them in.
  std::vector<std::vector<profiles::Triangle>> caps;
  caps.reserve(reply.caps.size());
  for (const solids::CapResult& cap : reply.caps) caps.push_back(cap.triangles);
  auto mesh = solids::assemble_pocket_mesh(*section, caps);
  HV_CHECK(mesh.has_value(), "the slot assembled the plate reply's caps");
  profiles::Extrusion out;
  out.vertices_nm = std::move(mesh->vertices);
  out.triangles = std::move(mesh->triangles);
  // A pocket's payload is itself the stock, while a stock operation wraps one and carries its
  // fillets beside it. Binding either to one reference lets the loop read the cuts in the same
  // way.
  const solids::Stock& stock = operation.kind() == OperationKind::pocket
                                   ? payload_of<OperationKind::pocket>(operation)
                                   : payload_of<OperationKind::stock>(operation).stock;
  // The error of the whole mesh is the largest of its round edges. A cut can add two of them, its
  // own circular outline and the counterbore that limits it; an outline that is not a circle adds
  // nothing here.
  for (const solids::Cut& cut : stock.cuts) {
    if (const auto* contour = std::get_if<profiles::Contour>(&cut.boundary)) {
      if (const auto* circle = std::get_if<profiles::Circle>(contour)) {
        out.chord_error_nm = std::max(out.chord_error_nm, chord_bound(circle->diameter_nm));
      }
    }
    if (const auto* bore = std::get_if<solids::Counterbore>(&cut.limit)) {
      out.chord_error_nm = std::max(out.chord_error_nm, chord_bound(bore->diameter_nm));
    }
  }
  if (operation.kind() == OperationKind::stock) {
    out.chord_error_nm = std::max(
        out.chord_error_nm, fillets_chord_bound(payload_of<OperationKind::stock>(operation).fillets));
  }
  return out;
}

// The drawn mesh of a version 2 profile answered by a measured cap: the section rebuilt from the
// job, extruded with the reply's cap.
profiles::Extrusion measured_extrusion(const jobs::Operation& operation,
                                       const solids::MeasuredMesh& reply) {
  // The caller passes many-hole and rounded profiles and no other kind, so whatever is not
  // profile_many is read as profile_round. A third kind needs its own branch, or payload_of
  // throws.
  if (operation.kind() == OperationKind::profile_many) {
    auto extrusion =
        solids::extrusion_from_many_reply(reply, payload_of<OperationKind::profile_many>(operation));
    HV_CHECK(extrusion.has_value(), "the slot checked the many-hole reply against its profile");
    return std::move(*extrusion);
  }
  auto section = solids::build_round_profile(payload_of<OperationKind::profile_round>(operation));
  HV_CHECK(section.has_value(), "the slot checked the rounded reply against its profile");
  auto extrusion = profiles::Extrusion::from_profile(*section, reply.triangles);
  HV_CHECK(extrusion.has_value(), "the slot checked the rounded reply's cap");
  // The reply's measure replaces the one from_profile left, so the mesh carries the same figures
  // that accept_job_result uses for the area and volume.
  extrusion->measure = reply.measure;
  // Keeps the larger of the error already in the mesh and that of the rounded corners.
  extrusion->chord_error_nm =
      std::max(extrusion->chord_error_nm,
               fillets_chord_bound(payload_of<OperationKind::profile_round>(operation).fillets));
  return std::move(*extrusion);
}

// "740 + 75π", "1481/2 − 3π", "75π", "0": an exact value a + b·π.
std::string pi_sum_text(mpq_class a, mpq_class b) {
  // GMP does not reduce a fraction built from two integers, yet its arithmetic and comparisons
  // expect reduced ones. Reducing first also settles the text: 1480/2 prints as 740.
  a.canonicalize();
  b.canonicalize();
  const auto pi_part = [](const mpq_class& v) {
    // The sign is left to the lines below, which write it as a separate character, so this prints
    // the size alone. A factor of 1 is dropped: 1 gives "π" and −3 gives "3π".
    const mpq_class m = abs(v);
    return m == 1 ? std::string("π") : m.get_str() + "π";
  };
  // Also covers the case where both parts are zero, which prints "0".
  if (b == 0) return a.get_str();
  if (a == 0) return (b < 0 ? "−" : "") + pi_part(b);
  return fmt::format("{} {} {}", a.get_str(), b < 0 ? "−" : "+", pi_part(b));
}

// The exact area and volume texts of a section measured as (rational + pi·π) nm² over depth.
ExactFigures exact_figures(mpq_class rational_nm2, mpq_class pi_nm2, std::int64_t depth_nm) {
  // The callers pass raw fractions such as twice the area over 2, so both are reduced before they
  // are multiplied.
  rational_nm2.canonicalize();
  pi_nm2.canonicalize();
  // One square millimetre is 10^12 nm². A section of 8·10^14 nm² therefore reads 800 mm², and with
  // a depth of 10'000'000 nm, which is 10 mm, the volume reads 8000 mm³. The sums stay fractions
  // throughout, so nothing is rounded.
  mpq_class to_mm2(mpz_class(1), mpz_class("1000000000000"));
  mpq_class depth_mm(mpz_class(depth_nm), mpz_class(1'000'000));
  depth_mm.canonicalize();
  return {pi_sum_text(rational_nm2 * to_mm2, pi_nm2 * to_mm2) + " mm²",
          pi_sum_text(rational_nm2 * to_mm2 * depth_mm, pi_nm2 * to_mm2 * depth_mm) + " mm³"};
}

// The midpoint of an enclosure scaled by 2^384, divided by `unit`.
double enclosure_value(const curves::ExactInterval& v, double unit) {
  // Adding the two ends without halving doubles the value, so the divisor is 2^385 instead of
  // 2^384. If both ends are 5·2^384, the sum is 10·2^384 and the result is 5. The conversion to
  // double comes after this exact division.
  mpq_class mid(v.lo + v.hi);
  mid /= mpq_class(mpz_class(1) << 385);
  return mid.get_d() / unit;
}

// The drawn mesh of a curved prism: its half-nanometre vertices on the nanometre grid, and the
// section's measure when its area is exact in whole terms.
profiles::Extrusion display_extrusion(const solids::CurvedPrismMesh& mesh) {
  profiles::Extrusion out;
  out.vertices_nm.reserve(mesh.vertices3.size());
  // Integer division drops the half, towards zero: 7 becomes 3 and −7 becomes −3. A drawn vertex
  // is therefore at most half a nanometre off along each axis.
  for (const profiles::Point3& p : mesh.vertices3) out.vertices_nm.push_back({p.x / 2, p.y / 2, p.z / 2});
  out.triangles = mesh.triangles;
  out.wall_ids = mesh.walls;
  out.chord_error_nm = static_cast<std::uint32_t>(mesh.chord_error_nm);
  out.measure.depth_nm = static_cast<std::int64_t>(mesh.measurement.depth_nm);
  const curves::ExactArea& a = mesh.measurement.exact_area;
  // The measure stores twice the straight part of the area and four times the factor of π, both as
  // whole numbers. With rational 7, π coefficient 1 and denominator 2, these are 14/2 = 7 and 4/2
  // = 2, so both fit. With denominator 3, 14/3 is not whole and the two fields keep their
  // defaults. The same happens when the area has a residual.
  if (!a.residual && mpz_divisible_p(mpz_class(2 * a.rational).get_mpz_t(), a.denominator.get_mpz_t()) &&
      mpz_divisible_p(mpz_class(4 * a.pi_coefficient).get_mpz_t(), a.denominator.get_mpz_t())) {
    const mpz_class twice = 2 * a.rational / a.denominator;
    const mpz_class squared = 4 * a.pi_coefficient / a.denominator;
    // get_si would cut off a larger number, so values beyond a signed long leave the area fields
    // at their defaults too. The depth has been set already.
    if (twice.fits_slong_p() && squared.fits_slong_p()) {
      out.measure.polygon_twice_nm2 = profiles::WideInt{twice.get_si()};
      out.measure.diameter_squared_nm2 = profiles::WideInt{squared.get_si()};
    }
  }
  return out;
}

// How the note and the refusal name an output kind.
std::string_view output_description(OperationKind kind) {
  // The switch has no default, so a compiler that warns about unhandled enumerators points here
  // when a kind is added. The return after it answers a value that matches none of them.
  switch (kind) {
    case OperationKind::profile: return "an extruded profile";
    case OperationKind::profile_v2: return "an extruded version 2 (slot) profile";
    case OperationKind::curve_prism: return "an extruded curved profile";
    case OperationKind::sketch: return "a solved sketch";
    case OperationKind::plate: return "a plate solid";
    case OperationKind::fillet: return "a rounded plate solid";
    case OperationKind::plate_mesh: return "a plate mesh";
    case OperationKind::preview: return "preview points";
    case OperationKind::extrude: return "an analytic prism";
    case OperationKind::pocket: return "a pocketed plate";
    case OperationKind::stock: return "a rounded pocketed plate";
    case OperationKind::profile_many: return "an extruded many-hole profile";
    case OperationKind::profile_round: return "an extruded rounded profile";
    case OperationKind::revolve: return "a turned solid";
  }
  return "an output kind unknown to this editor";
}

// Shows two revisions that count different things: the part's, passed in by the caller, and the
// job's, taken from the stamp. A first job for the part's third revision reads "revision 3 · job
// revision 1".
std::string identity_line(const jobs::Stamp& stamp, std::uint64_t part_revision) {
  return fmt::format("{} · document {} · revision {} · job revision {} · digest {}", stamp.request,
                     stamp.document, part_revision, stamp.revision,
                     short_digest(stamp.input_sha256));
}

// Table of the remote failure notice: whether the job reached the worker, and what to do next.
std::string_view reach_sentence(WorkerErrorKind kind) {
  // Each sentence starts with its own space because handle_failed puts it straight after the error
  // text. The empty default then leaves no double space in the notice.
  switch (kind) {
    case WorkerErrorKind::invalid_settings:
    case WorkerErrorKind::busy:
    case WorkerErrorKind::not_probed:
    case WorkerErrorKind::io:
    case WorkerErrorKind::exited:
    case WorkerErrorKind::supervisor_gone:
      return " It is not known whether the job reached the worker.";
    case WorkerErrorKind::frame_too_large:
    case WorkerErrorKind::invalid_message:
    case WorkerErrorKind::mismatch:
      return " An invalid reply came back; the job may have reached the worker.";
    default: return "";
  }
}

std::string_view next_step_sentence(WorkerErrorKind kind) {
  if (kind == WorkerErrorKind::protocol) return "Connect again before another remote rebuild, or Cancel.";
  return "Connect again to check the worker before another remote rebuild, or Cancel.";
}

}  // namespace

// Gives the size of the box around the vertices along x, y and z. With fewer than two vertices all
// three sizes are zero, which also keeps an empty list away from vertices[0].
std::array<double, 3> vertex_extents_mm(const std::vector<profiles::Point3>& vertices) {
  std::array<double, 3> size{};
  if (vertices.size() < 2) return size;
  std::array<std::int64_t, 3> lo{vertices[0].x, vertices[0].y, vertices[0].z};
  std::array<std::int64_t, 3> hi = lo;
  for (const profiles::Point3& v : vertices) {
    const std::array<std::int64_t, 3> p{v.x, v.y, v.z};
    for (std::size_t a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  for (std::size_t a = 0; a < 3; ++a) {
    // The difference of two 64-bit coordinates may not fit in 64 bits: from −9·10^18 to 9·10^18 is
    // 1.8·10^19, about twice the largest value. It is therefore taken in 128 bits before the
    // division to millimetres.
    const profiles::Int128 span = profiles::Int128{hi[a]} - profiles::Int128{lo[a]};
    size[a] = static_cast<double>(span) / 1'000'000.0;
  }
  return size;
}

// Job replies go the same way for both routes. What remains is a probe answer or a probe failure:
// the remote route updates the connection, the local one probe_state_, and neither touches the
// other's state.
void Session::handle_worker_event(JobRoute route, client::WorkerEvent event) {
  if (auto* reply = std::get_if<client::JobReply>(&event)) {
    handle_job_reply(route, std::move(reply->result));
    return;
  }
  if (route == JobRoute::remote) {
    // Connect's probe answers belong to the remote connection; without a Connect waiting they
    // are only noted, and without a remote target dropped.
    if (!remote_.configured()) return;
    if (!std::holds_alternative<remote::Connecting>(remote_.connection)) {
      log(EventKind::ignored, std::nullopt,
          "Ignored a remote probe answer: no Connect was waiting for it.");
      return;
    }
    if (auto* failed = std::get_if<client::ProbeFailed>(&event)) {
      // The new connection state is stored before the calls below, so they find the failure
      // already in place.
      remote_.connection = remote::ConnectionFailed{failed->error};
      supersede_local("the connection failed");
      // A copy, so that connect_failed has an endpoint of its own whatever happens to remote_
      // while it runs.
      const remote::RemoteEndpoint endpoint = remote_.endpoint;
      connect_failed(endpoint, failed->error);
      return;
    }
    jobs::Target target = std::get<client::ProbeAnswer>(event).target;
    // Built before the target is moved into the connection state, because the label reads the
    // target.
    std::string message =
        fmt::format("Connected to {}: {} (pinned). No part data was sent.",
                    remote::endpoint_label(remote_.endpoint), remote::target_label(target));
    remote_.connection = remote::Connected{std::move(target)};
    log(EventKind::reconnected, std::nullopt, message);
    set_status_notice(std::move(message));
    // A notice that asked for Connect has now been answered and goes away. A notice with other
    // actions is about something else and stays.
    if (notice_ &&
        std::ranges::find(notice_->actions, AttentionAction::connect) != notice_->actions.end()) {
      notice_.reset();
    }
    return;
  }
  // A failed local probe is logged and remembered, but a notice that is already up remains as it
  // is.
  if (auto* failed = std::get_if<client::ProbeFailed>(&event)) {
    log(EventKind::disconnected, std::nullopt,
        fmt::format("Local worker probe failed: {}",
                    remote::compute_error_long_text(kLocalWorker, failed->error)));
    probe_state_ = ProbeUnavailable{failed->error};
    return;
  }
  jobs::Target target = std::get<client::ProbeAnswer>(event).target;
  log(EventKind::info, std::nullopt,
      fmt::format("Local worker ready: {}.", remote::target_label(target)));
  // The target is moved here, after the log line above has used it.
  probe_state_ = ProbeReady{std::move(target)};
  if (!notice_) return;
  // A notice is replaced or cleared further down just when it offered a re-probe, since that is
  // the request this answer fulfils.
  bool asks_reprobe = false;
  for (const AttentionAction action : notice_->actions) {
    asks_reprobe = asks_reprobe || action == AttentionAction::re_probe;
  }
  if (!asks_reprobe) return;
  // The shown result counts as current when both its document and its part revision match, so a
  // result of another document with the same revision number does not count.
  const bool current = displayed_ && displayed_->stamp.document == part_.id &&
                       displayed_->part_revision == part_.revision;
  // With nothing to compute, or a result that is already up to date, the old notice is dropped
  // without a new one in its place.
  if (!computable() || current) {
    notice_.reset();
    return;
  }
  // Offers the rebuild instead of starting it, so a probe answer by itself sends no part data.
  notice_ = Attention{
      part_.id,
      fmt::format("Local worker ready: revision {} has no result", part_.revision),
      fmt::format("The local worker answered the probe. Rebuild to compute revision {}; nothing is "
                  "sent until you do.",
                  part_.revision),
      {AttentionAction::rebuild},
      part_.revision};
}

// Returns a reference, either into remote_ or to the constant above, so a caller must not keep it
// past a change of the endpoint. If the remote was removed while a job was out, the texts fall
// back to the constant.
const remote::RemoteEndpoint& Session::error_target(JobRoute route) const {
  if (route == JobRoute::remote && remote_.configured()) return remote_.endpoint;
  return kLocalWorker;
}

// Collects everything that depends on the old state before changing it: the note from the reply,
// the match against pending_job_, then the delivery on the last remote job. After that the pending
// job is taken out and the slot's verdict picks one of three ends: ignored, accepted or failed.
void Session::handle_job_reply(JobRoute route, client::WorkerResult result) {
  // 1. What the reply carried, and whether it says the worker changed.
  std::string note;
  bool worker_changed = false;
  if (const auto* error = std::get_if<WorkerError>(&result.outcome)) {
    note = fmt::format(" ({})", remote::compute_error_short_text(error_target(route), *error));
    // An error of the transport counts as a changed worker whatever its kind, while an error sent
    // by the worker itself counts just when it is wrong_worker. handle_failed uses this to decide
    // whether the remote connection is dropped.
    worker_changed = true;
  } else {
    const jobs::Reply& reply = std::get<jobs::Reply>(result.outcome);
    if (const auto* failure = std::get_if<profiles::JobError>(&reply.outcome)) {
      note = fmt::format(" (worker error {})", profiles::display_name(*failure));
      worker_changed = *failure == profiles::JobError::wrong_worker;
    } else {
      const jobs::Output& output = std::get<jobs::Output>(reply.outcome);
      if (const auto* prism = std::get_if<jobs::Output::Prism>(&output)) {
        note = fmt::format(" ({})", ui::volume_mm3_text(prism->volume_mm3));
      } else {
        note = fmt::format(" ({})", output_description(output.kind()));
      }
    }
  }

  // 2. Does it answer the job in flight on this route?
  const bool matched =
      pending_job_ && pending_job_->job.stamp == result.submitted && pending_job_->route == route;

  // 3. Where the remote job's reply stands.
  if (route == JobRoute::remote && last_remote_job_ &&
      last_remote_job_->job.stamp == result.submitted) {
    // Reached just for the newest remote job: a late reply to an earlier one has another stamp and
    // leaves the record alone. A blocked account and a launch that did not happen are told apart;
    // with the remaining errors it stays open whether the job had an effect.
    if (const auto* error = std::get_if<WorkerError>(&result.outcome)) {
      last_remote_job_->delivery =
          error->kind == WorkerErrorKind::account_blocked ? RemoteDelivery::account_refused
          : error->kind == WorkerErrorKind::not_found || error->kind == WorkerErrorKind::launch
              ? RemoteDelivery::ssh_not_started
              : RemoteDelivery::effect_not_known;
    } else {
      // Means that a reply came back, not that it was a success: an error reported by the worker
      // ends up here too.
      last_remote_job_->delivery = RemoteDelivery::answered;
    }
  }

  // 4, 5. The slot's verdict; a matching reply ends the pending job whatever it says.
  client::DecodedReply decoded = client::decode_worker_reply(result, slot_);
  std::optional<PendingJob> taken;
  // Empties pending_job_ and hands its content to the handlers below. It has to follow the match
  // above, which still reads it. A reply that does not match leaves the job in flight untouched.
  if (matched) taken = std::exchange(pending_job_, std::nullopt);

  // 6. The route the texts name.
  client::ComputeRoute texts_route = client::ComputeRoute::Local{};
  if (taken) {
    // The route saved with the job wins over the present endpoint, which may have changed since
    // the job was sent. Without a taken job the text names the configured remote, or else the
    // local worker.
    texts_route = taken->compute_route;
  } else if (route == JobRoute::remote && remote_.configured()) {
    texts_route = remote::compute_route_for(remote_.endpoint);
  }
  const std::string route_label = compute_route_label(texts_route);

  // A stale or duplicate reply ends as a log line: no notice is raised and the shown result stays.
  if (std::holds_alternative<client::DecodedNotPending>(decoded)) {
    const jobs::Stamp& stamp = result.submitted;
    log(EventKind::ignored, stamp.request,
        fmt::format("Ignored a reply for {} (job revision {}, digest {}) from {}{}: not the active "
                    "request (stale, late or duplicate).",
                    stamp.request, stamp.revision, short_digest(stamp.input_sha256), route_label,
                    note));
    return;
  }
  if (auto* accepted = std::get_if<client::DecodedAccepted>(&decoded)) {
    handle_accepted(route, result, std::move(taken), route_label, std::move(accepted->output));
    return;
  }
  // The error comes from the slot's verdict, while the note and worker_changed come from the raw
  // reply. They can differ: when the slot rejects an output, the note still describes that output
  // and worker_changed is false.
  handle_failed(route, result, std::move(taken), route_label, note, worker_changed,
                std::get<client::DecodedFailed>(decoded).error);
}

void Session::handle_accepted(JobRoute route, const client::WorkerResult& result,
                              std::optional<PendingJob> taken, const std::string& route_label,
                              jobs::Output output) {
  const OperationKind kind = output.kind();
  // Showing a result needs the pending job as well as the output, because the mesh is rebuilt from
  // the job's operation and the messages use its route.
  if (taken && displayed_kind(kind)) {
    accept_job_result(route, result.submitted, std::move(*taken), std::move(output));
    return;
  }
  const std::string message =
      fmt::format("{} returned {}, which this editor does not display. The last good model is kept.",
                  route_label, output_description(kind));
  log(EventKind::rejected, result.submitted.request,
      fmt::format("{} · {}", identity_line(result.submitted, part_.revision), message));
  // Without a taken job no rebuild is waiting for this answer, so the log line is enough and the
  // current notice stays.
  if (!taken) return;
  const std::uint64_t r = taken->part_revision;
  // A local failure offers Rebuild. A remote one offers Connect or Cancel and says that nothing
  // ran locally instead, so the user is not left to assume a fallback.
  if (route == JobRoute::local) {
    notice_ = Attention{part_.id,
                        fmt::format("Revision {} failed: unexpected output", r),
                        message,
                        {AttentionAction::rebuild},
                        r};
  } else {
    notice_ = Attention{
        part_.id,
        "Remote rebuild failed: unexpected output",
        fmt::format("{} Nothing ran on this computer instead. Connect again or Cancel.", message),
        {AttentionAction::connect, AttentionAction::dismiss},
        r};
  }
}

void Session::handle_failed(JobRoute route, const client::WorkerResult& result,
                            std::optional<PendingJob> taken, const std::string& route_label,
                            const std::string& note, bool worker_changed, const WorkerError& error) {
  const jobs::Stamp& stamp = result.submitted;
  // Without a taken job the revision it was built for is not at hand, so the log line uses the
  // part's present one.
  const std::uint64_t r = taken ? taken->part_revision : part_.revision;
  const remote::RemoteEndpoint& target = error_target(route);
  const std::string short_text = remote::compute_error_short_text(target, error);
  log(EventKind::rejected, stamp.request,
      fmt::format("{}{} · {} · failed: {}.", identity_line(stamp, r), note, route_label, short_text));
  // The problem is attached to a feature just when the failed job was built for the revision now
  // being edited. After an edit, an old refusal says nothing about the features as they are now.
  // The operation's kind must also be one that plan_kind_of knows, since its value is read below.
  if (taken && taken->part_revision == part_.revision && has_built_features(part_.content) &&
      plan_kind_of(taken->job.operation.kind())) {
    const sketch::SketchProfile profile =
        sketch::sketch_profile(part_.content.sketch, part_.content.extrusion->depth_nm);
    const std::string feature =
        feature_needing(part_.content, profile, taken->job.operation.kind());
    feature_problem_ = FeatureBuildError{
        feature, fmt::format("{} cannot be built: the worker refused the {} operation it needs "
                             "({}).",
                             feature, plan_kind_words(*plan_kind_of(taken->job.operation.kind())),
                             short_text)};
  }

  if (route == JobRoute::local) {
    const bool wrong_worker = error.kind == WorkerErrorKind::protocol &&
                              error.failure == profiles::JobError::wrong_worker;
    // Comes before the return below, so the pin is dropped even when the reply matches no pending
    // job: the worker has changed either way.
    if (wrong_worker) probe_state_ = ProbeNotProbed{};
    if (!taken) return;
    const std::string long_text = remote::compute_error_long_text(kLocalWorker, error);
    if (wrong_worker) {
      notice_ = Attention{stamp.document,
                          "Local worker changed: re-probe it",
                          fmt::format("{} failed on the local worker. {} Its pin was dropped. "
                                      "Re-probe the local worker, then Rebuild. Your edits and the "
                                      "last good model are kept.",
                                      stamp.request, long_text),
                          {AttentionAction::re_probe},
                          r};
      // Returns here so that the general notice further down does not overwrite the request to
      // re-probe with an offer to rebuild.
      return;
    }
    // For these kinds the notice adds a hint to re-probe first, as a replaced worker is one
    // possible cause. The offered action is still Rebuild.
    const bool replaced_hint = error.kind == WorkerErrorKind::invalid_settings ||
                               error.kind == WorkerErrorKind::not_probed ||
                               error.kind == WorkerErrorKind::not_found ||
                               error.kind == WorkerErrorKind::launch;
    notice_ = Attention{
        stamp.document,
        fmt::format("Revision {} failed on the local worker: {}", r, short_text),
        fmt::format(
            "{} (job revision {}) failed on the local worker. {} Your edits and the last "
            "good model are kept. Rebuild to send it again{}.",
            stamp.request, stamp.revision, long_text,
            replaced_hint ? "; if the worker was replaced, Re-probe the local worker first" : ""),
        {AttentionAction::rebuild},
        r};
    return;
  }

  // A remote failure without a taken job changes neither the connection nor the notice; it has
  // been logged above.
  if (!taken) return;
  if (error.kind == WorkerErrorKind::account_blocked) {
    // The account's choice is read again; the tick explains the refusal when it answers.
    const std::uint64_t number = account_.send_load();
    // The request number is the key under which the later answer finds this entry. The stamp, the
    // revision and the account's state are stored with it, because the pending job is gone by
    // then. Returning here also leaves the connection as it is.
    account_requests_.emplace(
        number, purposes::ExplainBlocked{context_snapshot(), stamp, r, error.account_kind});
    return;
  }
  if (worker_changed) {
    // The endpoint stays configured and just the connection is dropped, so Connect can be used
    // again and the texts below can still name the target.
    if (remote_.configured()) remote_.connection = remote::NotConnected{};
    supersede_local("the remote target was disconnected");
  }
  // The notice offers Connect, which makes no sense once no remote is configured.
  if (!remote_.configured()) return;
  // Decides which promise the notice makes: that the result on screen is still valid for this
  // revision, or just that the last good one is kept.
  const bool local_current = displayed_ && displayed_->stamp.document == part_.id &&
                             displayed_->part_revision == part_.revision;
  const std::string kept =
      local_current
          ? fmt::format("Your edits are kept and the local result for revision {} stays valid.", r)
          : std::string("Your edits and the last good result are kept.");
  // The optional sentences bring their own leading space. For an io error the text after the long
  // description runs: " It is not known whether the job reached the worker.", " The remote target
  // was disconnected.", then what was kept, that nothing ran locally, and the next step.
  notice_ = Attention{
      stamp.document,
      fmt::format("Remote rebuild failed: {}", short_text),
      fmt::format("{} (job revision {}) for revision {}: {}{}{} {} Nothing ran on this computer "
                  "instead. {}",
                  stamp.request, stamp.revision, r, remote::compute_error_long_text(target, error),
                  reach_sentence(error.kind),
                  worker_changed ? " The remote target was disconnected." : "", kept,
                  next_step_sentence(error.kind)),
      {AttentionAction::connect, AttentionAction::dismiss},
      r};
}

// Expects a kind that displayed_kind allows, and the pending job the reply answers. The figures,
// mesh and message are gathered in locals first, and the session's own state is replaced at the
// end, so no half-filled result is shown. Each branch reads the operation or output by the kind
// tested in its condition.
void Session::accept_job_result(JobRoute route, const jobs::Stamp& submitted, PendingJob pending,
                                jobs::Output output) {
  const std::string identity = identity_line(submitted, pending.part_revision);
  const std::string route_text = compute_route_label(pending.compute_route);
  DisplayedResult shown;
  std::string message;
  // A prism brings its size and volume with it and no mesh, so profile_result stays unset for this
  // kind.
  if (auto* prism = std::get_if<jobs::Output::Prism>(&output)) {
    message = fmt::format("{} · ran on {} · evaluator {} · {} ({}).", identity, route_text,
                          submitted.target.evaluator, ui::volume_mm3_text(prism->volume_mm3),
                          analytic_prism_provenance(pending.compute_route));
    shown.size_mm = prism->size_mm;
    shown.volume_mm3 = prism->volume_mm3;
  } else if (output.kind() == OperationKind::curve_prism) {
    const auto& part =
        std::get<static_cast<std::size_t>(OperationKind::curve_prism)>(pending.job.operation);
    auto mesh = solids::extrude_curve_prism_reply(
        std::get<static_cast<std::size_t>(OperationKind::curve_prism)>(output), part.boundary);
    HV_CHECK(mesh.has_value(), "the slot checked the curve prism reply against its boundary");
    // Refers into mesh, so mesh has to stay in place for as long as m is read.
    const curves::PrismMeasurement& m = mesh->measurement;
    // The measurement is in nanometres: 10^12 nm² make one mm² and 10^18 nm³ one mm³.
    const double area_mm2 = enclosure_value(m.area, 1e12);
    shown.volume_mm3 = enclosure_value(m.volume, 1e18);
    message = fmt::format("{} · ran on {} · evaluator {} · area {}, {} ({}).", identity, route_text,
                          submitted.target.evaluator, ui::area_mm2_text(area_mm2),
                          ui::volume_mm3_text(shown.volume_mm3),
                          extruded_profile_provenance(pending.compute_route));
    // An area with a residual has no exact form as a sum with π, so the exact texts are left unset
    // and the rounded figures stand alone.
    if (!m.exact_area.residual) {
      shown.exact = exact_figures(mpq_class(m.exact_area.rational, m.exact_area.denominator),
                            mpq_class(m.exact_area.pi_coefficient, m.exact_area.denominator),
                            static_cast<std::int64_t>(m.depth_nm));
    }
    auto extrusion = std::make_shared<const profiles::Extrusion>(display_extrusion(*mesh));
    // Read before the next line, which moves the pointer away and leaves extrusion empty.
    shown.size_mm = vertex_extents_mm(extrusion->vertices_nm);
    shown.profile_result = ProfileResult{std::move(extrusion), area_mm2};
  } else if (const auto* plate = std::get_if<static_cast<std::size_t>(OperationKind::pocket)>(
                 &output);
             plate != nullptr || output.kind() == OperationKind::stock) {
    // The pointer is set for a pocket and null for a stock; both outputs are the same mesh type,
    // so the rest of the branch serves the two.
    const solids::VolumeMesh& reply =
        plate != nullptr ? *plate : std::get<static_cast<std::size_t>(OperationKind::stock)>(output);
    auto extrusion = std::make_shared<const profiles::Extrusion>(
        plate_extrusion(pending.job.operation, reply));
    // The reply holds twice the straight part of the volume and, for the round part, diameter
    // squared times depth. A block of 40 by 20 by 10 mm has 1.6·10^22 in the first field: half of
    // it over 10^18 gives 8000 mm³.
    shown.volume_mm3 = (0.5 * static_cast<double>(reply.volume.polygon_twice_nm3.value) +
                        0.25 * std::numbers::pi *
                            static_cast<double>(reply.volume.diameter_squared_depth_nm3.value)) /
                       1e18;
    message = fmt::format("{} · ran on {} · evaluator {} · {} ({}).", identity, route_text,
                          submitted.target.evaluator, ui::volume_mm3_text(shown.volume_mm3),
                          extruded_profile_provenance(pending.compute_route));
    // The divisors join two steps: 2 or 4 for the way the reply stores its sums, and 10^18 for nm³
    // to mm³. The area text is left empty, and the message above gives no area either.
    shown.exact = ExactFigures{
        "", pi_sum_text(mpq_class(curves::bigint_from_i128(reply.volume.polygon_twice_nm3.value),
                                  mpz_class("2000000000000000000")),
                        mpq_class(curves::bigint_from_i128(
                                      reply.volume.diameter_squared_depth_nm3.value),
                                  mpz_class("4000000000000000000"))) +
                " mm³"};
    shown.size_mm = vertex_extents_mm(extrusion->vertices_nm);
    shown.profile_result = ProfileResult{std::move(extrusion), 0};
  } else if (output.kind() == OperationKind::revolve) {
    const auto& section =
        std::get<static_cast<std::size_t>(OperationKind::revolve)>(pending.job.operation);
    const auto& reply = std::get<static_cast<std::size_t>(OperationKind::revolve)>(output);
    auto mesh = turned_display_mesh(section, reply);
    HV_CHECK(mesh.has_value(), "the slot checked the revolve reply against its section");
    const auto coefficient = static_cast<profiles::UInt128>(reply.volume_coefficient.value);
    // The coefficient is kept as a whole number, and both texts are made from it instead of from
    // the rounded double below.
    shown.turned = TurnedFigures{coefficient, sketch::turned_volume_text(coefficient),
                                 sketch::turned_volume_pi_text(coefficient)};
    // The volume is π/12 times the coefficient in nm³, and 12e18 joins that 12 with the step to
    // mm³. A coefficient of 12·10^18 therefore gives π, about 3.14 mm³.
    shown.volume_mm3 = std::numbers::pi * static_cast<double>(coefficient) / 12e18;
    message = fmt::format("{} · ran on {} · evaluator {} · turned volume {} ({}).",
                          identity, route_text, submitted.target.evaluator, shown.turned->volume,
                          shown.turned->volume_pi);
    auto extrusion = std::make_shared<const profiles::Extrusion>(std::move(*mesh));
    shown.size_mm = vertex_extents_mm(extrusion->vertices_nm);
    shown.profile_result = ProfileResult{std::move(extrusion), 0};
  } else if (output.kind() == OperationKind::profile_many ||
             output.kind() == OperationKind::profile_round) {
    const solids::MeasuredMesh& reply =
        output.kind() == OperationKind::profile_many
            ? std::get<static_cast<std::size_t>(OperationKind::profile_many)>(output)
            : std::get<static_cast<std::size_t>(OperationKind::profile_round)>(output);
    auto extrusion = std::make_shared<const profiles::Extrusion>(
        measured_extrusion(pending.job.operation, reply));
    const profiles::Measure& m = reply.measure;
    // Half the doubled polygon area plus π/4 times the sum of squared diameters, in which a hole
    // counts as negative. A 40 by 20 mm plate with one 4 mm hole has 1.6·10^15 and −1.6·10^13,
    // which gives 800 − 4π, about 787.43 mm². At a depth of 10 mm the volume is about 7874.3 mm³.
    const double area_mm2 =
        (0.5 * static_cast<double>(m.polygon_twice_nm2.value) +
         0.25 * std::numbers::pi * static_cast<double>(m.diameter_squared_nm2.value)) /
        1e12;
    shown.volume_mm3 = area_mm2 * static_cast<double>(m.depth_nm) / 1e6;
    message = fmt::format("{} · ran on {} · evaluator {} · area {}, {} ({}).", identity, route_text,
                          submitted.target.evaluator, ui::area_mm2_text(area_mm2),
                          ui::volume_mm3_text(shown.volume_mm3),
                          extruded_profile_provenance(pending.compute_route));
    // The same halves and quarters as in the sum above, this time as fractions, so the text shows
    // the value before any rounding.
    shown.exact = exact_figures(
        mpq_class(curves::bigint_from_i128(m.polygon_twice_nm2.value), mpz_class(2)),
        mpq_class(curves::bigint_from_i128(m.diameter_squared_nm2.value), mpz_class(4)),
        m.depth_nm);
    shown.size_mm = vertex_extents_mm(extrusion->vertices_nm);
    shown.profile_result = ProfileResult{std::move(extrusion), area_mm2};
  } else {
    HV_CHECK(output.kind() == OperationKind::profile || output.kind() == OperationKind::profile_v2,
             "only a prism or a profile is accepted");
    const bool v2 = output.kind() == OperationKind::profile_v2;
    // The output of these two kinds is already a finished extrusion, so it is moved instead of
    // rebuilt from the job.
    auto extrusion = std::make_shared<const profiles::Extrusion>(
        v2 ? std::move(std::get<static_cast<std::size_t>(OperationKind::profile_v2)>(output))
           : std::move(std::get<static_cast<std::size_t>(OperationKind::profile)>(output)));
    const profiles::Measure& m = extrusion->measure;
    const double area_mm2 = (0.5 * static_cast<double>(m.polygon_twice_nm2.value) +
                             0.25 * std::numbers::pi * static_cast<double>(m.diameter_squared_nm2.value)) /
                            1e12;
    const double depth_mm = static_cast<double>(m.depth_nm) / 1e6;
    shown.volume_mm3 = area_mm2 * depth_mm;
    message = fmt::format("{} · ran on {} · evaluator {} · area {}, {} ({}).", identity, route_text,
                          submitted.target.evaluator, ui::area_mm2_text(area_mm2),
                          ui::volume_mm3_text(shown.volume_mm3),
                          extruded_profile_provenance(pending.compute_route));
    shown.size_mm = vertex_extents_mm(extrusion->vertices_nm);
    // Exact texts are made for version 2 alone; a plain profile leaves them unset.
    if (v2) {
      shown.exact = exact_figures(mpq_class(curves::bigint_from_i128(m.polygon_twice_nm2.value), mpz_class(2)),
                            mpq_class(curves::bigint_from_i128(m.diameter_squared_nm2.value), mpz_class(4)),
                            m.depth_nm);
    }
    shown.profile_result = ProfileResult{std::move(extrusion), area_mm2};
  }
  if (route == JobRoute::remote) {
    // The record was marked as answered in handle_job_reply, so the copy carries that too. If a
    // newer remote job has taken the place of last_remote_job_, the stamps differ and the record
    // is cleared instead of describing the wrong job. A local result skips this, and
    // result_job_rows compares stamps for that reason.
    shown_remote_job_ = last_remote_job_ && last_remote_job_->job.stamp == submitted
                            ? last_remote_job_
                            : std::optional<RemoteJobRecord>();
  }
  shown.stamp = submitted;
  shown.compute_route = std::move(pending.compute_route);
  // The revision the job was built from, not the part's present one. After an edit during the run
  // the two differ, and the result is then not treated as current.
  shown.part_revision = pending.part_revision;
  shown.accepted_at_ms = now_ms_;
  shown.route = route;
  displayed_ = std::move(shown);
  // A result that was accepted settles whatever notice and feature problem an earlier attempt left
  // behind.
  notice_.reset();
  feature_problem_.reset();
  log(EventKind::accepted, submitted.request, std::move(message));
}

}  // namespace hv::session
