/*
 * Checks the exact layout of a packet file, the input forms its reader accepts and the text of
 * each refusal. A sample packet with interfaces and a bare one without are written through one
 * helper and compared with reference encodings made outside the C++ code. The reading tests then
 * build variants from the compact pieces of the sample, and compute positions from the sizes of
 * those pieces, so the sample can change without the expected columns being edited.
 */
#include "project/records/packet.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "project/records/testing/record_rows.hpp"
#include "project/records/testing/record_testing.hpp"

namespace hv::records {
namespace {

using internal::check_rows;
using internal::replace_once;
using internal::Row;

// The bytes of a packet file: the pretty text and one line feed.
std::string packet_file(const Packet& packet) {
  platform::JsonWriter writer(platform::JsonWriter::Style::pretty);
  serialize_packet(writer, packet);
  // The serializer ends at the closing brace, so the line feed that completes the file is added
  // here.
  return writer.take() + "\n";
}

TEST(PacketRecords, FileLayout) {
  const std::string file = packet_file(internal::sample_bare_packet());
  EXPECT_TRUE(file.starts_with("{\n  \"version\": 1,\n  \"assignment\": {\n    \"id\": \""));
  // An empty list is still written, and no comma after it shows that this key is the last of the
  // assignment.
  EXPECT_NE(file.find("\n    \"parallel_with\": []\n  },\n"), std::string::npos);
  EXPECT_NE(file.find("\n  \"interfaces\": [],\n"), std::string::npos);
  // The bracket on a line of its own shows that the parts list has elements, since an empty one
  // would end in [].
  EXPECT_TRUE(file.ends_with("\n  ]\n}\n"));

  const std::string full = packet_file(internal::sample_packet());
  EXPECT_NE(
      full.find("\n  \"interfaces\": [\n    {\n      \"fit\": {\n        \"pin\": \"pin-1\",\n"),
      std::string::npos);

  // Byte for byte what python writes with an indent of 2, followed by one line feed.
  const auto reference = internal::reference_encodings();
  for (const auto& [name, packet] : {std::pair{"packet", internal::sample_packet()},
                                     std::pair{"packet_bare", internal::sample_bare_packet()}}) {
    SCOPED_TRACE(name);
    const auto found = reference.find(name);
    // Stops here with a hint when the reference is absent, before the iterator is dereferenced.
    ASSERT_NE(found, reference.end()) << "testdata/record_encoder.py did not run";
    EXPECT_EQ(packet_file(packet), found->second.pretty + "\n");

    platform::JsonWriter interface_writer(platform::JsonWriter::Style::pretty);
    // Each interface must equal the single reference named "interface", so a different one added
    // to the sample needs a reference of its own. The bare packet has no interfaces and skips this
    // loop.
    for (const Interface& interface : packet.interfaces) {
      serialize_interface(interface_writer, interface);
      EXPECT_EQ(interface_writer.take(), reference.at("interface").pretty);
    }
  }
}

TEST(PacketRecords, ReadingAPacketFile) {
  const Packet packet = internal::sample_packet();
  const std::string file = packet_file(packet);
  const auto read = deserialize_packet(file);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(*read, packet);
  // Writing the packet again must give the same bytes, so reading loses neither values nor list
  // order.
  EXPECT_EQ(packet_file(*read), file);

  const std::string assignment = platform::write_json_compact(packet.assignment);
  const std::string interfaces = platform::write_json_compact(packet.interfaces);
  const std::string parts = platform::write_json_compact(packet.parts);
  const std::string compact = platform::write_json_compact(packet);
  // The four values in declared order, which is how the array form tells them apart without keys.
  const std::string array = "[1," + assignment + "," + interfaces + "," + parts + "]";
  // The version is put last so that a row below can replace the end of this text and append a
  // second "parts".
  const std::string reordered = R"({"parts":)" + parts + R"(,"interfaces":)" + interfaces +
                                R"(,"assignment":)" + assignment + R"(,"version":1})";
  const std::string no_final_line_feed = file.substr(0, file.size() - 1);
  // Adds white space on both sides of a colon, including a carriage return, a line feed and a tab.
  const std::string spaced = replace_once(file, "\": ", "\"  :\r\n\t ");
  // Columns are sums of the pieces before the fault. For three values, "[1," takes 3 bytes, then
  // come the assignment, a comma, the interfaces and the bracket where the short length is
  // noticed. In "without interfaces", 26 is the length of {"version":1,"assignment": and 9 that of
  // ,"parts": with its comma. The last row cuts two closing characters from each text and appends
  // one more part before closing them again, which relies on the sample having parts already.
  const Row rows[] = {
      {"array of four values", array, compact},
      {"keys in another order", reordered, compact},
      {"no final line feed", no_final_line_feed, compact},
      {"extra white space", spaced, compact},
      {"version 2", replace_once(array, "[1,", "[2,"), replace_once(compact, ":1,", ":2,")},
      {"version 65536", replace_once(array, "[1,", "[65536,"),
       "refused: invalid value: integer `65536`, expected u16 at line 1 column 6"},
      {"version -1", replace_once(array, "[1,", "[-1,"),
       "refused: invalid value: integer `-1`, expected u16 at line 1 column 3"},
      {"version 1.0", replace_once(array, "[1,", "[1.0,"),
       "refused: invalid type: floating point `1.0`, expected u16 at line 1 column 4"},
      {"array of three values", "[1," + assignment + "," + interfaces + "]",
       "refused: invalid length 3, expected struct Packet with 4 elements at line 1 column " +
           std::to_string(3 + assignment.size() + 1 + interfaces.size() + 1)},
      {"array of five values", array.substr(0, array.size() - 1) + ",[]]",
       "refused: trailing characters at line 1 column " + std::to_string(array.size() + 1)},
      {"a fifth key", replace_once(compact, "{\"version\":1,", R"({"version":1,"comment":"",)"),
       "refused: unknown field `comment`, expected one of `version`, `assignment`, "
       "`interfaces`, `parts` at line 1 column 22"},
      {"parts twice", replace_once(reordered, R"(,"version":1})", R"(,"version":1,"parts":[]})"),
       "refused: duplicate field `parts` at line 1 column " +
           std::to_string(reordered.size() - 1 + 8)},
      {"without interfaces",
       R"({"version":1,"assignment":)" + assignment + R"(,"parts":)" + parts + "}",
       "refused: missing field `interfaces` at line 1 column " +
           std::to_string(26 + assignment.size() + 9 + parts.size() + 1)},
      {"a second object after it", file + "{}",
       "refused: trailing characters at line " +
           std::to_string(std::count(file.begin(), file.end(), '\n') + 1) + " column 1"},
      {"byte-order mark", "\xEF\xBB\xBF" + file, "refused: expected value at line 1 column 1"},
      {"a part that is an assembly kind with no children",
       array.substr(0, array.size() - 2) + R"(,["a",["assembly",[]]]]])",
       compact.substr(0, compact.size() - 2) +
           R"(,{"id":"a","shape":{"kind":"assembly","children":[]}}]})"},
  };
  check_rows<Packet>(rows);
}

TEST(PacketRecords, InterfaceForms) {
  // In the expected texts the fit is always an object, although the rows give it as an array. It
  // is 44 bytes long, so the unknown key ends at 7 + 44 + 11 = 62.
  const std::string fit = R"({"pin":"p","plate":"q","min_clearance_um":5})";
  const Row rows[] = {
      {"array form", R"([["p","q",5],8000,8100])",
       R"({"fit":)" + fit + R"(,"pin_um":8000,"bore_um":8100})"},
      {"array form too short", R"([["p","q",5],8000])",
       "refused: invalid length 2, expected struct Interface with 3 elements at line 1 column 18"},
      {"bore past 32 bits", R"([["p","q",5],1,4294967296])",
       "refused: invalid value: integer `4294967296`, expected u32 at line 1 column 25"},
      {"unknown key", R"({"fit":)" + fit + R"(,"plate_um":1})",
       "refused: unknown field `plate_um`, expected one of `fit`, `pin_um`, `bore_um` at line 1 "
       "column 62"},
  };
  check_rows<Interface>(rows);

  // The stray x would be refused as trailing characters in a whole text, but reading one interface
  // must not look at it.
  platform::JsonReader reader(R"([["p","q",5],1,2] x)");
  const auto interface = deserialize_interface(reader);
  ASSERT_TRUE(interface.has_value()) << interface.error().text();
  EXPECT_EQ(*interface, (Interface{{"p", "q", 5}, 1, 2}));
  // The array is 17 bytes long, so the reader stands on the space directly after the bracket.
  EXPECT_EQ(reader.offset(), 17u);
}

TEST(PacketRecords, EveryPrefixUpToTheClosingBraceIsRefused) {
  const std::string file = packet_file(internal::sample_packet());
  const std::size_t closing = file.rfind('}');
  // The file must end in the brace and one line feed, which makes the brace the second byte from
  // the end.
  ASSERT_EQ(closing, file.size() - 2);
  for (std::size_t n = 0; n <= closing; ++n) {
    const auto read = deserialize_packet(std::string_view(file).substr(0, n));
    ASSERT_FALSE(read.has_value()) << "prefix of " << n << " bytes";
    const std::string& message = read.error().message;
    EXPECT_TRUE(message.starts_with("EOF while parsing") ||
                message == "unexpected end of hex escape")
        << n << ": " << message;
  }
  // The final line feed is not required for reading.
  EXPECT_TRUE(deserialize_packet(std::string_view(file).substr(0, closing + 1)).has_value());
}

}  // namespace
}  // namespace hv::records
