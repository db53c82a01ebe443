#pragma once
// Runs the built talverin in a fresh folder and collects what it leaves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct TalverinRun {
  std::string console;
  std::string report;
  std::string summary;
  int exitCode = -1;
  bool debugCreated = false;
};

inline std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeWhole(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// controlName empty: no control file at all.
inline TalverinRun runTalverin(const std::string& controlText,
                               const std::string& controlName = "TALVERIN.DAT") {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/talverin_setup_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  if (!controlName.empty()) writeWhole(dir / controlName, controlText);
  const std::string command =
      "cd '" + dir.string() + "' && '" TALVE_BIN_DIR "/talverin' > console.txt";
  const int status = std::system(command.c_str());
  TalverinRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.console = readWhole(dir / "console.txt");
  run.report = readWhole(dir / "talverin.out");
  run.summary = readWhole(dir / "TalveSummary.out");
  run.debugCreated = fs::exists(dir / "debug.out") && fs::file_size(dir / "debug.out") == 0;
  fs::remove_all(dir);
  return run;
}

// The boxed banner in code page 437 bytes, as each line starts: newline, blank.
inline std::string bannerLines() {
  const std::string bars(41, '\xCD');
  return "\n \xC9" + bars + "\xBB" + "\n \xBA        TALVERIN --- Version 2.5         \xBA" +
         "\n \xC8" + bars + "\xBC";
}
