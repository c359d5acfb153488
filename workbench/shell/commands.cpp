/*
 * Holds the one table of commands and the lookups built on it. Row order and command id are
 * separate things: the search breaks ties by row order, while command_entry goes through an index
 * from id to row that is built once from the table. Labels and file shortcuts are derived from an
 * id on request. check_command_table tests the rule the lookups rely on, that each id below
 * kCommandCount occurs exactly once.
 */
#include "workbench/shell/commands.hpp"

#include "platform/check.hpp"

namespace hv::shell {
namespace {

// Turns the table round so that an id leads to its row. It accepts an imperfect table without
// complaint: an id out of range is skipped, and an id with no row keeps -1 for command_entry to
// catch.
std::array<int, kCommandCount> entry_index_by_id(std::span<const CommandEntry> table) {
  std::array<int, kCommandCount> index{};
  // Zero is a valid row, so missing ids need a value that no row can have.
  index.fill(-1);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto id = table[i].id;
    // The range test comes first because the id is used as an array index right after it. When two
    // rows share an id, the first one wins.
    if (id < kCommandCount && index[id] < 0) index[id] = static_cast<int>(i);
  }
  return index;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned span, and
// references into it, can be kept.
std::span<const CommandEntry> command_table() {
  // Each row gives the name, the place shown to the user, the search keywords, the id and the
  // icon. Keywords must be lower case, because the search lowers the query and the name but not
  // the keywords. A trailing ellipsis belongs to the name, so save as scores 1 for Save As and not
  // 0. Rows need not follow the ids: the row at position 38 has id 39, and id 38 is at position
  // 40. Too many rows do not compile, but too few leave default entries at the end.
  static const std::array<CommandEntry, kCommandCount> table = {{
      {"Sketch", "Sketch tab", {"new sketch", "start sketch", "draw", "plane", "front plane"}, 0, 0},
      {"Rectangle", "Sketch tab", {"corner rectangle", "rect", "box", "profile"}, 1, 2},
      {"Line", "Sketch tab", {"polyline", "chain", "segment", "outline", "draw lines", "profile"}, 2, 26},
      {"Circle", "Sketch tab", {"hole", "bore", "round", "centre", "center", "diameter"}, 3, 27},
      {"Select", "Sketch tab", {"pick", "move point", "edit entity", "pointer"}, 4, 28},
      {"Delete", "Sketch tab", {"remove", "erase", "delete entity", "delete line"}, 5, 29},
      {"Smart Dimension", "Sketch tab", {"dimension", "dim", "size", "width", "height", "measure"}, 6, 3},
      {"Horizontal", "Sketch tab", {"horizontal relation", "level", "same y", "relation", "constraint", "align"}, 7, 30},
      {"Vertical", "Sketch tab", {"vertical relation", "upright", "same x", "relation", "constraint", "align"}, 8, 31},
      {"Fix", "Sketch tab", {"fixed", "anchor", "lock", "ground", "pin", "relation", "constraint"}, 9, 32},
      {"Exit Sketch", "Sketch tab", {"finish sketch", "close sketch", "accept sketch", "done"}, 10, 1},
      {"Extruded Boss/Base", "Features tab", {"extrude", "extrusion", "boss", "base", "pad", "solid"}, 11, 4},
      {"Edit Sketch", "Feature tree: double-click Sketch1", {"sketch1", "modify sketch", "change sketch"}, 12, 7},
      {"Edit Feature", "Feature tree: double-click Boss-Extrude1", {"edit extrude", "boss-extrude1", "change depth", "depth"}, 13, 8},
      {"OK", "Properties panel (Enter)", {"accept", "apply", "confirm", "ok"}, 14, 9},
      {"Cancel", "Properties panel (Esc)", {"cancel command", "discard", "abort"}, 15, 10},
      {"Zoom to Fit", "View tools (F)", {"fit", "zoom all", "frame", "show all"}, 16, 11},
      {"Zoom In", "View tools (Shift+Z)", {"zoom", "magnify", "closer"}, 17, 12},
      {"Zoom Out", "View tools (Z)", {"zoom", "further"}, 18, 13},
      {"Front", "View tools", {"front view", "view front"}, 19, 14},
      {"Top", "View tools", {"top view", "view top", "plan"}, 20, 15},
      {"Right", "View tools", {"right view", "view right", "side"}, 21, 16},
      {"Isometric", "View tools", {"iso", "isometric view", "3d view"}, 22, 17},
      {"Normal To", "View tools", {"normal", "perpendicular", "face on", "look at"}, 23, 18},
      {"View Orientation", "Viewport (Space)", {"views", "orientation", "standard views"}, 24, kNoIcon},
      {"Undo", "Command bar", {"revert", "back"}, 25, 20},
      {"Redo", "Command bar", {"repeat"}, 26, 21},
      {"Rebuild", "Command bar", {"regenerate", "recompute", "update"}, 27, 22},
      {"New Part", "File menu", {"new", "part", "start over"}, 28, 25},
      {"Open Part\u2026", "File menu", {"open", "load", "open file", "reopen", "part file"}, 29, 25},
      {"Save", "File menu", {"save", "write", "store", "keep"}, 30, 25},
      {"Save As\u2026", "File menu", {"save as", "save a copy", "copy", "new file"}, 31, 25},
      {"Close Part", "File menu", {"close", "close file", "close document"}, 32, 25},
      {"Quit", "File menu", {"quit", "exit", "leave"}, 33, 25},
      {"Cancel job", "Status bar", {"stop", "stop compute", "abort job"}, 34, kNoIcon},
      {"Re-probe", "Status bar and Diagnostics: checks the local worker", {"probe", "worker", "check worker", "local worker", "reconnect"}, 35, kNoIcon},
      {"Connect to remote worker\u2026", "Status bar and Diagnostics: a probe that sends no part data", {"remote", "connect", "ssh", "paired worker", "remote worker", "pin"}, 36, kNoIcon},
      {"Rebuild on remote worker", "Status bar: named with its destination; follows this account's remote compute setting", {"remote", "remote rebuild", "run remotely", "send to worker", "ssh", "offload"}, 37, kNoIcon},
      {"Remote compute setting\u2026", "Status bar: this account's choice to allow remote compute or keep it local", {"remote compute", "allow remote", "keep local", "local only", "privacy", "permission", "setting"}, 39, kNoIcon},
      {"Remote job details\u2026", "Status bar and the result: the destination and every field of the job", {"remote", "payload", "what is sent", "job fields", "details"}, 40, kNoIcon},
      {"Disconnect remote worker", "Diagnostics: drops the pinned target", {"remote", "disconnect", "unpin", "ssh"}, 38, kNoIcon},
      {"Parts Library", "Command bar", {"library", "design library", "toolbox", "standard parts", "catalog", "parts", "washer", "fastener", "download part", "step"}, 41, 23},
      {"Project", "Command bar", {"collaboration", "assign", "review", "merge", "history", "work file", "contributor", "owner", "approve", "restore", "combined review", "share"}, 42, 24},
      {"Diagnostics", "Status bar", {"log", "event log", "simulation", "debug", "drawer", "worker"}, 43, kNoIcon},
      {"Run reference demo", "Diagnostics drawer", {"demo", "fixture", "reference"}, 44, kNoIcon},
      {"Help", "Header (F1)", {"shortcuts", "keys", "keyboard"}, 45, kNoIcon},
      {"New Project\u2026", "File menu", {"new project", "create project", "project folder", "collaboration"}, 46, 24},
      {"Open Project\u2026", "File menu", {"open project", "project folder", "load project", "collaboration"}, 47, 24},
      {"Centerpoint Arc", "Sketch tab", {"arc", "radius", "centre arc", "center arc", "round end", "curve"}, 48, 27},
      {"3-Point Arc", "Sketch tab", {"arc", "three point arc", "radius", "through points", "curve"}, 49, 27},
      {"Tangent Arc", "Sketch tab", {"arc", "tangent", "tangent arc", "radius", "round end", "curve"}, 50, 27},
      {"Sketch Fillet", "Sketch tab", {"fillet", "round corner", "radius", "tangent", "round end", "arc"}, 51, 27},
      {"Straight Slot", "Sketch tab", {"slot", "round end", "stadium", "obround", "width", "keyway"}, 52, 2},
      {"Parts Library Settings\u2026", "Parts Library panel: Settings\u2026", {"parts site", "library settings", "parts client", "site url", "python", "library"}, 53, 23},
      {"Edit Layout\u2026", "Project panel: the assembly preview", {"assembly layout", "layout", "place components", "position", "rotate", "assembly"}, 54, 24},
      {"Export STEP\u2026", "File menu", {"export", "step", "stp", "cad", "cam", "machining"}, 55, 25},
      {"Export STL\u2026", "File menu", {"export", "stl", "3d print", "mesh", "printer"}, 56, 25},
      {"Export DXF\u2026", "File menu", {"export", "dxf", "laser", "water-jet", "outline", "drawing"}, 57, 25},
      {"Hole", "Features tab", {"hole", "drill", "bore", "counterbore", "through hole", "blind hole"}, 58, 27},
      {"Cut-Extrude", "Features tab", {"pocket", "cut", "cut-extrude", "recess", "cut out"}, 59, 2},
      {"Fillet", "Features tab", {"fillet", "round", "round corner", "radius", "corner"}, 60, 7},
      {"Linear Pattern", "Features tab", {"pattern", "array", "linear pattern", "grid", "repeat", "copies"}, 61, 30},
      {"Circular Pattern", "Features tab", {"pattern", "array", "circular pattern", "bolt circle", "polar", "copies"}, 62, 22},
      {"Mirror", "Features tab", {"mirror", "symmetric", "reflect", "copy across"}, 63, 31},
      {"Suppress/Unsuppress", "Feature tree: the selected feature", {"suppress", "unsuppress", "disable feature", "hide feature"}, 64, 8},
      {"Delete Feature", "Feature tree: the selected feature", {"delete feature", "remove feature", "hole", "pocket", "pattern"}, 65, 8},
      {"Roll Back to Here", "Feature tree: before the selected feature", {"rollback", "roll back", "history", "rebuild before"}, 66, 8},
      {"Roll Forward", "Feature tree: the rollback bar to the end", {"rollback", "roll forward", "history", "rebuild all"}, 67, 8},
      {"Publish to Exchange\u2026", "Project panel: the owner's project into an exchange folder or ssh address", {"publish", "share", "push", "exchange", "sync", "upload"}, 68, 24},
      {"Open from Exchange\u2026", "File menu and Project panel: a new project folder from an exchange", {"clone", "exchange", "open from exchange", "fetch", "share", "sync", "download project"}, 69, 24},
      {"Bring In Published History", "Project panel: the exchange's newer revisions into the open project", {"pull", "fetch", "exchange", "sync", "bring in", "update from exchange"}, 70, 24},
      {"Check Exchange", "Project panel: how the open project stands against its exchange", {"exchange", "sync", "fetch", "check exchange", "not published", "status"}, 71, 24},
      {"Centerline", "Sketch tab", {"axis", "centre line", "center line", "construction line", "axis of revolution", "turn", "lathe"}, 72, 31},
      {"Chamfer", "Sketch tab", {"chamfer", "edge break", "bevel", "break corner", "corner", "shaft"}, 73, 26},
      {"Revolved Boss/Base", "Features tab", {"revolve", "revolution", "turn", "turned part", "lathe", "shaft", "axis", "boss", "base", "solid"}, 74, 22},
  }};
  return table;
}

// Finds a row by id without scanning the table. Id 38, for example, gives index 40, the row of
// Disconnect remote worker. The reference points into the static table and stays valid.
const CommandEntry& command_entry(CommandId id) {
  // Built once, on the first call, and correct from then on because the table is constant.
  static const std::array<int, kCommandCount> index = entry_index_by_id(command_table());
  // The range test must stay on the left: it stops the evaluation before an id that is too large
  // can index the array. A value of -1 means that no row carries the id.
  HV_CHECK(id < kCommandCount && index[id] >= 0, "every command id is registered");
  return command_table()[static_cast<std::size_t>(index[id])];
}

// Builds the text for a command from its table name, returned as a new string because a suffix may
// be added.
std::string command_label(CommandId id, bool simulated) {
  std::string label(command_entry(id).name);
  // Only commands that deal with the remote worker or its job are marked. The remote compute
  // setting is not among them, so its label is the same in both modes.
  const bool suffixed = id == cmd::connect_remote || id == cmd::rebuild_remote ||
                        id == cmd::disconnect_remote || id == cmd::remote_job_details;
  // With simulated set, connect_remote becomes Connect to remote worker… (Simulated), while save
  // stays Save.
  if (simulated && suffixed) label += " (Simulated)";
  return label;
}

// Joins the caller's modifier name to the key of a file command: Ctrl and save_as give
// Ctrl+Shift+S. The modifier is passed in, so the same keys can be shown with another modifier
// name.
std::optional<std::string> file_command_shortcut(std::string_view modifier, CommandId id) {
  // Each key text is a literal that starts with its own plus sign, so the modifier must come
  // without one.
  std::string_view key;
  switch (id) {
    case cmd::new_part: key = "+N"; break;
    case cmd::open_part: key = "+O"; break;
    case cmd::save: key = "+S"; break;
    case cmd::save_as: key = "+Shift+S"; break;
    case cmd::close_part: key = "+W"; break;
    case cmd::quit: key = "+Q"; break;
    // Commands outside this list give no value, even those whose place text mentions a key, such
    // as Zoom to Fit. Returning here also means that key is never empty below.
    default: return std::nullopt;
  }
  // The modifier is copied into the result, so the caller's text need not outlive the call.
  std::string text(modifier);
  text += key;
  return text;
}

// Takes the table as a parameter, so it can check any list of entries and not only the built-in
// one. It is stricter than entry_index_by_id, which lets duplicates and gaps pass.
void check_command_table(std::span<const CommandEntry> table) {
  std::array<int, kCommandCount> seen{};
  for (const auto& e : table) {
    // Must come before the count, since the id is the index into seen.
    HV_CHECK(e.id < kCommandCount, "every command id is registered");
    ++seen[e.id];
  }
  // One comparison catches both kinds of mistake. If two rows had id 5 and none had id 6, the
  // counts would be 2 and 0, and the check would fail at the first of them.
  for (const int n : seen) HV_CHECK(n == 1, "every command id is registered");
}

}  // namespace hv::shell
