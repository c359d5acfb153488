/*
 * Holds the plain steps behind the panels: notice texts, draining a child's pipe, zooming a view
 * and turning doubles into integers. The functions keep no state of their own; callers pass in the
 * notice state or view to be changed. The numeric ones deal with NaN and range ends before they
 * cast, because casting a double that does not fit the integer type is undefined.
 */
#include "workbench/session/panel_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace hv::session {

std::string unchanged_path_text(const std::optional<std::string>& path, std::string text) {
  if (path) return fmt::format(" {} is unchanged.", *path);
  return text;
}

void set_file_notice(FileNoticeState& state, std::uint8_t kind, std::string text) {
  ++state.counter;
  state.notice.text = std::move(text);
  state.notice.number = state.counter;
  state.notice.kind = kind;
  state.notice.flag = 0;
}

std::string read_client_stream(std::optional<platform::UniqueFd> pipe,
                               std::shared_ptr<std::atomic<bool>> truncated, std::size_t limit) {
  if (!pipe || !pipe->valid()) return {};
  // The one extra byte tells a stream of exactly `limit` bytes from a longer one. At the largest
  // size_t the sum would wrap to 0 and nothing would be read.
  const std::size_t keep = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  std::string bytes;
  char chunk[65536];
  while (bytes.size() < keep) {
    const std::size_t want = std::min(sizeof chunk, keep - bytes.size());
    const auto got = platform::read_some(*pipe, std::span<char>(chunk, want));
    // An error and the end of the stream both end the loop, and the caller cannot tell them apart.
    if (!got || *got == 0) break;
    bytes.append(chunk, *got);
  }
  pipe->reset();
  if (bytes.size() > limit) {
    bytes.resize(limit);
    if (truncated) truncated->store(true);
  }
  return bytes;
}

void zoom_about(PanZoomView& view, double factor, double anchor_x, double anchor_y) {
  const double wanted = view.zoom * factor;
  // Tested before the clamp, which would let NaN through into the zoom and the pan.
  if (std::isnan(wanted)) return;
  const double next = std::clamp(wanted, kMinViewZoom, kMaxViewZoom);
  // Uses the clamped zoom, not `factor`: from 50 with factor 10 the ratio is 200 / 50 = 4.
  const double ratio = next / view.zoom;
  view.pan_x = ratio * (view.pan_x + anchor_x) - anchor_x;
  view.pan_y = ratio * (view.pan_y + anchor_y) - anchor_y;
  view.zoom = next;
}

namespace {

std::int64_t fixed_coordinate(double v) {
  const double r = std::round(v * 256);
  if (std::isnan(r)) return 0;
  // 2^63 is a double; every double below it converts.
  constexpr double kTwoTo63 = 9'223'372'036'854'775'808.0;
  if (r >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (r <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

}  // namespace

std::array<std::int64_t, 2> to_subpixel_fixed(double x, double y) {
  return {fixed_coordinate(x), fixed_coordinate(y)};
}

curves::i128 mm_to_nm_wide(double x_mm) {
  const double nm = std::round(x_mm * 1e6);
  // Comes before the range checks, so an infinite product gives 0 and not the limit.
  if (!std::isfinite(nm)) return 0;
  constexpr curves::i128 kLimit = curves::i128{1'000'000'000'000'000} * 1'000'000'000'000'000;
  // The double nearest 10^30 lies above it, so every double below it converts within range.
  if (nm >= 1e30) return kLimit;
  if (nm <= -1e30) return -kLimit;
  return static_cast<curves::i128>(nm);
}

std::string smoke_part_path(std::string_view folder) {
  return platform::join_path(folder, "dimensioned-bracket.hvpart");
}

}  // namespace hv::session
