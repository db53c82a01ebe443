#pragma once
// The model programs' processes as the stand-in logs them (pidlog), for tests
// that stop a run and check that nothing of it is left running.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Alive and not merely a zombie that nobody reaps.
inline bool isRunning(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

inline std::vector<pid_t> loggedPids(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::vector<pid_t> pids;
  pid_t pid = 0;
  while (in >> pid) pids.push_back(pid);
  return pids;
}

// Waits (up to 30 s, Slurm included) until `count` model runs have started.
inline bool waitForRuns(const std::filesystem::path& log, std::size_t count) {
  for (int i = 0; i < 600; ++i) {
    if (loggedPids(log).size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
