#include "optimizer/improve/design.h"

#include <cstdio>
#include <cstdlib>

double extractionOf(const std::vector<WellSetEntry>& wells) {
  double total = 0.0;
  for (const WellSetEntry& w : wells) {
    if (w.rate < 0.0) total -= w.rate;
  }
  return total;
}

Design designOfWellSet(const TalverinState& state, int wellCount,
                       const std::vector<CandidateWell>& candidates) {
  Design design;
  const int n = wellsInSet(state.wellSet, wellCount);
  for (int i = 0; i < n; ++i) {
    const WellSetEntry& w = state.wellSet.entries[static_cast<std::size_t>(i)];
    int source = -1;
    if (i >= state.givenCount) {
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        const CandidateWell& k = candidates[c];
        if (k.row == w.row && k.column == w.column && k.topLayer == w.topLayer &&
            k.bottomLayer == w.bottomLayer) {
          source = static_cast<int>(c);
          break;
        }
      }
    }
    design.wells.push_back(w);
    design.candidate.push_back(source);
  }
  return design;
}

std::string wellPlace(const WellSetEntry& well) {
  char text[80];
  if (well.bottomLayer > well.topLayer) {
    std::snprintf(text, sizeof text, "(%d,%d,%d-%d)", well.row, well.column, well.topLayer,
                  well.bottomLayer);
  } else {
    std::snprintf(text, sizeof text, "(%d,%d,%d)", well.row, well.column, well.topLayer);
  }
  return text;
}
