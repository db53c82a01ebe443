#pragma once
#include <array>
#include <vector>

#include "optimizer/input/talverin_state.h"

// Positions of the 1, 5, 25, 50, 75, 95 and 99 percent travel times among
// particleCount sorted values.
std::array<int, 7> computePercentileIndex(int particleCount);

// Sum of the positive particle weights.
double computeTotalWeight(const std::vector<Particle>& particles);

// Candidates per zone 0..maxZone (every candidate, whatever its priority).
std::vector<int> countCandidatesPerZone(const std::vector<CandidateWell>& candidates, int maxZone);
