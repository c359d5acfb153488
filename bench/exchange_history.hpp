// The model of the exchange benchmarks: a root assembly over blocks, plates and pins, and the
// change that revision k makes to the components it moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "project/records/digest.hpp"
#include "project/records/model.hpp"
#include "project/records/project_file.hpp"

namespace hv::bench {

// "root" over `components` - 1 parts "part-00001"..., every third a block, plate or pin.
inline records::Model exchange_model(std::size_t components) {
  using records::Shape;
  records::Model model{"root", {{"root", Shape::Assembly{}}}, {}};
  std::vector<std::string> children;
  for (std::size_t i = 1; i < components; ++i) {
    std::string id = fmt::format("part-{:05}", i);
    children.push_back(id);
    const auto n = static_cast<std::uint32_t>(i);
    switch (i % 3) {
      case 0:
        model.components.push_back({std::move(id), Shape::Block{10000 + n, 20000, 5000}});
        break;
      case 1:
        model.components.push_back({std::move(id), Shape::Plate{40000, 30000, 8000, 6000 + n}});
        break;
      default:
        model.components.push_back({std::move(id), Shape::Pin{5000, 20000 + n}});
        break;
    }
  }
  model.components[0].shape = Shape::Assembly{std::move(children)};
  return model;
}

// The j-th of the four components revision k moves, with its depth or length set for k.
inline records::Component& move_for_revision(records::Model& model, std::size_t k, std::size_t j) {
  auto& c = model.components[1 + (k * 4 + j) * 7 % (model.components.size() - 1)];
  std::visit(
      [k](auto& s) {
        if constexpr (requires { s.depth_um; }) s.depth_um = 5000 + static_cast<std::uint32_t>(k);
        if constexpr (requires { s.length_um; })
          s.length_um = 20000 + static_cast<std::uint32_t>(k);
      },
      c.shape);
  return c;
}

// `revisions` revisions of `exchange_model(components)`: a creation, then merges of the four
// components each revision moves.
inline std::vector<records::Revision> exchange_revisions(std::size_t components,
                                                         std::size_t revisions) {
  using namespace records;
  Model model = exchange_model(components);
  std::vector<Revision> list;
  list.reserve(revisions);
  for (std::size_t k = 0; k < revisions; ++k) {
    Action action = Action::Create{"0123456789abcdef0123456789abcdef"};
    if (k > 0) {
      Assignment assignment{fmt::format("t{}", k), list.back().id, "bench", {}, {"root"}, {}};
      for (std::size_t j = 0; j < 4; ++j) {
        assignment.parts.push_back(move_for_revision(model, k, j).id);
      }
      action = Action::Merge{std::move(assignment), {}, std::string(64, '0')};
    }
    Record record{k == 0 ? std::nullopt : std::optional<std::string>(list.back().id), "bench",
                  std::move(action), model};
    std::string id = record_digest(DigestKind::revision, record);
    list.push_back({std::move(id), std::move(record)});
  }
  return list;
}

}  // namespace hv::bench
