// Reading TALVERIN.DAT item by item, with the echo of every setting and list.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/field_io.h"
#include "optimizer/input/derived_values.h"
#include "optimizer/input/echo.h"
#include "optimizer/input/exit_status.h"
#include "optimizer/input/pattern_extent.h"
#include "optimizer/input/setup.h"

namespace {

// Counts above these would only come from a damaged file; refusing them keeps
// set-up from asking for absurd amounts of memory.
constexpr int kMaxListCount = 2'000'000;
constexpr int kMaxWellSet = 100'000;
constexpr long long kMaxGridCells = 50'000'000;

struct Reader {
  TalverinState& state;
  std::FILE* in;
  std::FILE* report;
};

int readInt(Reader& r) {
  std::int32_t v = 0;
  readIntField(r.in, 0, &v);
  return v;
}

double readReal(Reader& r) {
  double v = 0.0;
  readRealField(r.in, 0, &v);
  return v;
}

// Start of a block: '#' lines and one more character are consumed.
void commentPoint(Reader& r) { skipCommentLines(r.in); }

// A file name: the rest of the line, at most 49 characters, newline removed.
std::string readNameLine(Reader& r) {
  char buffer[50] = {};
  readLinePiece(r.in, buffer, 50);
  stripNewlines(buffer, 50);
  return std::string(buffer);
}

SetupResult refuse(Reader& r, const std::string& message) {
  std::printf("%s", message.c_str());
  if (r.report != nullptr) {
    std::fprintf(r.report, "%s", message.c_str());
    std::fflush(r.report);
  }
  return SetupResult{false, kExitBadInput};
}

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  char text[300];
  std::va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// A list count must be usable as an array size.
bool countIsValid(int count) { return count >= 0 && count <= kMaxListCount; }

SetupResult refuseCount(Reader& r, const char* what, int count) {
  return refuse(r, std::string("\n ** ERROR ** Number of ") + what +
                       format(" (%d) is not valid", count));
}

SetupResult refuseZone(Reader& r, const char* what, int position, int zone) {
  return refuse(r, std::string("\n ** ERROR ** ") + what +
                       format(" %d: zone %d is outside 0 to 999", position, zone));
}

constexpr SetupResult kGoOn{true, 0};

void readSettingsBlock(Reader& r) {
  ControlSettings& s = r.state.settings;
  commentPoint(r);
  s.mode = readInt(r);
  s.maxRateRuns = readInt(r);
  s.maxWells = readInt(r);
  s.polishFlag = readInt(r);
  s.rateIncrement = readReal(r);
  s.rateDecrement = readReal(r);
  s.rankEachIteration = readInt(r);
  s.lockOutCaptured = readInt(r);
  s.requiredPercent = readReal(r);
  s.restart = readInt(r);
  s.quietModels = readInt(r);
  s.deleteZeroCapture = s.formatLevel >= 22 ? readInt(r) : 0;
  s.stopOnCaptureDrop = s.formatLevel >= 23 ? readInt(r) : 0;
}

void echoSettingsBlock(Reader& r) {
  const ControlSettings& s = r.state.settings;
  echo(r.report, ToReport,
       s.mode == 1 ? "\n Talverin Mode 1 -- All Potential Wells Predefined\n"
                   : "\n Talverin Mode 2 -- Well Patterns Defined\n");
  // The report gets the whole block before the console gets its copy.
  for (const int target : {static_cast<int>(ToReport), static_cast<int>(ToConsole)}) {
    echo(r.report, target, "\n Maximum Number of Wells in Final System.........: %d", s.maxWells);
    echo(r.report, target, "\n Maximum Number of Runs to Increase Flow Rate....: %d",
         s.maxRateRuns);
    echo(r.report, target, "\n Final Polishing Step Flag.......................: %d",
         s.polishFlag);
    echo(r.report, target, "\n Flow Rate Increment.............................: %f",
         s.rateIncrement);
    echo(r.report, target, "\n Decrement in Flow Rate if Drawdown Exceeded.....: %f",
         s.rateDecrement);
    if (s.deleteZeroCapture != 0)
      echo(r.report, target, "\n Wells with zero particle capture will be deleted");
    echo(r.report, target,
         s.rankEachIteration != 0 ? "\n Wells will be ranked at each iteration"
                                  : "\n Wells will be ranked only once at the start");
    echo(r.report, target,
         s.lockOutCaptured != 0 ? "\n Captured particles will be locked out of ranking"
                                : "\n Captured particles will NOT be locked out of ranking");
    echo(r.report, target, "\n Percentage of particle removal required.........: %f",
         s.requiredPercent);
  }
}

SetupResult readGridBlock(Reader& r) {
  ModelGrid& g = r.state.grid;
  commentPoint(r);
  g.rows = readInt(r);
  g.columns = readInt(r);
  g.layers = readInt(r);
  g.dryCellValue = readReal(r);
  for (const int target : {static_cast<int>(ToReport), static_cast<int>(ToConsole)}) {
    echo(r.report, target, "\n\n Number of model rows............................: %d", g.rows);
    echo(r.report, target, "\n Number of model columns.........................: %d", g.columns);
    echo(r.report, target, "\n Number of model layers..........................: %d", g.layers);
    echo(r.report, target, "\n Dry cell value..................................: %f",
         g.dryCellValue);
  }
  // One-layer grids are made even for a grid of no layers.
  const double cells = static_cast<double>(g.rows) * g.columns * (g.layers > 1 ? g.layers : 1);
  if (g.rows < 0 || g.columns < 0 || g.layers < 0 || cells > static_cast<double>(kMaxGridCells))
    return refuse(r, format("\n ** ERROR ** A model grid of %d rows, %d columns and %d "
                            "layers is not valid",
                            g.rows, g.columns, g.layers));
  const std::size_t layerCells = static_cast<std::size_t>(g.rows) * g.columns;
  r.state.captureStatusGrid.assign(layerCells, 0.0f);
  r.state.maxZone = 1;
  return kGoOn;
}

void readModeBlock(Reader& r) {
  ControlSettings& s = r.state.settings;
  commentPoint(r);
  if (s.mode == 1) {
    s.minColumnsApart = readInt(r);
    s.minRowsApart = readInt(r);
    s.reinject = readInt(r);
    s.sameZoneCapture = s.formatLevel >= 25 ? readInt(r) : 0;
    for (const int target : {static_cast<int>(ToReport), static_cast<int>(ToConsole)}) {
      echo(r.report, target, "\n\n Minimum Number of Columns Between Wells.........: %d",
           s.minColumnsApart);
      echo(r.report, target, "\n Minimum Number of Rows Between Wells............: %d",
           s.minRowsApart);
      echo(r.report, target,
           s.reinject != 0 ? "\n Water will be reinjected" : "\n Water will not be reinjected");
      if (target == ToReport)
        echo(r.report, target,
             s.sameZoneCapture != 0 ? "\n Particles must be captured by wells in the same zone"
                                    : "\n Particles can be captured by any well");
    }
  } else {
    s.minCellsBetweenPatterns = readInt(r);
    echo(r.report, ToBoth, "\n\n Minimum Number of cells between well patterns...: %d",
         s.minCellsBetweenPatterns);
  }
}

void readFileNames(Reader& r) {
  ControlSettings& s = r.state.settings;
  commentPoint(r);
  s.wellFileName = readNameLine(r);
  commentPoint(r);
  s.drawdownFileName = readNameLine(r);
  for (const int target : {static_cast<int>(ToReport), static_cast<int>(ToConsole)}) {
    echo(r.report, target, "\n\n Using Well File: %s", s.wellFileName.c_str());
    echo(r.report, target, "\n Drawdown File..: %s", s.drawdownFileName.c_str());
  }
}

// One potential or given well record: top, bottom, row, column, layer rates,
// Qmin, Qmax, maximum drawdown, weight (and zone from 2.4 on). The screen is
// checked before its rates are read so no rate lands outside the well's slots,
// and the slots grow with the rates the file holds: a screen of a huge layer
// count (a grid of no rows passes the cell bound) must not claim memory that
// the file never fills.
SetupResult readWellRecord(Reader& r, const char* what, int position, CandidateWell& w) {
  w.topLayer = readInt(r);
  w.bottomLayer = readInt(r);
  w.row = readInt(r);
  w.column = readInt(r);
  const int layers = r.state.grid.layers;
  if (w.topLayer < 1 || w.bottomLayer > layers || w.topLayer > w.bottomLayer)
    return refuse(r, std::string("\n ** ERROR ** ") + what +
                         format(" %d: screen from layer %d to layer %d is outside the "
                                "model layers 1 to %d",
                                position, w.topLayer, w.bottomLayer, layers));
  const int screened = w.bottomLayer - w.topLayer + 1;
  w.layerRates.clear();
  w.rate = 0.0;
  for (int k = 0; k < screened; ++k) {
    double rate = 0.0;
    if (readRealField(r.in, 0, &rate) == FieldNone)
      return refuse(r, std::string("\n ** ERROR ** ") + what +
                           format(" %d: the control file ends inside its layer rates", position));
    w.layerRates.push_back(rate);
    w.rate += rate;
  }
  w.baseRate = w.rate;
  w.minRate = readReal(r);
  w.maxRate = readReal(r);
  w.maxDrawdown = readReal(r);
  w.weight = readReal(r);
  w.zone = r.state.settings.formatLevel >= 24 ? readInt(r) : 1;
  w.captureScore = 0.0;
  if (!zoneIsValid(w.zone)) return refuseZone(r, what, position, w.zone);
  return kGoOn;
}

void echoWellRecord(Reader& r, const CandidateWell& w) {
  std::fprintf(r.report, "   (%d,%d,%d)", w.row, w.column, w.topLayer);
  for (const double rate : w.layerRates) std::fprintf(r.report, "  %f", rate);
  std::fprintf(r.report, "  %f  %f  %f  %f  %d\n", w.minRate, w.maxRate, w.maxDrawdown,
               w.weight, w.zone);
}

SetupResult readMode1Wells(Reader& r) {
  TalverinState& st = r.state;
  commentPoint(r);
  const int total = readInt(r);
  st.priority2Count = readInt(r);
  echo(r.report, ToBoth, "\n\n Number of potential wells for Mode 1:....%d", total);
  echo(r.report, ToReport, "\n Number of these wells as 2nd Priority:..%d", st.priority2Count);
  if (!countIsValid(total)) return refuseCount(r, "potential wells", total);
  if (st.priority2Count < 0 || st.priority2Count > total)
    return refuse(r, format("\n ** ERROR ** Number of 2nd priority wells (%d) must lie "
                            "between 0 and the number of potential wells (%d)",
                            st.priority2Count, total));
  echo(r.report, ToReport,
       "\n\n Potential Well Locations (Row,Column,Top Layer,Bottom Layer) - Q, Qmin, Qmax, Max. "
       "Ddn, Weight Zone\n");
  st.candidateTotal = total;
  st.candidates.assign(static_cast<std::size_t>(total), CandidateWell{});
  for (int i = 0; i < total; ++i) {
    CandidateWell& w = st.candidates[static_cast<std::size_t>(i)];
    const SetupResult result = readWellRecord(r, "Potential well", i + 1, w);
    if (!result.proceed) return result;
    echoWellRecord(r, w);
    if (st.settings.formatLevel >= 24 && w.zone > st.maxZone) st.maxZone = w.zone;
  }
  st.candidateCount = total - st.priority2Count;

  const int maxWells = st.settings.maxWells;
  if (maxWells < 0 || maxWells > kMaxWellSet)
    return refuse(r, format("\n ** ERROR ** Maximum number of wells (%d) is not valid",
                            maxWells));
  commentPoint(r);
  st.givenCount = readInt(r);
  echo(r.report, ToReport, "\n\n Number of given well locations...:%d", st.givenCount);
  if (st.givenCount > maxWells) {
    std::printf("\n Error - Too many Given well locations!");
    return SetupResult{false, kExitRefused};
  }
  if (st.givenCount < 0) return refuseCount(r, "given wells", st.givenCount);
  st.wellSet.entries.assign(static_cast<std::size_t>(maxWells), WellSetEntry{});
  st.wellSet.used = 0;
  if (st.givenCount >= 1)
    echo(r.report, ToReport,
         "\n\n Given Well Locations (Row,Column,Top Layer,Bottom Layer) - Q, Qmin, Qmax, Max. "
         "Ddn, Weight Zone\n");
  for (int i = 0; i < st.givenCount; ++i) {
    CandidateWell w;
    const SetupResult result = readWellRecord(r, "Given well", i + 1, w);
    if (!result.proceed) return result;
    echoWellRecord(r, w);
    st.wellSet.entries[static_cast<std::size_t>(i)] = wellSetEntryOf(w);
  }
  return kGoOn;
}

SetupResult readMode2Patterns(Reader& r) {
  TalverinState& st = r.state;
  commentPoint(r);
  const int count = readInt(r);
  echo(r.report, ToBoth, "\n\n Number of wells in pattern for Mode 2:...%d", count);
  if (!countIsValid(count)) return refuseCount(r, "wells in a pattern", count);
  if (count == 0)
    return refuse(r, "\n ** ERROR ** The well pattern has no wells: give at least one");
  echo(r.report, ToReport,
       "\n\n Pattern Well Locations (Row,Column,Layer) - Q, Qmin, Qmax, Max. Ddn \n");
  st.patternWells.assign(static_cast<std::size_t>(count), PatternWell{});
  for (PatternWell& p : st.patternWells) {
    p.layer = readInt(r);
    p.rowOffset = readInt(r);
    p.columnOffset = readInt(r);
    p.rate = readReal(r);
    p.minRate = readReal(r);
    p.maxRate = readReal(r);
    p.maxDrawdown = readReal(r);
    std::fprintf(r.report, "   (%d,%d,%d)", p.rowOffset, p.columnOffset, p.layer);
    std::fprintf(r.report, "  %f  %f  %f  %f\n", p.rate, p.minRate, p.maxRate, p.maxDrawdown);
  }
  // A period below 1 would stack patterns on each other (and leave no lattice).
  const int spacing = st.settings.minCellsBetweenPatterns;
  const PatternExtent extent = patternExtent(st.patternWells, spacing);
  if (extent.rowPeriod < 1 || extent.columnPeriod < 1)
    return refuse(r, format("\n ** ERROR ** Minimum number of cells between well patterns (%d) "
                            "gives a %s period of %lld; it must be at least 1",
                            spacing, extent.rowPeriod < 1 ? "row" : "column",
                            extent.rowPeriod < 1 ? extent.rowPeriod : extent.columnPeriod));
  const int maxWells = st.settings.maxWells;
  const long long capacity = static_cast<long long>(count) * maxWells;
  if (maxWells < 0 || capacity > kMaxWellSet)
    return refuse(r, format("\n ** ERROR ** Maximum number of wells (%d) is not valid",
                            maxWells));
  st.wellSet.entries.assign(static_cast<std::size_t>(capacity), WellSetEntry{});
  st.wellSet.used = 0;
  const ModelGrid& g = st.grid;
  st.patternOrigins.assign(static_cast<std::size_t>(g.rows) * g.columns, 0);
  commentPoint(r);
  st.grid.legalSites.assign(static_cast<std::size_t>(g.layers) * g.rows * g.columns, 0);
  for (int& site : st.grid.legalSites) site = readInt(r);
  return kGoOn;
}

// After every 10th record a newline; after the last one more (unless the list
// is the other-well list).
void endRecord(Reader& r, int index, int count, bool newlineAtEnd) {
  if ((index + 1) % 10 == 0) std::fputc('\n', r.report);
  if (newlineAtEnd && index + 1 == count) std::fputc('\n', r.report);
}

SetupResult readCaptureCells(Reader& r) {
  commentPoint(r);
  const int count = readInt(r);
  echo(r.report, ToBoth, "\n\n Number of valid capture locations........%d", count);
  if (!countIsValid(count)) return refuseCount(r, "valid capture locations", count);
  if (count >= 1) echo(r.report, ToReport, "\n\n (row,column,layer)\n");
  r.state.captureCells.assign(static_cast<std::size_t>(count), CaptureCell{});
  for (int i = 0; i < count; ++i) {
    CaptureCell& c = r.state.captureCells[static_cast<std::size_t>(i)];
    c.layer = readInt(r);
    c.row = readInt(r);
    c.column = readInt(r);
    std::fprintf(r.report, "  (%3d,%3d,%2d)", c.row, c.column, c.layer);
    endRecord(r, i, count, true);
  }
  return kGoOn;
}

SetupResult readOtherWells(Reader& r) {
  commentPoint(r);
  const int count = readInt(r);
  echo(r.report, ToBoth, "\n\n Number of other well locations...........%d", count);
  if (!countIsValid(count)) return refuseCount(r, "other well locations", count);
  if (count >= 1) echo(r.report, ToReport, "\n\n (row,column,layer,Q)\n");
  r.state.otherWells.assign(static_cast<std::size_t>(count), OtherWell{});
  for (int i = 0; i < count; ++i) {
    OtherWell& w = r.state.otherWells[static_cast<std::size_t>(i)];
    w.layer = readInt(r);
    w.row = readInt(r);
    w.column = readInt(r);
    w.rate = readReal(r);
    std::fprintf(r.report, "  (%3d,%3d,%2d,%10.2f)", w.row, w.column, w.layer, w.rate);
    endRecord(r, i, count, false);
  }
  return kGoOn;
}

SetupResult readInjectionWells(Reader& r) {
  commentPoint(r);
  const int count = readInt(r);
  echo(r.report, ToBoth, "\n\n Number of injection well locations.......%d", count);
  if (!countIsValid(count)) return refuseCount(r, "injection well locations", count);
  if (count >= 1) echo(r.report, ToReport, "\n\n (row,column,layer,drawup,proportion,zone)\n");
  r.state.injectionWells.assign(static_cast<std::size_t>(count), InjectionWell{});
  const bool zoned = r.state.settings.formatLevel >= 24;
  for (int i = 0; i < count; ++i) {
    InjectionWell& w = r.state.injectionWells[static_cast<std::size_t>(i)];
    w.layer = readInt(r);
    w.row = readInt(r);
    w.column = readInt(r);
    w.maxDrawup = readReal(r);
    w.proportion = zoned ? readReal(r) : 1.0;
    w.zone = zoned ? readInt(r) : 1;
    if (!zoneIsValid(w.zone)) return refuseZone(r, "Injection well", i + 1, w.zone);
    std::fprintf(r.report, "  (%d,%d,%d,%f,%e,%d)", w.row, w.column, w.layer, w.maxDrawup,
                 w.proportion, w.zone);
    endRecord(r, i, count, true);
  }
  return kGoOn;
}

SetupResult readParticles(Reader& r) {
  TalverinState& st = r.state;
  commentPoint(r);
  const int count = readInt(r);
  st.settings.mapSymbolSize = readReal(r);
  echo(r.report, ToBoth, "\n\n Number of particle starting locations....%d", count);
  if (!countIsValid(count)) return refuseCount(r, "particle starting locations", count);
  if (count >= 1) echo(r.report, ToReport, "\n\n (weight,travel time)\n");
  st.particles.assign(static_cast<std::size_t>(count), Particle{});
  const FormatLevel level = st.settings.formatLevel;
  for (int i = 0; i < count; ++i) {
    Particle& p = st.particles[static_cast<std::size_t>(i)];
    p.x = readReal(r);
    p.y = readReal(r);
    if (level >= 26) {
      p.row = readInt(r);
      p.column = readInt(r);
    }
    p.layer = readInt(r);
    p.weight = readReal(r);
    p.travelTime = readReal(r);
    p.zone = level >= 25 ? readInt(r) : 1;
    if (!zoneIsValid(p.zone)) return refuseZone(r, "Particle", i + 1, p.zone);
    if (p.zone > st.maxZone) st.maxZone = p.zone;
    p.lastTravelTime = 0.0;
    std::fprintf(r.report, "  (%10.2f,%10.3e)", p.weight, p.travelTime);
    endRecord(r, i, count, true);
  }
  st.totalWeight = computeTotalWeight(st.particles);
  st.percentileIndex = computePercentileIndex(count);
  if (count >= 1) {
    const std::array<int, 7>& k = st.percentileIndex;
    std::fprintf(r.report, "\n\n %d %d %d %d %d %d %d\n\n", k[0], k[1], k[2], k[3], k[4], k[5],
                 k[6]);
  }
  return kGoOn;
}

SetupResult readConstraints(Reader& r) {
  commentPoint(r);
  const int count = readInt(r);
  echo(r.report, ToBoth, "\n\n Number of drawdown constraint locations....%d", count);
  if (!countIsValid(count)) return refuseCount(r, "drawdown constraint locations", count);
  if (count >= 1) echo(r.report, ToReport, "\n\n (row,column,layer,drawdown)\n");
  r.state.constraints.assign(static_cast<std::size_t>(count), DrawdownConstraint{});
  for (int i = 0; i < count; ++i) {
    DrawdownConstraint& c = r.state.constraints[static_cast<std::size_t>(i)];
    c.row = readInt(r);
    c.column = readInt(r);
    c.layer = readInt(r);
    c.maxDrawdown = readReal(r);
    std::fprintf(r.report, "  (%d,%d,%d,%f)", c.row, c.column, c.layer, c.maxDrawdown);
    endRecord(r, i, count, true);
  }
  return kGoOn;
}

FormatLevel formatLevelOf(const char* header) {
  static constexpr const char* kVersions[] = {"2.6", "2.5", "2.4", "2.3", "2.2"};
  FormatLevel level = 26;
  for (const char* version : kVersions) {
    if (std::strstr(header, version) != nullptr) return level;
    --level;
  }
  return 21;
}

}  // namespace

SetupResult readControlFile(TalverinState& state, std::FILE* controlFile) {
  Reader r{state, controlFile, state.reportFile.get()};
  char header[100] = {};
  readLinePiece(controlFile, header, 100);
  if (std::strstr(header, "talverin") == nullptr) {
    std::printf("\n ** ERROR ** Not a valid Talverin data file");
    return SetupResult{false, kExitBadInput};
  }
  state.settings.formatLevel = formatLevelOf(header);

  FileHandle debug("debug.out", "w");

  readSettingsBlock(r);
  const int mode = state.settings.mode;
  if (mode != 1 && mode != 2)
    return refuse(r, format("\n ** ERROR ** Run mode %d is not valid: use 1 (all potential "
                            "wells predefined) or 2 (well patterns)",
                            mode));
  echoSettingsBlock(r);
  // The flow-rate stage of either mode makes at most this many runs; with none
  // an iteration could not judge its well at all.
  if (state.settings.maxRateRuns < 1)
    return refuse(r, format("\n ** ERROR ** Maximum number of runs to increase the flow rate "
                            "(%d) must be at least 1",
                            state.settings.maxRateRuns));
  // Rates are multiplied by these factors and, when capture falls, divided by
  // the decrement: a factor of 0 or less (or not a number) would put a zero,
  // reversed or infinite rate into the model's well file.
  if (!(state.settings.rateIncrement > 0.0) || !std::isfinite(state.settings.rateIncrement))
    return refuse(r, format("\n ** ERROR ** Flow rate increment (%f) must be a number above 0",
                            state.settings.rateIncrement));
  if (mode == 1 && (!(state.settings.rateDecrement > 0.0) ||
                    !std::isfinite(state.settings.rateDecrement)))
    return refuse(r, format("\n ** ERROR ** Decrement in flow rate (%f) must be a number above 0",
                            state.settings.rateDecrement));

  SetupResult result = readGridBlock(r);
  if (!result.proceed) return result;
  readModeBlock(r);
  readFileNames(r);

  result = mode == 1 ? readMode1Wells(r) : readMode2Patterns(r);
  if (!result.proceed) return result;
  if (!(result = readCaptureCells(r)).proceed) return result;
  if (!(result = readOtherWells(r)).proceed) return result;
  if (mode == 1 && state.settings.reinject != 0) {
    if (!(result = readInjectionWells(r)).proceed) return result;
  }
  if (!(result = readParticles(r)).proceed) return result;
  if (mode == 1) state.zoneCandidateCount = countCandidatesPerZone(state.candidates, state.maxZone);
  if (!(result = readConstraints(r)).proceed) return result;

  for (Particle& p : state.particles) p.captured = 0;
  state.travelTimeGrid.assign(static_cast<std::size_t>(state.grid.rows) * state.grid.columns,
                              0.0);
  std::fflush(r.report);
  return kGoOn;
}
