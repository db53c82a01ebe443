#include "optimizer/trial/model_runner.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// The signals that stop a run, as Ctrl-C does.
constexpr int kStopSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

bool isFileInWorkingDirectory(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

timespec timespecOf(double seconds) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
  return t;
}

void pauseFor(double seconds) {
  const timespec t = timespecOf(seconds);
  ::nanosleep(&t, nullptr);
}

// A signal the user's shell set to be ignored (nohup, a background job)
// stays ignored.
bool isIgnored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Whether a process of the group still runs. Zombies do not count: a parent
// that never reaps (some container inits) would keep them forever.
bool groupIsAlive(pid_t group) {
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;
  bool alive = false;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + entry->d_name + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) continue;
    char text[1024];
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // After the command's closing parenthesis: state, parent, group.
    const char* close = std::strrchr(text, ')');
    char state = 0;
    long parent = 0;
    long pgrp = 0;
    if (close != nullptr && std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 &&
        pgrp == group && state != 'Z' && state != 'X') {
      alive = true;
      break;
    }
  }
  ::closedir(proc);
  return alive;
}

// Keeps the groups that still have a live process.
void keepLiveGroups(std::vector<pid_t>& groups) {
  groups.erase(std::remove_if(groups.begin(), groups.end(),
                              [](pid_t group) { return !groupIsAlive(group); }),
               groups.end());
}

// Ends the program by the signal, streams flushed, as it would end unwatched.
[[noreturn]] void endBySignal(int signal, const sigset_t& previousMask) {
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

// A stop signal that came while the program was ending, or 0.
int pendingStopSignal(const sigset_t& watched) {
  sigset_t stops = watched;
  sigdelset(&stops, SIGCHLD);
  const timespec now{};
  const int signal = ::sigtimedwait(&stops, nullptr, &now);
  return signal > 0 ? signal : 0;
}

}  // namespace

std::string shellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-' || c == '/' || c == '+';
    if (!ok) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

std::string modelCommandLine(const std::string& program, bool quiet) {
  std::string command;
  if (program.find('/') == std::string::npos && isFileInWorkingDirectory(program)) {
    command = shellWord("./" + program);
  } else {
    command = shellWord(program);
  }
  if (quiet) command += " >/dev/null";
  return command;
}

int decodeCommandStatus(int systemResult) {
  if (systemResult == -1) return -1;
  if (WIFEXITED(systemResult)) return WEXITSTATUS(systemResult);
  if (WIFSIGNALED(systemResult)) return 128 + WTERMSIG(systemResult);
  return systemResult;
}

std::string timeoutMessage(const std::string& program, double seconds) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  return "\n ** " + program + " ran longer than the trial timeout (" + limit +
         " s) and was stopped";
}

void stopProcessGroups(const std::vector<pid_t>& leaders, int signal) {
  for (pid_t leader : leaders) {
    ::kill(-leader, signal);
    ::kill(-leader, SIGCONT);  // a stopped process acts on the signal only when continued
  }
  std::vector<pid_t> unreaped = leaders;
  std::vector<pid_t> alive = leaders;
  const auto start = Clock::now();
  double interval = 0.001;
  for (;;) {
    unreaped.erase(std::remove_if(unreaped.begin(), unreaped.end(),
                                  [](pid_t leader) {
                                    const pid_t r = ::waitpid(leader, nullptr, WNOHANG);
                                    return r == leader || (r < 0 && errno == ECHILD);
                                  }),
                   unreaped.end());
    if (unreaped.empty()) {
      keepLiveGroups(alive);
      if (alive.empty()) return;
    }
    if (secondsSince(start) >= kStopGraceSeconds) break;
    pauseFor(interval);
    interval = std::min(interval * 2.0, 0.05);
  }
  for (pid_t leader : alive) ::kill(-leader, SIGKILL);
  for (pid_t leader : unreaped) {
    while (::waitpid(leader, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // SIGKILL takes effect as each process is next scheduled: wait for that.
  for (int i = 0; i < 100; ++i) {
    keepLiveGroups(alive);
    if (alive.empty()) return;
    pauseFor(0.01);
  }
}

ProgramRun runModelProgramWithin(const std::string& program, bool quiet, double seconds) {
  std::fflush(nullptr);
  const std::string command = modelCommandLine(program, quiet);
  // Stop signals and the child's end are taken with sigtimedwait, so that
  // none is lost between a check and the wait.
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGCHLD);
  for (int s : kStopSignals) {
    if (!isIgnored(s)) sigaddset(&watched, s);
  }
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &watched, &previous);
  // A process group of its own, so that the program and all it starts can
  // be stopped together; spawned rather than forked, as std::system does, to
  // spare copying talverin's memory for every run.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &previous);
  char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                        const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  ProgramRun run;
  if (error != 0) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    run.status = -1;
    return run;
  }
  const auto start = Clock::now();
  int result = -1;
  int stopSignal = 0;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      result = status;
      break;
    }
    if (ended < 0 && errno != EINTR) break;  // lost: shows as -1
    double wait = 1.0;  // a bound, in case a child's end goes unsignalled
    if (seconds > 0.0) {
      const double left = seconds - secondsSince(start);
      if (left <= 0.0) {
        stopProcessGroups({pid}, SIGTERM);
        run.timedOut = true;
        break;
      }
      wait = std::min(wait, left);
    }
    const timespec limit = timespecOf(wait);
    const int signal = ::sigtimedwait(&watched, nullptr, &limit);
    if (signal > 0 && signal != SIGCHLD) {
      stopSignal = signal;
      stopProcessGroups({pid}, signal);
      break;
    }
  }
  if (stopSignal == 0) stopSignal = pendingStopSignal(watched);
  if (stopSignal != 0) endBySignal(stopSignal, previous);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (run.timedOut) {
    run.status = kTimedOutStatus;
    return run;
  }
  // A Ctrl-C (or quit) that reached the program alone must stop the search
  // too, not let it go on to the next trial.
  if (result != -1 && WIFSIGNALED(result) &&
      (WTERMSIG(result) == SIGINT || WTERMSIG(result) == SIGQUIT)) {
    std::fflush(nullptr);
    std::signal(WTERMSIG(result), SIG_DFL);
    std::raise(WTERMSIG(result));
  }
  run.status = decodeCommandStatus(result);
  return run;
}

int runModelProgram(const std::string& program, bool quiet) {
  return runModelProgramWithin(program, quiet, 0.0).status;
}

TrialProgramsRun runTrialPrograms(const ModelPrograms& programs, bool quiet,
                                  double timeoutSeconds) {
  TrialProgramsRun run;
  const auto start = Clock::now();
  const ProgramRun flow = runModelProgramWithin(programs.flow, quiet, timeoutSeconds);
  run.flowStatus = flow.status;
  if (flow.timedOut) {
    std::fputs(timeoutMessage(programs.flow, timeoutSeconds).c_str(), stdout);
    run.trackingStatus = -1;  // never started
    run.timedOut = true;
    return run;
  }
  double left = 0.0;  // no limit
  if (timeoutSeconds > 0.0) {
    left = timeoutSeconds - secondsSince(start);
    if (left <= 0.0) {
      std::fputs(timeoutMessage(programs.tracking, timeoutSeconds).c_str(), stdout);
      run.trackingStatus = kTimedOutStatus;
      run.timedOut = true;
      return run;
    }
  }
  const ProgramRun tracking = runModelProgramWithin(programs.tracking, quiet, left);
  run.trackingStatus = tracking.status;
  if (tracking.timedOut) {
    std::fputs(timeoutMessage(programs.tracking, timeoutSeconds).c_str(), stdout);
    run.timedOut = true;
  }
  return run;
}
