#include "common/field_io.h"

#include <stdio.h>  // getc_unlocked

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// The programs are single-threaded, so the stream lock getc takes per
// character is pure cost on the endpoint and control-file passes.
int readChar(std::FILE* stream) {
  const int c = getc_unlocked(stream);
  if (c != '\r') return c;
  const int next = getc_unlocked(stream);
  if (next == '\n') return '\n';
  if (next != EOF) std::ungetc(next, stream);
  return c;
}

namespace {

bool isSeparator(int c) { return c == ' ' || c == '\t' || c == ',' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Collects one free-format token into text (cut at kMaxFieldChars). Returns the
// status the token gets, or FieldNone at end of file.
FieldStatus readFreeToken(std::FILE* stream, char* text) {
  int c = readChar(stream);
  while (c != EOF && isSeparator(c)) c = readChar(stream);
  if (c == EOF) return FieldNone;
  int length = 0;
  while (c != EOF && !isSeparator(c)) {
    if (length < kMaxFieldChars) text[length++] = static_cast<char>(c);
    c = readChar(stream);
  }
  text[length] = '\0';
  if (c == EOF) return FieldNone;
  return c == '\n' ? FieldEndsLine : FieldSeparated;
}

// Reads one fixed-width piece and classifies it.
FieldStatus readFixedPiece(std::FILE* stream, int width, char* text) {
  if (width > kMaxFieldChars) width = kMaxFieldChars;
  if (!readLinePiece(stream, text, width + 1)) return FieldNone;
  if (text[0] == '\n') return BlankEndsLine;
  bool lineEnded = false;
  bool blank = true;
  for (int i = 0; i < width && text[i] != '\0'; ++i) {
    if (text[i] == '\n') {
      lineEnded = true;
      break;
    }
    if (text[i] != ' ') blank = false;
  }
  if (blank) return lineEnded ? BlankEndsLine : BlankField;
  return lineEnded ? FieldEndsLine : FieldSeparated;
}

FieldStatus readFieldText(std::FILE* stream, int width, char* text) {
  return width > 0 ? readFixedPiece(stream, width, text) : readFreeToken(stream, text);
}

// Length of the leading number: optional sign, digits, and for reals a decimal
// point and an exponent. Returns 0 when no digit stands in front.
std::size_t numberPrefix(const char* text, bool real) {
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = 0;
  while (isDigit(text[i])) ++i, ++digits;
  if (real && text[i] == '.') {
    ++i;
    while (isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (real && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (text[j] == '+' || text[j] == '-') ++j;
    if (isDigit(text[j])) {
      while (isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

const char* skipLeadingSpace(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
         *text == '\f')
    ++text;
  return text;
}

}  // namespace

std::int32_t convertIntText(const char* text) {
  text = skipLeadingSpace(text);
  const std::size_t n = numberPrefix(text, false);
  if (n == 0) return 0;
  char number[kMaxFieldChars + 1];
  std::memcpy(number, text, n);
  number[n] = '\0';
  errno = 0;
  const long long v = std::strtoll(number, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

double convertRealText(const char* text) {
  text = skipLeadingSpace(text);
  const std::size_t n = numberPrefix(text, true);
  if (n == 0) return 0.0;
  char number[kMaxFieldChars + 1];
  std::memcpy(number, text, n);
  number[n] = '\0';
  return std::strtod(number, nullptr);
}

FieldStatus readIntField(std::FILE* stream, int width, std::int32_t* value) {
  *value = 0;
  char text[kMaxFieldChars + 2];
  const FieldStatus status = readFieldText(stream, width, text);
  if (status == FieldSeparated || status == FieldEndsLine) *value = convertIntText(text);
  return status;
}

FieldStatus readRealField(std::FILE* stream, int width, double* value) {
  *value = 0.0;
  char text[kMaxFieldChars + 2];
  const FieldStatus status = readFieldText(stream, width, text);
  if (status == FieldSeparated || status == FieldEndsLine) *value = convertRealText(text);
  return status;
}

int skipCommentLines(std::FILE* stream) {
  int c = readChar(stream);
  while (c == '#') {
    skipRestOfLine(stream, 200);
    c = readChar(stream);
  }
  return c;
}

int skipRestOfLine(std::FILE* stream, int maxChars) {
  for (int i = 0; i < maxChars; ++i) {
    const int c = readChar(stream);
    if (c == EOF) return 0;
    if (c == '\n') return 1;
  }
  return 0;
}

bool readLinePiece(std::FILE* stream, char* buffer, int size) {
  if (size <= 0) return false;
  int length = 0;
  while (length < size - 1) {
    const int c = readChar(stream);
    if (c == EOF) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return length > 0;
}

void stripNewlines(char* buffer, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (buffer[i] == '\n') buffer[i] = '\0';
}

int indexOfChar(const char* text, char c) {
  const char* found = std::strchr(text, c);
  if (found == nullptr || c == '\0') return -1;
  return static_cast<int>(found - text);
}
