// The collaboration smoke run (--smoke-collab <folder>): in one window, only through files, it
// plays the owner of a new hinge project and both its contributors. It creates the project from
// the example model, assigns "pin" to "agent-1" and "leaves" to "agent-2" with their work files,
// edits the pin's diameter and the two bores into two proposals, sees the pin's proposal alone
// blocked by the declared clearance, reviews both together, approves, and checks that exactly one
// new revision holds the 8 mm pin and both 8.2 mm bores. Then it publishes the project to a new
// exchange "exchange.git" in the folder (plan, then confirm), opens "hinge-copy" from it (the
// window makes it its project), checks that the copy holds the same revision ids and that `git
// fsck --full` on the exchange prints nothing, and plans a publication again, which is refused as
// nothing to publish. It uses only the collaboration client's operations, the Project panel's
// state and the Project command, never the service or the store.
//
// Failures end the run with "FAILED: …": "step N: <the client's refusal>", "the project did not
// load", "could not ask to create the project", "the pin alone was not blocked: <error>", "not a
// combined review", "approve was refused before sending", "the project did not reload", "the pin
// and both bores did not land as one revision", "could not ask for the publication plan", "the
// publication could not be confirmed", "could not ask to open from the exchange", "the project
// opened from the exchange holds N other revisions", "git fsck --full on the exchange …" and
// "publishing again was not refused as nothing to publish: <error>". A refused work-file open is asked again until the
// driver's time limit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/exchange/exchange_link.hpp"
#include "project/records/model.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/service_types.hpp"
#include "workbench/smoke/smoke_driver.hpp"
#include "workbench/smoke/smoke_host.hpp"

namespace hv::smoke {

inline constexpr std::string_view kPinAssignee = "agent-1";
inline constexpr std::string_view kLeavesAssignee = "agent-2";

// The example model's absolute path in the source tree this program was built from.
[[nodiscard]] std::string hinge_model_path();

// The run's state, made at start-up and kept by the application.
struct CollabSmokeRun final : SmokeRun {
  explicit CollabSmokeRun(std::string folder, std::string model = hinge_model_path())
      : folder(std::move(folder)), model(std::move(model)) {}

  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;

  std::string folder;  // the work files and proposals go here
  std::string model;   // the model file the project is created from
  // The exchange the run publishes to and opens from: "exchange.git" in the folder unless a
  // test names another (an ssh one, for example).
  std::optional<exchange::ExchangeLink> exchange;
  std::vector<std::string> lines;
  std::optional<std::string> pin_assignment;  // remembered when the pin's work file was written
  std::vector<std::string> published;  // the revision ids of the project that was published
  std::uint64_t request = 0;  // the step being worked on, 0 to 12
  bool awaiting = false;      // the request of `request` was sent and its reply not handled yet
  std::optional<SmokeOutcome> ended;  // given again on every later pass
};

// One pass: waits while a collaboration request is pending, handles the reply of the step it
// sent and sends the next one. Gives the outcome once the run finished or failed.
[[nodiscard]] std::optional<SmokeOutcome> run_collab_smoke(SmokeHost& host, CollabSmokeRun& run);

// The checks after the approval over the reloaded project: two revisions, the head a combined
// merge that closed both tasks, the pin at 8 mm and both bores at 8.2 mm.
[[nodiscard]] SmokeOutcome finish_collab_smoke(const std::optional<collaboration::ProjectView>& view,
                                               std::vector<std::string> lines);

// In the open work file's editor, the text of the first row of that part and dimension; nothing
// without an open work file or such a row.
void type_work_file_value(collaboration::CollabUi& collab, std::string_view part,
                          std::string_view dimension, std::string text);

// ("bore", its bore) for a plate, ("diameter", its diameter) for a pin: the first component with
// that id decides; another shape or no such component gives none.
struct ComponentDimension {
  std::string_view kind;
  std::uint32_t um = 0;
  friend bool operator==(const ComponentDimension&, const ComponentDimension&) = default;
};
[[nodiscard]] std::optional<ComponentDimension> component_dimension(
    std::span<const records::Component> components, std::string_view id);

// The refusal in its debug form: `None`, or for example `Some(Refused { text: "…" })`.
[[nodiscard]] std::string collab_error_debug(const std::optional<collaboration::CollabError>& error);

}  // namespace hv::smoke
