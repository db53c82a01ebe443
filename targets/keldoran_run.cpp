#include "targets/keldoran_run.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "targets/control_file.h"
#include "targets/interpolation.h"
#include "targets/keldoran_types.h"
#include "targets/model_output.h"

namespace {

inline constexpr char kResultsFileName[] = "keldoran.out";
// Head results beyond this magnitude are taken as failed and substituted.
inline constexpr double kLargestHead = 10000000.0;

struct RunState {
  TargetSettings settings;
  TargetGrid grid;
  TargetTable table;  // head targets, then drawdown targets
  std::vector<GradientTarget> gradients;
  FileHandle control;
  FileHandle results;
  int outputNumber = 0;
};

void writeBanner() {
  std::string top = "\n \xC9";
  std::string bottom = "\n \xC8";
  for (int k = 0; k < 41; ++k) {
    top += '\xCD';
    bottom += '\xCD';
  }
  top += '\xBB';
  bottom += '\xBC';
  std::fputs(top.c_str(), stdout);
  std::fputs("\n \xBA        KELDORAN --- Version 2.2         \xBA", stdout);
  std::fputs(bottom.c_str(), stdout);
}

void writeNumbered(RunState& state, double value) {
  ++state.outputNumber;
  std::fprintf(state.results.get(), " o%4d Computed Value = %f\n", state.outputNumber, value);
}

// Reads a head-save or drawdown-save file into the current table.
void readSaveFile(RunState& state, std::FILE* file, const char* fileKind) {
  indexTargets(state.settings, state.grid, state.table);
  if (state.settings.steadyState != 0) {
    readSteadyStateFile(file, state.settings, state.grid, state.table);
    return;
  }
  const int n = readSeriesFile(file, state.settings, state.grid, state.table, false,
                               state.settings.savedTimes, fileKind);
  for (Target& target : state.table.targets) interpolateInTime(target, n);
}

std::optional<int> processHeads(RunState& state, bool hasRealization, int realization) {
  {
    FileHandle headFile(state.settings.headSaveFile.c_str(), "rb");
    if (!headFile) {
      std::fputs("\n\n** ERROR ** Unable to open Head-Save File!", stdout);
      return 1;
    }
    readSaveFile(state, headFile.get(), "Head-Save File");
  }
  if (state.settings.steadyState != 0) applyHeadDifferences(state.table.targets);

  const char* mode = hasRealization && realization >= 2 ? "a" : "w";
  state.results = FileHandle(kResultsFileName, mode);
  if (!state.results) {
    std::fputs("\n ** ERROR ** Unable to Open Output File", stdout);
    return 5;
  }
  std::FILE* out = state.results.get();
  if (hasRealization) std::fprintf(out, "Realization Number: %d\n", realization);
  std::fputs("ZR Processing Complete\n", out);

  const TargetSettings& settings = state.settings;
  if (settings.writeHeads != 0) {
    for (const Target& target : state.table.targets) {
      double value = target.computed;
      if (std::fabs(target.computed - settings.noFlowValue) < kInactiveTolerance ||
          std::fabs(target.computed) > kLargestHead) {
        value = target.substitute;
      }
      std::fprintf(out, " %s Computed Value= %f\n", target.name.c_str(), value);
    }
    state.outputNumber = settings.headTargetCount;
  }
  return std::nullopt;
}

std::optional<int> processGradients(RunState& state) {
  if (auto stop = checkGradientTargets(state.settings, state.gradients)) return stop;
  const std::vector<Target>& heads = state.table.targets;
  for (std::size_t g = 0; g < state.gradients.size(); ++g) {
    const Target& a = heads[static_cast<std::size_t>(state.gradients[g].heads[0] - 1)];
    const Target& b = heads[static_cast<std::size_t>(state.gradients[g].heads[1] - 1)];
    const Target& c = heads[static_cast<std::size_t>(state.gradients[g].heads[2] - 1)];
    PlaneGradient gradient =
        planeGradient(a.computed, a.x, a.y, b.computed, b.x, b.y, c.computed, c.x, c.y);
    if (!gradient.defined) {
      // Three points on one line span no plane: the no-flow value marks the
      // result as one that cannot be made.
      std::printf(
          "\n ** WARNING ** Gradient target %d: its head targets give no plane; the no-flow "
          "value is written",
          static_cast<int>(g) + 1);
      gradient.magnitude = state.settings.noFlowValue;
      gradient.direction = state.settings.noFlowValue;
    }
    if (state.settings.writeMagnitude != 0) writeNumbered(state, gradient.magnitude);
    if (state.settings.writeDirection != 0) writeNumbered(state, gradient.direction);
  }
  return std::nullopt;
}

std::optional<int> processDrawdowns(RunState& state) {
  state.table = TargetTable{};  // the head table is done with
  std::string drawdownFile;
  if (auto stop =
          readDrawdownBlock(state.control.get(), state.settings, drawdownFile, state.table)) {
    return stop;
  }
  {
    FileHandle file(drawdownFile.c_str(), "rb");
    if (!file) {
      std::fputs("\n\n** ERROR ** Unable to open Drawdown-Save File!", stdout);
      return 1;
    }
    readSaveFile(state, file.get(), "Drawdown-Save File");
  }
  for (const Target& target : state.table.targets) writeNumbered(state, target.computed);
  return std::nullopt;
}

std::optional<int> processBudgets(RunState& state) {
  for (int number = 1; number <= state.settings.budgetCount; ++number) {
    BudgetTarget budget;
    if (auto stop = readBudgetTarget(state.control.get(), state.settings, number, budget)) {
      return stop;
    }
    double sum = 0.0;
    {
      FileHandle file(budget.fileName.c_str(), "rb");
      if (!file) {
        std::fputs("\n\n** ERROR ** Unable to open Budget File!", stdout);
        return 1;
      }
      sum = sumBudgetTerm(file.get(), state.settings, budget, state.grid);
    }
    writeNumbered(state, sum);
  }
  return std::nullopt;
}

std::optional<int> processConcentrations(RunState& state) {
  TargetTable table;
  std::string fileName;
  if (auto stop =
          readConcentrationBlock(state.control.get(), state.settings, table, fileName)) {
    return stop;
  }
  {
    FileHandle file(fileName.c_str(), "rb");
    if (!file) {
      std::printf("\n\n** ERROR ** Unable to open Concentration File (%s)!", fileName.c_str());
      return 1;
    }
    indexTargets(state.settings, state.grid, table);
    readSeriesFile(file.get(), state.settings, state.grid, table, true,
                   state.settings.concentrationTimes, "Concentration File");
  }
  for (Target& target : table.targets) {
    interpolateInTime(target, state.settings.concentrationTimes);
    writeNumbered(state, transformConcentration(target.computed, state.settings.logTransform != 0));
  }
  return std::nullopt;
}

std::optional<int> runAll(RunState& state, bool hasRealization, int realization) {
  state.control = FileHandle(kControlFileName, "r");
  if (!state.control) state.control = FileHandle(kControlFileNameUpper, "r");
  if (!state.control) {
    std::fputs("\n ** ERROR ** Unable to Open keldoran.dat file", stdout);
    return 2;
  }
  if (auto stop = readControlHead(state.control.get(), state.settings, state.grid, state.table,
                                  state.gradients)) {
    return stop;
  }
  if (auto stop = processHeads(state, hasRealization, realization)) return stop;
  if (auto stop = processGradients(state)) return stop;
  if (state.settings.drawdownCount > 0) {
    if (auto stop = processDrawdowns(state)) return stop;
  }
  if (auto stop = processBudgets(state)) return stop;
  if (state.settings.concentrationCount > 0) {
    if (auto stop = processConcentrations(state)) return stop;
  }
  return std::nullopt;
}

}  // namespace

int parseRealization(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;
  while (std::isdigit(*p)) {
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int runKeldoran(int argc, const char* const* argv) {
  writeBanner();
  const bool hasRealization = argc > 1;
  const int realization = hasRealization ? parseRealization(argv[1]) : 0;
  RunState state;
  const std::optional<int> stop = runAll(state, hasRealization, realization);
  // Results already written are kept, whatever ended the run; a results file
  // that could not be written whole is never a success.
  const bool written = !state.results || state.results.close();
  if (!written && !stop) std::printf("\n ** ERROR ** Unable to write %s", kResultsFileName);
  std::fflush(stdout);
  if (!written && !stop) return 5;
  return stop.value_or(0);
}
