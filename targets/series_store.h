#pragma once
// Zero-filled storage for one kind of series (times, values or second values)
// of a whole target table. One mapping instead of one allocation per target:
// its pages are only touched as records are entered, and it is advised for
// large pages where the system offers them.
#include <cstddef>

struct SeriesStore {
  double* data = nullptr;
  std::size_t count = 0;

  SeriesStore() = default;
  ~SeriesStore();
  SeriesStore(const SeriesStore&) = delete;
  SeriesStore& operator=(const SeriesStore&) = delete;
  SeriesStore(SeriesStore&& other) noexcept;
  SeriesStore& operator=(SeriesStore&& other) noexcept;

  // count zeros; false when the memory cannot be had.
  bool allocate(std::size_t entries);
  void release();
};
