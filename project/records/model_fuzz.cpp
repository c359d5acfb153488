// Feeds arbitrary bytes to the model file reader and runs validation and the screens' queries on
// every model it accepts, valid or not: none of them may fail a check, crash or exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/check.hpp"
#include "project/records/model.hpp"
#include "project/records/queries.hpp"
#include "project/records/validation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::records;
  const auto model = parse_model_file(std::span<const std::uint8_t>(data, size));
  if (!model) return 0;
  const auto valid = validate_model(*model);
  const std::vector<std::string> root{model->root};
  const auto scope = assignment_scope(*model, root);
  if (valid) {
    HV_CHECK(scope.has_value(), "the root of a valid model has a scope");
    const auto interfaces = interfaces_for_parts(*model, *scope);
    HV_CHECK(interfaces.has_value(), "a valid model resolves its fits");
  }
  if (scope) (void)find_affected_assemblies(*model, *scope);
  std::vector<std::string> selected;
  for (const auto& c : model->components) selected.push_back(c.id);
  (void)expand_selection(*model, root);
  (void)expand_selection(*model, selected);
  const auto rows = component_tree_rows(*model);
  HV_CHECK(!rows.empty() && rows.front().id == model->root, "the tree starts at the root");
  return 0;
}
