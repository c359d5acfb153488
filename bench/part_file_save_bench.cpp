// Saving a 512 KiB part file end to end (lock, two content checks, staged write, flush,
// permissions, rename, folder flush) beside a plain write, fsync and rename of the same bytes
// (reference, same run).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/folder_files.hpp"
#include "platform/sha256.hpp"
#include "workbench/session/part_files/part_file_save.hpp"

namespace bench_part_file_save {

namespace fs = std::filesystem;

void BM_PartFileSave512KiB(benchmark::State& bench) {
  const std::string folder = (fs::temp_directory_path() / "hv-part-file-save-bench").string();
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = hv::platform::join_path(folder, "bracket.hvpart");
  const std::string plain = hv::platform::join_path(folder, "plain.hvpart");
  const std::string plain_staged = hv::platform::join_path(folder, "plain.staged");
  // Two contents of the largest size, saved in turn, so that each save's digest is known.
  const std::string contents[2] = {std::string(hv::part_files::kMaxPartFileBytes, 'a'),
                                   std::string(hv::part_files::kMaxPartFileBytes, 'b')};
  const std::string digests[2] = {hv::platform::sha256_hex(contents[0]),
                                  hv::platform::sha256_hex(contents[1])};
  {
    auto first = hv::platform::create_new_file(path);
    HV_CHECK(first && hv::platform::write_all(*first, contents[0]), "the bench file is written");
  }
  std::size_t turn = 0;
  hv::bench::time_beside(
      bench,
      [&] {
        const std::size_t next = (turn + 1) % 2;
        const auto saved = hv::part_files::save_part_file(path, contents[next], digests[turn]);
        HV_CHECK(saved.has_value(), "the bench save succeeds");
        turn = next;
      },
      [&] {
        auto fd = hv::platform::create_new_file(plain_staged);
        HV_CHECK(fd.has_value(), "the plain staged file is created");
        HV_CHECK(hv::platform::write_all(*fd, contents[turn]).has_value() &&
                     hv::platform::sync_fd(*fd).has_value() &&
                     hv::platform::close_fd(*fd).has_value() &&
                     hv::platform::rename_path(plain_staged, plain).has_value(),
                 "the plain write, fsync and rename succeed");
      });
  fs::remove_all(folder);
}
BENCHMARK(BM_PartFileSave512KiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

}  // namespace bench_part_file_save
