// The text form of every digest of the geometry code: two lower-case hexadecimal digits per
// byte, in byte order (the platform's writer).
#pragma once

#include "platform/hex.hpp"

namespace hv::compute {

using hv::platform::lower_hex;

}  // namespace hv::compute
