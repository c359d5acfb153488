// Tests only: the part session over the real worker, the 40 × 20 × 10 mm part, and a host that
// draws the part panels as the workbench lays them out (the left side panel, the details area
// and the drawer's rows), recording the commands they run. The host runs in the headless twin
// of the window loop or in a real window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "client/worker_route.hpp"
#include "platform/check.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/panels/feature_panels.hpp"
#include "workbench/sketch/panels/panel_workbench.hpp"
#include "workbench/sketch/panels/part_panels.hpp"
#include "workbench/sketch/panels/sketch_panel.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/style.hpp"

namespace hv::panels::testing {

inline constexpr std::uint64_t kMm = 1'000'000;

// A session with the tag "s1" over the built worker's local route and no remote target.
inline session::Session worker_session() {
  auto route = client::start_local_worker_route(HV_WORKER, "local", std::chrono::seconds(30));
  HV_CHECK(route.has_value(), "the test's local route starts");
  auto store = client::AccountStore::session_only();
  auto started = session::Session::start(
      session::IdSource("s1"), std::move(*route),
      remote::build_remote_target(remote::NoRemote{}, store, std::chrono::seconds(30)), store);
  HV_CHECK(started.has_value(), "the test session starts");
  return std::move(*started);
}

// Ticks until nothing is outstanding (at most 30 seconds).
inline void settle(session::Session& s);

// A worker session whose local worker has answered its probe.
inline session::Session probed_session() {
  session::Session s = worker_session();
  settle(s);
  return s;
}

inline void settle(session::Session& s) {
  for (int i = 0; i < 30'000; ++i) {
    s.update(s.now_ms() + 1);
    if (!s.has_work_in_flight()) {
      s.update(s.now_ms() + 1);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the session did not settle";
}

// The plain 40 × 20 × 10 mm part at revision 1; its rebuild is queued.
inline void open_box(session::Session& s) {
  s.open_part(s.part().id, 1, sketch::simple_rectangle_content({40 * kMm}, {20 * kMm}, {10 * kMm}));
}

class PanelsHost : public desktop::WindowApp {
 public:
  explicit PanelsHost(session::Session& s) : session(s) {}

  session::Session& session;
  TreeItem selected;
  std::optional<ExtrudeCommandState> extrude;
  std::optional<sketch::SketchEditor> sketch_editor;
  std::optional<FeatureCommandState> feature;
  std::optional<FeatureRefusal> feature_refusal;
  std::vector<CommandId> ran;
  int remote_details_opened = 0;
  std::vector<std::string> status_notices;
  std::vector<std::uint32_t> focus_requests;
  int frame_requests = 0;
  ui::AccessibilityRegistry registry;
  ui::Palette palette = ui::make_palette(false);
  ui::Rect left{0, 0, 260, 420};
  ui::Rect details{0, 420, 260, 720};
  ui::Rect drawer{300, 0, 1100, 80};
  // Runs in the logic pass of every pass (the real window's script).
  std::function<void(desktop::WindowPass&)> script;

  void logic_pass(desktop::WindowPass& pass) override {
    if (script) script(pass);
  }

  void frame_pass(desktop::WindowPass& /*pass*/) override {
    registry.clear();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##panels-host", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    PanelWorkbench wb{session, selected, registry, palette};
    if (sketch_editor) wb.sketch_editor = &*sketch_editor;
    if (extrude) wb.extrude = &*extrude;
    if (feature) wb.feature = &*feature;
    wb.feature_refusal = feature_refusal;
    wb.replace_sketch = [this](sketch::PartSketch sk) -> std::optional<std::string> {
      const auto edit = session.edit(sketch::part_edit::ReplaceSketch{std::move(sk)});
      if (!edit) return sketch::part_edit_error_text(edit.error());
      return std::nullopt;
    };
    wb.run_command = [this](CommandId id) { ran.push_back(id); };
    wb.command_button = [this](CommandId id) { command_button(id); };
    wb.open_remote_job_details = [this] { ++remote_details_opened; };
    wb.show_status = [this](std::string text) { status_notices.push_back(std::move(text)); };
    wb.focus_widget = [this](std::uint32_t widget) { focus_requests.push_back(widget); };
    wb.request_frame = [this] { ++frame_requests; };
    const bool open = wb.open_command() != OpenPanelCommand::none;
    area("left", left, [&] {
      if (extrude) {
        extrude_properties_panel(wb, left);
      } else if (sketch_editor) {
        sketch_properties_panel(wb, left);
      } else if (feature) {
        feature_properties_panel(wb, left);
      } else {
        feature_tree_panel(wb, left);
      }
    });
    area("details", details, [&] { selection_details_panel(wb, details, open); });
    area("drawer", drawer, [&] {
      compute_status_rows(session, drawer, palette[ui::PaletteEntry::muted_text],
                          palette[ui::PaletteEntry::remote], registry);
    });
    ImGui::End();
  }

 private:
  static void area(const char* id, const ui::Rect& r, const std::function<void()>& body) {
    ImGui::SetCursorScreenPos(ImVec2(r.x0, r.y0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
    ImGui::BeginChild(id, ImVec2(r.width(), r.height()), true);
    ImGui::PopStyleVar();
    body();
    ImGui::EndChild();
  }

  void command_button(CommandId id) {
    const char* label = id == command::sketch             ? "Sketch"
                        : id == command::edit_sketch      ? "Edit Sketch"
                        : id == command::suppress_feature ? "Suppress/Unsuppress"
                        : id == command::delete_feature   ? "Delete Feature"
                        : id == command::roll_back        ? "Roll Back to Here"
                        : id == command::roll_forward     ? "Roll Forward"
                                                          : "Edit Feature";
    const bool clicked = ImGui::Button(label);
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    registry.record_control(
        {label, ui::ControlKind::button, {a.x, a.y, b.x, b.y}, true, false, {}});
    if (clicked) ran.push_back(id);
  }
};

// The headless twin of the window loop running one application, with pointer and key helpers.
class HeadlessInput {
 public:
  explicit HeadlessInput(desktop::WindowApp& app) : app_(app) { ui::apply_style(); }

  desktop::HeadlessWindow window;

  void frame() {
    window.advance_time(0.016);
    (void)window.run_pass(app_);
  }
  void click_at(float x, float y) {
    window.set_pointer(x, y);
    frame();
    window.set_mouse_button(0, true);
    frame();
    window.set_mouse_button(0, false);
    frame();
    frame();  // what the click changed, drawn
  }
  void press(ImGuiKey key) {
    window.set_key(key, true);
    frame();
    window.set_key(key, false);
    frame();
  }
  // Clicks into the text field at (x, y), selects its text and types `text` over it.
  void type_at(float x, float y, const char* text) {
    click_at(x, y);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    window.set_key(ImGuiKey_A, true);
    frame();
    window.set_key(ImGuiKey_A, false);
    io.KeyCtrl = false;
    frame();
    window.add_text(text);
    frame();
  }

 private:
  desktop::WindowApp& app_;
};

// The panels' host in the headless twin, its first frame drawn.
class HeadlessPanels : public HeadlessInput {
 public:
  explicit HeadlessPanels(session::Session& s) : HeadlessInput(host), host(s) { frame(); }

  PanelsHost host;

  [[nodiscard]] ui::ControlRecord control(std::string_view label) const {
    const auto c = host.registry.find(label);
    if (!c) ADD_FAILURE() << "no control " << label;
    return c.value_or(ui::ControlRecord{});
  }
  [[nodiscard]] bool has(std::string_view label) const {
    return host.registry.find(label).has_value();
  }
  void click(std::string_view label) {
    const ui::Rect r = control(label).rect;
    click_at((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  }
  // Types over the text of the field row `label` (its field starts after the 60-point label box).
  void type_into(std::string_view label, const char* text) {
    const ui::Rect r = control(label).rect;
    type_at(r.x0 + 60 + 40, (r.y0 + r.y1) / 2, text);
  }
};

}  // namespace hv::panels::testing
