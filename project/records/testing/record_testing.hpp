// Sample project records and text helpers shared by the record tests: one sample of every
// record and variant, built the same way as testdata/record_encoder.py builds its dictionaries,
// so that an independent encoder can check the writers byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"
#include "project/records/task.hpp"

namespace hv::records::internal {

// A text with every character class that the writers treat apart: a quote, a backslash, a
// solidus, control characters with and without a short escape, a non-ASCII letter and DEL.
inline std::string tricky_text() {
  // Comes to 16 bytes in UTF-8, where the accented letter takes two. The reversed row in
  // task_test.cpp holds a hand-escaped copy that must follow any change here.
  std::string s = "q\"b\\s/";
  // Appended as single characters because a hex escape inside a string literal swallows every hex
  // digit after it, which would change the byte if such a digit followed.
  s += '\x01';
  s += '\x1f';
  s += "\u00e9\b\f\n\r\t\x7f";
  return s;
}

inline const std::string kAssignmentA = "00112233445566778899aabbccddeeff";
// Also typed out in the reversed row of task_test.cpp, so the two must stay equal.
inline const std::string kAssignmentB = "ffeeddccbbaa99887766554433221100";
inline const std::string kProject = "0123456789abcdef0123456789abcdef";
// The parentheses matter: they give 64 copies of the digit, while braces would make a string of
// two characters. The digit is not checked.
inline std::string hex64(char digit) { return std::string(64, digit); }

inline Shape sample_plate() { return Shape::Plate{40000, 30000, 8000, 8100}; }
inline Shape sample_pin() { return Shape::Pin{8000, 20000}; }

inline Fit sample_fit() { return {"pin-1", "plate-1", 50}; }

// The block spans the range of an unsigned 32-bit number, from 0 to 4294967295, so a writer that
// went through a signed 32-bit type would show up.
inline Model sample_model() {
  return {"top",
          {{"top", Shape::Assembly{{"plate-1", "pin-1", "block-1"}}},
           {"plate-1", sample_plate()},
           {"pin-1", sample_pin()},
           {"block-1", Shape::Block{0, 4294967295u, 12000}}},
          {sample_fit()}};
}

// Members are given by position in declaration order. The first three are all strings, so swapping
// two would still compile.
inline Assignment sample_assignment() {
  return {kAssignmentA, hex64('a'), "alice", {"pin-1", "plate-1"}, {"top"}, {}};
}

// Names sample_assignment() as its peer by id and assignee, while the samples built on that one
// name this one in later_overlaps, so the pair stays consistent only if both sides change
// together.
inline Assignment sample_parallel_assignment() {
  return {kAssignmentB, hex64('a'), tricky_text(), {"pin-1"}, {"top"}, {{kAssignmentA, "alice"}}};
}

// With sample_current_contribution() this covers both values of already_current, and a filled and
// an empty later_overlaps.
inline Contribution sample_contribution() {
  return {sample_assignment(), {{kAssignmentB, tricky_text()}}, hex64('e'), {"pin-1"}, false};
}

inline Contribution sample_current_contribution() {
  return {sample_parallel_assignment(), {}, hex64('f'), {"pin-1"}, true};
}

// The parts are listed out of order on purpose of the set: they are written as "a", "b" and then
// the tricky text, which starts with q.
inline Reservation sample_reservation() {
  return {kAssignmentB, "carol", {"b", "a", tricky_text()}};
}

inline Draft sample_draft() { return {kAssignmentA, sample_plate()}; }

inline Record sample_first_record() {
  return {std::nullopt, "alice", Action::Create{kProject}, sample_model()};
}

inline Record sample_merge_record() {
  return {hex64('a'), "bob",
          Action::Merge{sample_assignment(), {{kAssignmentB, tricky_text()}}, hex64('e')},
          sample_model()};
}

// The shapes differ from sample_plate() and sample_pin() in one value each, 7900 for 8100 and 7800
// for 8000, so mixing up old and current shapes changes the text.
inline Previous sample_previous() {
  return {hex64('a'),
          "alice",
          Action::Create{kProject},
          {{1, Shape::Plate{40000, 30000, 8000, 7900}}, {2, Shape::Pin{7800, 20000}}}};
}

// The ids form a chain: the record under hex64('c') starts from hex64('a'), the id of
// sample_previous() and the base of both sample assignments. sample_merged_task() names hex64('c')
// as its revision.
inline Journal sample_journal() {
  return {{hex64('c'), sample_merge_record()}, {sample_previous()}};
}

inline Task sample_open_task() {
  return {sample_assignment(), {{kAssignmentB, tricky_text()}}, Status::Open{}};
}

inline Task sample_merged_task() {
  return {sample_parallel_assignment(), {}, Status::Merged{hex64('c')}};
}

inline State sample_state() {
  return {2,
          sample_journal(),
          {sample_open_task(), sample_merged_task()},
          {sample_reservation()},
          {sample_draft()},
          false};
}

// Leaves every list empty, which exercises the empty form of each in both compact and pretty
// style.
inline State sample_bare_state() {
  return {2, {{hex64('a'), sample_first_record()}, {}}, {}, {}, {}, false};
}

// Holds two complete records, where sample_journal() has one complete record and one Previous.
inline Legacy sample_legacy() {
  return {1,
          {{hex64('a'), sample_first_record()}, {hex64('c'), sample_merge_record()}},
          {sample_open_task()}};
}

// The numbers repeat the first value of sample_pin() and the last of sample_plate(). They are
// typed in, not computed, so a change there does not carry over.
inline Interface sample_interface() { return {sample_fit(), 8000, 8100}; }

inline Packet sample_packet() {
  return {1,
          sample_parallel_assignment(),
          {sample_interface()},
          {{"plate-1", sample_plate()}, {"pin-1", sample_pin()}}};
}

inline Packet sample_bare_packet() {
  return {1, sample_assignment(), {}, {{"pin-1", sample_pin()}}};
}

// Reads `text` as a T and writes it compact again; "refused: " and the refusal otherwise.
template <class T>
std::string recompact(std::string_view text) {
  // Output is compact whatever form the input had, so array form, reordered keys and pretty text
  // of one record all come back as the same string.
  auto value = platform::read_json<T>(text);
  if (!value) return "refused: " + value.error().text();
  return platform::write_json_compact(*value);
}

// One sample record in both written forms, with the reader of its type.
struct CorpusEntry {
  // Has to be unique and free of spaces: reference_encodings() splits its header lines at white
  // space and files the texts in a map by name.
  std::string name;
  std::string compact;
  std::string pretty;
  // A plain function pointer hides the record type, which lets entries of different types share
  // one vector and still be read back as their own type.
  std::string (*recompact)(std::string_view);
};

// T is deduced from the value and fixes both the written shape and the reader, so a variant's
// alternative must be wrapped in its outer type first. Only the two texts are kept, not the value.
template <class T>
CorpusEntry corpus_entry(std::string name, const T& value) {
  return {std::move(name), platform::write_json_compact(value), platform::write_json_pretty(value),
          &recompact<T>};
}

// Every sample, under the names that testdata/record_encoder.py gives them.
inline std::vector<CorpusEntry> record_corpus() {
  std::vector<CorpusEntry> c;
  // The repeated "frame" checks that an assembly's list keeps its repeats and order.
  c.push_back(
      corpus_entry("shape_assembly", Shape(Shape::Assembly{{"frame", tricky_text(), "frame"}})));
  c.push_back(corpus_entry("shape_block", Shape(Shape::Block{0, 4294967295u, 12000})));
  c.push_back(corpus_entry("shape_plate", sample_plate()));
  c.push_back(corpus_entry("shape_pin", sample_pin()));
  c.push_back(corpus_entry("component", Component{"pin-1", sample_pin()}));
  c.push_back(corpus_entry("fit", sample_fit()));
  c.push_back(corpus_entry("model", sample_model()));
  c.push_back(
      corpus_entry("model_without_fits", Model{"solo", {{"solo", Shape::Block{1, 2, 3}}}, {}}));
  c.push_back(corpus_entry("peer", Peer{kAssignmentA, tricky_text()}));
  c.push_back(corpus_entry("assignment", sample_assignment()));
  c.push_back(corpus_entry("assignment_parallel", sample_parallel_assignment()));
  // The Status wrapper makes T the tagged type; passing Status::Open alone would deduce the bare
  // alternative, which has no "kind".
  c.push_back(corpus_entry("status_open", Status(Status::Open{})));
  c.push_back(corpus_entry("status_revoked", Status(Status::Revoked{})));
  c.push_back(corpus_entry("status_merged", Status(Status::Merged{hex64('c')})));
  c.push_back(
      corpus_entry("status_already_current",
                   Status(Status::AlreadyCurrent{hex64('a'), "bob", hex64('e'), hex64('1')})));
  c.push_back(corpus_entry("task_open", sample_open_task()));
  c.push_back(
      corpus_entry("task_revoked", Task{sample_parallel_assignment(), {}, Status::Revoked{}}));
  c.push_back(corpus_entry("task_merged", sample_merged_task()));
  c.push_back(corpus_entry("contribution", sample_contribution()));
  c.push_back(corpus_entry("contribution_current", sample_current_contribution()));
  c.push_back(corpus_entry("reservation", sample_reservation()));
  c.push_back(corpus_entry("draft", sample_draft()));
  c.push_back(corpus_entry("action_create", Action(Action::Create{kProject})));
  c.push_back(corpus_entry("action_merge", sample_merge_record().action));
  // Both contributions go in one action, so the nested list holds each value of already_current.
  c.push_back(corpus_entry(
      "action_merge_set",
      Action(Action::MergeSet{{sample_contribution(), sample_current_contribution()}})));
  c.push_back(corpus_entry("action_restore", Action(Action::Restore{hex64('a')})));
  c.push_back(corpus_entry("record_first", sample_first_record()));
  c.push_back(corpus_entry("record_merge", sample_merge_record()));
  c.push_back(corpus_entry("revision", Revision{hex64('c'), sample_merge_record()}));
  c.push_back(corpus_entry("previous", sample_previous()));
  c.push_back(corpus_entry(
      "previous_restore",
      Previous{hex64('c'), "bob", Action::Restore{hex64('a')}, {{3, Shape::Block{1, 2, 3}}}}));
  c.push_back(corpus_entry("journal", sample_journal()));
  c.push_back(corpus_entry("state", sample_state()));
  c.push_back(corpus_entry("state_bare", sample_bare_state()));
  c.push_back(corpus_entry("legacy", sample_legacy()));
  // Both envelopes wrap a complete sample, so a change to sample_state() or sample_legacy() alters
  // these texts as well as the entries above.
  c.push_back(corpus_entry("envelope", Envelope{hex64('9'), sample_state()}));
  c.push_back(corpus_entry("legacy_envelope", LegacyEnvelope{hex64('8'), sample_legacy()}));
  c.push_back(corpus_entry("interface", sample_interface()));
  c.push_back(corpus_entry("packet", sample_packet()));
  c.push_back(corpus_entry("packet_bare", sample_bare_packet()));
  return c;
}

}  // namespace hv::records::internal
