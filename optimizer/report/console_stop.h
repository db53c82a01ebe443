#pragma once
// Ends the program after a console message, flushing every open stream first
// (the report must keep what was written before the stop).
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void stopWithMessage(const char* message, int exitCode) {
  std::fputs(message, stdout);
  std::fflush(nullptr);
  std::exit(exitCode);
}
