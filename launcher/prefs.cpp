/*
 * Turns the bytes of the preferences file into two three-way choices and back, and asks the user
 * for whatever is still open. settle_prefs drives the rest: it reads through read_prefs and
 * parse_prefs, puts the questions in boxes and saves through prefs_text before it returns. No
 * state is kept between calls, so the file alone carries an answer from one launch to the next.
 */
#include "launcher/prefs.hpp"

#include <set>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/json_reader.hpp"

namespace hv::launcher {
namespace {

// One member's value: true, false or null; anything else makes the file unreadable.
bool read_choice(platform::JsonReader& reader, Choice& out) {
  using Next = platform::JsonReader::Next;
  Next next = Next::null;
  if (!reader.peek(next)) return false;
  if (next == Next::null) {
    out = Choice::unset;
    return reader.read_null();
  }
  if (next != Next::boolean) return false;
  bool value = false;
  if (!reader.read_bool(value)) return false;
  out = value ? Choice::yes : Choice::no;
  return true;
}

const char* choice_text(Choice c) {
  switch (c) {
    case Choice::yes:
      return "true";
    case Choice::no:
      return "false";
    case Choice::unset:
      break;
  }
  return "null";
}

// Any result other than Yes or No, as when no box could be shown, gives unset. It is saved as
// null, so the next launch asks again.
Choice answer_of(int button) {
  if (button == desktop::kBoxYes) return Choice::yes;
  if (button == desktop::kBoxNo) return Choice::no;
  return Choice::unset;
}

}  // namespace

std::optional<Prefs> parse_prefs(std::string_view bytes) {
  platform::JsonReader reader(bytes);
  using Next = platform::JsonReader::Next;
  Next next = Next::null;
  if (!reader.peek(next) || next != Next::object) return std::nullopt;
  if (!reader.begin_object()) return std::nullopt;
  // A member missing from the file keeps its default: `{"crashes":true}` gives yes and unset.
  Prefs prefs;
  std::set<std::string, std::less<>> seen;
  for (;;) {
    std::string_view key;
    bool more = false;
    if (!reader.next_key(key, more)) return std::nullopt;
    if (!more) break;
    // Any name given twice makes the file unreadable, not only the two choices.
    if (!seen.emplace(key).second) return std::nullopt;
    const std::string name(key);
    if (!reader.begin_member_value()) return std::nullopt;
    if (name == "crashes") {
      if (!read_choice(reader, prefs.crashes)) return std::nullopt;
    } else if (name == "updates") {
      if (!read_choice(reader, prefs.updates)) return std::nullopt;
    } else if (!reader.skip_value()) {
      return std::nullopt;
    }
  }
  if (!reader.finish()) return std::nullopt;
  return prefs;
}

std::string prefs_text(const Prefs& prefs) {
  // The doubled braces are fmt's escape for literal ones. Yes and unset give
  // `{"crashes":true,"updates":null}`, and parse_prefs must keep accepting what is written here.
  return fmt::format(R"({{"crashes":{},"updates":{}}})", choice_text(prefs.crashes),
                     choice_text(prefs.updates));
}

Prefs read_prefs(const std::string& data_folder) {
  const auto bytes = platform::read_regular_file(platform::join_path(data_folder, kPrefsFileName),
                                                 kPrefsReadLimit);
  if (!bytes) return Prefs{};
  return parse_prefs(*bytes).value_or(Prefs{});
}

bool save_prefs(const std::string& data_folder, const Prefs& prefs) {
  if (!platform::create_folders(data_folder)) return false;
  return platform::write_file_in_place(platform::join_path(data_folder, kPrefsFileName),
                                       prefs_text(prefs))
      .has_value();
}

int message_box(desktop::MessageBoxes& boxes, std::string_view text, std::uint32_t flags) {
  return boxes.show(kBoxCaption, text, flags);
}

std::string crash_question(const LauncherSetup& setup) {
  return fmt::format(
      "Automatically report desktop crashes to {} (backup {})? Only the beta build, platform and "
      "exit code are sent. No models, paths, dumps or account IDs. Reports are kept for 90 days. "
      "Change this later with Beta Settings.",
      host_of(setup.primary_base), host_of(setup.backup_base));
}

std::string update_question(const LauncherSetup& setup) {
  return fmt::format(
      "Automatically download signed desktop and worker updates from {} (backup {})? New builds "
      "take effect on the next launch. Change this later with Beta Settings.",
      host_of(setup.primary_base), host_of(setup.backup_base));
}

Prefs settle_prefs(const std::string& data_folder, bool settings_mode, const LauncherSetup& setup,
                   desktop::MessageBoxes& boxes) {
  Prefs prefs = read_prefs(data_folder);
  // With nothing to ask there is nothing to save, so the file keeps its exact bytes, unknown
  // members included. A save writes the two choices only.
  if (!settings_mode && prefs.crashes != Choice::unset && prefs.updates != Choice::unset) {
    return prefs;
  }
  if (settings_mode || prefs.crashes == Choice::unset) {
    // Settings mode replaces the stored answer even when the box yields none: a stored true then
    // becomes null.
    prefs.crashes = answer_of(message_box(boxes, crash_question(setup), kQuestionFlags));
  }
  if (settings_mode || prefs.updates == Choice::unset) {
    prefs.updates = answer_of(message_box(boxes, update_question(setup), kQuestionFlags));
  }
  if (!save_prefs(data_folder, prefs)) {
    (void)message_box(boxes, kSaveFailureNotice, kErrorFlags);
    // Answers just given are dropped too, so a yes that could not be stored starts neither reports
    // nor downloads, as the notice says.
    return Prefs{};
  }
  return prefs;
}

}  // namespace hv::launcher
