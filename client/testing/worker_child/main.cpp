// A stand-in worker for tests of the worker run, started as FOLDER/NAME <id> <word>. The worker id
// says what it does; it first appends its process id to FOLDER/pid.
//   reply            reads the job and answers it with the job's stamp and the failure "compute"
//   reply-exit-3     the same answer, then exit code 3
//   reply-version-2  the answer with the stamp's version changed to 2
//   reply-solid      answers a solid of kernel "OCCT-7.9.0"
//   reply-padded     the answer padded with blanks to exactly 8388608 bytes
//   write-N          N bytes of 'x'; then exits 0, or waits to be killed when N is over 8388608
//   self-kill        ends itself with SIGKILL
//   close-hang       closes its standard output and waits to be killed
//   no-read          exits 0 without reading
//   count-input      reads its input, writes its size in decimal to FOLDER/input, exits 0
//   no-output        reads its input and exits 0 without a word
//   dump-env         writes FOLDER/seen: "cwd " and its working folder, then one "env " line per
//                    environment entry; reads its input and exits 0 without a word
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "compute/jobs/job.hpp"
#include "platform/process.hpp"
#include "platform/this_process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace hv;

std::string read_input() {
  std::string input;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
    input.append(buffer, n);
    if (n < sizeof buffer) return input;
  }
}

void write_out(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

[[noreturn]] void wait_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The job's answer: its stamp with the failure "compute", or with `output`.
std::string answer(std::string_view id) {
  const auto job = jobs::read_job(read_input());
  if (!job) return "not a job\n";
  jobs::Reply reply{job->stamp, jobs::Outcome{profiles::JobError::compute}};
  if (id == "reply-version-2") reply.stamp.version = 2;
  if (id == "reply-solid") {
    solids::Solid solid;
    solid.kernel = "OCCT-7.9.0";
    reply.outcome = jobs::Outcome{jobs::make_output<jobs::OperationKind::plate>(solid)};
  }
  std::string line = jobs::write_reply(reply) + "\n";
  if (id == "reply-padded") line.resize(8388608, ' ');
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const fs::path folder = fs::path(argv[0]).parent_path();
  const std::string_view id = argv[1];
  std::ofstream(folder / "pid", std::ios::app) << platform::process_id() << "\n";
  if (id.starts_with("reply")) {
    write_out(answer(id));
    return id == "reply-exit-3" ? 3 : 0;
  }
  if (id.starts_with("write-")) {
    const std::string chunk(1 << 16, 'x');
    std::size_t left = std::strtoull(argv[1] + 6, nullptr, 10);
    const bool over = left > 8388608;
    while (left > 0) {
      const std::size_t n = std::min(left, chunk.size());
      write_out(std::string_view(chunk).substr(0, n));
      left -= n;
    }
    if (!over) return 0;
    wait_forever();
  }
  if (id == "self-kill") platform::kill_self();
  if (id == "close-hang") {
    std::fclose(stdout);
    wait_forever();
  }
  if (id == "no-read") return 0;
  if (id == "count-input") {
    std::ofstream(folder / "input") << read_input().size();
    return 0;
  }
  if (id == "no-output") {
    (void)read_input();
    return 0;
  }
  if (id == "dump-env") {
    std::ofstream seen(folder / "seen");
    seen << "cwd " << fs::current_path().string() << "\n";
    for (const std::string& entry : platform::own_environment()) seen << "env " << entry << "\n";
    seen.close();
    (void)read_input();
    return 0;
  }
  return 2;
}
