#pragma once
// Runs the outside model programs through the system command processor and
// waits for them. Programs found in the working directory are preferred over
// those on PATH, as the original platform's command processor does.
#include <string>

// The two programs every trial runs; tests point these at stand-ins.
struct ModelPrograms {
  std::string flow = "talvemod.exe";     // MODFLOW
  std::string tracking = "mptalve.exe";  // MODPATH
};

// The word as the shell reads it back unchanged: as it is when it holds only
// plain file-name characters, else in single quotes.
std::string shellWord(const std::string& word);

// The command line for one program: "./name" when a file of that name is in
// the working directory, else "name" (found on PATH); names holding a '/' are
// taken as they are. quiet appends " >/dev/null" (the DOS " >nul").
std::string modelCommandLine(const std::string& program, bool quiet);

// Exit status from std::system's result: the program's exit code; 128 + signal
// for a program killed by a signal; -1 when no shell could be started.
int decodeCommandStatus(int systemResult);

// Flushes every output stream (so the console and the report stay in order
// with the program's own output), runs the program, waits, returns its status.
// A program that cannot be started shows as a non-zero status (127 from the
// shell for a name it cannot find). A program ended by the user's interrupt
// (SIGINT or SIGQUIT) ends the optimizer by the same signal.
int runModelProgram(const std::string& program, bool quiet);
