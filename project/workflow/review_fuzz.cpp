// Reviews arbitrary bytes as a returned work file against a fixed project with two open tasks:
// every outcome must be a review or one project error, never a failed check or a crash. A review
// that succeeds must also approve on a copy of the state and leave a state that verifies.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/check.hpp"
#include "platform/random.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/packet.hpp"
#include "project/workflow/assignments.hpp"
#include "project/workflow/review.hpp"

namespace {

using namespace hv::records;
using namespace hv::workflow;

struct Fixture {
  State state;
  Packet second;  // the other task's packet, returned with one change
};

Fixture make_fixture() {
  Model model{"A",
              {{"A", Shape::Assembly{{"S", "b"}}},
               {"S", Shape::Assembly{{"p", "q", "K"}}},
               {"p", Shape::Pin{5990, 20000}},
               {"q", Shape::Plate{40000, 30000, 8000, 6005}},
               {"K", Shape::Plate{20000, 20000, 5000, 3000}},
               {"b", Shape::Block{10000, 10000, 10000}}},
              {{"p", "q", 10}}};
  std::vector<std::uint8_t> bytes(48);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  hv::platform::ScriptedRandom random(std::move(bytes));
  auto state = create_project("owner", std::move(model), random);
  HV_CHECK(state.has_value(), "the fuzz project is created");
  auto first = assign_parts(*state, "bob", std::vector<std::string>{"S"}, false, random);
  auto second = assign_parts(*state, "carol", std::vector<std::string>{"b"}, false, random);
  HV_CHECK(first && second, "the fuzz project's tasks are assigned");
  std::get<Shape::Block>(second->parts[0].shape).width_um = 11000;
  return {std::move(*state), std::move(*second)};
}

const Fixture& fixture() {
  static const Fixture f = make_fixture();
  return f;
}

void check_outcome(const std::expected<Review, ProjectError>& r, const ReviewRequest& request) {
  if (!r) {
    (void)r.error().message();
    return;
  }
  const State& state = fixture().state;
  HV_CHECK(r->proposed.record.parent == state.history.head.id, "a review names the head");
  HV_CHECK(r->approval == record_digest(r->identical ? DigestKind::identical : DigestKind::revision,
                                        r->proposed.record),
           "the approval is the digest of the proposed record");
  HV_CHECK(!r->differences.empty(), "a review changes something");
  State copy = state;
  const auto head = approve(copy, "owner", request, r->approval);
  HV_CHECK(head.has_value(), "a fresh review approves");
  HV_CHECK(verify_state(copy).has_value(), "an approved state verifies");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto packet = deserialize_packet(std::span<const std::uint8_t>(data, size));
  if (!packet) return 0;
  const ReviewRequest one = ReviewRequest::Single{*packet};
  check_outcome(review(fixture().state, "owner", one), one);
  const ReviewRequest both = ReviewRequest::Combined{{*packet, fixture().second}};
  check_outcome(review(fixture().state, "owner", both), both);
  return 0;
}
