#include "optimizer/input/echo.h"

#include <cstdarg>

void echo(std::FILE* report, int targets, const char* format, ...) {
  std::va_list args;
  if ((targets & ToReport) != 0 && report != nullptr) {
    va_start(args, format);
    std::vfprintf(report, format, args);
    va_end(args);
  }
  if ((targets & ToConsole) != 0) {
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
  }
}
