#include "optimizer/input/derived_values.h"

std::array<int, 7> computePercentileIndex(int particleCount) {
  static constexpr double kFractions[7] = {0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99};
  std::array<int, 7> index{};
  for (int k = 0; k < 7; ++k)
    index[k] = static_cast<int>(static_cast<double>(particleCount) * kFractions[k]);
  return index;
}

double computeTotalWeight(const std::vector<Particle>& particles) {
  double total = 0.0;
  for (const Particle& p : particles)
    if (p.weight > 0.0) total += p.weight;
  return total;
}

std::vector<int> countCandidatesPerZone(const std::vector<CandidateWell>& candidates,
                                        int maxZone) {
  std::vector<int> counts(static_cast<std::size_t>(maxZone) + 1, 0);
  for (const CandidateWell& c : candidates)
    if (c.zone >= 0 && c.zone <= maxZone) ++counts[static_cast<std::size_t>(c.zone)];
  return counts;
}
