// Shared pieces of the history and assignment tests: a small project and its revisions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/random.hpp"
#include "project/records/digest.hpp"
#include "project/records/project_file.hpp"
#include "project/workflow/assignments.hpp"

namespace hv::workflow::internal {

// Random bytes 0, 1, 2, ... for `ids` ids of 16 bytes each, the first byte moved by `salt`.
inline platform::ScriptedRandom counting_random(std::size_t ids, std::uint8_t salt = 0) {
  std::vector<std::uint8_t> bytes(16 * ids);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + salt);
  return platform::ScriptedRandom(std::move(bytes));
}

// Root "A" holding pin "p", plate "q" and block "b"; p sits in q with 10 µm clearance.
inline records::Model small_model() {
  return {"A",
          {{"A", records::Shape::Assembly{{"p", "q", "b"}}},
           {"p", records::Shape::Pin{5990, 20000}},
           {"q", records::Shape::Plate{40000, 30000, 8000, 6005}},
           {"b", records::Shape::Block{10000, 10000, 10000}}},
          {{"p", "q", 10}}};
}

// A fresh project of `model` by "alice", with fixed ids.
inline records::State created(records::Model model = small_model()) {
  auto random = counting_random(1, 0xa0);
  auto state = create_project("alice", std::move(model), random);
  EXPECT_TRUE(state.has_value()) << state.error().message();
  return state.value_or(records::State{});
}

// A genuine revision of `model` on top of the journal's head, by "rita".
inline records::Revision child_revision(const records::Journal& journal, records::Model model) {
  records::Record record{journal.head.id, "rita", records::Action::Restore{journal.head.id},
                         std::move(model)};
  std::string id = records::record_digest(records::DigestKind::revision, record);
  return {std::move(id), std::move(record)};
}

// The head model with the pin "p" (position 1 of `small_model`) at `diameter_um`.
inline records::Model with_pin(const records::Journal& journal, std::uint32_t diameter_um) {
  records::Model m = journal.head.record.model;
  std::get<records::Shape::Pin>(m.components[1].shape).diameter_um = diameter_um;
  return m;
}

// Root "root" over `count` pins "pin-000…" with ids of 64 characters, each pin 1 by 1 µm.
inline records::Model long_pins(std::size_t count) {
  records::Model m{"root", {{"root", records::Shape::Assembly{}}}, {}};
  std::vector<std::string> children;
  for (std::size_t i = 0; i < count; ++i) {
    std::string id = "pin-" + std::string(60 - std::to_string(i).size(), '0') + std::to_string(i);
    children.push_back(id);
    m.components.push_back({std::move(id), records::Shape::Pin{1, 1}});
  }
  m.components[0].shape = records::Shape::Assembly{std::move(children)};
  return m;
}

// Lengthens the pins' values of `long_pins` by `extra` digits in all (up to 9 digits each, a
// value of n digits being 10^(n-1)), so that every text holding each value once grows by exactly
// `extra` bytes. False when the pins cannot take that many.
inline bool widen_values(records::Model& m, std::size_t extra) {
  auto value = [](std::size_t digits) {
    std::uint32_t v = 1;
    while (--digits > 0) v *= 10;
    return v;
  };
  for (std::size_t i = 1; i < m.components.size() && extra > 0; ++i) {
    auto& pin = std::get<records::Shape::Pin>(m.components[i].shape);
    const std::size_t d = std::min<std::size_t>(8, extra);
    pin.diameter_um = value(1 + d);
    extra -= d;
    const std::size_t l = std::min<std::size_t>(8, extra);
    pin.length_um = value(1 + l);
    extra -= l;
  }
  return extra == 0;
}

}  // namespace hv::workflow::internal
