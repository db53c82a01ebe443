#include <vector>

#include "common/heap_sort.h"
#include "optimizer/trial/evaluations.h"

std::array<double, 7> travelTimePercentiles(const TalverinState& state) {
  std::array<double, 7> percentiles{};
  const int count = static_cast<int>(state.particles.size());
  if (count == 0) return percentiles;
  std::vector<double> times(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    times[static_cast<std::size_t>(i)] = state.particles[static_cast<std::size_t>(i)].lastTravelTime;
  }
  heapSortAscending(times.data(), count);
  for (std::size_t q = 0; q < percentiles.size(); ++q) {
    int position = state.percentileIndex[q];
    if (position < 0) position = 0;
    if (position >= count) position = count - 1;
    percentiles[q] = times[static_cast<std::size_t>(position)];
  }
  return percentiles;
}
