/*
 * Draws the exchange part of the collaboration panel with ImGui, rebuilding it on each call from
 * two pieces of state: CollabUi, which holds the view, standing, plan, prompt and errors, and the
 * optional ExchangeForm in ctx.screen, whose presence means the form page is open. The strip's
 * buttons create that form; exchange_page then draws it, asks CollabUi for a plan, and shows the
 * plan with its confirm button while it still matches the typed fields. A pending host key
 * question takes the page over first. The text builders take plain values and draw nothing, so
 * wording stays apart from layout.
 */
#include "workbench/collaboration/exchange_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "platform/paths.hpp"
#include "platform/unicode.hpp"
#include "project/exchange/exchange_link.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/collaboration/internal/joined.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/short_id.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::collaboration {
namespace {

using ui::PaletteEntry;

constexpr float kBrowseRoom = 90;
constexpr float kSpaceBetweenSteps = 6;
constexpr std::size_t kIncomingRowsShown = 8;

// For display only: the links and folders handed to CollabUi keep the string as typed.
std::string shown(std::string_view text) { return platform::with_replacement_characters(text); }

std::string_view field_name(ExchangeField field) {
  switch (field) {
    case ExchangeField::location: return kExchangeLocationName;
    case ExchangeField::identity_file: return kIdentityFileName;
    case ExchangeField::known_hosts_file: return kKnownHostsFileName;
    case ExchangeField::new_folder: return kNewProjectFolderName;
  }
  // Reached only by a value outside the enumerators; leaving out a default case lets the compiler
  // warn when a new field is not handled.
  return kExchangeLocationName;
}

std::string_view field_hint(ExchangeField field) {
  switch (field) {
    case ExchangeField::location: return "/shared/exchange.git or ssh://account@host/path";
    case ExchangeField::identity_file: return "/home/me/.ssh/id_ed25519";
    case ExchangeField::known_hosts_file: return "/home/me/.ssh/known_hosts";
    case ExchangeField::new_folder: return "/absolute/path/new-project";
  }
  return "";
}

// The caption also serves as the id and the recorded name, so two buttons drawn together through
// this helper need different captions.
bool button(ui::AccessibilityRegistry& registry, std::string_view caption, bool enabled,
            std::string_view hover = {}) {
  return ui::labelled_button(caption, caption, caption, enabled, hover, registry);
}

// A button after the last one on the same line when it fits there, else on the next line.
bool flowing_button(ui::AccessibilityRegistry& registry, std::string_view caption, bool enabled,
                    std::string_view hover, bool first) {
  if (!first) {
    // The width a button takes is its text plus the padding on both sides: 80 pixels of text with
    // a padding of 4 needs 88.
    const float width = ImGui::CalcTextSize(caption.data(), caption.data() + caption.size()).x +
                        2 * ImGui::GetStyle().FramePadding.x;
    // The room left on the line can be measured only after SameLine has moved the cursor there;
    // NewLine then undoes the move. With 87 pixels left, a button of 88 wraps.
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
  }
  return button(registry, caption, enabled, hover);
}

// The field's name, then the field and its Browse… button on one line.
void field_row(ExchangePanelContext& ctx, ExchangeField which) {
  // Needs an open form: exchange_page returns before any field row when there is none.
  ExchangeForm& form = *ctx.screen.exchange_form;
  const std::string_view name = field_name(which);
  // Not recorded: the field itself carries the name.
  ui::colour_text(name, ctx.palette[PaletteEntry::muted_text]);
  // Room is kept for the button only when a chooser is set. With 400 pixels available the field
  // gets 310, and a narrow panel stops shrinking it at the minimum width.
  const float room = ctx.choose ? kBrowseRoom : 0;
  (void)ui::path_field(form.field(which), field_hint(which),
                       std::max(ui::kMinPathFieldWidth, ImGui::GetContentRegionAvail().x - room));
  // Must directly follow the field, because it describes whichever item was drawn last.
  ui::record_last_item(ctx.registry, name, ui::ControlKind::text_field, true, false, "");
  if (!ctx.choose) return;
  ImGui::SameLine();
  // The caption is the same on each row, so the field's name goes into the id to keep the buttons
  // apart.
  const std::string id = fmt::format("browse {}", name);
  if (ui::labelled_button("Browse\u2026", id, choose_name(which), !ctx.collab.busy(), "",
                          ctx.registry)) {
    ctx.choose(which);
  }
}

// Called once the plan is known to belong to the form's current link, so confirming publishes what
// the fields above it say.
void plan_step(ExchangePanelContext& ctx, const replies::PublicationPlanned& planned) {
  ExchangeForm& form = *ctx.screen.exchange_form;
  ImGui::Dummy({0, kSpaceBetweenSteps});
  internal::area_heading("Plan", ctx.palette, ctx.registry);
  for (const std::string& line : plan_lines(planned.plan)) {
    internal::colour_label(ctx.registry, line, ctx.palette[PaletteEntry::text], true);
  }
  const bool idle = !ctx.collab.busy();
  if (button(ctx.registry, kConfirmPublishCaption, idle && !form.publishing)) {
    // Keeps the answer of the call: if it is false the page stays as it was, and if true
    // exchange_page waits for the work to end.
    form.publishing = ctx.collab.confirm_publication();
  }
  ImGui::SameLine();
  // idle was read before the confirm button, so publishing is tested again here: a confirm in this
  // same frame already disables Cancel.
  if (button(ctx.registry, kCancelExchangeCaption, idle && !form.publishing,
             form.publishing ? kPublicationRunning : std::string_view())) {
    ctx.collab.cancel_publication();
    // Destroys the object that form refers to; nothing may use form after this.
    ctx.screen.exchange_form.reset();
  }
}

// The question about an ssh host that the known-hosts file does not name, in place of the page.
void host_key_page(ExchangePanelContext& ctx, const HostKeyPrompt& prompt) {
  const ui::Palette& p = ctx.palette;
  internal::area_heading("Host key", p, ctx.registry);
  for (const std::string& line : host_key_lines(prompt.question)) {
    internal::colour_label(ctx.registry, line, p[PaletteEntry::text], true);
  }
  internal::colour_label(ctx.registry, kHostKeyAdvice, p[PaletteEntry::muted_text], true);
  ImGui::Dummy({0, kSpaceBetweenSteps});
  // Read once for both buttons, so pressing Trust does not change how Cancel is drawn until the
  // next frame.
  const bool ready = !ctx.collab.busy() && !prompt.trusting;
  if (flowing_button(ctx.registry, trust_caption(prompt.question), ready, "", true)) {
    (void)ctx.collab.trust_host_key();
  }
  if (flowing_button(ctx.registry, kCancelHostKeyCaption, ready, "", false)) {
    // prompt refers into CollabUi, so it is not read again after this call. The form is tested
    // below because the question can also appear with no form open, as when it is asked by a
    // button on the strip.
    ctx.collab.cancel_host_key();
    // A publication that asked is not running any more: back to its plan step.
    if (ctx.screen.exchange_form) ctx.screen.exchange_form->publishing = false;
  }
}

}  // namespace

// One sentence about the host, then one line per key offered; with no keys only the sentence is
// left.
std::vector<std::string> host_key_lines(const remote::HostKeyQuestion& question) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("The host {} (port {}) is not in the known-hosts file {}. It shows:",
                              question.host, question.port, shown(question.known_hosts_file)));
  for (const client::HostKey& key : question.keys) {
    lines.push_back(fmt::format("{} key {}", key.type, key.fingerprint));
  }
  return lines;
}

std::string trust_caption(const remote::HostKeyQuestion& question) {
  const std::optional<std::string> name = platform::file_name_of(question.known_hosts_file);
  // For /home/me/.ssh/known_hosts the caption ends in known_hosts; a path with no file name is
  // shown whole.
  return fmt::format("Trust and add to {}", shown(name.value_or(question.known_hosts_file)));
}

std::string choose_name(ExchangeField field) { return fmt::format("Choose {}", field_name(field)); }

std::vector<std::string> plan_lines(const exchange::PublicationPlan& plan) {
  std::vector<std::string> lines;
  // A count of 1 gives "1 revision", while 0 and 3 both take the plural.
  lines.push_back(fmt::format("{} revision{} to {}", plan.revisions, plan.revisions == 1 ? "" : "s",
                              shown(plan.repository)));
  lines.push_back(fmt::format("Local head {}", ui::short_id(plan.head)));
  lines.push_back(plan.tip ? fmt::format("Exchange tip {}", ui::short_id(*plan.tip))
                           : std::string("Exchange tip: none yet, a new exchange"));
  lines.push_back(fmt::format(
      "Actors: {}", plan.labels.empty()
                        ? std::string("none")
                        : internal::joined(plan.labels, [](const std::string& l) { return l; })));
  return lines;
}

std::string standing_line(const CollabUi& collab) {
  const exchange::ExchangeLink* link = collab.remembered_exchange();
  if (link == nullptr) return std::string(kNoExchangeYet);
  // A standing is reported only for the very link that is remembered. After the link changes, the
  // old result no longer matches and the line falls back to "not checked yet".
  if (collab.standing && collab.standing->link == *link) {
    return fmt::format("Exchange {}: {}.", shown(link->location),
                       standing_text(collab.standing->standing));
  }
  return fmt::format("Exchange {}: not checked yet.", shown(link->location));
}

std::vector<std::string> incoming_rows(const CollabUi& collab) {
  const exchange::ExchangeLink* link = collab.remembered_exchange();
  // The same match as in standing_line, so rows of another exchange are never listed under this
  // one.
  if (link == nullptr || !collab.standing || collab.standing->link != *link) return {};
  const exchange::ExchangeStanding& s = collab.standing->standing;
  std::vector<std::string> rows;
  const std::size_t total = s.history.size();
  // Capped at the history's length, which keeps the index below from going under zero when the
  // count is larger than the list.
  const std::size_t incoming = std::min<std::size_t>(s.not_brought_in, total);
  for (std::size_t k = 0; k < incoming && k < kIncomingRowsShown; ++k) {
    // Walks back from the end of the history. With 12 revisions and 10 not brought in, k from 0 to
    // 7 reads indexes 11 down to 4, and the last row says "and 2 earlier".
    const exchange::PublishedRevision& r = s.history[total - 1 - k];
    rows.push_back(
        fmt::format("#{} \u00b7 {} by {}, {}", r.position, ui::short_id(r.id), r.by, r.action));
  }
  if (incoming > kIncomingRowsShown) {
    rows.push_back(fmt::format("and {} earlier", incoming - kIncomingRowsShown));
  }
  return rows;
}

// Gives nothing for a location that is not ssh. A location that starts as ssh but does not parse
// gives the parser's message instead, so a half-typed address explains itself in the same place.
std::optional<std::string> ssh_line(std::string_view location) {
  const std::string trimmed = ui::trimmed_path(location);
  if (!trimmed.starts_with("ssh://")) return std::nullopt;
  auto parsed = exchange::parse_exchange_location(trimmed);
  if (!parsed) return parsed.error().message();
  const auto* ssh = std::get_if<exchange::SshAddress>(&parsed->where);
  if (ssh == nullptr) return std::nullopt;
  return fmt::format("Host {} \u00b7 account {} \u00b7 port {} \u00b7 folder {}", ssh->host,
                     ssh->account, ssh->port, ssh->path);
}

// Starts from the remembered link when there is one. The new folder is not filled in, so opening
// always waits for it to be typed or chosen.
ExchangeForm exchange_form_for(const CollabUi& collab, ExchangeAction action) {
  ExchangeForm form;
  form.action = action;
  if (const exchange::ExchangeLink* link = collab.remembered_exchange()) {
    form.location = link->location;
    form.identity_file = link->identity_file;
    form.known_hosts_file = link->known_hosts_file;
  }
  return form;
}

void exchange_strip(ExchangePanelContext& ctx) {
  CollabUi& collab = ctx.collab;
  const ui::Palette& p = ctx.palette;
  if (collab.view && collab.view->link_error) {
    internal::colour_label(ctx.registry, *collab.view->link_error, p[PaletteEntry::attention],
                           true);
  }
  internal::colour_label(ctx.registry, standing_line(collab), p[PaletteEntry::muted_text], true);
  for (const std::string& row : incoming_rows(collab)) {
    internal::cut_label(ctx.registry, row, p[PaletteEntry::text]);
  }
  const std::optional<std::string> refusal = collab.action_refusal();
  const exchange::ExchangeLink* link = collab.remembered_exchange();
  // Bring in and Check also need a remembered exchange. A general refusal is shown before the
  // missing link, and the value is empty only when link is not null, which the two dereferences
  // below rely on.
  const std::optional<std::string> linked_refusal =
      refusal ? refusal : (link == nullptr ? std::optional<std::string>(kNeedsExchange)
                                           : std::nullopt);
  // Publish does not need a remembered exchange, since its page lets the location be typed.
  if (flowing_button(ctx.registry, kPublishCaption, !refusal, refusal.value_or(""), true)) {
    ctx.screen.exchange_form = exchange_form_for(collab, ExchangeAction::publish);
    // Drops a publication left from an earlier visit, so the fresh form does not open on it.
    collab.cancel_publication();
  }
  if (flowing_button(ctx.registry, kBringInCaption, !linked_refusal, linked_refusal.value_or(""),
                     false)) {
    (void)collab.bring_in(*link);
  }
  if (flowing_button(ctx.registry, kCheckExchangeCaption, !linked_refusal,
                     linked_refusal.value_or(""), false)) {
    (void)collab.check_exchange(*link);
  }
  // Tests only for running work, not action_refusal, so a project that refuses other actions can
  // still open another one.
  if (flowing_button(ctx.registry, kOpenFromExchangeCaption, !collab.busy(), "", false)) {
    ctx.screen.exchange_form = exchange_form_for(collab, ExchangeAction::open);
  }
}

void open_from_exchange_button(ExchangePanelContext& ctx) {
  if (button(ctx.registry, kOpenFromExchangeCaption, !ctx.collab.busy())) {
    ctx.screen.exchange_form = exchange_form_for(ctx.collab, ExchangeAction::open);
  }
}

// Returns true when it drew a page in this call, including the frame in which Cancel closes it,
// and false when there is no page to show.
bool exchange_page(ExchangePanelContext& ctx) {
  CollabUi& collab = ctx.collab;
  // The question comes first, whichever button asked it; the page stays as it was behind it.
  if (collab.host_key_prompt) {
    host_key_page(ctx, *collab.host_key_prompt);
    return true;
  }
  if (!ctx.screen.exchange_form) return false;
  ExchangeForm& form = *ctx.screen.exchange_form;
  const ui::Palette& p = ctx.palette;
  // A confirmed publication ends the page once it is answered; a refusal keeps it open.
  if (form.publishing && !collab.busy()) {
    form.publishing = false;
    if (!collab.last_error) {
      // form dangles from here on, hence the immediate return.
      ctx.screen.exchange_form.reset();
      return false;
    }
  }
  const bool publish = form.action == ExchangeAction::publish;
  internal::area_heading(publish ? "Publish to exchange" : "Open from exchange", p, ctx.registry);
  internal::colour_label(ctx.registry, kExchangeLocationHint, p[PaletteEntry::muted_text], true);
  field_row(ctx, ExchangeField::location);
  if (form.is_ssh()) {
    if (auto line = ssh_line(form.location)) {
      internal::colour_label(ctx.registry, *line, p[PaletteEntry::text], true);
    }
    internal::colour_label(ctx.registry, kSshSettingsNote, p[PaletteEntry::muted_text], true);
    field_row(ctx, ExchangeField::identity_file);
    field_row(ctx, ExchangeField::known_hosts_file);
  }
  if (!publish) field_row(ctx, ExchangeField::new_folder);
  ImGui::Dummy({0, kSpaceBetweenSteps});

  const bool idle = !collab.busy();
  const exchange::ExchangeLink link = form.link();
  // The whole link is compared on each frame, so editing any of its fields hides the plan and
  // brings the Plan button back; restoring the same values shows the plan again while CollabUi
  // holds it.
  if (publish && collab.publication_plan && collab.publication_plan->link == link) {
    plan_step(ctx, *collab.publication_plan);
    return true;
  }
  const bool typed = !link.location.empty();
  if (publish) {
    const std::optional<std::string> refusal = collab.action_refusal();
    // A refusal takes the hover text first; the hint about typing appears only when nothing else
    // stands in the way.
    if (button(ctx.registry, kPlanCaption, typed && !refusal,
               refusal.value_or(typed ? "" : "Type the exchange's location first."))) {
      (void)collab.plan_publication(link);
    }
  } else {
    const std::string folder = ui::trimmed_path(form.new_folder);
    const bool ready = typed && !folder.empty();
    // The hint covers missing fields only; when the fields are filled but work is running, the
    // button is disabled with no hover text.
    if (button(ctx.registry, kOpenProjectCaption, ready && idle,
               ready ? "" : "Type the exchange's location and a new project folder first.")) {
      (void)collab.open_from_exchange(link, folder);
    }
  }
  ImGui::SameLine();
  // A confirmed publication cannot be called back: the page waits for its answer.
  if (button(ctx.registry, kCancelExchangeCaption, !form.publishing,
             form.publishing ? kPublicationRunning : std::string_view())) {
    collab.cancel_publication();
    ctx.screen.exchange_form.reset();
  }
  return true;
}

}  // namespace hv::collaboration
