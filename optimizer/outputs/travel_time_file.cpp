#include "optimizer/outputs/travel_time_file.h"

#include <cfloat>

#include "common/atomic_file.h"
#include "common/save_record.h"
#include "optimizer/report/write_failure.h"
#include "optimizer/trial/endpoint_reader.h"

namespace {

constexpr char kTravelTimeLabel[] = "TRAVEL TIME     ";

SaveRecord travelTimeHeader(const TalverinState& state, int layer) {
  return singleTimeHeader(kTravelTimeLabel, state.grid.columns, state.grid.rows, layer);
}

// A travel time beyond the float range (a damaged endpoint record) is written
// as the largest float of its sign rather than overflowing the conversion.
float narrowed(double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace

bool writeTravelTimeFile(TalverinState& state, std::FILE* endpoint, double fillValue) {
  AtomicFile file(kTravelTimeFileName, "wb");
  if (!file) return false;
  const int rows = state.grid.rows > 0 ? state.grid.rows : 0;
  const int columns = state.grid.columns > 0 ? state.grid.columns : 0;
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  if (state.travelTimeGrid.size() < cells) state.travelTimeGrid.resize(cells);
  // The capture-status grid has the layer's size and is free at the end of the
  // run: it holds the layer narrowed to the file's 32-bit values.
  if (state.captureStatusGrid.size() < cells) state.captureStatusGrid.resize(cells);
  const int particleCount = static_cast<int>(state.particles.size());

  for (int layer = 1; layer <= state.grid.layers; ++layer) {
    for (std::size_t k = 0; k < cells; ++k) state.travelTimeGrid[k] = fillValue;
    EndpointRecord record;
    EndpointStart start;
    for (int read = 0;
         read < particleCount && readEndpointRecordWithStart(endpoint, record, start); ++read) {
      if (start.layer != layer) continue;
      if (start.row < 1 || start.row > rows || start.column < 1 || start.column > columns) continue;
      const std::size_t cell = static_cast<std::size_t>(start.row - 1) * columns +
                               static_cast<std::size_t>(start.column - 1);
      state.travelTimeGrid[cell] = record.travelTime;
    }
    rewindEndpointFile(endpoint);
    for (std::size_t k = 0; k < cells; ++k) {
      state.captureStatusGrid[k] = narrowed(state.travelTimeGrid[k]);
    }
    writeSaveRecord(file.get(), travelTimeHeader(state, layer), state.captureStatusGrid.data());
  }
  return commitOutput(state, file);
}
