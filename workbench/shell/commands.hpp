// The command table: the 75 commands of the workbench, each with its name, its place in the
// interface, its search keywords and its icon; the label a command is shown under; and the
// shortcut texts of the File commands.
//
// The table lists the commands in id order except that 39 and 40 stand before 38 (the command
// search breaks ties by table order). A table without an entry for an id is a programming
// error: check_command_table ends the program with "every command id is registered".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hv::shell {

using CommandId = std::uint8_t;
inline constexpr int kCommandCount = 75;
inline constexpr std::uint8_t kNoIcon = 255;
// The icon a list with icons shows for an entry without one.
inline constexpr std::uint8_t kFallbackIcon = 19;

// The ids the shell names in code.
namespace cmd {
inline constexpr CommandId sketch = 0, rectangle = 1, line = 2, circle = 3, select = 4,
                           delete_ = 5, smart_dimension = 6, horizontal = 7, vertical = 8, fix = 9,
                           exit_sketch = 10, extruded_boss = 11, edit_sketch = 12,
                           edit_feature = 13, ok = 14, cancel = 15, zoom_to_fit = 16,
                           zoom_in = 17, zoom_out = 18, front = 19, top = 20, right = 21,
                           isometric = 22, normal_to = 23, view_orientation = 24, undo = 25,
                           redo = 26, rebuild = 27, new_part = 28, open_part = 29, save = 30,
                           save_as = 31, close_part = 32, quit = 33, cancel_job = 34,
                           reprobe = 35, connect_remote = 36, rebuild_remote = 37,
                           disconnect_remote = 38, remote_setting = 39, remote_job_details = 40,
                           parts_library = 41, project = 42, diagnostics = 43,
                           reference_demo = 44, help = 45, new_project = 46,
                           open_project = 47, centerpoint_arc = 48, three_point_arc = 49,
                           tangent_arc = 50, sketch_fillet = 51, straight_slot = 52,
                           library_settings = 53, edit_layout = 54,
                           export_step = 55, export_stl = 56, export_dxf = 57, hole = 58,
                           cut_extrude = 59, fillet = 60, linear_pattern = 61,
                           circular_pattern = 62, mirror = 63, suppress_feature = 64,
                           delete_feature = 65, roll_back = 66, roll_forward = 67,
                           publish_exchange = 68, open_from_exchange = 69, bring_in = 70,
                           check_exchange = 71, centerline = 72,
                           chamfer = 73, revolved_boss = 74;
}  // namespace cmd

struct CommandEntry {
  std::string_view name;
  std::string_view place;
  std::vector<std::string_view> keywords;  // lower case
  CommandId id = 0;
  std::uint8_t icon = kNoIcon;
};

// The table in table order.
[[nodiscard]] std::span<const CommandEntry> command_table();

// The entry of an id 0 to 74.
[[nodiscard]] const CommandEntry& command_entry(CommandId id);

// The name, with " (Simulated)" after it for 36, 37, 38 and 40 when `simulated`.
[[nodiscard]] std::string command_label(CommandId id, bool simulated);

// modifier + "+N", "+O", "+S", "+Shift+S", "+W", "+Q" for 28 to 33; none for every other id.
[[nodiscard]] std::optional<std::string> file_command_shortcut(std::string_view modifier,
                                                               CommandId id);

// Ends the program with "every command id is registered" unless every id 0 to 74 has exactly
// one entry. Start-up runs it once.
void check_command_table(std::span<const CommandEntry> table);

}  // namespace hv::shell
