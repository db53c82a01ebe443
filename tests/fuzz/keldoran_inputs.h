#pragma once
// keldoran runs on fuzzed model output: a control file with targets inside a
// small grid and a clean head-save file, so that the run reaches the file
// under test.
#include <cstring>
#include <string>
#include <vector>

#include "common/binary_io.h"
#include "common/file_handle.h"
#include "common/save_record.h"
#include "fuzz_support.h"
#include "targets/keldoran_run.h"

struct KeldoranGrid {
  int rows = 1;
  int columns = 2;
  int layers = 1;
};

// The grid the control file gives: 1 to 4 layers from the choice byte, and
// the columns and rows the file's own header holds at columnsOffset (rows just
// after), kept small, so the header agrees with the grid as often as not.
inline KeldoranGrid gridFromHeader(std::uint8_t choice, const std::uint8_t* file,
                                   std::size_t fileSize, std::size_t columnsOffset) {
  KeldoranGrid g;
  g.layers = 1 + (choice & 3);
  g.columns = clampedSize(int32At(file, fileSize, columnsOffset, 2), 2, 64);
  g.rows = clampedSize(int32At(file, fileSize, columnsOffset + 4, 1), 1, 64);
  return g;
}

// Control file head: grid, node coordinates 0, 1, 2, ... and the head-save
// file name, for a steady (savedTimes 0) or transient run.
inline std::string keldoranHead(const KeldoranGrid& g, int savedTimes, const char* headFile) {
  std::string text = "keldoran v2.1 fuzz\n" + std::to_string(g.rows) + "\n" + std::to_string(g.columns) +
                     "\n" + std::to_string(g.layers) + "\n" + (savedTimes > 0 ? "0" : "1") +
                     "\n-999.0\n-888.0\n";
  if (savedTimes > 0) text += std::to_string(savedTimes) + "\n";
  text += std::string(headFile) + "\n";
  for (int r = 0; r < g.rows; ++r) text += std::to_string(r) + " ";
  text += "\n";
  for (int c = 0; c < g.columns; ++c) text += std::to_string(c) + " ";
  return text + "\n";
}

// Three steady head targets (the last a difference when there are two
// layers), the gradient through them and the counts of the later kinds.
inline std::string keldoranSteadyTargets(const KeldoranGrid& g, int budgets, int concentrations,
                                         int drawdowns) {
  const std::string last = std::to_string(g.layers);
  std::string text = "3\n";
  text += "label\nH1    0.5 0.5 1 0.0 -1.0 0 0\n";
  text += "label\nH2    0.0 0.0 " + last + " 0.0 -2.0 0 0\n";
  text += "label\nH3    1.0 0.2 1 0.0 -3.0 " + std::string(g.layers > 1 ? "1 " : "0 ") + last + "\n";
  text += "1\n" + std::to_string(budgets) + "\n" + std::to_string(concentrations) + "\n" +
          std::to_string(drawdowns) + "\n1\n1 1\n1 2 3\n";
  return text;
}

// A clean head-save file: one record per layer, all heads 1.
inline void writeCleanHeads(const char* name, const KeldoranGrid& g) {
  FileHandle out(name, "wb");
  if (!out) std::abort();
  SaveRecord header;
  std::memcpy(header.label, kHeadLabel, sizeof header.label);
  header.columns = g.columns;
  header.rows = g.rows;
  const std::vector<float> values(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.columns), 1.0f);
  for (int k = 1; k <= g.layers; ++k) {
    header.layer = k;
    writeSaveRecord(out.get(), header, values.data());
  }
}

inline void runKeldoranHere() {
  const char* const argv[] = {"keldoran", "1"};
  runKeldoran(2, argv);
}
