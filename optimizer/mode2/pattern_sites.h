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

#include "optimizer/input/pattern_extent.h"
#include "optimizer/input/talverin_state.h"

// The caller (the pattern search) writes it to the console and then to
// talverin.out when prepareSites finds no site, and ends with exit status 3.
inline constexpr char kNoLegalSitesMessage[] = "\n No legal sites found for well patterns!";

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
