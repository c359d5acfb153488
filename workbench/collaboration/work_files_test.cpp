/*
 * Checks how packet files are read, refused and written, using real files in a scratch folder.
 * Cases start from one sample packet, change it or its bytes, and compare the complete sentence of
 * a refusal, so a changed wording fails as well. The last test sends the open and save requests
 * through a service and ends by listing the folder, which shows what the refused saves left
 * behind.
 */
#include "workbench/collaboration/work_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sha256.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"

namespace hv::collaboration {
namespace {

namespace fs = std::filesystem;
using internal::describe;
using internal::read_file;
using internal::ScratchFolder;
using internal::shell_quoted;
using internal::write_file;

// A packet with every list filled, a text outside ASCII and an empty list.
records::Packet sample_packet() {
  records::Packet p;
  p.version = 1;
  p.assignment = {"0123456789abcdef0123456789abcdef",
                  "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210",
                  "agent-1",
                  {"leaf", "pin"},
                  {"hinge"},
                  {}};
  // 5990 and 6005 match the pin's diameter and the leaf's bore below, so the sample agrees with
  // itself.
  p.interfaces = {{{"pin", "leaf", 10}, 5990, 6005}};
  p.parts = {{"leaf", records::Shape::Plate{40000, 30000, 8000, 6005}},
             {"pin", records::Shape::Pin{5990, 20000}}};
  return p;
}

// Puts success and refusal into one string, which lets a table row expect either.
std::string read_text(const std::string& path) {
  auto read = read_returned_packet(path);
  return read ? "read" : read.error().text;
}

TEST(WorkFiles, WrittenFormIsTheTwoSpacePrettyJsonWithOneLineFeed) {
  ScratchFolder t;
  records::Packet packet = sample_packet();
  // Fills the list that the sample leaves empty and adds a character outside ASCII, which must be
  // written as UTF-8 and not as an escape.
  packet.assignment.parallel_with = {{"aa", "Zoë"}};
  for (const records::Packet& p : {sample_packet(), packet}) {
    const std::string bytes = packet_file_bytes(p);
    write_file(t.at("w.json"), bytes);
    // Python parses the file and writes it again, as an independent reference for indentation,
    // separators, empty lists and the final line feed. It keeps the keys in the order of the file,
    // so this comparison says nothing about their order.
    const auto python = internal::command_output(
        "python3 -c 'import json,sys; f=open(sys.argv[1], encoding=\"utf-8\"); "
        "sys.stdout.buffer.write((json.dumps(json.load(f), indent=2, ensure_ascii=False) + "
        "\"\\n\").encode())' " +
        shell_quoted(t.at("w.json")));
    ASSERT_TRUE(python.has_value());
    EXPECT_EQ(bytes, *python);
    const auto back = read_returned_packet(t.at("w.json"));
    ASSERT_TRUE(back.has_value()) << back.error().text;
    EXPECT_EQ(back->packet, p);
    EXPECT_EQ(back->bytes, bytes);
  }
}

TEST(WorkFiles, ReadRefusals) {
  ScratchFolder t;
  const std::string bytes = packet_file_bytes(sample_packet());
  std::string exactly = bytes;
  // White space after the object is accepted, so this file is valid at exactly the limit. One more
  // space makes it too large, though it would still parse.
  exactly.resize(kMaxWorkFileBytes, ' ');
  write_file(t.at("exact.json"), exactly);
  write_file(t.at("over.json"), exactly + " ");
  write_file(t.at("good.json"), bytes);
  // The packet ends in a line feed, so the second object starts in column 1 of the next line:
  // after N line feeds that is line N + 1, as the expected text computes.
  write_file(t.at("two.json"), bytes + "{}\n");
  // The unknown key is reported at its closing quote: the brace is column 1, the key's opening
  // quote column 16 and its closing quote column 21.
  write_file(t.at("extra.json"), "{\"version\": 1, \"note\": 2}");
  fs::create_directory(t.at("folder.json"));
  // The target is a valid packet, so the link itself is the reason for the refusal.
  fs::create_symlink(t.at("good.json"), t.at("link.json"));
  // Nothing writes to this FIFO, so a reader that opened it and waited would hang the test.
  ASSERT_TRUE(internal::command_output("mkfifo " + shell_quoted(t.at("fifo.json"))).has_value());

  struct Row {
    const char* name;
    std::string path;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"exactly 1 MiB", t.at("exact.json"), "read"},
      {"one byte more", t.at("over.json"),
       t.at("over.json") + " is larger than 1 MiB; refused before parsing."},
      {"a relative path", "good.json", "good.json is not an absolute path."},
      {"a missing file", t.at("none.json"), t.at("none.json") + ": entity not found"},
      {"a folder", t.at("folder.json"), t.at("folder.json") + " is not a regular file."},
      {"a link to a valid packet", t.at("link.json"),
       t.at("link.json") + " is not a regular file."},
      {"a FIFO", t.at("fifo.json"), t.at("fifo.json") + " is not a regular file."},
      {"a second object", t.at("two.json"),
       fmt::format("{} is not a valid file of this kind (trailing characters at line {} column "
                   "1); refused whole.",
                   t.at("two.json"), std::ranges::count(bytes, '\n') + 1)},
      {"an unknown key", t.at("extra.json"),
       t.at("extra.json") +
           " is not a valid file of this kind (unknown field `note`, expected one of `version`, "
           "`assignment`, `interfaces`, `parts` at line 1 column 21); refused whole."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_text(row.path), row.expected);
  }
}

TEST(WorkFiles, ReturnedPacketsAreDigestedInPathOrder) {
  ScratchFolder t;
  records::Packet other = sample_packet();
  // A different assignee makes the two packets distinguishable, so a swapped order would show.
  other.assignment.assignee = "agent-2";
  write_file(t.at("a.json"), packet_file_bytes(sample_packet()));
  // The added white space changes the digest but not the packet: the digest is of the bytes read,
  // not of the packet written anew.
  write_file(t.at("b.json"), packet_file_bytes(other) + "  \n");
  // The paths are given in reverse alphabetical order, so a result sorted by name would fail.
  const auto read = read_returned_packets({t.at("b.json"), t.at("a.json")});
  ASSERT_TRUE(read.has_value()) << collab_error_text(read.error());
  EXPECT_EQ(read->packets, (std::vector<records::Packet>{other, sample_packet()}));
  EXPECT_EQ(read->digests,
            (std::vector<std::string>{platform::sha256_hex(packet_file_bytes(other) + "  \n"),
                                      platform::sha256_hex(packet_file_bytes(sample_packet()))}));

  const std::string count_text = "Choose one returned file, or 2 to 32 for a combined review.";
  for (const std::size_t n : {std::size_t{0}, std::size_t{33}}) {
    SCOPED_TRACE(n);
    // The file exists and is valid, so the count alone causes the refusal; 0 and 33 lie just
    // outside the range of 1 to 32.
    const auto refused = read_returned_packets(std::vector<std::string>(n, t.at("a.json")));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), CollabError{errors::Refused{count_text}});
  }
  EXPECT_TRUE(read_returned_packets(std::vector<std::string>(32, t.at("a.json"))).has_value());
  // The first refusal is the answer.
  const auto first = read_returned_packets({t.at("a.json"), "x.json", t.at("none.json")});
  ASSERT_FALSE(first.has_value());
  // The valid a.json read before it is not returned, and the missing none.json after it is not
  // mentioned.
  EXPECT_EQ(collab_error_text(first.error()), "x.json is not an absolute path.");
}

// `OpenWorkFile` and `SaveProposal` through a service without a project folder.
TEST(WorkFiles, OpeningAndSaving) {
  ScratchFolder t;
  // Opening and saving work on the path in the request, so the service answers both without a
  // project.
  const CollabService contributor{"agent-1", std::nullopt};
  const auto open = [&](const records::Packet& p) {
    // Each call overwrites the same w.json, which afterwards holds the last packet tried.
    write_file(t.at("w.json"), packet_file_bytes(p));
    return describe(contributor.handle(requests::OpenWorkFile{t.at("w.json")}));
  };
  const std::string mismatch =
      "The work file's definitions do not match its assignment (missing, extra or duplicate); "
      "refused whole.";
  struct Row {
    const char* name;
    // Applied to a fresh sample for each row, so changes do not add up.
    std::function<void(records::Packet&)> change;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"as written", [](records::Packet&) {}, "OpenedWorkFile " + t.at("w.json")},
      {"version 2", [](records::Packet& p) { p.version = 2; },
       "Unsupported work file version 2; refused whole."},
      {"version 2 with a bad part list too",
       [](records::Packet& p) {
         // Two reasons to refuse at once show the order of the checks: the version is reported,
         // not the missing part.
         p.version = 2;
         p.parts.pop_back();
       },
       "Unsupported work file version 2; refused whole."},
      {"one part twice, another left out", [](records::Packet& p) { p.parts[1] = p.parts[0]; },
       mismatch},
      {"a part too many",
       [](records::Packet& p) {
         p.parts.push_back({"extra", records::Shape::Pin{1, 1}});
       },
       mismatch},
      {"parts in another order", [](records::Packet& p) { std::swap(p.parts[0], p.parts[1]); },
       "OpenedWorkFile " + t.at("w.json")},
      {"an assembly among the parts",
       [](records::Packet& p) {
         // The assembly is added to the assignment as well, so the part lists match and the check
         // for assemblies has to refuse it.
         p.assignment.parts.push_back("hinge");
         p.parts.push_back({"hinge", records::Shape::Assembly{{"leaf", "pin"}}});
       },
       "A work file carries part definitions only; refused whole."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    records::Packet p = sample_packet();
    row.change(p);
    EXPECT_EQ(open(p), row.expected);
  }
  // w.json still holds the packet of the last row, the one with the assembly.
  const auto opened = contributor.handle(requests::OpenWorkFile{t.at("w.json")});
  ASSERT_FALSE(opened.has_value());

  write_file(t.at("w.json"), packet_file_bytes(sample_packet()));
  const auto good = contributor.handle(requests::OpenWorkFile{t.at("w.json")});
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(std::get<replies::OpenedWorkFile>(*good).packet, sample_packet());

  records::Packet proposal = sample_packet();
  // Part 0 is the leaf, a plate; std::get would throw for another shape. The new width makes the
  // proposal differ from the sample, so the second save at this path, which sends the plain
  // sample, would show if it replaced the file.
  std::get<records::Shape::Plate>(proposal.parts[0].shape).width_um = 41000;
  EXPECT_EQ(describe(contributor.handle(requests::SaveProposal{t.at("p.json"), proposal})),
            "ProposalSaved " + t.at("p.json"));
  EXPECT_EQ(read_file(t.at("p.json")), packet_file_bytes(proposal));
  EXPECT_EQ(describe(contributor.handle(requests::SaveProposal{t.at("p.json"), sample_packet()})),
            t.at("p.json") + " already exists. Files are never overwritten: choose a new name.");
  EXPECT_EQ(read_file(t.at("p.json")), packet_file_bytes(proposal));
  EXPECT_EQ(describe(contributor.handle(requests::SaveProposal{"p.json", proposal})),
            "p.json is not an absolute path.");
  // A missing folder is refused and not created, which the listing below confirms.
  EXPECT_EQ(describe(contributor.handle(requests::SaveProposal{t.at("no/p.json"), proposal})),
            "The folder for " + t.at("no/p.json") + " does not exist.");
  // Two names and no more: the refused saves left neither a file nor a staged remainder.
  EXPECT_EQ(t.names(), (std::vector<std::string>{"p.json", "w.json"}));
}

}  // namespace
}  // namespace hv::collaboration
