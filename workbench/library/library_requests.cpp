/*
 * Carries out one library request and returns either its reply or the error that stopped it.
 * Refresh and pull check their settings, run the parts client once and turn its output into a
 * reply. A pin scan lists the project's pin folders itself, then runs the client's open for each
 * valid key and checks the files that open names. The functions keep no state between calls:
 * settings and the cancel flag come in from the caller, and the flag is handed on to every client
 * run.
 */
#include "workbench/library/library_requests.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/file.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"
#include "platform/unicode.hpp"

namespace hv::library {
namespace {

using E = PartsClientError;

constexpr std::string_view kNoSite = "No parts site is configured, so nothing goes online.";
constexpr std::string_view kNoProject = "No project folder is configured.";

// Builds the error for a request turned down before any client run.
E refused(std::string_view message) { return E::Refused{std::string(message)}; }

// Swaps what follows the last slash for `name`: "/p/parts/part-a/rev-1/model.step" with
// "part.json" gives "/p/parts/part-a/rev-1/part.json". Without a slash the result is `name` alone.
std::string last_folder_replaced(const std::string& model, std::string_view name) {
  const auto slash = model.rfind('/');
  return (slash == std::string::npos ? std::string() : model.substr(0, slash + 1)) +
         std::string(name);
}

std::expected<LibraryReply, PartsClientError> refresh(const PartsClientSettings& settings,
                                                      const std::atomic<bool>& cancel) {
  if (!settings.site) return std::unexpected(refused(kNoSite));
  auto out = run_parts_client(settings, {"--site", *settings.site, "search"},
                              settings.search_limit, cancel);
  if (!out) return std::unexpected(std::move(out.error()));
  // Checked before parsing, so a wrong encoding is reported as such and not as a malformed
  // listing.
  if (!platform::is_valid_utf8(*out)) {
    return std::unexpected(E::UnexpectedOutput{"the index listing is not UTF-8"});
  }
  auto records = read_catalog_reply(*out);
  if (!records) return std::unexpected(std::move(records.error()));
  return LibraryReply::Catalog{std::move(*records)};
}

std::expected<LibraryReply, PartsClientError> pull(const LibraryRequest::Pull& request,
                                                   const PartsClientSettings& settings,
                                                   const std::atomic<bool>& cancel) {
  if (!settings.site) return std::unexpected(refused(kNoSite));
  if (!settings.project) return std::unexpected(refused(kNoProject));
  // The ID and revision become client arguments and parts of a folder name, so malformed ones stop
  // here, before the client runs.
  if (!is_part_id(request.key.id) || !is_part_id(request.key.revision)) {
    return std::unexpected(E::UnexpectedOutput{"invalid part ID or revision"});
  }
  auto project = project_path_text(*settings.project);
  if (!project) return std::unexpected(std::move(project.error()));
  auto out = run_parts_client(settings,
                              {"--site", *settings.site, "pull", request.key.id,
                               request.key.revision, "--project", *project, "--license",
                               request.license, "--sha256", request.sha256},
                              settings.pull_limit, cancel);
  if (!out) return std::unexpected(std::move(out.error()));
  // The client's output is not used as a path directly; it is read against the project and the
  // requested key, and a mismatch there becomes this request's error.
  auto path = read_pulled_model_path(*out, *settings.project, request.key);
  if (!path) return std::unexpected(std::move(path.error()));
  return LibraryReply::Pulled{std::move(*path)};
}

// The kinds of a run error that fail only the pin being opened.
bool fails_one_pin(const PartsClientError& error) {
  // CouldNotStart, for one, is left out: an interpreter that does not start would fail every later
  // pin in the same way, so the scan ends with that error.
  return std::holds_alternative<E::Failed>(error) || std::holds_alternative<E::TimedOut>(error) ||
         std::holds_alternative<E::UnexpectedOutput>(error);
}

std::expected<LibraryReply, PartsClientError> scan_pins(const PartsClientSettings& settings,
                                                        const std::atomic<bool>& cancel) {
  if (!settings.project) return std::unexpected(refused(kNoProject));
  auto folders = list_pin_folders(*settings.project);
  if (!folders) return std::unexpected(std::move(folders.error()));
  LibraryReply::Pins reply;
  reply.incomplete = std::move(folders->incomplete);
  std::vector<PartKey>& keys = folders->keys;
  // Exactly 500 folders are still checked; 501 give no pin statuses at all, only this sentence,
  // placed ahead of any listing problems already collected.
  if (keys.size() > kMaxScannedPins) {
    reply.incomplete.insert(
        reply.incomplete.begin(),
        fmt::format("This project has {} pin folders; the panel checks at most {}, so none were "
                    "checked.",
                    keys.size(), kMaxScannedPins));
    return reply;
  }
  // Sorting makes the reply and the order of client runs independent of the order in which the
  // folders were listed. Revision "10" comes before "2", since text is compared and not numbers.
  std::sort(keys.begin(), keys.end());
  for (PartKey& key : keys) {
    // Looked at before each pin, so a cancelled scan starts no further client run; the statuses
    // gathered so far are dropped with the reply.
    if (cancel.load()) return std::unexpected(E::Failed{"Cancelled."});
    if (!is_part_id(key.id) || !is_part_id(key.revision)) {
      reply.pins.push_back(
          {std::move(key), PinCheck::Failed{"The folder name is not a valid part ID or revision."}});
      continue;
    }
    auto project = project_path_text(*settings.project);
    if (!project) return std::unexpected(std::move(project.error()));
    auto out = run_parts_client(settings, {"open", key.id, key.revision, "--project", *project},
                                settings.open_limit, cancel);
    // Folds a failed run and unreadable output into one error, so both take the same path below.
    std::expected<std::string, PartsClientError> model =
        out ? read_pulled_model_path(*out, *settings.project, key)
            : std::expected<std::string, PartsClientError>(std::unexpect, std::move(out.error()));
    if (!model) {
      // This test has to come before the key is moved into the reply; an error of the whole scan
      // returns here without adding a status.
      if (!fails_one_pin(model.error())) return std::unexpected(std::move(model.error()));
      reply.pins.push_back({std::move(key), PinCheck::Failed{parts_client_error_text(model.error())}});
      continue;
    }
    // The check reads `key`, so it is finished in its own statement before the next one moves the
    // key away.
    PinCheck check = check_pin_files(key, *model);
    reply.pins.push_back({std::move(key), std::move(check)});
  }
  return reply;
}

}  // namespace

std::expected<PinFolders, PartsClientError> list_pin_folders(const std::string& project) {
  const std::string parts = platform::join_path(project, "parts");
  auto entries = platform::list_folder(parts);
  if (!entries) {
    // Only "no such file" counts as a project without pins; other listing errors, such as a denied
    // permission, are reported.
    if (entries.error().fault == platform::FileErrorKind::system &&
        entries.error().error == ENOENT) {
      return PinFolders{};
    }
    return std::unexpected(
        E::Failed{fmt::format("Could not list {}: {}", parts, entries.error().text())});
  }
  PinFolders found;
  for (const std::string& entry : *entries) {
    if (!entry.starts_with("part-")) continue;
    const std::string part_folder = platform::join_path(parts, entry);
    auto revisions = platform::list_folder(part_folder);
    if (!revisions) {
      // One part folder that cannot be listed costs only its own revisions; the others are still
      // collected.
      found.incomplete.push_back(
          fmt::format("Could not list {}: {}", part_folder, revisions.error().text()));
      continue;
    }
    for (const std::string& revision : *revisions) {
      if (!revision.starts_with("rev-")) continue;
      // Drops the 5 characters of "part-" and the 4 of "rev-": "part-bracket-12" and "rev-r3" give
      // the key bracket-12, r3. A folder named just "part-" gives an empty ID, which is kept so
      // that the scan can report it.
      found.keys.push_back({platform::with_replacement_characters(std::string_view(entry).substr(5)),
                            platform::with_replacement_characters(std::string_view(revision).substr(4))});
    }
  }
  return found;
}

PinCheck check_pin_files(const PartKey& key, const std::string& model) {
  const auto read_back = [](std::string detail) {
    return PinCheck::Failed{fmt::format("The pin's part.json could not be read back: {}", detail)};
  };
  const std::string record_path = last_folder_replaced(model, "part.json");
  // The kind is checked before anything is opened, because opening a FIFO for reading can block
  // until a writer appears.
  auto info = platform::inspect_path(record_path, false);
  if (!info) return read_back(info.error().text());
  if (info->kind != platform::EntryKind::regular) return read_back("not a regular file");
  if (info->size > kMaxPartJsonBytes) return read_back("too large");
  // The limit is passed again because the file may have grown since its size was read.
  auto bytes = platform::read_regular_file(record_path, kMaxPartJsonBytes);
  if (!bytes) {
    if (bytes.error().fault == platform::FileErrorKind::too_large) return read_back("too large");
    return read_back(bytes.error().text());
  }
  auto record = parse_part_record(*bytes);
  if (!record) return read_back(record.error());
  // A well-formed record copied in from another pin folder is caught here, before its digest is
  // compared with this model.
  if (record_key(*record) != key) {
    return PinCheck::Failed{"The pin's part.json names another part or revision."};
  }

  // The client's word is not taken for the model's bytes: they are hashed again here.
  const auto model_unreadable = [](std::string detail) {
    return PinCheck::Failed{fmt::format("The pin's model.step could not be read back: {}", detail)};
  };
  auto opened = platform::open_regular(model);
  if (!opened) return model_unreadable(opened.error().text());
  platform::Sha256 hash;
  // The model is hashed in pieces of up to 65536 bytes, so its size does not decide how much
  // memory is used. A read of 0 bytes marks the end of the file.
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    auto got = platform::read_some(opened->fd, buffer);
    if (!got) return model_unreadable(got.error().text());
    if (*got == 0) break;
    hash.update(std::string_view(buffer.data(), *got));
  }
  const auto digest = hash.finish();
  // Both sides are compared as text, so the record's digest matches only when written in lowercase
  // hex.
  if (platform::lower_hex(digest) != record->sha256) {
    return PinCheck::Failed{"The pin's model.step does not match the SHA-256 in its part.json."};
  }
  return PinCheck::Verified{model, std::move(*record)};
}

std::expected<LibraryReply, PartsClientError> run_library_request(
    const LibraryRequest& request, const PartsClientSettings& settings,
    const std::atomic<bool>& cancel) {
  using R = LibraryRequest;
  if (std::holds_alternative<R::Refresh>(request)) return refresh(settings, cancel);
  if (const auto* p = std::get_if<R::Pull>(&request)) return pull(*p, settings, cancel);
  // ScanPins is the one alternative left; a fourth kind of request would also end up here unless
  // it gets its own test above.
  return scan_pins(settings, cancel);
}

}  // namespace hv::library
