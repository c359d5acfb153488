#include "workbench/collaboration/exchange_panel.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "project/exchange/exchange_link.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/exchange_requests.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/collaboration/testing/frame_script.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"
#include "workbench/session/remote/exchange_ssh.hpp"
#include "workbench/ui/short_id.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::collaboration {
namespace {

using internal::describe;
using internal::hinge_model;
using internal::model_file_text;
using internal::ScratchFolder;
using internal::write_file;

// The Project panel in a headless window over the real service, as project_panel_test.cpp
// draws it, with the exchange page's Browse buttons recording the field asked for.
struct ExchangeFrames : internal::CollabFrames {
  ui::Rect panel{0, 100, 232, 692};
  std::vector<ExchangeField> browsed;

  explicit ExchangeFrames(std::optional<std::string> project)
      : CollabFrames(Real{}, "owner", std::move(project)) {}

  void frame_pass(desktop::WindowPass&) override {
    registry.clear();
    ProjectPanelContext ctx{screen,  *collab, registry, palette, true, [](std::uint8_t) { return true; },
                            [] {},   {},      [this](ExchangeField f) { browsed.push_back(f); }};
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    region(panel, [&] { project_panel(ctx, panel); });
    ImGui::End();
  }
  // The padded child area the window's layout opens for the "project" region.
  static void region(const ui::Rect& r, const std::function<void()>& draw) {
    ImGui::SetCursorScreenPos({r.x0, r.y0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10, 8});
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("project", {r.width(), r.height()}, true,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    draw();
    ImGui::EndChild();
  }

  [[nodiscard]] bool shows(std::string_view label) const { return registry.find(label).has_value(); }
  void type_into(std::string_view field, const std::string& text) {
    click(field);
    window.add_text(text.c_str());
    pass();
  }
  void load() {
    ASSERT_TRUE(collab->request_load());
    settle();
    ASSERT_TRUE(collab->view.has_value()) << collab->load_error.value_or("");
  }
};

// Projects made through the service: created from the hinge model, and given later revisions by
// an assignment of the pin, its return with another diameter and the approval.
struct Projects {
  ScratchFolder t;
  std::string model = t.at("model.json");
  std::string exchange = t.at("exchange.git");

  Projects() { write_file(model, model_file_text(hinge_model())); }

  [[nodiscard]] std::string create(std::string_view name) const {
    const std::string folder = t.at(name);
    EXPECT_EQ(describe(CollabService{"owner", folder}.handle(requests::Create{model})), "Created");
    return folder;
  }
  // A new revision with the pin at `diameter_um` (from `from_um`).
  void add_revision(const std::string& folder, int from_um, int diameter_um) const {
    const CollabService service{"owner", folder};
    const std::string work = t.at(fmt::format("w{}.json", diameter_um));
    const std::string back = t.at(fmt::format("r{}.json", diameter_um));
    const auto assigned = service.handle(requests::Assign{"agent-1", {"pin"}, work, false});
    ASSERT_TRUE(assigned.has_value()) << describe(assigned);
    const std::string id = std::get<replies::Assigned>(*assigned).packet.assignment.id;
    internal::write_edited_copy(work, fmt::format("\"diameter_um\": {}", from_um),
                                fmt::format("\"diameter_um\": {}", diameter_um), back);
    const auto reviewed = service.handle(requests::Review{id, back});
    ASSERT_TRUE(reviewed.has_value()) << describe(reviewed);
    const auto approved =
        service.handle(requests::Approve{std::get<replies::Reviewed>(*reviewed).view});
    ASSERT_TRUE(approved.has_value()) << describe(approved);
  }
  // Plan and publish through the service.
  void publish(const std::string& folder) const {
    const CollabService service{"owner", folder};
    const exchange::ExchangeLink link{exchange, {}, {}};
    const auto planned = service.handle(requests::PlanPublication{link});
    ASSERT_TRUE(planned.has_value()) << describe(planned);
    const auto published = service.handle(
        requests::Publish{link, std::get<replies::PublicationPlanned>(*planned).plan.digest});
    ASSERT_TRUE(published.has_value()) << describe(published);
  }
  [[nodiscard]] static std::vector<std::string> ids(const std::string& folder) {
    std::vector<std::string> out;
    auto revisions = workflow::ProjectStore(folder).snapshots();
    if (revisions) {
      for (const records::Revision& r : *revisions) out.push_back(r.id);
    }
    return out;
  }
  [[nodiscard]] std::string fsck() const {
    auto out = internal::command_output(
        fmt::format("git --git-dir={} fsck --full 2>&1", internal::shell_quoted(exchange)));
    return out ? *out : std::string("<git did not run>");
  }
};

TEST(ExchangePanel, PublishesThroughThePlanStepAndRemembersTheExchange) {
  Projects p;
  const std::string folder = p.create("project");
  ExchangeFrames f(folder);
  f.load();
  EXPECT_TRUE(f.shows(kNoExchangeYet));
  // Without a remembered exchange there is nothing to bring in or check.
  ASSERT_TRUE(f.registry.find(kBringInCaption).has_value());
  EXPECT_FALSE(f.registry.find(kBringInCaption)->enabled);
  EXPECT_FALSE(f.registry.find(kCheckExchangeCaption)->enabled);

  f.click(kPublishCaption);
  ASSERT_TRUE(f.shows(kExchangeLocationName));
  EXPECT_FALSE(f.registry.find(kPlanCaption)->enabled);  // nothing typed yet
  f.click(choose_name(ExchangeField::location));
  EXPECT_EQ(f.browsed, std::vector<ExchangeField>{ExchangeField::location});
  f.type_into(kExchangeLocationName, p.exchange);
  EXPECT_FALSE(f.shows(kIdentityFileName));  // a folder needs no ssh settings
  f.click(kPlanCaption);
  f.settle();
  ASSERT_TRUE(f.collab->publication_plan.has_value()) << f.collab->status.value_or("");
  const std::string head = Projects::ids(folder).back();
  for (const std::string& line :
       {fmt::format("1 revision to {}", p.exchange), fmt::format("Local head {}", ui::short_id(head)),
        std::string("Exchange tip: none yet, a new exchange"), std::string("Actors: owner")}) {
    EXPECT_TRUE(f.shows(line)) << line;
  }
  EXPECT_FALSE(std::filesystem::exists(p.exchange));  // planning writes nothing

  f.click(kConfirmPublishCaption);
  f.settle();  // Publish, then the Load it asks for
  f.settle();
  const std::string published = fmt::format("Published 1 revision to {}; its tip is ", p.exchange);
  ASSERT_TRUE(f.collab->status && f.collab->status->starts_with(published))
      << f.collab->status.value_or("");
  EXPECT_TRUE(f.collab->status_ok);
  EXPECT_FALSE(f.screen.exchange_form.has_value());
  EXPECT_EQ(p.fsck(), "");
  auto link = exchange::read_exchange_link(folder);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(*link, (exchange::ExchangeLink{p.exchange, {}, {}}));

  EXPECT_TRUE(f.shows(fmt::format("Exchange {}: not checked yet.", p.exchange)));
  f.click(kCheckExchangeCaption);
  f.settle();
  EXPECT_TRUE(f.shows(fmt::format(
      "Exchange {}: 0 revisions not published, 0 published revisions not brought in.",
      p.exchange)));

  // Again with nothing new: the page opens on the remembered exchange and the plan is refused.
  f.click(kPublishCaption);
  f.click(kPlanCaption);
  f.settle();
  EXPECT_EQ(f.collab->status,
            fmt::format("Plan publication refused: {}", exchange::kNothingToPublish));
  EXPECT_FALSE(f.collab->publication_plan.has_value());
  f.click(kCancelExchangeCaption);
  EXPECT_FALSE(f.screen.exchange_form.has_value());
}

TEST(ExchangePanel, RefusalsAtThePlanStep) {
  Projects p;
  const std::string folder = p.create("project");
  const std::string not_exchange = p.t.at("plain");
  std::filesystem::create_directory(not_exchange);
  write_file(p.t.at("plain/notes.txt"), "notes\n");
  struct Row {
    const char* name;
    std::string location;
  };
  const Row rows[] = {
      {"a folder that is no exchange", not_exchange},
      {"a relative path", "exchange.git"},
      {"an ssh address without key files", "ssh://me@host.example/srv/exchange.git"},
  };
  ExchangeFrames f(folder);
  f.load();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CollabResult result = check_exchange(folder, requests::CheckExchange{{row.location, {}, {}}});
    ASSERT_FALSE(result.has_value());
    f.screen.exchange_form = ExchangeForm{ExchangeAction::publish, row.location};
    f.click(kPlanCaption);
    f.settle();
    // The library's sentence as it stands, and no plan to confirm.
    EXPECT_EQ(f.collab->status, "Plan publication refused: " + collab_error_text(result.error()));
    EXPECT_FALSE(f.collab->status_ok);
    EXPECT_FALSE(f.shows(kConfirmPublishCaption));
  }
  EXPECT_EQ(Projects::ids(folder).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(p.t.at("project/exchange.json")));
  EXPECT_EQ(too_many_revisions_text(1025),
            "This project has 1025 revisions; an exchange holds at most 1024, so it cannot be "
            "published.");
}

TEST(ExchangePanel, TheSshSettingsOfTheExchangePage) {
  Projects p;
  const std::string folder = p.create("project");
  ExchangeFrames f(folder);
  f.load();
  f.click(kPublishCaption);
  f.type_into(kExchangeLocationName, "ssh://me@host.example:2222/srv/exchange.git");
  EXPECT_TRUE(f.shows("Host host.example \u00b7 account me \u00b7 port 2222 \u00b7 folder /srv/exchange.git"));
  EXPECT_TRUE(f.shows(kSshSettingsNote));
  f.click(choose_name(ExchangeField::identity_file));
  f.click(choose_name(ExchangeField::known_hosts_file));
  EXPECT_EQ(f.browsed, (std::vector<ExchangeField>{ExchangeField::identity_file,
                                                   ExchangeField::known_hosts_file}));
  f.type_into(kIdentityFileName, p.t.at("id_ed25519"));
  f.type_into(kKnownHostsFileName, p.t.at("known_hosts"));
  EXPECT_EQ(f.screen.exchange_form->link(),
            (exchange::ExchangeLink{"ssh://me@host.example:2222/srv/exchange.git",
                                    p.t.at("id_ed25519"), p.t.at("known_hosts")}));

  // A bad address says why in place of the address line; a folder carries no key files.
  const struct {
    const char* location;
    std::optional<std::string> line;
  } cases[] = {
      {"ssh://host.example/srv/x.git", std::string(exchange::kBadSshAddress)},
      {"ssh://me@host.example/srv/../x.git", std::string(exchange::kBadSshAddress)},
      {" /srv/exchange.git ", std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.location);
    EXPECT_EQ(ssh_line(row.location), row.line);
  }
  ExchangeForm folder_form{ExchangeAction::publish, " /srv/exchange.git ", "/k/id", "/k/hosts"};
  EXPECT_EQ(folder_form.link(), (exchange::ExchangeLink{"/srv/exchange.git", {}, {}}));
}

TEST(ExchangePanel, OpenFromExchangeThenBringInAndADivergentRefusal) {
  Projects p;
  const std::string first = p.create("first");
  p.add_revision(first, 5990, 5980);
  p.publish(first);
  const std::string copy = p.t.at("copy");
  {
    SCOPED_TRACE("open from the exchange, with no project folder");
    ExchangeFrames f(std::nullopt);
    f.pass();
    f.click(kOpenFromExchangeCaption);
    f.type_into(kExchangeLocationName, p.exchange);
    EXPECT_FALSE(f.registry.find(kOpenProjectCaption)->enabled);  // no new folder yet
    f.click(choose_name(ExchangeField::new_folder));
    EXPECT_EQ(f.browsed, std::vector<ExchangeField>{ExchangeField::new_folder});
    f.type_into(kNewProjectFolderName, first);  // exists: refused, nothing written
    f.click(kOpenProjectCaption);
    f.settle();
    EXPECT_EQ(f.collab->status,
              fmt::format("Open from exchange refused: {} already exists. Files are never "
                          "overwritten: choose a new name.",
                          first));
    f.screen.exchange_form->new_folder = copy;
    f.click(kOpenProjectCaption);
    f.settle();
    EXPECT_EQ(f.collab->opened_from_exchange, copy) << f.collab->status.value_or("");
    EXPECT_EQ(f.collab->status,
              fmt::format("Opened from the exchange: {} at revision {}.", copy,
                          ui::short_id(Projects::ids(first).back())));
  }
  EXPECT_EQ(Projects::ids(copy), Projects::ids(first));

  // The first project moves on and publishes; the copy sees it and brings it in.
  p.add_revision(first, 5980, 5970);
  p.publish(first);
  {
    SCOPED_TRACE("bring in");
    ExchangeFrames f(copy);
    f.load();
    f.click(kCheckExchangeCaption);
    f.settle();
    EXPECT_TRUE(f.shows(fmt::format(
        "Exchange {}: 0 revisions not published, 1 published revision not brought in.",
        p.exchange)));
    EXPECT_TRUE(f.shows(fmt::format("#3 \u00b7 {} by owner, merged",
                                    ui::short_id(Projects::ids(first).back()))));
    f.click(kBringInCaption);
    f.settle();  // Bring in, then the Load it asks for
    f.settle();
    EXPECT_EQ(f.collab->status,
              fmt::format("Brought in 1 published revision(s); the head is now {}.",
                          ui::short_id(Projects::ids(first).back())));
    EXPECT_EQ(f.collab->view->revisions.size(), 3u);
  }
  EXPECT_EQ(Projects::ids(copy), Projects::ids(first));

  // Both move on differently: the copy's bring-in is refused and the copy stays as it was.
  p.add_revision(first, 5970, 5960);
  p.publish(first);
  p.add_revision(copy, 5970, 5950);
  const std::string before = internal::read_file(platform::join_path(copy, "project.json"));
  {
    SCOPED_TRACE("divergent");
    ExchangeFrames f(copy);
    f.load();
    f.click(kBringInCaption);
    f.settle();
    f.settle();
    EXPECT_EQ(f.collab->status, fmt::format("Bring in refused: {}", exchange::kDivergentHistory));
    EXPECT_FALSE(f.collab->status_ok);
  }
  EXPECT_EQ(internal::read_file(platform::join_path(copy, "project.json")), before);
  EXPECT_EQ(p.fsck(), "");
}

// The exchange page at its plan step, in both themes.
TEST(ExchangePanel, PlanStepUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
    platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
    CollabUi collab("owner", "/srv/projects/hinge",
                    CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver)));
    const std::string head(64, 'a');
    collab.view = ProjectView{{{head, {std::nullopt, "owner", records::Action::Create{"hinge"},
                                       hinge_model()}}},
                              {}};
    const exchange::ExchangeLink link{"/exchanges/hinge.git", {}, {}};
    collab.publication_plan = replies::PublicationPlanned{
        link, {link.location, head, "d", std::nullopt, 2, {"agent-1", "owner"}}};
    ProjectScreenState screen;
    screen.exchange_form = ExchangeForm{ExchangeAction::publish, link.location};
    ui::AccessibilityRegistry registry;
    const ui::Palette palette = ui::make_palette(dark);
    const ui::Rect panel{0, 0, 260, 420};
    const auto image = ui::testing::shoot_window(
        "exchange page", 260, 420,
        [&] {
          registry.clear();
          ImGui::GetWindowDrawList()->AddRectFilled({panel.x0, panel.y0}, {panel.x1, panel.y1},
                                                    ui::to_imgui(palette[ui::PaletteEntry::panel]));
          ProjectPanelContext ctx{screen, collab, registry, palette, true, {}, {}, {},
                                  [](ExchangeField) {}};
          ExchangeFrames::region(panel, [&] { project_panel(ctx, panel); });
        },
        std::nullopt, false, dark);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_TRUE(registry.find(kConfirmPublishCaption).has_value());
    EXPECT_TRUE(registry.find("Actors: agent-1, owner").has_value());
    const std::string name = ui::testing::themed_golden("exchange_plan_step", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

}  // namespace
}  // namespace hv::collaboration
