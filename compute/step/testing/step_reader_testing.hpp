// Reading STEP texts in the tests: the text's lines and entities, and the independent reader
// (occt-draw) run on files with or without its shape healing, its output cut into one block
// per file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hv::step::internal {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Entity number to its text (continuation lines joined with line feeds).
inline std::map<std::uint64_t, std::string> entities_of(const std::string& text) {
  std::map<std::uint64_t, std::string> entities;
  std::uint64_t current = 0;
  for (const std::string& line : lines_of(text)) {
    const std::size_t eq = line.find(" = ");
    if (line.starts_with("#") && eq != std::string::npos &&
        line.find_first_not_of("0123456789", 1) == eq) {
      current = std::stoull(line.substr(1, eq - 1));
      entities[current] = line.substr(eq + 3);
    } else if (current != 0 && !entities[current].ends_with(";")) {
      entities[current] += "\n" + line;
    }
  }
  return entities;
}

inline std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

constexpr const char* kReader = "/usr/bin/occt-draw";

// The reader's resource for the read without shape healing. With no operator at all the reader
// leaves the edges of curved faces without their parameter curves, and every cylinder wall fails
// its check whatever the file says; so the fixing operator stays, with every fix switched off but
// the one that adds missing parameter curves (and the chain of levels that reaches it). Above all
// no orientation fix runs, so an inside-out face or solid stays as written.
constexpr const char* kUnhealedResource =
    "ToSTEP.exec.op :\n"
    "FromSTEP.exec.op : FixShape\n"
    "FromSTEP.FixShape.Tolerance3d : &Runtime.Tolerance\n"
    "FromSTEP.FixShape.MaxTolerance3d : &Runtime.MaxTolerance\n"
    "FromSTEP.FixShape.MinTolerance3d : 1.e-7\n"
    "FromSTEP.FixShape.FixSolidMode : 1\n"
    "FromSTEP.FixShape.FixShellMode : 1\n"
    "FromSTEP.FixShape.FixFaceMode : 1\n"
    "FromSTEP.FixShape.FixWireMode : 1\n"
    "FromSTEP.FixShape.FixEdgeCurvesMode : 1\n"
    "FromSTEP.FixShape.FixAddPCurveMode : 1\n"
    "FromSTEP.FixShape.FixFreeShellMode : 0\n"
    "FromSTEP.FixShape.FixFreeFaceMode : 0\n"
    "FromSTEP.FixShape.FixFreeWireMode : 0\n"
    "FromSTEP.FixShape.FixSameParameterMode : 0\n"
    "FromSTEP.FixShape.FixShellOrientationMode : 0\n"
    "FromSTEP.FixShape.CreateOpenSolidMode : 0\n"
    "FromSTEP.FixShape.FixFaceOrientationMode : 0\n"
    "FromSTEP.FixShape.FixOrientationMode : 0\n"
    "FromSTEP.FixShape.FixAddNaturalBoundMode : 0\n"
    "FromSTEP.FixShape.FixMissingSeamMode : 0\n"
    "FromSTEP.FixShape.FixSmallAreaWireMode : 0\n"
    "FromSTEP.FixShape.RemoveSmallAreaFaceMode : 0\n"
    "FromSTEP.FixShape.FixIntersectingWiresMode : 0\n"
    "FromSTEP.FixShape.FixLoopWiresMode : 0\n"
    "FromSTEP.FixShape.FixSplitFaceMode : 0\n"
    "FromSTEP.FixShape.AutoCorrectPrecisionMode : 0\n"
    "FromSTEP.FixShape.ModifyTopologyMode : 0\n"
    "FromSTEP.FixShape.ModifyGeometryMode : 0\n"
    "FromSTEP.FixShape.ClosedWireMode : 0\n"
    "FromSTEP.FixShape.PreferencePCurveMode : 0\n"
    "FromSTEP.FixShape.FixReorderMode : 0\n"
    "FromSTEP.FixShape.FixSmallMode : 0\n"
    "FromSTEP.FixShape.FixConnectedMode : 0\n"
    "FromSTEP.FixShape.FixDegeneratedMode : 0\n"
    "FromSTEP.FixShape.FixLackingMode : 0\n"
    "FromSTEP.FixShape.FixSelfIntersectionMode : 0\n"
    "FromSTEP.FixShape.RemoveLoopMode : 0\n"
    "FromSTEP.FixShape.FixReversed2dMode : 0\n"
    "FromSTEP.FixShape.FixRemovePCurveMode : 0\n"
    "FromSTEP.FixShape.FixRemoveCurve3dMode : 0\n"
    "FromSTEP.FixShape.FixAddCurve3dMode : 0\n"
    "FromSTEP.FixShape.FixSeamMode : 0\n"
    "FromSTEP.FixShape.FixShiftedMode : 0\n"
    "FromSTEP.FixShape.FixEdgeSameParameterMode : 0\n"
    "FromSTEP.FixShape.FixNotchedEdgesMode : 0\n"
    "FromSTEP.FixShape.FixTailMode : 0\n"
    "FromSTEP.FixShape.FixSelfIntersectingEdgeMode : 0\n"
    "FromSTEP.FixShape.FixIntersectingEdgesMode : 0\n"
    "FromSTEP.FixShape.FixNonAdjacentIntersectingEdgesMode : 0\n"
    "FromSTEP.FixShape.FixVertexPositionMode : 0\n"
    "FromSTEP.FixShape.FixVertexToleranceMode : 0\n";

// The reader's resource that runs no shape processing at all: what the file says is what the
// check sees.
constexpr const char* kUnprocessedResource =
    "ToSTEP.exec.op :\n"
    "FromSTEP.exec.op :\n";

// How the reader treats the shapes it reads: its full healing, the fixing operator with only the
// missing parameter curves added (kUnhealedResource), or nothing at all.
enum class Healing : std::uint8_t { full, pcurves_only, none };

struct ReadResult {
  std::string output;
  int status = 0;
};

inline ReadResult run(const std::string& command) {
  ReadResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"popen failed", -1};
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, got);
  r.status = pclose(pipe);
  return r;
}

// One block of the reader's output per file, between "begin NAME" and "end NAME".
inline std::string block_of(const std::string& output, const std::string& name) {
  const std::string begin = "begin " + name + "\n";
  const std::size_t from = output.find(begin);
  const std::size_t to = output.find("end " + name + "\n");
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  return output.substr(from + begin.size(), to - from - begin.size());
}

// The number after "LABEL" and a colon at the start of a line (blanks allowed around both).
inline std::optional<double> value_after(const std::string& block, const std::string& label) {
  for (const std::string& line : lines_of(block)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, label.size(), label) != 0) continue;
    std::size_t at = line.find_first_not_of(' ', start + label.size());
    if (at == std::string::npos || line[at] != ':') continue;
    at = line.find_first_not_of(' ', at + 1);
    if (at == std::string::npos) continue;
    try {
      return std::stod(line.substr(at));
    } catch (const std::exception&) {
      continue;
    }
  }
  return std::nullopt;
}

// Writes a script that reads every named file of `dir` ("NAME.step") and prints, between
// "begin NAME" and "end NAME", the shape check, the shape counts, the volume properties and the
// bounding box ("bounds: x0 y0 z0 x1 y1 z1"); runs the reader on it and returns its output.
// Without full healing the reader uses the resource of kUnhealedResource or
// kUnprocessedResource, kept in dir/raw.
inline ReadResult read_step_files(const std::filesystem::path& dir,
                                  const std::vector<std::string>& names, Healing healing) {
  std::filesystem::create_directories(dir / "raw");
  std::ofstream(dir / "raw" / "STEPRAW")
      << (healing == Healing::none ? kUnprocessedResource : kUnhealedResource);
  const char* script_name = healing == Healing::full           ? "check.tcl"
                            : healing == Healing::pcurves_only ? "check_raw.tcl"
                                                               : "check_none.tcl";
  const std::filesystem::path script = dir / script_name;
  {
    std::ofstream tcl(script);
    tcl << "pload MODELING DATAEXCHANGE\n";
    if (healing != Healing::full) tcl << "param read.step.resource.name STEPRAW\n";
    for (const std::string& name : names) {
      const std::string file = (dir / (name + ".step")).string();
      tcl << "puts \"begin " << name << "\"\n"
          << "if {[catch {testreadstep {" << file << "} s} err]} {puts \"read failed: $err\"}"
          << " else {\n"
          << "  if {[catch {puts [checkshape s]} err]} {puts \"checkshape failed: $err\"}\n"
          << "  if {[catch {puts [nbshapes s]} err]} {puts \"nbshapes failed: $err\"}\n"
          << "  if {[catch {puts [vprops s -full]} err]} {puts \"vprops failed: $err\"}\n"
          << "  if {[catch {puts \"bounds: [bounding s]\"} err]} {puts \"bounding failed: $err\"}\n"
          << "}\n"
          << "puts \"end " << name << "\"\n";
    }
    tcl << "exit\n";
  }
  const std::string command = "cd '" + dir.string() + "' && CSF_STEPRAWDefaults='" +
                              (dir / "raw").string() + "' " + kReader + " -b -f '" +
                              script.string() + "' 2>&1";
  return run(command);
}

inline ReadResult read_step_files(const std::filesystem::path& dir,
                                  const std::vector<std::string>& names, bool healing) {
  return read_step_files(dir, names, healing ? Healing::full : Healing::pcurves_only);
}

// The six numbers after "bounds:" in a block, or none.
inline std::optional<std::array<double, 6>> bounds_of(const std::string& block) {
  for (const std::string& line : lines_of(block)) {
    if (!line.starts_with("bounds:")) continue;
    std::array<double, 6> b{};
    std::size_t at = 7;
    try {
      for (double& v : b) {
        std::size_t used = 0;
        v = std::stod(line.substr(at), &used);
        at += used;
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return b;
  }
  return std::nullopt;
}

}  // namespace hv::step::internal
