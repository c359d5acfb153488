/*
 * Exercises the model checks with tables of small models and with one chain at the component
 * limit. The helpers build models that are valid unless their arguments spoil them, so a row
 * changes little beyond the rule it is about. The first table fixes which fault is reported, the
 * second the edges of the shape rules, and the chain takes the walks to their greatest depth.
 */
#include "project/records/validation.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "project/records/queries.hpp"

namespace hv::records {
namespace {

// The pin's diameter is 6000 and the plate's bore 6010, leaving a clearance of 10. That equals the
// default minimum in `fitted`, so the default fit passes exactly at its limit.
const Shape kPin = Shape::Pin{6000, 20000};
const Shape kPlate = Shape::Plate{20000, 20000, 5000, 6010};

// A root assembly "r" holding `count` pins p0, p1, ...
Model pins_under_root(std::size_t count) {
  // The root counts as a component too: 8191 pins make 8192 components, the most allowed, and 8192
  // pins make one too many.
  Shape::Assembly root;
  Model m{"r", {}, {}};
  for (std::size_t i = 0; i < count; ++i) {
    const std::string id = fmt::format("p{}", i);
    root.children.push_back(id);
    m.components.push_back({id, kPin});
  }
  // Inserted last because its children list is filled by the loop, and moved to the front so that
  // the root is the first component.
  m.components.insert(m.components.begin(), {"r", std::move(root)});
  return m;
}

// Root "r" with pin "p" and plate "q", and `fits` copies of the fit of p in q.
Model fitted(std::size_t fits, Shape pin = kPin, Shape plate = kPlate, std::uint32_t min_um = 10) {
  Model m{"r", {{"r", Shape::Assembly{{"p", "q"}}}, {"p", pin}, {"q", plate}}, {}};
  // Repeating one fit raises the fit count while the model keeps three components; validation does
  // not object to equal fits.
  m.fits.assign(fits, Fit{"p", "q", min_um});
  return m;
}

// The only component is also the root, so it is reachable and has no fits, and the shape's own
// values decide the result.
Model lone(Shape shape) { return {"x", {{"x", std::move(shape)}}, {}}; }

TEST(ModelValidation, FirstFaultInStepOrder) {
  // The texts are spelled out again instead of shared with the implementation, so a changed
  // wording makes the rows fail.
  const ProjectError counts =
      invalid_error("expected 1\u20138192 components and at most 16384 fits");
  const ProjectError bad_id = invalid_error("invalid or duplicate component ID");
  const ProjectError references = invalid_error("too many component references");
  const ProjectError unreachable = invalid_error("unreachable component");
  const ProjectError bad_fit = invalid_error("fit must reference a pin and a drilled plate");
  const Shape bad_pin = Shape::Pin{0, 1};
  // One child repeated 65536 times reaches the limit on entries with just two components, well
  // below the component limit.
  Model many_children{
      "r", {{"r", Shape::Assembly{std::vector<std::string>(65536, "p")}}, {"p", kPin}}, {}};
  Model too_many_children = many_children;
  // `components[0]` is the root "r"; one more entry makes 65537.
  std::get<Shape::Assembly>(too_many_children.components[0].shape).children.push_back("p");

  struct ValidationRow {
    std::string_view name;
    Model model;
    std::optional<ProjectError> error;  // nullopt when valid
  };
  // Several rows hold two faults to pin down the order. In "A, bad B, A" the dimensions of B are
  // met before the second A, while in "A, bad A" the repeated id is refused before its dimensions
  // are read. The row with a missing child also has an unreachable "lost", and the walk reports
  // "x" first.
  const ValidationRow rows[] = {
      {"lone pin as root", lone(kPin), std::nullopt},
      {"8192 components", pins_under_root(8191), std::nullopt},
      {"8193 components", pins_under_root(8192), counts},
      {"no components", Model{"r", {}, {}}, counts},
      {"16384 fits", fitted(16384), std::nullopt},
      {"16385 fits", fitted(16385), counts},
      {"A, bad B, A", Model{"A", {{"A", kPin}, {"B", bad_pin}, {"A", kPin}}, {}},
       ProjectError::InvalidDimensions{"B"}},
      {"A, bad A", Model{"A", {{"A", kPin}, {"A", bad_pin}}, {}}, bad_id},
      {"id with a space", Model{"a b", {{"a b", kPin}}, {}}, bad_id},
      {"empty assembly", Model{"r", {{"r", Shape::Assembly{}}}, {}},
       ProjectError::InvalidDimensions{"r"}},
      {"65536 child entries", many_children, std::nullopt},
      {"65537 child entries", too_many_children, references},
      {"assembly in itself", Model{"A", {{"A", Shape::Assembly{{"A"}}}}, {}},
       ProjectError::Cycle{"A"}},
      {"A in B in A",
       Model{"A", {{"A", Shape::Assembly{{"B"}}}, {"B", Shape::Assembly{{"A"}}}}, {}},
       ProjectError::Cycle{"A"}},
      {"missing child before unreachable",
       Model{"r", {{"r", Shape::Assembly{{"p", "x"}}}, {"p", kPin}, {"lost", kPin}}, {}},
       ProjectError::MissingComponent{"x"}},
      {"missing root", Model{"r", {{"p", kPin}}, {}}, ProjectError::MissingComponent{"r"}},
      {"unreachable", Model{"r", {{"r", Shape::Assembly{{"p"}}}, {"p", kPin}, {"lost", kPin}}, {}},
       unreachable},
      {"part used twice and shared sub-assembly",
       Model{"r",
             {{"r", Shape::Assembly{{"s", "t", "s"}}},
              {"s", Shape::Assembly{{"p", "p"}}},
              {"t", Shape::Assembly{{"s"}}},
              {"p", kPin}},
             {}},
       std::nullopt},
      {"plate bore 800", lone(Shape::Plate{1000, 5000, 1000, 800}), std::nullopt},
      {"plate bore 801", lone(Shape::Plate{1000, 5000, 1000, 801}),
       ProjectError::InvalidDimensions{"x"}},
      {"plate width 999", lone(Shape::Plate{999, 5000, 1000, 700}),
       ProjectError::InvalidDimensions{"x"}},
      {"plate bore 99", lone(Shape::Plate{1000, 5000, 1000, 99}),
       ProjectError::InvalidDimensions{"x"}},
      {"block 1 x 1 x 1000000000", lone(Shape::Block{1, 1, 1000000000}), std::nullopt},
      {"block with a zero", lone(Shape::Block{1, 0, 1}), ProjectError::InvalidDimensions{"x"}},
      {"bore equal to pin, clearance 0", fitted(1, kPin, Shape::Plate{20000, 20000, 5000, 6000}, 0),
       std::nullopt},
      {"bore equal to pin, clearance 1", fitted(1, kPin, Shape::Plate{20000, 20000, 5000, 6000}, 1),
       ProjectError::Clearance{"p", 6000, "q", 6000, 1}},
      {"bore below pin, clearance 0", fitted(1, kPin, Shape::Plate{20000, 20000, 5000, 5999}, 0),
       ProjectError::Clearance{"p", 6000, "q", 5999, 0}},
      {"fit onto a block", fitted(1, kPin, Shape::Block{1000, 1000, 1000}, 0), bad_fit},
  };
  for (const ValidationRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = validate_model(row.model);
    if (!row.error) {
      // The streamed part is evaluated only when the expectation fails, so `error()` is not called
      // on a successful result.
      EXPECT_TRUE(result.has_value()) << result.error().message();
    } else {
      ASSERT_FALSE(result.has_value());
      // Both the error value and its message are compared, so the kind, the fields and the final
      // wording must all agree.
      EXPECT_EQ(result.error(), *row.error);
      EXPECT_EQ(result.error().message(), row.error->message());
    }
  }
}

// The shape rules agree with the whole-micrometre reading of the job bounds at every edge.
TEST(ModelValidation, ShapeRulesAtTheirBoundaries) {
  struct BoundaryRow {
    std::string_view name;
    Shape shape;
    bool valid;
  };
  // A plate's bore may reach the narrower side less 200: with a side of 1300, 1100 passes and 1101
  // fails, whether that side is the width or the height. The largest plate follows the same rule,
  // 500000 - 200 = 499800. The u32 maximum rows show that huge values are refused and do not wrap
  // into range.
  const BoundaryRow rows[] = {
      {"block smallest", Shape::Block{1, 1, 1}, true},
      {"block largest", Shape::Block{1000000000, 1000000000, 1000000000}, true},
      {"block width 0", Shape::Block{0, 1, 1}, false},
      {"block depth above", Shape::Block{1, 1, 1000000001}, false},
      {"block height u32 max", Shape::Block{1, 4294967295u, 1}, false},
      {"plate smallest", Shape::Plate{1000, 1000, 1000, 100}, true},
      {"plate largest", Shape::Plate{500000, 500000, 500000, 499800}, true},
      {"plate bore at narrower side less 200", Shape::Plate{5000, 1300, 1000, 1100}, true},
      {"plate bore at narrower side less 199", Shape::Plate{1300, 5000, 1000, 1101}, false},
      {"plate depth 999", Shape::Plate{5000, 5000, 999, 1000}, false},
      {"plate height 500001", Shape::Plate{5000, 500001, 5000, 1000}, false},
      {"plate bore 500001", Shape::Plate{500000, 500000, 500000, 500001}, false},
      {"plate bore 0", Shape::Plate{5000, 5000, 5000, 0}, false},
      {"plate bore u32 max", Shape::Plate{5000, 5000, 5000, 4294967295u}, false},
      {"pin smallest", Shape::Pin{1, 1}, true},
      {"pin largest", Shape::Pin{1000000000, 1000000000}, true},
      {"pin length 0", Shape::Pin{1, 0}, false},
      {"pin diameter above", Shape::Pin{1000000001, 1}, false},
      {"assembly with a child", Shape::Assembly{{"a"}}, true},
      {"assembly without children", Shape::Assembly{}, false},
  };
  for (const BoundaryRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shape_dimensions_valid(row.shape), row.valid);
  }
}

// Validation, scope and the tree of the screens, all on the default stack.
TEST(ModelValidation, ChainOfNestedAssembliesOnTheDefaultStack) {
  // a0 holds a1 holds ... a8190 holds the pin: 8192 components, 8191 levels.
  Model m{"a0", {}, {}};
  // The loop makes 8191 assemblies, a0 to a8190. At i = 8190, i + 2 equals 8192, so that last
  // assembly gets "pin" as its child.
  for (std::size_t i = 0; i + 1 < kMaxComponents; ++i) {
    const std::string child = i + 2 < kMaxComponents ? fmt::format("a{}", i + 1) : "pin";
    m.components.push_back({fmt::format("a{}", i), Shape::Assembly{{child}}});
  }
  m.components.push_back({"pin", kPin});
  ASSERT_EQ(m.components.size(), kMaxComponents);
  const auto valid = validate_model(m);
  EXPECT_TRUE(valid.has_value()) << valid.error().message();
  const std::vector<std::string> top{"a0"};
  // Selecting the top assembly has to lead down the whole chain to its single part.
  const auto scope = assignment_scope(m, top);
  ASSERT_TRUE(scope.has_value()) << scope.error().message();
  EXPECT_EQ(*scope, std::set<std::string>{"pin"});
  // Climbing from the pin finds each assembly in the chain, which is all components but the pin
  // itself.
  EXPECT_EQ(find_affected_assemblies(m, *scope).size(), kMaxComponents - 1);
  const auto rows = component_tree_rows(m);
  // The tree listing stops one row past `kMaxTreeRows`, so its last row is an assembly partway
  // down and not the pin.
  ASSERT_EQ(rows.size(), kMaxTreeRows + 1);
  EXPECT_EQ(rows.back(), (ComponentRow{"a2048", 2048, 1, false}));
  EXPECT_EQ(expand_selection(m, top).parts, std::vector<std::string>{"pin"});
  // Closing the chain makes the deepest assembly reach the top again.
  std::get<Shape::Assembly>(m.components[kMaxComponents - 2].shape).children = {"a0"};
  // With its id changed, the former pin is listed by no assembly. The count stays at 8192 and the
  // component is unreachable, yet the cycle is reported because the walk comes before the
  // reachability check.
  m.components.back().id = "unused";
  EXPECT_EQ(validate_model(m).error(), ProjectError::Cycle{"a0"});
}

}  // namespace
}  // namespace hv::records
