// Stand-in for the shared list of failure kinds until the record layer lands it; holds only the
// two kinds the sketch code gives, with their shared numbers.
#pragma once

#include <cstdint>

namespace hv::compute {

enum class Failure : std::uint8_t {
  identity = 1,  // a bad, repeated or unknown identifier
  bounds = 2,    // a value or count outside its limits
};

}  // namespace hv::compute
