#include "targets/model_output.h"

#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "common/binary_io.h"
#include "common/budget_file.h"
#include "common/save_record.h"
#include "targets/interpolation.h"

namespace {

std::size_t layerCells(const TargetSettings& settings) {
  return static_cast<std::size_t>(settings.rows) * static_cast<std::size_t>(settings.columns);
}

bool readLayerValues(std::FILE* file, const TargetSettings& settings, TargetGrid& grid) {
  return readFloat32Array(file, grid.layerValues.data(), layerCells(settings));
}

// A full-form budget record is laid out in the control file's grid whichever
// column and row counts its header holds: passing one over takes the same
// size as reading it.
bool skipFullBudgetRecord(std::FILE* file, const TargetSettings& settings,
                          const BudgetHeader& header) {
  const long layerBytes = 4 * static_cast<long>(layerCells(settings));
  for (int layer = 1; layer <= header.layers; ++layer) {
    if (layerBytes == 0) break;
    // fseek past the end does not fail: read the layer's last byte.
    if (std::fseek(file, layerBytes - 1, SEEK_CUR) != 0 || std::fgetc(file) == EOF) return false;
  }
  return true;
}

}  // namespace

bool processLayerRecord(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                        TargetTable& table, int step) {
  int timeStep = 0;
  int stressPeriod = 0;
  double totalTime = 0.0;
  int layer = 0;
  if (!readSaveRecordHeader(file, settings.rows, settings.columns, &timeStep, &stressPeriod,
                            &totalTime, &layer)) {
    return false;
  }
  if (!readLayerValues(file, settings, grid)) return false;
  const SeriesKind kind = settings.steadyState != 0 ? SeriesKind::SteadyState : SeriesKind::Transient;
  recordLayer(settings, grid, table, kind, layer, totalTime, step);
  return !(settings.steadyState != 0 && layer == settings.layers);
}

bool readUcnHeader(std::FILE* file, const TargetSettings& settings, int* layer, double* time) {
  std::int32_t transportStep = 0;
  std::int32_t timeStep = 0;
  std::int32_t stressPeriod = 0;
  float recordTime = 0.0f;
  char text[16];
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int32_t layerNumber = 0;
  if (!readInt32(file, &transportStep) || !readInt32(file, &timeStep) ||
      !readInt32(file, &stressPeriod) || !readFloat32(file, &recordTime) ||
      !readBytes(file, text, sizeof text) || !readInt32(file, &columns)) {
    return false;
  }
  *time = recordTime;
  if (columns != settings.columns) {
    std::fputs("\n **ERROR** Reading UCN File", stdout);
    std::printf("\n    Number of columns (%d) does not match design", columns);
    return false;
  }
  if (!readInt32(file, &rows)) return false;
  if (rows != settings.rows) {
    std::fputs("\n **ERROR** Reading UCN File", stdout);
    std::printf("\n    Number of rows (%d) does not match design", rows);
    return false;
  }
  if (!readInt32(file, &layerNumber)) return false;
  *layer = layerNumber;
  return true;
}

bool processConcentrationRecord(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                                TargetTable& table, int step) {
  int layer = 0;
  double time = 0.0;
  if (settings.ucnHeader != 0) {
    if (!readUcnHeader(file, settings, &layer, &time)) return false;
  } else {
    int timeStep = 0;
    int stressPeriod = 0;
    if (!readSaveRecordHeader(file, settings.rows, settings.columns, &timeStep, &stressPeriod,
                              &time, &layer)) {
      return false;
    }
  }
  if (!readLayerValues(file, settings, grid)) return false;
  recordLayer(settings, grid, table, SeriesKind::Concentration, layer, time, step);
  return true;
}

void readSteadyStateFile(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                         TargetTable& table) {
  for (int attempt = 1; attempt <= settings.layers; ++attempt) {
    if (!processLayerRecord(file, settings, grid, table, 0)) {
      if (attempt < settings.layers) {
        std::fputs("\n\n ** WARNING ** Not all layers found in headsave file!", stdout);
      }
      return;
    }
  }
}

int readSeriesFile(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                   TargetTable& table, bool concentration, int seriesLength, const char* fileKind) {
  int step = 0;
  for (;;) {
    if (step >= seriesLength) {
      // The series are full: whatever follows cannot be recorded.
      if (std::fgetc(file) != EOF) {
        std::printf(
            "\n\n ** WARNING ** %s holds more than %d saved times; only the first %d are used",
            fileKind, seriesLength, seriesLength);
      }
      return step;
    }
    for (int attempt = 0; attempt < settings.layers; ++attempt) {
      const bool ok = concentration ? processConcentrationRecord(file, settings, grid, table, step)
                                    : processLayerRecord(file, settings, grid, table, step);
      if (!ok) return step;
    }
    ++step;
  }
}

double sumBudgetTerm(std::FILE* file, const TargetSettings& settings, const BudgetTarget& budget,
                     TargetGrid& grid) {
  double sum = 0.0;
  int counter = 0;
  std::int32_t previousStep = 0;
  std::int32_t previousPeriod = 0;
  std::vector<float> cells;
  for (;;) {
    BudgetHeader header;
    if (!readBudgetHeader(file, header)) return sum;
    if (header.timeStep != previousStep || header.stressPeriod != previousPeriod) {
      ++counter;
      previousStep = header.timeStep;
      previousPeriod = header.stressPeriod;
    }
    const std::string_view term(header.text, std::strlen(header.text));
    const bool sought = counter == budget.timeStep && term.find(budget.label) != std::string_view::npos;
    if (!sought) {
      const bool skipped = header.layers >= 0 ? skipFullBudgetRecord(file, settings, header)
                                              : skipBudgetData(file, header);
      if (!skipped) return sum;
      continue;
    }
    if (header.method == 0 && header.layers > 0) {
      // Full form: layer by layer in the grid's size, so a record cut short
      // still gives the layers read before the end.
      const std::size_t columns = static_cast<std::size_t>(settings.columns);
      for (int layer = 1; layer <= header.layers; ++layer) {
        if (!readLayerValues(file, settings, grid)) return sum;
        for (std::size_t k = 0; k < budget.cellRows.size(); ++k) {
          if (budget.cellLayers[k] != layer) continue;
          const std::size_t r = static_cast<std::size_t>(budget.cellRows[k]) - 1;
          const std::size_t c = static_cast<std::size_t>(budget.cellColumns[k]) - 1;
          sum += grid.layerValues[r * columns + c];
        }
      }
      return sum;
    }
    // Compact form: expanded to the full array of the record's own size.
    try {
      if (!readBudgetData(file, header, cells)) return sum;
    } catch (const std::exception&) {
      return sum;  // a size no memory holds: the record cannot be read
    }
    const std::size_t rows = static_cast<std::size_t>(header.rows > 0 ? header.rows : 0);
    const std::size_t columns = static_cast<std::size_t>(header.columns > 0 ? header.columns : 0);
    const std::size_t layers =
        static_cast<std::size_t>(header.layers < 0 ? -static_cast<long>(header.layers) : header.layers);
    for (std::size_t k = 0; k < budget.cellRows.size(); ++k) {
      const std::size_t r = static_cast<std::size_t>(budget.cellRows[k]);
      const std::size_t c = static_cast<std::size_t>(budget.cellColumns[k]);
      const std::size_t l = static_cast<std::size_t>(budget.cellLayers[k]);
      if (r > rows || c > columns || l > layers) continue;
      const std::size_t index = ((l - 1) * rows + (r - 1)) * columns + (c - 1);
      if (index < cells.size()) sum += cells[index];
    }
    return sum;
  }
}
