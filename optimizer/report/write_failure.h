#pragma once
// A write that failed ends the run with status 5 after naming the file on the
// console and in talverin.out (unless talverin.out is the file that failed).
// talverin.out and TalveSummary.out grow for the whole run and are read while
// it goes, so they stay open under their names and are checked at every
// iteration's end and when they are closed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/atomic_file.h"
#include "common/file_handle.h"
#include "optimizer/input/exit_status.h"
#include "optimizer/input/talverin_state.h"
#include "optimizer/report/report_output.h"

inline constexpr char kReportFileName[] = "talverin.out";
inline constexpr char kRunSummaryName[] = "TalveSummary.out";

inline std::string writeFailureMessage(const char* fileName) {
  return std::string("\n ** ERROR ** Unable to write ") + fileName;
}

// The message in the report, unless the report is the file that failed; a
// report that the final stage has closed already is reopened at its end.
inline void addWriteFailureToReport(const TalverinState& state, const char* fileName) {
  if (std::strcmp(fileName, kReportFileName) == 0) return;
  reportAlways(state, writeFailureMessage(fileName).c_str());
}

inline void reportWriteFailure(const TalverinState& state, const char* fileName) {
  std::fputs(writeFailureMessage(fileName).c_str(), stdout);
  addWriteFailureToReport(state, fileName);
}

[[noreturn]] inline void stopOnWriteFailure(const TalverinState& state, const char* fileName) {
  reportWriteFailure(state, fileName);
  std::fflush(nullptr);
  std::exit(kExitWriteFailed);
}

// Commits an output written through an AtomicFile. A failed write ends the
// run; false when the file could not take its name (the caller's "unable to
// open" path, as when it cannot be created).
inline bool commitOutput(const TalverinState& state, AtomicFile& file) {
  const CommitResult result = file.commit();
  if (result == CommitResult::NotWritten) stopOnWriteFailure(state, file.name.c_str());
  return result == CommitResult::Done;
}

// Everything written to talverin.out and TalveSummary.out so far reaches
// them, or the run ends.
inline void checkRunFiles(const TalverinState& state) {
  if (!flushChecked(state.reportFile.get())) stopOnWriteFailure(state, kReportFileName);
  if (!flushChecked(state.summaryFile.get())) stopOnWriteFailure(state, kRunSummaryName);
}

// Closes talverin.out (checked); on failure its name goes to the console.
// False when it failed.
inline bool closeReportChecked(TalverinState& state) {
  if (state.reportFile.close()) return true;
  reportWriteFailure(state, kReportFileName);
  return false;
}

// The end of a run: closes TalveSummary.out and talverin.out; the run's
// status, or 5 when either had a failed write.
inline int closeRunFiles(TalverinState& state, int status) {
  if (!state.summaryFile.close()) {
    reportWriteFailure(state, kRunSummaryName);
    status = kExitWriteFailed;
  }
  if (!closeReportChecked(state)) status = kExitWriteFailed;
  return status;
}
