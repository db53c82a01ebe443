#pragma once
// One layer record of a MODFLOW head or drawdown save file: a 44-byte header
// and rows x columns 32-bit floats, little-endian, without record markers.
#include <cstdint>
#include <cstdio>

inline constexpr int kSaveHeaderBytes = 44;
inline constexpr char kHeadLabel[] = "            HEAD";
inline constexpr char kDrawdownLabel[] = "        DRAWDOWN";

struct SaveRecord {
  std::int32_t timeStep = 1;
  std::int32_t stressPeriod = 1;
  float periodTime = 0.0f;
  float totalTime = 0.0f;
  char label[16] = {};
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int32_t layer = 0;
};

// Reads a record header and checks its columns and rows against the grid.
// Outputs are stored as soon as their field is read. On a size mismatch the two
// console lines "\n **ERROR** Reading Head-Save File" and the column or row line
// are printed. True when all fields were read and the size matches.
bool readSaveRecordHeader(std::FILE* stream, int gridRows, int gridColumns, int* timeStep,
                          int* stressPeriod, double* totalTime, int* layer);

// The header of a one-off layer record that the optimizer writes (time step and
// stress period 1, both times 1.0), label blank-padded to 16 characters.
SaveRecord singleTimeHeader(const char* label, int columns, int rows, int layer);

// Writes the header (label blank-padded to 16) and rows x columns values.
bool writeSaveRecord(std::FILE* stream, const SaveRecord& header, const float* values);

// Drawdown lookup: 1 when |drawdown| at (row, column, layer) >= |limit|, else 0.
// The n-th record of the file is taken as layer n. Writes "   Drawdown = %f" to
// report when the cell is found. The caller rewinds the file before each call.
int drawdownReachesLimit(std::FILE* drawdownFile, int gridRows, int gridColumns, int gridLayers,
                         int row, int column, int layer, std::FILE* report, double limit);
