/*
 * Compares the words of client errors, and the debug forms of library requests, replies and pins,
 * with exact strings. An error row carries the user's sentence and the debug form side by side, so
 * a changed kind shows in both. The second test builds its values directly, without the record
 * checks, and can therefore use short fields such as "h" for a hash.
 */
#include "workbench/library/parts_client_error.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "workbench/library/library_records.hpp"

namespace hv::library {
namespace {

using namespace std::chrono_literals;
using E = PartsClientError;

// The table has a row for each of the nine kinds. The extra time limits cover the rounding: 2500
// ms keeps its decimal, 120 s keeps its own zero, 5 ms becomes 0 and 15050 ms becomes 15.1.
TEST(PartsClientErrorText, Table) {
  const struct {
    PartsClientError error;
    std::string text;
    std::string debug;
  } cases[] = {
      {E::Offline{"https://h:8443", "x"}, "Offline, or https://h:8443 cannot be reached: x",
       "Offline { site: \"https://h:8443\", message: \"x\" }"},
      {E::Failed{"no such part"}, "no such part", "Failed(\"no such part\")"},
      {E::TimedOut{30s}, "The parts client did not finish within 30 s and was stopped.",
       "TimedOut(30s)"},
      {E::TimedOut{2500ms}, "The parts client did not finish within 2.5 s and was stopped.",
       "TimedOut(2.5s)"},
      {E::TimedOut{120s}, "The parts client did not finish within 120 s and was stopped.",
       "TimedOut(120s)"},
      {E::TimedOut{5ms}, "The parts client did not finish within 0 s and was stopped.",
       "TimedOut(0s)"},
      {E::TimedOut{15050ms}, "The parts client did not finish within 15.1 s and was stopped.",
       "TimedOut(15.1s)"},
      {E::TooMuchOutput{"stdout"}, "The parts client wrote too much on stdout; it was stopped.",
       "TooMuchOutput(\"stdout\")"},
      {E::UnexpectedOutput{"line 3: invalid name"},
       "Unexpected output from the parts client: line 3: invalid name",
       "UnexpectedOutput(\"line 3: invalid name\")"},
      {E::CouldNotStart{"entity not found"}, "Could not start the parts client: entity not found",
       "CouldNotStart(\"entity not found\")"},
      {E::Busy{}, "Another library request is running.", "Busy"},
      {E::Cancelled{}, "Cancelled.", "Cancelled"},
      {E::Refused{"No project folder is configured."}, "No project folder is configured.",
       "Refused(\"No project folder is configured.\")"},
  };
  for (const auto& c : cases) {
    // The sentence serves as the row's name in a failure message, so rows should differ in it.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parts_client_error_text(c.error), c.text);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

TEST(PartsClientErrorText, RecordsDebugForm) {
  const PartKey key{"bracket-12", "r3"};
  EXPECT_EQ(debug_text(LibraryRequest{LibraryRequest::Pull{key, "MIT", "ab"}}),
            "Pull { key: PartKey { id: \"bracket-12\", revision: \"r3\" }, license: \"MIT\", "
            "sha256: \"ab\" }");
  // Kinds without fields print their bare name, without braces or brackets.
  EXPECT_EQ(debug_text(LibraryRequest{LibraryRequest::Refresh{}}), "Refresh");
  EXPECT_EQ(debug_text(LibraryRequest{LibraryRequest::ScanPins{}}), "ScanPins");
  // The notice holds a real tab; the expected texts below show it as a backslash and a "t".
  const PartRecord record{"a", "r1", "N", "h", "MIT", "n\tx", "https://s"};
  EXPECT_EQ(debug_text(LibraryReply{LibraryReply::Catalog{{record}}}),
            "Catalog([PartRecord { id: \"a\", revision: \"r1\", name: \"N\", sha256: \"h\", "
            "license: \"MIT\", notice: \"n\\tx\", source: \"https://s\" }])");
  EXPECT_EQ(debug_text(LibraryReply{LibraryReply::Pulled{"/p/model.step"}}),
            "Pulled(\"/p/model.step\")");
  // The pins are printed in the order given, although "a" would sort before "bracket-12". The
  // failed one carries a message and no record, the verified one its model path and whole record.
  const LibraryReply pins = LibraryReply::Pins{
      {PinStatus{key, PinCheck::Failed{"bad"}},
       PinStatus{{"a", "r1"}, PinCheck::Verified{"/m.step", record}}},
      {"The pins folder holds more than 1000 entries."}};
  EXPECT_EQ(debug_text(pins),
            "Pins { pins: [PinStatus { key: PartKey { id: \"bracket-12\", revision: \"r3\" }, "
            "state: Failed(\"bad\") }, PinStatus { key: PartKey { id: \"a\", revision: \"r1\" }, "
            "state: Verified { model: \"/m.step\", record: PartRecord { id: \"a\", revision: "
            "\"r1\", name: \"N\", sha256: \"h\", license: \"MIT\", notice: \"n\\tx\", source: "
            "\"https://s\" } } }], incomplete: [\"The pins folder holds more than 1000 "
            "entries.\"] }");
}

}  // namespace
}  // namespace hv::library
