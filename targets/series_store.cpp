#include "targets/series_store.h"

#include <sys/mman.h>

#include <utility>

namespace {

std::size_t mappedBytes(std::size_t count) { return count * sizeof(double); }

}  // namespace

SeriesStore::~SeriesStore() { release(); }

SeriesStore::SeriesStore(SeriesStore&& other) noexcept
    : data(std::exchange(other.data, nullptr)), count(std::exchange(other.count, 0)) {}

SeriesStore& SeriesStore::operator=(SeriesStore&& other) noexcept {
  if (this != &other) {
    release();
    data = std::exchange(other.data, nullptr);
    count = std::exchange(other.count, 0);
  }
  return *this;
}

bool SeriesStore::allocate(std::size_t entries) {
  release();
  if (entries == 0) return true;
  if (entries > static_cast<std::size_t>(-1) / sizeof(double)) return false;
  void* mapped = mmap(nullptr, mappedBytes(entries), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
  // Fewer page faults while the series fill; a refusal changes nothing else.
  madvise(mapped, mappedBytes(entries), MADV_HUGEPAGE);
#endif
  data = static_cast<double*>(mapped);  // anonymous pages read as zeros
  count = entries;
  return true;
}

void SeriesStore::release() {
  if (data != nullptr) munmap(data, mappedBytes(count));
  data = nullptr;
  count = 0;
}
