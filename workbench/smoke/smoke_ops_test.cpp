/*
 * Runs the shared smoke operations against fake sessions, a fake host and sketch editors opened on
 * empty sketches. Session state is set directly through session::testing::writable, which
 * show_profile uses to put up a displayed result without computing one. Table rows run under
 * SCOPED_TRACE, so a failure names its row. Report and refusal texts are compared whole, which
 * makes their exact wording part of what is tested.
 */
#include "workbench/smoke/smoke_ops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "workbench/session/testing/session_access.hpp"
#include "workbench/smoke/testing/fake_host.hpp"
#include "workbench/viewport/camera.hpp"

namespace hv::smoke {
namespace {

using testing::fake_session;

// The values overlap on purpose of the order check: the account also occurs in both key paths, and
// the host in the label. The port is not among the texts hidden on its own, so only a replaced
// label removes it.
remote::SshSettings an_endpoint() {
  remote::SshSettings ssh;
  ssh.ssh_program = "/usr/bin/ssh";
  ssh.host = "host.example";
  ssh.account = "acct";
  ssh.identity_file = "/home/acct/.ssh/id_ed25519";
  ssh.known_hosts_file = "/home/acct/.ssh/known_hosts";
  ssh.remote_worker_path = "/opt/hv/halvermoss-worker";
  ssh.remote_worker_id = "remote-1";
  ssh.port = 2222;
  return ssh;
}

TEST(SmokeOps, RedactEndpoint) {
  // An endpoint whose worker path is empty, to reach the guard against an empty search text.
  remote::SshSettings no_path = an_endpoint();
  no_path.remote_worker_path.clear();
  struct Row {
    const char* name;
    remote::RemoteEndpoint endpoint;
    std::string text;
    std::string redacted;
  };
  // Holds the label, then the host alone, then the worker path, so a correct pass leaves the
  // phrase three times and neither "acct@" nor ":2222" around the first.
  const std::string text =
      "failed on acct@host.example:2222 (host.example, /opt/hv/halvermoss-worker)";
  const Row rows[] = {
      {"no remote target", remote::NoRemote{}, text, text},
      {"the simulated remote", remote::Simulated{}, text, text},
      {"label first, then the host elsewhere", an_endpoint(), text,
       "failed on the configured endpoint (the configured endpoint, the configured endpoint)"},
      {"the key paths", an_endpoint(),
       "key /home/acct/.ssh/id_ed25519 hosts /home/acct/.ssh/known_hosts",
       "key the configured endpoint hosts the configured endpoint"},
      {"an empty third text stays", no_path, "a  b acct", "a  b the configured endpoint"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The session is built per row because the endpoint is part of it.
    const session::Session s = fake_session(row.endpoint);
    EXPECT_EQ(redact_endpoint(s, row.text), row.redacted);
  }
  const session::Session s = fake_session(an_endpoint());
  // No detail gives an empty text without the colon, so a caller can append the suffix
  // unconditionally.
  EXPECT_EQ(detail_suffix(std::nullopt, s), "");
  EXPECT_EQ(detail_suffix("at host.example", s), ": at the configured endpoint");
}

sketch::SketchEditor editor_with(sketch::SketchTool tool) {
  return sketch::open_sketch_editor(sketch::PartSketch{}, 0, tool);
}

TEST(SmokeOps, ClickFrontPlane) {
  {
    SCOPED_TRACE("edge-on comes before the open sketch");
    // Pitch 90 and yaw 90 each bring one cosine to about zero, which puts the product under the
    // 0.08 limit. The null editor shows which refusal comes first.
    for (const viewport::Camera view : {viewport::Camera{0, 90, {}, 5}, viewport::Camera{90, 0, {}, 5}}) {
      EXPECT_EQ(click_front_plane(nullptr, view, {0, 0, 800, 600}, 1, 1),
                std::string(kFrontPlaneEdgeOn));
    }
    // In the Front view the product is 1, so the same null editor now gets the other refusal.
    EXPECT_EQ(click_front_plane(nullptr, viewport::Camera{0, 0, {}, 5}, {0, 0, 800, 600}, 1, 1),
              std::string(kNoSketchOpen));
  }
  struct Row {
    const char* name;
    viewport::Camera view;
  };
  // The same two clicks must draw the same rectangle in each view, whatever the camera's turn,
  // target or scale.
  const Row rows[] = {
      {"Front", viewport::Camera{0, 0, {20, 10, 5}, 5}},
      {"Isometric", viewport::Camera{}},
      {"yaw 30, pitch -20", viewport::Camera{30, -20, {3, -7, 2}, 11.5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sketch::SketchEditor editor = editor_with(sketch::SketchTool::rectangle);
    // The viewport starts at (10, 20), not at the screen's corner, so an area origin left out of
    // either the projection or the picking would shift the result. The first click sets a corner
    // and the second completes the rectangle.
    EXPECT_EQ(click_front_plane(&editor, row.view, {10, 20, 1210, 820}, -13, 7), std::nullopt);
    EXPECT_EQ(click_front_plane(&editor, row.view, {10, 20, 1210, 820}, 27, 31), std::nullopt);
    ASSERT_EQ(editor.sketch.entities.size(), 1u);
    const auto* rectangle = std::get_if<sketch::Rectangle>(&editor.sketch.entities[0].shape);
    ASSERT_NE(rectangle, nullptr);
    // The clicks at (-13, 7) and (27, 31) mm span 27 + 13 = 40 mm by 31 - 7 = 24 mm, stored in
    // nanometres. The comparison is exact, so the trip through screen coordinates must leave no
    // rounding residue.
    EXPECT_EQ(rectangle->corner, (profiles::Point2{-13'000'000, 7'000'000}));
    EXPECT_EQ(rectangle->width.nm, 40'000'000u);
    EXPECT_EQ(rectangle->height.nm, 24'000'000u);
    EXPECT_EQ(open_sketch_snapshot(&editor), editor.sketch);
  }
  EXPECT_EQ(open_sketch_snapshot(nullptr), std::nullopt);
  testing::FakeHost host;
  EXPECT_EQ(open_sketch_or_refusal(host), std::unexpected(std::string(kNoSketchOpen)));
  host.editor = editor_with(sketch::SketchTool::line);
  // Compares addresses: the caller must get the host's own editor, not a copy, for its edits to
  // take effect there.
  EXPECT_EQ(open_sketch_or_refusal(host), &*host.editor);
}

TEST(SmokeOps, TypeSketchFields) {
  EXPECT_EQ(type_sketch_fields(nullptr, {{EntryField::x, "1"}}), std::string(kNoSketchOpen));
  // The bad text sits in the first field while the commit is made at the last one, height. The
  // refusal must still come back, and the sketch must stay empty even though the other three
  // values are valid.
  sketch::SketchEditor refused = editor_with(sketch::SketchTool::rectangle);
  EXPECT_EQ(type_sketch_fields(&refused, {{EntryField::x, "12x"},
                                          {EntryField::y, "0"},
                                          {EntryField::width, "40"},
                                          {EntryField::height, "20"}}),
            "Not a number. Type a value such as 40 or -12.5.");
  EXPECT_TRUE(refused.sketch.entities.empty());

  sketch::SketchEditor typed = editor_with(sketch::SketchTool::rectangle);
  EXPECT_EQ(type_sketch_fields(&typed, {{EntryField::x, "5"},
                                        {EntryField::y, "-2.5"},
                                        {EntryField::width, "40"},
                                        {EntryField::height, "20"}}),
            std::nullopt);
  ASSERT_EQ(typed.sketch.entities.size(), 1u);
  const auto& rectangle = std::get<sketch::Rectangle>(typed.sketch.entities[0].shape);
  // The typed -2.5 mm becomes -2,500,000 nm, so both the sign and the fraction survive the entry.
  EXPECT_EQ(rectangle.corner, (profiles::Point2{5'000'000, -2'500'000}));
}

// The displayed result of a profile whose measure and figures the test sets.
void show_profile(session::Session& s, profiles::Int128 twice, std::int64_t depth_nm, double area,
                  double volume) {
  // Gives the part an extrusion and a sketch, both of which result_current requires.
  session::testing::writable(s).part.content =
      sketch::simple_rectangle_content({40'000'000}, {20'000'000}, {10'000'000});
  // Must equal the part_revision set on the result below; a test makes the result stale by moving
  // this one on.
  session::testing::writable(s).part.revision = 4;
  // The squared diameters are not set, and the expected figures in these tests put them at 0.
  profiles::Extrusion extrusion;
  extrusion.measure.polygon_twice_nm2.value = twice;
  extrusion.measure.depth_nm = depth_nm;
  session::DisplayedResult shown;
  shown.stamp.document = s.part().id;
  shown.stamp.target.evaluator = "eval-1";
  shown.part_revision = 4;
  shown.volume_mm3 = volume;
  // The area is passed separately from the measure, so a test can put one figure off and leave the
  // others right.
  shown.profile_result =
      session::ProfileResult{std::make_shared<const profiles::Extrusion>(extrusion), area};
  session::testing::writable(s).displayed = shown;
}

TEST(SmokeOps, CheckProfileMeasure) {
  const double area = 800;
  // Twice 800 mm² is 1,600 mm², and 1 mm² is 10^12 nm², which gives 1.6 × 10^15.
  const profiles::Int128 twice = 1'600'000'000'000'000;
  const ExpectedMeasure expected{twice, 0, area, 10};
  struct Row {
    const char* name;
    double area;
    std::int64_t depth_nm;
    std::optional<std::string> failure;
  };
  // The tolerance at 800 is 8e-13. One step of a double there is about 1.1e-13 and passes; twice
  // the tolerance, 1.6e-12, fails. The 9 mm row changes only the measure's depth and keeps the
  // volume at 8000, so the depth comparison alone has to catch it.
  const Row rows[] = {
      {"exact", area, 10'000'000, std::nullopt},
      {"the area one ulp off", std::nextafter(area, 1e9), 10'000'000, std::nullopt},
      {"the area off by 2 × area × 1e-15", area + 2 * area * 1e-15, 10'000'000,
       "bracket: measure Measure { polygon_twice_nm2: 1600000000000000, diameter_squared_nm2: 0, "
       "depth_nm: 10000000 }, area 800.0000000000016 and volume 8000.0; expected twice "
       "1600000000000000, diameters 0, area 800.0, volume 8000.0"},
      {"at depth 9 mm", area, 9'000'000,
       "bracket: measure Measure { polygon_twice_nm2: 1600000000000000, diameter_squared_nm2: 0, "
       "depth_nm: 9000000 }, area 800.0 and volume 8000.0; expected twice 1600000000000000, "
       "diameters 0, area 800.0, volume 8000.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    session::Session s = fake_session();
    show_profile(s, twice, row.depth_nm, row.area, 8000);
    std::vector<std::string> lines;
    EXPECT_EQ(check_profile_measure(s, lines, expected, "bracket"), row.failure);
    // A match adds exactly one line and a failure adds none. The line shows 800 for the row that
    // is one step off as well, since it is formatted to six decimals.
    if (!row.failure) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0],
                "bracket: polygon_twice_nm2 1600000000000000, diameter_squared_nm2 0, area 800 mm², "
                "volume 8,000 mm³ at revision 4 (eval-1)");
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  {
    SCOPED_TRACE("a stale result");
    session::Session s = fake_session();
    show_profile(s, twice, 10'000'000, area, 8000);
    // The displayed result stays at revision 4, so it no longer counts as current.
    session::testing::writable(s).part.revision = 5;
    std::vector<std::string> lines;
    EXPECT_EQ(check_profile_measure(s, lines, expected, "bracket"),
              "bracket: no current result (None)");
    // The quotes in the detail check the escaping. The check prints the whole notice, while the
    // probe further down gives only its summary.
    session::testing::writable(s).notice = session::Attention{
        "D-1", "Revision 5 failed", "It \"broke\".", {session::AttentionAction::rebuild}, 5};
    EXPECT_EQ(check_profile_measure(s, lines, expected, "bracket"),
              "bracket: no current result (Some(Attention { document: \"D-1\", summary: "
              "\"Revision 5 failed\", detail: \"It \\\"broke\\\".\", actions: [Rebuild], revision: "
              "5 }))");
    EXPECT_EQ(std::get<std::string>(profile_result_probe(s)),
              "no current result (Some(\"Revision 5 failed\"))");
  }
  {
    SCOPED_TRACE("a plain extrusion");
    session::Session s = fake_session();
    show_profile(s, twice, 10'000'000, area, 8000);
    // The result is still current, so the first gate passes and the missing profile is what both
    // functions refuse.
    session::testing::writable(s).displayed->profile_result.reset();
    std::vector<std::string> lines;
    EXPECT_EQ(check_profile_measure(s, lines, expected, "bracket"), std::string(kNotAProfileResult));
    EXPECT_EQ(std::get<std::string>(profile_result_probe(s)), std::string(kNotAProfileResult));
  }
  {
    SCOPED_TRACE("the probe");
    session::Session s = fake_session();
    show_profile(s, twice, 10'000'000, area, 8000);
    // std::get throws if the probe holds a refusal text, which fails the test.
    const auto probe = std::get<ProfileProbe>(profile_result_probe(s));
    EXPECT_EQ(probe.polygon_twice_nm2, twice);
    EXPECT_EQ(probe.volume_mm3, 8000);
  }
}

TEST(SmokeOps, FailSmokeRun) {
  std::vector<std::string> lines{"step 1 ok"};
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(fail_smoke_run(lines, "no sketch is open"),
            (SmokeOutcome{false, {"step 1 ok", "FAILED: no sketch is open"}}));
  // The caller's own list has the failure line too, not just the outcome's copy.
  EXPECT_EQ(lines.size(), 2u);
}


TEST(SmokeOps, SmokePartPath) {
  // The folder may come with or without its trailing slash; the path must have a single separator
  // either way.
  EXPECT_EQ(smoke_part_path("/t"), "/t/dimensioned-bracket.hvpart");
  EXPECT_EQ(smoke_part_path("/t/"), "/t/dimensioned-bracket.hvpart");
}

}  // namespace
}  // namespace hv::smoke
