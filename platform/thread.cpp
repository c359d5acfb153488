#include "platform/thread.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "platform/errno_words.hpp"

namespace hv::platform {

std::expected<void, std::string> start_detached_thread(std::string_view name,
                                                       std::move_only_function<void()> body) {
  std::string shown(name.substr(0, kThreadNameBytes));
  try {
    std::thread thread([shown = std::move(shown), body = std::move(body)]() mutable {
      // The name is only shown by the system; a thread that cannot take it still runs.
      (void)::pthread_setname_np(::pthread_self(), shown.c_str());
      body();
    });
    thread.detach();
  } catch (const std::system_error& e) {
    return std::unexpected(errno_words(e.code().value()));
  }
  return {};
}

}  // namespace hv::platform
