#pragma once
// A small Mode 2 site for whole-search tests: a level 2.3 control file on a
// 10 x 10 grid of one layer whose pieces a case replaces, and the stand-in
// rules that go with it.
//
// The pattern is two wells in one row, two columns apart, at rates -100 and
// -50; with one cell between patterns the lattice has a row period of 2 and a
// column period of 4, so anchors stand in rows 2, 4, ... and columns 4 and 8.
// Rows 2 to 4 legal gives four sites: 1 (2,4), 2 (2,8), 3 (4,4), 4 (4,8).
#include <string>
#include <vector>

#include "search_site.h"

// legalSites of one 10 x 10 layer: every cell of rows first..last allowed.
inline std::string legalRows(int first, int last) {
  std::string text;
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 10; ++c) text += (r >= first && r <= last) ? " 1" : " 0";
    text += "\n";
  }
  return text;
}

struct Mode2Control {
  // mode, rate runs, max wells, polish, increment, decrement, rank each
  // iteration, lock out, percent, restart, quiet, delete zero, stop on drop
  std::string settings = " 2 2 3 1 1.5 0.5 1 0 100.0 0 0 0 0";
  std::string spacing = " 1";
  std::string pattern = " 2\n 1 0 0 -100 -50 -400 5.0\n 1 0 2 -50 -25 -400 5.0";
  std::string legal = legalRows(2, 4);
  std::string captureCells = " 0";
  std::string otherWells = " 0";
  std::string particles = " 3 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100";

  std::string text() const {
    return "talverin 2.3 mode 2 search test\n#\n" + settings + "\n#\n 10 10 1 -999.0\n#\n" +
           spacing + "\n#\n model.wel\n#\n model.ddn\n#\n" + pattern + "\n#\n" + legal + "#\n" +
           captureCells + "\n#\n" + otherWells + "\n#\n" + particles + "\n#\n 0\n";
  }
};

// Stand-in rules: an extracting well of |Q| reaches |Q| / 50 cells (rounded
// down), so -100 reaches 2, -50 and -75 reach 1, -150 reaches 3.
inline std::string mode2StandIn(const std::vector<std::string>& particleCells,
                                const std::string& extra = "") {
  std::string text =
      "wellfile model.wel\nddnfile model.ddn\nheadfile model.hds\ngrid 10 10 1\nreach 50\n"
      "drawdown 100\n" + extra;
  for (const std::string& cell : particleCells) text += "particle " + cell + "\n";
  return text;
}

// Particles at (1,9) and (1,10) are reached by site 2's first well, the one at
// (6,4) by site 3's first well: scores 0, 2, 1, 0.
inline const std::vector<std::string> kThreeParticles = {"1 9 1", "1 10 1", "6 4 1"};
