#pragma once
// The extent and lattice periods of the Mode 2 well pattern, which set-up
// checks and the pattern sites are spaced by.
#include <vector>

#include "optimizer/input/talverin_state.h"

// Offsets and periods of the pattern as read. Wide integers, so that no
// offsets from a damaged file can overflow the sums.
struct PatternExtent {
  long long smallestRowOffset = 9999;
  long long largestRowOffset = 0;  // never below 0
  long long smallestColumnOffset = 9999;
  long long largestColumnOffset = 0;
  long long rowPeriod = 0;
  long long columnPeriod = 0;
};

// The smallest offsets start their search from 9999 and the largest from 0,
// so a pattern whose offsets in one direction are all negative is spaced as if
// it also reached offset 0.
inline PatternExtent patternExtent(const std::vector<PatternWell>& wells,
                                   int minCellsBetweenPatterns) {
  PatternExtent e;
  for (const PatternWell& w : wells) {
    if (w.rowOffset < e.smallestRowOffset) e.smallestRowOffset = w.rowOffset;
    if (w.rowOffset > e.largestRowOffset) e.largestRowOffset = w.rowOffset;
    if (w.columnOffset < e.smallestColumnOffset) e.smallestColumnOffset = w.columnOffset;
    if (w.columnOffset > e.largestColumnOffset) e.largestColumnOffset = w.columnOffset;
  }
  e.rowPeriod = minCellsBetweenPatterns + e.largestRowOffset - e.smallestRowOffset + 1;
  e.columnPeriod = minCellsBetweenPatterns + e.largestColumnOffset - e.smallestColumnOffset + 1;
  return e;
}
