// Reading 8192 blobs from an exchange repository: `read_batch` of one cat-file batch request plus
// `take_batch_object` over the answer, beside the same request given to `git cat-file --batch`
// started directly, in the same run. The ratio is the cost of the runner (temporary files,
// environment, polling) and of the strict reading of every record.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/process.hpp"
#include "project/exchange/repository.hpp"

namespace bench_repository {

namespace fs = std::filesystem;
using namespace hv::exchange;
using hv::bench::time_beside;

constexpr int kBlobs = 8192;

struct Fixture {
  std::optional<Repository> repo;
  std::string request;  // one blob id a line
};

// A repository whose one commit holds 8192 small files, made once for the run.
const Fixture& fixture() {
  static const Fixture made = [] {
    std::random_device random;
    const fs::path path = fs::temp_directory_path() /
                          fmt::format("hv-repository-bench-{:08x}{:08x}", random(), random());
    auto repo = Repository::create(path.string());
    HV_CHECK(repo.has_value(), "the bench repository is made");
    std::string stream =
        "commit refs/heads/main\ncommitter B <b@example.invalid> 946684800 +0000\ndata 5\nbench\n";
    for (int i = 0; i < kBlobs; ++i) {
      const std::string body = fmt::format("{{\"id\":\"part-{:05}\",\"width_um\":{}}}", i, i * 7);
      stream += fmt::format("M 100644 inline parts/{:05}.json\ndata {}\n{}\n", i, body.size(), body);
    }
    stream += "\ndone\n";
    HV_CHECK(repo->fast_import(stream).has_value(), "the files are imported");
    const auto listed = run_git(repo->path(), {"ls-tree", "-r", "--format=%(objectname)", "main"}, "");
    HV_CHECK(listed.has_value(), "the tree is listed");
    Fixture f{std::move(*repo), *listed};
    return f;
  }();
  return made;
}

void BM_ReadBatch8192Blobs(benchmark::State& state) {
  const Fixture& f = fixture();
  hv::platform::ChildCommand direct;
  direct.program = "/usr/bin/git";
  direct.arguments = {"--no-pager", "cat-file", "--batch"};
  direct.working_folder = f.repo->path();
  direct.input = hv::platform::StreamMode::pipe;
  direct.output = hv::platform::StreamMode::pipe;
  hv::platform::RunOptions options;
  options.input = f.request;
  options.output_cap = std::size_t{64} << 20;
  std::size_t bytes = 0;
  time_beside(
      state,
      [&] {
        const auto out = f.repo->read_batch(f.request);
        HV_CHECK(out.has_value(), "the batch is answered");
        std::string_view rest = *out;
        int n = 0;
        while (!rest.empty()) {
          const auto content = take_batch_object(rest, "blob");
          HV_CHECK(content.has_value(), "every record is a blob");
          ++n;
        }
        HV_CHECK(n == kBlobs, "every blob is read");
        bytes = out->size();
      },
      [&] {
        auto run = hv::platform::run_child(direct, options);
        HV_CHECK(run.has_value() && run->status.success(), "git cat-file answers");
        benchmark::DoNotOptimize(run->output);
      });
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadBatch8192Blobs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace bench_repository
