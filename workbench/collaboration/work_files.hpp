// Work files, proposals and returned files: one `Packet` as pretty JSON, at most 1 MiB, read
// strictly and whole, written only as new files (staged in the target's folder, then published
// under a name that did not exist). Also the bounded read of a model file for a new project.
//
// Every read refusal is `File` with a sentence naming the path as given: "{} is not an absolute
// path.", "{} is not a regular file." (a link, folder, FIFO, socket or device, never opened, so
// a FIFO does not block), "{}: {}" with the system's error words, "{} is larger than 1 MiB;
// refused before parsing." and "{} is not a valid file of this kind ({}); refused whole." with
// the reader's message. `OpenWorkFile` adds the version and definition checks; a new file's
// refusals are `Exists` for a name that exists and `File` otherwise.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/staged_publish.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "workbench/collaboration/service_types.hpp"

namespace hv::collaboration {

inline constexpr std::size_t kMaxWorkFileBytes = 1'048'576;
inline constexpr std::size_t kMaxReturnedFiles = 32;

// A returned file as read: its exact bytes and its packet.
struct ReturnedFile {
  std::string bytes;
  records::Packet packet;
};

// The returned files of one review, in the order of their paths: the packets and the SHA-256 of
// each file's bytes (64 lower-case hexadecimal digits).
struct ReturnedPackets {
  std::vector<records::Packet> packets;
  std::vector<std::string> digests;
};

// The bytes of a regular file of at most 1 MiB, with the checks of the banner.
[[nodiscard]] std::expected<std::string, errors::File> read_bounded_work_file(
    const std::string& path);

// The bytes of a file at `path` as one packet, or as one model, with nothing but white space
// after it.
[[nodiscard]] std::expected<records::Packet, errors::File> parse_packet_file(
    const std::string& path, std::string_view bytes);
[[nodiscard]] std::expected<records::Model, errors::File> parse_model_bytes(const std::string& path,
                                                                            std::string_view bytes);

[[nodiscard]] std::expected<ReturnedFile, errors::File> read_returned_packet(
    const std::string& path);

// 1 to 32 paths, else `Refused`; the first file refused ends the read.
[[nodiscard]] std::expected<ReturnedPackets, CollabError> read_returned_packets(
    const std::vector<std::string>& paths);

// The model file of a new project, read like a returned file.
[[nodiscard]] std::expected<records::Model, errors::File> read_model_file(const std::string& path);

// The packet as the pretty JSON of its object (two spaces per level) and one line feed.
[[nodiscard]] std::string packet_file_bytes(const records::Packet& packet);

// `Exists` for a name that exists, `File` with the refusal's text otherwise.
[[nodiscard]] CollabError service_error_from_file(const platform::CreateFileError& error);

// The checks of an opened work file: version 1, its parts exactly the assignment's (in any
// order), none of them an assembly.
[[nodiscard]] std::expected<void, errors::File> check_work_file(const records::Packet& packet);

// The packet's file bytes written into the staged file and published as `path`.
[[nodiscard]] std::expected<void, platform::PublishError> publish_packet_file(
    const std::string& path, platform::StagedFile staged, const records::Packet& packet);

// The publish step as the requests call it: `publish_packet_file`, or a stand-in in tests.
using PublishPacket = std::function<std::expected<void, platform::PublishError>(
    const std::string& path, platform::StagedFile staged, const records::Packet& packet)>;

// A failed publish as the refusal of a request that recorded nothing: `Exists` when a file
// appeared at the path first, `File` with the failure's text otherwise.
[[nodiscard]] CollabError publish_refusal(const std::string& path,
                                          const platform::PublishError& error);

[[nodiscard]] CollabResult open_work_file(const requests::OpenWorkFile& request);
[[nodiscard]] CollabResult save_proposal(const requests::SaveProposal& request,
                                         const PublishPacket& publish = publish_packet_file);

}  // namespace hv::collaboration
