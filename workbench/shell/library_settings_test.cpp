/*
 * Exercises the Parts Library settings from the JSON text up to a pull through a running app. The
 * first tests take the record, the form, the store and the option rules on their own, mostly as
 * tables of rows with the exact sentence or a part of it. The later ones build a WorkbenchApp
 * under a headless window, change the settings through the same functions the drawn window calls,
 * and then ask the app to rebuild its library. That order matters: a save or a newly opened
 * project just marks the rebuild as due, and the library shows the new values after
 * rebuild_parts_library_when_idle() has returned true. Files live in a scratch folder owned by the
 * test.
 */
#include "workbench/shell/library_settings.hpp"

#include <sys/stat.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/library/library_panels.hpp"
#include "workbench/library/testing/stand_in_site.hpp"
#include "workbench/shell/library_settings_window.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {
namespace {

using platform::testing::ScratchFolder;
using platform::testing::write_file;
using ::testing::HasSubstr;

// A record that passes the strict reader: an HTTPS site and both client paths, absolute. The tests
// use it as the saved side, so values given by options must differ from it to be told apart.
const LibrarySettingsRecord kFull{1, "https://parts.example.com/lib/", "/usr/bin/python3",
                                  "/opt/parts/parts_client.py"};

// Start options with a local worker and nothing set for the library. The tests that build an app
// choose the account themselves before handing these over.
StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

// The four records cover everything set, nothing set, a site alone and a client alone. A record
// with one client path has no place here, since the reader refuses it; it appears among the
// refusals below.
TEST(LibrarySettings, RecordRoundTripAndStrictRefusals) {
  for (const LibrarySettingsRecord& r :
       {kFull, LibrarySettingsRecord{}, LibrarySettingsRecord{1, "http://127.0.0.1:8080", {}, {}},
        LibrarySettingsRecord{1, {}, "/p/python3", "/p/client.py"}}) {
    const auto back = read_library_settings(write_library_settings(r));
    // Stops the test before the dereference below, and prints the reader's reason.
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, r);
  }
  // Each row breaks one rule of the reader, and the reason is matched as a part of the message.
  // The first row is cut off before its closing brace, so the parser runs into the end of the
  // input. The site rows show that the reader applies the same address check as the command line,
  // down to the option's name in the text.
  const struct {
    const char* bytes;
    const char* reason;
  } rows[] = {
      {R"({"version":1,"site":null,"python":null)", "EOF"},
      {R"({"version":2,"site":null,"python":null,"client":null})", "unknown version"},
      {R"({"version":1,"site":null,"python":null,"client":null,"extra":1})", "unknown field `extra`"},
      {R"({"version":1,"site":"http://parts.example.com","python":null,"client":null})",
       "--parts-site \"http://parts.example.com\": use HTTPS, or plain HTTP only to 127.0.0.1"},
      {R"({"version":1,"site":"https://u:p@h","python":null,"client":null})",
       "must not contain credentials"},
      {R"({"version":1,"site":null,"python":"/usr/bin/python3","client":null})",
       "the client program and its Python come together"},
      {R"({"version":1,"site":null,"python":"python3","client":"/c.py"})",
       "a client path is not absolute"},
      {R"({"version":1,"site":null,"python":"/p","client":"c.py"})", "a client path is not absolute"},
      {R"({"version":1,"site":7,"python":null,"client":null})", "invalid type"},
  };
  for (const auto& row : rows) {
    // Names the row in a failure message, as the checks are shared by the whole table.
    SCOPED_TRACE(row.bytes);
    const auto read = read_library_settings(row.bytes);
    ASSERT_FALSE(read.has_value());
    EXPECT_THAT(read.error(), HasSubstr(row.reason));
  }
}

// Unlike the reader's reasons, the refusals are compared whole, because the window shows them to
// the user as they are. The first row has spaces around the site and the client and must still
// equal kFull. In the second, a Python of one space is trimmed to nothing and counts as left out,
// so the pair rule is not broken.
TEST(LibrarySettings, TheFormIsCheckedAsTheOptionsAre) {
  const struct {
    LibrarySettingsForm form;
    // Set where the form is accepted; when it is none, the refusal is what must come back.
    std::optional<LibrarySettingsRecord> record;
    const char* refusal;
  } rows[] = {
      {{" https://parts.example.com/lib/ ", "/usr/bin/python3", " /opt/parts/parts_client.py"},
       kFull, ""},
      {{"", " ", ""}, LibrarySettingsRecord{}, ""},
      {{"parts.example.com", "", ""}, std::nullopt,
       "--parts-site \"parts.example.com\": is not an absolute URL"},
      {{"https://h/?q=1", "", ""}, std::nullopt,
       "--parts-site \"https://h/?q=1\": must not have a query or fragment"},
      {{"", "/usr/bin/python3", ""}, std::nullopt,
       "Give both the client program and its Python, or neither."},
      {{"", "", "/c.py"}, std::nullopt, "Give both the client program and its Python, or neither."},
      {{"", "/usr/bin/python3", "parts_client.py"}, std::nullopt,
       "The client program must be an absolute path, not parts_client.py"},
      {{"", "python3", "/c.py"}, std::nullopt, "The Python must be an absolute path, not python3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.form.site + "|" + row.form.python + "|" + row.form.client);
    const auto got = record_of_form(row.form);
    if (row.record) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *row.record);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), row.refusal);
    }
  }
  // An empty field counts as accepted, so the window draws its sentence in the muted colour and
  // not as a refusal.
  EXPECT_EQ(site_sentence(""), (SiteSentence{"No site: nothing goes online.", true}));
  EXPECT_EQ(site_sentence("https://h:8443/x/"),
            (SiteSentence{"Online actions use https://h:8443.", true}));
  EXPECT_EQ(site_sentence("ftp://h"),
            (SiteSentence{"--parts-site \"ftp://h\": use HTTPS, or plain HTTP only to 127.0.0.1 "
                          "or [::1] for a local test site",
                          false}));
}

// Each store built from the same account stands for another run: what it knows after load() can
// have come from the disk alone, as the stores share no memory.
TEST(LibrarySettings, KeptBetweenRunsBesideTheComputeAccessRecord) {
  ScratchFolder scratch{"hv-library-settings-"};
  const auto location = client::AccountStore::for_account(scratch.path, "someone");
  ASSERT_TRUE(location.has_value());
  const client::AccountStore account = client::AccountStore::with_file(*location, "custom");
  {
    // The inner scope ends the first store before the second one reads.
    LibrarySettingsStore first(account);
    // The file name is the account's key, not the account's name or the label given to with_file.
    EXPECT_EQ(first.path(), scratch.at("library-settings/" + location->key + ".json"));
    // A missing file is the normal state of a new account, so load() gives no sentence and the
    // record stays empty.
    EXPECT_EQ(first.load(), std::nullopt);  // nothing saved yet
    EXPECT_EQ(first.record(), LibrarySettingsRecord{});
    EXPECT_EQ(first.save(kFull), std::nullopt);
  }
  // The listing is compared whole, so a second file left behind by the save would fail here.
  EXPECT_EQ(scratch.names("library-settings"), std::vector<std::string>{location->key + ".json"});
  LibrarySettingsStore second(account);
  EXPECT_EQ(second.load(), std::nullopt);
  EXPECT_EQ(second.record(), kFull);

  // An unreadable record: the library starts without it, and the next save replaces it.
  write_file(*second.path(), R"({"version":1,"site":"http://example.com","python":null,"client":null})");
  // The file just written is well-formed JSON, but its site is plain HTTP to a host other than the
  // local machine. The reader refuses it, and load() turns that into a sentence instead of
  // stopping the start.
  LibrarySettingsStore third(account);
  const auto note = third.load();
  ASSERT_TRUE(note.has_value());
  EXPECT_THAT(*note, HasSubstr(fmt::format("The Parts Library settings {} could not be read (",
                                           *third.path())));
  EXPECT_THAT(*note, HasSubstr("); the library starts without them."));
  // Nothing of the refused file is kept, not even the fields that were fine by themselves.
  EXPECT_EQ(third.record(), LibrarySettingsRecord{});
  EXPECT_EQ(third.save(kFull), std::nullopt);
  LibrarySettingsStore fourth(account);
  EXPECT_EQ(fourth.load(), std::nullopt);
  EXPECT_EQ(fourth.record(), kFull);

  // A session-only store keeps the record for the run only.
  LibrarySettingsStore memory(client::AccountStore::session_only());
  // With no path there is nothing to write, yet save() reports success and the record changes in
  // memory.
  EXPECT_EQ(memory.path(), std::nullopt);
  EXPECT_EQ(memory.save(kFull), std::nullopt);
  EXPECT_EQ(memory.record(), kFull);
}

// Covers the order inside save(): the record in memory may change only once the write has
// succeeded, or the window would show settings that the next run does not have.
TEST(LibrarySettings, AFailedWriteKeepsTheRecordAsItWas) {
  ScratchFolder scratch{"hv-library-settings-"};
  // A file where the folder should be.
  write_file(scratch.at("library-settings"), "not a folder");
  // The store's folder is an ordinary file, so no record can be created under it. This fails for
  // any user, where a test built on permissions would pass for root.
  LibrarySettingsStore store(scratch.at("library-settings"), "k");
  const auto failed = store.save(kFull);
  ASSERT_TRUE(failed.has_value());
  EXPECT_THAT(*failed, HasSubstr("The Parts Library settings were not saved: "));
  // Still the empty record the store began with, not kFull.
  EXPECT_EQ(store.record(), LibrarySettingsRecord{});
}

// The site and the client are overridden separately: with --parts-site alone the saved client
// still runs, and with the client options alone the saved site is still used.
TEST(LibrarySettings, TheOptionsWinForTheRun) {
  // Differs from kFull in both paths, so the Python found in the result tells which pair was
  // taken.
  const PartsClientProcess option_client{"/opt/py/bin/python3", "/opt/tools/client.py"};
  const struct {
    const char* name;
    PartsClientSettings options;
    std::optional<std::string> site;
    std::optional<std::string> python;
    // One note for each overridden setting; the two client options count as one, which makes two
    // notes in the last row and not three.
    std::size_t notes;
  } rows[] = {
      {"no options: the record", {}, kFull.site, kFull.python, 0},
      {"--parts-site", {std::string("https://other.example.com"), {}, {}},
       "https://other.example.com", kFull.python, 1},
      {"the client options", {{}, {}, option_client}, kFull.site, option_client.python, 1},
      {"both", {std::string("http://127.0.0.1:9"), {}, option_client}, "http://127.0.0.1:9",
       option_client.python, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const PartsClientSettings in_use = effective_library_settings(row.options, kFull);
    EXPECT_EQ(in_use.site, row.site);
    // The client is a variant. A null pointer here would mean that no client program was
    // configured, though every row has one from the options or from the record.
    const auto* process = std::get_if<PartsClientProcess>(&in_use.client);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->python, row.python);
    EXPECT_EQ(option_override_notes(row.options).size(), row.notes);
  }
  // The note gives the origin as well: the path /x of the option does not appear in it.
  EXPECT_EQ(option_override_notes({std::string("https://other.example.com/x"), {}, {}}),
            std::vector<std::string>{"--parts-site is given for this run: the library uses "
                                     "https://other.example.com, not the site saved here."});
  // Without a saved client nothing runs.
  EXPECT_TRUE(std::holds_alternative<PartsClientNotConfigured>(
      effective_library_settings({}, LibrarySettingsRecord{}).client));
}

// The record of an isolated account root, as the window's account store finds it.
LibrarySettingsStore store_of_root(const std::string& root) {
  // Goes by the same root and account text as the app, which leads to the same key and so to the
  // same file.
  return LibrarySettingsStore(client::AccountStore::with_file(
      *client::AccountStore::for_account(root, client::kIsolatedAccountText), "isolated"));
}

// Follows one account through four states: a refused save, a good save, a new start, and a new
// start with an option. The apps share the root folder and nothing else.
TEST(LibrarySettings, TheWindowSavesAndTheLibraryTakesThemForItsNextRequest) {
  ScratchFolder scratch{"hv-library-settings-"};
  const std::string root = scratch.at("account");
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  StartOptions start = plain_start();
  start.account = AccountIsolatedRoot{root};
  desktop::HeadlessWindow app_window;
  WorkbenchApp app{std::move(start)};
  // No record and no options: the library has no site, and client_refusal holds the reason that
  // requests cannot run.
  EXPECT_EQ(app.parts_library().site, std::nullopt);
  ASSERT_TRUE(app.parts_library().client_refusal.has_value());

  // A bad address is refused with its sentence, and nothing is saved.
  open_library_settings(app);
  ASSERT_TRUE(app.library_settings_window.has_value());
  app.library_settings_window->form.site = "http://parts.example.com";
  EXPECT_FALSE(save_library_settings(app));
  // A refused save must leave the window open, with the typed text still there to be corrected.
  ASSERT_TRUE(app.library_settings_window.has_value());
  EXPECT_EQ(app.library_settings_window->error,
            "--parts-site \"http://parts.example.com\": use HTTPS, or plain HTTP only to "
            "127.0.0.1 or [::1] for a local test site");
  // The refusal comes before the store is touched, so there is no file and no rebuild is due.
  EXPECT_FALSE(platform::path_exists(*app.library_settings.path()));
  EXPECT_FALSE(app.library_rebuild_due);

  app.library_settings_window->form = form_of(kFull);
  // Set before the rebuild and checked after it: replacing the library must not lose what the user
  // had typed in its search.
  app.parts_library().search_text = "washer";
  EXPECT_TRUE(save_library_settings(app));
  EXPECT_FALSE(app.library_settings_window.has_value());
  EXPECT_EQ(app.status_line.text(),
            "Parts Library settings saved; the next library request uses them.");
  EXPECT_EQ(store_of_root(root).load(), std::nullopt);
  // Saving marked the rebuild as due; this call carries it out, and from here on the library has
  // the new site and client.
  EXPECT_TRUE(app.rebuild_parts_library_when_idle());
  EXPECT_EQ(app.parts_library().site, kFull.site);
  EXPECT_EQ(app.parts_library().client_refusal, std::nullopt);
  EXPECT_EQ(app.parts_library().search_text, "washer");
  // The first call used up the mark, so a call in each frame does not rebuild the library again
  // and again.
  EXPECT_FALSE(app.rebuild_parts_library_when_idle());  // once

  // The next start reads them; the window opens on them.
  StartOptions again = plain_start();
  again.account = AccountIsolatedRoot{root};
  WorkbenchApp next{std::move(again)};
  EXPECT_EQ(next.parts_library().site, kFull.site);
  open_library_settings(next);
  // The form is filled from the record on disk, so it equals what was saved in the first app.
  EXPECT_EQ(next.library_settings_window->form, form_of(kFull));

  // A --parts-site given at start wins for the run; the saved client still runs.
  StartOptions with_option = plain_start();
  with_option.account = AccountIsolatedRoot{root};
  // The record on disk still has kFull's site; the option hides it for this run without changing
  // it.
  with_option.parts.site = "https://other.example.com";
  WorkbenchApp overridden{std::move(with_option)};
  EXPECT_EQ(overridden.parts_library().site, "https://other.example.com");
  EXPECT_EQ(overridden.parts_library().client_refusal, std::nullopt);
  EXPECT_EQ(overridden.library_settings_in_use().site, "https://other.example.com");
}

// The project folder is the other reason for a rebuild: the library keeps its pins in the open
// project, so opening one has to reach the library too.
TEST(LibrarySettings, TheLibraryKeepsItsPinsInTheProjectOpenedInTheWindow) {
  ScratchFolder scratch{"hv-library-project-"};
  StartOptions start = plain_start();
  // Session only, so this test leaves no settings on disk and reads none.
  start.account = AccountSessionOnly{};
  desktop::HeadlessWindow app_window;
  WorkbenchApp app{std::move(start)};
  EXPECT_EQ(app.parts_library().project, std::nullopt);
  const std::string project = scratch.at("hinge");
  EXPECT_EQ(app.open_project(project), std::nullopt);
  // Opening the project marked the rebuild as due, with no settings saved at all.
  EXPECT_TRUE(app.rebuild_parts_library_when_idle());
  EXPECT_EQ(app.parts_library().project, project);
  // The same folder again, once its load is over, changes nothing.
  for (int i = 0; i < 500 && app.collab().busy(); ++i) {
    // The load moves on through poll(). At most 500 rounds of 10 ms are spent here, about 5 s.
    app.collab().poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(app.open_project(project), std::nullopt);
  // The project is the one the library already has, so a rebuild would be needless work.
  EXPECT_FALSE(app.rebuild_parts_library_when_idle());
}

// Polls the library until its request is over.
void settle(library::PartsLibrary& lib) {
  // Measured on the steady clock, so a change of the system time neither cuts the wait short nor
  // extends it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    lib.poll();
    // Both must be clear: a request that is being stopped is not over yet.
    if (!lib.in_flight && !lib.stopping) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Records the failure without leaving the test; the checks after the call still run.
  ADD_FAILURE() << "the library request did not finish within 20 s";
}

// The full path of a pull: the settings give the site and the client, the project gives the place
// for the pins, the refresh fills the catalogue, and the pull writes a pin that is then checked.
// Each request must be settled before the next is started.
TEST(LibrarySettings, APulledPartIsListedVerifiedInTheOpenProjectsPins) {
  ScratchFolder scratch{"hv-library-pull-"};
  library::testing_site::Site site{scratch.at("site")};
  ASSERT_FALSE(site.url().empty());
  StartOptions start = plain_start();
  start.account = AccountSessionOnly{};
  desktop::HeadlessWindow app_window;
  WorkbenchApp app{std::move(start)};
  // The site and the stand-in client set in the window, then a project opened from it.
  open_library_settings(app);
  // Fills the form as if typed; the save below puts it through the same checks as any other input.
  app.library_settings_window->form = {site.url(), "/usr/bin/python3",
                                       library::testing_site::kClient};
  ASSERT_TRUE(save_library_settings(app));
  const std::string project = scratch.at("hinge");
  ASSERT_TRUE(std::filesystem::create_directory(project));
  EXPECT_EQ(app.open_project(project), std::nullopt);
  // One rebuild covers both the saved settings and the opened project; the two checks below look
  // for one result of each.
  ASSERT_TRUE(app.rebuild_parts_library_when_idle());
  library::PartsLibrary& lib = app.parts_library();
  EXPECT_EQ(lib.site, site.url());
  EXPECT_EQ(lib.project, project);
  settle(lib);  // the pin scan at the start
  // find_catalog_record below has nothing to find until this has filled the catalogue.
  ASSERT_TRUE(lib.start_refresh());
  settle(lib);
  const library::PartKey bracket{"bracket-12", "r3"};
  const library::PartRecord* record = lib.find_catalog_record(bracket);
  ASSERT_NE(record, nullptr) << lib.notice.value_or("");
  // Copied, so the comparison after the pull does not depend on the pointer staying good while the
  // library works on.
  const library::PartRecord expected = *record;
  ASSERT_TRUE(lib.start_pull(expected));
  settle(lib);  // the pull
  settle(lib);  // the pin check that follows it
  EXPECT_TRUE(lib.notice_ok) << lib.notice.value_or("");
  // In the project's pins, verified, with the catalogue's record (its revision and digest).
  const library::PinStatus* pin = lib.scanned_pin(bracket);
  ASSERT_NE(pin, nullptr);
  // The state is a variant; any other outcome of the check gives null here.
  const auto* verified = std::get_if<library::PinCheck::Verified>(&pin->state);
  ASSERT_NE(verified, nullptr);
  EXPECT_EQ(verified->record, expected);
  // Part and revision each get a folder of their own: bracket-12 at r3 lies in
  // part-bracket-12/rev-r3.
  EXPECT_EQ(verified->model, project + "/parts/part-bracket-12/rev-r3/model.step");
  const library::LibraryList pins = library::library_list(lib, library::LibraryView::project_pin_list);
  EXPECT_EQ(pins.summary, "1 pin(s) in this project, checked offline");
  // Must hold before rows[0] is read.
  ASSERT_EQ(pins.rows.size(), 1u);
  EXPECT_EQ(pins.rows[0].key, bracket);
  EXPECT_EQ(pins.rows[0].text, "rev r3 \u00b7 available offline, verified");
}

TEST(LibrarySettings, ThePathsChosenInTheFileBrowser) {
  ScratchFolder scratch{"hv-library-browse-"};
  write_file(scratch.at("parts_client.py"), "print()");
  // The folder bin serves twice: as the other entry in the listing, and later as a choice that
  // must be refused.
  ASSERT_EQ(::mkdir(scratch.at("bin").c_str(), 0755), 0);
  desktop::HeadlessWindow app_window;
  StartOptions start = plain_start();
  start.account = AccountSessionOnly{};
  WorkbenchApp app{std::move(start)};
  open_library_settings(app);
  // Refers into the app's optional. It stays good through this test because nothing here saves,
  // cancels or opens the window again.
  LibrarySettingsWindow& window = *app.library_settings_window;
  // The browser opens on the folder of the typed path, its name in the name box.
  window.form.client = scratch.at("parts_client.py");
  browse_for_settings_path(app, SettingsPath::client);
  ASSERT_TRUE(window.browsing.has_value());
  EXPECT_EQ(window.browsing->browser.folder, scratch.path);
  EXPECT_EQ(window.browsing->name, "parts_client.py");
  // Every file is listed, not only part files.
  ASSERT_EQ(window.browsing->browser.entries.size(), 2u);
  // The folder bin takes index 0, so the file is at 1.
  EXPECT_EQ(window.browsing->browser.entries[1].name, "parts_client.py");
  // A folder is not a program; a file goes into its field and the browser closes.
  take_settings_browser_outcome(app, ui::BrowserChosen{scratch.at("bin")});
  // The refused choice keeps the browser open, with the sentence in it.
  ASSERT_TRUE(window.browsing.has_value());
  EXPECT_EQ(window.browsing->error,
            scratch.at("bin") + " is not a file: choose the file itself.");
  // Emptied first, since the field already held this very path and the check below would pass even
  // if nothing were written.
  window.form.client.clear();
  take_settings_browser_outcome(app, ui::BrowserChosen{scratch.at("parts_client.py")});
  EXPECT_FALSE(window.browsing.has_value());
  EXPECT_EQ(window.form.client, scratch.at("parts_client.py"));
  // Nothing typed: the root.
  browse_for_settings_path(app, SettingsPath::python);
  ASSERT_TRUE(window.browsing.has_value());
  EXPECT_EQ(window.browsing->browser.folder, "/");
  EXPECT_EQ(window.browsing->path, SettingsPath::python);
}

}  // namespace
}  // namespace hv::shell
