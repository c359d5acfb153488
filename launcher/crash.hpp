// The crash report: one compact JSON body posted to the probed server after the workbench has
// crashed, when the user agreed. Silent: nothing is shown, nothing is returned.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/transfer.hpp"

namespace hv::launcher {

// `{"build":B,"code":C,"platform":"linux-x64"}`, no spaces, no line feed.
[[nodiscard]] std::string crash_body(std::uint64_t build, std::int32_t code);

// Probes the servers, reads the preferences once more and, if crashes are still Yes, posts the
// body to base + "/api/crash" through curl and waits for it; every failure ends it silently.
void send_crash_report(const std::string& data_folder, std::uint64_t running_build,
                       std::int32_t code, const Transfers& transfers);

}  // namespace hv::launcher
