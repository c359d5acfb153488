#include "workbench/session/exports/export_write.hpp"

#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/sha256.hpp"
#include "platform/staged_publish.hpp"
#include "platform/stale_files.hpp"
#include "workbench/session/part_files/part_file_save.hpp"

namespace hv::exports {
namespace {

using Refusal = std::unexpected<std::string>;
using part_files::FileOpErrorKind;

constexpr std::string_view kAgain = "export again";

// A file-system error about `path` as a sentence with what to do about it.
std::string system_error_text(const std::string& path, const platform::FileError& error) {
  return fmt::format("{}: {}. {}", path, error.text(), platform::file_error_advice(error, kAgain));
}

// The checks that need no file: absolute, and a name inside a folder.
std::expected<std::string, std::string> folder_of(const std::string& path) {
  if (!platform::is_absolute_path(path)) {
    return Refusal(fmt::format("{} is not an absolute path: give the whole path from /.", path));
  }
  auto folder = platform::parent_folder_of(path);
  if (!folder) {
    return Refusal(fmt::format("{} names no file: give a folder and a file name in it.", path));
  }
  return std::move(*folder);
}

std::string replace_refusal_text(const part_files::FileOpError& error) {
  switch (error.kind) {
    case FileOpErrorKind::changed_on_disk:
      return fmt::format(
          "{} changed on disk since it was chosen, so it was not replaced: choose it again to "
          "replace what it holds now.",
          error.path);
    case FileOpErrorKind::missing:
      return fmt::format(
          "{} was moved or deleted since it was chosen, so nothing was written: export again to "
          "write it as a new file.",
          error.path);
    case FileOpErrorKind::being_saved:
      return fmt::format("{} is being written by another save; it was not replaced.", error.path);
    case FileOpErrorKind::replace_failed:
      return fmt::format("{} could not be replaced ({}); it was not changed.", error.path,
                         error.error);
    case FileOpErrorKind::other:
      if (error.cause) {
        return part_files::file_op_error_text(error) + " " +
               platform::file_error_advice(*error.cause, kAgain);
      }
      return part_files::file_op_error_text(error);
    default:
      return part_files::file_op_error_text(error);
  }
}

}  // namespace

std::expected<ChosenTarget, std::string> choose_export_target(const std::string& path) {
  auto folder = folder_of(path);
  if (!folder) return Refusal(std::move(folder.error()));
  if (!platform::is_existing_folder(*folder)) {
    return Refusal(fmt::format("The folder {} does not exist: choose an existing folder.", *folder));
  }
  const auto found = platform::inspect_path(path);
  if (!found) {
    if (found.error().fault == platform::FileErrorKind::system && found.error().error == ENOENT) {
      return ChosenTarget{path, std::nullopt};
    }
    return Refusal(system_error_text(path, found.error()));
  }
  switch (found->kind) {
    case platform::EntryKind::regular:
      break;
    case platform::EntryKind::folder:
      return Refusal(fmt::format("{} is a folder: give the name of a file inside it.", path));
    case platform::EntryKind::link:
    case platform::EntryKind::other:
      return Refusal(fmt::format(
          "{} is a link or a special file, not a regular file: choose another name.", path));
  }
  if (found->size > kMaxReplacedBytes) {
    return Refusal(fmt::format(
        "{} is larger than {} MB, too large to check before replacing it: choose another name.",
        path, kMaxReplacedBytes >> 20));
  }
  auto content = part_files::read_file_checked(path, kMaxReplacedBytes);
  if (!content) return Refusal(replace_refusal_text(content.error()));
  return ChosenTarget{path, platform::sha256_hex(content->bytes)};
}

std::string replace_question_text(const std::string& path) {
  return fmt::format("Replace {}? It already exists; the export writes over it.", path);
}

std::expected<ExportedFile, std::string> write_export(const ChosenTarget& target,
                                                      std::string_view bytes,
                                                      bool replace_confirmed) {
  const std::string& path = target.path;
  if (auto folder = folder_of(path); !folder) return Refusal(std::move(folder.error()));

  if (target.existing_sha256 && replace_confirmed) {
    auto saved = part_files::save_over_file(path, bytes, *target.existing_sha256, kMaxReplacedBytes);
    if (!saved) return Refusal(replace_refusal_text(saved.error()));
    ExportedFile out{path, bytes.size(), true, std::nullopt, std::move(saved->cleanup)};
    if (!saved->flush_warning.empty()) out.flush_warning = std::move(saved->flush_warning);
    return out;
  }

  if (target.existing_sha256) {
    return Refusal(fmt::format(
        "{} already exists and was not replaced: confirm that it is to be replaced.", path));
  }
  auto staged = platform::stage_new_file(path);
  if (!staged) {
    const platform::CreateFileError& error = staged.error();
    if (error.kind == platform::CreateFileErrorKind::already_exists) {
      return Refusal(fmt::format(
          "{} appeared since it was chosen and was left untouched: choose it again to replace "
          "it.",
          path));
    }
    if (error.kind == platform::CreateFileErrorKind::no_folder) {
      return Refusal(fmt::format("The folder for {} does not exist: choose an existing folder.",
                                 path));
    }
    return Refusal(platform::create_file_error_text(error));
  }
  std::vector<std::string> cleanup = platform::stale_removal_texts(staged->removed);
  if (auto published = platform::publish_new_file(staged->target, std::move(staged->staged), bytes);
      !published) {
    return Refusal(platform::publish_error_text(published.error()));
  }
  return ExportedFile{path, bytes.size(), false, std::nullopt, std::move(cleanup)};
}

std::string size_kb_text(std::size_t bytes) {
  return fmt::format("{} KB", (bytes + 1023) / 1024);
}

std::string exported_status_text(const ExportedFile& file, std::chrono::milliseconds took) {
  return fmt::format("Exported {} ({}) in {} ms", file.path, size_kb_text(file.bytes),
                     took.count());
}

}  // namespace hv::exports
