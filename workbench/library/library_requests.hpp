// What each library request does on the "parts-client" thread: the refusals before anything
// runs, the parts client's command lines and time limits, and the offline check of every pin in
// the project folder ("parts/part-<id>/rev-<revision>", each with "model.step" and "part.json").
// Nothing here writes into the pins folder.
//
// run_library_request fails with `Refused` ("No parts site is configured, so nothing goes
// online.", "No project folder is configured.", "The project path is not valid Unicode."),
// `UnexpectedOutput` ("invalid part ID or revision", "the index listing is not UTF-8", the
// readers' details), `Failed` ("Cancelled.", "Could not list <folder>: <error>"), or the run's
// own errors (parts_client_run.hpp). A scan fails one pin, never the request, for a client that
// ran and failed, timed out or printed something else; it fails the request for every other
// kind of run error.
#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/library/library_records.hpp"
#include "workbench/library/parts_client_run.hpp"

namespace hv::library {

inline constexpr std::size_t kMaxScannedPins = 500;
inline constexpr std::size_t kMaxPartJsonBytes = 4 * 1024 * 1024;

[[nodiscard]] std::expected<LibraryReply, PartsClientError> run_library_request(
    const LibraryRequest& request, const PartsClientSettings& settings,
    const std::atomic<bool>& cancel);

// The pin folders under "<project>/parts" as keys, with the sentences of what could not be
// looked at; a missing folder gives none.
struct PinFolders {
  std::vector<PartKey> keys;
  std::vector<std::string> incomplete;
};
[[nodiscard]] std::expected<PinFolders, PartsClientError> list_pin_folders(
    const std::string& project);

// The checks of one pin after its open gave `model`: part.json beside it read back (no link, no
// FIFO, at most 4 MiB), parsed, naming the key; then model.step hashed again here against the
// record's SHA-256.
[[nodiscard]] PinCheck check_pin_files(const PartKey& key, const std::string& model);

}  // namespace hv::library
