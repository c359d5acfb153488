#include "workbench/session/part_files/part_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "workbench/session/part_files/part_file_v1.hpp"
#include "workbench/session/part_files/testing/file_testing.hpp"

namespace hv::part_files {
namespace {

using internal::digest_of;
namespace fs = std::filesystem;
using internal::read_file;
using internal::ScratchFolder;
using internal::write_file;

constexpr std::uint64_t kUMm = 1'000'000;

std::string part_bytes(std::uint64_t revision) {
  return write_part_file_v1({"D-1", revision, {40 * kUMm}, {20 * kUMm}, {10 * kUMm}});
}

// The text of a result: "Opened", "Written" or the refusal's sentence.
std::string text_of(const FileResult& result) {
  if (!result) return file_op_error_text(result.error());
  return std::holds_alternative<OpenedReply>(*result) ? "Opened" : "Written";
}

// Polls until the pending request has its result (at most ten seconds).
std::optional<FinishedFileRequest> wait_for_reply(PartFileThread& thread) {
  for (int i = 0; i < 10'000; ++i) {
    if (auto done = poll_file_reply(thread)) return done;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// Runs one request through a real "part-files" thread.
FileResult through_thread(FileRequest request) {
  auto thread = start_part_file_thread();
  if (!thread)
    return std::unexpected(FileOpError::of(FileOpErrorKind::other, "no thread: " + thread.error()));
  if (auto sent = send_file_request(*thread, std::move(request), 7); !sent) {
    return std::unexpected(sent.error());
  }
  auto done = wait_for_reply(*thread);
  if (!done) return std::unexpected(FileOpError::of(FileOpErrorKind::other, "no reply"));
  EXPECT_EQ(done->sequence, 7u);
  return std::move(done->result);
}

TEST(PartFileThread, SaveOverAnUnchangedFileKeepsItsModeAndOnlyTheLockFile) {
  ScratchFolder dir;
  const std::string path = dir.at("bracket.hvpart");
  const std::string old_bytes = part_bytes(1);
  write_file(path, old_bytes);
  fs::permissions(path, fs::perms(0640));
  const std::string new_bytes = part_bytes(2);

  auto saved = through_thread(SaveRequest{path, new_bytes, digest_of(old_bytes)});
  ASSERT_EQ(text_of(saved), "Written");
  EXPECT_EQ(std::get<WrittenReply>(*saved), (WrittenReply{path, new_bytes}));
  EXPECT_EQ(read_file(path), new_bytes);
  EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0640u);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".bracket.hvpart.hv-lock", "bracket.hvpart"}));
  EXPECT_EQ(fs::file_size(dir.at(".bracket.hvpart.hv-lock")), 0u);

  // The digest of what was written is the one the next save gives.
  const std::string third = part_bytes(3);
  EXPECT_EQ(text_of(through_thread(SaveRequest{path, third, digest_of(new_bytes)})), "Written");
  EXPECT_EQ(read_file(path), third);
  // The old digest no longer matches.
  EXPECT_EQ(text_of(through_thread(SaveRequest{path, old_bytes, digest_of(old_bytes)})),
            path + " changed on disk since this part was opened or last saved.");
  EXPECT_EQ(read_file(path), third);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".bracket.hvpart.hv-lock", "bracket.hvpart"}));
}

TEST(PartFileThread, OpenGivesThePartAndTheBytesRead) {
  ScratchFolder dir;
  const std::string path = dir.at("bracket.hvpart");
  write_file(path, part_bytes(4));
  auto opened = through_thread(OpenRequest{path});
  ASSERT_EQ(text_of(opened), "Opened");
  const auto& reply = std::get<OpenedReply>(*opened);
  EXPECT_EQ(reply.path, path);
  EXPECT_EQ(reply.bytes, part_bytes(4));
  EXPECT_EQ(part_file_revision(reply.file), 4u);
}

// The part with features goes out as the save sends it and comes back whole: created, opened,
// edited, saved over its own digest and opened again, each time the bytes that were sent and the
// part that was saved.
TEST(PartFileThread, APartWithFeaturesIsSavedAndReopenedIdentical) {
  const auto seed = parse_part_file(internal::seed_file("v5.json"));
  ASSERT_TRUE(seed.has_value()) << part_file_error_text(seed.error());
  sketch::Content part = part_from_file(*seed);
  ASSERT_FALSE(part.features.features.empty());
  ScratchFolder dir;
  const std::string path = dir.at("plate.hvpart");

  const auto save_and_open = [&](std::uint64_t revision, FileRequest request) {
    ASSERT_EQ(text_of(through_thread(std::move(request))), "Written");
    auto opened = through_thread(OpenRequest{path});
    ASSERT_EQ(text_of(opened), "Opened");
    const auto& reply = std::get<OpenedReply>(*opened);
    EXPECT_EQ(reply.bytes, read_file(path));
    EXPECT_EQ(part_file_revision(reply.file), revision);
    EXPECT_EQ(part_from_file(reply.file), part);
    const auto again = part_file_for_save("D-s1-005", revision, part_from_file(reply.file));
    ASSERT_TRUE(again.has_value()) << save_refusal_text(again.error());
    EXPECT_EQ(write_part_file(*again), reply.bytes);
  };
  const auto first = part_file_for_save("D-s1-005", 5, part);
  ASSERT_TRUE(first.has_value()) << save_refusal_text(first.error());
  const std::string first_bytes = write_part_file(*first);
  save_and_open(5, CreateNewRequest{path, first_bytes});

  // Rolled back before the pattern with the counterbored holes suppressed.
  part.features.rollback = part.features.features.size() - 1;
  part.features.features[1].suppressed = true;
  const auto second = part_file_for_save("D-s1-005", 6, part);
  ASSERT_TRUE(second.has_value()) << save_refusal_text(second.error());
  save_and_open(6, SaveRequest{path, write_part_file(*second), digest_of(first_bytes)});
}

TEST(PartFileThread, SaveAfterAnotherProgramChangedOneByte) {
  ScratchFolder dir;
  const std::string path = dir.at("bracket.hvpart");
  std::string bytes = part_bytes(1);
  write_file(path, bytes);
  const std::string digest = digest_of(bytes);
  bytes[bytes.size() / 2] ^= 1;
  write_file(path, bytes);
  EXPECT_EQ(text_of(through_thread(SaveRequest{path, part_bytes(2), digest})),
            path + " changed on disk since this part was opened or last saved.");
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".bracket.hvpart.hv-lock", "bracket.hvpart"}));
}

TEST(PartFileThread, SaveAnswersAtOnceWhileAnotherWriterHoldsTheLock) {
  ScratchFolder dir;
  const std::string path = dir.at("bracket.hvpart");
  const std::string lock = dir.at(".bracket.hvpart.hv-lock");
  write_file(path, part_bytes(1));
  const auto started = internal::command_output(
      fmt::format("flock -x {} sleep 5 >/dev/null 2>&1 & echo $!", internal::shell_quoted(lock)));
  ASSERT_TRUE(started.has_value());
  const std::string holder = started->substr(0, started->find('\n'));
  // Wait until flock(1) holds the lock.
  bool held = false;
  for (int i = 0; i < 5000 && !held; ++i) {
    auto fd = platform::open_regular(lock);
    held = fd && !platform::try_lock(fd->fd, true).has_value();
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(held);
  EXPECT_EQ(text_of(through_thread(SaveRequest{path, part_bytes(2), digest_of(part_bytes(1))})),
            path + " is being saved by another writer.");
  // The holder still runs: the save did not wait for it.
  EXPECT_TRUE(fs::exists("/proc/" + holder));
  EXPECT_EQ(read_file(path), part_bytes(1));
  (void)internal::command_output("kill " + holder);
}

// One row of the refusal table: how the folder is prepared, the request and the exact text.
struct RefusalRow {
  std::string name;
  std::function<void(const ScratchFolder&)> prepare;
  std::function<FileRequest(const ScratchFolder&)> request;
  std::function<std::string(const ScratchFolder&)> text;
  // What must be left at "a.hvpart" afterwards ("" for nothing to check).
  std::string left;
};

void make_fifo(const std::string& path) {
  ASSERT_TRUE(internal::command_output("mkfifo " + internal::shell_quoted(path)).has_value());
}

TEST(PartFileThread, RefusalTable) {
  const std::string v1 = part_bytes(1);
  const auto nothing = [](const ScratchFolder&) {};
  const auto a_file = [v1](const ScratchFolder& d) { write_file(d.at("a.hvpart"), v1); };
  const auto open = [](std::string name) {
    return [name](const ScratchFolder& d) -> FileRequest { return OpenRequest{d.at(name)}; };
  };
  const auto save = [v1](std::string name) {
    return [name, v1](const ScratchFolder& d) -> FileRequest {
      return SaveRequest{d.at(name), part_bytes(2), digest_of(v1)};
    };
  };
  const auto create = [](std::string name) {
    return [name](const ScratchFolder& d) -> FileRequest {
      return CreateNewRequest{d.at(name), part_bytes(2)};
    };
  };
  const auto relative = [](FileRequest request) {
    return [request](const ScratchFolder&) { return request; };
  };
  const auto with = [](std::string_view tail) {
    return [tail = std::string(tail)](const ScratchFolder& d) { return d.at("a.hvpart") + tail; };
  };
  const std::string missing = " does not exist (it was moved or deleted).";
  const std::string not_regular = " is not a regular file (it is a link or a folder).";
  const std::string exists = " already exists. Files are never overwritten: choose a new name.";
  const auto folder_at = [](const ScratchFolder& d) { fs::create_directory(d.at("a.hvpart")); };
  const auto link_at = [v1](const ScratchFolder& d) {
    write_file(d.at("b.hvpart"), v1);
    fs::create_symlink(d.at("b.hvpart"), d.at("a.hvpart"));
  };
  const auto dangling_at = [](const ScratchFolder& d) {
    fs::create_symlink(d.at("nowhere.hvpart"), d.at("a.hvpart"));
  };
  const auto fifo_at = [](const ScratchFolder& d) { make_fifo(d.at("a.hvpart")); };
  const auto lock_in_way = [](const ScratchFolder& d) {
    return fmt::format(
        "{} is in the way: it should be the empty lock file for {}, but it is a link, a folder or "
        "not a regular file. Nothing was written.",
        d.at(".a.hvpart.hv-lock"), d.at("a.hvpart"));
  };
  const auto big = [](std::size_t size) {
    return [size](const ScratchFolder& d) { write_file(d.at("a.hvpart"), std::string(size, '{')); };
  };
  const std::string largest(524'288, '{');
  const auto parsed = parse_part_file(std::string_view(largest));
  ASSERT_FALSE(parsed.has_value());
  const std::string largest_refusal = part_file_error_text(parsed.error());
  ASSERT_EQ(largest_refusal.find("512 KiB"), std::string::npos) << largest_refusal;

  const std::vector<RefusalRow> rows = {
      {"open relative", nothing, relative(OpenRequest{"a.hvpart"}),
       [](const ScratchFolder&) { return std::string("a.hvpart is not an absolute path."); }, ""},
      {"save relative", nothing, relative(SaveRequest{"a.hvpart", "x", digest_of("x")}),
       [](const ScratchFolder&) { return std::string("a.hvpart is not an absolute path."); }, ""},
      {"create relative", nothing, relative(CreateNewRequest{"a.hvpart", "x"}),
       [](const ScratchFolder&) { return std::string("a.hvpart is not an absolute path."); }, ""},
      {"open missing", nothing, open("a.hvpart"), with(missing), ""},
      {"save missing", nothing, save("a.hvpart"), with(missing), ""},
      {"open folder", folder_at, open("a.hvpart"), with(not_regular), ""},
      {"save folder", folder_at, save("a.hvpart"), with(not_regular), ""},
      {"open link", link_at, open("a.hvpart"), with(not_regular), ""},
      {"save link", link_at, save("a.hvpart"), with(not_regular), ""},
      {"open fifo", fifo_at, open("a.hvpart"), with(not_regular), ""},
      {"save fifo", fifo_at, save("a.hvpart"), with(not_regular), ""},
      {"create over a file", a_file, create("a.hvpart"), with(exists), v1},
      {"create over a folder", folder_at, create("a.hvpart"), with(exists), ""},
      {"create over a dangling link", dangling_at, create("a.hvpart"), with(exists), ""},
      {"create in a missing folder", nothing, create("no/a.hvpart"),
       [](const ScratchFolder& d) {
         return fmt::format("The folder for {} does not exist.", d.at("no/a.hvpart"));
       },
       ""},
      {"create in a folder that is a file", a_file, create("a.hvpart/b.hvpart"),
       [](const ScratchFolder& d) {
         return fmt::format("The folder for {} does not exist.", d.at("a.hvpart/b.hvpart"));
       },
       v1},
      {"lock path is a folder",
       [a_file](const ScratchFolder& d) {
         a_file(d);
         fs::create_directory(d.at(".a.hvpart.hv-lock"));
       },
       save("a.hvpart"), lock_in_way, v1},
      {"lock path is a link to a file",
       [a_file](const ScratchFolder& d) {
         a_file(d);
         write_file(d.at("lock"), "");
         fs::create_symlink(d.at("lock"), d.at(".a.hvpart.hv-lock"));
       },
       save("a.hvpart"), lock_in_way, v1},
      {"lock path is a dangling link",
       [a_file](const ScratchFolder& d) {
         a_file(d);
         fs::create_symlink(d.at("nowhere"), d.at(".a.hvpart.hv-lock"));
       },
       save("a.hvpart"), lock_in_way, v1},
      {"lock path is a fifo",
       [a_file](const ScratchFolder& d) {
         a_file(d);
         make_fifo(d.at(".a.hvpart.hv-lock"));
       },
       save("a.hvpart"), lock_in_way, v1},
      {"one byte over the limit", big(524'289), open("a.hvpart"),
       with(" was not opened: larger than the 512 KiB limit of a version 2 part; refused before "
            "reading it."),
       std::string(524'289, '{')},
      {"exactly the limit", big(524'288), open("a.hvpart"),
       with(" was not opened: " + largest_refusal + "."), largest},
      {"save over a file its owner may not write",
       [a_file](const ScratchFolder& d) {
         a_file(d);
         fs::permissions(d.at("a.hvpart"), fs::perms(0444));
       },
       save("a.hvpart"),
       with(" is in use or could not be replaced (permission denied). The file was not changed."),
       v1},
      {"save a file that grew over the limit", big(524'289),
       [](const ScratchFolder& d) -> FileRequest {
         return SaveRequest{d.at("a.hvpart"), "x", digest_of(std::string(524'289, '{'))};
       },
       with(" changed on disk since this part was opened or last saved."),
       std::string(524'289, '{')},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder dir;
    row.prepare(dir);
    if (::testing::Test::HasFatalFailure()) return;
    const FileRequest request = row.request(dir);
    // A FIFO must never block the thread.
    auto call = std::async(std::launch::async, [&] { return handle_file_request(request); });
    if (call.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the request blocked";
      std::ofstream unblock(dir.at("a.hvpart"));
      std::ofstream unblock_lock(dir.at(".a.hvpart.hv-lock"));
    }
    EXPECT_EQ(text_of(call.get()), row.text(dir));
    if (!row.left.empty()) {
      EXPECT_EQ(read_file(dir.at("a.hvpart")), row.left);
    }
    // Nothing staged stays behind.
    for (const std::string& name : dir.names()) {
      EXPECT_FALSE(name.starts_with(".hv-staged-")) << name;
    }
  }
}

TEST(PartFileThread, AFileOverTheLimitIsNeverOpened) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string trace = inputs.at("trace");
  const auto traced_open = [&](std::size_t size) {
    write_file(dir.at("a.hvpart"), std::string(size, '{'));
    const auto out = internal::command_output(
        internal::tool_command({"open", dir.at("a.hvpart")})
            .insert(std::string_view("ASAN_OPTIONS=detect_leaks=0 ").size(),
                    "strace -f -qq -o " + internal::shell_quoted(trace) +
                        " -e trace=openat,open,read ") +
        " 2>/dev/null");
    std::ifstream in(trace);
    int opens = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find('"' + dir.at("a.hvpart") + '"') != std::string::npos) ++opens;
    }
    return std::make_pair(out.value_or(""), opens);
  };
  const auto [refused, refused_opens] = traced_open(524'289);
  EXPECT_EQ(refused, dir.at("a.hvpart") +
                         " was not opened: larger than the 512 KiB limit of a version 2 part; "
                         "refused before reading it.\n");
  EXPECT_EQ(refused_opens, 0);
  const auto [read, read_opens] = traced_open(524'288);
  EXPECT_EQ(read_opens, 1);
  EXPECT_EQ(read.find("512 KiB"), std::string::npos) << read;
}

TEST(PartFileThread, ASecondRequestWaitsForTheFirstsReply) {
  ScratchFolder dir;
  const std::string path = dir.at("a.hvpart");
  write_file(path, part_bytes(1));
  auto thread = start_part_file_thread();
  ASSERT_TRUE(thread.has_value()) << thread.error();
  ASSERT_TRUE(send_file_request(*thread, OpenRequest{path}, 41).has_value());
  // The slot is taken until a poll hands the first result back, however fast the thread is.
  const auto second = send_file_request(*thread, OpenRequest{dir.at("b.hvpart")}, 42);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(file_op_error_text(second.error()), "Another file operation is in progress.");
  ASSERT_TRUE(thread->in_flight());
  EXPECT_EQ(thread->pending()->sequence, 41u);

  auto done = wait_for_reply(*thread);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->sequence, 41u);
  EXPECT_EQ(done->request, FileRequest(OpenRequest{path}));
  EXPECT_EQ(text_of(done->result), "Opened");
  EXPECT_FALSE(thread->in_flight());
  EXPECT_FALSE(poll_file_reply(*thread).has_value());
  // Free again.
  ASSERT_TRUE(send_file_request(*thread, OpenRequest{dir.at("b.hvpart")}, 43).has_value());
  done = wait_for_reply(*thread);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->sequence, 43u);
  EXPECT_EQ(text_of(done->result),
            dir.at("b.hvpart") + " does not exist (it was moved or deleted).");
}

TEST(PartFileThread, AThreadThatEndedGivesTheStoppedText) {
  const std::string stopped = "The file thread stopped.";
  {
    SCOPED_TRACE("ended before the send");
    auto requests = platform::make_channel<FileRequest>();
    auto replies = platform::make_channel<FileResult>();
    PartFileThread handle(std::move(requests.sender), std::move(replies.receiver));
    { auto gone = std::move(requests.receiver); }
    const auto sent = send_file_request(handle, OpenRequest{"/t/a.hvpart"}, 1);
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(file_op_error_text(sent.error()), stopped);
    EXPECT_FALSE(handle.in_flight());
    EXPECT_FALSE(poll_file_reply(handle).has_value());
  }
  {
    SCOPED_TRACE("ended while a request was pending");
    auto requests = platform::make_channel<FileRequest>();
    auto replies = platform::make_channel<FileResult>();
    PartFileThread handle(std::move(requests.sender), std::move(replies.receiver));
    ASSERT_TRUE(send_file_request(handle, SaveRequest{"/t/a.hvpart", "x", "d"}, 9).has_value());
    EXPECT_FALSE(poll_file_reply(handle).has_value());  // nothing yet
    EXPECT_EQ(requests.receiver.receive(), FileRequest(SaveRequest{"/t/a.hvpart", "x", "d"}));
    { auto gone = std::move(replies.sender); }
    auto done = poll_file_reply(handle);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->sequence, 9u);
    EXPECT_EQ(done->request, FileRequest(SaveRequest{"/t/a.hvpart", "x", "d"}));
    EXPECT_EQ(text_of(done->result), stopped);
    EXPECT_FALSE(handle.in_flight());
  }
  {
    SCOPED_TRACE("a handle on no thread");
    PartFileThread handle;
    const auto sent = send_file_request(handle, OpenRequest{"/t/a.hvpart"}, 1);
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(file_op_error_text(sent.error()), stopped);
  }
}

TEST(PartFileThread, TheThreadEndsWhenItsHandleGoes) {
  // The thread's body returns once the request channel closes, and once a result cannot be
  // handed back.
  {
    auto requests = platform::make_channel<FileRequest>();
    auto replies = platform::make_channel<FileResult>();
    auto body = std::async(std::launch::async, [&] {
      part_file_thread(std::move(requests.receiver), std::move(replies.sender));
    });
    { auto gone = std::move(requests.sender); }
    EXPECT_EQ(body.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  {
    auto requests = platform::make_channel<FileRequest>();
    auto replies = platform::make_channel<FileResult>();
    ASSERT_TRUE(requests.sender.send(OpenRequest{"a.hvpart"}));
    { auto gone = std::move(replies.receiver); }
    auto body = std::async(std::launch::async, [&] {
      part_file_thread(std::move(requests.receiver), std::move(replies.sender));
    });
    EXPECT_EQ(body.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
}

}  // namespace
}  // namespace hv::part_files
