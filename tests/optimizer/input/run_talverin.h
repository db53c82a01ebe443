#pragma once
// Runs the built talverin in a fresh folder and collects what it leaves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/file_text.h"

struct TalverinRun {
  std::string console;
  std::string report;
  std::string summary;
  int exitCode = -1;
  bool debugCreated = false;
};

// controlName empty: no control file at all.
inline TalverinRun runTalverin(const std::string& controlText,
                               const std::string& controlName = "TALVERIN.DAT") {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/talverin_setup_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  if (!controlName.empty()) writeFileText(dir / controlName, controlText);
  // Model programs that leave no output: a control file that passes set-up
  // starts the search, whose first trial then stops on the missing endpoint.
  for (const char* program : {"talvemod.exe", "mptalve.exe"}) {
    writeFileText(dir / program, "#!/bin/sh\nexit 0\n");
    fs::permissions(dir / program, fs::perms::owner_all);
  }
  const std::string command =
      "cd '" + dir.string() + "' && '" TALVE_BIN_DIR "/talverin' > console.txt";
  const int status = std::system(command.c_str());
  TalverinRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.console = readFileText(dir / "console.txt");
  run.report = readFileText(dir / "talverin.out");
  run.summary = readFileText(dir / "TalveSummary.out");
  run.debugCreated = fs::exists(dir / "debug.out") && fs::file_size(dir / "debug.out") == 0;
  fs::remove_all(dir);
  return run;
}

// The boxed banner in code page 437 bytes, as each line starts: newline, blank.
// The search's first report line, which follows the set-up echo.
inline constexpr char kSearchStart[] = "\n\n=====================================================\n";

// text begins with prefix; what follows is nothing, the search's start, or
// (Mode 2) the listing of the pattern sites or the message that there are none.
inline bool isSetupThenSearch(const std::string& text, const std::string& prefix) {
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = text.substr(prefix.size());
  for (const char* next : {kSearchStart, "\n Mode 2 well pattern location",
                           "\n No legal sites found for well patterns!"}) {
    if (rest.rfind(next, 0) == 0) return true;
  }
  return rest.empty();
}

inline std::string bannerLines() {
  const std::string bars(41, '\xCD');
  return "\n \xC9" + bars + "\xBB" + "\n \xBA        TALVERIN --- Version 2.5         \xBA" +
         "\n \xC8" + bars + "\xBC";
}
