// Percentile travel times and the heap sort under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/heap_sort.h"
#include "optimizer/input/derived_values.h"
#include "optimizer/trial/evaluations.h"
#include "trial_test_support.h"

using namespace trialtest;

namespace {

TEST(Percentiles, SevenParticles) {
  TalverinState s;
  const double times[] = {4, 7, 1, 6, 2, 5, 3};
  for (double t : times) {
    Particle p;
    p.lastTravelTime = t;
    s.particles.push_back(p);
  }
  s.percentileIndex = computePercentileIndex(7);
  const std::array<int, 7> positions = {0, 0, 1, 3, 5, 6, 6};  // 7 x q truncated
  EXPECT_EQ(s.percentileIndex, positions);
  const std::array<double, 7> expected = {1, 1, 2, 4, 6, 7, 7};
  EXPECT_EQ(travelTimePercentiles(s), expected);
  // Each particle keeps its own travel time.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(s.particles[i].lastTravelTime, times[i]);
}

TEST(Percentiles, HundredParticles) {
  TalverinState s;
  for (int i = 0; i < 100; ++i) {
    Particle p;
    p.lastTravelTime = (99 - i) * 1.5;  // descending: sorted position k holds 1.5 k
    s.particles.push_back(p);
  }
  s.percentileIndex = computePercentileIndex(100);
  const std::array<int, 7> positions = {1, 5, 25, 50, 75, 95, 99};
  EXPECT_EQ(s.percentileIndex, positions);
  const std::array<double, 7> expected = {1.5, 7.5, 37.5, 75.0, 112.5, 142.5, 148.5};
  EXPECT_EQ(travelTimePercentiles(s), expected);
}

TEST(Percentiles, NoParticlesGiveZeros) {
  TalverinState s;
  const std::array<double, 7> zeros{};
  EXPECT_EQ(travelTimePercentiles(s), zeros);
}

TEST(HeapSort, SortsAscending) {
  const std::vector<std::vector<double>> cases = {
      {3, 1, 2}, {2, 1}, {5}, {}, {2, 2, 1, 1, 3, 3}, {-1.5, 1e6, 0, -1e6, 7, 7.25, 0}};
  for (std::vector<double> values : cases) {
    std::vector<double> expected = values;
    std::sort(expected.begin(), expected.end());
    heapSortAscending(values.data(), static_cast<int>(values.size()));
    EXPECT_EQ(values, expected);
  }
}

}  // namespace
