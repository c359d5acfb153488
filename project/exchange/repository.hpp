// The exchange repository: a bare Git repository with a fixed 107-byte "config", the marker file
// "halvermoss" and one branch, "refs/heads/main", that nothing here deletes or rewrites. A
// `Repository` is the canonical path of a folder that has passed `Repository::open`; every
// operation runs Git there through `run_git` and checks what Git printed strictly.
//
// Errors (`ProjectError`):
// - `Io` ("project I/O: ...") when a file or folder cannot be made, read or locked, among them
//   "already exists" for a create over an existing name and "entity not found" for a missing
//   "config", marker or "HEAD";
// - `Invalid` "expected an unchanged Halvermoss bare repository" when one of those three files is
//   a link, a folder, a FIFO or a device, or holds other bytes;
// - `Invalid` "Git push refused — check for concurrent or divergent history" for every failure
//   of a push;
// - `Invalid` "invalid or excessive Git history" for a first-parent history that is empty, longer
//   than 1024 commits or does not end at the tip it was asked for;
// - `History` when Git's output is not what the operation expects (an id, a batch record, the
//   unbundle line), for a bundle without the version 2 header and for no tip after fast-import;
// - any other failure of `run_git`, unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.hpp"
#include "project/exchange/git.hpp"
#include "project/records/error.hpp"

namespace hv::exchange {

// The bytes `Repository::create` writes and `Repository::open` demands.
inline constexpr std::string_view kRepositoryConfig =
    "[core]\n"
    "\trepositoryformatversion = 0\n"
    "\tbare = true\n"
    "[receive]\n"
    "\tdenyNonFastForwards = true\n"
    "\tdenyDeletes = true\n";
inline constexpr std::string_view kRepositoryMarker = "halvermoss/accepted-v1\n";
inline constexpr std::string_view kRepositoryHead = "ref: refs/heads/main\n";

// The steps of `Repository::create`, told to its observer as each one completes.
enum class CreateStep : std::uint8_t {
  folder_made,     // the folder exists
  initialised,     // Git has made an empty bare repository in it
  config_written,  // "config" holds the fixed bytes
  marker_written,  // the marker file is in place
};
using CreateObserver = std::function<void(CreateStep)>;

class Repository {
 public:
  // Makes `folder`, whose parent must exist and which must not exist itself, into an exchange
  // repository. A create that fails or is killed part way leaves its folder, which `open` then
  // refuses, so nothing ever publishes into it.
  [[nodiscard]] static std::expected<Repository, records::ProjectError> create(
      const std::string& folder, const CreateObserver& observer = {});
  // Accepts `folder` only when its "config", marker and "HEAD" are regular files holding exactly
  // the fixed bytes.
  [[nodiscard]] static std::expected<Repository, records::ProjectError> open(
      const std::string& folder);

  // The canonical path of the folder.
  [[nodiscard]] const std::string& path() const noexcept { return path_; }

  // Takes the exclusive lock of "publication.lock" (created when missing, never truncated),
  // waiting for as long as another holder keeps it; the lock lasts until the descriptor closes.
  [[nodiscard]] std::expected<platform::UniqueFd, records::ProjectError> lock_publication() const;

  // The commit at "refs/heads/main", or none while the branch does not exist.
  [[nodiscard]] std::expected<std::optional<ObjectId>, records::ProjectError> tip() const;

  // Pushes "refs/heads/main" into `destination`, whose configuration refuses anything but a
  // fast-forward. The destination runs none of its hooks.
  [[nodiscard]] std::expected<void, records::ProjectError> push_to(
      const Repository& destination) const;

  // Git's whole answer to a cat-file batch request (read it with `take_batch_object`).
  [[nodiscard]] std::expected<std::string, records::ProjectError> read_batch(
      std::string_view request) const;

  // Runs a fast-import stream (which must end with "done"); the tip afterwards.
  [[nodiscard]] std::expected<ObjectId, records::ProjectError> fast_import(
      std::string_view stream) const;

  // The first-parent chain that ends at `tip`, oldest first: 1 to 1024 commits.
  [[nodiscard]] std::expected<std::vector<ObjectId>, records::ProjectError> first_parent_history(
      const ObjectId& tip) const;

  // A version 2 bundle of "refs/heads/main".
  [[nodiscard]] std::expected<std::string, records::ProjectError> create_bundle() const;

  // Unbundles a version 2 bundle of "refs/heads/main" alone and makes its commit the branch,
  // which must not exist yet; under the publication lock. The bundle stays as "input.bundle".
  [[nodiscard]] std::expected<ObjectId, records::ProjectError> import_bundle(
      std::string_view bundle) const;

  friend bool operator==(const Repository&, const Repository&) = default;

 private:
  explicit Repository(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Reads the next record of a cat-file batch answer from `rest`: a header "<id> <type> <size>",
// a line feed, `size` bytes of content and a line feed. The type must be `type` and the size an
// optional "+" and decimal digits within 64 bits. On success `rest` starts after the record and
// the content (a view into the old `rest`) is returned; on failure `rest` is unchanged.
[[nodiscard]] std::expected<std::string_view, records::ProjectError> take_batch_object(
    std::string_view& rest, std::string_view type);

// An object id from Git's output: valid UTF-8 with white space trimmed from both ends, then
// exactly 40 ASCII hexadecimal digits, kept in the case Git printed.
[[nodiscard]] std::expected<ObjectId, records::ProjectError> parse_object_id(
    std::string_view bytes);

// The one line of `git bundle unbundle` for a bundle of the branch alone: an id, then
// " refs/heads/main" and a line feed.
[[nodiscard]] std::expected<ObjectId, records::ProjectError> parse_unbundle_line(
    std::string_view output);

}  // namespace hv::exchange
