/*
 * Checks write_turned_step on small hand-made sections, and cone_semi_angle_text on its own.
 * Refusals are compared as whole StepError values, so the code, the edge id and the carried
 * section error must all match. Accepted output is read back as entity numbers with their texts,
 * in which the tests follow references from a face to its surface and axis, or count entities by
 * kind.
 */
#include "compute/step/step_turned.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compute/step/testing/step_reader_testing.hpp"

namespace hv::step {
namespace {

using internal::count_of;
using internal::entities_of;

// Each point is a diameter and a height in nm. Edge i gets the id e followed by i and runs from
// point i to the next, which is how the expected errors name their edge.
solids::Section section_of(const std::vector<std::pair<std::int64_t, std::int64_t>>& points) {
  solids::Section s;
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.vertices.push_back({points[i].first, points[i].second, "e" + std::to_string(i)});
  }
  return s;
}

std::expected<StepExport, StepError> turned(const solids::Section& s) {
  return write_turned_step(jobs::make_operation<jobs::OperationKind::revolve>(s), s);
}

// The ADVANCED_FACE entities in the order they were written.
std::vector<std::string> faces_of(const std::string& text) {
  std::vector<std::string> faces;
  for (const auto& [number, entity] : entities_of(text)) {
    if (entity.starts_with("ADVANCED_FACE(")) faces.push_back(entity);
  }
  return faces;
}

// The name of a face, the kind of its surface, its sense and, for a plane, its axis.
std::string describe(const std::map<std::uint64_t, std::string>& entities,
                     const std::string& face) {
  const std::size_t name_end = face.find("',(");
  const std::string name = face.substr(15, name_end - 15);
  // The first `),#` closes the list of bounds, so the number after it is the surface; stoull stops
  // at the comma behind it.
  const std::size_t surface_at = face.find("),#") + 3;
  const std::uint64_t surface = std::stoull(face.substr(surface_at));
  const std::string sense = face.substr(face.size() - 5, 3);
  const std::string& s = entities.at(surface);
  std::string kind = s.substr(0, s.find('('));
  if (kind == "PLANE") {
    const std::uint64_t placement = std::stoull(s.substr(s.find('#') + 1));
    const std::string& p = entities.at(placement);
    // A placement lists its point, then its axis, so the second reference is the one to read.
    const std::uint64_t axis = std::stoull(p.substr(p.find(",#", p.find(",#") + 2) + 2));
    kind += entities.at(axis) == "DIRECTION('',(0.,0.,1.));" ? " up" : " down";
  }
  return name + " " + kind + " " + sense;
}

TEST(TurnedStep, ConeSemiAnglesComeFromTheFixedPointSeries) {
  struct Row {
    std::int64_t dr, dz;
    const char* text;
  };
  // Signs and scale must not matter, only the ratio: -1 to 2 gives the text of 1 to 2, and a
  // million to a million that of 1 to 1.
  const Row rows[] = {
      {1, 1, "0.785398163397448310"},   {1, 2, "0.463647609000806117"},
      {2, 1, "1.107148717794090503"},   {3, 4, "0.643501108793284387"},
      {-1, 2, "0.463647609000806117"},  {2, -1, "1.107148717794090503"},
      {-3, -4, "0.643501108793284387"}, {1000000, 1000000, "0.785398163397448310"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.dr) + ", " + std::to_string(r.dz));
    EXPECT_EQ(cone_semi_angle_text(r.dr, r.dz), r.text);
  }
}

TEST(TurnedStep, RulesRefuseInTheirOrder) {
  const solids::SectionError too_many{solids::SectionErrorKind::too_many_vertices, 0, {}};
  const solids::SectionError long_id{solids::SectionErrorKind::invalid_edge_id, 4, {}};
  const solids::SectionError negative{solids::SectionErrorKind::negative_diameter, 1, {}};
  solids::Section many;
  // The 40-byte ids and negative diameters break later rules as well, so the expected error shows
  // that the vertex count is tested first.
  for (int i = 0; i < 513; ++i) many.vertices.push_back({-1, i, std::string(40, 'x')});
  // The negative diameter sits at index 1, ahead of the long id at index 4, so reporting the id
  // shows that the ids are measured before check_dz_section runs.
  solids::Section long_at_4 = section_of({{0, 0}, {-5, 0}, {4000, 0}, {4000, 1000}, {2000, 1000}});
  long_at_4.vertices[4].edge_id = std::string(33, 'a');
  solids::Section negative_only = long_at_4;
  negative_only.vertices[4].edge_id = "e4";
  struct Row {
    const char* name;
    solids::Section section;
    std::optional<StepError> error;
  };
  // Slopes are taken in half-nm, where heights double and diameters do not: 1 nm of diameter over
  // 500000 nm of height is 1 : 1000000 and passes, while 500001 nm gives 1 : 1000002 and fails. In
  // the 9 nm section the axis edge e3 is just as short, yet e1 is the one named.
  const std::vector<Row> rows = {
      {"513 vertices, before any other rule", many, StepError{15, {}, too_many}},
      {"a 33-byte id at index 4, before the section check", long_at_4, StepError{15, {}, long_id}},
      {"the section check itself", negative_only, StepError{15, {}, negative}},
      {"diameter 19", section_of({{0, 0}, {19, 0}, {19, 1000}, {0, 1000}}),
       StepError{16, "e1", {}}},
      {"diameter 20", section_of({{0, 0}, {20, 0}, {20, 1000}, {0, 1000}}), std::nullopt},
      {"slope 1 : 10^6", section_of({{0, 0}, {1000, 0}, {1001, 500000}, {0, 500000}}),
       std::nullopt},
      {"slope 1 : 1000002", section_of({{0, 0}, {1000, 0}, {1001, 500001}, {0, 500001}}),
       StepError{22, "e1", {}}},
      {"slope 2000000 : 2",
       section_of({{0, 0}, {2000020, 0}, {2000020, 1000}, {20, 1001}, {0, 1001}}), std::nullopt},
      {"slope 2000001 : 2",
       section_of({{0, 0}, {2000021, 0}, {2000021, 1000}, {20, 1001}, {0, 1001}}),
       StepError{22, "e2", {}}},
      {"a 9 nm edge", section_of({{0, 0}, {2000, 0}, {2000, 9}, {0, 9}}), StepError{31, "e1", {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = turned(row.section);
    if (row.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *row.error);
    } else {
      EXPECT_TRUE(result.has_value()) << int(result.error().code);
    }
  }
}

TEST(TurnedStep, CylinderFacesKeepInputOrderEitherWayRound) {
  struct Row {
    const char* name;
    solids::Section section;
    std::vector<std::string> faces;
  };
  // Edge e3 lies on the axis and writes no face, so the four faces are two planes and the two
  // halves of the wall.
  const std::int64_t d = 2000000;
  const std::int64_t h = 3000000;
  const std::vector<Row> rows = {
      {"counter-clockwise",
       section_of({{0, 0}, {d, 0}, {d, h}, {0, h}}),
       {"e0 PLANE down .T.", "e1 CYLINDRICAL_SURFACE .T.", "e1 CYLINDRICAL_SURFACE .T.",
        "e2 PLANE up .T."}},
      {"clockwise",
       section_of({{0, h}, {d, h}, {d, 0}, {0, 0}}),
       {"e0 PLANE up .T.", "e1 CYLINDRICAL_SURFACE .T.", "e1 CYLINDRICAL_SURFACE .T.",
        "e2 PLANE down .T."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = turned(row.section);
    ASSERT_TRUE(result.has_value());
    const auto entities = entities_of(result->step);
    std::vector<std::string> described;
    for (const std::string& face : faces_of(result->step)) {
      described.push_back(describe(entities, face));
    }
    EXPECT_EQ(described, row.faces);
    // Each half circle and each half cylinder its own entity, from the half's start.
    EXPECT_EQ(count_of(result->step, "CIRCLE("), 4u);
    EXPECT_EQ(count_of(result->step, "CYLINDRICAL_SURFACE("), 2u);
  }
}

TEST(TurnedStep, ConeApexWritesItsOwnVertexAndThreeEdgeLoops) {
  // The radius falls by 1000000 half-nm while the height rises by 2000000, so the half-angle is
  // atan(1/2), about 0.4636.
  const solids::Section cone = section_of({{0, 0}, {1000000, 0}, {0, 1000000}});
  const auto result = turned(cone);
  ASSERT_TRUE(result.has_value());
  const auto entities = entities_of(result->step);
  std::uint64_t apex = 0;
  std::vector<std::size_t> loop_sizes;
  std::string conical;
  for (const auto& [number, entity] : entities) {
    if (entity == "CARTESIAN_POINT('',(0.,0.,1.));") apex = number;
    if (entity.starts_with("EDGE_LOOP(")) loop_sizes.push_back(count_of(entity, "#"));
    if (entity.starts_with("CONICAL_SURFACE(")) conical = entity;
  }
  ASSERT_NE(apex, 0u) << result->step;
  // write_vertex_point writes the point and then at once its vertex, so the two numbers are
  // consecutive.
  EXPECT_EQ(entities.at(apex + 1), "VERTEX_POINT('',#" + std::to_string(apex) + ");");
  // The base disc's loop of two halves, then the two cone faces.
  EXPECT_EQ(loop_sizes, (std::vector<std::size_t>{2, 3, 3}));
  // The radius is that of the wide end, 0.5 mm, not of the apex.
  EXPECT_TRUE(conical.ends_with(",0.5,0.463647609000806117);")) << conical;
}

}  // namespace
}  // namespace hv::step
