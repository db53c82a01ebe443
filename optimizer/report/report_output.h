#pragma once
// Lines for talverin.out. The final simulation closes the report before its
// run, so a closed report is skipped rather than written to.
#include <cstdarg>
#include <cstdio>

#include "common/file_handle.h"
#include "optimizer/input/talverin_state.h"

__attribute__((format(printf, 2, 3))) inline void reportPrintf(TalverinState& state,
                                                                const char* format, ...) {
  std::FILE* report = state.reportFile.get();
  if (report == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(report, format, args);
  va_end(args);
}

// A line that must reach talverin.out even after the final stage has closed
// it (a failed trial, a retry, the closing count): then added at its end. A
// run without talverin.out gets none.
inline void reportAlways(const TalverinState& state, const char* text) {
  if (state.reportFile) {
    std::fputs(text, state.reportFile.get());
    return;
  }
  FileHandle report("talverin.out", "r+");
  if (report && std::fseek(report.get(), 0, SEEK_END) == 0) std::fputs(text, report.get());
}
