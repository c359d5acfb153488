/*
 * Tests the reading of worker replies at two depths: the client's read_reply, which gives one
 * error for whatever is wrong, and the jobs readers beneath it, whose messages tell why. Replies
 * are put together as raw text from a stamp and an outcome, and the tables vary that text piece by
 * piece, so a refusal can be laid to one piece. Refused outputs are tried alone and again inside a
 * reply. The last test compares the texts with a running worker program, in the order
 * capabilities, job, answer.
 */
#include "client/reply_reader.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "client/capabilities.hpp"
#include "client/testing/worker_program.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/sketch_testing.hpp"
#include "platform/check.hpp"

namespace hv::client {
namespace {

using jobs::OperationKind;
using profiles::JobError;

// The last test finds this same digest on the extrude job of 40, 20 and 5 that it builds. In the
// tables it is just well-formed text: a reply holds no operation it could be compared with.
constexpr std::string_view kDigest =
    "51c5d9af2528f7a0135d57906958a198b90dd744a02d923dc54c18b6d805063f";

std::string stamp_text(std::string_view version = "1", std::string_view revision = "7",
                       std::string_view backend = R"("cpu")", std::string_view stamp_extra = "",
                       std::string_view target_extra = "") {
  // Version, revision and backend are pasted in without added quotes, so a row can pass JSON of
  // another form: 70000, 1.0, or {"cpu":null} in place of a name. The two extra texts go in just
  // before a closing brace and therefore begin with a comma.
  return std::string(R"({"version":)") + std::string(version) +
         R"(,"document":"d1","revision":)" + std::string(revision) +
         R"(,"request":"R-ab-0001","target":{"worker":"w1","evaluator":"hv-test-cpu","backend":)" +
         std::string(backend) + std::string(target_extra) + R"(},"input_sha256":")" +
         std::string(kDigest) + "\"" + std::string(stamp_extra) + "}";
}

const std::string kOk =
    R"({"Ok":{"kind":"prism","size_mm":[40.0,20.0,5.0],"volume_mm3":4000.0}})";

std::string reply_text(const std::string& stamp, const std::string& outcome) {
  return R"({"stamp":)" + stamp + R"(,"outcome":)" + outcome + "}";
}

// The parsed counterpart of stamp_text with its default arguments. The two have to change
// together, or the accepted rows fail on the stamp.
jobs::Stamp test_stamp(std::uint64_t revision = 7) {
  return {1,
          "d1",
          revision,
          "R-ab-0001",
          {"w1", "hv-test-cpu", jobs::Backend::cpu},
          std::string(kDigest)};
}

jobs::Reply prism_reply(std::uint64_t revision = 7) {
  return {test_stamp(revision), jobs::make_output<OperationKind::extrude>(
                                    jobs::Output::Prism{{40.0, 20.0, 5.0}, 4000.0})};
}

// Index 1 of the outcome is the failure and index 0 the output, which a test further down reads by
// number too.
jobs::Reply failed(JobError failure) {
  return {test_stamp(), jobs::Outcome(std::in_place_index<1>, failure)};
}

// `levels` arrays, one inside the other, around an empty array.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(ReplyReader, ReadsAndRefuses) {
  const std::string stamp = stamp_text();
  const std::string line = reply_text(stamp, kOk);
  const jobs::Reply prism = prism_reply();
  const jobs::Reply revision_0 = prism_reply(0);
  const jobs::Reply stale = failed(JobError::stale);
  // A named null pointer, so that the table says `refused` where it has no reply to give.
  const jobs::Reply* const refused = nullptr;
  struct Case {
    const char* name;
    std::string text;
    const jobs::Reply* reply;             // nullptr: refused
    std::string message;                  // the reader's refusal (never shown to users)
  };
  // Several rows show two forms of the same piece: a name may be a string or a one-key object
  // holding null, but not one holding {}. The nesting rows sit on both sides of the limit: 3 + 124
  // = 127 levels are parsed and fail on the type, while 3 + 125 = 128 fail on depth.
  const Case cases[] = {
      {"the worker's line", line + "\n", &prism, ""},
      {"a carriage return before the line feed", line + "\r\n", &prism, ""},
      {"outcome before stamp", R"({"outcome":)" + kOk + R"(,"stamp":)" + stamp + "}",
       &prism, ""},
      {"a failure name", reply_text(stamp, R"({"Err":"stale"})"), &stale, ""},
      {"a failure as a one-key object", reply_text(stamp, R"({"Err":{"stale":null}})"),
       &stale, ""},
      {"the array form", "[" + stamp + "," + kOk + "]", &prism, ""},
      {"the backend as a one-key object", reply_text(stamp_text("1", "7", R"({"cpu":null})"), kOk),
       &prism, ""},
      {"revision 0", reply_text(stamp_text("1", "0"), kOk), &revision_0, ""},
      {"empty output", "", refused, "EOF while parsing a value"},
      {"white space only", " \r\n\t", refused, "EOF while parsing a value"},
      {"a second line", line + "\n" + line + "\n", refused, "trailing characters"},
      {"a note in the reply", line.substr(0, line.size() - 1) + R"(,"note":"x"})", refused,
       "unknown field `note`, expected `stamp` or `outcome`"},
      {"a note in the stamp", reply_text(stamp_text("1", "7", R"("cpu")", R"(,"note":1)"), kOk),
       refused, "unknown field `note`, expected one of `version`, `document`, `revision`, `request`, `target`, `input_sha256`"},
      {"a note in the target",
       reply_text(stamp_text("1", "7", R"("cpu")", "", R"(,"note":1)"), kOk), refused,
       "unknown field `note`, expected one of `worker`, `evaluator`, `backend`"},
      {"version 70000", reply_text(stamp_text("70000"), kOk), refused, "invalid value: integer `70000`, expected u16"},
      {"version -1", reply_text(stamp_text("-1"), kOk), refused, "invalid value: integer `-1`, expected u16"},
      {"version 1.0", reply_text(stamp_text("1.0"), kOk), refused, "invalid type: floating point `1.0`, expected u16"},
      {"backend CPU", reply_text(stamp_text("1", "7", R"("CPU")"), kOk), refused, "unknown variant `CPU`, expected one of `cpu`, `amd`, `nvidia`, `metal`, `mlx`"},
      {"the backend with an empty object",
       reply_text(stamp_text("1", "7", R"({"cpu":{}})"), kOk), refused,
       "invalid type: map, expected unit"},
      {"a failure with an empty object", reply_text(stamp, R"({"Err":{"stale":{}}})"), refused,
       "invalid type: map, expected unit"},
      {"both outcomes",
       reply_text(stamp, R"({"Ok":{"kind":"prism","size_mm":[40.0,20.0,5.0],"volume_mm3":4000.0},"Err":"stale"})"),
       refused, "invalid value: map, expected map with a single key"},
      {"the outcome as a string", reply_text(stamp, R"("Err")"), refused, "invalid type: unit variant, expected newtype variant"},
      {"null as the output", "null", refused, "invalid type: unit value, expected struct Reply"},
      {"null as the stamp", reply_text("null", kOk), refused, "invalid type: unit value, expected struct Stamp"},
      {"an array of one", "[" + stamp + "]", refused, "invalid length 1, expected struct Reply with 2 elements"},
      {"an array of three", "[" + stamp + "," + kOk + "," + kOk + "]", refused, "trailing characters"},
            // The reply, the outcome and the output hold the size's arrays: 3 + 125 levels. A
      // nesting is met where a value is read whole: the output's members are.
      {"128 levels in the output",
       reply_text(stamp, R"({"Ok":{"kind":"prism","size_mm":)" + nested(125) +
                             R"(,"volume_mm3":1}})"),
       refused, "recursion limit exceeded"},
      {"127 levels in the output",
       reply_text(stamp, R"({"Ok":{"kind":"prism","size_mm":)" + nested(124) +
                             R"(,"volume_mm3":1}})"),
       refused, "invalid type: sequence, expected f64"},
      {"128 levels in an output array",
       reply_text(stamp, R"({"Ok":["prism",)" + nested(125) + R"(,1]})"), refused,
       "recursion limit exceeded"},
      {"127 levels in an output array",
       reply_text(stamp, R"({"Ok":["prism",)" + nested(124) + R"(,1]})"), refused,
       "invalid type: sequence, expected f64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = read_reply(c.text);
    // The text is read twice, since the client's error has no message. The second reading gives
    // the reason and shows that the row fails where it was meant to, not at some earlier point.
    const auto detail = jobs::read_reply(c.text);
    if (c.reply) {
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(*reply, *c.reply);
      continue;
    }
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), WorkerError{WorkerErrorKind::invalid_message});
    EXPECT_EQ(worker_error_display(reply.error()), "invalid worker message");
    ASSERT_FALSE(detail.has_value());
    EXPECT_EQ(detail.error().message, c.message);
  }
}

TEST(ReplyReader, EveryProperPrefixIsRefused) {
  const std::string line = reply_text(stamp_text(), kOk);
  // The whole line has to read first; otherwise the loop would pass for a line that is wrong from
  // the start.
  ASSERT_TRUE(read_reply(line).has_value());
  // The lengths run from the empty text to the line without its last brace. A prefix that is not
  // empty leaves the outer object open, so a reply cut off on its way is not taken for a complete
  // one.
  for (std::size_t n = 0; n < line.size(); ++n) {
    SCOPED_TRACE(n);
    const auto reply = read_reply(std::string_view(line).substr(0, n));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), WorkerError{WorkerErrorKind::invalid_message});
  }
}

// An output of kind K, or nullptr.
template <OperationKind K>
const auto* payload(const jobs::Output& output) {
  // The kind's number is also the index of its alternative, so the order of the output variant has
  // to follow OperationKind. A wrong kind gives nullptr, which the checks below test before they
  // look inside.
  return std::get_if<static_cast<std::size_t>(K)>(&output);
}

// The pieces that rows edit, such as [1000,0,0] or [[0,1,2]], stand in this text once, as `with`
// demands; a second vertex with the same numbers would stop the tests.
const std::string kMesh = R"({"kind":"mesh","vertices_pm":[[0,0,0],[1000,0,0],[0,1000,0]],)"
                          R"("triangles":[[0,1,2]],"bore_error_nm":0})";
// The inside of a solid without braces, kind or step, so that rows can put the kind in front and
// add a step, a null step or none.
const std::string kSolidFields =
    R"("kernel":"OCCT-7.9.1","size_mm":[1,1,1],"volume_mm3":1,"faces":[{"id":"base.back.left",)"
    R"("surface":{"center_mm":[0,0,0],"axis":[0,0,1],"area_mm2":1,"radius_mm":0}}],)"
    R"("step_volume_mm3":1,"step_sha256":"ab")";
// Three words where the reader wants four, so this text is itself a refused case; the row with
// five words is made from it.
const std::string kWide3 = R"({"kind":"revolve","volume_coefficient":[1,0,0],"directions":[],)"
                           R"("triangles":[],"patches":[]})";
const std::string kMeasure =
    R"({"polygon_twice_nm2":[2,0,0,0],"diameter_squared_nm2":[0,0,0,0],"depth_nm":1})";

std::string with(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  // The second search starts one past the first hit and runs just when there was one, since npos +
  // 1 is 0 and would search from the start again. Without the check, an edit that misses would
  // leave the row testing the unedited text.
  HV_CHECK(at != std::string::npos && text.find(from, at + 1) == std::string::npos,
           "the edited text occurs once");
  return text.replace(at, from.size(), to);
}

// These are names of outputs, not of jobs: an extrude job answers with `prism`, a plate job with
// `solid` and a plate mesh job with `mesh`. That is why `extrude` is an unknown variant in the
// table below.
std::string unknown_kind(std::string_view kind) {
  return "unknown variant `" + std::string(kind) + "`, expected one of `pocket`, `stock`, `profile`, `profile_v2`, `profile_many`, `curve_prism`, `profile_round`, `revolve`, `sketch`, `solid`, `rounded`, `mesh`, `prism`, `preview`";
}
// The names stand in the order of FaceId, where base.back.left is the ninth and has the value 8.
const std::string kUnknownFace =
    "unknown variant `Base.back.left`, expected one of `base.left`, `base.right`, `base.front`, `base.back`, `base.bottom`, `base.top`, `hole.wall`, `fillet.corner`, `base.back.left`, `base.back.right`";
std::string unknown_failure(std::string_view name) {
  return "unknown variant `" + std::string(name) + "`, expected one of `version`, `identity`, `bounds`, `digest`, `wrong_worker`, `unsupported`, `compute`, `invalid_output`, `base_bounds`, `hole_bounds`, `fillet_bounds`, `fillet_build`, `base_build`, `hole_cut`, `invalid_solid`, `step_write`, `step_read`, `missing_face`, `ambiguous_face`, `stale`";
}

TEST(OutputReader, ReadsAndRefuses) {
  struct Case {
    const char* name;
    std::string text;
    bool (*check)(const jobs::Output&);  // nullptr: refused with `message`
    std::string message;
  };
  // In the array form the kind is not counted: ["prism",[1,2,3]] has length 1 of the 2 wanted, and
  // one number too many gives length 3. Integers are bounded by the field's type: 65536 is one
  // over a u16 and 4294967296 one over a u32. A number with a point or an exponent is refused for
  // an integer field even when it is whole, and the message shows 3e0 as 3.0.
  const Case cases[] = {
      {"the prism kind first", R"({"kind":"prism","size_mm":[1.5,2.0,3.0],"volume_mm3":9.0})",
       [](const jobs::Output& o) {
         const auto* p = payload<OperationKind::extrude>(o);
         return p != nullptr && *p == jobs::Output::Prism{{1.5, 2.0, 3.0}, 9.0};
       },
       ""},
      {"the prism kind last, integers for floats",
       R"({"size_mm":[1.5,2,3],"volume_mm3":9,"kind":"prism"})",
       [](const jobs::Output& o) {
         // Whole numbers are taken for floating-point fields, so 2 and 2.0 give equal outputs, and
         // the kind may come after the fields whose meaning it decides.
         const auto* p = payload<OperationKind::extrude>(o);
         return p != nullptr && *p == jobs::Output::Prism{{1.5, 2.0, 3.0}, 9.0};
       },
       ""},
      {"the array form", R"(["prism",[1.5,2,3],9])",
       [](const jobs::Output& o) {
         const auto* p = payload<OperationKind::extrude>(o);
         return p != nullptr && *p == jobs::Output::Prism{{1.5, 2.0, 3.0}, 9.0};
       },
       ""},
      {"a negative vertex coordinate", with(kMesh, "[1000,0,0]", "[-1000,0,0]"),
       [](const jobs::Output& o) {
         // The edited corner is the second one, hence index 1. Coordinates are signed, unlike the
         // triangle indices, which are u16.
         const auto* m = payload<OperationKind::plate_mesh>(o);
         return m != nullptr && m->vertices_pm[1] == profiles::Point3{-1000, 0, 0};
       },
       ""},
      {"the ninth face name", "{\"kind\":\"solid\"," + kSolidFields + R"(,"step":"ISO"})",
       [](const jobs::Output& o) {
         const auto* solid = payload<OperationKind::plate>(o);
         return solid != nullptr && solid->faces.size() == 1 &&
                solid->faces[0].id == solids::FaceId::base_back_left &&
                static_cast<int>(solid->faces[0].id) == 8 && solid->step == "ISO";
       },
       ""},
      {"an axis as a one-key object",
       R"({"kind":"sketch","state":"out_of_range","point":"P1","axis":{"y":{}}})",
       [](const jobs::Output& o) {
         // Two variants lie one inside the other: the output holds a solution, and the solution
         // one of its states. A wrong kind and a wrong state both end as a null pointer and fail
         // the row.
         const auto* s = payload<OperationKind::sketch>(o);
         const auto* out = s != nullptr ? std::get_if<jobs::Solution::OutOfRange>(s) : nullptr;
         return out != nullptr && out->point == "P1" && out->axis == jobs::Axis::y;
       },
       ""},
      {"redundant constraints as cycles",
       R"({"kind":"sketch","state":"solved","points":[],"free":[],)"
       R"("redundant":[{"axis":"x","constraints":["c1","c2"],"discrepancy_nm":0}]})",
       [](const jobs::Output& o) {
         const auto* s = payload<OperationKind::sketch>(o);
         const auto* solved = s != nullptr ? std::get_if<jobs::Solution::Solved>(s) : nullptr;
         return solved != nullptr && solved->redundant.size() == 1 &&
                solved->redundant[0].constraints == std::vector<std::string>{"c1", "c2"};
       },
       ""},
      {"preview points narrowed", R"({"kind":"preview","points_mm":[[0.1,0.2,1e300]]})",
       [](const jobs::Output& o) {
         const auto* p = payload<OperationKind::preview>(o);
         // The points are 32-bit floats. 0.1 is rounded to the nearest one, and 1e300, above the
         // largest of about 3.4e38, becomes infinity instead of a refusal.
         return p != nullptr && p->points_mm.size() == 1 && p->points_mm[0][0] == 0.1f &&
                p->points_mm[0][1] == 0.2f && std::isinf(p->points_mm[0][2]);
       },
       ""},
      {"no kind", R"({"size_mm":[1,2,3],"volume_mm3":6})", nullptr, "missing field `kind`"},
      {"two kinds", R"({"kind":"prism","size_mm":[1,2,3],"volume_mm3":6,"kind":"prism"})", nullptr,
       "duplicate field `kind`"},
      {"the kind Prism", R"({"kind":"Prism","size_mm":[1,2,3],"volume_mm3":6})", nullptr,
       unknown_kind("Prism")},
      {"the job kind extrude", R"({"kind":"extrude","size_mm":[1,2,3],"volume_mm3":6})", nullptr,
       unknown_kind("extrude")},
      {"a key more", R"({"kind":"prism","size_mm":[1,2,3],"volume_mm3":6,"note":1})", nullptr,
       "unknown field `note`, expected `size_mm` or `volume_mm3`"},
      {"an array with a field missing", R"(["prism",[1,2,3]])", nullptr,
       "invalid length 1, expected struct variant Output::Prism with 2 elements"},
      {"an array with a field more", R"(["prism",[1,2,3],6,7])", nullptr,
       "invalid length 3, expected 2 elements in sequence"},
      {"a mesh without bore_error_nm", with(kMesh, R"(,"bore_error_nm":0)", ""), nullptr,
       "missing field `bore_error_nm`"},
      {"a solid without step", "{\"kind\":\"solid\"," + kSolidFields + "}", nullptr,
       "missing field `step`"},
      {"a solid with a null step", "{\"kind\":\"solid\"," + kSolidFields + R"(,"step":null})",
       nullptr, "invalid type: unit value, expected a string"},
      {"a triangle of 2", with(kMesh, "[[0,1,2]]", "[[0,1]]"), nullptr,
       "invalid length 2, expected an array of length 3"},
      {"a triangle of 4", with(kMesh, "[[0,1,2]]", "[[0,1,2,0]]"), nullptr,
       "invalid length 4, expected 3 elements in sequence"},
      {"a triangle index 65536", with(kMesh, "[[0,1,2]]", "[[0,1,65536]]"), nullptr,
       "invalid value: integer `65536`, expected u16"},
      {"a wide value of 3 words", kWide3, nullptr,
       "invalid length 3, expected an array of length 4"},
      {"a wide value of 5 words", with(kWide3, "[1,0,0]", "[1,0,0,0,0]"), nullptr,
       "invalid length 5, expected 4 elements in sequence"},
      {"a chord error of 2^32",
       R"({"kind":"profile","measure":)" + kMeasure +
           R"(,"chord_error_nm":4294967296,"vertices_nm":[],"triangles":[],"wall_ids":[]})",
       nullptr, "invalid value: integer `4294967296`, expected u32"},
      {"3.0 for an integer", with(kMesh, R"("bore_error_nm":0)", R"("bore_error_nm":3.0)"), nullptr,
       "invalid type: floating point `3.0`, expected u32"},
      {"3e0 for an integer", with(kMesh, R"("bore_error_nm":0)", R"("bore_error_nm":3e0)"), nullptr,
       "invalid type: floating point `3.0`, expected u32"},
      {"a face name in upper case",
       with("{\"kind\":\"solid\"," + kSolidFields + R"(,"step":"ISO"})", "base.back.left",
            "Base.back.left"),
       nullptr, kUnknownFace},
      {"a string", R"("prism")", nullptr,
       R"(invalid type: string "prism", expected internally tagged enum Output)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The output is read alone first, because inside a reply the client drops the reason for a
    // refusal.
    const auto output = jobs::read_output(c.text);
    if (c.check != nullptr) {
      ASSERT_TRUE(output.has_value()) << output.error().text();
      EXPECT_TRUE(c.check(*output));
      continue;
    }
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().message, c.message);
    // Inside a reply the same output makes the reply unreadable.
    const auto reply = read_reply(reply_text(stamp_text(), R"({"Ok":)" + c.text + "}"));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), WorkerError{WorkerErrorKind::invalid_message});
  }
}

// The result records at the edges of what the reader takes.
const std::string kExtrusion = R"({"kind":"profile","measure":)" + kMeasure +
                               R"(,"chord_error_nm":0,"vertices_nm":[[0,0,0]],)"
                               R"("triangles":[[0,0,0]],"wall_ids":["w"]})";
// Each quantity is four words, and rows below show that a word is bounded to 32 bits: in the
// measure, 4294967296 and -1 are refused.
const std::string kVolume =
    R"({"polygon_twice_nm3":[0,0,0,0],"diameter_squared_depth_nm3":[0,0,0,0]})";
// Complete but for an empty list of faces, which the reader takes: it checks that the list is
// there, not that it holds something.
const std::string kSolid =
    R"({"kind":"solid","kernel":"OCCT-7.9.1","size_mm":[1,1,1],"volume_mm3":1,"faces":[],)"
    R"("step_volume_mm3":1,"step_sha256":"ab","step":"ISO"})";

TEST(ReplyRecords, ResultRecordsAtTheirEdges) {
  struct Row {
    const char* name;
    std::string text;
    bool (*check)(const jobs::Output&);  // nullptr: the reply is refused
  };
  // The rows part what the reader judges from what it lets through. Form is strict: a missing,
  // repeated or extra member, a null, or a number outside its field's range refuses the reply, as
  // does a depth of 9223372036854775808, one too many for a signed 64-bit integer. Sense is not
  // judged: empty lists and a range that runs backwards are read as they stand.
  const Row rows[] = {
      {"a conflict with two empty lists",
       R"({"kind":"sketch","state":"conflict","cycles":[],"redundant":[]})",
       [](const jobs::Output& o) {
         const auto* s = payload<OperationKind::sketch>(o);
         const auto* c = s != nullptr ? std::get_if<jobs::Solution::Conflict>(s) : nullptr;
         return c != nullptr && c->cycles.empty() && c->redundant.empty();
       }},
      {"a conflict without redundant", R"({"kind":"sketch","state":"conflict","cycles":[]})",
       nullptr},
      {"a conflict with a member more",
       R"({"kind":"sketch","state":"conflict","cycles":[],"redundant":[],"free":[]})", nullptr},
      {"a state that names no variant",
       R"({"kind":"sketch","state":"stuck","cycles":[],"redundant":[]})", nullptr},
      {"out of range on the axis z",
       R"({"kind":"sketch","state":"out_of_range","point":"P1","axis":"z"})", nullptr},
      {"a preview point of four numbers", R"({"kind":"preview","points_mm":[[1,2,3,4]]})", nullptr},
      {"a null volume", R"({"kind":"prism","size_mm":[1,2,3],"volume_mm3":null})", nullptr},
      {"a null size", R"({"kind":"prism","size_mm":[1,null,3],"volume_mm3":6})", nullptr},
      {"a null preview coordinate", R"({"kind":"preview","points_mm":[[1,null,3]]})", nullptr},
      {"a preview without points", R"({"kind":"preview","points_mm":[]})",
       [](const jobs::Output& o) {
         const auto* p = payload<OperationKind::preview>(o);
         return p != nullptr && p->points_mm.empty();
       }},
      {"preview points held as the nearest 32-bit floats",
       R"({"kind":"preview","points_mm":[[0.1,0.2,0.3]]})",
       [](const jobs::Output& o) {
         const auto* p = payload<OperationKind::preview>(o);
         // 0.3 as a 32-bit float is about 0.300000012. Widened to double it differs from 0.3,
         // which shows that the value was narrowed and not kept in full.
         return p != nullptr && p->points_mm.size() == 1 && p->points_mm[0][0] == 0.1f &&
                p->points_mm[0][1] == 0.2f && p->points_mm[0][2] == 0.3f &&
                static_cast<double>(p->points_mm[0][2]) != 0.3;
       }},
      {"an extrusion with its members in reverse order",
       R"({"wall_ids":["w"],"triangles":[[0,0,0]],"vertices_nm":[[0,0,0]],"chord_error_nm":0,)"
       R"("measure":)" +
           kMeasure + R"(,"kind":"profile"})",
       [](const jobs::Output& o) {
         // The expected value is the same record read in its declared order, so the row shows that
         // the order has no effect and says nothing about the values themselves.
         const auto declared = jobs::read_output(kExtrusion);
         return declared.has_value() && o == *declared;
       }},
      {"an extrusion with a member more", with(kExtrusion, R"("wall_ids")", R"("x":0,"wall_ids")"),
       nullptr},
      {"an extrusion with triangles twice",
       with(kExtrusion, R"("wall_ids")", R"("triangles":[],"wall_ids")"), nullptr},
      {"a depth of 1.5", with(kExtrusion, R"("depth_nm":1)", R"("depth_nm":1.5)"), nullptr},
      {"a depth of 2^63", with(kExtrusion, R"("depth_nm":1)", R"("depth_nm":9223372036854775808)"),
       nullptr},
      {"a wide word of 2^32",
       with(kExtrusion, R"("polygon_twice_nm2":[2,0,0,0])",
            R"("polygon_twice_nm2":[4294967296,0,0,0])"),
       nullptr},
      {"a wide word of -1",
       with(kExtrusion, R"("polygon_twice_nm2":[2,0,0,0])", R"("polygon_twice_nm2":[-1,0,0,0])"),
       nullptr},
      {"a kind inside the measure",
       with(kExtrusion, R"({"polygon_twice_nm2")", R"({"kind":"profile","polygon_twice_nm2")"),
       nullptr},
      {"a volume mesh with a section digest and triangles",
       R"({"kind":"pocket","volume":)" + kVolume +
           R"(,"caps":[],"section_sha256":"ab","triangles":[]})",
       nullptr},
      {"a volume mesh as written", R"({"kind":"pocket","volume":)" + kVolume + R"(,"caps":[]})",
       [](const jobs::Output& o) {
         const auto* m = payload<OperationKind::pocket>(o);
         return m != nullptr && m->caps.empty();
       }},
      {"a patch whose range runs backwards",
       R"({"kind":"revolve","volume_coefficient":[1,0,0,0],"directions":[],"triangles":[],)"
       R"("patches":[{"edge_id":"e1","surface":"cone","triangles":{"start":4,"end":2}}]})",
       [](const jobs::Output& o) {
         const auto* t = payload<OperationKind::revolve>(o);
         // Start 4 and end 2 come through unchanged, so code that walks the range cannot count on
         // the reader for start <= end.
         return t != nullptr && t->patches.size() == 1 &&
                t->patches[0].triangles == solids::TriangleRange{4, 2} &&
                t->patches[0].surface == solids::SweptSurface::cone;
       }},
      {"a solid with no faces", kSolid,
       [](const jobs::Output& o) {
         const auto* s = payload<OperationKind::plate>(o);
         return s != nullptr && s->faces.empty() && s->kernel == "OCCT-7.9.1";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The record goes through the full reply, the path a real answer takes. For refused rows the
    // client's error is compared, not the reader's reason.
    const auto reply = read_reply(reply_text(stamp_text(), R"({"Ok":)" + row.text + "}"));
    if (row.check == nullptr) {
      ASSERT_FALSE(reply.has_value());
      EXPECT_EQ(reply.error(), WorkerError{WorkerErrorKind::invalid_message});
      continue;
    }
    ASSERT_TRUE(reply.has_value()) << row.text;
    const auto* output = std::get_if<0>(&reply->outcome);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(row.check(*output));
  }
}

TEST(OutputReader, FailureNames) {
  struct Case {
    const char* text;
    std::optional<JobError> failure;
    std::string message;
  };
  // The text names are lower case; `Stale` with a capital is the display form and is refused. 19
  // is the place of `stale` in the list of names, counted from 0, and is refused too: a failure is
  // read by name, not by number. The object form takes one key with null.
  const Case cases[] = {
      {R"("stale")", JobError::stale, ""},
      {R"({"stale":null})", JobError::stale, ""},
      {R"("ambiguous_face")", JobError::ambiguous_face, ""},
      {R"("Stale")", std::nullopt, unknown_failure("Stale")},
      {R"("none")", std::nullopt, unknown_failure("none")},
      {R"({"stale":null,"compute":null})", std::nullopt, "expected value"},
      {R"({"stale":{}})", std::nullopt, "invalid type: map, expected unit"},
      {"19", std::nullopt, "expected value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto failure = jobs::read_failure(c.text);
    if (c.failure) {
      ASSERT_TRUE(failure.has_value()) << failure.error().text();
      EXPECT_EQ(*failure, *c.failure);
    } else {
      ASSERT_FALSE(failure.has_value());
      EXPECT_EQ(failure.error().message, c.message);
    }
  }
}

// The workbench's texts against the worker program's own: the job text equals what `example`
// prints for the same operation, and the reply that `run` answers reads with the job's stamp and
// writes back to the worker's bytes.
TEST(WorkerAgreement, JobTextsAndRepliesMatchTheWorkerProgram) {
  using testing::run_worker_program;
  // The worker is asked first what it offers, so the jobs below are addressed to a target that the
  // running program itself announces.
  const auto accepted =
      accept_capabilities(*read_capabilities(run_worker_program({"w1", "capabilities"})), "w1");
  ASSERT_TRUE(accepted.has_value());
  const jobs::Target& target = accepted->target;

  // -0.5 and 0.25 are exact as 32-bit floats and 1e-3 is not, so the job text must print a rounded
  // float the way the worker does to match it.
  jobs::Operation::Preview preview{{{1, 2, 3}, {-0.5f, 0.25f, 1e-3f}},
                                   {{{1, 0, 0, 10}, {0, 1, 0, 20}, {0, 0, 1, 30}}}};
  const jobs::Sketch sketch = jobs::internal::two_point_sketch();
  const solids::Section cone{{{0, 0, "a"}, {1000000, 0, "b"}, {0, 1000000, "c"}}};
  struct Case {
    const char* name;
    jobs::Operation operation;
  };
  const std::vector<Case> cases = {
      {"extrude",
       jobs::make_operation<OperationKind::extrude>(jobs::Operation::Extrude{40, 20, 5})},
      {"plate_mesh", jobs::make_operation<OperationKind::plate_mesh>(solids::Plate{1, 1, 1, {}})},
      {"sketch", jobs::make_operation<OperationKind::sketch>(sketch)},
      {"preview", jobs::make_operation<OperationKind::preview>(preview)},
      {"revolve", jobs::make_operation<OperationKind::revolve>(cone)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `fixture`, revision 1 and `sample` have to be what the worker's `example` command puts into
    // its own job, because the two texts are compared whole.
    const auto job = jobs::build_job("fixture", 1, "sample", target, c.operation);
    ASSERT_TRUE(job.has_value());
    std::string text;
    write_job(*job, text);
    // `example` is given the operation and builds the job around it, so the stamp with its digest
    // is made on both sides and compared.
    EXPECT_EQ(run_worker_program({"w1", "example", "cpu"}, jobs::write_operation(c.operation)),
              text + "\n");
    if (c.operation.kind() == OperationKind::extrude) {
      // A whole size is written 40.0, not 40, and the digest is the constant from the top. A
      // change of number format or digest shows up here even if both programs change together.
      EXPECT_NE(text.find(R"("width_mm":40.0,)"), std::string::npos);
      EXPECT_EQ(job->stamp.input_sha256, kDigest);
    }

    const std::string answer = run_worker_program({"w1", "run"}, text);
    const auto reply = read_reply(answer);
    ASSERT_TRUE(reply.has_value()) << answer;
    EXPECT_EQ(reply->stamp, job->stamp);
    const auto* output = std::get_if<jobs::Output>(&reply->outcome);
    ASSERT_NE(output, nullptr) << answer;
    EXPECT_EQ(output->kind(), c.operation.kind());
    // Writing the reply back shows that the reader dropped nothing: a member lost or a number
    // altered on the way would change the bytes.
    EXPECT_EQ(jobs::write_reply(*reply) + "\n", answer);
  }
}

}  // namespace
}  // namespace hv::client
