#include "workbench/library/library_panels.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/library/testing/stand_in_site.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/window_input.hpp"
#include "workbench/ui/testing/window_shot.hpp"

namespace hv::library {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::write_file;
using testing_site::Site;
using testing_site::stand_in;

const PartKey kBracket{"bracket-12", "r3"};
const PartKey kWasher{"washer-m8", "1"};
const std::string kBracketSha = "1e8d1840e046db2582513e12d3945c836afe32c5d98cbdc07703a8345a2e31d4";
// Compared word for word as the hover text of the disabled Insert button in two tests.
constexpr std::string_view kNotImplemented =
    "STEP import is not implemented in this prototype, so nothing can be inserted yet.";

// Builds a complete record without a site. The digest is one character repeated 64 times, so 'a'
// and 'b' give two records of the same key that differ in digest, and its short form is easy to
// read in a label: "aaaaaaaaaaaa". The licence is MIT for every record, which the row labels below
// rely on.
PartRecord record_of(const PartKey& key, std::string name, std::string notice = "Notice.",
                     char sha = 'a') {
  return {key.id, key.revision, std::move(name), std::string(64, sha), "MIT", std::move(notice),
          "https://parts.test/" + key.id};
}

// The two panels in a headless window: the library panel at the left, the details at the
// bottom right, each in a padded child area as the window's layout opens them.
struct Panels : desktop::WindowApp {
  desktop::HeadlessWindow window;
  // Held by reference: the library has to outlive this object, and a test may change its fields
  // between two passes.
  PartsLibrary& lib;
  LibraryPanelState state;
  ui::AccessibilityRegistry registry;
  ui::Palette palette = ui::make_palette(false);
  bool drawer_open = false;
  std::vector<std::uint8_t> commands;  // the commands the panels ran
  // The two rectangles do not overlap, so a click at the middle of a control reaches the panel
  // that drew it.
  ui::Rect left{0, 0, 360, 720};
  ui::Rect details{360, 420, 1280, 720};
  std::vector<ui::ControlRecord> library_controls;
  std::vector<ui::ControlRecord> details_controls;
  const std::uint32_t search_id = ImHashStr("search under test");

  // The first frame is drawn here, so find() and click() have records to work on as soon as the
  // object exists. A test that changes the library afterwards needs another pass() before it
  // looks.
  explicit Panels(PartsLibrary& library, int width = 1280, int height = 720)
      : window(width, height), lib(library) {
    ui::apply_style();
    pass();
  }

  void logic_pass(desktop::WindowPass&) override {}
  // Draws one frame. The context is built afresh each time, so drawer_open and the library's
  // fields take effect on the next pass. Its repaint callback refers to this frame's pass object,
  // so the context must not be kept beyond the frame.
  void frame_pass(desktop::WindowPass& pass) override {
    // Without this, controls of earlier frames would still be found, and the checks that a button
    // has gone would fail.
    registry.clear();
    LibraryPanelContext ctx{lib,       state,    registry,
                            palette,   drawer_open, search_id, false,
                            [this](std::uint8_t id) {
                              commands.push_back(id);
                              return true;
                            }, [&pass] { pass.request_repaint(); }, {}};
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    // The host window takes its padding at Begin, so the zero is needed just for that call. It is
    // popped before the regions push their own.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    region("library", left, [&] { library_panel(ctx, left); });
    // The copy has to be taken between the two panels. The registry lists controls in the order
    // they were drawn, so whatever follows these entries once the details are drawn belongs to the
    // details panel; with 12 library controls, the details start at index 12.
    library_controls = registry.controls();
    region("library-details", details, [&] { part_details_panel(ctx); });
    details_controls.assign(registry.controls().begin() +
                                static_cast<std::ptrdiff_t>(library_controls.size()),
                            registry.controls().end());
    ImGui::End();
  }
  // Opens one padded area at a fixed place on the screen and draws into it. It is static because
  // the picture test uses it without a Panels object.
  static void region(const char* id, const ui::Rect& r, const std::function<void()>& draw) {
    ImGui::SetCursorScreenPos({r.x0, r.y0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10, 8});
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    // ImGui gives a child window its padding when it has a border, so the border is on and its
    // colour fully transparent. Both styles are popped before draw(), so child windows that a
    // panel opens itself do not inherit them.
    ImGui::BeginChild(id, {r.width(), r.height()}, true,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    draw();
    ImGui::EndChild();
  }

  // Time moves by a fixed 1/60 s a frame as far as ImGui is concerned, however long the test
  // really takes.
  void pass() {
    window.advance_time(1.0 / 60);
    window.run_pass(*this);
  }
  // For use after a change of layout: sizes that ImGui carries over from one frame to the next
  // need more than one pass to catch up.
  void settle() {
    for (int i = 0; i < 3; ++i) pass();
  }
  // Searches the latest frame of both panels; has() and starting() look at one panel's list and
  // can tell which of the two drew a control.
  [[nodiscard]] std::optional<ui::ControlRecord> find(std::string_view label) const {
    return registry.find(label);
  }
  [[nodiscard]] static bool has(const std::vector<ui::ControlRecord>& in, std::string_view label) {
    return std::any_of(in.begin(), in.end(), [&](const auto& c) { return c.label == label; });
  }
  // The first label of the panel's controls that starts with the text.
  [[nodiscard]] static std::string starting(const std::vector<ui::ControlRecord>& in,
                                            std::string_view start) {
    for (const auto& c : in) {
      if (c.label.starts_with(start)) return c.label;
    }
    // Empty when nothing matches, so callers check the size. This lookup serves labels whose end
    // varies, such as running times and page counts.
    return {};
  }
  // A rectangle without size leaves the helper a single point to click.
  void click_at(float x, float y) { ui::testing::click_at(window, {x, y, x, y}, [&] { pass(); }); }
  // Clicks the middle of the control as the latest frame drew it. A missing label fails the test,
  // but ASSERT_TRUE leaves just this method: the test body goes on, so later failures may follow
  // from the first.
  void click(std::string_view label) {
    const auto c = find(label);
    ASSERT_TRUE(c.has_value()) << label;
    click_at((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
    pass();  // the frame that shows what the click changed
  }
  // The release gets a frame of its own; without it a second press of the same key would look like
  // the key being held. Two frames have passed on return.
  void press(ImGuiKey key) {
    window.set_key(key, true);
    pass();
    window.set_key(key, false);
    pass();
  }
  // Clicks the search field and types the text after what it holds.
  void type(const char* text) {
    click("Search parts");
    window.add_text(text);
    // The field takes the text in the first pass; the second leaves records drawn wholly after the
    // change.
    pass();
    pass();
  }
};

// Polls until nothing is in flight or stopping; fails the test after 10 s.
void settle_requests(PartsLibrary& lib, Panels* panels = nullptr) {
  // A steady clock keeps the limit at 10 s even if the system time is changed meanwhile.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    lib.poll();
    // Drawing comes after the poll and before the check, so on return the panels have drawn the
    // finished state at least once. It also runs the panels through the states in between.
    if (panels != nullptr) panels->pass();
    if (!lib.in_flight && !lib.stopping) return;
    std::this_thread::sleep_for(5ms);
  }
  // Not fatal: the caller continues with the request still open.
  ADD_FAILURE() << "the library request did not finish within 10 s";
}

// The stand-in site (its bracket is named "Bracket 12"), a new project folder and a library
// with the stand-in client on them.
struct Online {
  // The order of the members matters. make() reads the site's address and the project path, so the
  // library comes last; it is also destroyed first, while the site and the folder still exist.
  ScratchFolder t{"panels"};
  Site site{t.at("site")};
  std::string project = t.at("project");
  PartsLibrary lib;

  Online() : lib(make()) {}
  // A refreshed catalogue and a complete check of the (empty) project's pins.
  void ready() {
    // The pin check starts once the refresh has settled, as the library keeps one request in
    // flight. The assertions leave this method alone, which is why the tests call it inside
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(site.url().empty());
    ASSERT_TRUE(lib.start_refresh());
    settle_requests(lib);
    ASSERT_TRUE(lib.start_pin_scan());
    settle_requests(lib);
  }
  PartsLibrary make() {
    // The project folder has to exist before the client and the library are given its path.
    fs::create_directories(project);
    return PartsLibrary(ProcessClient{stand_in(site.url(), project)}, site.url(), project);
  }
};

TEST(LibraryPanel, PagingRule) {
  struct Case {
    const char* name;
    float height;
    std::size_t rows;
    LibraryPaging paging;
  };
  // At 540 px ten rows fit, but the pager takes the room of one. So 10 rows need no pager, while
  // 11 rows drop to 9 a page and make 2 pages (9 + 2), and 30 rows make 4 (9 + 9 + 9 + 3). The
  // page count stays at 1 for an empty list, and rows per page at 1 for an area too low for a row,
  // so neither can cause a division by zero.
  const Case cases[] = {
      {"30 rows at 540 px: 10 would fit, so the pager takes room", 540, 30, {9, 4, true}},
      {"10 rows fit without a pager", 540, 10, {10, 1, false}},
      {"one row more than fits", 540, 11, {9, 2, true}},
      {"no rows: one page", 540, 0, {10, 1, false}},
      {"a very short area still shows one row a page", 10, 5, {1, 5, true}},
      {"exactly one row without a pager", 108, 1, {1, 1, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(library_paging(c.height, c.rows), c.paging);
  }
  // Pages count from 0 in code and from 1 in the label: page 3 starts at row 3 × 9 + 1 = 28 and
  // would end at 36, which is cut to the 30 rows there are.
  EXPECT_EQ(page_label(3, 9, 4, 30), "Page 4 of 4: 28\u201330 of 30");
  EXPECT_EQ(page_label(0, 9, 4, 30), "Page 1 of 4: 1\u20139 of 30");
}

TEST(LibraryPanel, WithoutSiteOrProjectEverythingStaysLocal) {
  PartsLibrary lib(RefusingClient{"The parts client is not configured."}, std::nullopt,
                   std::nullopt);
  Panels f(lib);
  const auto refresh = f.find("Refresh catalog");
  ASSERT_TRUE(refresh.has_value());
  EXPECT_FALSE(refresh->enabled);
  EXPECT_EQ(refresh->hover_text,
            "No parts site is configured (Settings\u2026 or --parts-site), so the library makes no network "
            "requests.");
  const auto check = f.find("Check pins offline");
  ASSERT_TRUE(check.has_value());
  EXPECT_FALSE(check->enabled);
  EXPECT_EQ(check->hover_text, "No project folder is open (Open Project\u2026 or --project).");
  // Plain lines of text are recorded like buttons, so has() finds both.
  for (const char* text :
       {"No site configured: nothing goes online.", "Catalog not loaded. Refresh to fetch it.",
        "No catalog: no site configured.", "No project folder: downloads are off.",
        "Search runs on this computer; nothing is sent.", "Search parts", "Catalog",
        "This project"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Panels::has(f.library_controls, text));
  }
  EXPECT_TRUE(Panels::has(f.details_controls,
                          "Refresh catalog goes online; everything else here works offline."));
  EXPECT_TRUE(Panels::has(
      f.details_controls,
      "Select a part to see its license, source, revision and local availability."));
  // The Close button is named for what it closes.
  const auto close = f.find("Close library");
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->hover_text, "Close the Parts Library (Esc)");
  f.click("Close library");
  // Comparing the whole list also shows that the click ran the command exactly once.
  EXPECT_EQ(f.commands, std::vector<std::uint8_t>{41});
}

TEST(LibraryPanel, RefreshFromTheStandInSite) {
  Online o;
  ASSERT_FALSE(o.site.url().empty());
  // A finished pin check is what makes the row below say "not downloaded"; without one it says
  // "not checked", as in the notice box test.
  o.lib.scan_pins_at_start();
  settle_requests(o.lib);
  Panels f(o.lib);
  EXPECT_TRUE(Panels::has(f.library_controls, "Refresh catalog to list parts."));
  EXPECT_TRUE(Panels::has(f.library_controls, "Online actions use " + o.site.url()));
  const auto refresh = f.find("Refresh catalog");
  ASSERT_TRUE(refresh.has_value());
  EXPECT_TRUE(refresh->enabled);
  EXPECT_EQ(refresh->hover_text,
            fmt::format("Fetch catalog.json from {} (goes online)", o.site.url()));

  f.click("Refresh catalog");
  ASSERT_TRUE(o.lib.in_flight.has_value());
  // The length counts bytes: "Refreshing" is 10, the space 1 and the middle dot 2 in UTF-8, which
  // makes 13. The elapsed time after it varies.
  EXPECT_EQ(Panels::starting(f.library_controls, "Refreshing").substr(0, 13), "Refreshing \u00b7");
  EXPECT_TRUE(Panels::has(f.library_controls, "Cancel refresh"));
  EXPECT_FALSE(Panels::has(f.library_controls, "Refresh catalog"));
  settle_requests(o.lib, &f);
  f.pass();
  EXPECT_TRUE(Panels::has(f.library_controls, "Catalog: 2 revision(s) in memory."));
  EXPECT_TRUE(Panels::has(f.library_controls, "2 of 2 shown"));
  const auto row = f.find("Bracket 12, revision r3, MIT, not downloaded");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->kind, ui::ControlKind::selectable);
  // The drawn text shortens and uses dots, while the label for accessibility spells out "revision"
  // and uses commas. Both are compared through the row's operator==.
  EXPECT_EQ(library_list(o.lib, LibraryView::catalog_list).rows.at(0),
            (LibraryRow{kBracket, "Bracket 12", "rev r3 \u00b7 MIT \u00b7 not downloaded",
                        "Bracket 12, revision r3, MIT, not downloaded"}));
}

// 30 records "Part 00" to "Part 29".
std::vector<PartRecord> thirty() {
  std::vector<PartRecord> out;
  for (int i = 0; i < 30; ++i) {
    out.push_back(record_of({fmt::format("part-{:02}", i), "1"}, fmt::format("Part {:02}", i)));
  }
  return out;
}

TEST(LibraryPanel, SearchAndPagingInTheWindow) {
  ScratchFolder t{"paging"};
  // The catalogue is set by hand, so the refusing client does not matter: search and paging work
  // on records in memory.
  PartsLibrary lib(RefusingClient{"no client"}, std::string("https://parts.test"), t.path);
  lib.set_catalog(thirty());
  Panels f(lib);
  ASSERT_TRUE(f.find("Next page").has_value());
  EXPECT_FALSE(f.find("Previous page")->enabled);
  f.click("Next page");
  f.click("Next page");
  EXPECT_EQ(f.state.library_page, 2u);
  // The number of pages depends on the panel's height, so the label is compared up to "of".
  EXPECT_TRUE(Panels::starting(f.library_controls, "Page 3 of ").size() > 0);
  EXPECT_TRUE(f.find("Previous page")->enabled);

  // A space changes the search text but still matches all 30 parts, so the return to page 0 comes
  // from the edit itself and not from a shorter list.
  f.type(" ");
  EXPECT_EQ(f.state.library_page, 0u);
  EXPECT_TRUE(Panels::has(f.library_controls, "30 of 30 shown"));
  EXPECT_TRUE(Panels::starting(f.library_controls, "Page 1 of ").size() > 0);

  f.type("zzz");
  // The field already holds the space, so the new text is expected at its end.
  EXPECT_TRUE(lib.search_text.ends_with("zzz")) << lib.search_text;
  EXPECT_TRUE(Panels::has(f.library_controls, "0 of 30 shown"));
  EXPECT_FALSE(f.find("Next page").has_value());
  EXPECT_FALSE(f.find("Previous page").has_value());
}

TEST(LibraryPanel, PinsOfThisProject) {
  Online o;
  ASSERT_NO_FATAL_FAILURE(o.ready());
  // The record is dereferenced at once, which needs the catalogue that ready() has loaded.
  ASSERT_TRUE(o.lib.start_pull(*o.lib.find_catalog_record(kBracket)));
  settle_requests(o.lib);
  ASSERT_TRUE(o.lib.notice_ok) << o.lib.notice.value_or("");
  Panels f(o.lib);
  f.click("This project");
  EXPECT_EQ(f.state.library_view, LibraryView::project_pin_list);
  EXPECT_TRUE(Panels::has(f.library_controls, "1 pin(s) in this project, checked offline"));
  const auto rows = library_list(o.lib, LibraryView::project_pin_list).rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Bracket 12");
  EXPECT_EQ(rows[0].text, "rev r3 \u00b7 available offline, verified");
  EXPECT_TRUE(f.find(rows[0].label).has_value());

  // A catalogue without the pinned key.
  o.lib.set_catalog({record_of(kWasher, "Washer M8")});
  // The pin stays listed under its name although the catalogue no longer has the key; the label
  // just gains the remark at its end.
  f.pass();
  EXPECT_TRUE(f.find("Bracket 12, revision r3, available offline, verified, not in the current "
                     "catalog")
                  .has_value());

  // A download that no complete check has confirmed yet.
  o.lib.downloads[kBracket] = DownloadMark{true, false};
  o.lib.pending_verification.insert(kBracket);
  f.pass();
  EXPECT_TRUE(Panels::has(f.library_controls,
                          "1 part(s) not verified since their download: check pins offline. "
                          "(bracket-12 revision r3)"));
}

TEST(PartDetailsPanel, DownloadsExactlyTheSelectedRevision) {
  Online o;
  ASSERT_NO_FATAL_FAILURE(o.ready());
  // The requests in ready() may leave a notice; clearing it brings back the panel's standing line,
  // which is checked next.
  o.lib.notice.reset();
  Panels f(o.lib);
  EXPECT_TRUE(Panels::has(f.details_controls,
                          "Refresh catalog goes online; everything else here works offline."));
  f.click("Bracket 12, revision r3, MIT, not downloaded");
  ASSERT_EQ(o.lib.selected, kBracket);
  const auto download = f.find("Download revision r3");
  ASSERT_TRUE(download.has_value());
  EXPECT_TRUE(download->enabled);
  EXPECT_EQ(download->hover_text,
            fmt::format("Pull exactly this revision from {} with license MIT and SHA-256 {} (goes "
                        "online)",
                        o.site.url(), kBracketSha.substr(0, 12)));
  const auto insert = f.find("Insert into assembly");
  ASSERT_TRUE(insert.has_value());
  EXPECT_FALSE(insert->enabled);
  EXPECT_EQ(insert->hover_text, kNotImplemented);

  f.click("Download revision r3");
  ASSERT_TRUE(o.lib.in_flight.has_value());
  EXPECT_EQ(o.lib.in_flight->kind, InFlightKind::pull);
  const std::string running = Panels::starting(f.details_controls, "Downloading \u00b7 ");
  ASSERT_FALSE(running.empty());
  EXPECT_TRUE(running.ends_with(" s"));
  // Takes the last five characters, for example "0.3 s", and of these the first three, "0.3"; the
  // dot at index 1 means one decimal. The prefix found above is longer than five bytes, so the
  // subtraction cannot wrap.
  EXPECT_EQ(running.substr(running.size() - 5, 3).find('.'), 1u) << running;  // "0.N s"
  EXPECT_TRUE(Panels::has(f.details_controls, "Cancel download"));
  // The library's request row leaves the cancel button to the details while the drawer is shut.
  EXPECT_FALSE(Panels::has(f.library_controls, "Cancel download"));
  EXPECT_TRUE(Panels::starting(f.library_controls, "Downloading \u00b7 ").size() > 0);
  // With the drawer open the library panel has to offer the cancel button itself. The flag is read
  // when a frame builds its context, hence the pass.
  f.drawer_open = true;
  f.pass();
  EXPECT_TRUE(Panels::has(f.library_controls, "Cancel download"));
  f.drawer_open = false;

  settle_requests(o.lib, &f);
  f.pass();
  ASSERT_TRUE(o.lib.notice.has_value());
  EXPECT_TRUE(o.lib.notice_ok);
  EXPECT_TRUE(Panels::has(f.details_controls, *o.lib.notice));
  EXPECT_TRUE(Panels::has(f.details_controls,
                          "Verified download: the bytes match the reviewed SHA-256 and are stored "
                          "in this project. Nothing was inserted into the part; STEP import is not "
                          "implemented."));
  // The path is made from the key: id "bracket-12" and revision "r3" give part-bracket-12/rev-r3
  // under the project's parts folder.
  EXPECT_TRUE(fs::exists(o.project + "/parts/part-bracket-12/rev-r3/model.step"));
}

TEST(PartDetailsPanel, StatesOfTheSelectedPart) {
  ScratchFolder t{"details"};
  // Same key, but another digest and notice, so the text on screen tells whether the pin's or the
  // catalogue's record was used.
  const PartRecord pinned = record_of(kBracket, "Bracket 12", "Pinned notice.", 'a');
  const PartRecord listed = record_of(kBracket, "Bracket 12", "Listed notice.", 'b');
  struct Case {
    const char* name;
    std::optional<std::vector<PartRecord>> catalog;
    std::vector<PinStatus> pins;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  };
  // The catalogue's record wins when both exist, with the pin's digest shown beside it. Without a
  // catalogue entry a verified pin supplies the details, but there is nothing to download. A
  // failed pin carries a reason and no record, so the id stands in for the name and the licence
  // lines are missing. With neither, the panel looks as if nothing were selected.
  const Case cases[] = {
      {"the catalogue lists another SHA-256 than the pin",
       std::vector<PartRecord>{listed},
       {{kBracket, PinCheck::Verified{"/m.step", pinned}}},
       {"Pinned SHA-256 aaaaaaaaaaaa \u00b7 catalog now lists bbbbbbbbbbbb", "Listed notice.",
        "Download revision r3"},
       {"Not in the current catalog: nothing to download."}},
      {"a verified pin the catalogue lacks",
       std::vector<PartRecord>{record_of(kWasher, "Washer M8")},
       {{kBracket, PinCheck::Verified{"/m.step", pinned}}},
       {"Not in the current catalog: nothing to download.", "Pinned notice.", "License"},
       {"Download revision r3"}},
      {"a failed pin",
       std::nullopt,
       {{kBracket, PinCheck::Failed{"model.step does not match"}}},
       {"bracket-12", "No notice: this pin failed verification."},
       {"License", "SHA-256", "Download revision r3"}},
      {"a part the new catalogue dropped, without a pin",
       std::vector<PartRecord>{record_of(kWasher, "Washer M8")},
       {},
       {"Select a part to see its license, source, revision and local availability."},
       {"Insert into assembly", "License notice"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PartsLibrary lib(RefusingClient{"no client"}, std::string("https://parts.test"), t.path);
    lib.client_refusal.reset();
    // No value means a catalogue that was never loaded, which is a different state from one that
    // lacks the part.
    if (c.catalog) lib.set_catalog(*c.catalog);
    lib.pin_scan = PinScanState::ScanComplete{c.pins};
    lib.select(kBracket);
    Panels f(lib);
    for (const auto& text : c.shown) {
      SCOPED_TRACE(text);
      EXPECT_TRUE(Panels::has(f.details_controls, text));
    }
    for (const auto& text : c.absent) {
      SCOPED_TRACE(text);
      EXPECT_FALSE(Panels::has(f.details_controls, text));
    }
    // The last case expects no such button; wherever one is drawn it has to be disabled with the
    // reason.
    if (const auto insert = f.find("Insert into assembly")) {
      EXPECT_FALSE(insert->enabled);
      EXPECT_EQ(insert->hover_text, kNotImplemented);
    }
  }
}

TEST(PartDetailsPanel, NoticeScrollKeys) {
  struct Case {
    const char* name;
    NoticeKeys keys;
    float change;
  };
  // The box is 200 high and the offset 70. A page is 200 − 45 = 155, and Home answers −70, which
  // brings the offset to 0 and replaces the page step instead of adding to it. End asks for far
  // more than a notice can scroll; the next test checks that the kept offset ends at the real
  // bottom.
  const Case cases[] = {
      {"down", {.down = true}, 30},
      {"up", {.up = true}, -30},
      {"up and down cancel out", {.down = true, .up = true}, 0},
      {"page down", {.page_down = true}, 155},
      {"page up", {.page_up = true}, -155},
      {"home over the page keys", {.page_down = true, .home = true}, -70},
      {"end over home", {.home = true, .end = true}, 2000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notice_scroll_change(c.keys, 200, 70), c.change);
  }
  // A low box still pages by 15.
  EXPECT_EQ(notice_scroll_change({.page_down = true}, 42, 0), 15);
}

TEST(PartDetailsPanel, NoticeBoxScrollsWithTheKeyboard) {
  ScratchFolder t{"notice"};
  std::string long_notice;
  // Long enough that one page does not reach the bottom; a shorter notice would cut the offset and
  // break the exact comparison after Page Down.
  for (int i = 0; i < 120; ++i) long_notice += fmt::format("Line {} of the licence notice.\n", i);
  PartsLibrary lib(RefusingClient{"no client"}, std::string("https://parts.test"), t.path);
  lib.set_catalog({record_of(kBracket, "Bracket 12", long_notice), record_of(kWasher, "Washer M8")});
  Panels f(lib);
  f.click("Bracket 12, revision r3, MIT, not checked");
  ASSERT_EQ(lib.selected, kBracket);
  const auto box = f.find("License notice");
  ASSERT_TRUE(box.has_value());
  const float height = box->rect.height();
  // The click gives the box the keyboard focus, without which the keys below would not scroll it.
  f.click("License notice");
  f.press(ImGuiKey_PageDown);
  EXPECT_FLOAT_EQ(f.state.notice_scroll, height - 45);
  f.press(ImGuiKey_End);
  f.pass();
  // By now the oversized step of End has been cut to the real bottom. Were the raw value kept,
  // Arrow Up would take 30 off a huge number and the text would not move.
  const float bottom = f.state.notice_scroll;
  EXPECT_GT(bottom, height);
  EXPECT_LT(bottom, 1000000);
  f.press(ImGuiKey_UpArrow);
  f.pass();
  EXPECT_FLOAT_EQ(f.state.notice_scroll, bottom - 30);
  // Arrow Up stayed with the box: the focus did not move on.
  EXPECT_EQ(f.find("License notice")->rect.y0, box->rect.y0);

  // The same row keeps the offset, another row resets it.
  f.click("Bracket 12, revision r3, MIT, not checked");
  EXPECT_FLOAT_EQ(f.state.notice_scroll, bottom - 30);
  f.click("Washer M8, revision 1, MIT, not checked");
  EXPECT_EQ(f.state.notice_scroll, 0);
}

TEST(PartDetailsPanel, ShortWindowKeepsTheNoticeBoxAt42) {
  ScratchFolder t{"short"};
  PartsLibrary lib(RefusingClient{"no client"}, std::string("https://parts.test"), t.path);
  lib.set_catalog({record_of(kBracket, "Bracket 12")});
  lib.select(kBracket);
  Panels f(lib);
  // The area is 100 px high instead of 300, too little for the details and a full box, so the
  // lower limit of the box decides its height.
  f.details = {360, 600, 1280, 700};
  f.settle();
  const auto box = f.find("License notice");
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->rect.height(), 42);
}

TEST(LibraryPanel, BothPanelsUnderX) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // A fixed project path: the picture shows it.
    PartsLibrary lib(RefusingClient{"no client"}, std::string("https://parts.test"),
                     std::string("/srv/projects/hinge"));
    // State is written directly from here on, so the picture depends neither on a request nor on
    // the folder being on the disk.
    lib.client_refusal.reset();
    lib.project_exists = true;
    lib.set_catalog({record_of(kBracket, "Bracket 12",
                               "Copyright the bracket authors.\nPermission is granted to use this "
                               "model."),
                     record_of(kWasher, "Washer M8", "No rights reserved.", 'f')});
    lib.pin_scan = PinScanState::ScanComplete{};
    lib.notice =
        "Catalog refreshed from https://parts.test: 2 part revision(s). Pins were not "
        "changed.";
    lib.notice_ok = true;
    lib.select(kBracket);
    LibraryPanelState state;
    ui::AccessibilityRegistry registry;
    const ui::Palette palette = ui::make_palette(dark);
    const ui::Rect left{0, 0, 300, 480};
    const ui::Rect details{300, 240, 960, 480};
    const auto image = ui::testing::shoot_window(
        "library panels", 960, 480,
        [&] {
          // The function may run for more than one frame, so it starts from an empty registry like
          // frame_pass().
          registry.clear();
          // The callbacks are empty, and calling an empty std::function throws. Drawing an idle
          // library without input must therefore not call repaint unguarded.
          LibraryPanelContext ctx{lib,   state, registry, palette, false, ImHashStr("search"),
                                  false, {},    {},      {}};
          Panels::region("library", left, [&] { library_panel(ctx, left); });
          Panels::region("library-details", details, [&] { part_details_panel(ctx); });
        },
        std::nullopt, false, dark);
    ASSERT_TRUE(image.has_value()) << image.error();
    // The theme is part of the name, so light and dark are compared with separate pictures.
    const std::string name = ui::testing::themed_golden("library_panels", dark);
    EXPECT_TRUE(viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), *image));
  }
}

}  // namespace
}  // namespace hv::library
