// Input digests of jobs: the SHA-256 of a binary canonical encoding of the operation, written as
// 64 lower-case hexadecimal digits, so that equal operations have equal digests however their
// JSON was formatted.
//
// The encoding is the one of compute/solids/digest_encoding.hpp, under a prefix per operation kind;
// each family's own part comes from the family's code. Nothing here fails.
#pragma once

#include <string>

#include "compute/jobs/job.hpp"

namespace hv::jobs {

// The operation's digest: the encoding of its kind under the kind's prefix.
[[nodiscard]] std::string input_sha256(const Operation& operation);

}  // namespace hv::jobs
