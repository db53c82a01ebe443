#pragma once
// Text input as the model files are written: whole files held as lines, the
// blank/comma separated tokens of free format, fixed-width Fortran fields and
// the Fortran edit descriptors of array formats.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tflow {

// A refusal or a read error; the text already names the file and line.
struct InputError : std::runtime_error {
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void failAt(const std::string& path, int line, const std::string& message);

struct TextFile {
  std::string path;
  std::vector<std::string> lines;  // newline and trailing CR removed
  std::size_t next = 0;            // index of the next unread line
};

// Loads the file; false when it cannot be opened.
bool loadTextFile(const std::string& path, TextFile& file);
// Next line, or throws "unexpected end of file" naming what was being read.
const std::string& takeLine(TextFile& file, const char* what);
// Takes lines starting with '#' (item 0 comments) and returns how many.
int skipCommentLines(TextFile& file);
// 1-based number of the line taken last.
inline int lastLineNumber(const TextFile& file) { return static_cast<int>(file.next); }

std::string upperCase(std::string text);

// Splits a line into tokens separated by blanks, commas or tabs; a token
// starting with a quote runs to the next quote (quotes removed).
std::vector<std::string> splitTokens(const std::string& line, std::size_t start = 0);

// Numbers of a free-format token. False when the text is not a number.
bool parseIntToken(const std::string& token, int& value);
bool parseRealToken(const std::string& token, double& value);

// A formatted Fortran input field (blanks ignored, all blank reads 0). For a
// real, digits without a decimal point get an implied point d places from the
// right, and a scale factor k divides a value without exponent by 10^k.
bool parseFortranInt(const std::string& field, int& value);
bool parseFortranReal(const std::string& field, int decimals, int scale, double& value);
// Fixed field [start, start+width) of a line (past the end reads as blank).
std::string fieldText(const std::string& line, std::size_t start, std::size_t width);

// Token-by-token reading of one record with "missing trailing value is 0".
struct TokenCursor {
  std::vector<std::string> tokens;
  std::size_t next = 0;
  bool atEnd() const { return next >= tokens.size(); }
};

// One item of a Fortran format.
struct FormatItem {
  enum Kind { Int, Real, Skip, Slash, Scale, TabTo, TabLeft } kind = Skip;
  int width = 0;     // Int/Real: field width; Skip/TabTo/TabLeft: columns
  int decimals = 0;  // Real
};

struct FortranFormat {
  std::vector<FormatItem> items;  // repeat counts expanded
  std::size_t reversion = 0;      // where reading resumes on a new line
  bool hasData = false;
};

// Parses "(10F12.4)", "(20I4)", "(1X,5(E15.6))", "(1P10E12.4)" etc. False with a
// reason when the format is not one this reader knows.
bool parseFortranFormat(const std::string& text, FortranFormat& format, std::string& reason);

// Reads count values from the file with a Fortran format, starting on a new
// line; values are taken as reals, or integers when integers is set. When
// lines is given, it receives the 1-based line of each value read.
void readFormatted(TextFile& file, const FortranFormat& format, std::size_t count, double* values,
                   bool integers, const char* what, int* lines = nullptr);
// List-directed read of count values starting on a new line and running on
// over as many lines as needed; the rest of the last line is dropped.
void readListDirected(TextFile& file, std::size_t count, double* values, bool integers,
                      const char* what, int* lines = nullptr);

}  // namespace tflow
