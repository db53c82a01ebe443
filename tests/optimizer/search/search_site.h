#pragma once
// A search run end to end in a fresh folder, with the stand-in model programs
// (tests/optimizer/support/standin_model.cpp) installed as talvemod.exe and
// mptalve.exe.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_text.h"

struct SearchRun {
  int exitCode = -1;
  std::string console;
  std::string report;
  std::string summary;
  std::string log;  // one line per model program run: "<program>: <status line>"
  std::string search;  // the report from the search's first line on
};

inline constexpr char kSearchStartLine[] = "\n\n=====================================================\n";

class SearchSite {
 public:
  SearchSite() {
    char pattern[] = "/tmp/talverin_search_XXXXXX";
    dir_ = mkdtemp(pattern);
    namespace fs = std::filesystem;
    for (const char* program : {"talvemod.exe", "mptalve.exe"}) {
      fs::copy_file(TALVE_BIN_DIR "/talve_standin", dir_ / program);
      fs::permissions(dir_ / program, fs::perms::owner_all);
    }
  }
  ~SearchSite() { std::filesystem::remove_all(dir_); }
  SearchSite(const SearchSite&) = delete;
  SearchSite& operator=(const SearchSite&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void write(const std::string& name, const std::string& text) const {
    writeFileText(dir_ / name, text);
  }
  std::string read(const std::string& name) const { return readFileText(dir_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // arguments: talverin's command line, already quoted for the shell.
  SearchRun run(const std::string& arguments = "") const {
    const std::string command = "cd '" + dir_.string() + "' && '" TALVE_BIN_DIR "/talverin' " +
                                arguments + " > console.txt 2>/dev/null";
    const int status = std::system(command.c_str());
    SearchRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.console = read("console.txt");
    r.report = read("talverin.out");
    r.summary = read("TalveSummary.out");
    r.log = read("standin.log");
    const std::size_t start = r.report.find(kSearchStartLine);
    if (start != std::string::npos) r.search = r.report.substr(start);
    return r;
  }

 private:
  std::filesystem::path dir_;
};

// The text up to and including the first occurrence of marker (all of text
// when it is missing, so a comparison shows what was there).
inline std::string upToAndIncluding(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  return at == std::string::npos ? text : text.substr(0, at + marker.size());
}
