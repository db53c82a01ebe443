// Particle tracking speed on a 200 x 200 x 3 model solved by talvemod.exe:
// three layers, recharge, a river, constant-head sides and eight pumping
// wells saved to no budget unit (as the optimizer writes them).
//   BM_TrackParticles: the particle loop alone, particles per second.
//   BM_LoadFlowField: reading geometry, heads and budget.
//   BM_WholeRun: mptalve.exe as a process, with its peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulators/tracking/pollock.h"
#include "simulators/tracking/tracking_control.h"
#include "simulators/tracking/tracking_model.h"
#include "simulators/tracking/tracking_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 200;
constexpr int kColumns = 200;
constexpr int kLayers = 3;

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Particles spread over the active cells of all layers by a fixed pseudo-random sequence.
std::vector<ParticleStart> makeParticles(int count) {
  std::vector<ParticleStart> particles;
  particles.reserve(static_cast<std::size_t>(count));
  unsigned long long state = 12345;
  auto next = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int p = 0; p < count; ++p) {
    ParticleStart s;
    s.layer = 1 + static_cast<int>(next() * kLayers);
    s.row = 1 + static_cast<int>(next() * kRows);
    s.column = 2 + static_cast<int>(next() * (kColumns - 2));
    s.localX = next();
    s.localY = next();
    s.localZ = next();
    particles.push_back(s);
  }
  return particles;
}

std::string controlText(const std::vector<ParticleStart>& particles) {
  std::string text = "NAMEFILE site.nam\nBUDGET site.cbc\nHEADS site.hds\nPOROSITY 0.25 0.3 0.2\n";
  text += "PARTICLES " + std::to_string(particles.size()) + "\n";
  char line[96];
  for (const ParticleStart& s : particles) {
    std::snprintf(line, sizeof line, "%d %d %d %.4f %.4f %.4f\n", s.layer, s.row, s.column, s.localX,
                  s.localY, s.localZ);
    text += line;
  }
  return text;
}

struct Site {
  fs::path folder;
  TrackingModel model;
  bool ready = false;
  std::string error;
};

Site makeSite() {
  Site site;
  site.folder = fs::temp_directory_path() / "mptalve_bench_site";
  fs::remove_all(site.folder);
  fs::create_directories(site.folder);
  const fs::path& d = site.folder;
  writeFile(d / "site.nam",
            "LIST 2 site.lst\nDIS 11 site.dis\nBAS6 12 site.bas\nLPF 13 site.lpf\nWEL 14 site.wel\n"
            "RCH 15 site.rch\nRIV 16 site.riv\nPCG 17 site.pcg\nOC 18 site.oc\n"
            "DATA(BINARY) 50 site.cbc REPLACE\nDATA(BINARY) 51 site.hds REPLACE\n");
  writeFile(d / "site.dis", "# benchmark grid\n3 200 200 1 4 2\n0 0 0\nCONSTANT 25.0\nCONSTANT 25.0\n"
                            "CONSTANT 50.0\nCONSTANT 30.0\nCONSTANT 10.0\nCONSTANT -20.0\n1.0 1 1.0 SS\n");
  std::string ibound;
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < kColumns; ++j) ibound += (j == 0 || j == kColumns - 1) ? "-1 " : "1 ";
    ibound += "\n";
  }
  std::string bas = "# benchmark\nFREE\n";
  for (int k = 0; k < kLayers; ++k) bas += "INTERNAL 1 (FREE) 0\n" + ibound;
  bas += "-999.0\n";
  // Heads fall from 45 m on the left side to 35 m on the right.
  for (int k = 0; k < kLayers; ++k) {
    bas += "INTERNAL 1.0 (FREE) 0\n";
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kColumns; ++j) bas += j < kColumns / 2 ? "45 " : "35 ";
      bas += "\n";
    }
  }
  writeFile(d / "site.bas", bas);
  writeFile(d / "site.lpf", "50 -1e30 0\n0 0 0\n0 0 0\n1.0 1.0 1.0\n0 0 0\n0 0 0\n"
                            "CONSTANT 20.0\nCONSTANT 2.0\nCONSTANT 5.0\nCONSTANT 0.1\n"
                            "CONSTANT 15.0\nCONSTANT 1.5\n");
  std::string wel;
  const int wells[8][3] = {{2, 40, 60},  {2, 60, 120}, {3, 100, 90},  {3, 150, 50},
                           {2, 170, 140}, {3, 30, 160}, {2, 120, 170}, {3, 80, 30}};
  char line[96];
  std::snprintf(line, sizeof line, "%10d\n%10d\n", 8, 8);
  wel += line;
  for (const auto& w : wells) {
    std::snprintf(line, sizeof line, "%10d%10d%10d%10.2f%10d\n", w[0], w[1], w[2], -1500.0, 0);
    wel += line;
  }
  writeFile(d / "site.wel", wel);
  writeFile(d / "site.rch", "1 50\n1\nCONSTANT 0.0005\n");
  std::string riv = "200 50\n200\n";
  for (int i = 1; i <= kRows; ++i) {
    std::snprintf(line, sizeof line, "1 %d 150 36.0 500.0 33.0\n", i);
    riv += line;
  }
  writeFile(d / "site.riv", riv);
  writeFile(d / "site.pcg", "200 80 1\n1e-5 1e-2 1.0 2 0 1 1\n");
  writeFile(d / "site.oc", "HEAD SAVE UNIT 51\nCOMPACT BUDGET\nPERIOD 1 STEP 1\n  SAVE HEAD\n  SAVE BUDGET\n");
  const std::string command = "cd '" + d.string() + "' && '" TALVE_TALVEMOD "' site.nam > flow.txt 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    site.error = "talvemod.exe failed in " + d.string();
    return site;
  }
  const std::vector<ParticleStart> none;
  writeFile(d / "mptalve.dat", controlText(none));
  TrackingControl control;
  const fs::path here = fs::current_path();
  fs::current_path(d);
  const bool ok = readTrackingControl("mptalve.dat", control, site.error) &&
                  loadTrackingModel(control, "mptalve.dat", site.model, site.error);
  fs::current_path(here);
  site.ready = ok;
  return site;
}

const Site& site() {
  static const Site s = makeSite();
  return s;
}

void BM_TrackParticles(benchmark::State& state) {
  const Site& s = site();
  if (!s.ready) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const std::vector<ParticleStart> particles = makeParticles(static_cast<int>(state.range(0)));
  std::vector<ParticleEnd> ends(particles.size());
  TrackOptions options;
  std::int64_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (std::size_t p = 0; p < particles.size(); ++p) {
      ends[p] = trackParticle(s.model, options, particles[p]);
      steps += ends[p].steps;
    }
    benchmark::DoNotOptimize(ends.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["cells_per_particle"] = static_cast<double>(steps) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_TrackParticles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadFlowField(benchmark::State& state) {
  const Site& s = site();
  if (!s.ready) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const fs::path here = fs::current_path();
  fs::current_path(s.folder);
  TrackingControl control;
  std::string error;
  readTrackingControl("mptalve.dat", control, error);
  for (auto _ : state) {
    TrackingModel model;
    if (!loadTrackingModel(control, "mptalve.dat", model, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(model.flowRight.data());
  }
  fs::current_path(here);
}
BENCHMARK(BM_LoadFlowField)->Unit(benchmark::kMillisecond);

// The whole program, process start to endpoint file; peak memory from /usr/bin/time.
void BM_WholeRun(benchmark::State& state) {
  const Site& s = site();
  if (!s.ready) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const std::string control = "whole" + std::to_string(state.range(0)) + ".dat";
  writeFile(s.folder / control, controlText(makeParticles(static_cast<int>(state.range(0)))));
  const bool haveTime = fs::exists("/usr/bin/time");
  const std::string command = "cd '" + s.folder.string() + "' && " +
                              (haveTime ? "/usr/bin/time -f %M -o rss.txt " : "") + "'" TALVE_MPTALVE "' " +
                              control + " > track.txt 2>&1";
  double peakKb = 0.0;
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("mptalve.exe failed");
    if (haveTime) {
      std::ifstream rss(s.folder / "rss.txt");
      double kb = 0.0;
      rss >> kb;
      peakKb = std::max(peakKb, kb);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  if (haveTime) state.counters["peak_rss_MB"] = peakKb / 1024.0;
}
BENCHMARK(BM_WholeRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
