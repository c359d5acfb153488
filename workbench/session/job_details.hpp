// The rows of the remote job details window: every field of a job's record, flattened to dotted
// keys, sorted with the stamp first, and labelled for the reader.
//
// Pure; nothing here fails. A job whose record cannot be read back as JSON gives no rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compute/jobs/job.hpp"

namespace hv::session {

// One row of the table.
struct StampRow {
  bool is_list = false;   // the value is a JSON array kept whole on one row
  std::size_t items = 0;  // the array's element count (0 otherwise)
  std::string key;        // "stamp.document", "operation.kind", "operation.holes.0.diameter_nm"
  std::string label;      // "Part ID (persistent)", "Depth", "Holes 0 diameter nm"
  std::string value;      // "none" for null, a string as it is, else its compact JSON text
  friend bool operator==(const StampRow&, const StampRow&) = default;
};

// 0 to 8 for the stamp's fields and the operation's kind, in the order they are shown; 9 for
// every other key.
[[nodiscard]] std::uint8_t stamp_key_rank(std::string_view key);

// The job's record as rows, sorted by rank and then by the keys' bytes. Arrays of objects are
// split into one row per member of each element ("<key>.<index>.<member>"); other arrays stay
// whole. A number under a key ending in "_mm" reads "<n> mm" and loses "_mm" from its label.
[[nodiscard]] std::vector<StampRow> job_stamp_rows(const jobs::Job& job);

}  // namespace hv::session
