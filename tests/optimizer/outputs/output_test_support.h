#pragma once
// Decoding of the optimizer's binary outputs (capture-status and travel-time
// files) for the tests: records of a 44-byte header and rows x columns 32-bit
// floats, read back field by field.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace outputtest {

struct DecodedRecord {
  std::int32_t timeStep = 0;
  std::int32_t stressPeriod = 0;
  float periodTime = 0.0f;
  float totalTime = 0.0f;
  std::string label;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int32_t layer = 0;
  std::vector<float> values;
};

template <typename T>
T takeAt(const std::string& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Splits a file into its records, assuming every record is of rows x columns;
// a trailing piece shorter than a record is reported as a record with no
// values and label "<cut>".
inline std::vector<DecodedRecord> decodeRecords(const std::string& bytes, int rows, int columns) {
  std::vector<DecodedRecord> records;
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  const std::size_t size = 44 + 4 * cells;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    DecodedRecord r;
    if (bytes.size() - offset < size) {
      r.label = "<cut>";
      records.push_back(r);
      break;
    }
    r.timeStep = takeAt<std::int32_t>(bytes, offset);
    r.stressPeriod = takeAt<std::int32_t>(bytes, offset + 4);
    r.periodTime = takeAt<float>(bytes, offset + 8);
    r.totalTime = takeAt<float>(bytes, offset + 12);
    r.label = bytes.substr(offset + 16, 16);
    r.columns = takeAt<std::int32_t>(bytes, offset + 32);
    r.rows = takeAt<std::int32_t>(bytes, offset + 36);
    r.layer = takeAt<std::int32_t>(bytes, offset + 40);
    for (std::size_t k = 0; k < cells; ++k) r.values.push_back(takeAt<float>(bytes, offset + 44 + 4 * k));
    records.push_back(r);
    offset += size;
  }
  return records;
}

}  // namespace outputtest
