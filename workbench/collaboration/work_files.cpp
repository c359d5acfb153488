/*
 * Reads and writes packets as JSON files and turns failures into sentences that can be shown as
 * they are. Reading goes through a bounded read, a strict parse and, when a work file is opened, a
 * check of its content; the first failure ends the chain and no partial result leaves it. Saving
 * stages a new file, hands it to a publish step and reports a taken name as `Exists` at either
 * stage. The functions share no state, so what they guarantee rests on the order of steps inside
 * each.
 */
#include "workbench/collaboration/work_files.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/json_writer.hpp"
#include "platform/paths.hpp"
#include "platform/sha256.hpp"
#include "platform/stale_files.hpp"

namespace hv::collaboration {
namespace {

using platform::FileError;
using platform::FileErrorKind;

// An unexpected converts to an expected of any value type with a matching error, which lets the
// helpers below serve readers with different results.
std::unexpected<errors::File> file_error(std::string text) {
  return std::unexpected(errors::File{std::move(text)});
}

std::unexpected<errors::File> not_regular(const std::string& path) {
  return file_error(fmt::format("{} is not a regular file.", path));
}

std::unexpected<errors::File> too_large(const std::string& path) {
  return file_error(fmt::format("{} is larger than 1 MiB; refused before parsing.", path));
}

std::unexpected<errors::File> not_valid(const std::string& path, const platform::JsonError& e) {
  return file_error(
      fmt::format("{} is not a valid file of this kind ({}); refused whole.", path, e.text()));
}

}  // namespace

std::expected<std::string, errors::File> read_bounded_work_file(const std::string& path) {
  if (!platform::is_absolute_path(path)) {
    return file_error(fmt::format("{} is not an absolute path.", path));
  }
  // The name is examined before it is opened: opening a FIFO for reading would wait for a
  // writer, and the thread with it.
  const auto entry = platform::inspect_path(path);
  if (!entry) return file_error(platform::path_error_text(path, entry.error()));
  if (entry->kind != platform::EntryKind::regular) return not_regular(path);
  // Opened without following a link and without waiting, then examined again: something else
  // may have been put at the name in between.
  auto file = platform::open_regular(path);
  if (!file) {
    const FileError& e = file.error();
    // A link put at the name after the first look can fail the open with ELOOP; it gets the same
    // sentence as a link found by inspect_path.
    if (e.fault == FileErrorKind::not_regular ||
        (e.fault == FileErrorKind::system && e.error == ELOOP)) {
      return not_regular(path);
    }
    return file_error(platform::path_error_text(path, e));
  }
  // Exactly 1,048,576 bytes pass. The read below is bounded again, because the file may grow after
  // its size was taken.
  if (file->size > kMaxWorkFileBytes) return too_large(path);
  auto bytes = platform::read_bounded(file->fd, kMaxWorkFileBytes);
  if (!bytes) {
    if (bytes.error().fault == FileErrorKind::too_large) return too_large(path);
    return file_error(platform::path_error_text(path, bytes.error()));
  }
  return std::move(*bytes);
}

std::expected<records::Packet, errors::File> parse_packet_file(const std::string& path,
                                                               std::string_view bytes) {
  auto packet = records::deserialize_packet(bytes);
  if (!packet) return not_valid(path, packet.error());
  return std::move(*packet);
}

std::expected<records::Model, errors::File> parse_model_bytes(const std::string& path,
                                                              std::string_view bytes) {
  auto model = records::parse_model_file(bytes);
  if (!model) return not_valid(path, model.error());
  return std::move(*model);
}

std::expected<ReturnedFile, errors::File> read_returned_packet(const std::string& path) {
  auto bytes = read_bounded_work_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto packet = parse_packet_file(path, *bytes);
  if (!packet) return std::unexpected(std::move(packet.error()));
  // The raw bytes travel with the packet so that a digest can cover the file as it was read, white
  // space included. The parse views them, so they are moved only after it.
  return ReturnedFile{std::move(*bytes), std::move(*packet)};
}

std::expected<ReturnedPackets, CollabError> read_returned_packets(
    const std::vector<std::string>& paths) {
  // The count is checked before a file is touched. A path given twice counts twice and is read
  // twice.
  if (paths.empty() || paths.size() > kMaxReturnedFiles) {
    return std::unexpected(errors::Refused{fmt::format(
        "Choose one returned file, or 2 to {} for a combined review.", kMaxReturnedFiles)});
  }
  ReturnedPackets out;
  for (const std::string& path : paths) {
    auto file = read_returned_packet(path);
    if (!file) return std::unexpected(std::move(file.error()));
    // Both lists grow together, so the entries at one index belong to the path at that index.
    out.digests.push_back(platform::sha256_hex(file->bytes));
    out.packets.push_back(std::move(file->packet));
  }
  return out;
}

std::expected<records::Model, errors::File> read_model_file(const std::string& path) {
  auto bytes = read_bounded_work_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return parse_model_bytes(path, *bytes);
}

std::string packet_file_bytes(const records::Packet& packet) {
  platform::JsonWriter writer(platform::JsonWriter::Style::pretty);
  records::serialize_packet(writer, packet);
  return writer.text() + "\n";
}

CollabError service_error_from_file(const platform::CreateFileError& error) {
  // Here the name was taken when the file was to be staged; publish_refusal covers a name taken
  // after that.
  if (error.kind == platform::CreateFileErrorKind::already_exists) {
    return errors::Exists{error.path};
  }
  return errors::File{platform::create_file_error_text(error)};
}

std::expected<void, errors::File> check_work_file(const records::Packet& packet) {
  // The version is checked first, so a version 2 file with a wrong part list is refused for its
  // version.
  if (packet.version != 1) {
    return file_error(
        fmt::format("Unsupported work file version {}; refused whole.", packet.version));
  }
  std::vector<std::string> held;
  held.reserve(packet.parts.size());
  for (const records::Component& part : packet.parts) held.push_back(part.id);
  std::vector<std::string> assigned = packet.assignment.parts;
  // Copies are sorted, so order does not count and the packet keeps its own. Duplicates stay in
  // the lists: parts leaf, leaf against an assignment of leaf, pin compare as different and are
  // refused, although both have two entries.
  std::ranges::sort(held);
  std::ranges::sort(assigned);
  if (held != assigned) {
    return file_error(
        "The work file's definitions do not match its assignment (missing, extra or duplicate); "
        "refused whole.");
  }
  // An assembly that is both assigned and defined passes the comparison above and is caught here.
  for (const records::Component& part : packet.parts) {
    if (std::holds_alternative<records::Shape::Assembly>(part.shape)) {
      return file_error("A work file carries part definitions only; refused whole.");
    }
  }
  return {};
}

CollabResult open_work_file(const requests::OpenWorkFile& request) {
  auto file = read_returned_packet(request.path);
  if (!file) return std::unexpected(std::move(file.error()));
  // read_returned_packets does not apply this check; its packets are only parsed.
  if (auto checked = check_work_file(file->packet); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return replies::OpenedWorkFile{request.path, std::move(file->packet)};
}

std::expected<void, platform::PublishError> publish_packet_file(const std::string& path,
                                                                platform::StagedFile staged,
                                                                const records::Packet& packet) {
  // The staged file is taken by value and handed on, so it is used up whether or not the publish
  // succeeds.
  return platform::publish_new_file(path, std::move(staged), packet_file_bytes(packet));
}

CollabError publish_refusal(const std::string& path, const platform::PublishError& error) {
  // The name was free at staging and taken by the time of publishing.
  if (error.kind == platform::PublishErrorKind::appeared) return errors::Exists{path};
  return errors::File{platform::publish_error_text(error)};
}

CollabResult save_proposal(const requests::SaveProposal& request, const PublishPacket& publish) {
  // A relative path, a missing folder or a taken name ends the request here, before the packet is
  // written out.
  auto created = platform::stage_new_file(request.path);
  if (!created) return std::unexpected(service_error_from_file(created.error()));
  // The texts about removed stale files are built before the staged file is moved out of the same
  // object.
  std::vector<std::string> cleanup = platform::stale_removal_texts(created->removed);
  // The file goes to the target that staging worked out, while refusals and the reply name the
  // path as requested. The publish argument must hold a function, as calling an empty
  // std::function throws.
  auto published = publish(created->target, std::move(created->staged), request.proposal);
  if (!published) return std::unexpected(publish_refusal(request.path, published.error()));
  return replies::ProposalSaved{request.path, std::move(cleanup)};
}

}  // namespace hv::collaboration
