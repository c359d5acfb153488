// The Project panel's exchange pieces: the strip under a loaded project's folder line (how the
// project stands against the exchange it remembers, the exchange's history before a bring-in,
// and the buttons Publish to exchange…, Bring in published history, Check exchange and Open from
// exchange…) and the exchange page, drawn in place of the tabs while it is open: the exchange's
// location (a folder or an ssh:// address, each with its file browser), for ssh the identity and
// known-hosts files, for Open from exchange the new project folder, and for a publication the
// plan step that shows what will be published and asks to confirm it. An ssh host that the
// known-hosts file does not name is asked about first, with its keys' fingerprints, in place of
// the page (also when Check exchange or Bring in asked).
//
// Everything goes through the collaboration state, which answers on a later frame; the texts
// are pure functions of what it holds. Nothing here fails: a refusal is the status line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/exchange/exchange_sync.hpp"
#include "project/exchange/publish.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kPublishCaption = "Publish to exchange\u2026";
inline constexpr std::string_view kOpenFromExchangeCaption = "Open from exchange\u2026";
inline constexpr std::string_view kBringInCaption = "Bring in published history";
inline constexpr std::string_view kCheckExchangeCaption = "Check exchange";
inline constexpr std::string_view kPlanCaption = "Plan publication";
inline constexpr std::string_view kConfirmPublishCaption = "Confirm publish";
inline constexpr std::string_view kOpenProjectCaption = "Open project";
inline constexpr std::string_view kCancelExchangeCaption = "Cancel";
// The accessible names of the page's fields and of their browse buttons ("Choose " and the name).
inline constexpr std::string_view kExchangeLocationName = "Exchange location";
inline constexpr std::string_view kIdentityFileName = "Identity file";
inline constexpr std::string_view kKnownHostsFileName = "Known-hosts file";
inline constexpr std::string_view kNewProjectFolderName = "New project folder";

inline constexpr std::string_view kExchangeLocationHint =
    "An absolute folder (a new folder becomes a new exchange; an existing one must be an "
    "exchange), or ssh://account@host[:port]/folder/path.";
inline constexpr std::string_view kSshSettingsNote =
    "ssh runs with strict host keys from the known-hosts file; a host not in it is asked about "
    "first, with its key's fingerprint. No password is asked and no agent is forwarded.";
inline constexpr std::string_view kNoExchangeYet =
    "No exchange yet: publish the project to one, or open a project from one.";
inline constexpr std::string_view kNeedsExchange =
    "Publish to an exchange first: the project folder then remembers it.";

inline constexpr std::string_view kPublicationRunning =
    "The confirmed publication is running and cannot be called back; its result shows here.";
inline constexpr std::string_view kCancelHostKeyCaption = "Cancel";
inline constexpr std::string_view kHostKeyAdvice =
    "Trust the key only when it is the one the host's administrator gives you. ssh then checks "
    "it on every connection.";

// The question's lines: the host, its port and the known-hosts file, then each key the host
// shows ("ED25519 key SHA256:…").
[[nodiscard]] std::vector<std::string> host_key_lines(const remote::HostKeyQuestion& question);
// "Trust and add to " and the known-hosts file's name.
[[nodiscard]] std::string trust_caption(const remote::HostKeyQuestion& question);

// The accessible name of a field's browse button: "Choose " and the field's name.
[[nodiscard]] std::string choose_name(ExchangeField field);

// The plan step's lines: what, the local head, the exchange's tip, the actors.
[[nodiscard]] std::vector<std::string> plan_lines(const exchange::PublicationPlan& plan);

// The standing line of the exchange the project remembers: the last check of it, else
// "Exchange {location}: not checked yet."
[[nodiscard]] std::string standing_line(const CollabUi& collab);

// The exchange's revisions that the project does not hold, newest first: "#3 · 1a2b3c4d5e6f by
// lead, merged". Empty without a check of the remembered exchange.
[[nodiscard]] std::vector<std::string> incoming_rows(const CollabUi& collab);

// The ssh address of the typed location in words ("Host h · account a · port 22"), the
// location's refusal for a bad one, or none for a folder.
[[nodiscard]] std::optional<std::string> ssh_line(std::string_view location);

// The exchange page opened for `action`, its fields from the exchange the project remembers.
[[nodiscard]] ExchangeForm exchange_form_for(const CollabUi& collab, ExchangeAction action);

struct ExchangePanelContext {
  ProjectScreenState& screen;
  CollabUi& collab;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& palette;
  // Opens the file browser for a field of the page; none leaves the Browse buttons out.
  std::function<void(ExchangeField)> choose;
};

// The strip of a loaded project (owner role).
void exchange_strip(ExchangePanelContext& ctx);
// Open from exchange… alone, where no project is loaded.
void open_from_exchange_button(ExchangePanelContext& ctx);
// The page while `screen.exchange_form` is set; true when it was drawn.
bool exchange_page(ExchangePanelContext& ctx);

}  // namespace hv::collaboration
