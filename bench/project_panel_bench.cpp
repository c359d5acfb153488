// One headless frame of the Project panel on the Tree tab of an 8192-component project whose
// assemblies hold 65,536 child references, beside a frame of plain Dear ImGui selectable rows,
// one per row of the panel's list, in the same run. The panel walks the head model's tree every
// frame and formats and draws only the cards of one page.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "project/records/queries.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/ui/style.hpp"

namespace bench_project_panel {

namespace co = hv::collaboration;
namespace pr = hv::records;

// The sizes make both totals exact: 1 root + 128 groups + 8063 parts = 8192 components, and 128
// references from the root + 128 × 511 from the groups = 65,536.
constexpr std::size_t kGroups = 128;
constexpr std::size_t kParts = 8192 - 1 - kGroups;
constexpr std::size_t kPerGroup = (65536 - kGroups) / kGroups;  // 511

// A root over 128 groups, each naming 511 of the 8063 parts (each part shared by about eight).
pr::Model big_model() {
  pr::Model m;
  m.root = "root";
  pr::Shape::Assembly root;
  std::vector<pr::Component> groups;
  for (std::size_t g = 0; g < kGroups; ++g) {
    pr::Shape::Assembly group;
    for (std::size_t i = 0; i < kPerGroup; ++i) {
      // Each group starts 63 parts after the one before and wraps at the end: group 127 starts at
      // part 8001 and runs on to part 448. A run of 511 is shorter than kParts, so no group names
      // a part twice.
      group.children.push_back(fmt::format("part-{:05}", (g * 63 + i) % kParts));
    }
    root.children.push_back(fmt::format("group-{:03}", g));
    groups.push_back({root.children.back(), group});
  }
  m.components.push_back({"root", root});
  for (auto& g : groups) m.components.push_back(std::move(g));
  for (std::size_t i = 0; i < kParts; ++i) {
    const auto u = static_cast<std::uint32_t>(i);
    m.components.push_back(
        {fmt::format("part-{:05}", i), i % 2 == 0 ? pr::Shape{pr::Shape::Plate{40000, 30000, 8000, 8100 + u}}
                                                  : pr::Shape{pr::Shape::Pin{8000, 20000 + u}}});
  }
  return m;
}

// Runs one callback per frame inside a fixed host window and child, so the panel and the plain
// rows are drawn in the same setting. `draw` must be set before a pass, since calling an empty
// std::function throws.
struct Frames : hv::desktop::WindowApp {
  std::function<void()> draw;
  void logic_pass(hv::desktop::WindowPass&) override {}
  void frame_pass(hv::desktop::WindowPass&) override {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos({0, 100});
    ImGui::BeginChild("project", {232, 592}, false, ImGuiWindowFlags_NoScrollbar);
    draw();
    // ImGui needs EndChild and End whatever BeginChild and Begin returned, so both results are
    // ignored.
    ImGui::EndChild();
    ImGui::End();
  }
};

void BM_ProjectPanel_TreeTab8192Components(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  hv::ui::apply_style();
  // The other ends of both channels stay in this function unused: no service answers, and the view
  // is assigned by hand below.
  auto requests = hv::platform::make_channel<co::CollabRequest>();
  auto replies = hv::platform::make_channel<co::CollabResult>();
  co::CollabUi collab("owner", "/srv/projects/big",
                      co::CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver)));
  const pr::Model model = big_model();
  collab.view = co::ProjectView{
      {{std::string(64, 'a'), {std::nullopt, "owner", pr::Action::Create{"big"}, model}}}, {}};
  const std::size_t list_rows = pr::component_tree_rows(model).size();
  co::ProjectScreenState screen;
  hv::ui::AccessibilityRegistry registry;
  const hv::ui::Palette palette = hv::ui::make_palette(false);
  // Matches the child opened in frame_pass, which starts at y 100 and is 592 high, so it ends at
  // 692.
  const hv::ui::Rect panel{0, 100, 232, 692};
  Frames app;
  const auto frame = [&](std::function<void()> draw) {
    app.draw = std::move(draw);
    window.advance_time(1.0 / 60);
    window.run_pass(app);
    benchmark::DoNotOptimize(window.draw_data());
  };
  const auto panel_frame = [&] {
    frame([&] {
      // Starts each panel frame with an empty registry, so the card count at the end covers one
      // frame and not the sum of all.
      registry.clear();
      co::ProjectPanelContext ctx{screen, collab, registry, palette, true, {}, {}, {}, {}};
      co::project_panel(ctx, panel);
    });
  };
  const auto plain_frame = [&] {
    frame([&] {
      for (std::size_t i = 0; i < list_rows; ++i) {
        // The rows share one label, so each needs its own pushed id or ImGui would take them for
        // the same item.
        ImGui::PushID(static_cast<int>(i));
        (void)ImGui::Selectable("row", false, 0, {0, 40});
        ImGui::PopID();
      }
    });
  };
  // One untimed frame first, so that creating the ImGui windows stays out of the measurement.
  panel_frame();
  hv::bench::time_beside(state, panel_frame, plain_frame);
  state.counters["list_rows"] = static_cast<double>(list_rows);
  // The registry still holds the last panel frame, since the plain frames do not touch it.
  std::size_t cards = 0;
  for (const auto& c : registry.controls()) cards += c.kind == hv::ui::ControlKind::selectable ? 1 : 0;
  state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(BM_ProjectPanel_TreeTab8192Components)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace bench_project_panel
