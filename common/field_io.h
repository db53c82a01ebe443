#pragma once
// Value-by-value readers for the programs' text input, and the small helpers
// that go with them. All work on an open stream a character at a time and keep
// no state between calls. A CR directly before LF is read as a plain LF, so
// files written on DOS read like Unix files.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Result of a field read; the numbers are part of the contract.
enum FieldStatus : std::int32_t {
  FieldNone = 0,       // end of file before the field was complete; value 0
  FieldSeparated = 1,  // value read, field did not end its line
  FieldEndsLine = 2,   // value read, field ended its line
  BlankEndsLine = 3,   // fixed width: only blanks up to a newline; value 0
  BlankField = -1,     // fixed width: full width read, all blanks; value 0
};

// Longest field text that is kept; longer tokens are consumed but cut here.
inline constexpr int kMaxFieldChars = 79;

// One character, with CR LF folded to LF. EOF as getc.
int readChar(std::FILE* stream);

// width 0: free format; width > 0: fixed-width field (at most kMaxFieldChars
// are taken, wider widths are clamped).
FieldStatus readIntField(std::FILE* stream, int width, std::int32_t* value);
FieldStatus readRealField(std::FILE* stream, int width, double* value);

// Skips lines starting with '#'; returns the first other character, which is
// consumed (the control file's "sacrificial" character). EOF as getc.
int skipCommentLines(std::FILE* stream);

// Reads up to maxChars characters, stopping after the first newline.
// 1 if a newline was consumed, else 0.
int skipRestOfLine(std::FILE* stream, int maxChars);

// Line read in the manner of fgets(buffer, size, stream): at most size - 1
// characters, through the first newline, always terminated. Returns false when
// end of file came before any character.
bool readLinePiece(std::FILE* stream, char* buffer, int size);

// Replaces every newline among the first size bytes by a terminator.
void stripNewlines(char* buffer, std::size_t size);

// 0-based position of c in the terminated text, or -1.
int indexOfChar(const char* text, char c);

// Conversions used by the readers: the longest leading number, 0 if none.
// Integers outside the 32-bit range are clamped to it.
std::int32_t convertIntText(const char* text);
double convertRealText(const char* text);
