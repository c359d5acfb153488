// The simulated remote worker of the demonstration option: an in-process ComputeWorker on the
// session's clock (milliseconds, set by the session on every tick, never going back) that answers
// after fixed delays and computes plain extrusions analytically. Three switches provoke what the
// session must survive (slow replies, late replies of retired jobs, duplicate replies), and its
// link can be dropped and restored.
//
// start_probe fails with busy while a probe or job runs; submit, in this order, with not_probed,
// io "not connected" (link down), protocol unsupported (anything but an extrude), the job
// check's failure kind, protocol wrong_worker and protocol stale. A probe while the link is down
// fails 300 ms later with io "not connected"; dropping the link fails the running probe or job
// at once with io "connection reset".
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/compute_worker.hpp"

namespace hv::remote {

// The target the simulated remote reports.
[[nodiscard]] jobs::Target simulated_target();

inline constexpr std::uint64_t kSimulatedProbeMs = 300;
inline constexpr std::uint64_t kSimulatedJobMs = 1500;
inline constexpr std::uint64_t kSimulatedSlowJobMs = 8000;
inline constexpr std::uint64_t kSimulatedDuplicateMs = 400;
inline constexpr std::uint64_t kSimulatedLateMs = 2500;

class SimulatedRemote final : public client::ComputeWorker {
 public:
  std::expected<jobs::Operation, jobs::PlanError> plan_operation(
      const jobs::StockDesign& design) override;
  std::uint8_t curve_prism_status() const override { return 0; }
  bool serves_revolve() const override { return false; }
  bool serves_profile_v2() const override { return false; }
  bool serves_profile_many() const override { return false; }
  bool serves_profile_round() const override { return false; }
  bool serves_profile() const override { return false; }
  bool serves_pocket() const override { return false; }
  bool serves_stock() const override { return false; }
  bool serves_sketch() const override { return false; }
  bool serves_plate_mesh() const override { return false; }
  std::optional<std::string> fillet_schema() const override { return std::nullopt; }
  std::optional<std::string> plate_schema() const override { return std::nullopt; }
  std::expected<void, client::WorkerError> start_probe() override;
  std::expected<void, client::WorkerError> submit(jobs::Job job) override;
  std::optional<client::WorkerEvent> poll() override;
  bool retire(const jobs::Stamp& stamp) override;
  std::optional<std::chrono::nanoseconds> running_for() const override;

  // Moves the clock to `now_ms` unless it is already later.
  void advance_clock(std::uint64_t now_ms);
  [[nodiscard]] std::uint64_t now() const { return now_; }
  // Drops the link; false (and nothing changes) when it was already down.
  bool drop_link();
  // Brings the link up; false when it was already up. Nothing is probed or resent.
  bool restore_link();
  [[nodiscard]] bool link_up() const { return link_up_; }

  void set_slow(bool on) { slow_ = on; }
  void set_late(bool on) { late_ = on; }
  void set_duplicate(bool on) { duplicate_ = on; }
  [[nodiscard]] bool slow() const { return slow_; }
  [[nodiscard]] bool late() const { return late_; }
  [[nodiscard]] bool duplicate() const { return duplicate_; }

  [[nodiscard]] bool reply_queued() const { return !queue_.empty(); }
  // A fresh state (nothing queued, nothing running, no recorded target) that keeps the clock,
  // the switches and the link.
  [[nodiscard]] SimulatedRemote fresh() const;

 private:
  struct ProbeAnswerPayload {
    std::variant<jobs::Target, client::WorkerError> answer;
  };
  struct JobAnswer {
    jobs::Job job;
    bool duplicate = false;
  };
  struct FailedJob {
    jobs::Stamp stamp;
    client::WorkerError error;
  };
  struct Queued {
    std::variant<ProbeAnswerPayload, JobAnswer, FailedJob> payload;
    std::uint64_t due = 0;
    std::uint64_t sequence = 0;
  };

  void queue(std::variant<ProbeAnswerPayload, JobAnswer, FailedJob> payload, std::uint64_t due);
  // Retired answers of `stamp` leave the queue, or with late on come 2500 ms later.
  void retire_queued(const jobs::Stamp& stamp);

  bool probing_ = false;
  std::uint64_t probe_started_ = 0;
  std::vector<Queued> queue_;
  std::optional<jobs::Target> recorded_;
  std::optional<jobs::Stamp> running_;
  std::uint64_t job_started_ = 0;
  std::uint64_t now_ = 0;
  std::uint64_t last_sequence_ = 0;
  bool slow_ = false;
  bool late_ = false;
  bool duplicate_ = false;
  bool link_up_ = true;
};

}  // namespace hv::remote
