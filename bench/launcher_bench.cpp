/*
 * Builds a signed installation in a temporary folder and times the launcher's check of it beside
 * plain SHA-256 over the same bytes in memory. The setup follows a fixed order: the feed needs the
 * digests of both programs, and the signature covers the exact bytes of the finished feed. The key
 * pair is made afresh by the openssl command, and the check receives its public half as hex. The
 * folder is removed after the counters are set.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "launcher/feed.hpp"
#include "platform/hex.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"

namespace {

namespace fs = std::filesystem;

// Returns what the command printed, which may be binary. A command that does not start or exits
// with an error gives an empty string, the same as one that prints nothing.
std::string run(std::vector<std::string> argv) {
  hv::platform::ChildCommand command;
  command.program = argv.at(0);
  command.arguments.assign(argv.begin() + 1, argv.end());
  command.output = hv::platform::StreamMode::pipe;
  hv::platform::RunOptions o;
  o.output_cap = 1 << 20;
  auto r = hv::platform::run_child(command, o);
  return r && r->status.success() ? r->output : std::string();
}

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The installation check at its limit: two programs of 100000000 bytes each, read from the
// page cache and hashed, against hashing the same bytes already in memory. One run each.
void BM_VerifyInstallation_2x100MB(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / fmt::format("hv-bench-{}", std::random_device{}());
  const fs::path folder = dir / "2026121705";
  fs::create_directories(folder);
  std::string program(100'000'000, '\0');
  std::mt19937_64 rng(7);
  for (std::size_t i = 0; i + 8 <= program.size(); i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(program.data() + i, &v, 8);
  }
  std::string other = program;
  other[0] = 'x';
  write(folder / "halvermoss-workbench", program);
  write(folder / "halvermoss-worker", other);
  fs::permissions(folder / "halvermoss-workbench", fs::perms::owner_all);
  fs::permissions(folder / "halvermoss-worker", fs::perms::owner_all);
  const std::string feed =
      fmt::format(R"({{"build":2026121705,"platform":"linux-x64","workbench":"{}","worker":"{}"}})",
                  hv::platform::sha256_hex(program), hv::platform::sha256_hex(other));
  write(folder / "feed.json", feed);
  const std::string key = (dir / "key.pem").string();
  run({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", key});
  write(folder / "feed.sig", run({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key,
                                  "-in", (folder / "feed.json").string()}));
  const std::string der =
      run({"/usr/bin/openssl", "pkey", "-in", key, "-pubout", "-outform", "DER"});
  // The DER form of an Ed25519 public key is 44 bytes long and ends with the 32 raw key bytes, so
  // the span starts at offset 12. Output too short for that gives an empty key instead of a span
  // that begins before the buffer.
  const std::string key_hex =
      der.size() < 32
          ? std::string()
          : hv::platform::lower_hex(
                std::span(reinterpret_cast<const std::uint8_t*>(der.data()) + der.size() - 32, 32));

  using Clock = std::chrono::steady_clock;
  double check_s = 0, raw_s = 0;
  bool verified = false;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The outcome is kept for a counter and does not stop the run: "verified" at 0 says that the
    // times belong to a refused installation.
    verified = hv::launcher::verify_installation(folder.string(), 2026121705, key_hex).has_value();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(hv::platform::sha256(program));
    benchmark::DoNotOptimize(hv::platform::sha256(other));
    auto t2 = Clock::now();
    check_s = std::chrono::duration<double>(t1 - t0).count();
    raw_s = std::chrono::duration<double>(t2 - t1).count();
    // Only the check counts as the benchmark's time; the reference hashing appears in the counters
    // alone.
    state.SetIterationTime(check_s);
  }
  state.counters["verified"] = verified ? 1 : 0;
  state.counters["check_s"] = check_s;
  state.counters["raw_sha256_s"] = raw_s;
  state.counters["ratio"] = raw_s > 0 ? check_s / raw_s : 0;
  fs::remove_all(dir);
}
BENCHMARK(BM_VerifyInstallation_2x100MB)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
