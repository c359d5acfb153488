// The result records and capability entries as the workbench reads them: the edge cases that
// the reader tables beside their readers do not hold.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "client/capabilities.hpp"
#include "client/reply_reader.hpp"
#include "client/testing/worker_program.hpp"
#include "platform/check.hpp"
#include "platform/json_value.hpp"

namespace hv::client {
namespace {

using compute::OperationKind;

// An output of kind K, or nullptr.
template <OperationKind K>
const auto* payload(const compute::Output& output) {
  // The enumerator's value serves as the variant index, so the alternatives of compute::Output
  // must stand in the order of OperationKind. Reordering one without the other makes every
  // payload<K> look at the wrong alternative or stop compiling.
  return std::get_if<static_cast<std::size_t>(K)>(&output);
}

// `text` with its one occurrence of `from` replaced by `to`.
std::string with(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  // The second search starts one character after the first hit, so overlapping matches count too.
  // Without this check an edit that matches nothing, or matches twice, could leave a row testing a
  // text other than the one it names.
  HV_CHECK(at != std::string::npos && text.find(from, at + 1) == std::string::npos,
           "the edited text occurs once");
  return text.replace(at, from.size(), to);
}

// A reply around the output text, as the worker's line would hold it.
std::string reply_around(std::string_view output) {
  // Doubled braces are fmt's escape for literal ones. Only two places are filled: the digest of 64
  // letters and the output, which goes in unquoted and so must itself be JSON. The stamp is the
  // same for every row, leaving the output text as the only difference.
  return fmt::format(
      R"({{"stamp":{{"version":1,"document":"d1","revision":7,"request":"R-ab-0001",)"
      R"("target":{{"worker":"w1","evaluator":"hv-test-cpu","backend":"cpu"}},)"
      R"("input_sha256":"{}"}},"outcome":{{"Ok":{}}}}})",
      std::string(64, 'a'), output);
}

// Must stay above kExtrusion, which copies it during initialisation; namespace-scope variables of
// one file are initialised from top to bottom.
const std::string kMeasure =
    R"({"polygon_twice_nm2":[2,0,0,0],"diameter_squared_nm2":[0,0,0,0],"depth_nm":1})";
// The rows below edit this text through with(), so the fragments they search for, such as
// "wall_ids" and "depth_nm":1, must each occur exactly once here.
const std::string kExtrusion = R"({"kind":"profile","measure":)" + kMeasure +
                               R"(,"chord_error_nm":0,"vertices_nm":[[0,0,0]],)"
                               R"("triangles":[[0,0,0]],"wall_ids":["w"]})";
const std::string kVolume =
    R"({"polygon_twice_nm3":[0,0,0,0],"diameter_squared_depth_nm3":[0,0,0,0]})";
const std::string kSolid =
    R"({"kind":"solid","kernel":"OCCT-7.9.1","size_mm":[1,1,1],"volume_mm3":1,"faces":[],)"
    R"("step_volume_mm3":1,"step_sha256":"ab","step":"ISO"})";

TEST(ReplyRecords, ResultRecordsAtTheirEdges) {
  struct Row {
    const char* name;
    std::string text;
    // A plain function pointer accepts only lambdas without captures. The checks can still use
    // kExtrusion because it has static storage.
    bool (*check)(const compute::Output&);  // nullptr: the reply is refused
  };
  const Row rows[] = {
      {"a conflict with two empty lists",
       R"({"kind":"sketch","state":"conflict","cycles":[],"redundant":[]})",
       [](const compute::Output& o) {
         // Two choices are checked in turn: "kind" selects the outer alternative and "state" the
         // one inside it. A wrong outer alternative gives nullptr and fails the row instead of
         // being dereferenced.
         const auto* s = payload<OperationKind::sketch>(o);
         const auto* c = s != nullptr ? std::get_if<compute::Solution::Conflict>(s) : nullptr;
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
      {"a preview point of four numbers", R"({"kind":"preview","points_mm":[[1,2,3,4]]})",
       nullptr},
      {"a null volume", R"({"kind":"prism","size_mm":[1,2,3],"volume_mm3":null})", nullptr},
      {"a null size", R"({"kind":"prism","size_mm":[1,null,3],"volume_mm3":6})", nullptr},
      {"a null preview coordinate", R"({"kind":"preview","points_mm":[[1,null,3]]})", nullptr},
      {"a preview without points", R"({"kind":"preview","points_mm":[]})",
       [](const compute::Output& o) {
         const auto* p = payload<OperationKind::preview>(o);
         return p != nullptr && p->points_mm.empty();
       }},
      {"preview points held as the nearest 32-bit floats",
       R"({"kind":"preview","points_mm":[[0.1,0.2,0.3]]})",
       [](const compute::Output& o) {
         const auto* p = payload<OperationKind::preview>(o);
         // The coordinates must equal the float literals. Widened to double, 0.3f is about
         // 0.3000000119, so the last comparison confirms that the stored value is the rounded
         // float and not the double 0.3.
         return p != nullptr && p->points_mm.size() == 1 && p->points_mm[0][0] == 0.1f &&
                p->points_mm[0][1] == 0.2f && p->points_mm[0][2] == 0.3f &&
                static_cast<double>(p->points_mm[0][2]) != 0.3;
       }},
      {"an extrusion with its members in reverse order",
       R"({"wall_ids":["w"],"triangles":[[0,0,0]],"vertices_nm":[[0,0,0]],"chord_error_nm":0,)"
       R"("measure":)" +
           kMeasure + R"(,"kind":"profile"})",
       [](const compute::Output& o) {
         // The same extrusion in its declared order is read directly, without the reply around it.
         // Equality then shows that member order has no effect on the result.
         const auto declared = compute::read_output(kExtrusion);
         return declared.has_value() && o == *declared;
       }},
      {"an extrusion with a member more", with(kExtrusion, R"("wall_ids")", R"("x":0,"wall_ids")"),
       nullptr},
      {"an extrusion with triangles twice",
       with(kExtrusion, R"("wall_ids")", R"("triangles":[],"wall_ids")"), nullptr},
      {"a depth of 1.5", with(kExtrusion, R"("depth_nm":1)", R"("depth_nm":1.5)"), nullptr},
      {"a depth of 2^63",
       with(kExtrusion, R"("depth_nm":1)", R"("depth_nm":9223372036854775808)"), nullptr},
      {"a wide word of 2^32",
       with(kExtrusion, R"("polygon_twice_nm2":[2,0,0,0])", R"("polygon_twice_nm2":[4294967296,0,0,0])"),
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
       [](const compute::Output& o) {
         const auto* m = payload<OperationKind::pocket>(o);
         return m != nullptr && m->caps.empty();
       }},
      {"a patch whose range runs backwards",
       R"({"kind":"revolve","volume_coefficient":[1,0,0,0],"directions":[],"triangles":[],)"
       R"("patches":[{"edge_id":"e1","surface":"cone","triangles":{"start":4,"end":2}}]})",
       [](const compute::Output& o) {
         const auto* t = payload<OperationKind::revolve>(o);
         // The range comes back as sent, start 4 and end 2, so a successful read does not prove
         // that start <= end.
         return t != nullptr && t->patches.size() == 1 &&
                t->patches[0].triangles == compute::TriangleRange{4, 2} &&
                t->patches[0].surface == compute::SweptSurface::cone;
       }},
      {"a solid with no faces", kSolid,
       [](const compute::Output& o) {
         // The text says "solid" but the value sits in the alternative indexed by plate: the wire
         // kind and the enumerator need not share a name.
         const auto* s = payload<OperationKind::plate>(o);
         return s != nullptr && s->faces.empty() && s->kernel == "OCCT-7.9.1";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto reply = read_reply(reply_around(row.text));
    if (row.check == nullptr) {
      ASSERT_FALSE(reply.has_value());
      // Every refused row gives this one error, which does not tell which rule refused it. Keep
      // the rest of such a row well formed, or it will pass for another reason.
      EXPECT_EQ(reply.error(), WorkerError{WorkerErrorKind::invalid_message});
      continue;
    }
    ASSERT_TRUE(reply.has_value()) << row.text;
    // Index 0 of the outcome is the alternative that "Ok" fills.
    const auto* output = std::get_if<0>(&reply->outcome);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(row.check(*output));
  }
}

// The worker program runs once for the suite and its text is shared. Tests edit copies, so none
// sees another's changes.
class ReplyRecordsCapabilities : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    document_ = new std::string(testing::run_worker_program({"w1", "capabilities"}));
  }
  static void TearDownTestSuite() {
    delete document_;
    document_ = nullptr;
  }
  // Valid only between SetUpTestSuite and TearDownTestSuite; outside them the pointer is null.
  static const std::string& document() { return *document_; }
  // The compact text of the worker's entry `key`.
  static std::string entry(std::string_view key) {
    const auto value = platform::parse_json_value(document());
    HV_CHECK(value.has_value() && value->find(key) != nullptr, "the worker's entry exists");
    platform::JsonWriter writer;
    platform::write_json_value(writer, *value->find(key));
    return writer.take();
  }
  // The document with the entry `key` replaced by `value`.
  static std::string replacing(std::string_view key, std::string_view value) {
    // The search text is the entry parsed and written again, so it matches only where the worker
    // spells the entry exactly as JsonWriter does, with no space after the colon. Any other
    // spelling trips the check in with().
    return with(document(), fmt::format(R"("{}":{})", key, entry(key)),
                fmt::format(R"("{}":{})", key, value));
  }

 private:
  static inline std::string* document_ = nullptr;
};

TEST_F(ReplyRecordsCapabilities, EntriesAtTheirEdges) {
  const std::string pocket = entry("pocket");
  const std::string mesh = entry("plate_mesh");
  // The edits below search for this chord, so a changed worker value stops here with the entry
  // printed.
  ASSERT_NE(pocket.find(R"("chord_nm":5000)"), std::string::npos) << pocket;
  ASSERT_NE(mesh.find(R"("chord_nm":5000)"), std::string::npos) << mesh;
  const auto known_pocket = [](const Capabilities& c, std::int64_t chord) {
    const auto* k = c.pocket ? std::get_if<ProfileKnown>(&*c.pocket) : nullptr;
    return k != nullptr && k->chord_nm == chord;
  };
  {
    SCOPED_TRACE("a pocket entry with a member more");
    // Unlike the result records, a capability entry with an additional member is still read, even
    // when that member holds nested values.
    const auto read = read_capabilities(replacing(
        "pocket", with(pocket, R"("chord_nm":5000)", R"("chord_nm":5000,"note":{"a":[1]})")));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_TRUE(known_pocket(*read, 5000));
  }
  // Both values lie just outside the unsigned 32-bit range, 0 to 4294967295. The pocket entry
  // keeps them as they are, while plate_mesh turns into OtherEntry and the document as a whole
  // still reads.
  for (const char* chord : {"-1", "4294967296"}) {
    SCOPED_TRACE(chord);
    const std::string edited = with(pocket, "5000", chord);
    std::string text = replacing("pocket", edited);
    // This edits the text that already holds the new pocket entry; `mesh` still matches because
    // the first edit left plate_mesh alone.
    text = with(text, fmt::format(R"("plate_mesh":{})", mesh),
                fmt::format(R"("plate_mesh":{})", with(mesh, "5000", chord)));
    const auto read = read_capabilities(text);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_TRUE(known_pocket(*read, std::stoll(chord)));
    ASSERT_TRUE(read->plate_mesh.has_value());
    EXPECT_TRUE(std::holds_alternative<OtherEntry>(*read->plate_mesh));
  }
  {
    SCOPED_TRACE("an extrude entry without backends");
    // Here the whole document is refused, not just the one entry as with plate_mesh above.
    EXPECT_FALSE(read_capabilities(replacing("extrude", R"({"precision":"f64"})")).has_value());
  }
}

}  // namespace
}  // namespace hv::client
