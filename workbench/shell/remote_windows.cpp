/*
 * Draws the remote compute windows, one at a time, and carries out what the user answers in them.
 * Each frame remote_windows_frame picks the window from the state of the app and the session, gets
 * its texts from functions that only build strings, draws them above a row of buttons, and hands
 * the pressed button or the closing to that window's answer function. Texts and buttons are also
 * recorded in the accessibility registry, with the rectangle of the item just drawn. The remaining
 * functions request a remote rebuild, name its target and draw a command button that tells why it
 * is unavailable.
 */
#include "workbench/shell/remote_windows.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <variant>

#include "platform/overloaded.hpp"
#include "workbench/session/remote/endpoint_texts.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

// The question window and the setting window both show this text and the two below it, so the user
// reads the same terms wherever the choice is made. A change to what is sent, or to how long the
// choice lasts, has to be reflected here.
constexpr std::string_view kAllowText =
    "Allow remote compute: from now on, Rebuild on a paired worker sends the part's dimensions "
    "and its persistent part ID to the paired worker you select. This holds for every part and "
    "every paired worker of this account, in every project and after restarts, with no further "
    "question and no approval for each job. Later remote operations (such as holes or STEP "
    "export) will use the same choice, also without asking.";
constexpr std::string_view kKeepLocalText =
    "Keep compute local: nothing is sent to any paired worker, for every part and after "
    "restarts; the remote command says so instead.";
constexpr std::string_view kBelongsText =
    "This choice belongs to this computer's account, not to the part or the project. Change it "
    "any time with Remote compute setting\u2026 in the status bar or the command search.";

constexpr std::string_view kCancel = "Cancel";
constexpr std::string_view kConnect = "Connect";
constexpr std::string_view kClose = "Close";
constexpr std::string_view kKeepLocal = "Keep compute local";
constexpr std::string_view kAllow = "Allow remote compute";

// The rows' label column: the widest label and a gap.
constexpr float kLabelGap = 16;

// Reads the rectangle of the item ImGui submitted last, so it has to be called right after the
// widget it is meant for, before another item is submitted.
ui::Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

void record_label(ui::AccessibilityRegistry& registry, std::string_view text) {
  registry.record_control(
      {std::string(text), ui::ControlKind::label, item_rect(), true, false, {}});
}

// One text in its look, recorded under its text.
void draw_text(const WindowText& t, const ui::Palette& palette,
               ui::AccessibilityRegistry& registry) {
  // heading and strong are drawn alike; they stay separate looks so that callers and tests can
  // tell a window's title from an emphasised line.
  switch (t.look) {
    case TextLook::heading:
    case TextLook::strong:
      ui::section_heading(t.text, palette);
      break;
    case TextLook::body:
      ui::colour_text(t.text, palette[ui::PaletteEntry::text]);
      break;
    case TextLook::small:
      ui::small_colour_text(t.text, palette[ui::PaletteEntry::muted_text]);
      break;
    case TextLook::remote:
      ui::colour_text(t.text, palette[ui::PaletteEntry::remote]);
      break;
  }
  // The record holds the full text under the rectangle of the last item, so nothing else may be
  // drawn between the switch and this call.
  record_label(registry, t.text);
}

void draw_texts(std::span<const WindowText> texts, const ui::Palette& palette,
                ui::AccessibilityRegistry& registry) {
  for (const auto& t : texts) draw_text(t, palette, registry);
}

// A single-line label in a colour, never wrapped.
void line_label(std::string_view text, ui::Rgba colour, ui::AccessibilityRegistry& registry) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(colour)));
  // Passing both ends of the text lets a string_view without a terminating zero be drawn, and no
  // character in it is read as a format.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  record_label(registry, text);
}

// Gives the offset at which the value column starts, for use with SameLine. Labels 50, 80 and 30
// wide give 80 + 16 = 96, so every value lines up and even the widest label keeps its gap. Without
// labels the result is the gap alone.
float label_column(std::span<const std::string_view> labels) {
  float widest = 0;
  for (const auto label : labels) {
    widest = std::max(widest, ImGui::CalcTextSize(label.data(), label.data() + label.size()).x);
  }
  return widest + kLabelGap;
}

// A centred window without a title bar, as wide as the modal rule gives and as tall as its
// content (at most the screen less a margin). Its area is recorded before its content; the
// toolkit settles a window's size when it begins.
ui::Rect begin_remote_window(std::string_view name, const ui::Rect& content, float max_width,
                             ui::AccessibilityRegistry& registry) {
  const float width = ui::modal_width(content.x1 - content.x0, max_width);
  // The 40 units keep a margin at the screen's edges, and the floor of 120 keeps a tiny screen
  // from squeezing the window to nothing: a content height of 700 allows 660, while 130 would
  // leave 90 and so gives 120.
  const float tallest = std::max(content.y1 - content.y0 - 40.0f, 120.0f);
  ImGui::SetNextWindowPos({(content.x0 + content.x1) / 2, (content.y0 + content.y1) / 2},
                          ImGuiCond_Always, {0.5f, 0.5f});
  // The same minimum and maximum width fixes the width, while the height may follow the content up
  // to the limit. The constraints, like the position, apply to the next Begin and must be set
  // before it.
  ImGui::SetNextWindowSizeConstraints({width, 0}, {width, tallest});
  const std::string id = fmt::format("##{}", name);
  ImGui::Begin(id.c_str(), nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_AlwaysAutoResize);
  // Repeated every frame, so the window stays above the others even after one of them has been
  // raised.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const ui::Rect rect{pos.x, pos.y, pos.x + size.x, pos.y + size.y};
  registry.record_control({std::string(name), ui::ControlKind::region, rect, true, false, {}});
  return rect;
}

// Ends the window; true when it is being closed: Escape, or a click outside it (not in the
// frame it opened).
bool end_remote_window(const ui::Rect& rect, bool just_opened) {
  // Closes the ImGui window before looking at the input, so Begin and End stay paired on every
  // return path below. Escape counts even in the opening frame, and key repeat is off, so holding
  // the key down closes one window and not the next one too.
  ImGui::End();
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) return true;
  // The click that opened the window can still be reported as a click in the same frame; without
  // this test it would fall outside the new window and close it at once.
  if (just_opened || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return false;
  const ImVec2 m = ImGui::GetIO().MousePos;
  // The right and bottom edges count as outside: in a window from x 100 to 500, a click at 100 is
  // inside and one at 500 closes it.
  return !(m.x >= rect.x0 && m.x < rect.x1 && m.y >= rect.y0 && m.y < rect.y1);
}

// An empty delivery means that no job exists yet and the details are a preview. The return after
// the switch covers a value that matches no case, and claims no more than that the delivery is
// unknown.
std::string_view delivery_heading(const std::optional<session::RemoteDelivery>& delivery) {
  if (!delivery) return "Remote job details: what Rebuild would send";
  switch (*delivery) {
    case session::RemoteDelivery::not_answered:
      return "Remote job details: queued";
    case session::RemoteDelivery::answered:
      return "Remote job details: answered";
    case session::RemoteDelivery::account_refused:
    case session::RemoteDelivery::ssh_not_started:
      return "Remote job details: not sent";
    case session::RemoteDelivery::effect_not_known:
      return "Remote job details: delivery not known";
  }
  return "Remote job details: delivery not known";
}

// Keeps the wording as strong as the evidence: only an answered job is said to have been received.
// effect_not_known leaves the switch and shares the cautious last line with values that match no
// case.
std::string_view delivery_line(const std::optional<session::RemoteDelivery>& delivery) {
  if (!delivery) return "The job, as it would be sent now";
  switch (*delivery) {
    case session::RemoteDelivery::not_answered:
      return "The job, exactly as queued for the worker";
    case session::RemoteDelivery::answered:
      return "The job, exactly as the worker received it";
    case session::RemoteDelivery::account_refused:
      return "The job that was prepared. It was not sent: the account check refused it before "
             "ssh started, and no host was contacted";
    case session::RemoteDelivery::ssh_not_started:
      return "The job that was prepared. It was not sent: the local ssh program could not start";
    case session::RemoteDelivery::effect_not_known:
      break;
  }
  return "The job, exactly as queued. It is not known whether it reached the worker";
}

// True only for the two outcomes in which the job never left this computer. A preview, a queued
// job and an unknown delivery all give false, because an empty optional equals neither value.
bool not_sent(const std::optional<session::RemoteDelivery>& delivery) {
  return delivery == session::RemoteDelivery::account_refused ||
         delivery == session::RemoteDelivery::ssh_not_started;
}

// The first `limit` bytes of `text`, not splitting a UTF-8 sequence.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte cut off. While it is a UTF-8 continuation byte (10xxxxxx), the cut
  // would fall inside a character, so it moves back. For "abc€d" with limit 4, byte 4 is the
  // middle of the euro sign and byte 3 its start, so the result is "abc". The index is in range
  // because the text is longer than the limit.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// What each window's buttons and closing do.
void answer_connect(WorkbenchApp& app, std::optional<std::size_t> pressed, bool closing) {
  // The numbers are positions in the button row that remote_windows_frame builds, Cancel at 0 and
  // Connect at 1, so the two must change together. A pressed button is looked at before the
  // closing, so Connect wins if both come in one frame.
  if (pressed == 1) {
    confirm_connect_remote(app);
  } else if (pressed == 0 || closing) {
    cancel_connect_window(app);
  }
}

// The question's buttons, in order: Cancel, Keep compute local, Allow remote compute.
void answer_question(WorkbenchApp& app, std::optional<std::size_t> pressed, bool closing) {
  using Answer = session::RemoteComputeAnswer;
  // Escape and a click outside give the same answer as Cancel, so leaving the window never records
  // a choice. With neither a press nor a closing, no answer is sent and the question stays open.
  if (pressed == 1) {
    answer_compute_question(app, Answer::local_only);
  } else if (pressed == 2) {
    answer_compute_question(app, Answer::allow);
  } else if (pressed == 0 || closing) {
    answer_compute_question(app, Answer::cancel);
  }
}

// The setting's buttons, in order: Close, Keep compute local, Allow remote compute.
void answer_setting(WorkbenchApp& app, std::optional<std::size_t> pressed, bool closing) {
  if (pressed == 1) {
    choose_remote_compute(app, client::ComputeAccess::local_only);
  } else if (pressed == 2) {
    choose_remote_compute(app, client::ComputeAccess::allow_remote);
  } else if (pressed == 0 || closing) {
    // Closing only drops the window; the stored setting stays as it was.
    app.remote_window.reset();
  }
}

// The row has a single Close button, so any press means the same as closing.
void answer_job_details(WorkbenchApp& app, std::optional<std::size_t> pressed, bool closing) {
  if (pressed || closing) app.remote_window.reset();
}

}  // namespace

// The session's open question comes before the window the user asked for, whose request stays in
// app.remote_window and shows again once the question is answered, unless it has been reset
// meanwhile. A Connect window is shown only while a remote is configured, since its texts need an
// endpoint.
std::optional<RemoteWindowShown> remote_window_to_show(const WorkbenchApp& app) {
  if (app.session().remote_question_open()) return RemoteWindowShown::compute_question;
  if (!app.remote_window) return std::nullopt;
  switch (app.remote_window->kind) {
    case RemoteWindowKind::connect:
      if (!app.session().remote().configured()) return std::nullopt;
      return RemoteWindowShown::connect;
    case RemoteWindowKind::remote_compute_setting:
      return RemoteWindowShown::compute_setting;
    case RemoteWindowKind::remote_job_details:
      return RemoteWindowShown::job_details;
  }
  return std::nullopt;
}

// Tells before any contact what Connect will do. The simulated endpoint gets a text of its own, so
// it can't be taken for a real host; an endpoint that is neither simulated nor ssh gives no texts.
std::vector<WindowText> connect_window_texts(const remote::RemoteEndpoint& endpoint) {
  if (std::holds_alternative<remote::Simulated>(endpoint)) {
    return {{"Connect to simulated remote", TextLook::heading},
            {"Simulated: connects the in-app simulation (demo option). No network is used. No "
             "part data is sent.",
             TextLook::remote}};
  }
  const auto* ssh = std::get_if<remote::SshSettings>(&endpoint);
  if (ssh == nullptr) return {};
  return {{"Connect to remote worker", TextLook::heading},
          {fmt::format("Contacts {}. No part data is sent.", remote::endpoint_label(endpoint)),
           TextLook::body},
          {fmt::format("It runs the worker at {} on that host with its capabilities check, and "
                       "pins the worker ID, backend and evaluator it reports.",
                       ssh->remote_worker_path),
           TextLook::small}};
}

std::vector<WindowText> question_window_texts(const remote::RemoteEndpoint& endpoint) {
  return {{"Remote compute for this account", TextLook::heading},
          {fmt::format("Rebuild on {} needs this account's choice. It is asked once and "
                       "remembered.",
                       remote::endpoint_label(endpoint)),
           TextLook::body},
          {std::string(kAllowText), TextLook::body},
          {std::string(kKeepLocalText), TextLook::body},
          {std::string(kBelongsText), TextLook::small},
          {"Cancel leaves it not chosen and sends nothing.", TextLook::small}};
}

std::vector<WindowText> setting_window_texts(const session::RemoteComputeSetting& setting,
                                             std::string_view store_label) {
  // A setting that is still being read or could not be read is shown as such and never as a
  // choice; in the unreadable case the text also says that remote compute is not allowed.
  const std::string choice = std::visit(
      platform::Overloaded{
          [](const session::SettingReading&) { return std::string("being read\u2026"); },
          [](const session::SettingUnreadable& u) {
            return fmt::format("could not be read ({}); remote compute is not allowed", u.error);
          },
          [](const session::SettingKnown& k) {
            return std::string(session::compute_access_text(k.access));
          },
      },
      setting);
  return {{"Remote compute setting", TextLook::heading},
          {fmt::format("Remote compute for this account: {}.", choice), TextLook::body},
          {std::string(kAllowText), TextLook::body},
          {std::string(kKeepLocalText), TextLook::body},
          {std::string(kBelongsText), TextLook::small},
          {fmt::format("Kept: {}. Setting it to local only stops a remote rebuild that is running.",
                       store_label),
           TextLook::small}};
}

// The button for the choice already in force is disabled: with allow_remote stored, Keep compute
// local is enabled and Allow remote compute is not. An access equal to neither enables both. Until
// the setting is known, the default SettingButtons decides.
SettingButtons setting_window_buttons(const session::RemoteComputeSetting& setting) {
  const auto* known = std::get_if<session::SettingKnown>(&setting);
  if (known == nullptr) return {};
  return {known->access != client::ComputeAccess::local_only,
          known->access != client::ComputeAccess::allow_remote};
}

JobDetailsTexts job_details_texts(const std::optional<session::RemoteJobDetails>& view) {
  JobDetailsTexts out;
  // Without a job, only the heading and one note are set; the optional simulated and strong texts
  // stay empty, and the caller must test them before drawing.
  if (!view) {
    out.heading = {"Remote job details", TextLook::heading};
    out.notes = {{"Nothing to show: connect to the remote worker and extrude the part first.",
                  TextLook::body}};
    return out;
  }
  out.heading = {std::string(delivery_heading(view->delivery)), TextLook::heading};
  if (std::holds_alternative<remote::Simulated>(view->endpoint)) {
    out.simulated = WindowText{
        "Simulated remote (demo option, no network): computed in this app and labelled Simulated.",
        TextLook::remote};
  }
  out.strong = WindowText{std::string(delivery_line(view->delivery)), TextLook::strong};
  out.notes.push_back(
      {not_sent(view->delivery)
           ? "The part ID is persistent: it travels with every remote job and identifies this "
             "part there. This job was not sent."
           : "The part ID is persistent: it travels to the worker and identifies this part there.",
       TextLook::small});
  // Names both revisions because they are easily confused: this one counts the part's content and
  // stays here, the other belongs to the request.
  out.notes.push_back({fmt::format("Part content revision (not sent): {}. The job revision above "
                                   "is a separate number for each request.",
                                   view->part_revision),
                       TextLook::body});
  // A queued job shows the access as it was at that time, a preview the present one. The note is
  // left out when the view has no access to report.
  if (view->access) {
    out.notes.push_back({fmt::format("Remote compute for this account {}: {}.",
                                     view->delivery ? "when it was queued" : "now",
                                     session::compute_access_text(*view->access)),
                         TextLook::small});
  }
  out.notes.push_back(
      {"Not sent: the part file or its path, other features, project or "
       "application files, credentials, keys or any local path.",
       TextLook::small});
  return out;
}

// Chooses whose rows to show: the job a rebuild would send now, the last one made, or the one
// behind the result on screen. The last line is reached only by a value outside the enum.
std::optional<session::RemoteJobDetails> job_details_view(const WorkbenchApp& app,
                                                          JobDetails details) {
  const session::Session& s = app.session();
  switch (details) {
    case JobDetails::preview:
      return s.preview_remote_job_rows();
    case JobDetails::last_remote_job:
      return s.last_remote_job_rows();
    case JobDetails::shown_result:
      return s.result_job_rows();
  }
  return std::nullopt;
}

float job_rows_height(float screen_height) {
  // Examples: a height of 600 gives 270; 400 would give 70 and is raised to 120; 800 would give
  // 470 and is held at 340.
  return std::clamp(screen_height - 330.0f, 120.0f, 340.0f);
}

JobRowPlacement job_row_placement(const session::StampRow& row, bool full_value) {
  // A list with many items counts as long even when its text is short. A value of exactly
  // kJobValueInline bytes still fits inline.
  const bool long_value =
      row.value.size() > kJobValueInline || (row.is_list && row.items > kJobListInline);
  // A short value is shown whole on its line whatever full_value says; the flag matters only
  // inside a section, where the choice is between the whole value and a cut one.
  if (!long_value) return {false, row.value};
  if (full_value) return {true, row.value};
  const std::string_view cut = cut_at_character(row.value, kJobValueInline);
  return {true, fmt::format("{}\u2026", cut)};
}

void destination_rows(const remote::SshSettings& ssh, const ui::Palette& palette,
                      ui::AccessibilityRegistry& registry) {
  const std::array<std::string_view, 4> labels{"Account", "Host", "Port", "Worker path"};
  // values holds only views, so the formatted port needs a named string that lives until the loop
  // has drawn it.
  const std::string port = fmt::format("{}", ssh.port);
  const std::array<std::string_view, 4> values{ssh.account, ssh.host, port, ssh.remote_worker_path};
  const float column = label_column(labels);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    line_label(labels[i], palette[ui::PaletteEntry::muted_text], registry);
    ImGui::SameLine(column);
    line_label(values[i], palette[ui::PaletteEntry::text], registry);
  }
}

// Draws one line for a short value and a collapsible section for a long one. full_keys lists the
// rows whose section shows the whole value; rows not in it get the shortened text.
void job_field_rows(std::span<const session::StampRow> rows, std::span<const std::string> full_keys,
                    std::string_view region, const ui::Palette& palette,
                    ui::AccessibilityRegistry& registry) {
  std::vector<std::string_view> labels;
  for (const auto& row : rows) labels.push_back(row.label);
  const float column = label_column(labels);
  // The region's name becomes part of the ids of the tree nodes, so two lists with the same row
  // labels keep separate open states. It must be popped after the loop.
  ImGui::PushID(region.data(), region.data() + region.size());
  for (const auto& row : rows) {
    const bool full = std::find(full_keys.begin(), full_keys.end(), row.key) != full_keys.end();
    const JobRowPlacement placement = job_row_placement(row, full);
    if (!placement.in_section) {
      line_label(row.label, palette[ui::PaletteEntry::muted_text], registry);
      ImGui::SameLine(column);
      line_label(placement.shown, palette[ui::PaletteEntry::text], registry);
      continue;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(
                                             ui::to_imgui(palette[ui::PaletteEntry::muted_text])));
    // The label goes through "%s", so a percent sign in it is not taken as a format. An open node
    // indents what follows and needs its TreePop; a closed one must not have it.
    const bool open = ImGui::TreeNodeEx(row.label.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth, "%s",
                                        row.label.c_str());
    ImGui::PopStyleColor();
    // Recorded before the value is drawn, while the last item is still the tree node; its open
    // state goes into the record.
    registry.record_control({row.label, ui::ControlKind::button, item_rect(), true, open, {}});
    if (open) {
      draw_text({placement.shown, TextLook::body}, palette, registry);
      ImGui::TreePop();
    }
  }
  ImGui::PopID();
}

// Empty when no remote is configured, so a caller can leave the command out instead of showing a
// button without a target.
std::optional<std::string> rebuild_on_label(const WorkbenchApp& app) {
  const auto& remote = app.session().remote();
  if (!remote.configured()) return std::nullopt;
  return fmt::format("Rebuild on {}", remote::remote_target_label(remote.endpoint, 20));
}

// The window closes whatever the outcome; a refusal then appears in the status line. An empty
// result from connect_remote means there is nothing to report.
void confirm_connect_remote(WorkbenchApp& app) {
  app.remote_window.reset();
  if (auto refusal = app.session().connect_remote()) app.status_line.show(std::move(*refusal));
}

void cancel_connect_window(WorkbenchApp& app) {
  app.remote_window.reset();
  app.status_line.show(std::string(kConnectCancelled));
}

// Does not touch app.remote_window: this window shows for as long as the session reports its
// question open.
void answer_compute_question(WorkbenchApp& app, session::RemoteComputeAnswer answer) {
  (void)app.session().answer_remote_compute_question(answer);
}

// Both choices go through set_remote_compute_local_only, which takes the access itself, so
// allow_remote is passed on as well despite the name. The window closes first, and a failure to
// store the choice is reported in the status line.
void choose_remote_compute(WorkbenchApp& app, client::ComputeAccess choice) {
  app.remote_window.reset();
  auto stored = app.session().set_remote_compute_local_only(choice);
  if (!stored) app.status_line.show(std::move(stored.error()));
}

// Success here means only that the request was accepted: the status text says the account's
// setting is being checked, not that a job was sent.
void request_remote_rebuild_command(WorkbenchApp& app) {
  auto requested = app.session().request_remote_rebuild();
  if (!requested) {
    app.status_line.show(std::move(requested.error()));
    return;
  }
  app.status_line.show(fmt::format("{}: checking this account's remote compute setting.",
                                   rebuild_on_label(app).value_or("")));
}

bool labelled_command_button(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id,
                             std::string_view label, std::string_view hover,
                             std::optional<ui::Rgba> colour) {
  // The reason is read once, so the disabled look, the tooltip, the registry record and the final
  // check agree within the frame even if the state changes.
  const auto refusal = command_unavailable_reason(app, id);
  const std::string hover_text =
      refusal ? fmt::format("{}. {}", hover, *refusal) : std::string(hover);
  const std::string text(label);
  // The command's id keeps two buttons with the same label apart in ImGui, which otherwise derives
  // the widget's id from the text.
  ImGui::PushID(static_cast<int>(id));
  if (colour)
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui(*colour)));
  ui::begin_disabled(refusal.has_value());
  const bool clicked = ImGui::Button(text.c_str());
  ui::end_disabled(refusal.has_value());
  if (colour) ImGui::PopStyleColor();
  const ui::Rect rect = item_rect();
  app.registry().record_control({text, ui::ControlKind::button, rect, !refusal, false, hover_text});
  app.registry().record_widget_rect(ImGui::GetItemID(), rect);
  // A disabled item normally reports no hover; the flag lets the tooltip appear where it matters
  // most, with the reason added after the hover text.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%s", hover_text.c_str());
  }
  ImGui::PopID();
  if (!clicked || refusal) return false;
  return run_command(app, pass, id);
}

// Returns the index of the pressed button, or nothing. All buttons are drawn and recorded even
// after a press, so the row looks the same in that frame, and the first press is the one kept.
std::optional<std::size_t> remote_button_row(std::span<const RowButton> buttons, bool focus_first,
                                             ui::AccessibilityRegistry& registry) {
  std::optional<std::size_t> pressed;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    const std::string label(buttons[i].label);
    const bool enabled = buttons[i].enabled.value_or(true);
    ui::begin_disabled(!enabled);
    const bool clicked = ImGui::Button(label.c_str());
    ui::end_disabled(!enabled);
    const ui::Rect rect = item_rect();
    registry.record_control({label, ui::ControlKind::button, rect, enabled, false, {}});
    registry.record_widget_rect(ImGui::GetItemID(), rect);
    // In each window here the first button is Cancel or Close, so a key pressed right after
    // opening can't give consent. Focus is set only when the caller asks, in the opening frame;
    // repeating it would pull the user back from the other buttons. The second line makes the
    // focus mark visible.
    if (i == 0 && focus_first) {
      ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
      ImGui::GetCurrentContext()->NavDisableHighlight = false;
    }
    if (clicked && enabled && !pressed) pressed = i;
  }
  return pressed;
}

void remote_windows_frame(WorkbenchApp& app, desktop::WindowPass& pass) {
  // A Connect window without a remote target to connect is dropped unseen.
  if (app.remote_window && app.remote_window->kind == RemoteWindowKind::connect &&
      !app.session().remote().configured()) {
    app.remote_window.reset();
  }
  const auto shown = remote_window_to_show(app);
  // Compares with the window of the previous frame, so the flag is also set when one window
  // directly replaces another, not just when the first one appears.
  if (shown != app.remote_window_last) {
    app.remote_window_last = shown;
    app.remote_window_just_opened = shown.has_value();
  }
  if (!shown) return;
  // Serves twice: it puts the focus on the first button and tells end_remote_window to ignore the
  // click that opened the window.
  const bool focus_first = app.remote_window_just_opened;
  const ui::Palette& palette = app.palette();
  ui::AccessibilityRegistry& registry = app.registry();
  const ui::Rect content = app.last_content_rect();
  const session::Session& s = app.session();
  std::optional<std::size_t> pressed;
  bool closing = false;

  switch (*shown) {
    case RemoteWindowShown::connect: {
      const ui::Rect rect =
          begin_remote_window(kConnectWindowName, content, kConnectWindowWidth, registry);
      draw_texts(connect_window_texts(s.remote().endpoint), palette, registry);
      const std::array<RowButton, 2> buttons{{{kCancel, {}}, {kConnect, {}}}};
      pressed = remote_button_row(buttons, focus_first, registry);
      closing = end_remote_window(rect, focus_first);
      // Comes after the window has ended, because the answer may reset app.remote_window or change
      // the session while the drawing above still depends on them. The other cases keep the same
      // order.
      answer_connect(app, pressed, closing);
      break;
    }
    case RemoteWindowShown::compute_question: {
      const ui::Rect rect =
          begin_remote_window(kQuestionWindowName, content, kQuestionWindowWidth, registry);
      // The waiting request's endpoint; none (an empty label) without a request.
      const remote::RemoteEndpoint waiting =
          s.remote_request() ? s.remote_request()->pinned_endpoint : remote::RemoteEndpoint{};
      draw_texts(question_window_texts(waiting), palette, registry);
      const std::array<RowButton, 3> buttons{{{kCancel, {}}, {kKeepLocal, {}}, {kAllow, {}}}};
      pressed = remote_button_row(buttons, focus_first, registry);
      closing = end_remote_window(rect, focus_first);
      answer_question(app, pressed, closing);
      break;
    }
    case RemoteWindowShown::compute_setting: {
      const ui::Rect rect =
          begin_remote_window(kSettingWindowName, content, kSettingWindowWidth, registry);
      draw_texts(setting_window_texts(s.remote_setting(), app.account_store().label), palette,
                 registry);
      // Read afresh each frame, so the buttons become usable as soon as the setting has been read,
      // without reopening the window.
      const SettingButtons enabled = setting_window_buttons(s.remote_setting());
      const std::array<RowButton, 3> buttons{
          {{kClose, {}}, {kKeepLocal, enabled.keep_local}, {kAllow, enabled.allow}}};
      pressed = remote_button_row(buttons, focus_first, registry);
      closing = end_remote_window(rect, focus_first);
      answer_setting(app, pressed, closing);
      break;
    }
    case RemoteWindowShown::job_details: {
      // app.remote_window holds a value here, because remote_window_to_show returns job_details
      // only from it.
      const auto view = job_details_view(app, app.remote_window->details);
      const JobDetailsTexts texts = job_details_texts(view);
      const ui::Rect rect =
          begin_remote_window(kJobDetailsWindowName, content, kJobDetailsWindowWidth, registry);
      draw_text(texts.heading, palette, registry);
      if (view) {
        if (texts.simulated) {
          draw_text(*texts.simulated, palette, registry);
        } else if (const auto* ssh = std::get_if<remote::SshSettings>(&view->endpoint)) {
          destination_rows(*ssh, palette, registry);
        }
        if (texts.strong) draw_text(*texts.strong, palette, registry);
        // The rows scroll in a child of limited height, so a long job does not push the notes and
        // the Close button out of the window. A width of 0 takes what is left of the line.
        ImGui::BeginChild("job-rows", {0, job_rows_height(content.y1 - content.y0)}, false);
        // Inside BeginChild these calls give the child's own position and size, so the recorded
        // region is the scrolling area and not the whole window.
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        registry.record_control({std::string(kJobRowsName),
                                 ui::ControlKind::region,
                                 {pos.x, pos.y, pos.x + size.x, pos.y + size.y},
                                 true,
                                 false,
                                 {}});
        // Every row's key: the window shows each long value whole in its section.
        std::vector<std::string> keys;
        for (const auto& row : view->rows) keys.push_back(row.key);
        job_field_rows(view->rows, keys, "job-rows", palette, registry);
        ImGui::EndChild();
      }
      draw_texts(texts.notes, palette, registry);
      const std::array<RowButton, 1> buttons{{{kClose, {}}}};
      pressed = remote_button_row(buttons, focus_first, registry);
      closing = end_remote_window(rect, focus_first);
      answer_job_details(app, pressed, closing);
      break;
    }
  }
  app.remote_window_just_opened = false;
  // The answer changes what the next frame has to show, and without this request the closed window
  // could stay on screen until some other input arrives.
  if (pressed || closing) pass.request_repaint();
}

}  // namespace hv::shell
