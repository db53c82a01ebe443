#include "optimizer/batch/job_trial.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/file_handle.h"
#include "optimizer/input/exit_status.h"
#include "optimizer/report/console_stop.h"
#include "optimizer/trial/endpoint_reader.h"
#include "optimizer/trial/trial_run.h"
#include "optimizer/trial/well_file.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t gInterrupt = 0;

void onInterrupt(int signal) { gInterrupt = signal; }

}  // namespace

InterruptWatch::InterruptWatch() {
  gInterrupt = 0;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting waitpid or sleep returns at once
  for (int i = 0; i < 4; ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

InterruptWatch::~InterruptWatch() {
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

void resetWatchedSignals() {
  for (int s : InterruptWatch::kSignals) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    if (current.sa_handler == onInterrupt) std::signal(s, SIG_DFL);
  }
}

int pendingInterrupt() { return gInterrupt; }

void endByPendingInterrupt() {
  const int signal = gInterrupt;
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int readStatusFile(const std::string& path) {
  std::ifstream in(path);
  int status = -1;
  in >> status;
  return status;
}

void prepareJobTrial(TalverinState& state, const TrialRequest& request,
                     const std::string& folder) {
  clearJobTrialOutputs(state, folder);
  writeStatusLineFile((folder + "/" + kStatusFileName).c_str(), request);
  const std::string wellPath = folder + "/" + state.settings.wellFileName;
  FileHandle wellFile(wellPath.c_str(), "w");
  if (!wellFile) stopWithMessage(kWellFileOpenError, kExitWriteFailed);
  writeWellLines(wellFile.get(), state, request, false);
  ++state.trialCount;
}

void clearJobTrialOutputs(const TalverinState& state, const std::string& folder) {
  std::error_code ignored;
  for (const char* name :
       {kJobConsoleFile, kJobFlowStatusFile, kJobTrackingStatusFile, kJobTimedOutFile}) {
    fs::remove(folder + "/" + name, ignored);
  }
  removeTrialOutputs(state, folder);
}

TrialCheck checkJobTrial(const TalverinState& state, const TrialRequest& request,
                         const std::string& folder) {
  return checkTrial(state, request.kind, readStatusFile(folder + "/" + kJobFlowStatusFile),
                    readStatusFile(folder + "/" + kJobTrackingStatusFile), folder);
}

void recordTrialTimeout(const std::string& folder, const ModelPrograms& programs,
                        double timeoutSeconds) {
  std::string program;
  for (const auto& [file, name] : {std::pair{kJobFlowStatusFile, &programs.flow},
                                   std::pair{kJobTrackingStatusFile, &programs.tracking}}) {
    if (readStatusFile(folder + "/" + file) == -1) {
      std::ofstream(folder + "/" + file) << kTimedOutStatus << "\n";
      program = *name;
      break;
    }
  }
  if (program.empty()) return;  // both had ended
  std::ofstream(folder + "/" + kJobConsoleFile, std::ios::app | std::ios::binary)
      << timeoutMessage(program, timeoutSeconds);
}

void replayJobTrial(const TrialRequest& request, const std::string& folder, bool quiet) {
  if (quiet) std::fputs(statusLine(request).c_str(), stdout);
  const std::string text = readWholeFile(folder + "/" + kJobConsoleFile);
  std::fwrite(text.data(), 1, text.size(), stdout);
  reportExitStatuses(request.kind, readStatusFile(folder + "/" + kJobFlowStatusFile),
                     readStatusFile(folder + "/" + kJobTrackingStatusFile));
}

std::string jobEndpoint(const std::string& folder) {
  const std::string endpoint = folder + "/" + kEndpointFileName;
  std::error_code error;
  return fs::is_regular_file(endpoint, error) ? endpoint : std::string();
}

std::string besideEndpoint(const std::string& endpointPath, const std::string& name) {
  const fs::path file(name);
  if (file.is_absolute()) return name;
  return (fs::path(endpointPath).parent_path() / file).string();
}
