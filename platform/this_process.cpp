#include "platform/this_process.hpp"

#include <signal.h>
#include <unistd.h>

namespace hv::platform {

std::int64_t process_id() noexcept { return static_cast<std::int64_t>(::getpid()); }

void ignore_sigpipe() noexcept { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace hv::platform
