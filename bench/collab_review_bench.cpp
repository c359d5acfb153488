// A combined review and its approval at the limits (32 returns, each file exactly 1 MiB) beside
// reading and hashing the same 32 files in the same run: the ratio is the service's cost above
// its file reads. Each iteration starts from the same project (its "project.json" is put back
// untimed), so the approval always has 32 open tasks to close.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/json_record.hpp"
#include "platform/sha256.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/work_files.hpp"

namespace bench_collab_review {

namespace co = hv::collaboration;
namespace pr = hv::records;
namespace pl = hv::platform;

// An assembly of 32 blocks, each assigned on its own and returned with a new width, every
// returned file padded with spaces to 1 MiB.
class CombinedReturns {
 public:
  CombinedReturns() {
    auto made = pl::make_temporary_folder(pl::temporary_root(), "hv-review-bench-");
    HV_CHECK(made.has_value(), "a scratch folder for the benchmark");
    folder_ = *made;
    pr::Model model{"root", {{"root", pr::Shape::Assembly{}}}, {}};
    for (std::size_t i = 0; i < co::kMaxReturnedFiles; ++i) {
      const std::string id = fmt::format("block-{:02}", i);
      std::get<pr::Shape::Assembly>(model.components[0].shape).children.push_back(id);
      model.components.push_back({id, pr::Shape::Block{10000, 10000, 5000}});
    }
    const std::string model_path = pl::join_path(folder_, "model.json");
    HV_CHECK(pl::write_file_in_place(model_path, pl::write_json_pretty(model) + "\n").has_value(),
             "the model written");
    service_ = {"owner", pl::join_path(folder_, "project")};
    HV_CHECK(service_.handle(co::requests::Create{model_path}).has_value(), "the project made");
    for (std::size_t i = 0; i < co::kMaxReturnedFiles; ++i) {
      const std::string work = pl::join_path(folder_, fmt::format("work-{:02}.json", i));
      auto assigned = service_.handle(co::requests::Assign{
          fmt::format("agent-{}", i), {fmt::format("block-{:02}", i)}, work, false});
      HV_CHECK(assigned.has_value(), "a block assigned");
      pr::Packet packet = std::get<co::replies::Assigned>(*assigned).packet;
      std::get<pr::Shape::Block>(packet.parts[0].shape).width_um = 12000;
      std::string bytes = co::packet_file_bytes(packet);
      bytes.resize(co::kMaxWorkFileBytes, ' ');
      paths_.push_back(pl::join_path(folder_, fmt::format("return-{:02}.json", i)));
      HV_CHECK(pl::write_file_in_place(paths_.back(), bytes).has_value(), "a return written");
    }
    project_file_ = pl::join_path(*service_.project, "project.json");
    auto project = pl::read_regular_file(project_file_, 16u << 20);
    HV_CHECK(project.has_value(), "the project file read");
    project_bytes_ = std::move(*project);
  }
  ~CombinedReturns() { (void)pl::remove_tree(folder_); }
  CombinedReturns(const CombinedReturns&) = delete;
  CombinedReturns& operator=(const CombinedReturns&) = delete;

  // The project as it stood before any approval.
  void reset() const {
    HV_CHECK(pl::write_file_in_place(project_file_, project_bytes_).has_value(),
             "the project file put back");
  }
  [[nodiscard]] const co::CollabService& service() const { return service_; }
  [[nodiscard]] const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::string folder_;
  co::CollabService service_;
  std::vector<std::string> paths_;
  std::string project_file_;
  std::string project_bytes_;
};

void BM_CombinedReviewAndApproval_32x1MiBVersusReadAndHash(benchmark::State& state) {
  const CombinedReturns returns;
  hv::bench::time_beside_prepared(
      state, [&] { returns.reset(); },
      [&] {
        auto reviewed = returns.service().handle(co::requests::CombinedReview{returns.paths()});
        HV_CHECK(reviewed.has_value(), "the combined review");
        auto approved = returns.service().handle(
            co::requests::Approve{std::get<co::replies::Reviewed>(*reviewed).view});
        HV_CHECK(approved.has_value(), "the approval");
      },
      [&] {
        std::vector<std::string> digests;
        for (const std::string& path : returns.paths()) {
          auto bytes = pl::read_regular_file(path, co::kMaxWorkFileBytes);
          HV_CHECK(bytes.has_value(), "a returned file read");
          digests.push_back(pl::sha256_hex(*bytes));
        }
        benchmark::DoNotOptimize(digests);
      });
}
BENCHMARK(BM_CombinedReviewAndApproval_32x1MiBVersusReadAndHash)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace bench_collab_review
