// The example hinge model that the collaboration smoke run starts its project from.
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <string>

#include "platform/json_record.hpp"
#include "platform/testing/scratch_files.hpp"
#include "project/records/model.hpp"
#include "project/records/validation.hpp"

namespace hv::records {
namespace {

constexpr const char* kHingeModel = HV_SOURCE_DIR "/project/examples/hinge.json";

// Reads the file anew on each call, so a test may edit its model freely. A parse error is recorded
// as a failure and gives an empty model.
Model hinge() {
  auto model = parse_model_file(platform::testing::read_file(kHingeModel));
  EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().text());
  return model ? *model : Model{};
}

// The reference points into `model`, so writing through it edits the model. An unknown id records
// a failure and falls back to the first component, which needs a list that is not empty.
Shape& shape_of(Model& model, const std::string& id) {
  for (Component& c : model.components) {
    if (c.id == id) return c.shape;
  }
  ADD_FAILURE() << "no component " << id;
  return model.components.front().shape;
}

TEST(HingeExample, IsThePrettyTextOfItsModel) {
  const Model model = hinge();
  ASSERT_EQ(model.root, "hinge");
  // The file must match the writer's output byte for byte, with one newline at the end.
  EXPECT_EQ(platform::testing::read_file(kHingeModel), platform::write_json_pretty(model) + "\n");
  const Shape plate = Shape::Plate{40000, 30000, 3000, 8000};
  const Model expected{"hinge",
                       {{"hinge", Shape::Assembly{{"leaves", "pin"}}},
                        {"leaves", Shape::Assembly{{"leaf-fixed", "leaf-moving"}}},
                        {"leaf-fixed", plate},
                        {"leaf-moving", plate},
                        {"pin", Shape::Pin{7900, 60000}}},
                       {{"pin", "leaf-fixed", 100}, {"pin", "leaf-moving", 100}}};
  EXPECT_EQ(model, expected);
}

// The three edits of the smoke run: the 8 mm pin alone fails the first fit, the 8.2 mm bores
// let it pass again.
TEST(HingeExample, TheClearanceBlocksThePinAloneAndPassesItInTheWiderBores) {
  Model model = hinge();
  // The bores are 8000 and the pin 7900, so the clearance is exactly the required 100: the limit
  // itself passes.
  ASSERT_TRUE(validate_model(model).has_value());

  std::get<Shape::Pin>(shape_of(model, "pin")).diameter_um = 8000;
  const auto blocked = validate_model(model);
  ASSERT_FALSE(blocked.has_value());
  // Both fits now have a clearance of 0, and the error names the first one in the list.
  EXPECT_EQ(blocked.error(),
            ProjectError(ProjectError::Clearance{"pin", 8000, "leaf-fixed", 8000, 100}));
  EXPECT_EQ(blocked.error().message(),
            "pin pin (8000 \u00b5m) and plate leaf-fixed (8000 \u00b5m bore) require at least 100 "
            "\u00b5m diametral clearance");

  // Both bores must grow, as each has its own fit with the pin: 8200 - 8000 = 200, above 100.
  std::get<Shape::Plate>(shape_of(model, "leaf-fixed")).bore_um = 8200;
  std::get<Shape::Plate>(shape_of(model, "leaf-moving")).bore_um = 8200;
  EXPECT_TRUE(validate_model(model).has_value());
}

}  // namespace
}  // namespace hv::records
