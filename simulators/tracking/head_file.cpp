// Last saved heads of each layer, for saturated thickness and dry cells.
#include <cmath>
#include <cstring>
#include <limits>

#include "common/binary_io.h"
#include "common/file_handle.h"
#include "common/save_record.h"
#include "simulators/tracking/tracking_model.h"

bool readLastHeads(const std::string& headPath, int layers, int rows, int columns,
                   std::vector<float>& heads, std::string& error) {
  FileHandle file(headPath.c_str(), "rb");
  if (!file) {
    error = "cannot open head file " + headPath;
    return false;
  }
  const std::size_t perLayer = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  heads.assign(perLayer * static_cast<std::size_t>(layers), std::numeric_limits<float>::quiet_NaN());
  int records = 0;
  for (;;) {
    const int c = std::getc(file.get());
    if (c == EOF) break;
    std::ungetc(c, file.get());
    // The label tells heads from drawdowns; the header reader does not return it.
    const long start = std::ftell(file.get());
    char label[16] = {};
    if (start < 0 || std::fseek(file.get(), start + 16, SEEK_SET) != 0 ||
        !readBytes(file.get(), label, sizeof label) || std::fseek(file.get(), start, SEEK_SET) != 0) {
      error = "head file " + headPath + ": record " + std::to_string(records + 1) + " is truncated";
      return false;
    }
    int timeStep = 0;
    int stressPeriod = 0;
    double totalTime = 0.0;
    int layer = 0;
    if (!readSaveRecordHeader(file.get(), rows, columns, &timeStep, &stressPeriod, &totalTime, &layer)) {
      error = "head file " + headPath + ": record " + std::to_string(records + 1) +
              " has a truncated header or is not for a grid of " + std::to_string(rows) +
              " rows and " + std::to_string(columns) + " columns";
      return false;
    }
    if (std::memcmp(label, kDrawdownLabel, sizeof label) == 0) {
      error = "head file " + headPath + " holds drawdowns, not heads";
      return false;
    }
    if (layer < 1 || layer > layers) {
      error = "head file " + headPath + ": record " + std::to_string(records + 1) + " is for layer " +
              std::to_string(layer) + ", the model has " + std::to_string(layers) + " layers";
      return false;
    }
    float* target = heads.data() + static_cast<std::size_t>(layer - 1) * perLayer;
    if (!readFloat32Array(file.get(), target, perLayer)) {
      error = "head file " + headPath + ": layer " + std::to_string(layer) + " is truncated";
      return false;
    }
    ++records;
  }
  if (records == 0) {
    error = "head file " + headPath + " holds no head records";
    return false;
  }
  return true;
}
