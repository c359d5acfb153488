// The parts library's state: its client (working, or one that refuses every request with a
// sentence), the site, the project folder and the pin scan.
//
// The client's settings and their check are parts_client_run.hpp's.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "workbench/library/parts_client_run.hpp"

namespace hv::library {

// A client that answers every request with its sentence.
struct RefusingClient {
  std::string sentence;
};
// The parts-client process client on the "parts-client" thread, started on demand.
struct ProcessClient {
  PartsClientSettings settings;
};
using LibrarySetup = std::variant<RefusingClient, ProcessClient>;

enum class PinScan : unsigned char { not_scanned, scanning };

class PartsLibrary {
 public:
  PartsLibrary(LibrarySetup client, std::optional<std::string> site,
               std::optional<std::string> project);

  // Takes the parts-client thread's replies.
  void poll() {}
  [[nodiscard]] bool request_running() const { return false; }
  [[nodiscard]] const LibrarySetup& client() const { return client_; }
  // The sentence every request is refused with, or none for a working client.
  [[nodiscard]] std::optional<std::string> refusal() const;
  [[nodiscard]] const std::optional<std::string>& project() const { return project_; }
  [[nodiscard]] bool project_exists() const { return project_exists_; }
  [[nodiscard]] PinScan pin_scan() const { return pin_scan_; }

  // Starts the pin scan of the project folder when one is configured and no request runs.
  // The scan itself comes with the library's pin work.
  void scan_pins_at_start();

 private:
  LibrarySetup client_;
  std::optional<std::string> site_;
  std::optional<std::string> project_;
  bool project_exists_ = false;
  PinScan pin_scan_ = PinScan::not_scanned;
};

}  // namespace hv::library
