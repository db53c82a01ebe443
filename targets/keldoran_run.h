#pragma once
// One run of keldoran in the current directory: banner, control file, model
// output, results file. Returns the exit status.
int runKeldoran(int argc, const char* const* argv);

// The realization argument: leading blanks, a sign and decimal digits, up to
// the first other character; no digits give 0. Clamped to the int range.
int parseRealization(const char* text);
