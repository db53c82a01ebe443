#include "optimizer/trial/trial_run.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "optimizer/input/exit_status.h"
#include "optimizer/report/console_stop.h"
#include "optimizer/trial/endpoint_reader.h"
#include "optimizer/trial/well_file.h"

namespace {

constexpr char kWellFileError[] = "\n ** ERROR ** Unable to Open Well File";

FileHandle createWellFile(const char* name) {
  FileHandle file(name, "w");
  if (!file) stopWithMessage(kWellFileError, kExitWriteFailed);
  return file;
}

}  // namespace

void removeStaleOutputs(const TalverinState& state, const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove(folder + "/" + kEndpointFileName, ignored);
  const std::filesystem::path drawdown(state.settings.drawdownFileName);
  if (!drawdown.empty() && drawdown.is_relative()) {
    std::filesystem::remove(std::filesystem::path(folder) / drawdown, ignored);
  }
}

void reportExitStatuses(TrialKind kind, int flowStatus, int trackingStatus) {
  switch (kind) {
    case TrialKind::Candidate:
    case TrialKind::Improve:
      if (flowStatus != 0) std::printf("\n Error Running MODFLOW (%d)", flowStatus);
      if (trackingStatus != 0) std::printf("\n Error Running MODPATH (%d)", trackingStatus);
      break;
    case TrialKind::Rate:
    case TrialKind::Polish:
    case TrialKind::Final:
    case TrialKind::LockOutMode2:
      if (trackingStatus != 0) std::printf("Error running MODPATH (%d)", trackingStatus);
      break;
    case TrialKind::LockOut:
    case TrialKind::CandidateMode2:
    case TrialKind::RateMode2:
    case TrialKind::FinalMode2:
      break;
  }
}

OpenTrial beginTrial(TalverinState& state, const TrialRequest& request) {
  if (request.kind == TrialKind::Improve) removeStaleOutputs(state, ".");
  if (isFinalTrial(request.kind)) {
    FileHandle listing = createWellFile(kDesignListingName);
    writeWellLines(listing.get(), state, request, true);
  }
  writeStatusFile(state, request);
  OpenTrial trial;
  trial.request = request;
  trial.wellFile = createWellFile(state.settings.wellFileName.c_str());
  return trial;
}

TrialOutcome finishTrial(TalverinState& state, OpenTrial& trial, const ModelPrograms& programs) {
  TrialOutcome outcome;
  const TrialRequest& request = trial.request;
  if (!trial.wellFile) trial.wellFile = createWellFile(state.settings.wellFileName.c_str());
  const WellFileTotals totals = writeWellLines(trial.wellFile.get(), state, request, false);
  trial.wellFile.close();
  outcome.wellLines = totals.lineCount;
  outcome.extractionTotal = totals.extraction;
  outcome.injectionTotal = totals.injection;

  if (request.kind == TrialKind::Rate || request.kind == TrialKind::RateMode2) {
    const int n = wellsInSet(state.wellSet, request.wellCount);
    for (int i = 0; i < n; ++i) state.wellSet.entries[static_cast<std::size_t>(i)].capturedCount = 0;
  }

  ++state.trialCount;
  const bool quiet = state.settings.quietModels != 0;
  const TrialProgramsRun run =
      runTrialPrograms(programs, quiet, state.trialPolicy.timeoutSeconds);
  outcome.flowStatus = run.flowStatus;
  outcome.trackingStatus = run.trackingStatus;
  outcome.timedOut = run.timedOut;
  reportExitStatuses(request.kind, outcome.flowStatus, outcome.trackingStatus);
  return outcome;
}

TrialOutcome runTrial(TalverinState& state, const TrialRequest& request,
                      const ModelPrograms& programs) {
  OpenTrial trial = beginTrial(state, request);
  return finishTrial(state, trial, programs);
}
