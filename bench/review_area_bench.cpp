// One headless frame of the Project review area with a combined review of 32 returns on screen
// whose candidate has 8192 components, beside a frame that draws the same table cells as plain
// Dear ImGui text lines in the same run. The ratio is what the tables, frames, registry entries
// and the area's own texts add to drawing the cells.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "project/records/queries.hpp"
#include "workbench/collaboration/project_rows.hpp"
#include "workbench/collaboration/review_area.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/style.hpp"

namespace bench_review_area {

namespace co = hv::collaboration;
namespace pr = hv::records;

constexpr std::size_t kComponents = 8192;
constexpr std::size_t kReturns = 32;

// A root over 8191 parts, plates, pins and blocks in turn.
pr::Model candidate() {
  // The root's child list is filled in the same loop that adds the parts, so the root is inserted
  // last, at the front. With it the model reaches 8192 components.
  pr::Model m;
  m.root = "root";
  pr::Shape::Assembly root;
  for (std::size_t i = 1; i < kComponents; ++i) {
    const std::string id = fmt::format("part-{:05}", i);
    const auto u = static_cast<std::uint32_t>(i);
    root.children.push_back(id);
    // The figure with u differs from part to part, so parts of one kind don't share a shape:
    // part-00001 is a plate ending in 8101, part-00002 a pin of length 20002.
    m.components.push_back({id, i % 3 == 0   ? pr::Shape{pr::Shape::Block{10000 + u, 20000, 5000}}
                                : i % 3 == 1 ? pr::Shape{pr::Shape::Plate{40000, 30000, 8000, 8100 + u}}
                                             : pr::Shape{pr::Shape::Pin{8000, 20000 + u}}});
  }
  m.components.insert(m.components.begin(), {"root", root});
  return m;
}

// 32 returns, each changing the diameter of one pin.
co::ReviewView combined_review() {
  // The same ids, assignees, parts and paths go into several lists of the view, so its tables
  // describe one consistent review.
  co::ReviewView view;
  pr::Action::MergeSet set;
  for (std::size_t i = 0; i < kReturns; ++i) {
    // The id is 32 hex digits with leading zeros. Counting from i + 1 keeps the first one from
    // being zero.
    const std::string id = fmt::format("{:032x}", i + 1);
    // 3 * i + 2 picks numbers that leave 2 when divided by 3, which are the pins of the candidate:
    // part-00002 for i = 0, part-00095 for i = 31.
    const std::string part = fmt::format("part-{:05}", 3 * i + 2);
    const std::string path = fmt::format("/w/returns/ret-{:02}.json", i);
    view.returns.push_back({id, fmt::format("agent-{}", i), {part}, {part}, path});
    view.files.push_back(path);
    view.changes.push_back({part, pr::Shape::Pin{8000, 20000}, pr::Shape::Pin{8000, 20000},
                            pr::Shape::Pin{8000 + static_cast<std::uint32_t>(i), 20000}});
    // 8000 is the pin's diameter and 8101 the last figure of plate part-00001, 8100 + 1, so the
    // row agrees with the candidate.
    view.result_interfaces.push_back({{part, "part-00001", 100}, 8000, 8101});
    pr::Contribution c;
    c.assignment.id = id;
    c.assignment.assignee = fmt::format("agent-{}", i);
    c.proposal = std::string(64, 'e');
    c.changed_parts = {part};
    set.returns.push_back(c);
  }
  view.head = std::string(64, 'a');
  view.reviewer = "owner";
  view.ticket = std::string(64, 'b');
  view.library = "no library parts are used";
  view.candidate = candidate();
  view.kind = co::review_kinds::Combined{};
  // The selection names the same files as the view, and the benchmark later copies it into the
  // interface's own selection.
  view.selection = co::selections::Combined{view.files};
  view.action = set;
  return view;
}

// The cells of the area's tables, row by row.
std::vector<std::string> cells_of(const co::ReviewView& view) {
  // Rows are flattened into one list because the plain frame draws one line of text per cell. The
  // candidate is read without a test, so the view must have one.
  std::vector<std::string> cells;
  const auto add = [&](const std::vector<co::TableRow>& rows) {
    for (const auto& row : rows) cells.insert(cells.end(), row.begin(), row.end());
  };
  add(co::member_rows(view.action));
  add(co::review_changed_rows(view));
  add(co::interface_rows(view.result_interfaces));
  const auto tree = pr::component_tree_rows(*view.candidate);
  add(co::definition_table_rows(tree, view.candidate->components));
  return cells;
}

// Draws either the review area or the plain lines in the same host window, chosen by `plain`
// before each pass. `collab` and `cells` are borrowed and start as null; both must be set before
// the first frame of their kind and outlive the last.
struct App : hv::desktop::WindowApp {
  bool plain = false;
  co::CollabUi* collab = nullptr;
  co::ProjectScreenState screen;
  hv::ui::AccessibilityRegistry registry;
  hv::ui::Palette palette = hv::ui::make_palette(false);
  const std::vector<std::string>* cells = nullptr;

  void logic_pass(hv::desktop::WindowPass&) override {}
  void frame_pass(hv::desktop::WindowPass&) override {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // The host window covers the whole display without a title bar, so both kinds of frame have
    // the same room.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    if (plain) {
      // Passing both ends of the text skips format parsing, so a percent sign in a cell is drawn
      // as it stands.
      for (const std::string& cell : *cells) ImGui::TextUnformatted(cell.data(), cell.data() + cell.size());
    } else {
      // Clearing here limits the registry to one frame's entries. A plain frame leaves it alone,
      // so the entries of the last area frame can still be counted after the timing.
      registry.clear();
      co::project_review_screen({*collab, screen, registry, palette, std::chrono::steady_clock::now()},
                                hv::ui::Rect{0, 0, size.x, size.y});
    }
    ImGui::End();
  }
};

void BM_ReviewArea_Combined32Returns8192ComponentCandidateVersusPlainText(benchmark::State& state) {
  hv::desktop::HeadlessWindow window(1280, 720);
  hv::ui::apply_style();
  // Only one end of each channel moves into the interface. The other ends stay in these locals
  // until the benchmark ends, and no reply is sent through them.
  auto requests = hv::platform::make_channel<co::CollabRequest>();
  auto replies = hv::platform::make_channel<co::CollabResult>();
  co::CollabUi collab("owner", "/w/project",
                      co::CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver)));
  collab.review = combined_review();
  collab.selection = collab.review->selection;
  const std::vector<std::string> cells = cells_of(*collab.review);
  App app;
  app.collab = &collab;
  app.cells = &cells;
  // Each frame moves the window's clock on by a sixtieth of a second, whichever kind is drawn.
  const auto frame = [&](bool plain) {
    app.plain = plain;
    window.advance_time(1.0 / 60);
    window.run_pass(app);
    benchmark::DoNotOptimize(window.draw_data());
  };
  // One frame of each kind runs before the timing, so first-frame work does not count against
  // either side.
  frame(false);
  frame(true);
  hv::bench::time_beside(state, [&] { frame(false); }, [&] { frame(true); });
  state.counters["cells"] = static_cast<double>(cells.size());
  state.counters["entries"] = static_cast<double>(app.registry.controls().size());
}
// With manual time the library takes the durations handed to it, not its own clock, which would
// take in both kinds of frame.
BENCHMARK(BM_ReviewArea_Combined32Returns8192ComponentCandidateVersusPlainText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace bench_review_area
