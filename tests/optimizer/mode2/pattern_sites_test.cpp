// Mode 2 pattern sites: periods, normalised offsets, lattice, legality,
// numbering, listing and placement.
#include "optimizer/mode2/pattern_sites.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "optimizer/trial/trial_test_support.h"

namespace {

using trialtest::closeReport;
using trialtest::openReport;
using trialtest::ScratchDir;

using Cell = std::pair<int, int>;  // (row, column)

struct Offset {
  int layer;
  int row;
  int column;
};

// A legal-site code set to 0: layer, row, column.
struct Illegal {
  int layer;
  int row;
  int column;
};

TalverinState patternState(int rows, int columns, int layers, int minCells,
                           const std::vector<Offset>& offsets,
                           const std::vector<Illegal>& illegal = {}, int maxWells = 4) {
  TalverinState s;
  s.settings.mode = 2;
  s.settings.maxWells = maxWells;
  s.settings.minCellsBetweenPatterns = minCells;
  s.grid.rows = rows;
  s.grid.columns = columns;
  s.grid.layers = layers;
  s.grid.legalSites.assign(static_cast<std::size_t>(rows * columns * layers), 1);
  for (const Illegal& c : illegal)
    s.grid.legalSites[static_cast<std::size_t>((c.layer - 1) * rows * columns +
                                               (c.row - 1) * columns + c.column - 1)] = 0;
  int k = 0;
  for (const Offset& o : offsets) {
    PatternWell w;
    w.layer = o.layer;
    w.rowOffset = o.row;
    w.columnOffset = o.column;
    w.rate = -100.0 - 10.0 * k;
    w.minRate = -1.0 - k;
    w.maxRate = -500.0 - k;
    w.maxDrawdown = 2.0 + k;
    s.patternWells.push_back(w);
    ++k;
  }
  s.wellSet.entries.assign(static_cast<std::size_t>(maxWells) * offsets.size(), WellSetEntry{});
  s.patternOrigins.assign(static_cast<std::size_t>(rows * columns), 0);
  return s;
}

std::vector<Cell> sitesOf(const TalverinState& s) {
  std::vector<Cell> sites;
  for (int n = 1; n <= s.siteCount; ++n) {
    const SiteCell a = siteAnchor(s, n);
    sites.emplace_back(a.row, a.column);
  }
  return sites;
}

// The cells whose patternOrigins entry is 1, in row-major order.
std::vector<Cell> freeCells(const TalverinState& s) {
  std::vector<Cell> cells;
  for (int r = 1; r <= s.grid.rows; ++r)
    for (int c = 1; c <= s.grid.columns; ++c)
      if (s.patternOrigins[static_cast<std::size_t>((r - 1) * s.grid.columns + c - 1)] == 1)
        cells.emplace_back(r, c);
  return cells;
}

struct SitesCase {
  const char* name;
  int rows, columns, layers, minCells;
  std::vector<Offset> offsets;
  std::vector<Illegal> illegal;
  long long rowPeriod, columnPeriod;
  std::vector<Cell> normalised;  // (row offset, column offset) per pattern well
  std::vector<Cell> sites;       // anchors in site-number order
};

void PrintTo(const SitesCase& c, std::ostream* os) { *os << c.name; }

class PatternSites : public ::testing::TestWithParam<SitesCase> {};

TEST_P(PatternSites, PeriodsOffsetsAndLegalSites) {
  const SitesCase& c = GetParam();
  ScratchDir dir;
  TalverinState s = patternState(c.rows, c.columns, c.layers, c.minCells, c.offsets, c.illegal);
  const PatternExtent e = patternExtent(s.patternWells, c.minCells);
  EXPECT_EQ(e.rowPeriod, c.rowPeriod);
  EXPECT_EQ(e.columnPeriod, c.columnPeriod);

  openReport(s);
  EXPECT_EQ(prepareSites(s), static_cast<int>(c.sites.size()));
  closeReport(s);
  std::vector<Cell> normalised;
  for (const PatternWell& w : s.patternWells) normalised.emplace_back(w.rowOffset, w.columnOffset);
  EXPECT_EQ(normalised, c.normalised);
  EXPECT_EQ(s.siteCount, static_cast<int>(c.sites.size()));
  EXPECT_EQ(sitesOf(s), c.sites);
  EXPECT_EQ(freeCells(s), c.sites);
  EXPECT_EQ(s.siteScores, std::vector<double>(c.sites.size(), 0.0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatternSites,
    ::testing::Values(
        // Wells two columns apart, one cell between patterns: rows 2, 4, 6 and
        // columns 4, 8; column 12 would put the second well in column 14.
        SitesCase{"two_wells_in_a_row", 6, 12, 1, 1,
                  {{1, 0, 0}, {1, 0, 2}}, {}, 2, 4,
                  {{0, 0}, {0, 2}},
                  {{2, 4}, {2, 8}, {4, 4}, {4, 8}, {6, 4}, {6, 8}}},
        // Offsets (-1,-1) and (1,1), two cells between: periods 5, anchors on
        // rows and columns 4 and 9; at 9 the pattern ends in row/column 11.
        SitesCase{"diagonal_around_the_origin", 11, 11, 1, 2,
                  {{1, -1, -1}, {1, 1, 1}}, {}, 5, 5,
                  {{0, 0}, {2, 2}},
                  {{4, 4}, {4, 9}, {9, 4}, {9, 9}}},
        // Row offsets -3 and -2 only: the largest row offset counts as 0, so
        // the row period is 1 + 4 = 5 and anchors lie on rows 2 and 7.
        SitesCase{"all_negative_row_offsets", 8, 6, 1, 1,
                  {{1, -3, 0}, {1, -2, 0}}, {}, 5, 2,
                  {{0, 0}, {1, 0}},
                  {{2, 2}, {2, 4}, {2, 6}, {7, 2}, {7, 4}, {7, 6}}},
        // Anchor row 8 would put the second well in row 11 of 9, although
        // every cell of the grid is allowed.
        SitesCase{"pattern_past_the_last_row", 9, 2, 1, 0,
                  {{1, 0, 0}, {1, 3, 0}}, {}, 4, 1,
                  {{0, 0}, {3, 0}},
                  {{4, 1}, {4, 2}}},
        // The layer-2 well of anchor (2,2) stands on a cell forbidden in layer 2.
        // Anchor (1,2) stays legal: its layer-1 well at (1,2) is forbidden only
        // in layer 2, its layer-2 well at (1,3) only in layer 1.
        SitesCase{"legality_in_each_wells_own_layer", 2, 4, 2, 0,
                  {{1, 0, 0}, {2, 0, 1}}, {{2, 2, 3}, {1, 1, 3}, {2, 1, 2}}, 1, 2,
                  {{0, 0}, {0, 1}},
                  {{1, 2}}},
        // The anchor cell itself forbidden in the pattern well's layer.
        SitesCase{"forbidden_anchor_cell", 4, 4, 1, 0,
                  {{1, 0, 0}}, {{1, 2, 3}, {1, 4, 1}}, 1, 1,
                  {{0, 0}},
                  {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 4}, {3, 1}, {3, 2},
                   {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}}},
        // A well in a layer the model does not have: no site, nothing overrun.
        SitesCase{"layer_outside_the_model", 4, 4, 2, 0,
                  {{1, 0, 0}, {3, 0, 1}}, {}, 1, 2,
                  {{0, 0}, {0, 1}},
                  {}},
        // Offsets above 9999 are measured from 9999, where the search starts.
        SitesCase{"offsets_beyond_the_search_start", 3, 3, 1, 0,
                  {{1, 0, 10000}}, {}, 1, 2,
                  {{0, 1}},
                  {{1, 1}, {2, 1}, {3, 1}}}),
    [](const ::testing::TestParamInfo<SitesCase>& info) { return std::string(info.param.name); });

TEST(PatternSitesListing, OneLinePerSiteInTheReport) {
  ScratchDir dir;
  TalverinState s = patternState(4, 9, 1, 1, {{1, 0, 0}, {1, 1, 0}}, {{1, 3, 8}});
  openReport(s);
  EXPECT_EQ(prepareSites(s), 3);
  // Periods 3 and 2: rows 3 (row 6 does not exist), columns 2, 4, 6, 8;
  // (3,8) is forbidden and the well of row 4 stands below each anchor.
  EXPECT_EQ(closeReport(s),
            "\n Mode 2 well pattern location 1 at (3,2)"
            "\n Mode 2 well pattern location 2 at (3,4)"
            "\n Mode 2 well pattern location 3 at (3,6)");
}

TEST(PatternSitesListing, NoLegalSiteLeavesNothingToNumber) {
  ScratchDir dir;
  TalverinState s = patternState(3, 3, 1, 0, {{1, 0, 0}, {1, 0, 3}});
  openReport(s);
  EXPECT_EQ(prepareSites(s), 0);
  EXPECT_EQ(closeReport(s), "");
  EXPECT_EQ(s.siteCount, 0);
  EXPECT_TRUE(s.siteScores.empty());
  EXPECT_EQ(s.patternOrigins, std::vector<int>(9, 0));
  EXPECT_FALSE(placePattern(s, 1));
  EXPECT_EQ(std::string(kNoLegalSitesMessage), "\n No legal sites found for well patterns!");
}

TEST(PatternPlacement, AppendsThePatternAndKeepsEveryNumber) {
  ScratchDir dir;
  // Sites as in the first lattice example: (2,4) (2,8) (4,4) (4,8) (6,4) (6,8).
  TalverinState s = patternState(6, 12, 2, 1, {{1, 0, 0}, {2, 0, 2}}, {}, 2);
  openReport(s);
  ASSERT_EQ(prepareSites(s), 6);
  closeReport(s);

  ASSERT_TRUE(placePattern(s, 3));
  EXPECT_EQ(s.wellSet.used, 2);
  const WellSetEntry& a = s.wellSet.entries[0];
  EXPECT_EQ(a.topLayer, 1);
  EXPECT_EQ(a.row, 4);
  EXPECT_EQ(a.column, 4);
  EXPECT_EQ(a.rate, -100.0);
  EXPECT_EQ(a.minRate, -1.0);
  EXPECT_EQ(a.maxRate, -500.0);
  EXPECT_EQ(a.maxDrawdown, 2.0);
  const WellSetEntry& b = s.wellSet.entries[1];
  EXPECT_EQ(b.topLayer, 2);
  EXPECT_EQ(b.row, 4);
  EXPECT_EQ(b.column, 6);
  EXPECT_EQ(b.rate, -110.0);
  EXPECT_EQ(b.minRate, -2.0);
  EXPECT_EQ(b.maxRate, -501.0);
  EXPECT_EQ(b.maxDrawdown, 3.0);

  EXPECT_EQ(s.patternOrigins[static_cast<std::size_t>(3 * 12 + 3)], -1);
  EXPECT_FALSE(siteIsFree(s, 3));
  EXPECT_TRUE(siteIsFree(s, 4));
  EXPECT_EQ(s.siteCount, 6);
  const std::vector<Cell> expected = {{2, 4}, {2, 8}, {4, 4}, {4, 8}, {6, 4}, {6, 8}};
  EXPECT_EQ(sitesOf(s), expected);
  EXPECT_EQ(freeCells(s), (std::vector<Cell>{{2, 4}, {2, 8}, {4, 8}, {6, 4}, {6, 8}}));

  // A used site takes no second pattern.
  EXPECT_FALSE(placePattern(s, 3));
  EXPECT_EQ(s.wellSet.used, 2);

  // The next pattern follows the first; the set then is full (two patterns).
  ASSERT_TRUE(placePattern(s, 1));
  EXPECT_EQ(s.wellSet.used, 4);
  EXPECT_EQ(s.wellSet.entries[2].row, 2);
  EXPECT_EQ(s.wellSet.entries[2].column, 4);
  EXPECT_EQ(s.wellSet.entries[3].column, 6);
  EXPECT_EQ(s.wellSet.entries[3].topLayer, 2);
  EXPECT_EQ(sitesOf(s), expected);
  EXPECT_FALSE(placePattern(s, 2));
  EXPECT_EQ(s.wellSet.used, 4);
  EXPECT_TRUE(siteIsFree(s, 2));
  EXPECT_FALSE(placePattern(s, 0));
  EXPECT_FALSE(placePattern(s, 7));
}

}  // namespace
