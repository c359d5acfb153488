/*
 * Drives the Project panel's exchange strip and page through headless frames, and checks the
 * status line, the controls shown and the files left on disk. Most tests work on real project
 * folders and a real exchange in a scratch folder: a click or typed text sends a request, and
 * settling brings the service's answer. One test plays the service's end itself, and two draw a
 * still picture from state set by hand and compare it with a golden image. The last two talk to a
 * loopback ssh server. A publication and a bring-in are each followed by a Load, so tests that
 * wait for these settle more than once.
 */
#include "workbench/collaboration/exchange_panel.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/testing/loopback_sshd.hpp"
#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "project/exchange/exchange_link.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/exchange_requests.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/collaboration/testing/frame_script.hpp"
#include "workbench/collaboration/testing/panel_shot.hpp"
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

// The Project panel in a headless window over the real service (or, scripted, over the test's
// end of it), as project_panel_test.cpp draws it, with the exchange page's Browse buttons
// recording the field asked for.
struct ExchangeFrames : internal::CollabFrames {
  ui::Rect panel{0, 100, 232, 692};
  // Fields in the order their Browse buttons were clicked. Nothing clears the list, so a test
  // compares it whole. No file browser opens; the test supplies the path itself.
  std::vector<ExchangeField> browsed;

  explicit ExchangeFrames(std::optional<std::string> project)
      : CollabFrames(Real{}, "owner", std::move(project)) {}
  // A tag that picks the constructor without the real service: the test reads what the panel asked
  // from requests.receiver and answers through replies.sender.
  struct Scripted {};
  ExchangeFrames(Scripted, std::optional<std::string> project)
      : CollabFrames("owner", std::move(project)) {}

  // The registry is emptied before each draw, so a lookup sees the controls of the latest pass
  // only. Without that, the checks that something is no longer shown would find it from an earlier
  // frame.
  void frame_pass(desktop::WindowPass&) override {
    registry.clear();
    ProjectPanelContext ctx{screen,  *collab, registry, palette, true, [](std::uint8_t) { return true; },
                            [] {},   {},      [this](ExchangeField f) { browsed.push_back(f); }};
    internal::in_host_window(
        [&] { internal::project_region(panel, [&] { project_panel(ctx, panel); }); });
  }

  // Plain text lines are registered as well as buttons and fields, so this also finds sentences
  // such as kNoExchangeYet.
  [[nodiscard]] bool shows(std::string_view label) const { return registry.find(label).has_value(); }
  // The click gives the field the focus, and the queued text reaches it in the pass that follows.
  // Nothing is cleared here: a test that must replace a value sets the form's field directly.
  void type_into(std::string_view field, const std::string& text) {
    click(field);
    window.add_text(text.c_str());
    pass();
  }
  // ASSERT_* needs a function that returns void, and it leaves only this function: a test goes on
  // after a failed load.
  void load() {
    ASSERT_TRUE(collab->request_load());
    settle();
    ASSERT_TRUE(collab->view.has_value()) << collab->load_error.value_or("");
  }
};

// Projects made through the service: created from the hinge model, and given later revisions by
// an assignment of the pin, its return with another diameter and the approval.
struct Projects {
  // Declared first because the two paths below are made from it, and members are initialised in
  // the order they are declared.
  ScratchFolder t;
  std::string model = t.at("model.json");
  // Only a path. The first publication makes the exchange there, which lets a test check that
  // planning alone creates nothing.
  std::string exchange = t.at("exchange.git");

  // The model file has to be on disk before create(), which hands its path to the service.
  Projects() { write_file(model, model_file_text(hinge_model())); }

  // Makes a project holding one revision, in a folder of that name in the scratch folder. The
  // EXPECT does not stop the test, so the path is returned even when the service refused.
  [[nodiscard]] std::string create(std::string_view name) const {
    const std::string folder = t.at(name);
    EXPECT_EQ(describe(CollabService{"owner", folder}.handle(requests::Create{model})), "Created");
    return folder;
  }
  // A new revision with the pin at `diameter_um` (from `from_um`).
  void add_revision(const std::string& folder, int from_um, int diameter_um) const {
    const CollabService service{"owner", folder};
    // The file names carry the new diameter (w5980.json goes out, r5980.json comes back), so calls
    // for different diameters do not share files, even when two projects live in the same scratch
    // folder.
    const std::string work = t.at(fmt::format("w{}.json", diameter_um));
    const std::string back = t.at(fmt::format("r{}.json", diameter_um));
    const auto assigned = service.handle(requests::Assign{"agent-1", {"pin"}, work, false});
    ASSERT_TRUE(assigned.has_value()) << describe(assigned);
    // The assignment's id ties the returned file to it in the review below.
    const std::string id = std::get<replies::Assigned>(*assigned).packet.assignment.id;
    // The edit is a text replacement: "diameter_um": 5990 becomes "diameter_um": 5980. So from_um
    // must be the pin's present diameter in this project, and a chain of calls passes 5990 to
    // 5980, then 5980 to 5970.
    internal::write_edited_copy(work, fmt::format("\"diameter_um\": {}", from_um),
                                fmt::format("\"diameter_um\": {}", diameter_um), back);
    const auto reviewed = service.handle(requests::Review{id, back});
    ASSERT_TRUE(reviewed.has_value()) << describe(reviewed);
    // The approval takes the very view the review returned, so the order assign, review, approve
    // is fixed.
    const auto approved =
        service.handle(requests::Approve{std::get<replies::Reviewed>(*reviewed).view});
    ASSERT_TRUE(approved.has_value()) << describe(approved);
  }
  // Plan and publish through the service.
  void publish(const std::string& folder) const {
    const CollabService service{"owner", folder};
    // A folder exchange has no identity or known-hosts file, so both stay empty.
    const exchange::ExchangeLink link{exchange, {}, {}};
    const auto planned = service.handle(requests::PlanPublication{link});
    ASSERT_TRUE(planned.has_value()) << describe(planned);
    // The request names the plan by its digest, so a publication needs a plan made before it.
    const auto published = service.handle(
        requests::Publish{link, std::get<replies::PublicationPlanned>(*planned).plan.digest});
    ASSERT_TRUE(published.has_value()) << describe(published);
  }
  // The revision ids in the store's order, oldest first: the tests take back() as the head. A
  // store that cannot be read gives an empty list.
  [[nodiscard]] static std::vector<std::string> ids(const std::string& folder) {
    std::vector<std::string> out;
    auto revisions = workflow::ProjectStore(folder).snapshots();
    if (revisions) {
      for (const records::Revision& r : *revisions) out.push_back(r.id);
    }
    return out;
  }
  // An empty result means git found nothing to report. Error output is joined in by 2>&1, and a
  // git that did not run gives a text of its own, so neither can pass for a sound exchange.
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
  // Only the start of the sentence is compared; the id of the new tip is left out.
  const std::string published = fmt::format("Published 1 revision to {}; its tip is ", p.exchange);
  ASSERT_TRUE(f.collab->status && f.collab->status->starts_with(published))
      << f.collab->status.value_or("");
  EXPECT_TRUE(f.collab->status_ok);
  EXPECT_FALSE(f.screen.exchange_form.has_value());
  EXPECT_EQ(p.fsck(), "");
  // The publication left the link in the project folder. The check and the second plan below
  // depend on it, as no location is typed for them.
  auto link = exchange::read_exchange_link(folder);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(*link, (exchange::ExchangeLink{p.exchange, {}, {}}));

  // Publishing does not count as a check: the standing line has no numbers until Check exchange is
  // answered.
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
  // The refusal leaves no plan behind, neither a new one nor the one confirmed earlier.
  EXPECT_FALSE(f.collab->publication_plan.has_value());
  f.click(kCancelExchangeCaption);
  EXPECT_FALSE(f.screen.exchange_form.has_value());
}

TEST(ExchangePanel, RefusalsAtThePlanStep) {
  Projects p;
  const std::string folder = p.create("project");
  const std::string not_exchange = p.t.at("plain");
  // The folder exists and holds a file, so it is neither a new folder nor an exchange.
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
    // The same question put directly, without the panel, gives the sentence to expect. The test
    // then compares the panel with the library's own words instead of a copy of them.
    const CollabResult result = check_exchange(folder, requests::CheckExchange{{row.location, {}, {}}});
    ASSERT_FALSE(result.has_value());
    // Setting the form directly replaces the one left by the row before, so the rows do not depend
    // on each other's typed text.
    f.screen.exchange_form = ExchangeForm{ExchangeAction::publish, row.location};
    f.click(kPlanCaption);
    f.settle();
    // The library's sentence as it stands, and no plan to confirm.
    EXPECT_EQ(f.collab->status, "Plan publication refused: " + collab_error_text(result.error()));
    EXPECT_FALSE(f.collab->status_ok);
    EXPECT_FALSE(f.shows(kConfirmPublishCaption));
  }
  // Three refused plans changed nothing in the project: it still has its one revision and
  // remembers no exchange.
  EXPECT_EQ(Projects::ids(folder).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(p.t.at("project/exchange.json")));
  // One revision over the limit of 1024. The text is checked by itself, since no project of that
  // size is built here.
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
  // For an ssh address the form's link carries both key files along with the location.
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
  // The first address has no account and the second has .. in its path, so both get the refusal.
  // The third is a folder, with spaces around it, and gets no line at all.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.location);
    EXPECT_EQ(ssh_line(row.location), row.line);
  }
  // The link drops the outer spaces and, for a folder, the key files: " /srv/exchange.git " with
  // /k/id and /k/hosts becomes /srv/exchange.git with both files empty. Key files left over from
  // an ssh address are therefore not remembered with a folder.
  ExchangeForm folder_form{ExchangeAction::publish, " /srv/exchange.git ", "/k/id", "/k/hosts"};
  EXPECT_EQ(folder_form.link(), (exchange::ExchangeLink{"/srv/exchange.git", {}, {}}));
}

TEST(ExchangePanel, OpenFromExchangeThenBringInAndADivergentRefusal) {
  Projects p;
  const std::string first = p.create("first");
  // The project now holds two revisions, with the pin at 5990 and at 5980, and both are published.
  p.add_revision(first, 5990, 5980);
  p.publish(first);
  const std::string copy = p.t.at("copy");
  {
    SCOPED_TRACE("open from the exchange, with no project folder");
    ExchangeFrames f(std::nullopt);
    // No load runs without a project, so this pass draws the first frame, whose button the click
    // then needs.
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
    // The refusal left the page open. The field still holds the refused name, so it is set
    // directly instead of typed into.
    f.screen.exchange_form->new_folder = copy;
    f.click(kOpenProjectCaption);
    f.settle();
    EXPECT_EQ(f.collab->opened_from_exchange, copy) << f.collab->status.value_or("");
    EXPECT_EQ(f.collab->status,
              fmt::format("Opened from the exchange: {} at revision {}.", copy,
                          ui::short_id(Projects::ids(first).back())));
  }
  // Equal ids show that the copy holds the same revisions in the same order, not new ones made
  // from the same model.
  EXPECT_EQ(Projects::ids(copy), Projects::ids(first));

  // The first project moves on and publishes; the copy sees it and brings it in.
  p.add_revision(first, 5980, 5970);
  p.publish(first);
  {
    SCOPED_TRACE("bring in");
    ExchangeFrames f(copy);
    f.load();
    // No location was typed for the copy: opening it from the exchange made its folder remember
    // where it came from.
    f.click(kCheckExchangeCaption);
    f.settle();
    EXPECT_TRUE(f.shows(fmt::format(
        "Exchange {}: 0 revisions not published, 1 published revision not brought in.",
        p.exchange)));
    // The copy holds revisions 1 and 2, so the one with the pin at 5970 is number 3. It is listed
    // under owner, who approved it, although the work was assigned to agent-1.
    EXPECT_TRUE(f.shows(fmt::format("#3 \u00b7 {} by owner, merged",
                                    ui::short_id(Projects::ids(first).back()))));
    f.click(kBringInCaption);
    f.settle();  // Bring in, then the Load it asks for
    f.settle();
    EXPECT_EQ(f.collab->status,
              fmt::format("Brought in 1 published revision(s); the head is now {}.",
                          ui::short_id(Projects::ids(first).back())));
    // The created revision, the one it was opened with and the one just brought in.
    EXPECT_EQ(f.collab->view->revisions.size(), 3u);
  }
  EXPECT_EQ(Projects::ids(copy), Projects::ids(first));

  // Both move on differently: the copy's bring-in is refused and the copy stays as it was.
  p.add_revision(first, 5970, 5960);
  p.publish(first);
  // Both projects start from 5970, and one goes to 5960 while the other goes to 5950. Neither head
  // now follows from the other, so bringing in could not simply move the copy forward.
  p.add_revision(copy, 5970, 5950);
  // Kept as text, so that the comparison after the refusal notices any change to the file, not
  // only a new revision.
  const std::string before = internal::read_file(platform::join_path(copy, "project.json"));
  {
    SCOPED_TRACE("divergent");
    ExchangeFrames f(copy);
    f.load();
    // Bring in is clicked without a check before it: it finds the divergence by itself.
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
    internal::PanelShot shot(dark);
    // A made-up id of fixed length keeps the picture the same from run to run.
    const std::string head(64, 'a');
    shot.collab.view = ProjectView{{{head, {std::nullopt, "owner", records::Action::Create{"hinge"},
                                            hinge_model()}}},
                                   {}};
    const exchange::ExchangeLink link{"/exchanges/hinge.git", {}, {}};
    // The plan's link has to equal the link the form gives, or the page shows its fields instead
    // of the plan step. Two revisions and no tip make this a first publication.
    shot.collab.publication_plan = replies::PublicationPlanned{
        link, {link.location, head, "d", std::nullopt, 2, {"agent-1", "owner"}}};
    shot.screen.exchange_form = ExchangeForm{ExchangeAction::publish, link.location};
    // The empty callback is there so that the Browse buttons are drawn; without one the panel
    // leaves them out.
    const auto image = shot.shoot("exchange page", {0, 0, 260, 420}, [](ExchangeField) {});
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_TRUE(shot.registry.find(kConfirmPublishCaption).has_value());
    EXPECT_TRUE(shot.registry.find("Actors: agent-1, owner").has_value());
    EXPECT_TRUE(shot.matches_golden("exchange_plan_step", *image));
  }
}

// A confirmed publication cannot be called back: while it runs the page offers no Cancel, even
// once the typed location no longer matches the plan, and its answer ends the page.
TEST(ExchangePanel, AConfirmedPublicationKeepsThePageUntilItsAnswer) {
  // The path is only a name here: with the test at the other end, no service opens the folder.
  ExchangeFrames f(ExchangeFrames::Scripted{}, "/srv/projects/hinge");
  const std::string head(64, 'a');
  f.collab->view = ProjectView{
      {{head, {std::nullopt, "owner", records::Action::Create{"hinge"}, hinge_model()}}}, {}};
  const exchange::ExchangeLink link{"/exchanges/hinge.git", {}, {}};
  // The digest "d" is the value to look for in the request after the confirmation.
  f.collab->publication_plan = replies::PublicationPlanned{
      link, {link.location, head, "d", std::nullopt, 1, {"owner"}}};
  f.screen.exchange_form = ExchangeForm{ExchangeAction::publish, link.location};
  f.click(kConfirmPublishCaption);
  EXPECT_EQ(f.requests.receiver.try_receive().value,
            CollabRequest(requests::Publish{link, "d"}));
  // The page stays open after the request is sent, and the publishing flag is what keeps Cancel
  // disabled.
  ASSERT_TRUE(f.screen.exchange_form.has_value());
  EXPECT_TRUE(f.screen.exchange_form->publishing);
  ASSERT_TRUE(f.registry.find(kCancelExchangeCaption).has_value());
  EXPECT_FALSE(f.registry.find(kCancelExchangeCaption)->enabled);
  f.type_into(kExchangeLocationName, "-elsewhere");  // the plan step gives way to the form
  EXPECT_FALSE(f.shows(kConfirmPublishCaption));
  ASSERT_TRUE(f.registry.find(kCancelExchangeCaption).has_value());
  EXPECT_FALSE(f.registry.find(kCancelExchangeCaption)->enabled);
  // A click on the disabled button must change nothing: the page and its flag are both still
  // there.
  f.click(kCancelExchangeCaption);
  ASSERT_TRUE(f.screen.exchange_form.has_value());
  EXPECT_TRUE(f.screen.exchange_form->publishing);

  // The reply waits in the channel until the next pass takes it in.
  ASSERT_TRUE(f.replies.sender.send(replies::Published{link, head, 1}));
  f.pass();  // the answer, then the Load it asks for
  EXPECT_EQ(f.requests.receiver.try_receive().value, CollabRequest(requests::Load{}));
  // The Load is answered with the view already held, so only the publication's result can change
  // what is shown.
  ASSERT_TRUE(f.replies.sender.send(replies::Loaded{*f.collab->view}));
  f.pass();
  f.pass();
  EXPECT_FALSE(f.screen.exchange_form.has_value());
  EXPECT_EQ(f.collab->status, "Published 1 revision to /exchanges/hinge.git; its tip is " +
                                  ui::short_id(head) + ".");
}

// The first question about an ssh host, in both themes, at the panel's narrowest.
TEST(ExchangePanel, HostKeyQuestionUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    internal::PanelShot shot(dark);
    // A port other than 22 is why the key's known-hosts line below writes the host as
    // [build.example.com]:2222.
    const exchange::ExchangeLink link{"ssh://me@build.example.com:2222/srv/hinge.git",
                                      "/home/me/.ssh/id_ed25519", "/home/me/.ssh/known_hosts"};
    const remote::HostKeyQuestion question{
        "build.example.com",
        2222,
        link.known_hosts_file,
        {{"[build.example.com]:2222 ssh-ed25519 "
          "AAAAC3NzaC1lZDI1NTE5AAAAIJimvw5FjvGLutYlv71EDtnz54JasKtYtJD5/znHOWWY",
          "ED25519", "SHA256:5oJsR+XG5Eq8wlYKYgr+etL4zo/c0Xq1hHNWBfFDiQY"}}};
    // The prompt keeps the request that met the unknown host, so that it can go on once the key is
    // trusted.
    shot.collab.host_key_prompt = HostKeyPrompt{question, requests::PlanPublication{link}};
    shot.screen.exchange_form = ExchangeForm{ExchangeAction::publish, link.location,
                                             link.identity_file, link.known_hosts_file};
    const auto image = shot.shoot("host key question", {0, 0, 232, 420}, [](ExchangeField) {});
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(host_key_lines(question),
              (std::vector<std::string>{
                  "The host build.example.com (port 2222) is not in the known-hosts file "
                  "/home/me/.ssh/known_hosts. It shows:",
                  "ED25519 key SHA256:5oJsR+XG5Eq8wlYKYgr+etL4zo/c0Xq1hHNWBfFDiQY"}));
    // The trust button names the file without its folder, while the question above it gives the
    // full path.
    for (const std::string_view label :
         {std::string_view("Trust and add to known_hosts"), kCancelHostKeyCaption}) {
      const auto control = shot.registry.find(label);
      ASSERT_TRUE(control.has_value()) << label;
      EXPECT_TRUE(control->enabled) << label;
    }
    EXPECT_FALSE(shot.registry.find(kPlanCaption).has_value());  // the question stands in its place
    EXPECT_TRUE(shot.matches_golden("exchange_host_key", *image));
  }
}

// Over the loopback server, with a known-hosts file of this test's own.
struct SshExchange {
  // The order of the members matters: the paths come from the scratch folder, and the link from
  // the server's settings and both paths.
  Projects p;
  client::SshSettings s = client::testing::loopback();
  std::string known_hosts = p.t.at("known_hosts");
  // The server runs on this machine, so the test can look for the exchange's folder directly on
  // disk.
  std::string remote = p.t.at("remote.git");
  exchange::ExchangeLink link{
      fmt::format("ssh://{}@{}:{}{}", s.account, s.host, s.port, remote), s.identity_file,
      known_hosts};

  // The fingerprint of the fixture's host key, as ssh-keygen gives it for the key file itself.
  static std::string host_fingerprint() {
    const auto out = internal::command_output(fmt::format(
        "ssh-keygen -l -E sha256 -f {}",
        internal::shell_quoted(client::testing::sshd_fixture_path("host_key.pub"))));
    if (!out) return "<ssh-keygen failed>";
    // ssh-keygen -l prints the key's size, a space, the fingerprint, a space and the rest, so the
    // text between the first two spaces is taken. With no space at all, npos + 1 is 0 and the
    // whole output is returned, which the caller's check for SHA256: then catches.
    const std::size_t start = out->find(' ') + 1;
    return out->substr(start, out->find(' ', start) - start);
  }
  [[nodiscard]] std::string known_hosts_text() const { return internal::read_file(known_hosts); }
};

TEST(ExchangeHostKeyOverSsh, TheFirstQuestionShowsTheHostsFingerprintAndTrustLetsItGoOn) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  SshExchange x;
  const std::string folder = x.p.create("project");
  // An empty file makes the host unknown. The unusual mode 0640 is set so that the test can tell
  // whether adding a key keeps it.
  write_file(x.known_hosts, "");
  ::chmod(x.known_hosts.c_str(), 0640);
  ExchangeFrames f(folder);
  f.load();
  f.screen.exchange_form = ExchangeForm{ExchangeAction::publish, x.link.location,
                                        x.link.identity_file, x.link.known_hosts_file};
  // The expected fingerprint comes from the key file through ssh-keygen, not from what the host
  // showed the panel.
  const std::string fingerprint = SshExchange::host_fingerprint();
  ASSERT_TRUE(fingerprint.starts_with("SHA256:")) << fingerprint;
  const std::string trust = "Trust and add to known_hosts";

  SCOPED_TRACE("cancelled at the plan");
  f.click(kPlanCaption);
  f.settle();
  ASSERT_TRUE(f.collab->host_key_prompt.has_value()) << f.collab->status.value_or("");
  EXPECT_TRUE(f.shows(fmt::format("The host 127.0.0.1 (port {}) is not in the known-hosts file "
                                  "{}. It shows:",
                                  x.s.port, x.known_hosts)));
  EXPECT_TRUE(f.shows("ED25519 key " + fingerprint));
  f.click(kCancelHostKeyCaption);
  // Cancelling takes effect in the click's own frames; there is no answer to wait for.
  EXPECT_FALSE(f.collab->host_key_prompt.has_value());
  EXPECT_EQ(f.collab->status, "Plan publication cancelled: the host's key was not trusted, so "
                              "nothing was sent to it and nothing was written.");
  EXPECT_FALSE(f.collab->busy());
  EXPECT_EQ(x.known_hosts_text(), "");
  EXPECT_FALSE(std::filesystem::exists(x.remote));
  EXPECT_TRUE(f.shows(kPlanCaption));  // back on the page as it was

  SCOPED_TRACE("trusted at the plan");
  // The cancelled question left no trace, so the same plan asks it again.
  f.click(kPlanCaption);
  f.settle();
  f.click(trust);
  f.settle();  // the keys added, then the plan that waited
  f.settle();
  ASSERT_TRUE(f.collab->publication_plan.has_value()) << f.collab->status.value_or("");
  // Exactly the host's own key, as the fixture's known-hosts file names it; the mode is kept.
  EXPECT_EQ(x.known_hosts_text(),
            internal::read_file(client::testing::sshd_fixture_path("known_hosts")));
  // The mask 07777 keeps the permission bits and drops the file type that st_mode also holds.
  struct stat info {};
  ASSERT_EQ(::stat(x.known_hosts.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  SCOPED_TRACE("a publication asked again and cancelled");
  const std::string trusted = x.known_hosts_text();
  // Emptying the file after the plan makes the host unknown again, so this time the publication
  // itself has to ask.
  write_file(x.known_hosts, "");
  f.click(kConfirmPublishCaption);
  f.settle();
  ASSERT_TRUE(f.collab->host_key_prompt.has_value()) << f.collab->status.value_or("");
  f.click(kCancelHostKeyCaption);
  EXPECT_FALSE(std::filesystem::exists(x.remote));
  EXPECT_EQ(x.known_hosts_text(), "");
  ASSERT_TRUE(f.screen.exchange_form.has_value());
  // Nothing was sent, so the flag is cleared again. If it stayed set, the page would keep Cancel
  // disabled while waiting for an answer that never comes.
  EXPECT_FALSE(f.screen.exchange_form->publishing);
  EXPECT_TRUE(f.registry.find(kConfirmPublishCaption)->enabled);  // the plan step again

  SCOPED_TRACE("a publication trusted");
  f.click(kConfirmPublishCaption);
  f.settle();
  f.click(trust);
  f.settle();  // the keys, the publication, and the Load it asks for
  f.settle();
  f.settle();
  ASSERT_TRUE(f.collab->status && f.collab->status->starts_with("Published 1 revision to "))
      << f.collab->status.value_or("");
  EXPECT_FALSE(f.screen.exchange_form.has_value());
  // Adding the key again gives the same text as the first time, with no second line.
  EXPECT_EQ(x.known_hosts_text(), trusted);
  EXPECT_TRUE(std::filesystem::exists(x.remote));
  // The project remembers the key files along with the address, so the check below needs nothing
  // typed.
  EXPECT_EQ(exchange::read_exchange_link(folder).value(), x.link);

  // Known now: a check asks nothing.
  f.click(kCheckExchangeCaption);
  f.settle();
  EXPECT_FALSE(f.collab->host_key_prompt.has_value());
  EXPECT_TRUE(f.collab->status_ok) << f.collab->status.value_or("");
}

TEST(ExchangeHostKeyOverSsh, AChangedKeyIsRefusedAndNeverOfferedForReplacement) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  SshExchange x;
  const std::string folder = x.p.create("project");
  // The host under another key, as a known-hosts file would hold it after the host changed.
  const std::string wrong =
      internal::read_file(client::testing::sshd_fixture_path("other_known_hosts"));
  // The file does name this host and port, but with another key. That is a mismatch, not an
  // unknown host, so the answer must be a refusal and not a question.
  write_file(x.known_hosts, wrong);
  const std::string sentence = remote::host_key_changed_text("127.0.0.1", x.s.port, x.known_hosts);
  EXPECT_TRUE(sentence.starts_with("The host's key changed: "));
  ExchangeFrames f(folder);
  f.load();
  f.screen.exchange_form = ExchangeForm{ExchangeAction::publish, x.link.location,
                                        x.link.identity_file, x.link.known_hosts_file};
  f.click(kPlanCaption);
  f.settle();
  EXPECT_EQ(f.collab->status, "Plan publication refused: " + sentence);
  EXPECT_FALSE(f.collab->host_key_prompt.has_value());
  EXPECT_FALSE(f.shows("Trust and add to known_hosts"));

  const std::string copy = x.p.t.at("copy");
  // Opening meets the same refusal as planning, and it comes before the new folder is made.
  f.screen.exchange_form = ExchangeForm{ExchangeAction::open, x.link.location,
                                        x.link.identity_file, x.link.known_hosts_file, copy};
  f.click(kOpenProjectCaption);
  f.settle();
  EXPECT_EQ(f.collab->status, "Open from exchange refused: " + sentence);
  EXPECT_FALSE(std::filesystem::exists(copy));
  // The entry that did not match is still in the file unchanged: the panel neither removed nor
  // replaced it.
  EXPECT_EQ(x.known_hosts_text(), wrong);
  EXPECT_FALSE(std::filesystem::exists(x.remote));
}

}  // namespace
}  // namespace hv::collaboration
