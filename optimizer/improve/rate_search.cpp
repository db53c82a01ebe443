#include "optimizer/improve/rate_search.h"

#include <algorithm>
#include <cmath>

#include "optimizer/improve/design.h"

namespace {

struct Box {
  std::vector<int> low;   // grid index per well
  std::vector<int> high;
  double lowCost = 0.0;   // extraction of the lowest corner
};

struct Grid {
  std::vector<std::vector<double>> levels;  // per well
  std::vector<WellSetEntry> wells;
};

std::vector<WellSetEntry> corner(const Grid& grid, const std::vector<int>& index) {
  std::vector<WellSetEntry> wells = grid.wells;
  for (std::size_t i = 0; i < wells.size(); ++i) {
    wells[i].rate = grid.levels[i][static_cast<std::size_t>(index[i])];
  }
  return wells;
}

double cornerCost(const Grid& grid, const std::vector<int>& index) {
  return extractionOf(corner(grid, index));
}

// Halves the box across its widest range (the first such well on ties).
std::pair<Box, Box> split(const Grid& grid, const Box& box) {
  std::size_t widest = 0;
  for (std::size_t i = 1; i < box.low.size(); ++i) {
    if (box.high[i] - box.low[i] > box.high[widest] - box.low[widest]) widest = i;
  }
  const int middle = box.low[widest] + (box.high[widest] - box.low[widest]) / 2;
  Box lower = box;
  Box upper = box;
  lower.high[widest] = middle;
  upper.low[widest] = middle + 1;
  upper.lowCost = cornerCost(grid, upper.low);
  return {lower, upper};
}

bool isPoint(const Box& box) { return box.low == box.high; }

}  // namespace

bool cheaper(double cost, double bar) { return cost < bar - 1e-9 * std::max(1.0, std::fabs(bar)); }

std::vector<double> rateLevels(const WellSetEntry& well, double stepFraction) {
  if (well.maxRate >= 0.0 || well.rate > 0.0) return {well.rate};
  const double low = std::fabs(well.minRate);
  const double high = std::fabs(well.maxRate);
  if (low >= high) return {well.maxRate};
  const double step = stepFraction * high;
  std::vector<double> levels;
  for (int k = 0;; ++k) {
    const double q = low + step * k;
    if (q >= high - 1e-9 * high) break;
    levels.push_back(-q);
  }
  levels.push_back(-high);
  return levels;
}

RateSearchResult searchRates(DesignJudge& judge, const std::vector<WellSetEntry>& wells,
                             double bar, double stepFraction) {
  RateSearchResult result;
  const long long trialsBefore = judge.trialsRun;
  Grid grid;
  grid.wells = wells;
  Box whole;
  for (const WellSetEntry& w : wells) {
    grid.levels.push_back(rateLevels(w, stepFraction));
    whole.low.push_back(0);
    whole.high.push_back(static_cast<int>(grid.levels.back().size()) - 1);
  }
  whole.lowCost = cornerCost(grid, whole.low);

  std::vector<Box> open{whole};
  while (!open.empty() && budgetLeft(judge)) {
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](const Box& b) { return !cheaper(b.lowCost, bar); }),
               open.end());
    if (open.empty()) break;
    std::stable_sort(open.begin(), open.end(),
                     [](const Box& a, const Box& b) { return a.lowCost < b.lowCost; });
    const std::size_t take = std::min<std::size_t>(open.size(), kBoxesPerRound);
    std::vector<Box> round(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(take));
    open.erase(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(take));

    // Highest corners: a box whose most pumping misses the target is dropped.
    std::vector<std::vector<WellSetEntry>> highs;
    for (const Box& b : round) highs.push_back(corner(grid, b.high));
    const std::vector<Verdict> highVerdicts = judgeDesigns(judge, highs);
    std::vector<Box> alive;
    bool outOfBudget = false;
    for (std::size_t k = 0; k < round.size(); ++k) {
      const Verdict& v = highVerdicts[k];
      if (!v.judged) {
        outOfBudget = true;
        continue;
      }
      if (!v.ran || !v.meetsTarget) continue;
      const double cost = extractionOf(highs[k]);
      if (v.withinLimits && cheaper(cost, bar)) {
        bar = cost;
        result.found = true;
        result.wells = highs[k];
        result.extraction = cost;
        result.capturedPercent = v.capturedPercent;
      }
      if (!isPoint(round[k])) alive.push_back(round[k]);
    }
    if (outOfBudget) break;

    // Lowest corners: one at a limit drops its box; one that meets the target
    // is the cheapest design of its box.
    std::vector<Box> probe;
    for (const Box& b : alive) {
      if (cheaper(b.lowCost, bar)) probe.push_back(b);
    }
    std::vector<std::vector<WellSetEntry>> lows;
    for (const Box& b : probe) lows.push_back(corner(grid, b.low));
    const std::vector<Verdict> lowVerdicts = judgeDesigns(judge, lows);
    for (std::size_t k = 0; k < probe.size(); ++k) {
      const Verdict& v = lowVerdicts[k];
      if (!v.judged) {
        outOfBudget = true;
        continue;
      }
      if (!v.ran) {
        // Nothing is known of the lowest corner; the box is still split.
      } else if (!v.withinLimits) {
        continue;
      } else if (v.meetsTarget) {
        if (cheaper(probe[k].lowCost, bar)) {
          bar = probe[k].lowCost;
          result.found = true;
          result.wells = lows[k];
          result.extraction = probe[k].lowCost;
          result.capturedPercent = v.capturedPercent;
        }
        continue;
      }
      const auto [lower, upper] = split(grid, probe[k]);
      open.push_back(lower);
      open.push_back(upper);
    }
    if (outOfBudget) break;
  }
  result.trials = judge.trialsRun - trialsBefore;
  return result;
}
