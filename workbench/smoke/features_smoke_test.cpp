// The machined plate of the features smoke run, step by step: its exact volumes worked out apart
// from the workbench (plate_volumes.py: exact fractions and a certified enclosure of π), the same
// plate planned as a stock design and built by the real worker program, and its STEP read back
// by OpenCASCADE's DRAW without shape processing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "compute/jobs/design_plan.hpp"
#include "compute/jobs/job.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/step/step_operation.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/smoke/testing/reference_runs.hpp"

namespace hv::smoke {
namespace {

namespace fs = std::filesystem;

using testing::Ran;

struct Reference {
  std::string a;        // an exact fraction "p" or "p/q", mm³
  std::string b;        // the coefficient of π, likewise
  std::string text;     // "30520 − 193π mm³"
  std::string decimal;  // "29,913.672618"
};

// The reference (plate_volumes.py), worked out apart from the workbench in exact fractions.
std::vector<Reference> reference_volumes() {
  std::vector<Reference> refs;
  for (auto& [a, b, text, decimal] : testing::reference_rows(HV_PLATE_VOLUMES)) {
    refs.push_back({std::move(a), std::move(b), std::move(text), std::move(decimal)});
  }
  return refs;
}

// An exact fraction of whole numbers, from "p" or "p/q".
struct Fraction {
  profiles::Int128 num = 0;
  profiles::Int128 den = 1;
};

Fraction fraction_of(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return {std::stoll(text), 1};
  return {std::stoll(text.substr(0, slash)), std::stoll(text.substr(slash + 1))};
}

constexpr std::int64_t kMm = 1'000'000;
constexpr profiles::Int128 kNm3PerMm3 = profiles::Int128{1'000'000'000'000'000'000};

// True when scaled_nm3 / scale nm³ is exactly the fraction in mm³.
bool same_volume(profiles::Int128 scaled_nm3, profiles::Int128 scale, const Fraction& mm3) {
  return scaled_nm3 * mm3.den == mm3.num * scale * kNm3PerMm3;
}

std::string int128_text(profiles::Int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  auto u = static_cast<profiles::UInt128>(negative ? -v : v);
  std::string digits;
  for (; u != 0; u /= 10) digits.insert(digits.begin(), static_cast<char>('0' + u % 10));
  return negative ? "-" + digits : digits;
}

// The plate after the first `steps` steps of the run (1 to 6), as the worker's stock design: the
// outline's walls o0 to o3 counter-clockwise from the bottom edge.
jobs::StockDesign plate_after(std::size_t steps) {
  using profiles::internal::boundary;
  using profiles::internal::circle;
  using profiles::internal::rectangle;
  jobs::StockDesign design;
  design.outer = boundary(rectangle(0, 0, 80 * kMm, 40 * kMm, "o"));
  design.thickness_nm = 10 * kMm;
  if (steps >= 2) {
    const auto corner = [](std::string a, std::string b, std::string wall) {
      return solids::CornerFillet{
          solids::Corner{{std::move(a), std::move(b)}, profiles::Role::outline, solids::Sense::convex},
          std::move(wall), 5 * kMm};
    };
    design.fillets = {corner("o3", "o0", "f1"), corner("o0", "o1", "f2"), corner("o1", "o2", "f3"),
                      corner("o2", "o3", "f4")};
  }
  if (steps >= 3) {
    for (const auto& [n, x] : {std::pair{1, 15}, std::pair{2, 65}}) {
      design.cuts.push_back(solids::Cut{
          fmt::format("cb{}", n), boundary(circle(fmt::format("h{}", n), {x * kMm, 20 * kMm}, 6 * kMm)),
          solids::Counterbore{fmt::format("b{}", n), 10 * kMm, 4 * kMm, solids::Entry::top}});
    }
  }
  if (steps >= 4) {
    design.cuts.push_back(solids::Cut{"pocket", boundary(rectangle(30 * kMm, 28 * kMm, 50 * kMm, 36 * kMm, "p")),
                                      solids::Limit::FromTop{3 * kMm}});
  }
  if (steps >= 5) {
    design.cuts.push_back(solids::Cut{"small", boundary(circle("s", {47 * kMm, 14 * kMm}, 3 * kMm)),
                                      solids::Limit::Through{}});
  }
  if (steps >= 6) {
    design.patterns.push_back(solids::PatternFeature{
        "ring", "s", solids::CircularLayout{6, false, {80 * kMm, 28 * kMm}, {}}, std::nullopt});
  }
  return design;
}

// The exact volume a reply carries: rational_nm3 / rational_scale + π · pi_nm3 / pi_scale nm³.
struct ExactVolume {
  profiles::Int128 rational_nm3 = 0;
  profiles::Int128 rational_scale = 2;
  profiles::Int128 pi_nm3 = 0;
  profiles::Int128 pi_scale = 4;
};

std::optional<ExactVolume> volume_of(const jobs::Output& output) {
  const auto measured = [](const profiles::Measure& m) {
    return ExactVolume{m.polygon_twice_nm2.value * m.depth_nm, 2,
                       m.diameter_squared_nm2.value * m.depth_nm, 4};
  };
  switch (output.kind()) {
    case jobs::OperationKind::pocket:
    case jobs::OperationKind::stock: {
      const auto& v = output.index() == 0 ? std::get<0>(output).volume : std::get<1>(output).volume;
      return ExactVolume{v.polygon_twice_nm3.value, 2, v.diameter_squared_depth_nm3.value, 4};
    }
    case jobs::OperationKind::profile: return measured(std::get<2>(output).measure);
    case jobs::OperationKind::profile_v2: return measured(std::get<3>(output).measure);
    case jobs::OperationKind::profile_many: return measured(std::get<4>(output).measure);
    case jobs::OperationKind::profile_round: return measured(std::get<6>(output).measure);
    default: return std::nullopt;
  }
}

// The worker program's answer to the operation: its example job run as one request.
std::expected<jobs::Output, std::string> run_worker(const std::string& folder,
                                                    const jobs::Operation& operation) {
  const Ran ran = testing::run_worker_job(folder, operation);
  if (ran.code != 0) return std::unexpected(fmt::format("worker exit {}: {}", ran.code, ran.out));
  const auto reply = jobs::read_reply(ran.out);
  if (!reply) return std::unexpected("unreadable reply: " + reply.error().message);
  if (const auto* failed = std::get_if<profiles::JobError>(&reply->outcome)) {
    return std::unexpected(fmt::format("the job failed: {}", static_cast<int>(*failed)));
  }
  return std::get<jobs::Output>(reply->outcome);
}

TEST(FeaturesSmoke, TheReferenceHoldsThePlatesVolumes) {
  platform::testing::ScratchFolder folder{"hv-features-reference-"};
  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 6u);
  EXPECT_EQ(refs[0].text, "32000 mm³");
  EXPECT_EQ(refs[0].decimal, "32,000");
  EXPECT_EQ(refs[5].text, "30520 − 193π mm³");
  EXPECT_EQ(refs[5].decimal, "29,913.672618");
  // The script's own checks: the pocket moved onto the pattern, or a counterbore into a rounded
  // corner, is refused with its reason.
  const std::string script = folder.path + "/reference.py";
  for (const auto& [from, to, reason] :
       {std::tuple{"pocket(30, 28, 50, 36, 3)", "pocket(30, 20, 50, 36, 3)", "overlapping: "},
        std::tuple{"counterbored(15, 20, 6, 10, 4)", "counterbored(6, 6, 6, 10, 4)",
                   "outside the plate: "}}) {
    const Ran ran = testing::run_changed_script(HV_PLATE_VOLUMES, script, from, to);
    EXPECT_EQ(ran.code, 1) << to << ": " << ran.out;
    EXPECT_NE(ran.out.find(reason), std::string::npos) << to << ": " << ran.out;
  }
}

// Each step's plate planned and built by the worker program: the volume of its reply is the
// reference's, exactly.
TEST(FeaturesSmoke, TheWorkerBuildsEveryStepToTheReference) {
  platform::testing::ScratchFolder folder{"hv-features-worker-"};
  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 6u);
  for (std::size_t step = 1; step <= refs.size(); ++step) {
    SCOPED_TRACE(fmt::format("step {}: {}", step, refs[step - 1].text));
    const auto plan = jobs::plan_design_operation(plate_after(step));
    ASSERT_TRUE(plan.has_value()) << "plan error kind " << static_cast<int>(plan.error().kind);
    const auto output = run_worker(folder.path, plan->operation);
    ASSERT_TRUE(output.has_value()) << output.error();
    const auto volume = volume_of(*output);
    ASSERT_TRUE(volume.has_value()) << "output kind " << static_cast<int>(output->kind());
    EXPECT_TRUE(same_volume(volume->rational_nm3, volume->rational_scale, fraction_of(refs[step - 1].a)))
        << int128_text(volume->rational_nm3) << " / " << int128_text(volume->rational_scale)
        << " nm³ against " << refs[step - 1].a << " mm³";
    EXPECT_TRUE(same_volume(volume->pi_nm3, volume->pi_scale, fraction_of(refs[step - 1].b)))
        << int128_text(volume->pi_nm3) << " / " << int128_text(volume->pi_scale)
        << " π nm³ against " << refs[step - 1].b << "π mm³";
  }
}

// The STEP file `dir`/NAME.step: one valid solid of the volume in the plate's box.
void expect_plate_step(const std::string& dir, const std::string& name, double volume_mm3) {
  testing::expect_one_solid_step(dir, name, volume_mm3, {0, 0, 0, 80, 40, 10});
}

// The finished plate's STEP as the writer makes it from the planned operation.
TEST(FeaturesSmoke, ThePlannedPlatesStepIsOneValidSolidOfTheReferenceVolume) {
  if (!fs::exists(step::internal::kReader)) GTEST_SKIP() << "occt-draw not installed";
  platform::testing::ScratchFolder folder{"hv-features-step-"};
  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 6u);
  const auto plan = jobs::plan_design_operation(plate_after(6));
  ASSERT_TRUE(plan.has_value());
  const auto exported = step::operation_to_step(plan->operation);
  ASSERT_TRUE(exported.has_value()) << "STEP error " << static_cast<int>(exported.error().code);
  testing::write_text(folder.path + "/planned.step", exported->step);
  expect_plate_step(folder.path, "planned", testing::decimal_value(refs[5].decimal));
}

// The program itself: the smoke run under a display of its own, every printed volume against
// the reference, then its saved plate exported by --export and the STEP read back.
TEST(FeaturesSmoke, TheProgramsPlateExportsToTheReferenceVolume) {
  if (!fs::exists(step::internal::kReader)) GTEST_SKIP() << "occt-draw not installed";
  platform::testing::ScratchFolder folder{"hv-features-program-"};
  const std::string dir = folder.path + "/smoke";
  const Ran smoke = testing::run_smoke_program("--smoke-features", dir);
  ASSERT_EQ(smoke.code, 0) << smoke.out;
  const Ran checked =
      testing::check_report(HV_PLATE_VOLUMES, folder.path + "/report.txt", smoke.out);
  EXPECT_EQ(checked.code, 0) << checked.out;

  const std::string step_path = folder.path + "/exported.step";
  const Ran exported = testing::export_part(dir + "/plate.hvpart", step_path);
  ASSERT_EQ(exported.code, 0) << exported.out;
  const std::vector<Reference> refs = reference_volumes();
  ASSERT_EQ(refs.size(), 6u);
  EXPECT_TRUE(exported.out.starts_with("exported " + step_path + ": ")) << exported.out;
  expect_plate_step(folder.path, "exported", testing::decimal_value(refs[5].decimal));
}

}  // namespace
}  // namespace hv::smoke
