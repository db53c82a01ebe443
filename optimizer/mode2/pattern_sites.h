#pragma once
// Mode 2 pattern sites: the lattice of anchors over the grid, spaced by the
// pattern's extent plus minCellsBetweenPatterns, of which the legal ones
// become sites; their numbering, state and scores, and the placement of the
// pattern at a site.
//
// patternOrigins holds each cell's state: 0 not a site, 1 free site, -1 used
// site. Sites are numbered from 1 in row-major order over every non-zero cell;
// a site never returns to 0, so the numbering holds for the whole search.
#include <climits>
#include <vector>

#include "optimizer/input/talverin_state.h"

// The caller (the pattern search) writes it to the console and then to
// talverin.out when prepareSites finds no site, and ends with exit status 0.
inline constexpr char kNoLegalSitesMessage[] = "\n No legal sites found for well patterns!";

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

// Run once when the pattern search starts: normalises the pattern's offsets in
// place, marks the legal lattice points in patternOrigins, writes the site
// listing to talverin.out, and sets siteCount, siteAnchors and siteScores (all
// 0). Returns siteCount; 0 means no legal site (the message is the caller's).
// Set-up has refused periods below 1 and a pattern without wells.
int prepareSites(TalverinState& state);

struct SiteCell {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
};

// Anchor of site number s (1..siteCount), free or used.
SiteCell siteAnchor(const TalverinState& state, int siteNumber);

// Site s has no pattern yet.
bool siteIsFree(const TalverinState& state, int siteNumber);

// Appends one well set entry per pattern well, in pattern order, after the
// entries in use, and marks the site used. Returns false and changes nothing
// when the site is not a free site or the well set has no room for the pattern.
bool placePattern(TalverinState& state, int siteNumber);
