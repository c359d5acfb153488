/*
 * Builds a plate one step per call, mostly in pairs: one step makes an edit that must leave a job
 * pending, and the next compares the rebuild's volume with figures worked out by hand. The result
 * therefore has to be in before the checking step is called. Steps hand back a StepEnd: Go to
 * continue, a string as the failure message, or Passed from the last step. The order is fixed,
 * because each expected volume includes the cuts before it and later features refer to earlier
 * entities. The last steps save the plate, reopen it and check it against the content and input
 * digest kept in the run.
 */
#include "workbench/smoke/features_smoke.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "workbench/sketch/features.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/smoke/internal/sketch_runs.hpp"
#include "workbench/ui/units.hpp"

namespace hv::smoke {
namespace {

using internal::Go;
using internal::Passed;
using internal::StepEnd;

// One millimetre in nanometres: signed for positions, unsigned for lengths such as diameters and
// depths.
constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUmm = 1'000'000;

// The plate's sketch entities, numbered in the order they are drawn.
constexpr sketch::EntityId kOutline = 1;
constexpr sketch::EntityId kLeftBore = 2;
constexpr sketch::EntityId kRightBore = 3;
constexpr sketch::EntityId kPocket = 4;
constexpr sketch::EntityId kSmallHole = 5;

// The volume a rebuild must show, a + (b_num / b_den)·π mm³, and its exact text.
struct Expected {
  // The coefficient of π is kept as a fraction because the Ø3 hole makes it a half: −161/2.
  std::int64_t a;
  std::int64_t b_num;
  std::int64_t b_den;
  // Compared character by character with the reply's text, so the "−" and "³" signs matter. Change
  // it together with the numbers, since check() tests both.
  const char* exact;
  // Both parts are converted before dividing; whole-number division would turn −161/2 into −80.
  [[nodiscard]] double mm3() const {
    return static_cast<double>(a) +
           static_cast<double>(b_num) / static_cast<double>(b_den) * std::numbers::pi;
  }
};
constexpr Expected kBlock{32000, 0, 1, "32000 mm³"};
constexpr Expected kRounded{31000, 250, 1, "31000 + 250π mm³"};        // 4 × (25 − 25π/4) × 10
// Each hole removes radius 3 over the 6 mm below the counterbore and radius 5 over its 4 mm, 154π;
// two make 308π, and 250 − 308 = −58.
constexpr Expected kCounterbored{31000, -58, 1, "31000 − 58π mm³"};    // 2 × (9 × 6 + 25 × 4)π
constexpr Expected kPocketed{30520, -58, 1, "30520 − 58π mm³"};        // 20 × 8 × 3
constexpr Expected kSmall{30520, -161, 2, "30520 − 161/2π mm³"};       // 2.25π × 10
constexpr Expected kPatterned{30520, -193, 1, "30520 − 193π mm³"};     // 5 more copies

// "<label>: volume 29,913.672618 mm³ (30520 − 193π mm³) at revision <r>", after the rebuild of
// the current revision agrees with `expected`.
StepEnd check(SmokeHost& host, FeaturesSmokeRun& run, std::string_view label,
              const Expected& expected) {
  const session::Session& s = host.session();
  const auto& shown = s.displayed();
  // The session may still show the result of an earlier revision or of another document, and its
  // volume would say nothing about the last edit.
  if (!shown || shown->part_revision != s.part().revision || shown->stamp.document != s.part().id) {
    return fmt::format("{}: no result for revision {}{}", label, s.part().revision,
                       s.notice() ? fmt::format(" ({})", s.notice()->detail) : std::string());
  }
  // A part without features is sent as today's job; a plain block's answer carries its volume
  // alone, which is exact for whole millimetres.
  if (!shown->exact) {
    // Exact comparison of doubles is intended: a whole number such as 32000 has an exact double.
    if (expected.b_num != 0 || shown->volume_mm3 != static_cast<double>(expected.a)) {
      return fmt::format("{}: volume {} mm³ without exact figures, expected {}", label,
                         shown->volume_mm3, expected.exact);
    }
  } else if (shown->exact->volume != expected.exact) {
    return fmt::format("{}: exact volume {}, expected {}", label, shown->exact->volume,
                       expected.exact);
  }
  const double mm3 = expected.mm3();
  // The tolerance is relative, about 0.00003 mm³ for the finished plate, to allow for rounding in
  // π. It also catches a reply whose decimal volume does not fit its exact text.
  if (std::abs(shown->volume_mm3 - mm3) > 1e-9 * mm3) {
    return fmt::format("{}: volume {} mm³ disagrees with {}", label, shown->volume_mm3,
                       expected.exact);
  }
  push_text_line(run.lines, fmt::format("{}: volume {} mm³ ({}) at revision {}", label,
                                        ui::format_number_grouped(shown->volume_mm3, 6),
                                        expected.exact, shown->part_revision));
  return Go{};
}

std::string refused(std::string_view what, const sketch::PartEditError& error) {
  return fmt::format("{} was refused: {}", what, sketch::part_edit_error_text(error));
}

// The open sketch with the entities added, numbered as given.
StepEnd draw(SmokeHost& host, std::string_view what, std::vector<sketch::Entity> added) {
  session::Session& s = host.session();
  sketch::PartSketch next = s.part().content.sketch;
  for (sketch::Entity& entity : added) {
    // Raised but never lowered, so last_id stays at or above each id added here. The id has to be
    // read before the entity is moved from.
    next.last_id = std::max(next.last_id, entity.id);
    next.entities.push_back(std::move(entity));
  }
  const auto drawn = s.edit(sketch::part_edit::ReplaceSketch{std::move(next)});
  if (!drawn) return refused(what, drawn.error());
  return Go{};
}

// The centre is in whole millimetres but the diameter in nanometres, so callers pass 6 * kUmm for
// Ø6.
sketch::Entity circle(sketch::EntityId id, std::int64_t x_mm, std::int64_t y_mm,
                      std::uint64_t diameter_nm) {
  return {id, sketch::Circle{{x_mm * kMm, y_mm * kMm}, diameter_nm}};
}

sketch::Entity rectangle(sketch::EntityId id, std::int64_t x_mm, std::int64_t y_mm,
                         std::uint64_t width_mm, std::uint64_t height_mm) {
  return {id, sketch::Rectangle{{x_mm * kMm, y_mm * kMm}, {width_mm * kUmm}, {height_mm * kUmm}}};
}

// The feature added through the part's one edit; it must send a job.
StepEnd add_feature(SmokeHost& host, std::string_view what, sketch::FeatureShape shape) {
  session::Session& s = host.session();
  const auto added = s.edit(sketch::part_edit::EditFeatures{
      sketch::feature_edit::Add{sketch::Feature{"", std::move(shape)}}});
  if (!added) return refused(what, added.error());
  // Caught here, under the feature's name, instead of as a missing result in the next step.
  if (!s.pending_job()) return fmt::format("{} sent no job", what);
  return Go{};
}

StepEnd draw_outline(SmokeHost& host) {
  if (StepEnd end = draw(host, "the outline", {rectangle(kOutline, 0, 0, 80, 40)});
      !std::holds_alternative<Go>(end)) {
    return end;
  }
  session::Session& s = host.session();
  const auto extruded = s.edit(sketch::part_edit::SetDepth{{10 * kUmm}});
  if (!extruded) return refused("the extrusion", extruded.error());
  if (!s.pending_job()) return std::string("the extruded outline sent no job");
  return Go{};
}

StepEnd round_corners(SmokeHost& host) {
  sketch::Fillet fillet;
  // The corners are named through the outline's id, so the outline must be drawn first. All four
  // go into one fillet and so into one edit.
  for (const auto corner : {sketch::WhichCorner::sw, sketch::WhichCorner::se,
                            sketch::WhichCorner::ne, sketch::WhichCorner::nw}) {
    fillet.corners.push_back({sketch::PointRef::corner_of(kOutline, corner), 5 * kUmm});
  }
  return add_feature(host, "Fillet1", fillet);
}

StepEnd counterbore_holes(SmokeHost& host) {
  if (StepEnd end = draw(host, "the two bores",
                         {circle(kLeftBore, 15, 20, 6 * kUmm), circle(kRightBore, 65, 20, 6 * kUmm)});
      !std::holds_alternative<Go>(end)) {
    return end;
  }
  return add_feature(host, "Hole1",
                     sketch::Hole{{kLeftBore, kRightBore},
                                  sketch::HoleEnd::counterbore,
                                  0,
                                  {10 * kUmm, 4 * kUmm, sketch::Face::top}});
}

StepEnd cut_pocket(SmokeHost& host) {
  // Spans (30, 28) to (50, 36). The cuts must stay clear of each other, or the volumes could not
  // simply be subtracted: the counterbores end at x = 20 and begin again at x = 60, and the
  // pattern, 7 mm about (40, 14), stays below y = 22.5.
  if (StepEnd end = draw(host, "the pocket's rectangle", {rectangle(kPocket, 30, 28, 20, 8)});
      !std::holds_alternative<Go>(end)) {
    return end;
  }
  return add_feature(host, "Cut-Extrude1", sketch::CutExtrude{kPocket, 3 * kUmm, 0});
}

StepEnd drill_small_hole(SmokeHost& host) {
  if (StepEnd end = draw(host, "the small hole's circle", {circle(kSmallHole, 47, 14, 3 * kUmm)});
      !std::holds_alternative<Go>(end)) {
    return end;
  }
  return add_feature(host, "Hole2", sketch::Hole{{kSmallHole}, sketch::HoleEnd::through, 0, {}});
}

StepEnd pattern_small_hole(SmokeHost& host) {
  return add_feature(host, "CirPattern1",
                     sketch::CircularPattern{{"Hole2"}, 6, {40 * kMm, 14 * kMm}, {}});
}

StepEnd check_final(SmokeHost& host, FeaturesSmokeRun& run) {
  StepEnd end = check(host, run, "circular pattern of Hole2, 6 positions about (40, 14)", kPatterned);
  // Kept only after a passed check, which also guarantees that there is a displayed result to
  // read. check_reopened compares the rebuilt part's digest with it.
  if (std::holds_alternative<Go>(end)) run.final_input = host.session().displayed()->stamp.input_sha256;
  return end;
}

std::string plate_path(const FeaturesSmokeRun& run) {
  return internal::joined_path(run.folder, "plate.hvpart");
}

StepEnd check_saved(SmokeHost& host, FeaturesSmokeRun& run) {
  return internal::check_saved_then_reopen(host, plate_path(run), run.lines, run.saved);
}

StepEnd check_reopened(SmokeHost& host, FeaturesSmokeRun& run) {
  StepEnd end = internal::check_reopened_part(
      host, run.saved, [&] { return check(host, run, "reopened", kPatterned); }, run.final_input,
      "the finished plate's");
  // This is what ends a good run. A plain Go would lead on to step 16, where step() returns
  // nullopt on each call.
  if (std::holds_alternative<Go>(end)) return Passed{};
  return end;
}

}  // namespace

std::optional<SmokeOutcome> FeaturesSmokeRun::step(SmokeHost& host) {
  StepEnd end = Go{};
  switch (next_step) {
    case 0: end = internal::wait_for_local_worker(host.session()); break;
    case 1: end = draw_outline(host); break;
    case 2: end = check(host, *this, "outline 80 × 40 mm extruded 10 mm", kBlock); break;
    case 3: end = round_corners(host); break;
    case 4: end = check(host, *this, "Fillet1, four outline corners R5", kRounded); break;
    case 5: end = counterbore_holes(host); break;
    case 6:
      end = check(host, *this, "Hole1, Ø6 through at (15, 20) and (65, 20), counterbores Ø10 × 4 mm",
                  kCounterbored);
      break;
    case 7: end = cut_pocket(host); break;
    case 8: end = check(host, *this, "Cut-Extrude1, pocket 20 × 8 mm 3 mm deep", kPocketed); break;
    case 9: end = drill_small_hole(host); break;
    case 10: end = check(host, *this, "Hole2, Ø3 through at (47, 14)", kSmall); break;
    case 11: end = pattern_small_hole(host); break;
    case 12: end = check_final(host, *this); break;
    case 13: end = internal::save_through_path_window(host, plate_path(*this)); break;
    case 14: end = check_saved(host, *this); break;
    case 15: end = check_reopened(host, *this); break;
    default: return std::nullopt;
  }
  return internal::end_step(lines, next_step, std::move(end));
}

}  // namespace hv::smoke
