/*
 * Checks the model queries by turning their results into short text, so that results of different
 * types fit one table of strings. The text overloads do the rendering, errors included, and a
 * table row holds a call to run and the text it must give. The table also covers assignment
 * scopes, affected assemblies and fits. A second test builds a tree too large to be opened in
 * full.
 */
#include "project/records/queries.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "project/records/validation.hpp"

namespace hv::records {
namespace {

// The bore of 6010 less the diameter of 6000 leaves 10, the minimum clearance in the first fit of
// the table's model.
const Shape kPin = Shape::Pin{6000, 20000};
const Shape kPlate = Shape::Plate{20000, 20000, 5000, 6010};

// top holds s1, s2 and pin-x; s1 holds shared and plate-a; s2 holds shared.
Model shared_model() {
  // Of the parts, shared is the one named twice, by s1 and by s2, which the use counts below rely
  // on. The last, empty list holds the fits.
  return {"top",
          {{"top", Shape::Assembly{{"s1", "s2", "pin-x"}}},
           {"s1", Shape::Assembly{{"shared", "plate-a"}}},
           {"s2", Shape::Assembly{{"shared"}}},
           {"shared", kPin},
           {"plate-a", kPlate},
           {"pin-x", kPin}},
          {}};
}

std::string text(const std::set<std::string>& ids) { return fmt::format("{}", ids); }

std::string text(const SelectionSummary& s) {
  std::vector<std::string> shared;
  for (const auto& [id, count] : s.shared) shared.push_back(fmt::format("{}={}", id, count));
  return fmt::format("parts {} shared {} affected {} outside {}", s.parts, shared, s.affected,
                     s.outside);
}

std::string text(const std::vector<ComponentRow>& rows) {
  std::string out;
  for (const auto& r : rows) {
    // A row prints one > per level, the id, the uses and a star if repeated: >sub:2* is a later
    // row for sub at depth 1, with 2 uses.
    out +=
        fmt::format("{}{}:{}{} ", std::string(r.depth, '>'), r.id, r.uses, r.repeated ? "*" : "");
  }
  return out;
}

std::string text(const std::optional<Shape>& shape) {
  return shape ? shape_diagnostic(*shape) : "nothing";
}

std::string text(const Interface& i) {
  // The number in brackets is the minimum clearance, followed by pin diameter and bore, as in p1
  // in q1 (10): 6000/6010.
  return fmt::format("{} in {} ({}): {}/{}", i.fit.pin, i.fit.plate, i.fit.min_clearance_um,
                     i.pin_um, i.bore_um);
}

std::string text(const std::vector<Interface>& list) {
  std::vector<std::string> items;
  for (const auto& i : list) items.push_back(text(i));
  return fmt::format("{}", items);
}

// Has to stay below the overload for sets: a std::set of strings brings in just namespace std for
// argument lookup, so that overload is found only if it is declared before this template.
template <class T>
std::string text(const std::expected<T, ProjectError>& result) {
  if (!result) return "error: " + result.error().message();
  return text(*result);
}

TEST(ModelQueries, ScopesSummariesRowsAndEdits) {
  const Model shared = shared_model();
  const Model doubled{"r", {{"r", Shape::Assembly{{"p", "p"}}}, {"p", kPin}}, {}};
  // Uses count entries in children lists: top and sub name p once each, which makes 2, though a
  // fully opened tree would show p three times.
  const Model sub_twice{
      "top",
      {{"top", Shape::Assembly{{"sub", "p", "sub"}}}, {"sub", Shape::Assembly{{"p"}}}, {"p", kPin}},
      {}};
  // The third fit names two ids that are no components. It matters once a query reaches zz or yy,
  // as the last row of the table does.
  const Model fits{"r",
                   {{"r", Shape::Assembly{{"p1", "p2", "q1", "q2", "b"}}},
                    {"p1", kPin},
                    {"p2", Shape::Pin{5000, 1000}},
                    {"q1", kPlate},
                    {"q2", Shape::Plate{20000, 20000, 5000, 7000}},
                    {"b", Shape::Block{1000, 1000, 1000}}},
                   {{"p1", "q1", 10}, {"p2", "q2", 20}, {"zz", "yy", 0}, {"p1", "q2", 30}}};
  const ShapesById shapes = shapes_by_id(fits);
  const std::string bad_fit = "error: fit must reference a pin and a drilled plate";
  const auto scope = [](const Model& m, std::vector<std::string> selected) {
    return text(assignment_scope(m, selected));
  };
  const auto summary = [](const Model& m, std::vector<std::string> selected) {
    return text(expand_selection(m, selected));
  };
  const auto fit = [&](std::string pin, std::string plate) {
    return text(check_fit(Fit{pin, plate, 0}, shapes));
  };
  const auto interfaces = [&](std::set<std::string> parts) {
    return text(interfaces_for_parts(fits, parts));
  };

  // The call is stored and not made while the table is built, so it runs in the loop under the
  // trace that names its row.
  struct QueryRow {
    std::string_view name;
    std::function<std::string()> run;
    std::string expected;
  };
  const QueryRow rows[] = {
      {"scope of one assembly", [&] { return scope(shared, {"s1"}); }, R"({"plate-a", "shared"})"},
      {"scope of the root", [&] { return scope(shared, {"top"}); },
       R"({"pin-x", "plate-a", "shared"})"},
      {"scope of two copies of the only component",
       [&] {
         // The root is itself a pin here. Choosing it, even twice, is refused in the same words as
         // choosing nothing.
         return scope(Model{"p", {{"p", kPin}}, {}}, {"p", "p"});
       },
       "error: select parts or subassemblies"},
      {"empty scope", [&] { return scope(shared, {}); }, "error: select parts or subassemblies"},
      {"scope of an unknown id",
       [&] {
         // One unknown id fails the whole scope although s2 exists, whereas the selection summary
         // passes such an id over.
         return scope(shared, {"s2", "nope"});
       },
       R"(error: missing component "nope")"},
      {"affected by a shared part",
       [&] { return text(find_affected_assemblies(shared, {"shared"})); },
       R"({"s1", "s2", "top"})"},
      {"affected less the given ids",
       [&] {
         // s1 holds plate-a and would count as affected, but it is among the given ids, so top
         // alone is left.
         return text(find_affected_assemblies(shared, {"s1", "plate-a"}));
       },
       R"({"top"})"},
      {"child counts", [&] { return fmt::format("{}", collect_child_ids(doubled)); },
       R"({"p": 2})"},
      {"summary of a shared part", [&] { return summary(shared, {"shared"}); },
       R"(parts ["shared"] shared ["shared=2"] affected ["s1", "s2", "top"] outside ["s1", "s2", "top"])"},
      {"summary of the root", [&] { return summary(shared, {"top"}); },
       R"(parts ["pin-x", "plate-a", "shared"] shared ["shared=2"] affected ["s1", "s2", "top"] outside [])"},
      {"summary of one sub-assembly", [&] { return summary(shared, {"s2"}); },
       R"(parts ["shared"] shared ["shared=2"] affected ["s1", "s2", "top"] outside ["s1", "top"])"},
      {"summary of an unknown id", [&] { return summary(shared, {"nope"}); },
       "parts [] shared [] affected [] outside []"},
      {"tree with a sub-assembly used twice", [&] { return text(component_tree_rows(sub_twice)); },
       "top:0 >sub:2 >>p:2 >p:2* >sub:2* "},
      {"tree of a missing root",
       [&] {
         // The missing root still gets a row, with 0 uses. Nothing leads to p, so it gets none.
         return text(component_tree_rows(Model{"x", {{"p", kPin}}, {}}));
       },
       "x:0 "},
      {"bore of a block",
       [&] {
         return text(set_shape_dimension(Shape::Block{1, 2, 3}, "bore_um", 9));
       },
       "nothing"},
      {"width of a plate",
       [&] {
         return text(set_shape_dimension(Shape::Plate{1, 2, 3, 4}, "width_um", 9));
       },
       "Plate { width_um: 9, height_um: 2, depth_um: 3, bore_um: 4 }"},
      {"length of a pin",
       [&] {
         // Zero goes through, because the edit does not check the value.
         return text(set_shape_dimension(Shape::Pin{1, 2}, "length_um", 0));
       },
       "Pin { diameter_um: 1, length_um: 0 }"},
      {"children of an assembly",
       [&] { return text(set_shape_dimension(Shape::Assembly{{"a"}}, "children", 1)); }, "nothing"},
      {"dimensions of a plate",
       [&] {
         std::vector<std::string> names;
         for (const auto& d : shape_dimensions(Shape::Plate{1, 2, 3, 4})) {
           // Order, shortened names and values are checked together: width_um with 1 becomes
           // width=1.
           names.push_back(fmt::format("{}={}", dimension_label(d.name), d.value));
         }
         return fmt::format("{}", names);
       },
       R"(["width=1", "height=2", "depth=3", "bore=4"])"},
      {"dimensions of an assembly",
       [&] { return fmt::format("{}", shape_dimensions(Shape::Assembly{{"a"}}).size()); }, "0"},
      {"label of diameter_um", [&] { return dimension_label("diameter_um"); }, "diameter"},
      {"label of _um", [&] { return dimension_label("_um"); }, ""},
      {"label of um", [&] { return dimension_label("um"); }, "um"},
      {"fit resolved", [&] { return fit("p1", "q1"); }, "p1 in q1 (0): 6000/6010"},
      {"fit with a missing plate", [&] { return fit("p1", "nope"); }, bad_fit},
      {"fit with a missing pin", [&] { return fit("nope", "q1"); }, bad_fit},
      {"fit from a block", [&] { return fit("b", "q1"); }, bad_fit},
      {"fit into a block", [&] { return fit("p1", "b"); }, bad_fit},
      {"fit of one pin at both ends", [&] { return fit("p1", "p1"); }, bad_fit},
      {"fit of one plate at both ends", [&] { return fit("q1", "q1"); }, bad_fit},
      {"fit reversed", [&] { return fit("q1", "p1"); }, bad_fit},
      {"interfaces of a pin", [&] { return interfaces({"p1"}); },
       R"(["p1 in q1 (10): 6000/6010", "p1 in q2 (30): 6000/7000"])"},
      {"interfaces of a plate",
       [&] {
         // b is in no fit and adds nothing. The result keeps the order of the model's fits, the
         // second and then the fourth; sorted by pin, p1 would come before p2.
         return interfaces({"q2", "b"});
       },
       R"(["p2 in q2 (20): 5000/7000", "p1 in q2 (30): 6000/7000"])"},
      {"interfaces of no parts", [&] { return interfaces({}); }, "[]"},
      {"interfaces reaching a broken fit",
       [&] {
         // q1 has a good fit, but zz reaches the broken one, and the error replaces the whole
         // list.
         return interfaces({"q1", "zz"});
       },
       bad_fit},
  };
  for (const QueryRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A mismatch does not end the test, so the remaining rows still run.
    EXPECT_EQ(row.run(), row.expected);
  }
}

TEST(ModelQueries, TreeStopsOpeningAssembliesAboveTheRowLimit) {
  // Ten assemblies of 300 pins each: the seventh opens at row 1808 and brings all its 300 pins;
  // after it, the last three assemblies get one row each and are not opened.
  Shape::Assembly root;
  Model m{"r", {}, {}};
  for (int a = 0; a < 10; ++a) {
    Shape::Assembly group;
    for (int p = 0; p < 300; ++p) {
      group.children.push_back(fmt::format("p{}-{}", a, p));
      // Copies the id out of the group's list while the group is still whole; it is moved into the
      // model after this loop.
      m.components.push_back({group.children.back(), kPin});
    }
    root.children.push_back(fmt::format("a{}", a));
    m.components.push_back({root.children.back(), std::move(group)});
  }
  // The root comes last in the list, which does no harm because the walk looks components up by
  // id.
  m.components.push_back({"r", std::move(root)});
  const auto rows = component_tree_rows(m);
  // One root row, seven opened groups of 301 rows and three unopened ones make 1 + 2107 + 3 =
  // 2111. The eighth group's own row is number 2109, past the limit of 2048, so its pins are left
  // out.
  ASSERT_EQ(rows.size(), 1 + 7 * 301 + 3);
  // Index 1807 is the seventh group. Its pins fill 1808 to 2107, so the next check finds the last
  // of them.
  EXPECT_EQ(rows[1 + 6 * 301].id, "a6");
  EXPECT_EQ(rows[7 * 301].id, "p6-299");
  for (int a = 7; a < 10; ++a) {
    SCOPED_TRACE(a);
    // For a = 7 the index is 2107 + 1 = 2108. The row has repeated false like an opened one:
    // nothing in it tells that its children were left out.
    const auto& row = rows[static_cast<std::size_t>(7 * 301 + a - 6)];
    EXPECT_EQ(row, (ComponentRow{fmt::format("a{}", a), 1, 1, false}));
  }
}

}  // namespace
}  // namespace hv::records
