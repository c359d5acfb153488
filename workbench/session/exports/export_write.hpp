// Writing an exported file. A new file is published whole (platform/staged_publish.hpp): its
// bytes are staged and flushed beside it and linked to its name, which never replaces anything.
// An existing file is replaced only when the caller says the user confirmed it and its content
// still has the SHA-256 read when it was chosen: staged, flushed, one rename, under the lock
// file a part file's save takes (part_files/part_file_save.hpp). Before either, the stale
// staged files of the folder are removed (platform/stale_files.hpp).
//
// Every refusal is one sentence for the user, and nothing on disk changes on a refusal (but for
// the removal of stale staged files). File-system errors carry their error words and advice.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv::exports {

// The most bytes of an existing file that are read for its digest.
inline constexpr std::size_t kMaxReplacedBytes = std::size_t{256} << 20;

// A target as the user chose it: the path and, when a file had the name then, the SHA-256 (64
// lower-case hexadecimal digits) of its bytes.
struct ChosenTarget {
  std::string path;
  std::optional<std::string> existing_sha256;
  friend bool operator==(const ChosenTarget&, const ChosenTarget&) = default;
};

// Checks a chosen path: absolute, naming a file in an existing folder, not a folder nor a link
// or other special file; a regular file there is read for its digest (the caller then asks
// whether to replace it). Refusals: not absolute, no folder in the path, the folder missing, the
// name a folder or special file, a file above kMaxReplacedBytes, the read's error.
[[nodiscard]] std::expected<ChosenTarget, std::string> choose_export_target(
    const std::string& path);

// "Replace {path}? It already exists; the export writes over it." for the question window.
[[nodiscard]] std::string replace_question_text(const std::string& path);

struct ExportedFile {
  std::string path;
  std::size_t bytes = 0;
  bool replaced = false;
  // The sentence when the folder could not be flushed after the file got its name.
  std::optional<std::string> flush_warning;
  // One line per stale staged file removed first, or that could not be.
  std::vector<std::string> cleanup;
};

// Writes `bytes` as the target. Without `replace_confirmed` the target must not exist (as it was
// when chosen or not: a file that appeared since is left alone); with it, a target chosen as
// existing is replaced only while it still has the digest read then, and one chosen as new is
// still only created.
[[nodiscard]] std::expected<ExportedFile, std::string> write_export(const ChosenTarget& target,
                                                                    std::string_view bytes,
                                                                    bool replace_confirmed);

// The size for the status line: whole kilobytes (1024 bytes), rounded up, at least 1 for a
// file that has bytes: "0 KB", "1 KB", "12 KB".
[[nodiscard]] std::string size_kb_text(std::size_t bytes);

// "Exported {path} ({size}) in {T} ms".
[[nodiscard]] std::string exported_status_text(const ExportedFile& file,
                                               std::chrono::milliseconds took);

}  // namespace hv::exports
