/*
 * Checks the collection steps and the placement arithmetic on small hand-made inputs. The fit
 * tests share one model builder and mostly compare results as formatted text. The placement tests
 * drive the template with local record types and a counting step, which shows how far the loop
 * got. Rotation composition is checked by a second route: every pair of proper axis rotations is
 * also multiplied as matrices, and the codes must agree with the product.
 */
#include "project/records/collection_steps.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/validation.hpp"

namespace hv::records {
namespace {

// Pins a, c, e and x; plates b and d; "q" is a plate used where a pin belongs.
Model fit_model(std::vector<Fit> fits) {
  // The bores differ from plate to plate (6100, 5200, 9000), so the text of a resolved interface
  // shows which plate it was taken from.
  return {"top",
          {{"top", Shape::Assembly{{"a", "b", "c", "d", "e", "q"}}},
           {"a", Shape::Pin{6000, 20000}},
           {"b", Shape::Plate{40000, 30000, 8000, 6100}},
           {"c", Shape::Pin{5000, 20000}},
           {"d", Shape::Plate{40000, 30000, 8000, 5200}},
           {"e", Shape::Pin{4000, 20000}},
           {"q", Shape::Plate{40000, 30000, 8000, 9000}}},
          std::move(fits)};
}

// Gives either the error message or the interfaces as one list, pin diameter before bore. fmt
// quotes strings inside a range, hence the inner quotes in the expected texts.
std::string interfaces(const Model& model, std::set<std::string> ids) {
  const auto found = fit_interfaces(model.fits, ids, shapes_by_id(model));
  if (!found) return found.error().message();
  std::vector<std::string> out;
  for (const auto& i : *found) {
    out.push_back(fmt::format("{}-{} {}/{}", i.fit.pin, i.fit.plate, i.pin_um, i.bore_um));
  }
  return fmt::format("{}", out);
}

TEST(CollectionSteps, FitInterfacesKeepFitOrder) {
  // A fit has a pin end and a plate end; (e, b) is the third fit with b at its plate end.
  const Model model = fit_model({{"a", "b", 10}, {"c", "d", 10}, {"e", "b", 10}});
  struct Row {
    std::set<std::string> ids;
    std::string expected;
  };
  // With both of its ends named, the fit a-b still appears once. {c, e} selects through pins, {d}
  // through a plate. `top` is a component of the model but an end of no fit, so it selects
  // nothing.
  const Row rows[] = {
      {{"b"}, R"(["a-b 6000/6100", "e-b 4000/6100"])"},
      {{"a", "b"}, R"(["a-b 6000/6100", "e-b 4000/6100"])"},
      {{"c", "e"}, R"(["c-d 5000/5200", "e-b 4000/6100"])"},
      {{"d"}, R"(["c-d 5000/5200"])"},
      {{}, "[]"},
      {{"top", "nothing"}, "[]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(fmt::format("{}", row.ids));
    EXPECT_EQ(interfaces(model, row.ids), row.expected);
  }
}

TEST(CollectionSteps, OneUnresolvableFitFailsTheWholeStep) {
  // The third fit names the plate q at its pin end; its plate b is in the set.
  const Model model = fit_model({{"a", "b", 10}, {"c", "d", 10}, {"q", "b", 10}});
  // The fit (a, b) resolves first, and its interface is then lost with the error.
  EXPECT_EQ(interfaces(model, {"b"}), "fit must reference a pin and a drilled plate");
  EXPECT_EQ(interfaces(model, {"d"}), R"(["c-d 5000/5200"])");
  // Here the pin end is in the set while the plate end names no component.
  const Model missing = fit_model({{"a", "gone", 10}});
  EXPECT_EQ(interfaces(missing, {"a"}), "fit must reference a pin and a drilled plate");
  // A fit touching nothing in the set is never resolved, so its fault does not count.
  EXPECT_EQ(interfaces(missing, {"c"}), "[]");
}

// The model's packet interfaces go through the same step.
TEST(CollectionSteps, InterfacesForPartsUseTheStep) {
  const Model model = fit_model({{"a", "b", 10}, {"c", "d", 10}, {"e", "b", 10}});
  const auto found = interfaces_for_parts(model, {"b"});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, *fit_interfaces(model.fits, {"b"}, shapes_by_id(model)));
  // Equality alone would also hold for two empty lists.
  EXPECT_EQ(found->size(), 2u);
}

// `place_children` reads these two members itself; the placement and the parent it only hands on
// to the step.
struct TestSlot {
  std::string id;
  std::string child;
};
struct TestPlacement {
  std::int64_t scale = 0;
};
struct TestOccurrence {
  std::string id;
  std::int64_t offset = 0;
  friend bool operator==(const TestOccurrence&, const TestOccurrence&) = default;
};

TEST(CollectionSteps, PlaceChildrenStopsAtTheFirstFailingSlot) {
  const std::vector<TestSlot> slots = {{"s0", "A"}, {"s1", "B"}, {"s2", "A"}, {"s3", "C"}};
  const TestPlacement placement{10};
  const TestOccurrence parent{"top", 5};
  // -1 never equals the call count, so that round places all four slots; 0 to 3 make the step fail
  // at the slot of that index.
  for (int failing = -1; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    int calls = 0;
    const auto step = [&](const TestPlacement& p, const TestOccurrence& o,
                          const TestSlot& s) -> std::expected<TestOccurrence, ProjectError> {
      // The count is compared before it is raised, so on the next line it is one-based: the first
      // slot gets 5 + 10 * 1 = 15.
      if (calls++ == failing) return std::unexpected(ProjectError::TooManyOccurrences{7});
      return TestOccurrence{s.child, o.offset + p.scale * calls};
    };
    const auto placed = place_children(slots, placement, parent, step);
    if (failing < 0) {
      ASSERT_TRUE(placed.has_value());
      // Child A stands in two slots and is placed twice, at 15 and 35: a result belongs to a slot,
      // not to a child.
      const std::vector<PlacedSlot<TestOccurrence>> expected = {{"s0", "A", {"A", 15}},
                                                                {"s1", "B", {"B", 25}},
                                                                {"s2", "A", {"A", 35}},
                                                                {"s3", "C", {"C", 45}}};
      EXPECT_EQ(*placed, expected);
      EXPECT_EQ(calls, 4);
    } else {
      ASSERT_FALSE(placed.has_value());
      EXPECT_EQ(placed.error(), ProjectError(ProjectError::TooManyOccurrences{7}));
      // The failing call is the last one; later slots are not visited.
      EXPECT_EQ(calls, failing + 1);
    }
  }
}

TEST(CollectionSteps, GroupWithoutSlotsPlacesNothing) {
  int calls = 0;
  const auto step = [&](const TestPlacement&, const TestOccurrence& o,
                        const TestSlot&) -> std::expected<TestOccurrence, ProjectError> {
    ++calls;
    return o;
  };
  const auto placed =
      place_children(std::vector<TestSlot>{}, TestPlacement{}, TestOccurrence{}, step);
  ASSERT_TRUE(placed.has_value());
  EXPECT_TRUE(placed->empty());
  EXPECT_EQ(calls, 0);
}

TEST(CollectionSteps, PreviewSurfacesFailWhole) {
  const solids::PreviewShape block{0, {10000, 20000, 5000, 0}};
  const solids::PreviewShape pin{2, {6000, 20000, 0, 0}};
  // One side is zero, which is the case expected to give no mesh.
  const solids::PreviewShape flat_block{0, {10000, 0, 5000, 0}};
  const solids::PreviewShape shapes[] = {block, pin};
  const auto meshes = preview_surfaces(shapes);
  ASSERT_TRUE(meshes.has_value());
  ASSERT_EQ(meshes->size(), 2u);
  EXPECT_EQ((*meshes)[0], *solids::preview_mesh(block));
  EXPECT_EQ((*meshes)[1], *solids::preview_mesh(pin));

  // The bad shape stands between two good ones, so the mesh already made for `block` must not come
  // back.
  const solids::PreviewShape broken[] = {block, flat_block, pin};
  const auto refused = preview_surfaces(broken);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), invalid_error("cannot construct preview surface"));
  EXPECT_EQ(refused.error().message(), "cannot construct preview surface");
  EXPECT_TRUE(preview_surfaces({})->empty());
}

TEST(CollectionSteps, MicrometresToNanometres) {
  EXPECT_EQ(um_to_nm(0), 0);
  EXPECT_EQ(um_to_nm(1), 1000);
  // The largest 32-bit input: its product no longer fits 32 bits, so the widening has to happen
  // before the multiplication.
  EXPECT_EQ(um_to_nm(4294967295u), 4294967295000);
}

// The proper signed axis permutations, as codes, and as matrices: row i holds the sign of code i
// in the column of its axis.
using Matrix = std::array<std::array<int, 3>, 3>;

// {2, -1, 3} becomes the rows [0 1 0], [-1 0 0] and [0 0 1]. Codes must be non-zero, since the
// column is |code| - 1.
Matrix matrix_of(const AxisCodes& codes) {
  Matrix m{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int c = codes[i];
    m[i][static_cast<std::size_t>(std::abs(c) - 1)] = c < 0 ? -1 : 1;
  }
  return m;
}

// Expansion along the first row. For a signed permutation the result is 1 or -1, and -1 marks a
// reflection.
int determinant(const Matrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

std::vector<AxisCodes> proper_rotations() {
  std::vector<AxisCodes> out;
  // Must start in ascending order: `next_permutation` returns false after the last ordering, so
  // another start would skip the orderings before it.
  std::array<int, 3> axes = {1, 2, 3};
  do {
    // Bit i of `signs` negates code i; 5, for example, negates codes 0 and 2.
    for (int signs = 0; signs < 8; ++signs) {
      AxisCodes codes{};
      for (std::size_t i = 0; i < 3; ++i) {
        codes[i] = static_cast<std::int8_t>((signs >> i) & 1 ? -axes[i] : axes[i]);
      }
      // Half of the 6 * 8 = 48 combinations are reflections; dropping them leaves 24.
      if (determinant(matrix_of(codes)) == 1) out.push_back(codes);
    }
  } while (std::next_permutation(axes.begin(), axes.end()));
  return out;
}

TEST(CollectionSteps, ComposeAxisStepIsTheMatrixProduct) {
  const auto rotations = proper_rotations();
  ASSERT_EQ(rotations.size(), 24u);
  // A set drops duplicates, so its size shows that the 24 are distinct.
  ASSERT_EQ(std::set<AxisCodes>(rotations.begin(), rotations.end()).size(), 24u);
  for (const auto& parent : rotations) {
    for (const auto& local : rotations) {
      const Matrix p = matrix_of(parent);
      const Matrix l = matrix_of(local);
      for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(fmt::format("{} after {}, code {}", parent, local, i));
        // Row i of p·l has one non-zero entry; its column and sign make the composed code.
        int expected = 0;
        for (std::size_t j = 0; j < 3; ++j) {
          int entry = 0;
          for (std::size_t k = 0; k < 3; ++k) entry += p[i][k] * l[k][j];
          // The one-based column with the sign of the entry is the code again, the inverse of
          // `matrix_of` for one row.
          if (entry != 0) expected = entry * static_cast<int>(j + 1);
        }
        // With {2, -1, 3} as both parent and local, code 0 is 2. Row 0 of p selects row 1 of l,
        // [-1 0 0], so the product gives -1, as does the lookup at position 1.
        EXPECT_EQ(compose_axis_step(parent[i], local), expected);
      }
    }
  }
}

}  // namespace
}  // namespace hv::records
