#include "common/number_writers.h"

#include <cmath>

namespace {

// Digits before the decimal point minus one, as the decimal logarithm of the
// magnitude truncated toward zero (0 for a zero value).
int truncatedLog10(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0 || !std::isfinite(magnitude)) return 0;
  return static_cast<int>(std::log10(magnitude));
}

int finishField(std::FILE* stream, int endLine) {
  if (endLine != 0) std::fputc('\n', stream);
  return 1;
}

// Exponent form. The C library already writes two exponent digits where they
// suffice and three only for |exponent| >= 100; the field then grows by one
// character rather than losing a digit of the exponent.
int writeEForm(std::FILE* stream, int width, double value, int decimals, int endLine) {
  const int neg = value < 0.0 ? 1 : 0;
  const int d = decimals != 0 ? decimals : width - neg - 6;
  if (d < 0) return 0;
  std::fprintf(stream, "%*.*e", width, d, value);
  return finishField(stream, endLine);
}

int writeFForm(std::FILE* stream, int width, double value, int decimals, int endLine) {
  const int neg = value < 0.0 ? 1 : 0;
  int d = decimals;
  if (decimals == 0) d = value == 0.0 ? 1 : width - neg - truncatedLog10(value) - 2;
  if (d < 0) return 0;
  std::fprintf(stream, "%*.*f", width, d, value);
  return finishField(stream, endLine);
}

}  // namespace

int writeIntField(std::FILE* stream, int width, std::int32_t value, int endLine) {
  int result = 1;
  if (width > 0) {
    std::fprintf(stream, "%*d", width, value);
  } else {
    result = std::fprintf(stream, " %d", value);
  }
  if (endLine != 0) std::fputc('\n', stream);
  return result;
}

int writeRealField(std::FILE* stream, int width, double value, char form, int decimals,
                   int endLine) {
  if (width <= 0) {
    int written = 0;
    if (form == 'e') written = std::fprintf(stream, " %e", value);
    else if (form == 'f') written = std::fprintf(stream, " %f", value);
    else if (form == 'g') written = std::fprintf(stream, " %g", value);
    else return 0;
    if (endLine != 0) std::fputc('\n', stream);
    return written;
  }
  switch (form) {
    case 'f':
      return writeFForm(stream, width, value, decimals, endLine);
    case 'e':
      return writeEForm(stream, width, value, decimals, endLine);
    case 'g': {
      if (value < 0.001) return writeEForm(stream, width, value, decimals, endLine);
      const int d = decimals != 0 ? decimals : width - 6;
      if (d < 0) return 0;
      if (truncatedLog10(value) + 1 > d) return writeEForm(stream, width, value, d, endLine);
      return writeFForm(stream, width, value, d, endLine);
    }
    default:
      return 0;
  }
}
