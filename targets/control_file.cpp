#include "targets/control_file.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "common/field_io.h"

namespace {

int readInt(std::FILE* f) {
  std::int32_t value = 0;
  readIntField(f, 0, &value);
  return value;
}

double readReal(std::FILE* f) {
  double value = 0.0;
  readRealField(f, 0, &value);
  return value;
}

// A line read of at most maxChars characters, kept as read (newline included).
std::string readLine(std::FILE* f, int maxChars) {
  std::vector<char> buffer(static_cast<std::size_t>(maxChars) + 1, '\0');
  readLinePiece(f, buffer.data(), maxChars + 1);
  return std::string(buffer.data());
}

// A file name or label: a line read with its newline removed.
std::string readNameLine(std::FILE* f, int maxChars) {
  std::vector<char> buffer(static_cast<std::size_t>(maxChars) + 1, '\0');
  readLinePiece(f, buffer.data(), maxChars + 1);
  stripNewlines(buffer.data(), buffer.size());
  return std::string(buffer.data());
}

// Memory is promised freely and only fails when it is touched, so a request
// larger than the machine's memory is refused before it is made.
bool fitsInMemory(double bytes) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return true;
  return bytes <= static_cast<double>(pages) * static_cast<double>(pageSize);
}

// Bytes of a target table with series of the given length per target.
double tableBytes(int count, int seriesLength, int seriesPerTarget) {
  return static_cast<double>(count) *
         (static_cast<double>(sizeof(Target)) + 8.0 * seriesPerTarget * seriesLength);
}

std::optional<int> allocationError(const char* message) {
  std::fputs(message, stdout);
  return 1;
}

// Values of every target, saved time after saved time: a record's entries lie
// in one row of the store.
bool allocateValues(SeriesStore& store, std::vector<Target>& targets, int length) {
  const std::size_t perTarget = static_cast<std::size_t>(length > 0 ? length : 0);
  if (!store.allocate(perTarget * targets.size())) return false;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    targets[k].values = SeriesView{store.data + k, targets.size(), perTarget};
  }
  return true;
}

// Saved times: every target of one layer is given its times by the same
// records, so the targets of a layer share one row.
bool allocateTimes(SeriesStore& store, std::vector<Target>& targets, int length) {
  const std::size_t perLayer = static_cast<std::size_t>(length > 0 ? length : 0);
  std::map<int, std::size_t> rowOfLayer;
  for (const Target& target : targets) rowOfLayer.emplace(target.layer, rowOfLayer.size());
  if (!store.allocate(perLayer * rowOfLayer.size())) return false;
  for (Target& target : targets) {
    target.times = SeriesView{store.data + rowOfLayer[target.layer] * perLayer, 1, perLayer};
  }
  return true;
}

// Second-layer values, which only difference targets ever receive.
bool allocateSecondValues(SeriesStore& store, std::vector<Target>& targets, int length) {
  const std::size_t perTarget = static_cast<std::size_t>(length > 0 ? length : 0);
  std::size_t differences = 0;
  for (const Target& target : targets) differences += target.isDifference != 0 ? 1 : 0;
  if (!store.allocate(perTarget * differences)) return false;
  std::size_t column = 0;
  for (Target& target : targets) {
    if (target.isDifference == 0) continue;
    target.secondValues = SeriesView{store.data + column++, differences, perTarget};
  }
  return true;
}

template <typename T>
bool allocateTable(std::vector<T>& table, int count) {
  try {
    table.clear();
    table.shrink_to_fit();
    table.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

std::optional<int> checkAscending(const std::vector<double>& coords, int count, const char* what) {
  for (int k = 0; k < count; ++k) {
    const double here = coords[static_cast<std::size_t>(k)];
    if (!std::isfinite(here)) {
      std::printf("\n ** ERROR ** %s coordinate %d in keldoran.dat is not a finite number (%f)", what,
                  k + 1, here);
      return 2;
    }
  }
  for (int k = 1; k < count; ++k) {
    const double before = coords[static_cast<std::size_t>(k - 1)];
    const double here = coords[static_cast<std::size_t>(k)];
    if (!(here > before)) {
      std::printf(
          "\n ** ERROR ** %s coordinates in keldoran.dat must ascend strictly: coordinate %d "
          "(%f) follows %f",
          what, k + 1, here, before);
      return 2;
    }
  }
  return std::nullopt;
}

// A target's place can only be wrong when x or y is not a finite number or
// its layer (or the second layer of a head difference) is not in the grid:
// such a target would silently get 0. what names it, e.g. "Head target 3".
std::optional<int> checkTargetPlace(const TargetSettings& settings, const std::string& what, double x,
                                    double y, int layer, int isDifference, int secondLayer) {
  const double coordinates[2] = {x, y};
  for (int c = 0; c < 2; ++c) {
    if (!std::isfinite(coordinates[c])) {
      std::printf("\n ** ERROR ** %s in keldoran.dat: its %c coordinate (%f) is not a finite number",
                  what.c_str(), c == 0 ? 'x' : 'y', coordinates[c]);
      return 2;
    }
  }
  if (layer < 1 || layer > settings.layers) {
    std::printf("\n ** ERROR ** %s in keldoran.dat lies in layer %d; layers are numbered 1 to %d",
                what.c_str(), layer, settings.layers);
    return 2;
  }
  if (isDifference != 0 && (secondLayer < 1 || secondLayer > settings.layers)) {
    std::printf(
        "\n ** ERROR ** %s in keldoran.dat takes its head difference from layer %d; layers are "
        "numbered 1 to %d",
        what.c_str(), secondLayer, settings.layers);
    return 2;
  }
  return std::nullopt;
}

std::optional<int> checkTargetPlaces(const TargetSettings& settings, const char* kind,
                                     const std::vector<Target>& targets) {
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const Target& t = targets[k];
    const std::string what = std::string(kind) + " target " + std::to_string(k + 1);
    if (auto stop = checkTargetPlace(settings, what, t.x, t.y, t.layer, t.isDifference, t.secondLayer))
      return stop;
  }
  return std::nullopt;
}

// Head and drawdown targets in steady state: label, name, x, y, layer,
// observed, then the substitute and the difference items when the header has them.
void readSteadyTargets(std::FILE* f, const TargetSettings& settings, bool differences,
                       std::vector<Target>& targets) {
  for (Target& target : targets) {
    readLine(f, 20);
    target.name = readLine(f, 6);
    target.x = readReal(f);
    target.y = readReal(f);
    target.layer = readInt(f);
    target.observed = readReal(f);
    if (settings.hasSubstitutes) target.substitute = readReal(f);
    if (differences) {
      target.isDifference = readInt(f);
      target.secondLayer = readInt(f);
    }
  }
}

// Transient location records, each followed by its observation records.
std::optional<int> readTransientTargets(std::FILE* f, const TargetSettings& settings,
                                        bool differences, int locations, const char* kind,
                                        std::vector<Target>& targets) {
  std::size_t next = 0;
  for (int location = 1; location <= locations; ++location) {
    readLine(f, 20);
    const double x = readReal(f);
    const double y = readReal(f);
    const int layer = readInt(f);
    const int count = readInt(f);
    const double substitute = settings.hasSubstitutes ? readReal(f) : 0.0;
    int isDifference = 0;
    int secondLayer = 0;
    if (differences) {
      isDifference = readInt(f);
      secondLayer = readInt(f);
    }
    if (count > 0) {
      std::string what = kind;
      what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
      what += " target location " + std::to_string(location);
      if (auto stop = checkTargetPlace(settings, what, x, y, layer, isDifference, secondLayer)) return stop;
    }
    if (count > 0 && static_cast<std::size_t>(count) > targets.size() - next) {
      std::printf(
          "\n ** ERROR ** Observation counts of the %s target locations add up to more than the "
          "%d %s targets declared (location %d)",
          kind, static_cast<int>(targets.size()), kind, location);
      return 2;
    }
    for (int k = 0; k < count; ++k) {
      Target& target = targets[next++];
      target.x = x;
      target.y = y;
      target.layer = layer;
      target.substitute = substitute;
      target.isDifference = isDifference;
      target.secondLayer = secondLayer;
      target.name = readLine(f, 6);
      target.time = readReal(f);
      target.observed = readReal(f);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> readControlHead(std::FILE* control, TargetSettings& settings, TargetGrid& grid,
                                   TargetTable& heads,
                                   std::vector<GradientTarget>& gradients) {
  const std::string header = readLine(control, 99);
  if (header.find("keldoran") == std::string::npos) {
    std::fputs("\n ** ERROR ** Not a valid keldoran data file", stdout);
    return 2;
  }
  settings.hasSubstitutes = header.find("keldoran v2") != std::string::npos;
  settings.hasDifferences = header.find("keldoran v2.1") != std::string::npos;

  settings.rows = readInt(control);
  settings.columns = readInt(control);
  settings.layers = readInt(control);
  settings.steadyState = readInt(control);
  settings.noFlowValue = readReal(control);
  settings.dryValue = readReal(control);
  if (settings.steadyState == 0) settings.savedTimes = readInt(control);
  settings.headSaveFile = readNameLine(control, 49);

  // The interpolation needs a bracket of two nodes in x, and a save file is
  // read in groups of at least one layer.
  if (settings.rows < 1) {
    std::printf("\n ** ERROR ** Number of rows (%d) in keldoran.dat must be at least 1",
                settings.rows);
    return 2;
  }
  if (settings.columns < 2) {
    std::printf("\n ** ERROR ** Number of columns (%d) in keldoran.dat must be at least 2",
                settings.columns);
    return 2;
  }
  if (settings.layers < 1) {
    std::printf("\n ** ERROR ** Number of layers (%d) in keldoran.dat must be at least 1",
                settings.layers);
    return 2;
  }
  if (settings.savedTimes < 0) settings.savedTimes = 0;

  const std::size_t cells =
      static_cast<std::size_t>(settings.rows) * static_cast<std::size_t>(settings.columns);
  const double gridBytes = 8.0 * (settings.rows + 2.0) + 8.0 * (settings.columns + 2.0) +
                           static_cast<double>(sizeof(float)) * static_cast<double>(cells);
  if (!fitsInMemory(gridBytes)) {
    return allocationError("\nMemory allocation error (grid), read aborted");
  }
  try {
    grid.layerValues.assign(cells, 0.0f);
    grid.rowCoordinates.assign(static_cast<std::size_t>(settings.rows) + 2, 0.0);
    grid.columnCoordinates.assign(static_cast<std::size_t>(settings.columns) + 2, 0.0);
  } catch (const std::exception&) {
    return allocationError("\nMemory allocation error (grid), read aborted");
  }

  for (int k = 0; k < settings.rows; ++k) grid.rowCoordinates[static_cast<std::size_t>(k)] = readReal(control);
  for (int k = 0; k < settings.columns; ++k) {
    grid.columnCoordinates[static_cast<std::size_t>(k)] = readReal(control);
  }
  if (auto stop = checkAscending(grid.rowCoordinates, settings.rows, "Row")) return stop;
  if (auto stop = checkAscending(grid.columnCoordinates, settings.columns, "Column")) return stop;

  settings.locationCount = readInt(control);
  settings.headTargetCount =
      settings.steadyState != 0 ? settings.locationCount : readInt(control);
  if (settings.headTargetCount < 0) settings.headTargetCount = 0;

  if (settings.headTargetCount > 0) {
    if (!fitsInMemory(tableBytes(settings.headTargetCount, 0, 0)) ||
        !allocateTable(heads.targets, settings.headTargetCount)) {
      return allocationError("\n\n ***** Memory Allocation error for Targets 1");
    }
    if (settings.steadyState == 0) {
      if (!fitsInMemory(tableBytes(settings.headTargetCount, settings.savedTimes, 3))) {
        return allocationError("\n\n ***** Memory Allocation error for Targets 2");
      }
      if (!allocateValues(heads.valuesStore, heads.targets, settings.savedTimes)) {
        return allocationError("\n\n ***** Memory Allocation error for Targets 3");
      }
      if (auto stop = readTransientTargets(control, settings, settings.hasDifferences,
                                           settings.locationCount, "head", heads.targets)) {
        return stop;
      }
      // Their sizes depend on the layers and difference flags just read.
      if (!allocateTimes(heads.timesStore, heads.targets, settings.savedTimes)) {
        return allocationError("\n\n ***** Memory Allocation error for Targets 2");
      }
      if (!allocateSecondValues(heads.secondValuesStore, heads.targets, settings.savedTimes)) {
        return allocationError("\n\n ***** Memory Allocation error for Targets 3b");
      }
    } else {
      readSteadyTargets(control, settings, settings.hasDifferences, heads.targets);
      if (auto stop = checkTargetPlaces(settings, "Head", heads.targets)) return stop;
    }
  }

  settings.gradientCount = readInt(control);
  settings.budgetCount = readInt(control);
  settings.concentrationCount = readInt(control);
  settings.drawdownCount = readInt(control);
  settings.writeHeads = readInt(control);
  if (settings.gradientCount > 0) {
    settings.writeMagnitude = readInt(control);
    settings.writeDirection = readInt(control);
    if (!fitsInMemory(static_cast<double>(sizeof(GradientTarget)) * settings.gradientCount) ||
        !allocateTable(gradients, settings.gradientCount)) {
      return allocationError("\n\n ***** Memory Allocation error for Gradient Targets");
    }
    for (GradientTarget& gradient : gradients) {
      for (int& head : gradient.heads) head = readInt(control);
    }
    if (settings.steadyState == 0) {
      std::fputs("\n *** Error *** Gradient Targets Only Work in Steady-state!", stdout);
      std::fputs(" *** Number of Gradient Targets Reset to Zero\n", stdout);
      settings.gradientCount = 0;
      gradients.clear();
    }
  } else {
    settings.gradientCount = 0;
  }
  if (settings.budgetCount < 0) settings.budgetCount = 0;
  if (settings.concentrationCount < 0) settings.concentrationCount = 0;
  if (settings.drawdownCount < 0) settings.drawdownCount = 0;
  return std::nullopt;
}

std::optional<int> checkGradientTargets(const TargetSettings& settings,
                                        const std::vector<GradientTarget>& gradients) {
  for (std::size_t g = 0; g < gradients.size(); ++g) {
    for (const int head : gradients[g].heads) {
      if (head < 1 || head > settings.headTargetCount) {
        std::printf(
            "\n ** ERROR ** Gradient target %d names head target %d; head targets are "
            "numbered 1 to %d",
            static_cast<int>(g) + 1, head, settings.headTargetCount);
        return 2;
      }
    }
  }
  return std::nullopt;
}

std::optional<int> readDrawdownBlock(std::FILE* control, const TargetSettings& settings,
                                     std::string& drawdownFile, TargetTable& drawdowns) {
  const int locations = settings.steadyState == 0 ? readInt(control) : 0;
  drawdownFile = readNameLine(control, 49);
  if (!fitsInMemory(tableBytes(settings.drawdownCount, 0, 0)) ||
      !allocateTable(drawdowns.targets, settings.drawdownCount)) {
    return allocationError("\n\n ***** Memory Allocation error for Targets 4");
  }
  if (settings.steadyState != 0) {
    readSteadyTargets(control, settings, false, drawdowns.targets);
    return checkTargetPlaces(settings, "Drawdown", drawdowns.targets);
  }
  if (!fitsInMemory(tableBytes(settings.drawdownCount, settings.savedTimes, 2))) {
    return allocationError("\n\n ***** Memory Allocation error for Targets 5");
  }
  if (!allocateValues(drawdowns.valuesStore, drawdowns.targets, settings.savedTimes)) {
    return allocationError("\n\n ***** Memory Allocation error for Targets 6");
  }
  if (auto stop =
          readTransientTargets(control, settings, false, locations, "drawdown", drawdowns.targets)) {
    return stop;
  }
  if (!allocateTimes(drawdowns.timesStore, drawdowns.targets, settings.savedTimes)) {
    return allocationError("\n\n ***** Memory Allocation error for Targets 5");
  }
  return std::nullopt;
}

std::optional<int> readBudgetTarget(std::FILE* control, const TargetSettings& settings, int number,
                                    BudgetTarget& budget) {
  const int cells = readInt(control);
  budget.timeStep = readInt(control);
  const std::size_t count = static_cast<std::size_t>(cells > 0 ? cells : 0);
  if (!fitsInMemory(3.0 * sizeof(int) * static_cast<double>(count))) {
    return allocationError("\n\n ***** Memory Allocation error for Budget Targets");
  }
  try {
    budget.cellRows.assign(count, 0);
    budget.cellColumns.assign(count, 0);
    budget.cellLayers.assign(count, 0);
  } catch (const std::exception&) {
    return allocationError("\n\n ***** Memory Allocation error for Budget Targets");
  }
  for (std::size_t k = 0; k < count; ++k) {
    budget.cellRows[k] = readInt(control);
    budget.cellColumns[k] = readInt(control);
    budget.cellLayers[k] = readInt(control);
  }
  budget.fileName = readNameLine(control, 49);
  budget.label = readNameLine(control, 18);
  for (std::size_t k = 0; k < count; ++k) {
    const int row = budget.cellRows[k];
    const int column = budget.cellColumns[k];
    const int layer = budget.cellLayers[k];
    if (row < 1 || row > settings.rows || column < 1 || column > settings.columns || layer < 1 ||
        layer > settings.layers) {
      std::printf(
          "\n ** ERROR ** Budget target %d: cell %d (row %d, column %d, layer %d) lies outside "
          "the grid: rows 1 to %d, columns 1 to %d, layers 1 to %d",
          number, static_cast<int>(k) + 1, row, column, layer, settings.rows, settings.columns,
          settings.layers);
      return 2;
    }
  }
  return std::nullopt;
}

std::optional<int> readConcentrationBlock(std::FILE* control, TargetSettings& settings,
                                          TargetTable& concentrations,
                                          std::string& concentrationFile) {
  settings.concentrationTimes = readInt(control);
  settings.ucnHeader = readInt(control);
  settings.logTransform = readInt(control);
  if (settings.concentrationTimes < 0) settings.concentrationTimes = 0;
  if (!fitsInMemory(tableBytes(settings.concentrationCount, 0, 0)) ||
      !allocateTable(concentrations.targets, settings.concentrationCount)) {
    return allocationError("\n\n ***** Memory Allocation error for Concentration Targets");
  }
  if (!fitsInMemory(tableBytes(settings.concentrationCount, settings.concentrationTimes, 2))) {
    return allocationError("\n\n ***** Memory Allocation error for Targets 7");
  }
  if (!allocateValues(concentrations.valuesStore, concentrations.targets,
                      settings.concentrationTimes)) {
    return allocationError("\n\n ***** Memory Allocation error for Targets 8");
  }
  for (Target& target : concentrations.targets) {
    target.x = readReal(control);
    target.y = readReal(control);
    target.layer = readInt(control);
    target.time = readReal(control);
    target.observed = readReal(control);
  }
  if (auto stop = checkTargetPlaces(settings, "Concentration", concentrations.targets)) return stop;
  if (!allocateTimes(concentrations.timesStore, concentrations.targets,
                     settings.concentrationTimes)) {
    return allocationError("\n\n ***** Memory Allocation error for Targets 7");
  }
  concentrationFile = readNameLine(control, 49);
  return std::nullopt;
}
