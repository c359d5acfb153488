/*
 * Returns a default-constructed client, with no request in flight, as a success.
 */
#include "workbench/session/part_files.hpp"

namespace hv::session {

std::expected<PartFileClient, std::string> start_part_file_thread() { return PartFileClient{}; }

}  // namespace hv::session
