#pragma once
// Whole-run support for the keldoran tests: a fresh folder per run, binary
// model output written field by field, and the built program run in it.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/binary_io.h"
#include "common/file_handle.h"
#include "common/save_record.h"
#include "support/file_text.h"

namespace keldoran_test {

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/keldoran_run_XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made != nullptr ? made : "";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

inline bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

struct RunResult {
  int status = -1;
  std::string console;
};

// Runs keldoran in dir with the given argument text; standard output captured.
inline RunResult runKeldoranIn(const TempDir& dir, const std::string& args = "") {
  const std::string command = "cd '" + dir.path +
                              "' && ASAN_OPTIONS=allocator_may_return_null=1 '" TALVE_BIN_DIR
                              "/keldoran'" +
                              (args.empty() ? "" : " " + args) + " > console.txt";
  const int rc = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  result.console = readFileText(dir.file("console.txt"));
  return result;
}

// The three boxed banner lines every run starts with.
inline std::string banner() {
  return "\n \xC9" + std::string(41, '\xCD') + "\xBB" +
         "\n \xBA        KELDORAN --- Version 2.2         \xBA" + "\n \xC8" +
         std::string(41, '\xCD') + "\xBC";
}

// Test grid: 3 rows x 4 columns; x of columns 1..4 and y of rows 1..3.
inline constexpr int kRows = 3;
inline constexpr int kColumns = 4;
inline constexpr double kX[kColumns] = {0, 10, 20, 40};
inline constexpr double kY[kRows] = {15, 5, 0};
inline constexpr char kGridLines[] = "0 5 15\n0 10 20 40\n";

using CellValue = std::function<double(int layer, int row, int column, double time)>;

inline std::vector<float> layerArray(const CellValue& value, int layer, double time,
                                     int rows = kRows, int columns = kColumns) {
  std::vector<float> values;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      values.push_back(static_cast<float>(value(layer, r, c, time)));
    }
  }
  return values;
}

struct LayerRecord {
  int layer = 1;
  double time = 1.0;
  int columns = kColumns;
  int rows = kRows;
};

// Head-save style records (44-byte header) with the given label.
inline void writeSaveFile(const std::string& path, const char* label,
                          const std::vector<LayerRecord>& records, const CellValue& value,
                          long cutBytes = 0) {
  {
    FileHandle out(path.c_str(), "wb");
    for (const LayerRecord& r : records) {
      SaveRecord header;
      header.timeStep = 1;
      header.stressPeriod = 1;
      header.periodTime = static_cast<float>(r.time);
      header.totalTime = static_cast<float>(r.time);
      std::memset(header.label, ' ', sizeof header.label);
      std::memcpy(header.label, label, std::min(std::strlen(label), sizeof header.label));
      header.columns = r.columns;
      header.rows = r.rows;
      header.layer = r.layer;
      const std::vector<float> values = layerArray(value, r.layer, r.time, r.rows, r.columns);
      writeSaveRecord(out.get(), header, values.data());
    }
  }
  if (cutBytes > 0) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - static_cast<std::uintmax_t>(cutBytes));
  }
}

// MT3D UCN records: transport step, time step, stress period, time, text,
// columns, rows, layer, values.
inline void writeUcnFile(const std::string& path, const std::vector<LayerRecord>& records,
                         const CellValue& value) {
  FileHandle out(path.c_str(), "wb");
  int transportStep = 0;
  for (const LayerRecord& r : records) {
    writeInt32(out.get(), ++transportStep);
    writeInt32(out.get(), 1);
    writeInt32(out.get(), 1);
    writeFloat32(out.get(), static_cast<float>(r.time));
    writeText(out.get(), "CONCENTRATION", 16);
    writeInt32(out.get(), r.columns);
    writeInt32(out.get(), r.rows);
    writeInt32(out.get(), r.layer);
    const std::vector<float> values = layerArray(value, r.layer, r.time, r.rows, r.columns);
    writeFloat32Array(out.get(), values.data(), values.size());
  }
}

// Records for the given layers at each of the given times.
inline std::vector<LayerRecord> groups(const std::vector<double>& times, int layers) {
  std::vector<LayerRecord> records;
  for (double t : times) {
    for (int l = 1; l <= layers; ++l) records.push_back({l, t, kColumns, kRows});
  }
  return records;
}

}  // namespace keldoran_test
