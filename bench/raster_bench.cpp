// The software rasteriser on an orbit: every frame turns the camera by 0.57° and draws again.
// The reference is Mesa's llvmpipe through OSMesa, offscreen, drawing the same triangles with our
// face colours, the same orthographic projection, depth test and back-face culling; both must
// cover the same pixels to within 0.1 %. Both run at 1, 2, 4, 8 and all of our threads, llvmpipe
// given the count through LP_NUM_THREADS (its rasterising threads; the caller transforms and bins
// beside them), each count in a child process of its own.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/viewport/internal/raster_stages.hpp"
#include "workbench/viewport/raster.hpp"
#include "workbench/viewport/testing/test_meshes.hpp"

namespace {

using hv::viewport::Camera;
using hv::viewport::RasterImage;
using hv::viewport::RasterRequest;
using hv::viewport::RasterSize;
using hv::viewport::RasterStyle;
using hv::viewport::internal::TestMesh;

constexpr double kYawStepDeg = 0.57;
constexpr double kPitchDeg = 30;

// 275 teeth of 15 vertices, radii 92 and 100 mm, 50 mm high, fan caps: 16,500 triangles on
// 8,252 vertices.
const TestMesh& gear() {
  static const TestMesh mesh = hv::viewport::internal::gear_mesh(275, 92, 100, 50);
  return mesh;
}

const TestMesh& box() {
  static const TestMesh mesh = hv::viewport::internal::box_mesh(40000000, 20000000, 10000000);
  return mesh;
}

std::uint32_t face_colour(std::uint32_t t) {
  return (0x50 + t % 64) | (0x80 + t % 32) << 8 | 0xb0 << 16;
}

RasterStyle style() {
  RasterStyle s;
  s.face_colour = face_colour;
  s.edge_rgb = {16, 16, 16};
  s.alpha = 255;
  return s;
}

Camera fitted(const TestMesh& mesh, RasterSize size) {
  hv::viewport::Vec3 lo{1e300, 1e300, 1e300};
  hv::viewport::Vec3 hi{-1e300, -1e300, -1e300};
  for (const auto& v : mesh.vertices_nm) {
    lo = {std::min(lo.x, v.x / 1e6), std::min(lo.y, v.y / 1e6), std::min(lo.z, v.z / 1e6)};
    hi = {std::max(hi.x, v.x / 1e6), std::max(hi.y, v.y / 1e6), std::max(hi.z, v.z / 1e6)};
  }
  Camera camera{0, kPitchDeg, {}, 1};
  hv::viewport::fit_camera_to_box(camera, lo, hi, {size.width, size.height});
  return camera;
}

RasterImage ours(const TestMesh& mesh, const Camera& camera, RasterSize size, unsigned threads) {
  return hv::viewport::rasterize_mesh({mesh.vertices_nm, mesh.triangles, camera, size, 1},
                                      style(), threads);
}

void orbit_ours(benchmark::State& state, const TestMesh& mesh, RasterSize size) {
  const auto threads = static_cast<unsigned>(state.range(0));
  Camera camera = fitted(mesh, size);
  for (auto _ : state) {
    RasterImage image = ours(mesh, camera, size, threads);
    benchmark::DoNotOptimize(image.rgba.data());
    hv::viewport::orbit_camera(camera, kYawStepDeg, 0);
  }
}

void BM_RasterGear1000x600_Ours(benchmark::State& state) {
  orbit_ours(state, gear(), {1000, 600});
}

// The stages before the bands on the same orbit: setup (projection, normals, welding, edges,
// faces) and binning, each timed on its own, then both in one go as the rasteriser runs them
// (setup_and_bin_ms), per frame.
void BM_RasterGear1000x600_SetupStages(benchmark::State& state) {
  namespace stages = hv::viewport::internal;
  const auto threads = static_cast<unsigned>(state.range(0));
  const RasterSize size{1000, 600};
  Camera camera = fitted(gear(), size);
  const RasterStyle s = style();
  stages::Scene scene;
  stages::Bins bins;
  using Clock = std::chrono::steady_clock;
  double setup_s = 0;
  double bin_s = 0;
  double both_s = 0;
  for (auto _ : state) {
    const RasterRequest request{gear().vertices_nm, gear().triangles, camera, size, 1};
    const stages::Frame frame = stages::image_frame(request);
    const stages::BandLayout layout = stages::band_layout(frame.height, threads);
    const Clock::time_point t0 = Clock::now();
    stages::setup_scene(request, s, frame, scene, threads);
    const Clock::time_point t1 = Clock::now();
    stages::bin_scene(scene, layout, bins, threads);
    const Clock::time_point t2 = Clock::now();
    stages::setup_and_bin_scene(request, s, frame, layout, scene, bins, threads);
    const Clock::time_point t3 = Clock::now();
    setup_s += std::chrono::duration<double>(t1 - t0).count();
    bin_s += std::chrono::duration<double>(t2 - t1).count();
    both_s += std::chrono::duration<double>(t3 - t2).count();
    benchmark::DoNotOptimize(bins.fills.data());
    hv::viewport::orbit_camera(camera, kYawStepDeg, 0);
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["setup_ms"] = 1e3 * setup_s / frames;
  state.counters["bin_ms"] = 1e3 * bin_s / frames;
  state.counters["setup_and_bin_ms"] = 1e3 * both_s / frames;
}

void BM_RasterBox1000x600_Ours(benchmark::State& state) { orbit_ours(state, box(), {1000, 600}); }

void BM_RasterGear4096_Ours(benchmark::State& state) { orbit_ours(state, gear(), {4096, 4096}); }

// llvmpipe through OSMesa, drawing into a buffer of its own.
class Llvmpipe {
 public:
  Llvmpipe(const TestMesh& mesh, const Camera& camera, std::uint64_t width, std::uint64_t height)
      : width_(width), height_(height), pixels_(width * height * 4) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (context_ == nullptr ||
        !OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height))) {
      error_ = "OSMesa gave no context";
      return;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = renderer != nullptr ? renderer : "";
    // Non-indexed: every triangle its own three vertices, relative to the camera centre, in mm.
    std::vector<float> positions;
    std::vector<std::uint8_t> colours;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
      const std::uint32_t c = face_colour(static_cast<std::uint32_t>(t));
      for (const std::uint16_t k : mesh.triangles[t]) {
        const auto& v = mesh.vertices_nm[k];
        positions.push_back(static_cast<float>(v.x / 1e6 - camera.centre_mm.x));
        positions.push_back(static_cast<float>(v.y / 1e6 - camera.centre_mm.y));
        positions.push_back(static_cast<float>(v.z / 1e6 - camera.centre_mm.z));
        colours.insert(colours.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                       static_cast<std::uint8_t>(c >> 16), 255});
      }
    }
    count_ = static_cast<GLsizei>(positions.size() / 3);
    glGenBuffers(2, buffers_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                 positions.data(), GL_STATIC_DRAW);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(colours.size()), colours.data(),
                 GL_STATIC_DRAW);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // The depth along F stays within the mesh's radius of the centre.
    double radius = 0;
    for (std::size_t i = 0; i < positions.size(); i += 3) {
      radius = std::max(radius, std::sqrt(double{positions[i]} * positions[i] +
                                          double{positions[i + 1]} * positions[i + 1] +
                                          double{positions[i + 2]} * positions[i + 2]));
    }
    radius_ = radius + 1;
  }

  ~Llvmpipe() {
    if (context_ != nullptr) {
      glDeleteBuffers(2, buffers_);
      OSMesaDestroyContext(context_);
    }
  }
  Llvmpipe(const Llvmpipe&) = delete;
  Llvmpipe& operator=(const Llvmpipe&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] const std::string& renderer() const { return renderer_; }

  // The rasteriser's projection: x = cx + s (R·d), y (down) = cy − s (U·d), with R, U, F the
  // modelview's rows and the ortho box placing (cx, cy) where ours does.
  void draw(const Camera& camera, RasterSize size) {
    const hv::viewport::ViewBasis b = hv::viewport::view_basis(camera);
    const double s = camera.scale;
    const double cx = size.width * 0.5;
    const double cy = size.height * 0.5;
    const auto w = static_cast<double>(width_);
    const auto h = static_cast<double>(height_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-cx / s, (w - cx) / s, (cy - h) / s, cy / s, -radius_, radius_);
    const GLdouble view[16] = {b.right.x, b.up.x, b.forward.x, 0, b.right.y, b.up.y,
                               b.forward.y, 0, b.right.z, b.up.z, b.forward.z, 0,
                               0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, count_);
    glFinish();
  }

  // Whether the pixel (column c, row r from the top) was drawn.
  [[nodiscard]] bool covered(std::uint64_t c, std::uint64_t r) const {
    return pixels_[4 * ((height_ - 1 - r) * width_ + c) + 3] != 0;
  }

 private:
  std::uint64_t width_;
  std::uint64_t height_;
  std::vector<std::uint8_t> pixels_;
  OSMesaContext context_ = nullptr;
  GLuint buffers_[2] = {0, 0};
  GLsizei count_ = 0;
  double radius_ = 1;
  std::string error_;
  std::string renderer_;
};

// One thread count of llvmpipe in this process: checks the coverage against ours, then draws the
// orbit for at least a second. The figures, or why there are none.
struct LlvmpipeRun {
  double ms = 0;  // per frame
  double coverage_diff_pct = 0;
  std::string renderer;
  std::string error;
};

LlvmpipeRun run_llvmpipe() {
  LlvmpipeRun run;
  const RasterSize size{1000, 600};
  Camera camera = fitted(gear(), size);
  const RasterImage first = ours(gear(), camera, size, 1);
  Llvmpipe gl(gear(), camera, first.width, first.height);
  run.renderer = gl.renderer();
  if (!gl.error().empty()) {
    run.error = gl.error();
    return run;
  }
  if (gl.renderer().find("llvmpipe") == std::string::npos) {
    run.error = "the renderer is not llvmpipe: " + gl.renderer();
    return run;
  }
  gl.draw(camera, size);
  std::uint64_t either = 0;
  std::uint64_t differ = 0;
  for (std::uint64_t r = 0; r < first.height; ++r) {
    for (std::uint64_t c = 0; c < first.width; ++c) {
      const bool a = first.triangle_ids[r * first.width + c] >= 0;
      const bool b = gl.covered(c, r);
      either += (a || b) ? 1 : 0;
      differ += (a != b) ? 1 : 0;
    }
  }
  const double share = either > 0 ? static_cast<double>(differ) / static_cast<double>(either) : 1;
  run.coverage_diff_pct = 100 * share;
  if (share > 0.001) {
    run.error = fmt::format("coverage differs in {} of {} pixels (over 0.1 %)", differ, either);
    return run;
  }
  for (int i = 0; i < 5; ++i) gl.draw(camera, size);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int frames = 0;
  while (frames < 20 || Clock::now() - start < std::chrono::seconds(1)) {
    gl.draw(camera, size);
    hv::viewport::orbit_camera(camera, kYawStepDeg, 0);
    ++frames;
  }
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
  return run;
}

// Set in the child that measures one count: where it writes its figures.
constexpr const char* kChildResult = "HV_BENCH_LLVMPIPE_RESULT";

// llvmpipe reads LP_NUM_THREADS once a process, when it makes its screen for the first context:
// each count runs in a child of this program with the variable set, which writes
// "ms pct renderer" or "error text" into a file.
LlvmpipeRun llvmpipe_in_child(int threads) {
  LlvmpipeRun run;
  char path[] = "/tmp/hv-llvmpipe-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    run.error = "no temporary file for the llvmpipe child";
    return run;
  }
  close(fd);
  const std::string filter =
      fmt::format("--benchmark_filter=^BM_RasterGear1000x600_Llvmpipe/{}/", threads);
  std::vector<std::string> env_text = {fmt::format("LP_NUM_THREADS={}", threads),
                                       fmt::format("{}={}", kChildResult, path)};
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("LP_NUM_THREADS=") && !v.starts_with(kChildResult)) env.push_back(*e);
  }
  env.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::vector<char*> argv = {program.data(), const_cast<char*>(filter.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    unlink(path);
    run.error = "the llvmpipe child did not run";
    return run;
  }
  std::ifstream in(path);
  std::string word;
  in >> word;
  if (word == "ok") {
    in >> run.ms >> run.coverage_diff_pct;
    std::getline(in >> std::ws, run.renderer);
  } else {
    std::getline(in >> std::ws, run.error);
    if (run.error.empty()) run.error = "the llvmpipe child wrote no figures";
  }
  unlink(path);
  return run;
}

void BM_RasterGear1000x600_Llvmpipe(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  const char* result = std::getenv(kChildResult);
  const LlvmpipeRun run = result != nullptr ? run_llvmpipe() : llvmpipe_in_child(threads);
  if (result != nullptr) {
    std::ofstream out(result);
    if (run.error.empty()) {
      out << "ok " << run.ms << ' ' << run.coverage_diff_pct << ' ' << run.renderer << '\n';
    } else {
      out << "error " << run.error << '\n';
    }
  }
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(run.ms / 1e3);
  state.counters["coverage_diff_pct"] = run.coverage_diff_pct;
  state.SetLabel(run.renderer);
}

const int kAllThreads = static_cast<int>(hv::viewport::max_raster_threads());

// 1, 2, 4, 8 and all threads, each count once.
void thread_counts(benchmark::internal::Benchmark* b) {
  for (const int n : {1, 2, 4, 8}) {
    if (n < kAllThreads) b->Arg(n);
  }
  b->Arg(kAllThreads);
}

BENCHMARK(BM_RasterGear1000x600_Ours)
    ->Apply(thread_counts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);
BENCHMARK(BM_RasterGear1000x600_SetupStages)
    ->Apply(thread_counts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK(BM_RasterBox1000x600_Ours)
    ->Arg(1)
    ->Arg(kAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK(BM_RasterGear4096_Ours)
    ->Arg(kAllThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);
// Each count's figure is the child's mean over its own orbit of at least a second.
BENCHMARK(BM_RasterGear1000x600_Llvmpipe)
    ->Apply(thread_counts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
