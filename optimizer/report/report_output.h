#pragma once
// Lines for talverin.out. The final simulation closes the report before its
// run, so a closed report is skipped rather than written to.
#include <cstdarg>
#include <cstdio>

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
