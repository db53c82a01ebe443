// Whole Mode 1 searches timed end to end: how much of a trial is talverin's
// own work. The model programs are stand-ins that copy prepared files, so
// nearly all that is left is the optimizer (well files, endpoint reading,
// drawdown lookups, reports).
//
//   talverin_search_bench [particles candidates]     (default 10000 200)
//
// Prints the trials made, talverin's own CPU time per trial (its children
// excluded), the stand-ins' share, and the wall time.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100;
constexpr int kColumns = 100;

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Candidates on a lattice of rows and columns 5 apart.
std::pair<int, int> candidateCell(int i) { return {1 + 5 * (i / 20), 1 + 5 * (i % 20)}; }

std::string controlFile(int particles, int candidates) {
  std::string t = "talverin 2.3 benchmark\n#\n 1 3 3 1 1.5 0.8 1 1 100.0 0 1 0 0\n#\n";
  t += " " + std::to_string(kRows) + " " + std::to_string(kColumns) + " 1 -999.0\n#\n 0 0 0\n";
  t += "#\n model.wel\n#\n model.ddn\n#\n " + std::to_string(candidates) + " 0\n";
  for (int i = 0; i < candidates; ++i) {
    const auto [row, column] = candidateCell(i);
    t += " 1 1 " + std::to_string(row) + " " + std::to_string(column) +
         " -100 -50 -400 5.0 1.0\n";
  }
  t += "#\n 0\n#\n 1\n 1 100 100\n#\n 0\n#\n " + std::to_string(particles) + " 1.0\n";
  for (int p = 0; p < particles; ++p) t += " 0 0 1 1.0 1000\n";
  t += "#\n 2\n 50 50 1 2.0\n 20 80 1 2.0\n";
  return t;
}

// Particle p ends in candidate p mod n's cell, one in seven nowhere near a
// well, so the target is never met and every iteration ranks again.
std::string endpointFile(int particles, int candidates) {
  std::string t;
  char line[160];
  for (int p = 0; p < particles; ++p) {
    int row = 99;
    int column = 99;
    if (p % 7 != 0) {
      const auto cell = candidateCell(p % candidates);
      row = cell.first;
      column = cell.second;
    }
    std::snprintf(line, sizeof line,
                  "1 %d %d 1 10.0 10.0 5.0 0.5 %.1f 10.0 10.0 0.5 %d %d 1\n", column, row,
                  100.0 + p % 50, column, row);
    t += line;
  }
  return t;
}

void writeDrawdownFile(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  const std::int32_t header[2] = {1, 1};
  const float times[2] = {1.0f, 1.0f};
  const std::int32_t size[3] = {kColumns, kRows, 1};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(times), sizeof times);
  out.write("        DRAWDOWN", 16);
  out.write(reinterpret_cast<const char*>(size), sizeof size);
  const std::vector<float> values(static_cast<std::size_t>(kRows) * kColumns, 0.25f);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(float)));
}

void writeScript(const fs::path& path, const std::string& text) {
  writeText(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// utime + stime of a process (fields 14 and 15 of /proc/PID/stat).
double ownCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14 || k == 15) ticks += std::stoll(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const int particles = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int candidates = argc > 2 ? std::atoi(argv[2]) : 200;
  if (particles < 1 || candidates < 1 || candidates > 400) {
    std::fprintf(stderr, "usage: %s [particles 1.. candidates 1..400]\n", argv[0]);
    return 2;
  }
  const fs::path self = fs::absolute(argv[0]).parent_path();
  const fs::path dir = fs::temp_directory_path() / ("talverin_search_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  writeText(dir / "TALVERIN.DAT", controlFile(particles, candidates));
  writeText(dir / "prepared.endpoint", endpointFile(particles, candidates));
  writeDrawdownFile(dir / "prepared.ddn");
  writeScript(dir / "talvemod.exe", "#!/bin/sh\ncp prepared.ddn model.ddn\necho >> trials.count\n");
  writeScript(dir / "mptalve.exe", "#!/bin/sh\ncp prepared.endpoint endpoint\n");

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !std::freopen("console.txt", "w", stdout)) _exit(99);
    const std::string program = (self / "talverin").string();
    execl(program.c_str(), "talverin", static_cast<char*>(nullptr));
    _exit(99);
  }
  // Wait for the end without reaping, so /proc still shows talverin's own
  // CPU time (its utime and stime leave out the programs it waited for).
  siginfo_t info {};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double ownCpu = ownCpuSeconds(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  rusage children {};
  getrusage(RUSAGE_CHILDREN, &children);  // talverin and everything it waited for

  std::ifstream counted(dir / "trials.count");
  int trials = 0;
  std::string line;
  while (std::getline(counted, line)) ++trials;
  fs::remove_all(dir);
  if (!WIFEXITED(status) || trials == 0) {
    std::fprintf(stderr, "talverin did not run through (status %d)\n", status);
    return 1;
  }

  const double allCpu = seconds(children.ru_utime) + seconds(children.ru_stime);
  std::printf("particles %d, candidates %d, trials %d\n", particles, candidates, trials);
  std::printf("talverin's own CPU time: %.3f s in all, %.3f ms per trial\n", ownCpu,
              1000.0 * ownCpu / trials);
  std::printf("stand-in programs' CPU time: %.3f ms per trial\n",
              1000.0 * (allCpu - ownCpu) / trials);
  std::printf("wall time: %.2f s, %.2f ms per trial\n", wall, 1000.0 * wall / trials);
  return 0;
}
