#include "platform/thread.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

namespace hv::platform {

std::expected<void, int> start_detached_thread(std::string name, std::function<void()> body) {
  try {
    std::thread([name = std::move(name), body = std::move(body)] {
      const std::string shown = name.substr(0, 15);
      (void)::pthread_setname_np(::pthread_self(), shown.c_str());
      body();
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(e.code().value());
  }
  return {};
}

}  // namespace hv::platform
