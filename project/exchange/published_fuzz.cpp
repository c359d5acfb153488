// Feeds arbitrary bytes to the reading of published history without Git. The first byte picks
// the subject:
// - 0: the three canonical readers; whatever one accepts must be exactly its record written again;
// - otherwise: the rest, split at the first zero byte, as the answers of the two batches of a
//   fixed list of two commits. Every line of the second request must name one of the commits and
//   a slot path, and an accepted history has one revision per commit, each id its record's digest,
//   linked to the one before.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "project/exchange/published.hpp"
#include "project/records/digest.hpp"

namespace {

using namespace hv::records;
using namespace hv::exchange;

bool is_lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "<commit>:parts/<2 digits>/<62 digits>.json", the commit one of `commits`.
bool is_part_line(std::string_view line, const std::vector<ObjectId>& commits) {
  const bool named = std::any_of(commits.begin(), commits.end(),
                                 [&](const ObjectId& c) { return line.starts_with(c.text()); });
  if (!named) return false;
  line.remove_prefix(40);
  return line.size() == 1 + 6 + 2 + 1 + 62 + 5 && line.starts_with(":parts/") &&
         is_lower_hex(line.substr(7, 2)) && line[9] == '/' && is_lower_hex(line.substr(10, 62)) &&
         line.ends_with(".json");
}

template <class Read>
void check_canonical(std::string_view bytes, Read read) {
  const auto value = read(bytes);
  if (value) HV_CHECK(hv::platform::write_json_compact(*value) == bytes, "canonical text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    check_canonical(bytes, parse_canonical_graph);
    check_canonical(bytes, parse_canonical_commit);
    check_canonical(bytes, parse_canonical_component);
    return 0;
  }
  static const std::vector<ObjectId> commits = {
      *ObjectId::parse("1111111111111111111111111111111111111111"),
      *ObjectId::parse("2222222222222222222222222222222222222222")};
  const std::size_t split = std::min(bytes.find('\0'), bytes.size());
  const std::string_view first_answer = bytes.substr(0, split);
  const std::string_view second_answer = bytes.substr(std::min(split + 1, bytes.size()));

  if (const auto first = read_first_batch(commits, first_answer)) {
    std::string_view rest = first->part_request;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      HV_CHECK(end != std::string_view::npos, "request lines end with a line feed");
      HV_CHECK(is_part_line(rest.substr(0, end), commits), "request line of an id and a slot");
      rest.remove_prefix(end + 1);
    }
  }
  const auto revisions =
      read_published_answers(commits.back(), commits, first_answer, second_answer);
  if (revisions) {
    HV_CHECK(revisions->size() == commits.size(), "one revision per commit");
    for (std::size_t k = 0; k < revisions->size(); ++k) {
      const Revision& r = (*revisions)[k];
      HV_CHECK(r.id == record_digest(DigestKind::revision, r.record), "id of its record");
      HV_CHECK(k == 0 ? !r.record.parent : r.record.parent == (*revisions)[k - 1].id,
               "linked to the revision before");
    }
  }
  return 0;
}
