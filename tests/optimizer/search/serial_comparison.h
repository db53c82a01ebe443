#pragma once
// Searches whose ranking trials run away from the working directory (side by
// side, or on a cluster) compared with the same search run serially: the
// Mode 1 site with six candidates, and the files a finished run leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mode1_site.h"

// Six candidates along row 5, particles scattered, so that ranking batches
// hold more trials than jobs and the choice changes from one iteration to the
// next. Lock-out on, reinjection off.
inline Control sixCandidates() {
  Control c;
  c.settings = " 1 3 4 1 1.5 0.5 1 1 100.0 0 1 1 0";
  c.candidates =
      " 6 0\n 1 1 5 1 -100 -50 -300 5.0 1.0\n 1 1 5 2 -100 -50 -300 5.0 1.0\n"
      " 1 1 5 4 -100 -50 -300 5.0 1.0\n 1 1 5 6 -100 -50 -300 5.0 1.0\n"
      " 1 1 5 8 -100 -50 -300 5.0 1.0\n 1 1 5 9 -100 -50 -300 5.0 1.0";
  c.captureCells = " 1\n 1 1 10";
  c.particles =
      " 6 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 2.0 100\n 0 0 1 1.0 100\n"
      " 0 0 1 1.0 100\n 0 0 1 1.0 1000000";
  return c;
}

inline std::string sixStandIn(const std::string& extra) {
  return standIn({"4 1 1", "6 2 1", "5 5 1", "3 8 1", "6 9 1", "1 10 1"}, extra);
}

// Every file of a finished run except the stand-in's own files (its rules may
// differ between the runs compared, and the ranking runs of a parallel search
// log into their job folders).
inline std::map<std::string, std::string> outputFiles(const SearchSite& site) {
  std::map<std::string, std::string> files;
  for (const std::filesystem::directory_entry& e :
       std::filesystem::recursive_directory_iterator(site.dir())) {
    const std::string name = std::filesystem::relative(e.path(), site.dir()).string();
    if (name == "standin.log" || name == "standin.dat") continue;
    files[name] = e.is_regular_file() ? site.read(name) : std::string("<folder>");
  }
  return files;
}

struct SearchFiles {
  SearchRun run;
  std::map<std::string, std::string> files;
};

inline SearchFiles searchWithText(const std::string& arguments, const std::string& controlText,
                                  const std::string& standInText) {
  SearchSite site;
  site.write("TALVERIN.DAT", controlText);
  site.write("standin.dat", standInText);
  SearchFiles out;
  out.run = site.run(arguments);
  out.files = outputFiles(site);
  return out;
}

inline SearchFiles searchWith(const std::string& arguments, const Control& control,
                              const std::string& standInText) {
  return searchWithText(arguments, control.text(), standInText);
}

inline void expectSameAsSerial(const SearchFiles& serial, const SearchFiles& parallel) {
  EXPECT_EQ(parallel.run.exitCode, serial.run.exitCode);
  EXPECT_EQ(parallel.run.console, serial.run.console);
  EXPECT_EQ(parallel.run.report, serial.run.report);
  EXPECT_EQ(parallel.run.summary, serial.run.summary);
  std::set<std::string> serialNames;
  std::set<std::string> parallelNames;
  for (const auto& [name, text] : serial.files) serialNames.insert(name);
  for (const auto& [name, text] : parallel.files) parallelNames.insert(name);
  EXPECT_EQ(parallelNames, serialNames);  // no job folder left, nothing extra
  for (const auto& [name, text] : serial.files) {
    const auto it = parallel.files.find(name);
    if (it != parallel.files.end()) {
      EXPECT_TRUE(it->second == text) << name << " differs";
    }
  }
}

// Pairs of [start, end] times that the stand-in logged (timelog) and that
// overlap; the log is removed.
inline int overlappingRuns(const std::filesystem::path& timeLog) {
  std::vector<std::pair<long long, long long>> spans;
  {
    std::ifstream in(timeLog);
    long long start = 0;
    long long end = 0;
    while (in >> start >> end) spans.emplace_back(start, end);
  }
  std::filesystem::remove(timeLog);
  int overlaps = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (std::size_t j = i + 1; j < spans.size(); ++j) {
      if (spans[i].first < spans[j].second && spans[j].first < spans[i].second) ++overlaps;
    }
  }
  return overlaps;
}
