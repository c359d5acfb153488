// The exchange in the real window on a private Xvfb display: publishing through the path window
// and the plan step, opening a project from the exchange, bringing published history in, the
// divergent refusal and the exchange page's ssh settings, all by clicks, typed text and keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/paths.hpp"
#include "platform/testing/scratch_files.hpp"
#include "project/exchange/exchange_sync.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/exchange_panel.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/testing/scripted_window.hpp"
#include "workbench/smoke/collab_smoke.hpp"

namespace hv::shell {
namespace {

namespace collab = collaboration;
using testing::click_on;
using testing::Input;
using testing::Step;

// Most steps below wait for this, so that a step is not taken as done while a request to the
// project is still being worked on.
bool idle(const WorkbenchApp& app) { return !app.collab_const().busy(); }

// Compares the beginning of the status, because what follows it can vary from run to run, such as
// a path or a reason. A missing status counts as not there yet.
bool status_starts(const WorkbenchApp& app, std::string_view prefix) {
  const auto& status = app.collab_const().status;
  return idle(app) && status && status->starts_with(prefix);
}

// A click on a field, its text typed.
std::vector<Step> type_into(const Input& input, std::string_view field, std::string text) {
  // An owned copy of the name, since the steps run long after this call and a captured string_view
  // could outlive its text. The result is two steps: the click waits until the form is open and
  // the field is registered, then the text is typed.
  const std::string name(field);
  return {{"click " + name, click_on(input, name),
           [name](WorkbenchApp& app) {
             return app.project_screen.exchange_form.has_value() &&
                    app.registry().find(name).has_value();
           }},
          {"type into " + name,
           [input, text](WorkbenchApp&, desktop::WindowPass&) { input.type(text); },
           [name, text](WorkbenchApp& app) {
             const auto& form = app.project_screen.exchange_form;
             if (!form) return false;
             collab::ExchangeForm copy = *form;
             // The caller names the field by its caption and not by its ExchangeField, so the text
             // is looked for in each of these four. Comparing the end allows for text that was in
             // the field before.
             for (const auto field :
                  {collab::ExchangeField::location, collab::ExchangeField::identity_file,
                   collab::ExchangeField::known_hosts_file, collab::ExchangeField::new_folder}) {
               if (copy.field(field).ends_with(text)) return true;
             }
             return false;
           }}};
}

// A Browse… button, then a name typed into the file browser and Enter.
std::vector<Step> browse(const Input& input, collab::ExchangeField field, std::string name) {
  // Two steps again: the click is done when the path window is open for this very field, and the
  // typing when the window has closed and the form holds the chosen path.
  return {{"browse " + collab::choose_name(field), click_on(input, collab::choose_name(field)),
           [field](WorkbenchApp& app) {
             return app.path_window && app.path_window->mode == PathWindowMode::exchange_path &&
                    app.path_window->exchange_field == field;
           }},
          {"type " + name,
           [input, name](WorkbenchApp&, desktop::WindowPass&) {
             input.type(name);
             input.keys({"Return"});
           },
           [field, name](WorkbenchApp& app) {
             // The slash makes the whole last part of the path match: "copy" is met by a path
             // ending in "/copy", but not by one ending in "/mycopy".
             return !app.path_window && app.project_screen.exchange_form &&
                    app.project_screen.exchange_form->field(field).ends_with("/" + name);
           }}};
}

void append(std::vector<Step>& steps, std::vector<Step> more) {
  steps.insert(steps.end(), more.begin(), more.end());
}

// Runs the command through the dispatcher instead of a click. The result is dropped because a
// refusal shows up anyway: the awaited state does not come about and the script stops at this
// step.
Step command(std::string name, CommandId id, std::function<bool(WorkbenchApp&)> done) {
  return {std::move(name),
          [id](WorkbenchApp& app, desktop::WindowPass& pass) { (void)run_command(app, pass, id); },
          std::move(done)};
}

// One long script in which each step relies on the state left by those before it: publish, open a
// copy, let both histories move on, then meet the refusals. Steps cannot be reordered or dropped
// on their own.
TEST(ExchangePanel, PublishOpenBringInAndRefusalsInTheWindow) {
  platform::testing::ScratchFolder scratch{"hv-exchange-window-"};
  const std::string project = scratch.at("hinge");
  const std::string exchange_folder = scratch.at("exchange.git");
  const std::string copy = scratch.at("copy");
  StartOptions start = testing::plain_start();
  // The folder is named at the start but holds no project yet, which the first step confirms
  // through no_project before the second creates one.
  start.collab_project = project;
  start.collab_actor = "lead";
  // Both are filled in by the script's closures and read after run_script has returned, so they
  // are declared outside it.
  std::vector<std::string> head_ids;
  std::size_t total = 0;
  const testing::Outcome out = testing::run_script(
      std::move(start), false,
      [&](const Input& input) {
        std::vector<Step> steps{
            command("the Project panel", cmd::project,
                    [](WorkbenchApp& app) { return idle(app) && app.collab().no_project; }),
            {"the hinge project",
             [](WorkbenchApp& app, desktop::WindowPass&) {
               (void)app.collab().create_project(smoke::hinge_model_path());
             },
             [](WorkbenchApp& app) {
               // Also waits for the Publish button to be registered, because the next step clicks
               // on it by name.
               return idle(app) && app.collab().view && !app.collab().view->revisions.empty() &&
                      app.registry().find(std::string(collab::kPublishCaption));
             }},
            {"Publish to exchange…", click_on(input, std::string(collab::kPublishCaption)),
             [](WorkbenchApp& app) {
               return app.registry().find(std::string(collab::kExchangeLocationName)).has_value();
             }},
        };
        append(steps, browse(input, collab::ExchangeField::location, "exchange.git"));
        steps.push_back({"Plan publication", click_on(input, std::string(collab::kPlanCaption)),
                         [](WorkbenchApp& app) {
                           // Planning publishes nothing by itself: it brings up the confirm
                           // button, and the publication starts with the click on that.
                           return idle(app) &&
                                  app.registry().find(std::string(collab::kConfirmPublishCaption));
                         }});
        steps.push_back({"Confirm publish",
                         click_on(input, std::string(collab::kConfirmPublishCaption)),
                         [&](WorkbenchApp& app) {
                           if (!status_starts(app, "Published 1 revision to ")) return false;
                           // Keeps the id of the single published revision for the comparison with
                           // the copy at the end. It is assigned and not appended, so being asked
                           // again while the form is still open leaves one id.
                           head_ids = {app.collab().view->revisions.back().id};
                           return !app.project_screen.exchange_form.has_value();
                         }});
        // Bring in with nothing new.
        steps.push_back({"Bring in published history",
                         click_on(input, std::string(collab::kBringInCaption)),
                         [](WorkbenchApp& app) {
                           return status_starts(app, "Nothing to bring in: the project holds "
                                                     "every published revision.");
                         }});
        // Open from the exchange, from the command search's command: the page opens on the
        // exchange the project remembers.
        steps.push_back(command("Open from Exchange…", cmd::open_from_exchange,
                                [](WorkbenchApp& app) {
                                  return app.registry()
                                      .find(std::string(collab::kNewProjectFolderName))
                                      .has_value();
                                }));
        // Only the new folder is filled in, since the location is already there from the first
        // publication.
        append(steps, browse(input, collab::ExchangeField::new_folder, "copy"));
        steps.push_back({"Open project", click_on(input, std::string(collab::kOpenProjectCaption)),
                         [&](WorkbenchApp& app) {
                           // The window now shows the copy, so the reload, check and bring-in
                           // steps further down act on the copy and not on the first project.
                           return idle(app) && app.collab().project == copy && app.collab().view &&
                                  app.collab().status &&
                                  app.collab().status->starts_with("Opened from the exchange: ");
                         }});
        // The first project and the copy move on differently; the copy's bring-in is refused.
        steps.push_back(
            {"both move on",
             [&](WorkbenchApp&, desktop::WindowPass&) {
               // Thinner pins than the 7.9 mm one, which the bores' clearance allows.
               for (const auto& [folder, um] : {std::pair{project, 7800}, std::pair{copy, 7700}}) {
                 // Works on the folders with services of its own, behind the window's back. Each
                 // project goes through assign, review and approve, which gives it a second
                 // revision with a different pin diameter.
                 const collab::CollabService service{"lead", folder};
                 // The diameter in the file names keeps the packets of the two projects apart:
                 // w7800.json and r7800.json for the first, w7700.json and r7700.json for the
                 // copy.
                 const std::string work = scratch.at(fmt::format("w{}.json", um));
                 const std::string back = scratch.at(fmt::format("r{}.json", um));
                 auto assigned = service.handle(collab::requests::Assign{"agent-1", {"pin"}, work});
                 // A failed ASSERT leaves this action but not the script, whose step counts as
                 // done regardless; the failure is recorded all the same.
                 ASSERT_TRUE(assigned.has_value()) << collab::internal::describe(assigned);
                 collab::internal::write_edited_copy(work, "\"diameter_um\": 7900",
                                                     fmt::format("\"diameter_um\": {}", um), back);
                 // Each request needs something from the reply before it: the review takes the
                 // assignment's id, and the approval takes the reviewed view. The order is
                 // therefore fixed.
                 auto reviewed = service.handle(collab::requests::Review{
                     std::get<collab::replies::Assigned>(*assigned).packet.assignment.id, back});
                 ASSERT_TRUE(reviewed.has_value()) << collab::internal::describe(reviewed);
                 auto approved = service.handle(collab::requests::Approve{
                     std::get<collab::replies::Reviewed>(*reviewed).view});
                 ASSERT_TRUE(approved.has_value()) << collab::internal::describe(approved);
               }
               // Only the first project publishes its new revision. The copy keeps its own
               // unpublished, so the two histories share the first revision and part after it.
               const collab::CollabService first{"lead", project};
               const exchange::ExchangeLink link{exchange_folder, {}, {}};
               auto planned = first.handle(collab::requests::PlanPublication{link});
               ASSERT_TRUE(planned.has_value()) << collab::internal::describe(planned);
               // Publishing names the digest of the plan just made, which ties it to that plan, so
               // planning has to come first.
               auto published = first.handle(collab::requests::Publish{
                   link, std::get<collab::replies::PublicationPlanned>(*planned).plan.digest});
               ASSERT_TRUE(published.has_value()) << collab::internal::describe(published);
             },
             [](WorkbenchApp&) { return true; }});
        // The copy's second revision was written by another service, and the window learns of it
        // by reloading: the first revision and the 7.7 mm one make two.
        steps.push_back({"Reload project", click_on(input, "Reload project"),
                         [](WorkbenchApp& app) {
                           return idle(app) && app.collab().view &&
                                  app.collab().view->revisions.size() == 2;
                         }});
        // The divergence becomes known to the window through this check, and the bring-in after it
        // must then be refused.
        steps.push_back({"Check exchange", click_on(input, std::string(collab::kCheckExchangeCaption)),
                         [](WorkbenchApp& app) {
                           return status_starts(app, "Checked ") &&
                                  app.collab().standing &&
                                  app.collab().standing->standing.divergent;
                         }});
        steps.push_back({"the divergent bring-in",
                         click_on(input, std::string(collab::kBringInCaption)),
                         [](WorkbenchApp& app) {
                           // Takes the reason from the exchange's own constant, so the expected
                           // text follows a change of its wording.
                           return status_starts(app, fmt::format("Bring in refused: {}",
                                                                 exchange::kDivergentHistory));
                         }});
        // The ssh settings of the exchange page.
        steps.push_back(command("Publish to Exchange…", cmd::publish_exchange,
                                [](WorkbenchApp& app) {
                                  return app.registry()
                                      .find(std::string(collab::kExchangeLocationName))
                                      .has_value();
                                }));
        // The page opens with the remembered exchange in the field, and typing would add to that
        // text, so the field is emptied first, directly in the form.
        steps.push_back({"clear the location",
                         [](WorkbenchApp& app, desktop::WindowPass&) {
                           app.project_screen.exchange_form->location.clear();
                         },
                         [](WorkbenchApp& app) {
                           return app.project_screen.exchange_form->location.empty();
                         }});
        append(steps, type_into(input, collab::kExchangeLocationName,
                                "ssh://lead@host.example/srv/hinge.git"));
        // Has no action of its own and waits for the page to take the typed location apart. The
        // location names no port, so the line shows 22, the ssh default.
        steps.push_back({"the ssh settings", {}, [](WorkbenchApp& app) {
                           return app.registry()
                                      .find("Host host.example \u00b7 account lead \u00b7 port 22 "
                                            "\u00b7 folder /srv/hinge.git")
                                      .has_value() &&
                                  app.registry().find(std::string(collab::kKnownHostsFileName));
                         }});
        // Fills in the identity file and leaves the known-hosts file empty, which is the gap that
        // the plan in the next step is refused for.
        append(steps, browse(input, collab::ExchangeField::identity_file, "id_ed25519"));
        steps.push_back({"Plan without a known-hosts file",
                         click_on(input, std::string(collab::kPlanCaption)),
                         [](WorkbenchApp& app) {
                           return status_starts(app, "Plan publication refused: ");
                         }});
        // Counted here because the list is handed over on return. Comparing it with the steps done
        // shows whether the script reached its end.
        total = steps.size();
        return steps;
      });
  // On a mismatch the message names the last step that was completed, so the one after it is where
  // the script stopped. The check for an empty list is needed because back() on an empty vector is
  // undefined.
  ASSERT_EQ(out.steps_done.size(), total) << (out.steps_done.empty() ? "" : out.steps_done.back());

  // The copy holds its own revision and the first project's history is on the exchange, linear
  // and sound; the refused bring-in changed nothing.
  auto copy_revisions = workflow::ProjectStore(copy).snapshots();
  ASSERT_TRUE(copy_revisions.has_value());
  // Two revisions: the one opened from the exchange and the copy's own. A bring-in that had gone
  // through in spite of the refusal would have changed the count.
  ASSERT_EQ(copy_revisions->size(), 2u);
  EXPECT_EQ(copy_revisions->front().id, head_ids.front());
  // Error output is merged in, so a complaint from git on either stream makes the text non-empty
  // and fails the check.
  const auto fsck = collab::internal::command_output(fmt::format(
      "git --git-dir={} fsck --full 2>&1", collab::internal::shell_quoted(exchange_folder)));
  // The replacement text keeps a git that could not be run from passing as an empty, and so clean,
  // result.
  EXPECT_EQ(fsck.value_or("<git did not run>"), "");
}

}  // namespace
}  // namespace hv::shell
