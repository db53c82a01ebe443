#pragma once
// In-place ascending heap sort (travel-time percentiles).
void heapSortAscending(double* values, int count);
