// The outline guard: whether a changed sketch keeps the outline of the part that the sketches
// before it had, so that an edit never silently turns the outline into a hole or leaves several
// loops sharing the outline's box.
//
// `resolve_outline` answers an acceptance, possibly with a notice to show, or a `SolverError`
// (outline_and_hole or exact_box) for the caller to wrap as `SketchError` `Refused`. It never
// changes a sketch and keeps nothing between calls; the earlier sketches' loops are derived only
// as far as the walk back reaches.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// Accepted, with the notice text when the outline had to be chosen; or refused.
using OutlineVerdict = std::expected<std::optional<std::string>, SolverError>;

using LoopEdgeSet = std::set<LoopEdge>;

// The ordered edge set of each loop, in the order of the list.
[[nodiscard]] std::vector<LoopEdgeSet> loop_edge_sets(const std::vector<SketchLoop>& loops);

// A loop of one rectangle or one circle by that entity's name (R4, C5); any other loop "the
// loop " and its edges' distinct entities by increasing number, at most eight named
// ("the loop L1, L2, L3 and L4").
[[nodiscard]] std::string outline_loop_name(const PartSketch& sketch, const LoopMembers& loop);

// The loops, in loop order, whose box encloses every loop's box: none, one or several.
[[nodiscard]] std::vector<LoopMembers> outer_loop_of(const PartSketch& sketch);

// The index of the first loop whose edge set shares an edge with `edges`, or none.
[[nodiscard]] std::optional<std::size_t> loop_sharing_edges(std::span<const LoopEdgeSet> loops,
                                                            const LoopEdgeSet& edges);

// `sketch` is the sketch after the change, `earlier` the sketches before it, most recent first.
// With `stays_open` a refusal's sentence ends " The sketch stays open with your changes.".
[[nodiscard]] OutlineVerdict resolve_outline(const PartSketch& sketch,
                                             std::span<const PartSketch* const> earlier,
                                             bool stays_open);

// The sketch editor's form: the working sketch before the command, the undo snapshots (held
// oldest first) from the most recent, the sketch as opened, then the part's history sketches
// (held most recent first). Refusals do not say that the sketch stays open.
[[nodiscard]] OutlineVerdict resolve_outline_in_editor(const PartSketch& sketch,
                                                       const PartSketch& before,
                                                       std::span<const PartSketch> undo,
                                                       const PartSketch& opened,
                                                       std::span<const PartSketch> history);

// The part-level form: the part's sketch before the edit, then its history sketches, most
// recent first.
[[nodiscard]] OutlineVerdict resolve_outline_for_part(const PartSketch& sketch,
                                                      const PartSketch& before,
                                                      std::span<const PartSketch* const> history,
                                                      bool stays_open);

// The snapshot-list form: editor snapshots (held oldest first) from the most recent, then the
// part's history sketches, most recent first.
[[nodiscard]] OutlineVerdict resolve_outline_from_snapshots(
    const PartSketch& sketch, std::span<const PartSketch> snapshots,
    std::span<const PartSketch* const> history, bool stays_open);

// True when fewer than two sketches are given, or when each sketch from the second on is
// accepted in the snapshot-list form against the sketches before it; `history` is handed on.
[[nodiscard]] bool sketches_resolve_in_order(std::span<const PartSketch> sketches,
                                             std::span<const PartSketch* const> history);

// What the outline guard keeps of a line of earlier sketches, so that a history may drop its
// oldest steps and a command need not read every earlier sketch again. Each sketch is read once,
// when it joins the trail: its loops' edge sets (shared with the neighbours that have the same
// loops, which every later sketch meets alike) and its outline when it has a single one. Each
// run of neighbours with the same loops knows the nearest sketch in it with a single outline (or
// that there is none) and the first older sketch with other loops, so `resolve` reads one
// sketch per run where resolve_outline reads them all, and answers exactly as resolve_outline
// over the same sketches, most recent first. A trail is a value: copies share what they hold.
class OutlineTrail {
 public:
  // No earlier sketch.
  OutlineTrail() = default;

  // This trail with `sketch` as its most recent sketch.
  [[nodiscard]] OutlineTrail with(const PartSketch& sketch) const;
  // This trail without its most recent sketch; an empty trail stays empty.
  [[nodiscard]] OutlineTrail without_latest() const;
  [[nodiscard]] bool empty() const { return !latest_; }

  // resolve_outline(sketch, the trail's sketches most recent first, stays_open).
  [[nodiscard]] OutlineVerdict resolve(const PartSketch& sketch, bool stays_open) const;

 private:
  struct Node;
  explicit OutlineTrail(std::shared_ptr<const Node> latest) : latest_(std::move(latest)) {}
  std::shared_ptr<const Node> latest_;
};

// The trail of `earlier`, given most recent first.
[[nodiscard]] OutlineTrail outline_trail(std::span<const PartSketch* const> earlier);

}  // namespace hv::sketch
