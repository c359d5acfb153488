// While one of these lives, the leak checker ignores what this thread allocates: the window
// system's libraries keep allocations they never free (D-Bus connections, the GL driver's
// state, released when the driver is unloaded). Used around the toolkit's own calls only, so
// that everything else, the application's passes included, stays checked.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace hv::desktop::internal {

class ToolkitAllocations {
 public:
  ToolkitAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~ToolkitAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  ToolkitAllocations(const ToolkitAllocations&) = delete;
  ToolkitAllocations& operator=(const ToolkitAllocations&) = delete;
};

}  // namespace hv::desktop::internal
