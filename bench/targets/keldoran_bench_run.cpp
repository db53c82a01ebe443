// Whole-run benchmark of keldoran: a transient head-save file of many saved
// times is made in a temporary folder, read once by cat, then processed by
// keldoran with thousands of targets; wall time and peak memory of both are
// reported, and the folder is removed.
//
//   keldoran_bench_run [savedTimes ...]   (default: 100 10)
//   keldoran_bench_run --make DIR savedTimes   (only writes the files into DIR)
//
// Grid 500 x 500 x 5, 10,000 targets. Each saved-time count is one scenario,
// so the peak memory of runs with different file lengths can be compared.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/save_record.h"

namespace {

constexpr int kRows = 500;
constexpr int kColumns = 500;
constexpr int kLayers = 5;
constexpr int kLocations = 2500;
constexpr int kObservationsPerLocation = 4;  // 10,000 targets
constexpr double kCellSize = 50.0;

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    char pattern[] = "/tmp/keldoran_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path = made;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Deterministic pseudo-random numbers, so every run sees the same targets.
struct Lcg {
  std::uint64_t state = 12345;
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

void writeControl(const std::filesystem::path& dir, int savedTimes) {
  FileHandle out((dir / "keldoran.dat").c_str(), "w");
  std::FILE* f = out.get();
  std::fprintf(f, "keldoran v2.1 benchmark\n%d\n%d\n%d\n0\n-999.0\n-888.0\n%d\nheads.hds\n", kRows,
               kColumns, kLayers, savedTimes);
  for (int r = 0; r < kRows; ++r) std::fprintf(f, "%g%c", r * kCellSize, r + 1 < kRows ? ' ' : '\n');
  for (int c = 0; c < kColumns; ++c) {
    std::fprintf(f, "%g%c", c * kCellSize, c + 1 < kColumns ? ' ' : '\n');
  }
  std::fprintf(f, "%d\n%d\n", kLocations, kLocations * kObservationsPerLocation);
  Lcg random;
  const double extent = (kColumns - 1) * kCellSize;
  for (int k = 0; k < kLocations; ++k) {
    const int layer = 1 + k % kLayers;
    const int difference = k % 10 == 0 ? 1 : 0;
    std::fprintf(f, "location %d\n%.3f %.3f %d %d -1.0 %d %d\n", k + 1, random.next() * extent,
                 random.next() * extent, layer, kObservationsPerLocation, difference,
                 difference != 0 ? layer % kLayers + 1 : 0);
    for (int o = 0; o < kObservationsPerLocation; ++o) {
      std::fprintf(f, "T%05d %.4f 0.0\n", (k * kObservationsPerLocation + o) % 100000,
                   1.0 + random.next() * (savedTimes - 1));
    }
  }
  std::fprintf(f, "0\n0\n0\n0\n1\n");
}

void writeHeads(const std::filesystem::path& dir, int savedTimes) {
  FileHandle out((dir / "heads.hds").c_str(), "wb");
  std::vector<float> values(static_cast<std::size_t>(kRows) * kColumns);
  for (int t = 1; t <= savedTimes; ++t) {
    for (int layer = 1; layer <= kLayers; ++layer) {
      SaveRecord header;
      header.timeStep = t;
      header.stressPeriod = 1;
      header.periodTime = static_cast<float>(t);
      header.totalTime = static_cast<float>(t);
      std::memcpy(header.label, kHeadLabel, sizeof header.label);
      header.columns = kColumns;
      header.rows = kRows;
      header.layer = layer;
      for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
          values[static_cast<std::size_t>(r) * kColumns + c] =
              static_cast<float>(50.0 + 0.01 * c + 0.02 * r - 0.5 * layer - 0.01 * t);
        }
      }
      writeSaveRecord(out.get(), header, values.data());
    }
  }
}

struct Measure {
  double seconds = 0.0;
  long maxRssKb = 0;
  int status = -1;
};

// Runs argv in dir with standard output to a file; wall time and peak memory.
Measure runProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const char* stdoutFile) {
  Measure m;
  std::fflush(stdout);  // or the child repeats what is still buffered
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (std::freopen(stdoutFile, "w", stdout) == nullptr) _exit(127);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.maxRssKb = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

std::string programDir() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
    writeControl(argv[2], std::atoi(argv[3]));
    writeHeads(argv[2], std::atoi(argv[3]));
    return 0;
  }
  std::vector<int> scenarios;
  for (int k = 1; k < argc; ++k) scenarios.push_back(std::atoi(argv[k]));
  if (scenarios.empty()) scenarios = {100, 10};
  const std::string keldoran = programDir() + "/keldoran";
  const int repeats = 3;
  std::printf("grid %d x %d x %d, %d targets, best of %d runs\n", kRows, kColumns, kLayers,
              kLocations * kObservationsPerLocation, repeats);
  std::printf("%8s %10s %10s %10s %7s %12s %12s\n", "times", "file MB", "cat s", "keldoran s",
              "ratio", "cat RSS MB", "kel RSS MB");
  for (const int savedTimes : scenarios) {
    Scratch scratch;
    writeControl(scratch.path, savedTimes);
    writeHeads(scratch.path, savedTimes);
    const double fileMb =
        static_cast<double>(std::filesystem::file_size(scratch.path / "heads.hds")) / 1e6;
    Measure bestCat;
    Measure bestRun;
    bestCat.seconds = bestRun.seconds = 1e30;
    for (int r = 0; r < repeats; ++r) {
      // cat right before each run, as the time to read the file once.
      const Measure c = runProgram(scratch.path, {"/bin/cat", "heads.hds"}, "/dev/null");
      const Measure k = runProgram(scratch.path, {keldoran}, "console.txt");
      if (k.status != 0) {
        std::fprintf(stderr, "keldoran ended with status %d\n", k.status);
        return 1;
      }
      if (c.seconds < bestCat.seconds) bestCat = c;
      if (k.seconds < bestRun.seconds) bestRun = k;
    }
    std::printf("%8d %10.1f %10.3f %10.3f %7.2f %12.1f %12.1f\n", savedTimes, fileMb,
                bestCat.seconds, bestRun.seconds, bestRun.seconds / bestCat.seconds,
                bestCat.maxRssKb / 1024.0, bestRun.maxRssKb / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
