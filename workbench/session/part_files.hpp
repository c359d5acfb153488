// The client end of the "part-files" thread, which opens, creates and saves part files.
//
// start_part_file_thread fails with the system's error words when the thread cannot start.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace hv::session {

inline constexpr std::string_view kPartFilesThreadName = "part-files";

class PartFileClient {
 public:
  // A request handed over and not yet answered.
  [[nodiscard]] bool in_flight() const { return in_flight_; }

 private:
  bool in_flight_ = false;
};

// The requests and their thread come with the part file flow; until then the client has
// nothing in flight.
[[nodiscard]] std::expected<PartFileClient, std::string> start_part_file_thread();

}  // namespace hv::session
