// The small steps that the shell's file flow, the parts client's reader threads, the assembly
// preview's zoom buttons, the rasteriser, the viewport's projection and the smoke runs share, so
// that each rule has one definition.
//
// Nothing here fails: a read error ends a stream's reading with the bytes read so far; a value
// that is not a number becomes 0 and values beyond a range stop at its ends.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "curves/bigint.hpp"
#include "platform/file.hpp"

namespace hv::session {

// " /t/a.hvpart is unchanged." with a path (the text is dropped); the text itself without one.
[[nodiscard]] std::string unchanged_path_text(const std::optional<std::string>& path,
                                              std::string text);

// The file flow's notice: its text, its number, its kind (1 after a completed save, 0 for a
// refusal or a warning) and a flag byte.
struct FileNotice {
  std::string text;
  std::uint64_t number = 0;
  std::uint8_t kind = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const FileNotice&, const FileNotice&) = default;
};

struct FileNoticeState {
  FileNotice notice;
  std::uint64_t counter = 0;  // notices ever set
};

// Raises the counter, replaces the notice's text, gives it the new counter value as its number
// and the kind, and clears its flag.
void set_file_notice(FileNoticeState& state, std::uint8_t kind, std::string text);

// The byte limits of the parts client's standard output and standard error.
inline constexpr std::size_t kClientOutputLimit = 8'388'608;
inline constexpr std::size_t kClientErrorLimit = 65'536;

// The body of a reader thread of the parts client: reads the pipe to its end but keeps no more
// than limit + 1 bytes (it stops reading there), closes the pipe, and when more than `limit`
// bytes came cuts them to `limit` and sets `truncated`. No pipe gives nothing.
[[nodiscard]] std::string read_client_stream(std::optional<platform::UniqueFd> pipe,
                                             std::shared_ptr<std::atomic<bool>> truncated,
                                             std::size_t limit);

// A 2D view that pans and zooms: the assembly preview's.
struct PanZoomView {
  double pan_x = 0;
  double pan_y = 0;
  double zoom = 1;  // kept within kMinViewZoom … kMaxViewZoom
};

inline constexpr double kMinViewZoom = 0.05;
inline constexpr double kMaxViewZoom = 200;

// Multiplies the zoom by `factor` (clamped to the zoom range) and moves the pan so the anchor
// keeps its place on screen: p becomes ratio · (p + a) − a with the ratio of the zooms. A factor
// that gives no number changes nothing.
void zoom_about(PanZoomView& view, double factor, double anchor_x, double anchor_y);

// A point in fixed point with eight fractional bits: each coordinate × 256 rounded half away
// from zero, saturating at the ends of the signed 64-bit range; not a number gives 0.
[[nodiscard]] std::array<std::int64_t, 2> to_subpixel_fixed(double x, double y);

// A millimetre coordinate in whole nanometres: x · 1,000,000 rounded half away from zero and
// clamped to ±10^30; a product that is infinite or not a number gives 0.
[[nodiscard]] curves::i128 mm_to_nm_wide(double x_mm);

// The smoke runs' part file in the folder: "dimensioned-bracket.hvpart".
[[nodiscard]] std::string smoke_part_path(std::string_view folder);

}  // namespace hv::session
