#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/heap_sort.h"

namespace {

TEST(HeapSortAscending, SmallCases) {
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
      {{3, 1, 2}, {1, 2, 3}},
      {{2, 1}, {1, 2}},
      {{5}, {5}},
      {{}, {}},
      {{2, 2, 1, 1}, {1, 1, 2, 2}},
      {{7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (auto [input, expected] : cases) {
    heapSortAscending(input.data(), static_cast<int>(input.size()));
    EXPECT_EQ(input, expected);
  }
}

TEST(HeapSortAscending, SortsOnlyTheFirstCount) {
  std::vector<double> v = {3, 2, 1, 0};
  heapSortAscending(v.data(), 3);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 0}));
}

TEST(HeapSortAscending, MatchesAReferenceSortOnRandomData) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
  for (int n : {2, 3, 10, 101, 1000}) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = dist(gen);
    std::vector<double> expected = v;
    std::sort(expected.begin(), expected.end());
    heapSortAscending(v.data(), n);
    EXPECT_EQ(v, expected) << n;
  }
}

}  // namespace
