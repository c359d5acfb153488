// The name the system shows for a thread. Nothing here fails: a name the system refuses is left
// unset.
#pragma once

#include <string_view>

namespace hv::platform {

// The system keeps at most 15 bytes of a thread's name: the first 15 bytes of `name`.
void name_this_thread(std::string_view name);

}  // namespace hv::platform
