/*
 * Checks a sketch against its limits, feeds it to a digest and solves its relations one axis at a
 * time. On each axis the points, numbered in ascending id order, and one extra ground node at
 * value 0 form a graph, and a relation becomes an equation between two nodes. An equation between
 * separate trees joins them; one inside a tree closes a loop that is either redundant or in
 * conflict. Walks over the finished forest then give the coordinates. The bounds check must pass
 * first, because the node lookup and the negated offsets rely on known ids and limited values.
 */
#include "compute/jobs/sketch_solve.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "curves/identifier.hpp"
#include "platform/check.hpp"

namespace hv::jobs {
namespace {

constexpr std::string_view kDomainTag = "hv1/sketch/";
constexpr std::string_view kSchemaTag = "xy-offset-nm-v1";

bool sketch_id_ok(std::string_view id) {
  return id.size() <= kSketchMaxIdBytes && curves::is_valid_id(id);
}

// Both ends are allowed, and the range is symmetric, so a value that passes can be negated without
// overflow.
bool in_range(std::int64_t v) { return v >= -curves::kNmLimit && v <= curves::kNmLimit; }

bool xy_in_range(const std::array<std::int64_t, 2>& xy) {
  return in_range(xy[0]) && in_range(xy[1]);
}

// Ids are ordered byte by byte with a proper prefix first, which is std::string_view's order.
template <typename T>
std::vector<const T*> sorted_by_id(const std::vector<T>& items) {
  // The pointers refer into the caller's list, which must outlive them unchanged. Elements with
  // equal ids come out in no defined order, so the result is fixed only for distinct ids.
  std::vector<const T*> sorted;
  sorted.reserve(items.size());
  for (const T& item : items) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(), [](const T* l, const T* r) {
    return std::string_view(l->id) < std::string_view(r->id);
  });
  return sorted;
}

// The distinct ids of a list in ascending order, and for each position of the list whether an
// earlier position holds the same id. Sorting once replaces a growing set of ids seen so far.
struct IdIndex {
  // Views of the ids in the indexed list, valid only while that list is unchanged.
  std::vector<std::string_view> sorted;
  std::vector<bool> repeated;

  bool contains(std::string_view id) const {
    return std::binary_search(sorted.begin(), sorted.end(), id);
  }
};

template <typename T>
IdIndex index_ids(const std::vector<T>& items) {
  std::vector<std::pair<std::string_view, std::size_t>> keyed;
  keyed.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keyed.emplace_back(items[i].id, i);
  // Equal ids are ordered by position, so the earliest holder comes first and stays unmarked. For
  // b, a, b the pairs sort to (a,1), (b,0), (b,2): only position 2 is marked, and the distinct ids
  // are a, b.
  std::sort(keyed.begin(), keyed.end());
  IdIndex index;
  index.repeated.assign(items.size(), false);
  index.sorted.reserve(items.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    if (i > 0 && keyed[i].first == keyed[i - 1].first) {
      index.repeated[keyed[i].second] = true;
    } else {
      index.sorted.push_back(keyed[i].first);
    }
  }
  return index;
}

// The length goes first so that neighbouring texts cannot run together: "ab" then "c" feeds other
// bytes than "a" then "bc".
void write_text(platform::Sha256& stream, std::string_view text) {
  stream.update_u64_le(text.size());
  stream.update(text);
}

std::uint8_t axis_byte(Axis axis) { return static_cast<std::uint8_t>(axis); }

std::size_t axis_index(Axis axis) { return axis == Axis::x ? 0 : 1; }

// |a - b| for any two 64-bit values; the difference always fits 64 unsigned bits.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
  // Unsigned subtraction wraps instead of overflowing: for a = -3 and b = 5, ub - ua gives 8.
  const auto ua = static_cast<std::uint64_t>(a);
  const auto ub = static_cast<std::uint64_t>(b);
  return a >= b ? ua - ub : ub - ua;
}

using WalkStack = std::vector<std::pair<std::size_t, std::int64_t>>;

constexpr std::size_t kNoStop = static_cast<std::size_t>(-1);

// The walk of `walk_offsets` into caller-owned buffers, so a solve allocates them once per axis.
// It may end as soon as it reaches `stop`: in a forest the path to a node, and so its value and
// its parent chain, do not depend on the order of the walk.
bool walk_into(const OffsetGraph& graph, std::size_t start, std::int64_t start_value,
               std::vector<Reach>& reach, WalkStack& stack, std::size_t stop = kNoStop) {
  HV_CHECK(start < graph.size(), "walk starts at a node of the graph");
  reach.assign(graph.size(), Reach{});
  // The start is its own parent and has no constraint; that null constraint is what ends the
  // tracing of a loop in solve_sketch.
  reach[start] = Reach{true, start_value, start, nullptr};
  stack.clear();
  stack.emplace_back(start, start_value);
  while (!stack.empty()) {
    const auto [node, value] = stack.back();
    stack.pop_back();
    for (const OffsetEdge& edge : graph[node]) {
      HV_CHECK(edge.neighbour < graph.size(), "offset edge names a node of the graph");
      // This also skips the edge back to the parent. An edge that closed a loop would be passed
      // over unchecked, so solve_sketch keeps such edges out of the graph.
      if (reach[edge.neighbour].reached) continue;
      std::int64_t next = 0;
      // False means only that a sum left the 64-bit range; the narrower coordinate limit is tested
      // by the caller.
      if (__builtin_add_overflow(value, edge.offset, &next)) return false;
      reach[edge.neighbour] = Reach{true, next, node, edge.constraint};
      if (edge.neighbour == stop) return true;
      stack.emplace_back(edge.neighbour, next);
    }
  }
  return true;
}

// One relation read as an equation on one axis: value(target) - value(start) = d.
struct Equation {
  // Points at the id inside the sketch, and edges and reach entries carry the same pointer on, so
  // the sketch must stay in place during the solve.
  const std::string* id;
  std::size_t start;
  std::size_t target;
  std::int64_t d;
};

// Maps point names to node numbers 0 to n - 1 by their sorted position; the ground takes the next
// number, n, and has no name.
class NodeNames {
 public:
  explicit NodeNames(const std::vector<const Point*>& sorted_points) {
    names_.reserve(sorted_points.size());
    for (const Point* p : sorted_points) names_.push_back(p->id);
  }

  std::size_t ground() const { return names_.size(); }

  std::size_t node(std::string_view name) const {
    const auto it = std::lower_bound(names_.begin(), names_.end(), name);
    HV_CHECK(it != names_.end() && *it == name, "sketch relation names a known point");
    return static_cast<std::size_t>(it - names_.begin());
  }

 private:
  std::vector<std::string_view> names_;  // ascending, so the node number is the position
};

// The equations `c` gives, appended to the list of each axis it applies on.
void add_equations(const Constraint& c, const NodeNames& nodes,
                   std::array<std::vector<Equation>, 2>& on) {
  const std::string* id = &c.id;
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Relation::Fixed>) {
          // A fixed coordinate is an offset from the ground, whose value is 0: at_nm = 7 reads as
          // value(point) - 0 = 7.
          on[axis_index(r.axis)].push_back({id, nodes.ground(), nodes.node(r.point), r.at_nm});
        } else if constexpr (std::is_same_v<R, Relation::Offset>) {
          on[axis_index(r.axis)].push_back({id, nodes.node(r.a), nodes.node(r.b), r.delta_nm});
        } else {
          // Equality is an offset of 0. The exclusions below put a horizontal relation on y only,
          // a vertical one on x only and a coincident one on both.
          const Equation eq{id, nodes.node(r.a), nodes.node(r.b), 0};
          if constexpr (!std::is_same_v<R, Relation::Horizontal>) on[0].push_back(eq);
          if constexpr (!std::is_same_v<R, Relation::Vertical>) on[1].push_back(eq);
        }
      },
      c.relation);
}

// The trees of the forest being built, so that a relation between two trees joins them without
// a walk; only a relation inside one tree needs the walk that traces its loop.
class Trees {
 public:
  void reset(std::size_t nodes) {
    root_.resize(nodes);
    for (std::size_t i = 0; i < nodes; ++i) root_[i] = i;
  }
  // Gives the root of the tree that holds n, and shortens the path on the way by pointing visited
  // nodes at their grandparents.
  std::size_t find(std::size_t n) {
    while (root_[n] != n) n = root_[n] = root_[root_[n]];
    return n;
  }
  void join(std::size_t a, std::size_t b) { root_[find(a)] = find(b); }

 private:
  std::vector<std::size_t> root_;
};

}  // namespace

// The first fault found decides the verdict, in the order list sizes, points, drag, constraints.
// Within a list the elements are taken as they stand, so with several faults the verdict can
// depend on the list order.
std::optional<profiles::JobError> check_sketch_bounds(const Sketch& sketch) {
  if (sketch.points.empty() || sketch.points.size() > kSketchMaxPoints)
    return profiles::JobError::bounds;
  if (sketch.constraints.size() > kSketchMaxConstraints) return profiles::JobError::bounds;

  const IdIndex points = index_ids(sketch.points);
  for (std::size_t i = 0; i < sketch.points.size(); ++i) {
    const Point& p = sketch.points[i];
    if (!sketch_id_ok(p.id)) return profiles::JobError::identity;
    if (points.repeated[i]) return profiles::JobError::identity;
    if (!xy_in_range(p.xy_nm)) return profiles::JobError::bounds;
  }
  const auto known = [&](const std::string& id) { return points.contains(id); };

  if (sketch.drag) {
    if (!known(sketch.drag->point)) return profiles::JobError::identity;
    if (!xy_in_range(sketch.drag->xy_nm)) return profiles::JobError::bounds;
  }

  const IdIndex constraints = index_ids(sketch.constraints);
  for (std::size_t i = 0; i < sketch.constraints.size(); ++i) {
    const Constraint& c = sketch.constraints[i];
    if (!sketch_id_ok(c.id)) return profiles::JobError::identity;
    // Points and constraints share one set of ids, so an id in a solution names one thing only.
    if (known(c.id)) return profiles::JobError::identity;
    if (constraints.repeated[i]) return profiles::JobError::identity;
    const std::optional<profiles::JobError> relation = std::visit(
        [&](const auto& r) -> std::optional<profiles::JobError> {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, Relation::Fixed>) {
            if (!known(r.point)) return profiles::JobError::identity;
            if (!in_range(r.at_nm)) return profiles::JobError::bounds;
          } else if constexpr (std::is_same_v<R, Relation::Offset>) {
            if (!known(r.a) || !known(r.b)) return profiles::JobError::identity;
            if (!in_range(r.delta_nm)) return profiles::JobError::bounds;
          } else {
            // Naming the same point twice is accepted here; the solve treats it as a loop of one
            // relation.
            if (!known(r.a) || !known(r.b)) return profiles::JobError::identity;
          }
          return std::nullopt;
        },
        c.relation);
    if (relation) return relation;
  }
  return std::nullopt;
}

// Sorting by id keeps the list order out of the digest, while the counts mark where each list
// ends. Nothing is checked here, so the digest is well defined only for a sketch with distinct
// ids.
void hash_sketch(const Sketch& sketch, platform::Sha256& stream) {
  stream.update(kDomainTag);
  stream.update(kSchemaTag);

  stream.update_u64_le(sketch.points.size());
  for (const Point* p : sorted_by_id(sketch.points)) {
    write_text(stream, p->id);
    stream.update_i64_le(p->xy_nm[0]);
    stream.update_i64_le(p->xy_nm[1]);
  }

  stream.update_u64_le(sketch.constraints.size());
  for (const Constraint* c : sorted_by_id(sketch.constraints)) {
    write_text(stream, c->id);
    // The kind is the alternative's index in Relation, so reordering those alternatives would
    // change the digests.
    stream.update_u8(static_cast<std::uint8_t>(c->relation.index()));
    std::visit(
        [&](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, Relation::Fixed>) {
            stream.update_u8(axis_byte(r.axis));
            write_text(stream, r.point);
            stream.update_i64_le(r.at_nm);
          } else if constexpr (std::is_same_v<R, Relation::Offset>) {
            stream.update_u8(axis_byte(r.axis));
            write_text(stream, r.a);
            write_text(stream, r.b);
            stream.update_i64_le(r.delta_nm);
          } else {
            write_text(stream, r.a);
            write_text(stream, r.b);
          }
        },
        c->relation);
  }

  if (!sketch.drag) {
    // One byte tells whether a drag follows, so a sketch without a drag differs from one dragged
    // to the origin.
    stream.update_u8(0);
  } else {
    stream.update_u8(1);
    write_text(stream, sketch.drag->point);
    stream.update_i64_le(sketch.drag->xy_nm[0]);
    stream.update_i64_le(sketch.drag->xy_nm[1]);
  }
}

std::expected<std::vector<Reach>, profiles::JobError> walk_offsets(const OffsetGraph& graph,
                                                                   std::size_t start,
                                                                   std::int64_t start_value) {
  std::vector<Reach> reach;
  WalkStack stack;
  // Nodes outside the start's tree are no failure: they come back with `reached` unset.
  if (!walk_into(graph, start, start_value, reach, stack))
    return std::unexpected(profiles::JobError::bounds);
  return reach;
}

std::expected<Solution, profiles::JobError> solve_sketch(const Sketch& sketch) {
  if (const std::optional<profiles::JobError> refused = check_sketch_bounds(sketch)) {
    return std::unexpected(*refused);
  }

  const std::vector<const Point*> points = sorted_by_id(sketch.points);
  const std::vector<const Constraint*> constraints = sorted_by_id(sketch.constraints);
  const NodeNames nodes(points);
  const std::size_t ground = nodes.ground();
  const std::size_t drag_node = sketch.drag ? nodes.node(sketch.drag->point) : ground;

  std::vector<Point> solved;
  solved.reserve(points.size());
  // Copies in id order, which is also the node order, so solved[n] belongs to node n. Both
  // coordinates are overwritten below.
  for (const Point* p : points) solved.push_back(*p);

  std::vector<Cycle> cycles;
  std::vector<Cycle> redundant;
  std::vector<Freedom> free;
  std::optional<Solution::OutOfRange> out_of_range;

  std::array<std::vector<Equation>, 2> equations;
  for (const Constraint* c : constraints) add_equations(*c, nodes, equations);

  OffsetGraph graph;
  Trees trees;
  std::vector<Reach> reach;
  WalkStack stack;
  std::vector<bool> settled;
  std::vector<std::pair<std::size_t, std::int64_t>> starts;
  for (const Axis axis : {Axis::x, Axis::y}) {
    const std::size_t k = axis_index(axis);
    graph.assign(ground + 1, {});
    trees.reset(ground + 1);

    // Relations in ascending id order: each either joins two trees or closes a loop.
    for (const Equation& eq : equations[k]) {
      if (trees.find(eq.start) != trees.find(eq.target)) {
        trees.join(eq.start, eq.target);
        graph[eq.start].push_back(OffsetEdge{eq.id, eq.target, eq.d});
        // The same relation walked backwards changes sign. A relation that closes a loop gets no
        // edge, which keeps the graph a forest.
        graph[eq.target].push_back(OffsetEdge{eq.id, eq.start, -eq.d});
        continue;
      }
      // Starting from 0 makes the target's value the offset that the tree already implies between
      // the two nodes.
      if (!walk_into(graph, eq.start, 0, reach, stack, eq.target)) {
        return std::unexpected(profiles::JobError::bounds);
      }
      HV_CHECK(reach[eq.target].reached, "a relation inside one tree reaches its target");
      // With a to b = 10 and b to c = 5 in the tree, a new a to c = 12 meets 15: the discrepancy
      // is 3, a conflict. With 15 it is 0, and the relation is redundant.
      Cycle loop{axis, {*eq.id}, distance(eq.d, reach[eq.target].value)};
      // Climbs from the target to the start and collects the relations on the path. When both are
      // the same node nothing is collected, and the loop holds its own relation alone.
      for (std::size_t n = eq.target; reach[n].constraint != nullptr; n = reach[n].parent) {
        loop.constraints.push_back(*reach[n].constraint);
      }
      std::sort(loop.constraints.begin(), loop.constraints.end());
      (loop.discrepancy_nm > 0 ? cycles : redundant).push_back(std::move(loop));
    }

    // Values: the ground's tree first, then the drag point's, then each remaining tree from its
    // lowest id, so every free group has one well-defined anchor.
    starts.clear();
    starts.emplace_back(ground, 0);
    // A drag moves its tree only if that tree is not tied to the ground: a point fixed at 7 and
    // dragged to 20 stays at 7.
    if (sketch.drag) starts.emplace_back(drag_node, sketch.drag->xy_nm[k]);
    // A tree without ground or drag keeps its lowest-id point where it was, and its other points
    // follow by their offsets.
    for (std::size_t n = 0; n < ground; ++n) starts.emplace_back(n, points[n]->xy_nm[k]);
    settled.assign(ground + 1, false);
    for (const auto& [start, value] : starts) {
      if (settled[start]) continue;
      settled[start] = true;
      if (!walk_into(graph, start, value, reach, stack))
        return std::unexpected(profiles::JobError::bounds);
      Freedom group{axis, start == ground ? std::string() : points[start]->id, {}};
      for (std::size_t n = 0; n < ground; ++n) {
        if (!reach[n].reached) continue;
        settled[n] = true;
        // Only the first point out of range is kept: x before y, then by the order of the starts,
        // then by id.
        if (!in_range(reach[n].value) && !out_of_range) {
          out_of_range = Solution::OutOfRange{points[n]->id, axis};
        }
        solved[n].xy_nm[k] = reach[n].value;
        group.points.push_back(points[n]->id);
      }
      // A point without relations on this axis forms a group of its own; points tied to the ground
      // belong to no free group.
      if (start != ground) free.push_back(std::move(group));
    }
  }

  // Conflicts are reported ahead of a point out of range, and only after both axes are done, so
  // the list covers x and y. An overflow in a walk has already returned `bounds` before this.
  if (!cycles.empty()) {
    return Solution{Solution::Conflict{std::move(cycles), std::move(redundant)}};
  }
  if (out_of_range) return Solution{std::move(*out_of_range)};
  return Solution{Solution::Solved{std::move(solved), std::move(free), std::move(redundant)}};
}

}  // namespace hv::jobs
