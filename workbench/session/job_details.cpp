/*
 * Turns a job into table rows by writing it as JSON, parsing that text back and walking the tree,
 * so the rows follow whatever the written record holds. Each leaf becomes one row with a label and
 * a display value, and the sort then puts the fixed keys first. The session's queries share this
 * path and differ in the job they read: the preview builds a temporary one from the current part,
 * while the other two use stored records.
 */
#include "workbench/session/job_details.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "compute/jobs/job_validation.hpp"
#include "platform/json_value.hpp"
#include "platform/json_writer.hpp"
#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/session/session.hpp"
#include "workbench/ui/units.hpp"

namespace hv::session {
namespace {

using platform::JsonValue;

struct FixedKey {
  std::string_view key;
  std::string_view label;
};

// The stamp's fields and the operation's kind, in the order they are shown.
constexpr std::array<FixedKey, 9> kFixedKeys{{
    {"stamp.document", "Part ID (persistent)"},
    {"stamp.request", "Request ID"},
    {"stamp.revision", "Job revision (in the job)"},
    {"stamp.target.worker", "Pinned worker ID"},
    {"stamp.target.backend", "Pinned backend"},
    {"stamp.target.evaluator", "Pinned evaluator"},
    {"stamp.input_sha256", "Input digest (SHA-256)"},
    {"stamp.version", "Protocol version"},
    {"operation.kind", "Operation"},
}};

bool is_number(const JsonValue& v) {
  return v.kind() == JsonValue::Kind::non_negative || v.kind() == JsonValue::Kind::negative ||
         v.kind() == JsonValue::Kind::floating;
}

// Call this after is_number: the default branch reads a float, whatever the kind is. The integer
// kinds are widened to double for the millimetre text.
double number_of(const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::non_negative: return static_cast<double>(v.as_non_negative());
    case JsonValue::Kind::negative: return static_cast<double>(v.as_negative());
    default: return v.as_float();
  }
}

std::string value_text(const JsonValue& v) {
  if (v.is_null()) return "none";
  if (v.kind() == JsonValue::Kind::string) return v.as_string();
  platform::JsonWriter writer;
  platform::write_json_value(writer, v);
  return writer.text();
}

std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The views point into the key's own characters, so the key must outlive them and stay unchanged.
// An empty key gives one empty segment, which is why make_row can call back() without a check.
std::vector<std::string_view> segments_of(std::string_view key) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = key.find('.', start);
    out.push_back(key.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// Fixed keys take their label from the table and return early. Other labels are built from the
// path: "operation.holes.0.diameter_nm" drops "operation", keeps "holes" and "0", turns the last
// part into "diameter nm" and ends as "Holes 0 diameter nm".
StampRow make_row(std::string key, const JsonValue& v) {
  StampRow row;
  row.key = std::move(key);
  if (v.kind() == JsonValue::Kind::array) {
    row.is_list = true;
    row.items = v.as_array().size();
  }
  row.value = value_text(v);
  for (const FixedKey& fixed : kFixedKeys) {
    if (fixed.key != row.key) continue;
    row.label = std::string(fixed.label);
    if (row.key == "stamp.target.backend") row.value = upper_ascii(std::move(row.value));
    return row;
  }
  const std::vector<std::string_view> segments = segments_of(row.key);
  // Keeps the last segment as it was before "_mm" is cut off, because the loop below compares the
  // earlier segments with the uncut name.
  const std::string_view uncut = segments.back();
  std::string last(uncut);
  if (is_number(v) && last.ends_with("_mm")) {
    row.value = fmt::format("{} mm", ui::format_mm_plain(number_of(v)));
    last.resize(last.size() - 3);
  }
  std::replace(last.begin(), last.end(), '_', ' ');
  std::string label;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    // A parent with the same name as the last segment is skipped so the label does not say it
    // twice: "operation.depth.depth" would read "Depth".
    if (segments[i] == "operation" || segments[i] == uncut) continue;
    label += segments[i];
    label += ' ';
  }
  label += last;
  row.label = remote::capitalize_first(label);
  return row;
}

// An empty array is not split, since splitting it would leave no row at all. One element that is
// not an object keeps the whole array on one row.
bool splits(const JsonValue& v) {
  if (v.kind() != JsonValue::Kind::array || v.as_array().empty()) return false;
  return std::ranges::all_of(v.as_array(),
                             [](const JsonValue& e) { return e.kind() == JsonValue::Kind::object; });
}

// Walks depth first and joins names with dots; array elements use their index as the name. An
// object without members adds no row.
void flatten(const std::string& prefix, const JsonValue& v, std::vector<StampRow>& out) {
  const auto joined = [&prefix](std::string_view name) {
    return prefix.empty() ? std::string(name) : fmt::format("{}.{}", prefix, name);
  };
  if (v.kind() == JsonValue::Kind::object) {
    for (const auto& [name, member] : v.as_object()) flatten(joined(name), member, out);
    return;
  }
  if (splits(v)) {
    const auto& elements = v.as_array();
    for (std::size_t i = 0; i < elements.size(); ++i) flatten(joined(std::to_string(i)), elements[i], out);
    return;
  }
  out.push_back(make_row(prefix, v));
}

std::optional<RemoteJobDetails> details_of(const RemoteJobRecord& record) {
  return RemoteJobDetails{job_stamp_rows(record.job), record.endpoint, record.part_revision,
                          record.access, record.delivery};
}

}  // namespace

// The rank is the position in kFixedKeys, so reordering that table reorders the window. The 9
// returned for other keys equals the table's size and must grow with it.
std::uint8_t stamp_key_rank(std::string_view key) {
  for (std::size_t i = 0; i < kFixedKeys.size(); ++i) {
    if (kFixedKeys[i].key == key) return static_cast<std::uint8_t>(i);
  }
  return 9;
}

std::vector<StampRow> job_stamp_rows(const jobs::Job& job) {
  auto record = platform::parse_json_value(jobs::write_job(job));
  if (!record) return {};
  std::vector<StampRow> rows;
  flatten("", *record, rows);
  std::ranges::stable_sort(rows, [](const StampRow& a, const StampRow& b) {
    const std::uint8_t ra = stamp_key_rank(a.key);
    const std::uint8_t rb = stamp_key_rank(b.key);
    if (ra != rb) return ra < rb;
    // Indexes inside keys compare as text, so "operation.holes.10.id" comes before
    // "operation.holes.2.id".
    return a.key < b.key;
  });
  return rows;
}

std::optional<RemoteJobDetails> Session::preview_remote_job_rows() const {
  if (!remote_.configured()) return std::nullopt;
  const auto* connected = std::get_if<remote::Connected>(&remote_.connection);
  if (connected == nullptr) return std::nullopt;
  const auto* operation = std::get_if<jobs::Operation>(&part_operation());
  if (operation == nullptr) return std::nullopt;
  // The next job number is computed without raising the counter, so opening the preview uses up no
  // revision.
  const std::uint64_t revision = job_counter_ + 1;
  auto job =
      jobs::build_job(part_.id, revision, "R-preview", connected->target, *operation);
  if (!job) return std::nullopt;
  RemoteJobDetails details{job_stamp_rows(*job), remote_.endpoint, part_.revision, std::nullopt,
                           std::nullopt};
  // Replaces the two values that are settled when the job is queued; "R-preview" is there just so
  // that the job can be built.
  for (StampRow& row : details.rows) {
    if (row.key == "stamp.request") {
      row.value = "a new request ID, assigned when the job is queued";
    } else if (row.key == "stamp.revision") {
      row.value = fmt::format("{} or higher, assigned when the job is queued", revision);
    }
  }
  if (const auto* known = std::get_if<SettingKnown>(&remote_setting_))
    details.access = known->access;
  return details;
}

std::optional<RemoteJobDetails> Session::last_remote_job_rows() const {
  if (!last_remote_job_) return std::nullopt;
  return details_of(*last_remote_job_);
}

std::optional<RemoteJobDetails> Session::result_job_rows() const {
  // A local result leaves shown_remote_job_ as it was, so the stamps are compared to keep an older
  // remote job's rows from appearing beside it.
  if (!displayed_ || !shown_remote_job_ || !(displayed_->stamp == shown_remote_job_->job.stamp)) {
    return std::nullopt;
  }
  return details_of(*shown_remote_job_);
}

}  // namespace hv::session
