#include "common/save_record.h"

#include <cmath>

#include "common/binary_io.h"

bool readSaveRecordHeader(std::FILE* stream, int gridRows, int gridColumns, int* timeStep,
                          int* stressPeriod, double* totalTime, int* layer) {
  std::int32_t i = 0;
  float f = 0.0f;
  char label[16];
  if (!readInt32(stream, &i)) return false;
  *timeStep = i;
  if (!readInt32(stream, &i)) return false;
  *stressPeriod = i;
  if (!readFloat32(stream, &f)) return false;  // time within the period: not used
  if (!readFloat32(stream, &f)) return false;
  *totalTime = static_cast<double>(f);
  if (!readBytes(stream, label, sizeof label)) return false;
  if (!readInt32(stream, &i)) return false;
  if (i != gridColumns) {
    std::printf("\n **ERROR** Reading Head-Save File");
    std::printf("\n    Number of columns (%d) does not match design", i);
    return false;
  }
  if (!readInt32(stream, &i)) return false;
  if (i != gridRows) {
    std::printf("\n **ERROR** Reading Head-Save File");
    std::printf("\n    Number of rows (%d) does not match design", i);
    return false;
  }
  if (!readInt32(stream, &i)) return false;
  *layer = i;
  return true;
}

bool writeSaveRecord(std::FILE* stream, const SaveRecord& header, const float* values) {
  const std::size_t count =
      static_cast<std::size_t>(header.rows < 0 ? 0 : header.rows) *
      static_cast<std::size_t>(header.columns < 0 ? 0 : header.columns);
  char label[17] = {};
  for (int k = 0; k < 16 && header.label[k] != '\0'; ++k) label[k] = header.label[k];
  return writeInt32(stream, header.timeStep) && writeInt32(stream, header.stressPeriod) &&
         writeFloat32(stream, header.periodTime) && writeFloat32(stream, header.totalTime) &&
         writeText(stream, label, 16) && writeInt32(stream, header.columns) &&
         writeInt32(stream, header.rows) && writeInt32(stream, header.layer) &&
         writeFloat32Array(stream, values, count);
}

SaveRecord singleTimeHeader(const char* label, int columns, int rows, int layer) {
  SaveRecord header;
  header.timeStep = 1;
  header.stressPeriod = 1;
  header.periodTime = 1.0f;
  header.totalTime = 1.0f;
  bool ended = false;
  for (int k = 0; k < 16; ++k) {
    ended = ended || label[k] == '\0';
    header.label[k] = ended ? ' ' : label[k];
  }
  header.columns = columns;
  header.rows = rows;
  header.layer = layer;
  return header;
}

int drawdownReachesLimit(std::FILE* drawdownFile, int gridRows, int gridColumns, int gridLayers,
                         int row, int column, int layer, std::FILE* report, double limit) {
  if (gridLayers < 1) return 0;
  for (int n = 1; n <= gridLayers; ++n) {
    int timeStep = 0, stressPeriod = 0, recordLayer = 0;
    double totalTime = 0.0;
    if (!readSaveRecordHeader(drawdownFile, gridRows, gridColumns, &timeStep, &stressPeriod,
                              &totalTime, &recordLayer))
      return 0;
    for (int r = 1; r <= gridRows; ++r) {
      for (int c = 1; c <= gridColumns; ++c) {
        float value = 0.0f;
        if (!readFloat32(drawdownFile, &value)) return 0;
        if (n == layer && r == row && c == column) {
          const double drawdown = static_cast<double>(value);
          std::fprintf(report, "   Drawdown = %f", drawdown);
          return std::fabs(drawdown) >= std::fabs(limit) ? 1 : 0;
        }
      }
    }
  }
  return 0;
}
