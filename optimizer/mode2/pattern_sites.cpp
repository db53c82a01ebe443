#include "optimizer/mode2/pattern_sites.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Offsets of a damaged file may not fit after normalising; such a pattern
// spans more rows or columns than any grid, so its sites are illegal anyway.
int saturated(long long value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

void normaliseOffsets(std::vector<PatternWell>& wells, const PatternExtent& e) {
  for (PatternWell& w : wells) {
    w.rowOffset = saturated(w.rowOffset - e.smallestRowOffset);
    w.columnOffset = saturated(w.columnOffset - e.smallestColumnOffset);
  }
}

bool onLattice(long long index, long long smallestOffset, long long period) {
  return std::llabs(index - smallestOffset) % period == 0;
}

// Every pattern well, placed at the anchor, stands inside the grid on a cell
// that legalSites of its own layer allows.
bool siteIsLegal(const TalverinState& state, int anchorRow, int anchorColumn) {
  const ModelGrid& g = state.grid;
  const long long layerCells = static_cast<long long>(g.rows) * g.columns;
  for (const PatternWell& w : state.patternWells) {
    const long long row = static_cast<long long>(anchorRow) + w.rowOffset;
    const long long column = static_cast<long long>(anchorColumn) + w.columnOffset;
    if (row < 1 || row > g.rows || column < 1 || column > g.columns) return false;
    if (w.layer < 1 || w.layer > g.layers) return false;
    const long long cell = (w.layer - 1) * layerCells + (row - 1) * g.columns + (column - 1);
    if (cell >= static_cast<long long>(g.legalSites.size())) return false;
    if (g.legalSites[static_cast<std::size_t>(cell)] == 0) return false;
  }
  return true;
}

}  // namespace

int prepareSites(TalverinState& state) {
  const ModelGrid& g = state.grid;
  const PatternExtent e = patternExtent(state.patternWells, state.settings.minCellsBetweenPatterns);
  normaliseOffsets(state.patternWells, e);

  std::vector<int>& origins = state.patternOrigins;
  origins.assign(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.columns), 0);
  state.siteAnchors.clear();
  const bool spaced = e.rowPeriod >= 1 && e.columnPeriod >= 1 && !state.patternWells.empty();
  std::size_t cell = 0;
  for (int r = 1; r <= g.rows; ++r) {
    for (int c = 1; c <= g.columns; ++c, ++cell) {
      if (!spaced || !onLattice(r, e.smallestRowOffset, e.rowPeriod) ||
          !onLattice(c, e.smallestColumnOffset, e.columnPeriod))
        continue;
      if (!siteIsLegal(state, r, c)) continue;
      origins[cell] = 1;
      state.siteAnchors.push_back(static_cast<int>(cell));
    }
  }

  state.siteCount = static_cast<int>(state.siteAnchors.size());
  std::FILE* report = state.reportFile.get();
  if (report != nullptr) {
    for (int s = 1; s <= state.siteCount; ++s) {
      const SiteCell anchor = siteAnchor(state, s);
      std::fprintf(report, "\n Mode 2 well pattern location %d at (%d,%d)", s, anchor.row,
                   anchor.column);
    }
  }
  state.siteScores.assign(static_cast<std::size_t>(state.siteCount), 0.0);
  return state.siteCount;
}

SiteCell siteAnchor(const TalverinState& state, int siteNumber) {
  if (siteNumber < 1 || siteNumber > static_cast<int>(state.siteAnchors.size()) ||
      state.grid.columns < 1)
    return SiteCell{};
  const int cell = state.siteAnchors[static_cast<std::size_t>(siteNumber - 1)];
  return SiteCell{cell / state.grid.columns + 1, cell % state.grid.columns + 1};
}

bool siteIsFree(const TalverinState& state, int siteNumber) {
  if (siteNumber < 1 || siteNumber > static_cast<int>(state.siteAnchors.size())) return false;
  const std::size_t cell =
      static_cast<std::size_t>(state.siteAnchors[static_cast<std::size_t>(siteNumber - 1)]);
  return cell < state.patternOrigins.size() && state.patternOrigins[cell] == 1;
}

bool placePattern(TalverinState& state, int siteNumber) {
  WellSet& set = state.wellSet;
  const std::size_t perPattern = state.patternWells.size();
  if (!siteIsFree(state, siteNumber) || set.used < 0 ||
      static_cast<std::size_t>(set.used) + perPattern > set.entries.size())
    return false;
  const SiteCell anchor = siteAnchor(state, siteNumber);
  for (const PatternWell& p : state.patternWells) {
    WellSetEntry& e = set.entries[static_cast<std::size_t>(set.used)];
    e = WellSetEntry{};
    e.topLayer = p.layer;
    e.bottomLayer = p.layer;  // a pattern well is screened in its layer only
    e.row = anchor.row + p.rowOffset;
    e.column = anchor.column + p.columnOffset;
    e.rate = p.rate;
    e.baseRate = p.rate;
    e.minRate = p.minRate;
    e.maxRate = p.maxRate;
    e.maxDrawdown = p.maxDrawdown;
    ++set.used;
  }
  state.patternOrigins[static_cast<std::size_t>(
      state.siteAnchors[static_cast<std::size_t>(siteNumber - 1)])] = -1;
  return true;
}
