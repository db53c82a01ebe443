#include "common/heap_sort.h"

void heapSortAscending(double* values, int count) {
  if (count < 2) return;
  // Positions are 1-based: position p is values[p - 1].
  auto at = [values](int p) -> double& { return values[p - 1]; };
  int l = count / 2 + 1;
  int r = count;
  for (;;) {
    double t;
    if (l > 1) {
      t = at(--l);
    } else {
      t = at(r);
      at(r) = at(1);
      if (--r == 1) {
        at(1) = t;
        return;
      }
    }
    int i = l;
    int j = 2 * l;
    while (j <= r) {
      if (j < r && at(j) < at(j + 1)) ++j;
      if (t < at(j)) {
        at(i) = at(j);
        i = j;
        j *= 2;
      } else {
        break;
      }
    }
    at(i) = t;
  }
}
