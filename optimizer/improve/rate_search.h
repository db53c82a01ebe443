#pragma once
// Re-rating a design: its wells stay where they are, and their rates are
// searched jointly on a grid for the cheapest combination that meets the
// capture target with every limit kept.
//
// Branch and bound over boxes of grid rates. A box is dropped when its lowest
// rates cannot pump less than the best design so far, when its highest corner
// misses the target, or when its lowest corner already reaches a limit. A
// corner that meets the target within every limit becomes the best design.
// Capture and drawdown grow only roughly with pumping, so a dropped box may
// hide a cheaper design: this is a heuristic, not a proof of optimality.
//
// Boxes are taken cheapest first, a fixed number per round, and the corners of
// a round are judged as one batch, so the result never depends on how many
// trials run at once.
#include <vector>

#include "optimizer/improve/design_judge.h"

// The rates a well may take: from its minimum to its maximum rate in steps of
// stepFraction of the maximum, the maximum always last, in order of growing
// magnitude. A well with a rate of 0 or above keeps its rate.
std::vector<double> rateLevels(const WellSetEntry& well, double stepFraction);

inline constexpr int kBoxesPerRound = 8;

struct RateSearchResult {
  bool found = false;  // a design cheaper than the bar was found
  std::vector<WellSetEntry> wells;
  double extraction = 0.0;
  double capturedPercent = 0.0;
  long long trials = 0;  // trials run (cache repeats not counted)
};

// The cheapest design found with the wells of `wells` that pumps strictly less
// than bar; stops when the budget is used up.
RateSearchResult searchRates(DesignJudge& judge, const std::vector<WellSetEntry>& wells,
                             double bar, double stepFraction);

// Whether cost beats bar by more than rounding.
bool cheaper(double cost, double bar);
